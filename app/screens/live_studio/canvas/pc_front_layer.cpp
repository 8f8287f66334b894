/*
 * Collects the overlay items that lie above the canvas and supplies the frame's own dragging and
 * resizing. The parts are all built in canvas pixels, and build moves them to the work area once,
 * at the end, through offset. Drag handlers turn pixels into fractions of the canvas, write them
 * to the draft's frameRect and rebuild at each step; layoutChanged follows when the drag ends. The
 * handlers fetch the draft anew at each call instead of holding on to a scene.
 */
#include "app/screens/live_studio/canvas/pc_front_layer.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {
namespace pc_front_layer_parts {

// Left, top, width and height as fractions of the canvas. A missing rectangle, or one without
// exactly four numbers, counts as the whole canvas.
std::vector<double> frameOf(const LiveScene& scene)
{
    if (scene.frameRect && scene.frameRect->size() == 4)
        return *scene.frameRect;
    return {0, 0, 1, 1};
}

// The draft must be the very scene on the stage, compared by pointer. The test for a positive W
// and H also guards the divisions in frameMove and frameResize, which do not check them again.
bool frameEditable(PcLayout& layout, double W, double H)
{
    const LiveStudioState& s = layout.state();
    const LiveScene* scene = layout.draft();
    return s.desk.frameSelected && scene && scene == s.stageScene() && scene->framePath && !scene->framePath->isEmpty()
           && !(scene->frameSrcPath && !scene->frameSrcPath->isEmpty()) && !s.selWindow && !s.selText && W > 0 && H > 0;
}

void frameMove(PcLayout& layout, QPointF d, double W, double H)
{
    LiveScene* scene = layout.draft();
    if (!scene || scene->frameLocked)
        return;
    std::vector<double> r = frameOf(*scene);
    // d is added to the current position, so it has to be the step since the last call, not the
    // whole drag. The limits keep 3% of the canvas covered by the frame: with a width of 0.5, left
    // may run from -0.47 to 0.97.
    r[0] = std::clamp(r[0] + d.x() / W, 0.03 - r[2], 0.97);
    r[1] = std::clamp(r[1] + d.y() / H, 0.03 - r[3], 0.97);
    scene->frameRect = r;
    layout.rebuild();
}

void frameResize(PcLayout& layout, double dl, double dt, double dr, double db, double W, double H)
{
    LiveScene* scene = layout.draft();
    if (!scene || scene->frameLocked)
        return;
    const std::vector<double> r = frameOf(*scene);
    // Each edge moves by its own delta and may pass the canvas edge. Only a moved edge is held to
    // the minimum size of 0.05, so the opposite one stays put: with left 0.2, right 0.6 and dl / W
    // of 0.5, left would be 0.7 and is held at 0.55.
    double left = r[0] + dl / W, right = r[0] + r[2] + dr / W;
    double top = r[1] + dt / H, bottom = r[1] + r[3] + db / H;
    if (dl != 0)
        left = std::min(left, right - 0.05);
    if (dr != 0)
        right = std::max(right, left + 0.05);
    if (dt != 0)
        top = std::min(top, bottom - 0.05);
    if (db != 0)
        bottom = std::max(bottom, top + 0.05);
    scene->frameRect = std::vector<double>{left, top, right - left, bottom - top};
    layout.rebuild();
}

} // namespace pc_front_layer_parts
} // namespace

namespace pfl = pc_front_layer_parts;

