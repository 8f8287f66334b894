/*
 * Builds the overlay items that let boxes on the canvas be moved, resized, turned and deleted, and
 * carries out the edits they ask for. The item callbacks keep the layout pointer, a box index and
 * the canvas size; each drag step looks the scene up again, writes the new rectangle or angle into
 * it and rebuilds the canvas. Drag steps leave the scene uncommitted, and the commit or change
 * notice follows when the drag ends. Studio mode edits the draft scene, while the classic mode
 * edits the stage scene directly and refuses shape changes on air. A drag start leaves values in
 * the shared edit state that the later steps read, so start, move and end must come in that order.
 */
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_corner_pin.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/canvas/pc_fit_bar.h"
#include "app/screens/live_studio/canvas/pc_picture_pan.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_geometry.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorotask.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {
namespace pc_box_handles_parts {

// Tests the range before the slot, so -1, an index past the end and an empty slot all give false.
// Callers dereference windows[i] straight after a true result.
bool holdsSource(const LiveScene& scene, int i)
{
    return i >= 0 && i < static_cast<int>(scene.windows.size()) && scene.windows[static_cast<std::size_t>(i)];
}

// The pointer leads into the scene's own list: a write through it edits the scene, and it must not
// be kept across a change to that list.
LiveSource* sourceOf(LiveScene& scene, int i)
{
    return holdsSource(scene, i) ? &*scene.windows[static_cast<std::size_t>(i)] : nullptr;
}

// Says nothing about the source: a box can have a rectangle and an empty slot. Code that needs
// both also asks holdsSource. The optional is tested first because the size is read through it.
bool validBox(const LiveScene& scene, int i)
{
    return scene.customRects && i >= 0 && i < static_cast<int>(scene.customRects->size());
}

// A box about to change its rectangle: in studio mode a scene still on its preset layout
// gets free rectangles first (a framed scene keeps its preset).
bool editableBox(PcLayout& layout, LiveScene& scene, int i)
{
    // This has to come before the test below, which fails as long as customRects is unset. Outside
    // studio mode nothing is created, so a scene without its own rectangles is refused.
    if (layout.state().desk.studioMode)
        layout.materialize(scene);
    return validBox(scene, i);
}

// The scene the handles edit: the edited scene in studio mode, the stage scene outside it.
LiveScene* handledScene(PcLayout& layout)
{
    LiveStudioState& s = layout.state();
    if (s.desk.studioMode)
        return layout.draft();
    // A stage index outside the list gives null, which callers treat as nothing to edit.
    const int stage = s.stageIdx();
    auto& list = s.scenes().scenes;
    return stage >= 0 && stage < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(stage)] : nullptr;
}

// A clamp that leaves the low bound when the range is empty (a preview smaller than the item).
double fitInto(double v, double lo, double hi)
{
    // Raising the high bound is needed because std::clamp is undefined when it lies below the low
    // one. A 26 px button in a 20 px view would have the range 0 to -6; it becomes 0 to 0.
    return std::clamp(v, lo, std::max(lo, hi));
}

// A 26 px round button; without `icon` a diagonal two-headed arrow (the grip).
PcOverlayItem circleButton(const QString& key, QPointF centre, double W, double H, QColor disc, ZqIcon icon)
{
    PcOverlayItem item;
    item.key = key;
    // The 13 is half the button, so it sits centred on the point until an edge stops it. In an 800
    // px wide view a centre at 795 asks for 782 and gets 774, which keeps the whole disc visible.
    item.rect = QRectF(fitInto(centre.x() - 13, 0, W - 26), fitInto(centre.y() - 13, 0, H - 26), 26, 26);
    item.cursor = Qt::PointingHandCursor;
    // Colour and icon are captured by value because the item is painted after this function has
    // returned.
    item.paint = [disc, icon](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(disc);
        p.setPen(QPen(Qt::white, 1.5));
        // Pulling the ellipse in by half the 1.5 px pen keeps the stroke inside the rectangle.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        if (icon.glyph() != ZqIcon::Glyph::none) {
            icon.paint(p, r, 14, Qt::white);
            return;
        }
        const QPointF c = r.center();
        const QPointF a = c + QPointF(-4.5, -4.5);
        const QPointF b = c + QPointF(4.5, 4.5);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // One diagonal from upper left to lower right; the four short strokes that follow make an
        // arrow head at each end.
        p.drawLine(a, b);
        p.drawLine(a, a + QPointF(3.5, 0));
        p.drawLine(a, a + QPointF(0, 3.5));
        p.drawLine(b, b - QPointF(3.5, 0));
        p.drawLine(b, b - QPointF(0, 3.5));
    };
    return item;
}

} // namespace pc_box_handles_parts
} // namespace

