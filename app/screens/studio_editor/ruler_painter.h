#pragma once
// The time ruler of the clip timelines (studio editor and frame studio): the played
// band, a tick every half second and a "<n>s" label on each whole second.

#include <cstdint>

class QPainter;
class QRectF;

struct RulerPainter {
    double playheadSec = 0;
    double durationSec = 0;
    double pxPerSec = 63;
    double playheadX = 0;
    std::uint32_t color = 0xFFFFFFFFu;   // ARGB

    void paint(QPainter& p, const QRectF& area) const;
    // Whether a ruler that replaces `previous` must draw again: the four numbers in
    // order (a NaN always counts as changed), then the colour.
    bool shouldRepaint(const RulerPainter& previous) const;
};
