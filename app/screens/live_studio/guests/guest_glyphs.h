#pragma once
// The small line drawings of the guest cards and the photo menu that the desk kit has no
// glyph for (hourglass, camera off, reconnect, microphone, link, photo), drawn with the
// painter so they stay sharp at any size.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

class GuestGlyphs {
public:
    enum class Kind { hourglass, cameraOff, refresh, mic, micOff, link, photo, addPhoto, check, checkEmpty, trash };

    // Draws `kind` centred in `box`, `size` logical pixels square.
    static void paint(QPainter& p, Kind kind, const QRectF& box, qreal size, const QColor& color);
    static QIcon icon(Kind kind, int size, const QColor& color);
};