namespace pbh = pc_box_handles_parts;

// The pads are fractions of the canvas. With padL 0.1, padR 0.2 and W 1000 the area starts at 100
// and is 700 wide. Pads that add up to 1 or more still leave 5 % of the canvas, because the drag
// steps divide by this width and height.
QRectF PcBoxHandles::usableArea(const LiveScene& scene, double W, double H)
{
    const double uW = std::clamp(1 - scene.padL - scene.padR, 0.05, 1.0);
    const double uH = std::clamp(1 - scene.padT - scene.padB, 0.05, 1.0);
    return QRectF(scene.padL * W, scene.padT * H, uW * W, uH * H);
}

// Takes only the position and size from r, so the other fields of a computed rectangle never reach
// the scene. A bad index changes nothing. It neither rebuilds nor commits; that is left to the
// caller.
void PcBoxHandles::replaceRect(LiveScene& scene, int index, const SceneRect& r)
{
    if (!pbh::validBox(scene, index))
        return;
    SceneRect& old = (*scene.customRects)[static_cast<std::size_t>(index)];
    SceneRect next = old;   // kind, userAdded, pinned and z stay
    next.x = r.x;
    next.y = r.y;
    next.w = r.w;
    next.h = r.h;
    old = next;
}

// ---- Operations ----

void PcBoxHandles::commitBoxShape(PcLayout& layout)
{
    // Drag steps change the scene many times and only rebuild; this closes the edit with a single
    // commit. Without a scene the commit is skipped, but the canvas is still rebuilt.
    if (LiveScene* scene = pbh::handledScene(layout))
        layout.editCommit(*scene);
    layout.rebuild();
}

void PcBoxHandles::addBox(PcLayout& layout)
{
    LiveStudioState& s = layout.state();
    // Outside studio mode the box would be added to the stage scene itself, so this is refused on
    // air. In studio mode the draft takes it, on air or not.
    if (s.onAir && !s.desk.studioMode)
        return;
    LiveScene* scene = pbh::handledScene(layout);
    if (!scene)
        return;
    scene->addBox();
    commitBoxShape(layout);
}

void PcBoxHandles::deleteBox(PcLayout& layout, int index)
{
    LiveStudioState& s = layout.state();
    LiveScene* scene = pbh::handledScene(layout);
    if (!scene || (s.onAir && !s.desk.studioMode) || !pbh::validBox(*scene, index))
        return;
    // validBox has already shown that customRects is set, which this line relies on.
    if (scene->customRects->size() < 2) {
        layout.screen().toast(QObject::tr("A scene needs at least one box. Add another one first, then remove this."));
        return;
    }
    layout.removeBox(*scene, index);
    // The selection is an index, so a removal can leave it past the end. If two windows remain, a
    // selection of 2 is cleared and a selection of 1 stays.
    if (s.selWindow && *s.selWindow >= static_cast<int>(scene->windows.size()))
        s.selWindow.reset();
    commitBoxShape(layout);
}

// Works on the draft in either mode, unlike the operations that go through handledScene. It
// rebuilds without committing, so the caller has to finish the edit.
void PcBoxHandles::layoutSetRect(PcLayout& layout, int index, std::optional<double> x, std::optional<double> y,
                                 std::optional<double> w, std::optional<double> h)
{
    LiveScene* scene = layout.draft();
    if (!scene || !pbh::editableBox(layout, *scene, index))
        return;
    const SceneRect& now = (*scene->customRects)[static_cast<std::size_t>(index)];
    if (now.pinned)
        return;
    // The limited rectangle is computed in full before replaceRect overwrites the element that
    // `now` refers to.
    replaceRect(*scene, index, PcBoxGeometry::limited(now, x, y, w, h));
    layout.rebuild();
}

// ---- Moving and resizing ----

