/*
 * Draws the media being cropped and turns mouse, wheel and pinch input into changes of the crop
 * state. That state belongs to the VideoCropScreen: the view reads the transform, free rectangle,
 * error and image from it, and writes back the area size and the active handle. Painting branches
 * into a free rectangle, a manually moved picture, or a stretch or fit preview. Drags are passed
 * to dragBy() as small steps, while the wheel and pinch gestures meet in pinch(). sync() must run
 * when the screen's loading or error state changes, as it places the spinner and error box.
 */
#include "app/widgets/video_crop_screen/crop_area_view.h"

#include "app/models/crop_data.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/spinner.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"

#include <QGestureEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

using namespace cropgeom;

namespace {

QRectF qrectOfCrop(const RectD& r)
{
    return {r.left, r.top, r.width, r.height};
}

void captionUnder(QPainter& p, const QRectF& crop, const QString& text)
{
    p.setPen(QColor(255, 255, 255, 200));
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRectF(crop.left(), crop.bottom() + 8, crop.width(), 20), Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace

CropAreaView::CropAreaView(VideoCropScreen* screen)
    : QWidget(screen)
    , screen_(screen)
{
    setMinimumHeight(160);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);
    // Qt does not clear the widget before painting, so paintEvent() has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    spinner_ = new Spinner(36, 3, this);
    spinner_->setColour(Qt::white);

    errorBox_ = new QWidget(this);
    auto* col = new QVBoxLayout(errorBox_);
    errorLabel_ = new QLabel(errorBox_);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setStyleSheet(QStringLiteral("color: #ffffff; font-size: 15px;"));
    retry_ = new QPushButton(QIcon(PaintedIcons::refresh(18, Qt::white)), QStringLiteral("Retry"), errorBox_);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setStyleSheet(QStringLiteral("QPushButton { background: #424242; color: white; border: none;"
                                         " border-radius: 8px; padding: 6px 14px; }"));
    connect(retry_, &QPushButton::clicked, screen_, &VideoCropScreen::retry);
    col->addWidget(errorLabel_);
    col->addWidget(retry_, 0, Qt::AlignHCenter);
}

void CropAreaView::sync()
{
    const bool failed = !screen_->error_.isEmpty();
    errorBox_->setVisible(failed);
    errorLabel_->setText(screen_->error_);
    // The box is resized to the new message first, because the centring below uses its size.
    errorBox_->adjustSize();
    errorBox_->move((width() - errorBox_->width()) / 2, (height() - errorBox_->height()) / 2);
    // The spinner shows until loading is done and, for anything but an image, also until the first
    // frame exists. An error always replaces it.
    const bool waiting =
        !failed && (!screen_->loaded_ || (!screen_->isCurrentImage() && screen_->uprightImage_.isNull()));
    spinner_->setVisible(waiting);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    update();
}

void CropAreaView::resizeEvent(QResizeEvent*)
{
    screen_->areaSize_ = QSizeF(size());
    sync();
}

void CropAreaView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x12, 0x12, 0x12));
    // Stored again before drawing, so the geometry below works with the size actually being
    // painted.
    screen_->areaSize_ = QSizeF(size());
    if (!screen_->error_.isEmpty() || !screen_->loaded_)
        return;
    paintMedia(p);
}

void CropAreaView::paintMedia(QPainter& p)
{
    const auto media = screen_->mediaSize();
    if (!media || media->isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Cannot read dimensions"));
        return;
    }
    if (screen_->uprightImage_.isNull())
        return; // the ring shows until the frame is there
    const QSizeF size(media->width, media->height);
    // Free cropping is decided first and makes the transform's mode irrelevant.
    if (screen_->options_.freeCrop) {
        paintFree(p, size);
        return;
    }
    switch (screen_->currentTransform().mode) {
    case CropMode::stretch:
        paintPreview(p, size, true);
        break;
    case CropMode::fit:
        paintPreview(p, size, false);
        break;
    case CropMode::manual:
        paintManual(p, size);
        break;
    }
}

void CropAreaView::paintManual(QPainter& p, const QSizeF& media)
{
    const CropView& view = screen_->currentTransform().view;
    const RectD crop = cropRect(screen_->areaSize(), screen_->options_.cropRatio);
    const double s = baseScale({media.width(), media.height()}, crop) * view.scale;
    const QSizeF drawn = media * s;
    // The picture is centred in the widget and then shifted by the offset. With a width of 400, an
    // offset of 10 and a drawn width of 600, the left edge is 200 + 10 - 300 = -90.
    const QRectF target(width() / 2.0 + view.offset.x - drawn.width() / 2,
                        height() / 2.0 + view.offset.y - drawn.height() / 2, drawn.width(), drawn.height());
    p.save();
    p.setClipRect(rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, screen_->uprightImage_);
    p.restore();
    guides_.paint(p, QSizeF(size()), qrectOfCrop(crop));
}

