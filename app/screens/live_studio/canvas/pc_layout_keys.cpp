/*
 * Turns key presses on the canvas into changes of the edited scene or of the selection. key()
 * offers an event to one handler after another and stops at the first that takes it, so the order
 * decides what a shared key such as an arrow does. The handlers act on the draft scene and on the
 * selection in the studio state, where a selected text goes before a selected box. Without a
 * draft, nudge and duplicate change nothing, yet their keys still count as used.
 */
#include "app/screens/live_studio/canvas/pc_layout_keys.h"

#include "app/models/live/live_ids.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_source.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/frames/frame_timeline_moves.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <QKeyEvent>

#include <algorithm>

namespace {
namespace pc_layout_keys_parts {

bool arrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The key-down keys that act once per press: Escape, history, duplicate and delete.
bool pressKey(PcLayout& layout, QKeyEvent* event)
{
    const int key = event->key();
    // Keys of the number pad carry this modifier, and on macOS the arrows do too; without the mask
    // they would fail the exact comparisons below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // A plain Escape, as the desk's own: Shift+Escape keeps the selection.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier)
        return PcLayoutKeys::escape(layout);
    if (layout.historyKey(event))
        return true;
    // Exactly Ctrl: Ctrl+Shift+D passes on. The key is taken even when there is nothing to copy.
    if (key == Qt::Key_D && mods == Qt::ControlModifier) {
        PcLayoutKeys::duplicate(layout);
        return true;
    }
    // Taken outside layout mode as well, where nothing is deleted.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (layout.state().editBoxes)
            PcBoxButtonRow::layoutDelete(layout);
        return true;
    }
    return false;
}

// Shifts a copy but keeps it on the canvas: a side of 0.4 at 0.5 goes to 0.53, while at 0.6 it
// stays at 0.6, right on its original. A side above 1 would make the upper bound negative; the
// inner max holds it at 0, which std::clamp needs.
double copyPlace(double at, double side)
{
    return std::clamp(at + PcLayoutKeys::kCopyShift, 0.0, std::min(1.0, std::max(0.0, 1 - side)));
}

} // namespace pc_layout_keys_parts
} // namespace

namespace plk = pc_layout_keys_parts;

bool PcLayoutKeys::key(PcLayout& layout, QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    if (layout.arrange().arrangeKey(event))
        return true;
    // A held key repeats. History, duplicate, delete and play must not run again with each repeat,
    // while nudging and the clip's keys may.
    const bool down = !event->isAutoRepeat();
    if (down && plk::pressKey(layout, event))
        return true;
    LiveStudioState& s = layout.state();
    // With no clip length Space is not taken here and is free for others.
    if (down && event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && s.desk.tlLength > 0) {
        layout.playback().play();
        return true;
    }
    // Comma and period, and the arrows while the clip has the keys or nothing is selected.
    const bool boxOrText = s.selWindow || s.selText;
    // Must come before the arrows below, or the clip would never see them.
    if (layout.timeline().key(event, s.desk.timelineKeys, boxOrText))
        return true;
    if (!plk::arrowKey(event->key()))
        return false;
    const int key = event->key();
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    // Shift and Right moves by (1, 0) steps of 10 pixels. The arrow is taken even when nothing
    // could move.
    nudge(layout, dx, dy, (event->modifiers() & Qt::ShiftModifier) ? kNudgeShift : kNudge);
    return true;
}

// Each press ends one thing only. With a crop open on a selected box the first Escape closes the
// crop and the next clears the selection, so the order of the branches is the order of nesting.
bool PcLayoutKeys::escape(PcLayout& layout)
{
    LiveStudioState& s = layout.state();
    CanvasEditState& c = layout.edit();
    if (c.cropBox) {
        PcCrop::setCropWin(layout, std::nullopt);
    } else if (c.reflPinEdit) {
        c.reflPinEdit = false;
    } else if (s.desk.selectedRefl >= 0) {
        s.desk.selectedRefl = -1;
    } else if (c.keyPickMode) {
        layout.overlay().framePickOff();
    } else if (s.selWindow || s.selText) {
        s.selWindow.reset();
        s.selText.reset();
    } else {
        // Nothing was on, so the key is left for other handlers and no rebuild is made.
        return false;
    }
    layout.rebuild();
    return true;
}