void PcBoxHandles::moveStep(PcLayout& layout, int pressed, QPointF delta, double W, double H)
{
    // Adds one step to the rectangle as the last step left it, so delta must be the movement since
    // then and not the distance from the press.
    LiveStudioState& s = layout.state();
    LiveScene* scene = pbh::handledScene(layout);
    const bool studio = s.desk.studioMode;
    // In studio mode the press may have chosen another box than the one whose layer received it,
    // and every step has to follow that choice.
    const int a = studio && s.canvas.moveBox ? *s.canvas.moveBox : pressed;
    if (!scene || !pbh::editableBox(layout, *scene, a))
        return;
    const SceneRect r = (*scene->customRects)[static_cast<std::size_t>(a)];
    // Only studio mode honours the pin here; the classic move goes on.
    if (studio && r.pinned)
        return;
    const QRectF area = usableArea(*scene, W, H);
    // Written as a negated comparison so that NaN is turned away as well as zero, before the
    // divisions below.
    if (!(area.width() > 0) || !(area.height() > 0))
        return;
    // Pixels become fractions of the usable area: 35 px in an area 700 px wide is a step of 0.05.
    const double fx = delta.x() / area.width();
    const double fy = delta.y() / area.height();
    double x = r.x + fx;
    double y = r.y + fy;
    if (studio && s.desk.snapOn) {
        // With snapping on, the sums above are overwritten: the new place is worked out from the
        // anchor, not from r.x + fx.
        const CanvasSnapAnchor anchor = layout.snapAnchorStep(r.x, r.y, fx, fy);
        std::tie(x, y) = layout.snapBox(*scene, a, anchor.x, anchor.y, r.w, r.h, area.width(), area.height());
    }
    replaceRect(*scene, a, studio ? PcBoxGeometry::studioMove(r, x, y) : PcBoxGeometry::classicMove(r, x, y));
    layout.rebuild();
}

void PcBoxHandles::makeMoveHandle(PcLayout& layout, PcOverlayItem& body, int index, double W, double H)
{
    // The callbacks hold this raw pointer, so the layout must outlive the item. W and H are frozen
    // in them too, so a change of canvas size calls for new items.
    PcLayout* pc = &layout;
    const bool studio = layout.state().desk.studioMode;
    // The box a step acts on: the one the press chose in studio mode, else the pressed one.
    const auto moved = [pc, index] {
        const LiveStudioState& s = pc->state();
        return s.desk.studioMode && s.canvas.moveBox ? *s.canvas.moveBox : index;
    };
    if (studio) {
        // The cursor is fixed at build time from the Ctrl state known then, while the wheel and
        // drag callbacks judge the modifiers of their own event.
        const LiveScene* scene = layout.draft();
        if (scene && pbh::holdsSource(*scene, index) && PcPicturePan::panOn(layout, index, layout.edit().ctrlHeld))
            body.cursor = Qt::OpenHandCursor;
        body.onWheel = [pc, index](QPointF, double, double dy, Qt::KeyboardModifiers mods) {
            if (!(mods & Qt::ControlModifier) || !PcPicturePan::panOn(*pc, index, true))
                return false;
            // A turn that does not yet make a notch gives 0 and zooms nothing, but the handler
            // still returns true as for a used event.
            if (const double notch = pc->wheelNotch(dy); notch != 0)
                PcPicturePan::zoomPicture(*pc, index, notch);
            return true;
        };
    }
    body.onDragStart = [pc, index, W, H](QPointF at, Qt::KeyboardModifiers) {
        LiveStudioState& s = pc->state();
        // Cleared on every press, before the mode is looked at, so that an anchor from an earlier
        // drag cannot shift this one.
        s.canvas.snapAnchor.reset();
        if (!s.desk.studioMode)
            return;
        const LiveScene* scene = pc->draft();
        if (!scene)
            return;
        const int target = PcWindowBoxes::pressTarget(PcWindowBoxes::boxesAt(*scene, s.portrait(), at, W, H), index,
                                                      s.selWindow);
        // Moves and the drag end read this choice until the end clears it. When there is no draft
        // it is not set here, and the pressed index serves instead.
        s.canvas.moveBox = target;
        pc->layoutSelectBox(target);
    };
    body.onDragMove = [pc, index, W, H, moved](QPointF delta, QPointF, Qt::KeyboardModifiers mods) {
        const int a = moved();
        // Asked at every step, so pressing or releasing Ctrl during a drag can switch between
        // moving the box and panning the picture inside it.
        if (pc->state().desk.studioMode && PcPicturePan::panOn(*pc, a, mods & Qt::ControlModifier)) {
            const LiveScene* scene = pc->draft();
            if (scene && pbh::validBox(*scene, a)) {
                const QRectF area = usableArea(*scene, W, H);
                const SceneRect& r = (*scene->customRects)[static_cast<std::size_t>(a)];
                // The picture is panned relative to the box size in pixels: a width of 0.5 in an
                // area 700 px wide is passed as 350.
                PcPicturePan::panPicture(*pc, a, delta.x(), delta.y(), r.w * area.width(), r.h * area.height());
            }
            return;
        }
        // The pressed index is passed, not `a`, because moveStep looks up the chosen box itself.
        moveStep(*pc, index, delta, W, H);
    };
    body.onDragEnd = [pc, moved](QPointF, Qt::KeyboardModifiers mods) {
        // Must be worked out before the reset below: afterwards moved() would fall back to the
        // pressed index and could test the wrong box.
        const bool panned = pc->state().desk.studioMode && PcPicturePan::panOn(*pc, moved(), mods & Qt::ControlModifier);
        pc->state().canvas.moveBox.reset();
        pc->endSnap();
        commitBoxShape(*pc);
        // A pan changes the picture and not the rectangle, so it gives a change notice on top of
        // the shape commit.
        if (panned)
            pc->layoutChanged();
    };
}

