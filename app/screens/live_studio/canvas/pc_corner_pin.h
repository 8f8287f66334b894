#pragma once
// A box's corner pin on the canvas: the four corners moved one by one (eight offsets,
// fractions of the box, in its unturned frame), their place on screen with the box's
// angle, the grips that drag them, the badge that switches pin editing, and the outline
// painter the reflections share.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

class LiveSource;
class PcLayout;
class QPainter;

// The closed outline through four points.
struct PcPinPainter {
    std::vector<QPointF> points;
    QColor colour;

    void paint(QPainter& p) const;
    // Whether a painter replacing `old` must repaint.
    bool differsFrom(const PcPinPainter& old) const;
};

class PcCornerPin {
public:
    static inline const QColor kViolet = QColor::fromRgba(0xFF8B5CF6);

    // The pinned corners (top-left, top-right, bottom-right, bottom-left) of a box drawn at
    // `box` (screen px), turned by the source's box angle about the box centre.
    static std::array<QPointF, 4> corners(const LiveSource& source, const QRectF& box);
    // The pin after one grip step moving `moved` corners by (mx, my) screen px of a w × h
    // box; the step is turned back into the box's frame, offsets held to −1 .. 2.
    static std::vector<double> dragged(const LiveSource& source, const std::vector<int>& moved, QPointF movement,
                                       double w, double h);
    // One step applied to box `index` of the edited scene and sent to the engines.
    static void drag(PcLayout& layout, int index, const std::vector<int>& moved, QPointF movement, double w, double h);
    // The outline and the eight grips of box `index` drawn at `box`.
    static std::vector<PcOverlayItem> ui(PcLayout& layout, int index, const LiveSource& source, const QRectF& box);
    // The pin badge at (x, y) on a W × H canvas.
    static PcOverlayItem badge(PcLayout& layout, int index, double x, double y, double W, double H);
    // The preview engine always, the program engine while it shows the edited scene.
    static void push(PcLayout& layout, int index, const std::vector<double>& pin);
};
