/*
 * Shows the composite and turns mouse, wheel and pinch input into edits. The model's frameStudio
 * flag splits most handlers: with it, the user pans and zooms a canvas and drags boxes and texts
 * through the box editor; without it, input moves or scales the selected layer through the
 * controller. The picture is stacked in three layers: this widget's own painting, the texture
 * view, and a cover that calls back into paintCover. refresh() brings texture, geometry and
 * painting in line with the model and must run after either changes.
 */
#include "app/screens/studio_editor/studio_preview_box.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/screens/studio_editor/frame_box_editor.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/widgets/checker_painter.h"
#include "engine_qt/texture_view.h"

// The layer above the engine's texture: the "Rendering…" cover and the pick ring.
class StudioPreviewCover : public QWidget {
public:
    StudioPreviewCover(StudioPreviewBox* box)
        : QWidget(box)
        , box_(box)
    {
        // The cover lies over the whole box, so without this it would take the mouse events the
        // box has to handle.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        box_->paintCover(p);
    }

private:
    StudioPreviewBox* box_;
};

StudioPreviewBox::StudioPreviewBox(StudioEditorController& controller, QWidget* parent)
    : QWidget(parent)
    , c_(controller)
{
    setObjectName(QStringLiteral("studioPreviewBox"));
    view_ = new engine_qt::TextureView(this);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_->hide();
    cover_ = new StudioPreviewCover(this);
    // Has to come last, since it uses both view_ and cover_.
    refresh();
}

QRect StudioPreviewBox::pictureRect() const
{
    if (c_.model().frameStudio)
        return canvasRect().toRect();
    const double aspect = c_.model().aspect();
    // Height is tried first and width limits it. A 400×600 widget in a 1000 px high window with
    // aspect 1 starts at 500×500, is cut to 400×400 and lands at (0, 100), centred in the full
    // widget height.
    double h = halfWindowLimit_ && window() ? std::min<double>(height(), window()->height() / 2.0) : height();
    double w = h * aspect;
    if (w > width()) {
        w = width();
        h = w / aspect;
    }
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect();
}

