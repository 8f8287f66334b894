#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

// The dimming over a crop area: everything outside the rectangle darkened, the
// rectangle edged in white; the full form adds a thirds grid and corner marks.
class CropOverlayPainter {
public:
    explicit CropOverlayPainter(bool withGuides) : withGuides_(withGuides) {}
    void paint(QPainter& painter, const QSizeF& area, const QRectF& rect) const;

private:
    bool withGuides_;
};
