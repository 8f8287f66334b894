#pragma once
// The time ruler of the composite timeline: the played band, a tick every half second
// and a "<n>s" label on each whole second.

class QPainter;
class QRectF;

struct RulerPainter {
    double playheadSec = 0;
    double durationSec = 0;
    double pxPerSec = 63;
    double playheadX = 0;

    void paint(QPainter& p, const QRectF& area) const;
    bool operator==(const RulerPainter&) const = default;
};
