/*
 * Decides when a drag on a box moves the picture inside it, and applies the pan and zoom steps to
 * that box's draft source. Both steps take the same path: fetch the source, clamp the new value,
 * rebuild the layout, then push the framing to the running preview so that it follows.
 */
#include "app/screens/live_studio/canvas/pc_picture_pan.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

bool PcPicturePan::panOn(PcLayout& layout, int index, bool ctrl)
{
    const LiveScene* scene = layout.draft();
    if (!scene)
        return false;
    // Tested before the badge and the selection, so a pinned box refuses in either case. With no
    // rectangle list, or an index outside it, the box counts as not pinned.
    if (scene->customRects && index >= 0 && index < static_cast<int>(scene->customRects->size())
        && (*scene->customRects)[static_cast<std::size_t>(index)].pinned)
        return false;
    if (layout.edit().picturePanBox == index)
        return true;
    if (layout.state().selWindow != index)
        return false;
    return ctrl;
}

void PcPicturePan::panPicture(PcLayout& layout, int index, double dx, double dy, double bw, double bh)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src || bw < 1 || bh < 1)
        return;
    // Offsets are fractions of the box: 50 px across a 200 px box adds 0.25. The size check above
    // keeps the divisor at 1 or more.
    src->offX = std::clamp(src->offX + dx / bw, -1.5, 1.5);
    src->offY = std::clamp(src->offY + dy / bh, -1.5, 1.5);
    layout.rebuild();
    pushFraming(layout, index, *src);
}

void PcPicturePan::zoomPicture(PcLayout& layout, int index, double dy)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src || dy == 0)
        return;
    // Out and in are reciprocal, so a notch each way returns to the start (1.0, 0.943, 1.0) unless
    // a limit cut one short.
    src->scale = std::clamp(src->scale * (dy > 0 ? 1 / 1.06 : 1.06), 0.2, 5.0);
    layout.rebuild();
    pushFraming(layout, index, *src);
    layout.layoutChanged();
}

void PcPicturePan::pushFraming(PcLayout& layout, int index, const LiveSource& source)
{
    auto sending = LivePreviewSession::instance().updateWindowTransform(index, source.scale, source.offX, source.offY,
                                                                       source.alpha, source.srcFit, source.stretchX,
                                                                       source.stretchY);
    Q_UNUSED(sending);
    if (layout.state().editingProgram())
        layout.pushSourceTransform(index, source);
}