// The four distances are pixel steps of the left, top, right and bottom edges, added to the
// rectangle as it now stands. The pin is not looked at here; build gives pinned boxes no edge
// handles.
void PcBoxHandles::resizeStep(PcLayout& layout, int index, double dl, double dt, double dr, double db, double W, double H)
{
    LiveScene* scene = layout.draft();
    if (!scene || !pbh::editableBox(layout, *scene, index))
        return;
    const QRectF area = usableArea(*scene, W, H);
    if (!(area.width() > 0) || !(area.height() > 0))
        return;
    // After the first step srcFit is 2, so this branch runs once and the later steps of the drag
    // pass it by. Other source types and other fits stay as they are.
    if (LiveSource* src = pbh::sourceOf(*scene, index);
        src && (src->type == LiveSourceType::video || src->type == LiveSourceType::image) && src->srcFit == 0) {
        // A filled picture would crop ever more as the box changes shape: it stretches instead.
        src->srcFit = 2;
        // When the edited scene is the program, the stream has to learn of the new fit too. The
        // call is not awaited, so the drag goes on without waiting for it and its result is not
        // looked at.
        if (layout.state().editingProgram()) {
            auto sending = LiveStreamService::updateWindowTransform(index, src->scale, src->offX, src->offY, src->alpha,
                                                                    src->srcFit, src->stretchX, src->stretchY);
            Q_UNUSED(sending);
        }
    }
    const SceneRect r = (*scene->customRects)[static_cast<std::size_t>(index)];
    replaceRect(*scene, index,
                PcBoxGeometry::edgeResize(r, dl / area.width(), dt / area.height(), dr / area.width(), db / area.height()));
    layout.rebuild();
}

// Returns false when there is no source or no editable rectangle, and so no aspect to keep. It
// returns true even if aspectCorner yields nothing: the step then counts as dealt with and the box
// stays as it was.
bool PcBoxHandles::cornerStep(PcLayout& layout, int index, int sx, int sy, QPointF delta, double W, double H)
{
    LiveScene* scene = layout.draft();
    if (!scene || !pbh::holdsSource(*scene, index) || !pbh::editableBox(layout, *scene, index))
        return false;
    const QRectF area = usableArea(*scene, W, H);
    const SceneRect r = (*scene->customRects)[static_cast<std::size_t>(index)];
    if (const std::optional<SceneRect> next = PcBoxGeometry::aspectCorner(r, sx, sy, delta.x(), delta.y(), area.width(),
                                                                          area.height())) {
        replaceRect(*scene, index, *next);
        layout.rebuild();
    }
    return true;
}

// ---- Angles ----

void PcBoxHandles::pushAngle(PcLayout& layout, int index, double degrees, bool boxAngle, bool toPreview)
{
    LivePreviewSession& preview = LivePreviewSession::instance();
    // The box angle and the picture angle go through separate calls. boxTurn and the rotation
    // handles ask for the preview to be told; boxRotate does not.
    if (toPreview && boxAngle) {
        auto sending = preview.setWindowBoxRotation(index, degrees);
        Q_UNUSED(sending);
    } else if (toPreview) {
        auto sending = preview.updateWindowRotation(index, degrees);
        Q_UNUSED(sending);
    }
    // The stream is told only while the edited scene is the program, whatever toPreview says.
    if (!layout.state().editingProgram())
        return;
    if (boxAngle) {
        auto sending = LiveStreamService::setWindowBoxRotation(index, degrees);
        Q_UNUSED(sending);
    } else {
        auto sending = LiveStreamService::updateWindowRotation(index, degrees);
        Q_UNUSED(sending);
    }
}