QRectF StudioPreviewBox::canvasBaseRect() const
{
    const double aspect = c_.model().aspect();
    const double availH = halfWindowLimit_ && window() ? std::min<double>(height(), window()->height() / 2.0) : height();
    double w = std::max(0.0, width() - 16.0), h = std::max(0.0, availH - 16.0);
    // A 416×316 widget below the window limit leaves 400×300. With aspect 1 that is too wide, so
    // the canvas becomes 300×300 at (58, 8). The max() avoids dividing by a zero height.
    if (w / std::max(h, 1.0) > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

QRectF StudioPreviewBox::canvasRect() const
{
    const QRectF base = canvasBaseRect();
    // Zoom scales about the widget's origin, then pan shifts the result: base corner (58, 8) at
    // zoom 2 with pan (-100, -50) goes to (16, -34).
    return {canvas_.pan + canvas_.zoom * base.topLeft(), base.size() * canvas_.zoom};
}

void StudioPreviewBox::resetCanvasZoom()
{
    if (canvas_.reset())
        canvasMoved();
}

void StudioPreviewBox::canvasMoved()
{
    // The geometry is updated before the callback, so a listener finds the view already in place.
    refresh();
    if (onCanvasMoved)
        onCanvasMoved();
}

void StudioPreviewBox::refresh()
{
    const StudioPreviewBridge& b = c_.preview();
    const bool texture = c_.model().hasAnyLayer() && b.textureId().has_value();
    // The id is passed on only when it differs from the one shown, as refresh() also runs on every
    // canvas movement.
    if (texture && *b.textureId() != shownTexture_) {
        shownTexture_ = *b.textureId();
        view_->setTextureId(shownTexture_);
    }
    view_->setVisible(texture);
    view_->setGeometry(pictureRect().adjusted(1, 1, -1, -1));
    cover_->setGeometry(rect());
    // The cover must stay above its sibling view_, or the texture would hide the ring, the frames
    // and the "Rendering…" text.
    cover_->raise();
    update();
    cover_->update();
}

void StudioPreviewBox::resizeEvent(QResizeEvent*)
{
    view_->setGeometry(pictureRect().adjusted(1, 1, -1, -1));
    cover_->setGeometry(rect());
}

void StudioPreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (c_.model().frameStudio) {
        paintFrameCanvas(p);
        return;
    }
    const QRect box = pictureRect();
    const StudioEditorModel& m = c_.model();
    const StudioPreviewBridge& b = c_.preview();
    if (!m.hasAnyLayer()) {
        p.fillRect(box, QColor(0x20, 0x20, 0x20));
        if (!m.frameStudio) {
            p.setPen(QColor(255, 255, 255, 150));
            p.drawText(box, Qt::AlignCenter,
                       QStringLiteral("Tap a layer below to add a background,\ngreen-screen video or overlay"));
        }
    } else if (!b.textureId()) {
        // Reached only without a texture; when there is one, view_ draws the picture and nothing
        // is painted here.
        p.fillRect(box, Qt::black);
        if (!b.frame().isNull())
            p.drawImage(box, b.frame());
        else {
            p.setPen(QPen(QColor(255, 255, 255, 160), 2));
            // Qt counts arc angles in sixteenths of a degree, so this is three quarters of a
            // circle.
            p.drawArc(QRectF(box.center().x() - 10, box.center().y() - 10, 20, 20), 0, 270 * 16);
        }
    }
}

void StudioPreviewBox::paintCover(QPainter& p)
{
    if (c_.model().frameStudio) {
        paintFrameCover(p);
        return;
    }
    const QRect box = pictureRect();
    const StudioEditorModel& m = c_.model();
    const StudioPreviewBridge& b = c_.preview();
    if (b.loading() && m.hasAnyLayer()) {
        p.fillRect(box, QColor(0, 0, 0, 128));
        p.setPen(Qt::white);
        p.drawText(box.adjusted(0, 30, 0, 0), Qt::AlignCenter, QStringLiteral("Rendering…"));
        p.setPen(QPen(Qt::white, 2));
        p.drawArc(QRectF(box.center().x() - 10, box.center().y() - 20, 20, 20), 0, 270 * 16);
    }
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px line on pixel centres, which keeps it sharp under
    // antialiasing.
    p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
}

void StudioPreviewBox::paintFrameCanvas(QPainter& p)
{
    p.fillRect(rect(), QColor(0x10, 0x10, 0x10));
    const QRectF canvas = canvasRect();
    const StudioPreviewBridge& b = c_.preview();
    if (c_.model().chromaPicking) {
        p.fillRect(canvas, Qt::black);
        if (!b.frame().isNull())
            p.drawImage(canvas, b.frame());
        return;
    }
    p.save();
    p.setClipRect(canvas.intersected(QRectF(rect())));
    p.translate(canvas.topLeft());
    // One pixel is added because the canvas size is rounded to whole pixels; the clip set above
    // trims whatever sticks out.
    CheckerPainter::frameStudio().paint(p, canvas.size().toSize() + QSize(1, 1));
    p.restore();
    if (!b.textureId() && !b.frame().isNull())
        p.drawImage(canvas, b.frame());
}

void StudioPreviewBox::paintFrameCover(QPainter& p)
{
    const StudioEditorModel& m = c_.model();
    const QRectF canvas = canvasRect();
    if (m.chromaPicking) {
        // While a colour is being picked, the frames, guides, "Rendering…" text and zoom pill are
        // all left out.
        paintPickRing(p, canvas.toRect());
        return;
    }
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(canvas);
    if (boxes_) {
        p.save();
        p.setClipRect(rect());
        FrameCanvasOverlay::paintFrames(p, canvas, boxes_->frames());
        FrameCanvasOverlay::paintGuides(p, canvas, boxes_->guides());
        p.restore();
    }
    if (c_.preview().loading() && m.hasAnyLayer()) {
        p.fillRect(canvas, QColor(0, 0, 0, 128));
        p.setPen(Qt::white);
        p.drawText(canvas, Qt::AlignCenter, QStringLiteral("Rendering…"));
    }
    // framePress tests the pill under the same condition; change both together, or an undrawn pill
    // would react to presses.
    if (halfWindowLimit_)
        FrameCanvasOverlay::paintPill(p, QRectF(rect()), canvas_.pillText(), canvas_.moved());
}

// The order of the tests decides what a press means: first the pill, then empty canvas, which
// pans, then a lock icon, then focus, and last a drag. The chosen mode stays in frameDrag_ for
// frameMove and frameRelease.
void StudioPreviewBox::framePress(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if (halfWindowLimit_ && FrameCanvasOverlay::pillRect(QRectF(rect())).contains(pos)) {
        resetCanvasZoom();
        return;
    }
    // Without a box editor there is nothing to hit, so a press outside the pill pans.
    const auto hit = boxes_ ? FrameCanvasOverlay::hitAt(pos, canvasRect(), boxes_->frames()) : std::nullopt;
    lastPos_ = pos;
    if (!hit) {
        frameDrag_ = FrameDrag::pan;
        canvas_.beginGesture(pos);
        return;
    }
    dragHit_ = *hit;
    const StudioEditorModel& m = c_.model();
    const bool locked = hit->text ? boxes_->textLocked(hit->index) : boxes_->boxLocked(hit->index);
    if (hit->part == FrameCanvasOverlay::Part::lock) {
        if (hit->text)
            boxes_->toggleTextLock(hit->index);
        else
            boxes_->toggleBoxLock(hit->index);
        frameDrag_ = FrameDrag::none;
        return;
    }
    if (hit->text)
        boxes_->focusText(hit->index);
    else
        boxes_->focusBox(hit->index);
    // A locked item can still be focused and unlocked, but it does not move.
    if (locked) {
        frameDrag_ = FrameDrag::none;
        return;
    }
    const QRectF r = hit->text ? FrameBoxEditor::textRect(m.texts[size_t(hit->index)])
                               : FrameBoxEditor::boxRect(m.boxes[size_t(hit->index)]);
    // Hands over the starting rectangle, so it must come before any dragMove or dragEdge call.
    boxes_->beginDrag(r);
    frameDrag_ = hit->part == FrameCanvasOverlay::Part::handle ? FrameDrag::edge : FrameDrag::move;
}

void StudioPreviewBox::frameMove(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if (frameDrag_ == FrameDrag::pan) {
        if (canvas_.updateGesture(pos, 1.0, size()))
            canvasMoved();
        return;
    }
    if (frameDrag_ == FrameDrag::none || !boxes_)
        return;
    const QRectF canvas = canvasRect();
    const QPointF d = pos - lastPos_;
    // Moved on with every event, so each delta covers only the step since the last one.
    lastPos_ = pos;
    // Pixels become fractions of the zoomed canvas: 30 px on a 600 px wide canvas is 0.05. The
    // lower limit of 1 guards against an empty canvas.
    const double dx = d.x() / std::max(1.0, canvas.width()), dy = d.y() / std::max(1.0, canvas.height());
    const QSizeF unscaled = canvasBaseRect().size();
    // The dragged item's index goes into one of the two values, and -1 in the other means none.
    const int skipBox = dragHit_.text ? -1 : dragHit_.index;
    const int skipText = dragHit_.text ? dragHit_.index : -1;
    const QRectF r = frameDrag_ == FrameDrag::move
                         ? boxes_->dragMove(unscaled, canvas_.zoom, dx, dy, skipBox, skipText)
                         : boxes_->dragEdge(dragHit_.hEdge, dragHit_.vEdge, unscaled, canvas_.zoom, dx, dy, skipBox, skipText);
    if (dragHit_.text)
        boxes_->writeText(dragHit_.index, r);
    else
        boxes_->writeBox(dragHit_.index, r);
}

void StudioPreviewBox::frameRelease()
{
    // Only move and edge drags went through beginDrag, so a pan or a press on a lock has nothing
    // to end.
    if ((frameDrag_ == FrameDrag::move || frameDrag_ == FrameDrag::edge) && boxes_)
        boxes_->endDrag();
    frameDrag_ = FrameDrag::none;
}

void StudioPreviewBox::paintPickRing(QPainter& p, const QRect& box)
{
    const StudioEditorModel& m = c_.model();
    p.setPen(QPen(QColor(0x69, 0xF0, 0xAE), 2));
    // Relies on the painter having no brush yet; with one set, this would fill the picture instead
    // of outlining it.
    p.drawRect(QRectF(box).adjusted(1, 1, -1, -1));
    const QPointF c(box.left() + m.pickerX * box.width(), box.top() + m.pickerY * box.height());
    p.setPen(QPen(Qt::white, 2));
    // The ring is filled with the colour picked so far, or with the stored chroma colour if there
    // is none.
    p.setBrush(QColor::fromRgba(m.pickedColor.value_or(m.data.chroma.color)));
    p.drawEllipse(c, 20, 20);
    p.drawLine(c - QPointF(7, 0), c + QPointF(7, 0));
    p.drawLine(c - QPointF(0, 7), c + QPointF(0, 7));
    const QString hint = QStringLiteral("Drag the ring onto the colour");
    const QRectF pill(box.center().x() - 110, box.bottom() - 34, 220, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(pill, 14, 14);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, hint);
}

bool StudioPreviewBox::picking() const
{
    return c_.model().frameStudio && c_.model().chromaPicking;
}

QPointF StudioPreviewBox::fractionAt(QPointF pos) const
{
    const QRect box = pictureRect();
    if (box.width() < 1 || box.height() < 1)
        return {0.5, 0.5};
    // Clamped so that a drag beyond the picture stays on its edge: with left 50 and width 200, x =
    // 300 gives 1.25 and becomes 1. A picture under one pixel returns the centre, which avoids
    // dividing by zero.
    return {std::clamp((pos.x() - box.left()) / box.width(), 0.0, 1.0),
            std::clamp((pos.y() - box.top()) / box.height(), 0.0, 1.0)};
}

void StudioPreviewBox::wheelEvent(QWheelEvent* e)
{
    if (c_.model().frameStudio) {
        if (!c_.model().chromaPicking && e->angleDelta().y() != 0
            && canvas_.wheel(-e->angleDelta().y(), e->position(), size()))
            canvasMoved();
        e->accept();
        return;
    }
    // A plain wheel turn is ignored, so that Qt can offer it to the parent widget, for example to
    // scroll.
    if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        e->ignore();
        return;
    }
    // The step is fixed, whatever the size of the wheel delta.
    c_.wheelZoomSelected(e->angleDelta().y() <= 0 ? 0.94 : 1.06);
    e->accept();
}

