#pragma once
// The arithmetic of the editor's overlay panels and preview overlay, kept apart from
// the widgets: slider steps, the ticker's period, the logo's studio box and size
// limits, ad ids and time bounds.

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

// A slider over a real range shown as whole steps: `divisions` equal steps from `min`
// to `max`.
struct SliderScale {
    double min = 0;
    double max = 1;
    int divisions = 1;

    int toStep(double value) const;   // the nearest step, held within 0..divisions
    double fromStep(int step) const;  // the value of a step
};

class OverlayMath {
public:
    // A font family as a tool button shows it: the first six characters and "..", or
    // the whole name when it is six characters or fewer.
    static QString shortFamily(const QString& family);
    // The "Y Pos" slider: 0..H in H / 5 steps, held within 1..200.
    static SliderScale yPosScale(double outputHeight);
    // The band's "Distance from bottom" slider: 0..M, M at least 1, in M steps (1..4000).
    static SliderScale bandDistanceScale(double maxPosY);

    // Seconds one pass of an endless bar takes: (W + L) / (k * speed), within 2..300.
    static double barPeriodSec(double width, double contentLength, double k, double speed);
    // Whether a bar period differs enough from the running one to replace it.
    static bool periodNeedsReplacing(double current, double next) { return next - current > 0.3 || current - next > 0.3; }

    // The canvas the logo studio gets for a source of w x h pixels: the long side 500,
    // the other in proportion, both even and within 2..500; 500 x 500 without a size.
    static QSize logoStudioBox(double width, double height);
    // The smallest logo scale: an agency-locked account's minimum percentage (when it is
    // above 2 %), else 0.02.
    static double logoMinScale(bool agencyLocked, int agencyMinPercent);
    // Slider steps from the minimum scale to 1 in 0.02 steps, within 1..98.
    static int logoScaleSteps(double minScale);

    // "<ms>_<n>".
    static QString adId(std::int64_t ms, int n);
    // A typed number of seconds at least `lower`, held at 999; none for anything else.
    static std::optional<double> parseSeconds(const QString& text, double lower);
    static double clampSeconds(double value, double lower) { return value < lower ? lower : (value > 999 ? 999 : value); }
};