// Turns the box as a whole, through boxRotDeg. The angle is normalised before it is stored, and
// the stored value is the one sent, so scene, preview and stream get the same number.
void PcBoxHandles::boxTurn(PcLayout& layout, int index, double degrees)
{
    LiveScene* scene = layout.draft();
    LiveSource* src = scene ? pbh::sourceOf(*scene, index) : nullptr;
    if (!src)
        return;
    src->boxRotDeg = PcBoxGeometry::normaliseAngle(degrees);
    layout.rebuild();
    pushAngle(layout, index, src->boxRotDeg, true, true);
    layout.layoutChanged();
}

// The counterpart for the picture inside the box: it writes rotationDeg, leaves boxRotDeg alone
// and sends nothing to the preview itself.
void PcBoxHandles::boxRotate(PcLayout& layout, int index, double degrees)
{
    LiveScene* scene = layout.draft();
    LiveSource* src = scene ? pbh::sourceOf(*scene, index) : nullptr;
    if (!src)
        return;
    src->rotationDeg = PcBoxGeometry::normaliseAngle(degrees);
    layout.rebuild();
    pushAngle(layout, index, src->rotationDeg, false, false);
    layout.layoutChanged();
}

// step is in degrees and not a count of quarter turns: a picture at 90 with a step of 90 is handed
// to boxRotate as 180. A pinned box keeps its rectangle, since layoutSetRect refuses it, but its
// picture still turns.
void PcBoxHandles::boxTurn90(PcLayout& layout, int index, int step)
{
    LiveScene* scene = layout.draft();
    LiveSource* src = scene ? pbh::sourceOf(*scene, index) : nullptr;
    if (!src)
        return;
    if (pbh::validBox(*scene, index)) {
        // The output size is needed because w and h are fractions of different lengths. Pads
        // aside, 0.5 by 0.5 on a 1920 × 1080 output is 960 × 540 pixels, which is not square.
        const SceneRect r = PcBoxGeometry::quarterTurn((*scene->customRects)[static_cast<std::size_t>(index)],
                                                       layout.state().outW(), layout.state().outH());
        layoutSetRect(layout, index, r.x, r.y, r.w, r.h);
    }
    boxRotate(layout, index, src->rotationDeg + step);
}

void PcBoxHandles::boxFlip(PcLayout& layout, int index, bool horizontal)
{
    LiveScene* scene = layout.draft();
    LiveSource* src = scene ? pbh::sourceOf(*scene, index) : nullptr;
    if (!src)
        return;
    // A reference, so that the toggle below lands in the source itself whichever of the two flags
    // was chosen.
    bool& flag = horizontal ? src->camFlipH : src->camFlipV;
    flag = !flag;
    layout.layoutChanged();
}