bool StudioPreviewBox::event(QEvent* e)
{
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture && c_.model().frameStudio) {
            // The gesture value is a change in scale, so 0.1 means a factor of 1.1. The event is
            // consumed even while picking, so it cannot reach the layer zoom below.
            if (!c_.model().chromaPicking && canvas_.zoomAt(g->position(), size(), 1.0 + g->value()))
                canvasMoved();
            return true;
        }
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            c_.wheelZoomSelected(1.0 + g->value());
            return true;
        }
    }
    return QWidget::event(e);
}

void StudioPreviewBox::mousePressEvent(QMouseEvent* e)
{
    // Tested before the frame mode, because picking happens within it and would otherwise start a
    // pan or a box drag.
    if (picking()) {
        dragging_ = true;
        if (onPickAt)
            onPickAt(fractionAt(e->position()), true);
        return;
    }
    if (c_.model().frameStudio) {
        framePress(e);
        return;
    }
    // A refused press leaves dragging_ false, so the moves that follow are ignored.
    if (!c_.previewGesturesAllowed(true))
        return;
    dragging_ = true;
    lastPos_ = e->position();
    c_.beginLayerDrag();
}

void StudioPreviewBox::mouseMoveEvent(QMouseEvent* e)
{
    if (c_.model().frameStudio && !picking()) {
        frameMove(e);
        return;
    }
    if (!dragging_)
        return;
    if (picking()) {
        if (onPickAt)
            onPickAt(fractionAt(e->position()), false);
        return;
    }
    const QRect box = pictureRect();
    const QPointF d = e->position() - lastPos_;
    lastPos_ = e->position();
    // Pixel steps are passed as fractions of the picture, with at least 1 as divisor for an empty
    // one.
    c_.dragSelected(d.x() / std::max(1, box.width()), d.y() / std::max(1, box.height()), 1.0);
}

void StudioPreviewBox::mouseReleaseEvent(QMouseEvent*)
{
    // Must be read before dragging_ is cleared. A finished pick reports through onPickEnd, while
    // any other release in frame mode ends the canvas drag.
    const bool picked = dragging_ && picking();
    dragging_ = false;
    if (c_.model().frameStudio && !picked)
        frameRelease();
    if (picked && onPickEnd)
        onPickEnd();
}
