#pragma once
// The sticker settings' numbers without widgets: the timing sliders of each display
// mode with their ranges and stops, what moving one changes beside its own field, the
// position grid and the section summaries.

#include <QString>

#include <vector>

struct StickerItem;

struct StickerTimingSlider {
    enum class Field { inDelay, stayTime, repeatTime, inAnimDuration, outAnimDuration };
    QString label;
    Field field;
    double min = 0;
    double max = 1;
    // round((max - min) / 0.5) within 1..120 for the display timing; 4 for the animation
    // lengths.
    int divisions = 1;
};

namespace StickerTiming {

// A step's stickers live within the step's length; a live scene's run on a fixed minute
// ("Always" keeps a delay, and a delay never shortens the stay).
enum class Rules { step, live };
constexpr double kLiveSec = 60.0;

// The timing sliders of the sticker's display mode on a step of `stepSec` seconds:
// "once" Delay and Stay, "loop" Stay and Cycle, none for "default" ("Delay" live).
std::vector<StickerTimingSlider> displaySliders(const StickerItem& sticker, double stepSec, Rules rules = Rules::step);
// The stops of a slider: round(range / 0.5) limited to 1..120.
int divisionsFor(double min, double max);
// The value of stop `index` of a slider (no further rounding).
double stopValue(const StickerTimingSlider& slider, int index);
// The nearest stop to `value` limited into the slider's range.
int stopFor(const StickerTimingSlider& slider, double value);
double fieldValue(const StickerItem& sticker, StickerTimingSlider::Field field);
// Stores a slider's value and what it couples: a later "once" delay shortens the stay
// to what is left of the step; a "loop" stay that leaves less than 0.4 s off stretches
// the cycle to stay + 0.5 s.
void apply(StickerItem& sticker, StickerTimingSlider::Field field, double value, double stepSec, Rules rules = Rules::step);
// "2.0s → 5.0s / 10.0s" for "once" ("2.0s → 5.0s" live), "3.0s on, 2.0s off, 5.0s cycle"
// for "loop".
QString caption(const StickerItem& sticker, double stepSec, Rules rules = Rules::step);

// Section summaries: "20%", "One-time" / "Loop" / "Always", "None" / "In" / "Out" / "In + Out".
QString sizeSummary(const StickerItem& sticker);
QString displaySummary(const QString& displayMode);
QString animationSummary(const StickerItem& sticker);

// The 3 x 3 position grid: 0.15, 0.5 and 0.85 across and down; a cell is lit when both
// of the sticker's values lie within 0.05 of it.
constexpr double kGridStops[3] = {0.15, 0.5, 0.85};
bool gridCellLit(const StickerItem& sticker, int row, int column);

} // namespace StickerTiming
