#pragma once
// The drawings of the layers list: each row kind's icon, the grip of the drag handle,
// the globe of a graphic on every scene and the eye (open or crossed). Each is drawn
// centred in `box`, `size` px square, in `ink`.

#include "app/screens/live_studio/canvas/pc_layer_row.h"

#include <QColor>
#include <QRectF>

class QPainter;

class PcLayerIcons {
public:
    static void paint(QPainter& p, const QRectF& box, double size, const QColor& ink, PcLayerIcon icon);
    static void grip(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void globe(QPainter& p, const QRectF& box, double size, const QColor& ink);
    static void eye(QPainter& p, const QRectF& box, double size, const QColor& ink, bool open);
};