void CropAreaView::paintFree(QPainter& p, const QSizeF& media)
{
    const RectD fit = videoFitRect(screen_->areaSize(), {media.width(), media.height()});
    // Created on the first paint, when the fitted picture's place is known. Later paints keep the
    // existing rectangle and so the user's changes.
    if (!screen_->freeRect_)
        screen_->freeRect_ = initialFreeRect(fit);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(qrectOfCrop(fit), screen_->uprightImage_);
    guides_.paint(p, QSizeF(size()), qrectOfCrop(*screen_->freeRect_));
}

void CropAreaView::paintPreview(QPainter& p, const QSizeF& media, bool stretch)
{
    const QRectF crop = qrectOfCrop(cropRect(screen_->areaSize(), screen_->options_.cropRatio));
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target = crop;
    // Fit keeps the aspect ratio and shrinks one side. A 1920x1080 picture in a 300x300 crop is
    // wider than the crop, so its height becomes 300 / 1.778, about 169, leaving bars of about 66
    // above and below.
    if (!stretch) {
        const double aspect = media.width() / media.height();
        if (aspect > crop.width() / crop.height())
            target.setHeight(crop.width() / aspect);
        else
            target.setWidth(aspect * crop.height());
        // setHeight() and setWidth() keep the top left corner in place, so the picture has to be
        // centred again.
        target.moveCenter(crop.center());
    }
    p.drawImage(target, screen_->uprightImage_);
    simple_.paint(p, QSizeF(size()), crop);
    captionUnder(p, crop, stretch ? QStringLiteral("Stretched to fill") : QStringLiteral("Original aspect ratio (black bars)"));
}

void CropAreaView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !screen_->loaded_)
        return;
    dragging_ = true;
    lastPoint_ = event->position();
    // Before the first paint there may be no free rectangle yet, and then no handle is looked up.
    if (screen_->options_.freeCrop && screen_->freeRect_)
        screen_->activeHandle_ = hitFreeHandle({lastPoint_.x(), lastPoint_.y()}, *screen_->freeRect_);
}

void CropAreaView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const QPointF delta = event->position() - lastPoint_;
    const QPointF from = lastPoint_;
    // Each move is measured from the previous one, not from the press: positions 100, 104 and 110
    // give steps of 4 and 6.
    lastPoint_ = event->position();
    if (screen_->options_.freeCrop) {
        // A negative handle means that the press caught nothing, so the drag has no effect.
        if (screen_->activeHandle_ >= 0)
            screen_->dragBy({from.x(), from.y()}, {delta.x(), delta.y()});
        return;
    }
    screen_->dragBy({from.x(), from.y()}, {delta.x(), delta.y()});
}

void CropAreaView::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
    screen_->activeHandle_ = kHandleNone;
}

void CropAreaView::wheelEvent(QWheelEvent* event)
{
    // Ignoring the event passes a plain scroll on to the parent widget.
    if (!(event->modifiers() & Qt::ControlModifier) || screen_->options_.freeCrop) {
        event->ignore();
        return;
    }
    // The power makes zooming even in both directions: one usual notch of 120 gives a factor of
    // about 1.20, and -120 gives its inverse, about 0.84. The empty point means no panning.
    pinch(std::pow(1.0015, event->angleDelta().y()), {});
    event->accept();
}

bool CropAreaView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* g = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            const QPointF pan = g->centerPoint() - g->lastCenterPoint();
            // When a gesture starts there is no earlier centre to compare with, so the first step
            // zooms without panning.
            pinch(g->scaleFactor(), g->state() == Qt::GestureStarted ? QPointF() : pan);
            gestures->accept(g);
        }
        return true;
    }
    return QWidget::event(event);
}

// Common path for the wheel and the touch gesture; it acts only on loaded media in manual mode.
void CropAreaView::pinch(double factor, QPointF pan)
{
    if (!screen_->loaded_ || screen_->options_.freeCrop || screen_->currentTransform().mode != CropMode::manual)
        return;
    // No geometry can be worked out from an area without width or height.
    if (screen_->areaSize_.isEmpty())
        return;
    panAndZoom(screen_->currentTransform().view, {pan.x(), pan.y()}, factor, screen_->areaSize(),
               screen_->options_.cropRatio);
    screen_->refresh();
}
