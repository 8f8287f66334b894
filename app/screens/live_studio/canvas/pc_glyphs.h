#pragma once
// Small line drawings the canvas's buttons carry that the desk's icon set lacks: the
// open lock, the sliders of a settings button, the two-way arrow of a resize button, the
// speaker with or without sound, the loop arrow, the tapping hand, the water drop of a
// reflection and the four-way move arrows. Each is drawn
// centred in `box`, `size` px square, in `ink`.

#include <QColor>
#include <QRectF>

class QPainter;

class PcGlyphs {
public:
    // The drawing's square of `size` centred in `box`, and its pen (a twelfth of it wide,
    // round ends, no fill), shared by the canvas's other small drawings.
    static QRectF square(const QRectF& box, double size);
    static void strokeWith(QPainter& p, const QColor& ink, double size);

    static void lock(QPainter& p, const QRectF& box, double size, const QColor& ink, bool closed);
    static void sliders(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void expand(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void speaker(QPainter& p, const QRectF& box, double size, const QColor& ink, bool sound);
    static void loop(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void hand(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void drop(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void move(QPainter& p, const QRectF& box, double size, const QColor& ink);
    // A three-quarter circle with its arrow head, turning clockwise or against the clock.
    static void turn(QPainter& p, const QRectF& box, double size, const QColor& ink, bool clockwise);
};
