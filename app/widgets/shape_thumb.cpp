#include "app/widgets/shape_thumb.h"

#include "app/services/live/live_shape_renderer.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
    const QRectF area = drawingArea();
    p.translate(area.topLeft());
    LiveShapeRenderer::paint(p, spec_, area.width(), area.height(), 0.25);
}
