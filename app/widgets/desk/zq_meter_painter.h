#pragma once
// The segmented level meter of the audio desk: blocks 5 units wide at a pitch of 7,
// lit from the left by the level, each lit block in the colour of its place (green,
// then amber from 0.62 of the blocks, red from 0.84), unlit ones in the track colour.

#include "app/config/zq_colors.h"

class QPainter;
class QSizeF;

class ZqMeterPainter {
public:
    static constexpr double kBlockW = 5;
    static constexpr double kPitch = 7;
    static constexpr double kHeight = 7;
    static constexpr unsigned kAmber = 0xFFF2C14E;
    static constexpr unsigned kRed = 0xFFEF4B4B;

    // `level` 0..1; `colors` must outlive the painter (the kit's sets are constants).
    ZqMeterPainter(double level, const ZqColors& colors) : level_(level), colors_(&colors) {}

    static int blockCount(double width);
    void paint(QPainter& painter, const QSizeF& size) const;
    // Whether this painter draws differently from `old`.
    bool shouldRepaint(const ZqMeterPainter& old) const;

    double level() const { return level_; }

private:
    double level_;
    const ZqColors* colors_;
};
