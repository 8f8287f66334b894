#pragma once
// The continuous level bar of the desk meters: the background across the whole area,
// then the lit part in three zones, the low zone up to 2/3 of the width, amber up to
// 0.85 and red to the end (-20 dB and -9 dB on the desk's decibel mapping).

class QPainter;
class QSizeF;

class PcMeterPainter {
public:
    static constexpr double kHeight = 6;
    static constexpr unsigned kAmber = 0xFFE5B12E;
    static constexpr unsigned kRed = 0xFFE5484D;
    static constexpr double kLowEnd = 2.0 / 3.0;
    static constexpr double kAmberEnd = 0.85;

    // `level` is the fraction of the width to light (0..1).
    PcMeterPainter(double level, unsigned background, unsigned lowZone)
        : level_(level), background_(background), low_(lowZone) {}

    // The fraction for a linear level v: its place on a -60..0 dB scale.
    static double fractionOf(double linear);

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const PcMeterPainter& old) const;

private:
    double level_;
    unsigned background_;
    unsigned low_;
};