// One routine makes both handles; boxAngle picks the key, side, colour, arrow direction and the
// field that is written. The key has to differ because a selected box with a source gets both at
// once.
PcOverlayItem PcBoxHandles::rotateHandle(PcLayout& layout, int index, const QRectF& box, double W, double H, bool boxAngle)
{
    PcOverlayItem item;
    item.key = QStringLiteral("%1%2").arg(boxAngle ? QStringLiteral("boxrot_") : QStringLiteral("picrot_")).arg(index);
    // Both handles keep a 4 px gap to the box: on the left side that is 20 px of handle plus 4,
    // hence 24.
    const double left = boxAngle ? box.right() + 4 : box.left() - 24;
    item.rect = QRectF(pbh::fitInto(left, 0, W - 20), pbh::fitInto(box.bottom() + 4, 0, H - 20), 20, 20);
    item.cursor = Qt::OpenHandCursor;
    item.tooltip = boxAngle ? QObject::tr("Rotate the box") : QObject::tr("Rotate the picture inside");
    const QColor ink = boxAngle ? QColor::fromRgba(ZqColors::of().accent) : PcCrop::readableGreen();
    item.paint = [ink, boxAngle](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(r.translated(0, 1));
        p.setBrush(Qt::white);
        p.setPen(QPen(ink, 1.5));
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        // A turning arrow: three quarters of a ring and its head.
        const QRectF ring = QRectF(0, 0, 11, 11).translated(r.center() - QPointF(5.5, 5.5));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The box
        // arrow runs clockwise from twelve to nine o'clock, the picture arrow anticlockwise from
        // three to six. The head is drawn at the starting point of each.
        p.drawArc(ring, boxAngle ? 90 * 16 : 0, boxAngle ? -270 * 16 : 270 * 16);
        const QPointF tip = boxAngle ? QPointF(ring.center().x(), ring.top()) : QPointF(ring.right(), ring.center().y());
        const QPointF a = boxAngle ? tip + QPointF(-3, -2.5) : tip + QPointF(-2.5, -3);
        const QPointF b = boxAngle ? tip + QPointF(-3, 2.5) : tip + QPointF(2.5, -3);
        p.drawLine(tip, a);
        p.drawLine(tip, b);
    };
    // The centre is fixed when the handle is built. View y grows downwards, so angles grow
    // clockwise: a pointer right of the centre is at 0 degrees, one straight below it at 90.
    const QPointF centre = box.center();
    const auto angleAt = [centre](QPointF at) {
        return std::atan2(at.y() - centre.y(), at.x() - centre.x()) * 180 / std::numbers::pi;
    };
    PcLayout* pc = &layout;
    item.onDragStart = [pc, index, boxAngle, angleAt](QPointF at, Qt::KeyboardModifiers) {
        LiveScene* scene = pc->draft();
        const LiveSource* src = scene ? pbh::sourceOf(*scene, index) : nullptr;
        CanvasEditState& c = pc->edit();
        // Kept in the shared edit state, where each move reads both values. A move without this
        // start would measure from those of an earlier drag.
        c.rotStartAngle = angleAt(at);
        c.rotStartValue = src ? (boxAngle ? src->boxRotDeg : src->rotationDeg) : 0;
    };
    item.onDragMove = [pc, index, boxAngle, angleAt](QPointF, QPointF at, Qt::KeyboardModifiers mods) {
        LiveScene* scene = pc->draft();
        LiveSource* src = scene ? pbh::sourceOf(*scene, index) : nullptr;
        if (!src)
            return;
        const CanvasEditState& c = pc->edit();
        // Every step is worked out from the values saved at the press and not from the angle last
        // stored, so rounding does not build up along the drag.
        const double r = PcBoxGeometry::handleAngle(c.rotStartValue, c.rotStartAngle, angleAt(at),
                                                    mods & Qt::ShiftModifier);
        double& stored = boxAngle ? src->boxRotDeg : src->rotationDeg;
        // A pointer movement that leaves the angle unchanged causes no rebuild and no sending.
        if (r == stored)
            return;
        stored = r;
        pc->rebuild();
        pushAngle(*pc, index, r, boxAngle, true);
    };
    // Steps store, rebuild and push the angle; the change notice is held back until the drag is
    // over.
    item.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) { pc->layoutChanged(); };
    return item;
}

// ---- The lists ----

