#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

// The dimming over a crop area: everything outside the rectangle darkened, the
// rectangle edged in white; the full form adds a thirds grid and corner marks. A painter
// remembers the rectangle it last drew, so its view repaints only when that changes.
class CropOverlayPainter {
public:
    explicit CropOverlayPainter(bool withGuides) : withGuides_(withGuides) {}
    bool shouldRepaint(const QRectF& rect) const { return !painted_ || rect != last_; }
    void paint(QPainter& painter, const QSizeF& area, const QRectF& rect);

private:
    bool withGuides_;
    bool painted_ = false;
    QRectF last_;
};