std::vector<PcOverlayItem> PcFrontLayer::frameHandles(PcLayout& layout, double W, double H)
{
    std::vector<PcOverlayItem> out;
    if (!pfl::frameEditable(layout, W, H))
        return out;
    const LiveScene& scene = *layout.draft();
    const std::vector<double> f = pfl::frameOf(scene);
    const QRectF rect(f[0] * W, f[1] * H, f[2] * W, f[3] * H);
    const bool locked = scene.frameLocked;
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    PcLayout* pc = &layout;
    PcOverlayItem area;
    area.key = QStringLiteral("frame_move");
    area.rect = rect;
    area.paint = [accent](QPainter& p, const QRectF& r) {
        p.setPen(QPen(accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
    };
    if (!locked) {
        area.cursor = Qt::SizeAllCursor;
        area.tapThrough = true;
        // W and H are those of this build, so the items must be built again when the canvas
        // changes size.
        area.onDragMove = [pc, W, H](QPointF d, QPointF, Qt::KeyboardModifiers) { pfl::frameMove(*pc, d, W, H); };
        area.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) { pc->layoutChanged(); };
    } else {
        area.passThrough = true;
    }
    out.push_back(std::move(area));
    // Added before the return for a locked frame, as this badge is the way to unlock it again.
    out.push_back(PcTextHandles::lockBadge(
        QStringLiteral("frame_lock"),
        [pc] {
            if (LiveScene* sc = pc->draft()) {
                sc->frameLocked = !sc->frameLocked;
                pc->rebuild();
                pc->layoutChanged();
            }
        },
        locked, rect.left() + 4, rect.top() + 4, W, H));
    // A locked frame gets no edge handles. frameMove and frameResize test the lock as well, so a
    // handler from an earlier build cannot move it.
    if (locked)
        return out;
    std::vector<PcOverlayItem> edges = PcTextHandles::edgeHandles(
        QStringLiteral("frame"), rect,
        [pc, W, H](double dl, double dt, double dr, double db) { pfl::frameResize(*pc, dl, dt, dr, db, W, H); },
        [pc] { pc->layoutChanged(); });
    std::move(edges.begin(), edges.end(), std::back_inserter(out));
    return out;
}

// Rectangles go forward by origin, pointer positions come back by it. With origin (40, 20) an item
// at (100, 50) lies at (140, 70), and a click at (145, 75) reaches its handler as (105, 55). A new
// handler that takes a position has to be wrapped here too.
std::vector<PcOverlayItem> PcFrontLayer::offset(std::vector<PcOverlayItem> items, QPointF origin)
{
    // An unset handler stays unset: a wrapper around it would look set and then call an empty
    // function.
    const auto shiftPoint = [origin](PcOverlayItem::Point& f) {
        if (!f)
            return;
        f = [inner = std::move(f), origin](QPointF at, Qt::KeyboardModifiers mods) { inner(at - origin, mods); };
    };
    for (PcOverlayItem& item : items) {
        item.rect.translate(origin);
        shiftPoint(item.onPress);
        shiftPoint(item.onClick);
        shiftPoint(item.onDoubleClick);
        shiftPoint(item.onDragStart);
        shiftPoint(item.onDragEnd);
        shiftPoint(item.onSecondaryClick);
        if (item.onDragMove) {
            // Only the position is shifted; d is a difference and is the same in both coordinate
            // systems.
            item.onDragMove = [inner = std::move(item.onDragMove), origin](QPointF d, QPointF at, Qt::KeyboardModifiers m) {
                inner(d, at - origin, m);
            };
        }
        if (item.onWheel) {
            item.onWheel = [inner = std::move(item.onWheel), origin](QPointF at, double dx, double dy,
                                                                     Qt::KeyboardModifiers m) {
                // Unlike the other handlers, the wheel's result is passed back to the caller.
                return inner(at - origin, dx, dy, m);
            };
        }
    }
    return items;
}

std::vector<PcOverlayItem> PcFrontLayer::multiMarks(PcLayout& layout, double W, double H)
{
    const LiveScene* scene = layout.draft();
    if (!scene)
        return {};
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    std::vector<PcOverlayItem> out;
    int n = 0;
    for (const QRectF& box : layout.arrange().multiOutlines(*scene, W, H)) {
        PcOverlayItem mark;
        // Numbered by place in the outline list, not by box, so a key can pass to another box when
        // the selection changes.
        mark.key = QStringLiteral("multimark_%1").arg(n++);
        mark.rect = box;
        mark.passThrough = true;
        mark.paint = [accent](QPainter& p, const QRectF& r) { PcFrontLayer::paintMark(p, r, accent); };
        out.push_back(std::move(mark));
    }
    return out;
}

void PcFrontLayer::paintMark(QPainter& p, const QRectF& r, const QColor& accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    // Only the copy becomes transparent; the border and the badge need the full accent.
    fill.setAlphaF(0.10);
    p.fillRect(r, fill);
    p.setPen(QPen(accent, 2));
    p.setBrush(Qt::NoBrush);
    // Drawn 1 px inside, so the 2 px pen stays within r.
    p.drawRect(r.adjusted(1, 1, -1, -1));
    // The badge in the corner: a white check on the accent.
    const QRectF badge(r.left() + 3, r.top() + 3, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(badge, 3, 3);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF o = badge.topLeft() + QPointF(2, 2);
    const QPointF check[3] = {o + QPointF(1.5, 6.5), o + QPointF(4.5, 9.5), o + QPointF(10.5, 2.5)};
    p.drawPolyline(check, 3);
    p.restore();
}

std::vector<PcOverlayItem> PcFrontLayer::build(PcLayout& layout, QPointF canvasOrigin, double W, double H)
{
    const LiveStudioState& s = layout.state();
    if (!s.stageScene() || !s.desk.studioMode || !s.editBoxes || !s.previewOn || layout.edit().hideControls)
        return {};
    // Only the front part of the box handles belongs to this layer. The order of the list is box
    // handles, frame, then marks.
    std::vector<PcOverlayItem> items = PcBoxHandles::build(layout, W, H).front;
    std::vector<PcOverlayItem> frame = frameHandles(layout, W, H);
    std::move(frame.begin(), frame.end(), std::back_inserter(items));
    std::vector<PcOverlayItem> marks = multiMarks(layout, W, H);
    std::move(marks.begin(), marks.end(), std::back_inserter(items));
    return offset(std::move(items), canvasOrigin);
}
