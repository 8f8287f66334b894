/*
 * Fits the reel picture into the widget at the output aspect and turns mouse, wheel and trackpad
 * input into signals. frameRect() is the shared geometry: place() lays the children on it and
 * fractionOf() maps pointer positions through it, so what is drawn and what is reported agree. A
 * drag and a pinch exclude each other, and no gesture starts without a texture id.
 */
#include "app/widgets/image_reel_preview.h"

#include "engine_qt/texture_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>

ImageReelPreview::ImageReelPreview(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("ImageReelPreview { background: #000; }");
    setMinimumHeight(120);
    view_ = new engine_qt::TextureView(this);
    // The view only draws; every gesture lands on this widget.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_ = new QLabel("Preview unavailable", this);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setStyleSheet("color: rgba(255,255,255,0.5); background: #000;");
    setTextureId(std::nullopt);
}

void ImageReelPreview::setAspect(int width, int height)
{
    // At least 1 each, so frameRect() cannot divide by zero.
    aspectW_ = std::max(1, width);
    aspectH_ = std::max(1, height);
    place();
}

void ImageReelPreview::setTextureId(std::optional<qint64> textureId)
{
    // The view is told only of a changed id. After a spell without a texture, the same id counts
    // as changed again.
    if (textureId && textureId != textureId_)
        view_->setTextureId(*textureId);
    textureId_ = textureId;
    view_->setVisible(textureId.has_value());
    placeholder_->setVisible(!textureId.has_value());
    // Losing the texture in mid-gesture closes it here, so a scaleStarted() already sent still
    // gets its scaleEnded().
    if (!textureId && (dragging_ || pinching_)) {
        dragging_ = pinching_ = false;
        emit scaleEnded();
    }
}

QRectF ImageReelPreview::frameRect() const
{
    // Full width is tried first, then full height if that is too tall. At 16:9 a 320 x 400 widget
    // gives 320 x 180 at y = 110, while 320 x 90 gives 160 x 90 at x = 80.
    const double aspect = double(aspectW_) / aspectH_;
    double w = width(), h = w / aspect;
    if (h > height()) {
        h = height();
        w = h * aspect;
    }
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void ImageReelPreview::place()
{
    const QRect frame = frameRect().toRect();
    view_->setGeometry(frame);
    placeholder_->setGeometry(frame);
}

void ImageReelPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

QPointF ImageReelPreview::fractionOf(QPointF position) const
{
    const QRectF frame = frameRect();
    // An empty frame has no fractions, so the centre stands in and the division below is avoided.
    if (frame.width() <= 0 || frame.height() <= 0)
        return {0.5, 0.5};
    return {std::clamp((position.x() - frame.left()) / frame.width(), 0.0, 1.0),
            std::clamp((position.y() - frame.top()) / frame.height(), 0.0, 1.0)};
}

void ImageReelPreview::mousePressEvent(QMouseEvent* event)
{
    if (!textureId_ || event->button() != Qt::LeftButton || pinching_
        || !frameRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press must fall inside the frame, but later moves may leave it; fractionOf() then clamps
    // them to its edge.
    dragging_ = true;
    emit scaleStarted(fractionOf(event->position()));
}

void ImageReelPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        emit scaleUpdated(1.0, fractionOf(event->position()));
}

void ImageReelPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    emit scaleEnded();
}

void ImageReelPreview::wheelEvent(QWheelEvent* event)
{
    const auto mods = event->modifiers();
    const int dy = event->angleDelta().y();
    if (!textureId_ || !(mods & (Qt::ControlModifier | Qt::MetaModifier)) || dy == 0) {
        // Ignored rather than swallowed, so a plain wheel turn can still scroll a parent.
        event->ignore();
        return;
    }
    event->accept();
    // Wheel away from the user zooms in.
    emit wheelZoom(fractionOf(event->position()), dy > 0 ? kWheelStep : 1.0 / kWheelStep);
}

bool ImageReelPreview::event(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    // Consumed without effect, which keeps a pinch from starting in the middle of a drag.
    if (!textureId_ || dragging_)
        return true;
    const QPointF at = fractionOf(gesture->position());
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        pinching_ = true;
        pinch_ = 1.0;
        emit scaleStarted(at);
        break;
    case Qt::ZoomNativeGesture:
        if (pinching_) {
            // Each event carries only its own increment, so they are multiplied up: 0.1 followed
            // by 0.1 gives 1.21.
            pinch_ *= 1.0 + gesture->value();
            emit scaleUpdated(pinch_, at);
        }
        break;
    case Qt::EndNativeGesture:
        if (pinching_) {
            pinching_ = false;
            emit scaleEnded();
        }
        break;
    default:
        break;
    }
    return true;
}