void PcLayoutKeys::nudge(PcLayout& layout, int dx, int dy, double pixels)
{
    LiveScene* scene = layout.draft();
    if (!scene)
        return;
    LiveStudioState& s = layout.state();
    // At least 1, since both are divisors below.
    const double oW = std::max(1, s.outW());
    const double oH = std::max(1, s.outH());
    if (s.selText && *s.selText >= 0 && *s.selText < static_cast<int>(scene->texts.size())) {
        LiveText& text = scene->texts[static_cast<std::size_t>(*s.selText)];
        // A held text ends the call here; the move does not pass to a box that is selected too.
        if (text.locked || text.pinned)
            return;
        // Only the corner is kept between 0 and 1, so a text may be pushed partly over the right
        // or lower edge. On an output 1280 wide a Shift step is 10 / 1280, about 0.0078.
        text.x = std::clamp(text.x + dx * pixels / oW, 0.0, 1.0);
        text.y = std::clamp(text.y + dy * pixels / oH, 0.0, 1.0);
        layout.layoutChanged();
        return;
    }
    if (!s.selWindow || !scene->customRects || *s.selWindow < 0
        || *s.selWindow >= static_cast<int>(scene->customRects->size()))
        return;
    // Box fractions are of the area inside the pads: one output pixel is 1 / (oW · uw).
    const double uw = std::clamp(1 - scene->padL - scene->padR, 0.05, 1.0);
    // The floor of 0.05 keeps the divisor positive when the pads take up the whole side.
    const double uh = std::clamp(1 - scene->padT - scene->padB, 0.05, 1.0);
    const int index = *s.selWindow;
    const SceneRect& r = (*scene->customRects)[static_cast<std::size_t>(index)];
    // With pads of 0.1 left and right on 1280 pixels, the area is 1024 wide and one step is 1 /
    // 1024.
    PcBoxHandles::layoutSetRect(layout, index, r.x + dx * pixels / (oW * uw), r.y + dy * pixels / (oH * uh));
    layout.layoutCheckpoint();
}

// Asks for new ids until one is free, as two calls close together may give the same clock value.
QString PcLayoutKeys::freshTextId(const LiveScene& scene)
{
    for (;;) {
        const QString id = QStringLiteral("txt_") + LiveIds::next();
        if (std::none_of(scene.texts.begin(), scene.texts.end(), [&](const LiveText& t) { return t.id == id; }))
            return id;
    }
}

void PcLayoutKeys::duplicate(PcLayout& layout)
{
    LiveScene* scene = layout.draft();
    if (!scene)
        return;
    LiveStudioState& s = layout.state();
    if (s.selText && *s.selText >= 0 && *s.selText < static_cast<int>(scene->texts.size())) {
        const LiveText& from = scene->texts[static_cast<std::size_t>(*s.selText)];
        // A table's cell is not copied alone, and the call ends without trying the selected box.
        if (from.tableId)
            return;
        LiveText copy = from.copy();
        copy.id = freshTextId(*scene);
        copy.pinned = false;
        copy.x = plk::copyPlace(from.x, from.boxW);
        copy.y = plk::copyPlace(from.y, from.boxH);
        // `from` points into this vector and may dangle once it grows, so everything is read from
        // it before.
        scene->texts.push_back(std::move(copy));
        s.selText = static_cast<int>(scene->texts.size()) - 1;
        s.selWindow.reset();
        layout.layoutChanged();
        return;
    }
    if (!s.selWindow || !scene->customRects || *s.selWindow < 0
        || *s.selWindow >= static_cast<int>(scene->customRects->size()))
        return;
    auto& rects = *scene->customRects;
    const std::size_t from = static_cast<std::size_t>(*s.selWindow);
    // Built from named fields, so what is not listed, such as the pin, has its default in the
    // copy.
    SceneRect copy;
    copy.x = plk::copyPlace(rects[from].x, rects[from].w);
    copy.y = plk::copyPlace(rects[from].y, rects[from].h);
    copy.w = rects[from].w;
    copy.h = rects[from].h;
    copy.kind = rects[from].kind;
    copy.userAdded = true;
    // Without z the copy sorts after every box of its run.
    std::optional<LiveSource> source;
    // The source is rebuilt from its JSON, which gives the new box an object of its own.
    if (from < scene->windows.size() && scene->windows[from])
        source = LiveSource::fromJson(scene->windows[from]->toJson());
    // Boxes and sources share their indexes, but the source list may be shorter. With three boxes
    // and one source it is filled up to three, so that both new entries land at index 3.
    scene->windows.resize(rects.size());
    rects.push_back(copy);
    scene->windows.push_back(std::move(source));
    s.selWindow = static_cast<int>(rects.size()) - 1;
    s.selText.reset();
    layout.layoutChanged();
}
