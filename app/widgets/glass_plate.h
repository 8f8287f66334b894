#pragma once

#include <QColor>
#include <QRectF>

#include <array>

class QPainter;

// The glass plate shared by the mould card, the category chip and the panels: a
// vertical gradient, a thin rim, a soft shadow and light lines, in a dark and a light
// variant after the current theme. Shadows are blurred once per look and size class
// into a nine-patch pixmap and stretched around each plate, so a grid of cards costs no
// per-card blur.
class GlassPlate {
public:
    enum class Look { mould, chip };

    struct Colours {
        QColor top, bottom;            // plate gradient
        QColor rim;
        std::array<double, 5> highlight; // top line opacities at 0, 1/4, 1/2, 3/4, 1
        std::array<double, 3> side;      // left line (mould card) at 0, 1/2, 1
        // Shadows: offset down, blur, alpha.
        struct Shadow { double dy, blur, alpha; };
        std::array<Shadow, 2> shadows;
        int shadowCount = 1;
    };
    static Colours colours(Look look, bool dark);

    // Paints shadows, plate, rim and highlight lines of `plate` (radius 8).
    static void paint(QPainter& p, const QRectF& plate, Look look, bool dark);
    // Paints the rim alone (drawn over the content).
    static void paintRim(QPainter& p, const QRectF& plate, Look look, bool dark);
};
