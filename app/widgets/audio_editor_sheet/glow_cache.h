#pragma once
// Soft glows (a shape blurred with a normal blur) for the waveform and its marks.
// QPainter has no blur, so each glow is blurred once into a small image, cached by its
// look, and stretched or placed where it is drawn.

#include <QColor>
#include <QImage>

class GlowCache {
public:
    // A vertical line `width` wide blurred with `sigma`, one pixel high: stretch it to the
    // line's height. Its centre column is the line's centre.
    static const QImage& verticalLine(const QColor& colour, double width, double sigma);
    // A disc `diameter` across blurred with `sigma`; its centre is the disc's centre.
    static const QImage& disc(const QColor& colour, double diameter, double sigma);
};
