#pragma once
// The decibel scale under a desk meter: a tick every 5 dB from -60 to 0 (taller at the
// tens) and the tens written under them, each label kept inside the scale; a scale
// narrower than a label puts it at the left edge.

class QPainter;
class QSizeF;

class PcDbScale {
public:
    static constexpr double kHeight = 12;
    static constexpr double kFontPx = 9;

    PcDbScale(unsigned labelColor, unsigned tickColor) : label_(labelColor), tick_(tickColor) {}

    // Where a label of `textWidth` starts on a scale `width` wide, its centre at `x`.
    static double labelLeft(double x, double textWidth, double width);

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const PcDbScale& old) const;

private:
    unsigned label_;
    unsigned tick_;
};
