/*
 * Shows a shape through a cached picture identified by a key. Painting compares the key of the
 * current state with that of the cached picture: a match is drawn, anything else starts a job on a
 * worker thread. The job works on copies and posts its result back to the UI thread, where it is
 * kept only if its key is still the one awaited. Setters therefore just change state and call
 * update(); the next paint finds the mismatch.
 */
#include "app/widgets/shape_thumb.h"

#include "app/services/live/live_shape_renderer.h"
#include "app/services/live/live_svg.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include <cmath>
#include <memory>

namespace {

// One thread paints every thumbnail, so a slow one never takes cores from the UI or the engine.
QThreadPool& shapeThumbPool()
{
    // Deliberately has no owner: a QThreadPool waits for its jobs when destroyed, and this one is
    // not destroyed at exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

ShapeThumb::ShapeThumb(const ShapeSpec& spec, bool backdrop, double aspect, QWidget* parent)
    : QWidget(parent)
    , spec_(spec)
    , specText_(spec.toJson().dump())
    , backdrop_(backdrop)
    , aspect_(aspect)
{
}

void ShapeThumb::setSpec(const ShapeSpec& spec)
{
    std::string text = spec.toJson().dump();
    if (text == specText_)
        return;
    spec_ = spec;
    specText_ = std::move(text);
    update();
}

void ShapeThumb::setBackdrop(bool backdrop)
{
    if (backdrop == backdrop_)
        return;
    backdrop_ = backdrop;
    update();
}

void ShapeThumb::setAspect(double aspect)
{
    if (aspect == aspect_)
        return;
    aspect_ = aspect;
    update();
}

QRectF ShapeThumb::drawingArea() const
{
    const double w = width(), h = height();
    QSizeF size(w, h);
    // Fits the largest rectangle of the given aspect and centres it. In a 200x100 widget, aspect 1
    // gives 100x100 at x = 50, and aspect 4 gives 200x50 at y = 25. A zero, negative or non-finite
    // aspect keeps the whole area.
    if (std::isfinite(aspect_) && aspect_ > 0 && h > 0)
        size = aspect_ < w / h ? QSizeF(aspect_ * h, h) : QSizeF(w, w / aspect_);
    return QRectF(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size);
}

void ShapeThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (backdrop_) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(back, QColor::fromRgba(0xFF3A3F47));
    }
    const QString key = pictureKey();
    if (key == pictureKey_ && !picture_.isNull())
        p.drawImage(drawingArea().topLeft(), picture_);
    else
        requestPicture(key);
}

QString ShapeThumb::pictureKey() const
{
    const QRectF area = drawingArea();
    return QString::fromStdString(specText_) + QStringLiteral("|%1x%2@%3").arg(area.width()).arg(area.height()).arg(devicePixelRatioF());
}

void ShapeThumb::requestPicture(const QString& key)
{
    // Repeated paints while a job is running must not queue the same picture again.
    if (key == pendingKey_)
        return;
    // Set before the empty-area check, so a late result for an earlier key is dropped even when
    // nothing new is started.
    pendingKey_ = key;
    const QRectF area = drawingArea();
    if (!(area.width() > 0) || !(area.height() > 0))
        return;
    // Parsed here: the drawings' cache belongs to the UI thread; the drawing itself is immutable.
    std::shared_ptr<const LiveSvg> art = spec_.kind == ShapeKind::svg ? LiveSvg::parse(spec_.svg) : nullptr;
    const double ratio = devicePixelRatioF();
    QPointer<ShapeThumb> self(this);
    shapeThumbPool().start([self, spec = spec_, art, area, ratio, key] {
        // At least one pixel each way, since a tiny area could round to an empty image that cannot
        // be painted on.
        QImage picture((area.size() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            LiveShapeRenderer::paintParsed(p, spec, area.width(), area.height(), 0.25, art.get());
        }
        // The widget may be deleted while the job runs. Its pointer is tested only in this queued
        // call on the application's thread, where widgets are also deleted, so it cannot vanish
        // between test and use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, picture, key] {
                if (self)
                    self->takePicture(picture, key);
            },
            Qt::QueuedConnection);
    });
}

void ShapeThumb::takePicture(const QImage& picture, const QString& key)
{
    if (key != pendingKey_)
        return; // a newer picture is on its way
    picture_ = picture;
    pictureKey_ = key;
    update();
}