PcBoxHandles::Lists PcBoxHandles::build(PcLayout& layout, double W, double H)
{
    Lists out;
    LiveStudioState& s = layout.state();
    const LiveScene* scene = s.stageScene();
    const bool studio = s.desk.studioMode;
    // On a preset layout the preset's boxes stand in for the rectangles until the first
    // edit of one makes them the scene's own (a framed scene keeps its preset untouched).
    const bool standIn = scene && !scene->customRects && studio && !scene->hasFrame();
    // Outside studio mode a scene without its own rectangles gets no items at all. The negated
    // size tests also catch NaN.
    if (!scene || (!scene->customRects && !standIn) || !(W > 0) || !(H > 0))
        return out;
    const std::vector<SceneRect>& savedRects = standIn ? layoutRects(scene->layout, s.portrait()) : *scene->customRects;
    // Two lists are read side by side. The saved rectangles supply the flags userAdded and pinned;
    // the effective ones supply the place and are scaled by the whole canvas, so x 0.25 in an 800
    // px view is 200.
    const std::vector<SceneRect> rects = scene->effectiveRects(s.portrait());
    const std::vector<int> order = scene->drawOrder(s.portrait());
    // The shorter list sets the limit, because each index from the draw order is used in both.
    const int count = static_cast<int>(std::min(rects.size(), savedRects.size()));
    const QColor accent = QColor::fromRgba(ZqColors::of().accent);
    const CanvasEditState& c = s.canvas;
    PcLayout* pc = &layout;
    for (int i : order) {
        if (i < 0 || i >= count)
            continue;
        const SceneRect& saved = savedRects[static_cast<std::size_t>(i)];
        // In classic mode a scene whose boxes are not editable still offers handles for boxes the
        // user added.
        if (!studio && !scene->boxesEditable && !saved.userAdded)
            continue;
        const SceneRect& r = rects[static_cast<std::size_t>(i)];
        const QRectF box(r.x * W, r.y * H, r.w * W, r.h * H);
        const bool selected = s.selWindow == i;
        if (!studio) {
            PcOverlayItem body;
            body.key = QStringLiteral("boxdrag_%1").arg(i);
            body.rect = box;
            body.cursor = Qt::SizeAllCursor;
            // On air the body is still listed, but without drag callbacks.
            if (!s.onAir)
                makeMoveHandle(layout, body, i, W, H);
            out.back.push_back(std::move(body));
            // customRects is set here, because standIn can only be true in studio mode. The count
            // is taken at build time: with a single box the close button is drawn fainter and its
            // click does nothing.
            const bool several = scene->customRects->size() >= 2;
            PcOverlayItem grip = pbh::circleButton(QStringLiteral("boxgrip_%1").arg(i), box.bottomRight(), W, H, accent,
                                                   ZqIcon(ZqIcon::Glyph::none));
            grip.cursor = Qt::SizeFDiagCursor;
            grip.onDragMove = [pc, i, W, H](QPointF d, QPointF, Qt::KeyboardModifiers) {
                LiveScene* sc = pbh::handledScene(*pc);
                // The on-air state is read at each step, so going live in mid-drag stops the
                // resize at once, and the drag end then commits nothing.
                if (pc->state().onAir || !sc || !pbh::validBox(*sc, i))
                    return;
                const QRectF area = usableArea(*sc, W, H);
                const SceneRect now = (*sc->customRects)[static_cast<std::size_t>(i)];
                replaceRect(*sc, i, PcBoxGeometry::classicGrip(now, d.x() / area.width(), d.y() / area.height()));
                pc->rebuild();
            };
            grip.onDragEnd = [pc](QPointF, Qt::KeyboardModifiers) {
                if (!pc->state().onAir)
                    commitBoxShape(*pc);
            };
            out.middle.push_back(std::move(grip));
            PcOverlayItem close = pbh::circleButton(QStringLiteral("boxdel_%1").arg(i), box.topRight(), W, H,
                                                    QColor(0, 0, 0, several ? 153 : 64), ZqIcon(ZqIcon::Glyph::close));
            close.onClick = [pc, i, several](QPointF, Qt::KeyboardModifiers) {
                if (several && !pc->state().onAir)
                    deleteBox(*pc, i);
            };
            out.middle.push_back(std::move(close));
            continue;
        }
        // Comparing an empty optional with an index gives false, so no box counts as cropped or
        // pin-edited while neither mode is on.
        const bool crop = c.cropBox == i;
        const bool pinEdit = c.pinEditBox == i;
        if (selected && !crop && !pinEdit) {
            const double turn = pbh::holdsSource(*scene, i) ? scene->windows[static_cast<std::size_t>(i)]->boxRotDeg : 0;
            PcOverlayItem outline;
            outline.key = QStringLiteral("boxoutline_%1").arg(i);
            // The item is three times the box in each direction, so 200 × 100 becomes 600 × 300,
            // which gives a turned outline room. The painter ignores this rectangle and draws from
            // the captured box.
            outline.rect = box.adjusted(-box.width(), -box.height(), box.width(), box.height());
            outline.passThrough = true;
            outline.paint = [box, turn, accent](QPainter& p, const QRectF&) {
                p.setRenderHint(QPainter::Antialiasing);
                p.save();
                p.translate(box.center());
                p.rotate(turn);
                p.setPen(QPen(accent, 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()));
                p.restore();
            };
            out.back.push_back(std::move(outline));
        } else if (!selected) {
            PcOverlayItem tag;
            tag.key = QStringLiteral("boxtag_%1").arg(i);
            tag.rect = QRectF(pbh::fitInto(box.left() + 2, 0, W - 18), pbh::fitInto(box.top() + 2, 0, H - 18), 18, 18);
            tag.passThrough = true;
            tag.paint = [](QPainter& p, const QRectF& rr) {
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath path;
                path.addRoundedRect(rr, 4, 4);
                p.fillPath(path, QColor(0, 0, 0, 41));
                QFont font;
                font.setPixelSize(11);
                font.setWeight(QFont::Black);
                p.setFont(font);
                p.setPen(QColor(255, 255, 255, 140));
                p.drawText(rr, Qt::AlignCenter, QStringLiteral("S"));
            };
            out.back.push_back(std::move(tag));
        }
        if (selected) {
            bool rowBelow = false;
            // The row is built first because it reports through rowBelow which side it took, and
            // the fit bar is placed by that.
            std::vector<PcOverlayItem> row = PcBoxButtonRow::build(layout, i, box, W, H, &rowBelow);
            QRectF rowRect;
            // Measured while the badges are still in the row; the next statement moves them out.
            // An empty row leaves the rectangle null.
            for (const PcOverlayItem& badge : row)
                rowRect = rowRect.united(badge.rect);
            std::move(row.begin(), row.end(), std::back_inserter(out.front));
            if (!saved.pinned && !crop && pbh::holdsSource(*scene, i)) {
                const LiveSource& source = *scene->windows[static_cast<std::size_t>(i)];
                std::vector<PcOverlayItem> bar = PcFitBar::build(layout, i, source, PcFitBar::place(box, W, H, rowBelow));
                std::move(bar.begin(), bar.end(), std::back_inserter(out.front));
            }
            if (!saved.pinned && pbh::holdsSource(*scene, i)) {
                std::vector<PcOverlayItem> cropping = PcCrop::ui(layout, i, box, W, H);
                std::move(cropping.begin(), cropping.end(), std::back_inserter(out.front));
                // Pin editing, a source that cannot be cropped or a box below the minimum size
                // leaves out the toggle, though the other crop items above are still added.
                if (!pinEdit && PcCrop::canCrop(*scene->windows[static_cast<std::size_t>(i)]) && box.width() >= PcCrop::kMinW
                    && box.height() >= PcCrop::kMinH)
                {
                    // A toggle within 4 px of the row goes 6 px below it, but never past the
                    // canvas bottom. With the row ending at 590, H 600 and a 20 px toggle, 596 is
                    // asked for and 580 is used.
                    PcOverlayItem toggle = PcCrop::toggle(layout, i, box, W, H);
                    // On a narrow box the row reaches the corner: the toggle goes under it.
                    if (toggle.rect.intersects(rowRect.adjusted(-4, -4, 4, 4)))
                        toggle.rect.moveTop(std::min(rowRect.bottom() + 6, std::max(H - toggle.rect.height(), 0.0)));
                    out.front.push_back(std::move(toggle));
                }
            }
        }
        // What follows changes the shape or angle, so a pinned box and one being cropped stop
        // here.
        if (!selected || saved.pinned || crop)
            continue;
        if (pbh::holdsSource(*scene, i)) {
            out.front.push_back(rotateHandle(layout, i, box, W, H, true));
            out.front.push_back(rotateHandle(layout, i, box, W, H, false));
            // Pin editing puts the corner grips in place of the resize handles.
            if (pinEdit) {
                std::vector<PcOverlayItem> pin = PcCornerPin::ui(layout, i, *scene->windows[static_cast<std::size_t>(i)], box);
                std::move(pin.begin(), pin.end(), std::back_inserter(out.front));
                // Only a box with a source gets this far, so an empty box marked for pin editing
                // still receives its edge handles.
                continue;
            }
        }
        // The flag is shared because the corner callback and the wrappers are separate closures
        // that live on after this pass of the loop. Each pass makes its own.
        const auto shift = std::make_shared<bool>(false);
        std::vector<PcOverlayItem> edges = PcTextHandles::edgeHandles(
            QStringLiteral("boxedge_%1").arg(i), box,
            [pc, i, W, H](double dl, double dt, double dr, double db) { resizeStep(*pc, i, dl, dt, dr, db, W, H); },
            [pc] {
                // The commit comes first, so the checkpoint is taken after the finished shape has
                // been recorded.
                commitBoxShape(*pc);
                pc->layoutCheckpoint();
            },
            [pc, i, W, H, shift](int sx, int sy, QPointF d) { return !*shift && cornerStep(*pc, i, sx, sy, d, W, H); });
        // The corner piece does not see the keys: each step notes Shift before it runs.
        for (PcOverlayItem& e : edges) {
            // The original callback is moved out before the slot is overwritten; a wrapper calling
            // e.onDragMove would only call itself.
            auto inner = std::move(e.onDragMove);
            e.onDragMove = [inner, shift](QPointF d, QPointF at, Qt::KeyboardModifiers mods) {
                *shift = mods & Qt::ShiftModifier;
                inner(d, at, mods);
            };
        }
        std::move(edges.begin(), edges.end(), std::back_inserter(out.front));
    }
    // Reflections lie above every box body; the selected one's handles above the box tools.
    if (studio) {
        std::vector<PcOverlayItem> refl = PcReflHandles::objects(layout, W, H);
        std::move(refl.begin(), refl.end(), std::back_inserter(out.back));
        std::vector<PcOverlayItem> sel = PcReflHandles::selUi(layout, W, H);
        std::move(sel.begin(), sel.end(), std::back_inserter(out.front));
    }
    return out;
}
