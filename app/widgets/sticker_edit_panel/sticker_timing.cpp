/*
 * Holds the arithmetic behind the sticker settings: which timing sliders a display mode has, how
 * slider stops map to seconds, and the short texts that sum a sticker up. The settings area gets
 * its specs from displaySliders(), turns a stop into seconds with stopValue(), stores them with
 * apply() and places the handle again with stopFor(). apply() is the one function here that writes
 * to the sticker, and it adjusts the neighbouring field where the two must fit together. Under the
 * live rules the length passed in as D is replaced by kLiveSec.
 */
#include "app/widgets/sticker_edit_panel/sticker_timing.h"

#include <algorithm>
#include <cmath>

#include "app/models/sticker_item.h"

namespace {

QString stickerSecondsText(double v) { return QString::number(v, 'f', 1) + QStringLiteral("s"); }

} // namespace

namespace StickerTiming {

int divisionsFor(double min, double max) { return std::clamp(int(std::lround((max - min) / 0.5)), 1, 120); }

// Under the step rules "default" yields no sliders, while under the live rules it still has a
// delay. The step rules tie Stay to the delay already set; the live rules let the two range
// independently.
std::vector<StickerTimingSlider> displaySliders(const StickerItem& s, double D, Rules rules)
{
    using F = StickerTimingSlider::Field;
    std::vector<StickerTimingSlider> out;
    auto add = [&out](const char* label, F field, double min, double max) {
        out.push_back({QString::fromLatin1(label), field, min, max, divisionsFor(min, max)});
    };
    if (rules == Rules::live) {
        D = kLiveSec;
        if (s.displayMode == QLatin1String("loop")) {
            add("Stay", F::stayTime, 0.5, D - 0.5);
            add("Cycle", F::repeatTime, std::max(s.stayTime + 0.5, 1.0), std::max(D, s.stayTime + 0.5));
        } else {
            add("Delay", F::inDelay, 0, D);
            if (s.displayMode == QLatin1String("once"))
                add("Stay", F::stayTime, 0.5, D);
        }
        return out;
    }
    if (s.displayMode == QLatin1String("once")) {
        // The inner max() calls keep a step shorter than half a second from giving a range that
        // ends before it starts; it shrinks to a single value instead.
        add("Delay", F::inDelay, 0, std::max(D - 0.5, 0.0));
        add("Stay", F::stayTime, 0.5, std::max(D - s.inDelay, 0.5));
    } else if (s.displayMode == QLatin1String("loop")) {
        add("Stay", F::stayTime, 0.5, std::max(D - 0.5, 0.5));
        // A cycle has to outlast the stay by half a second: with a stay of 2 in a 5 s step it runs
        // from 2.5 to 5.
        add("Cycle", F::repeatTime, std::max(s.stayTime + 0.5, 1.0), std::max(D, s.stayTime + 0.5));
    }
    return out;
}

// For 0 to 4.5 in 9 divisions, index 3 gives 1.5. An index outside the slider counts as its
// nearest end.
double stopValue(const StickerTimingSlider& slider, int index)
{
    const int i = std::clamp(index, 0, slider.divisions);
    return slider.min + (slider.max - slider.min) * i / slider.divisions;
}

int stopFor(const StickerTimingSlider& slider, double value)
{
    // Leaving early avoids a division by zero for a one-value range, and std::clamp with its
    // bounds reversed.
    if (slider.max <= slider.min)
        return 0;
    const double v = std::clamp(value, slider.min, slider.max);
    return int(std::lround((v - slider.min) / (slider.max - slider.min) * slider.divisions));
}

double fieldValue(const StickerItem& s, StickerTimingSlider::Field field)
{
    switch (field) {
    case StickerTimingSlider::Field::inDelay:
        return s.inDelay;
    case StickerTimingSlider::Field::stayTime:
        return s.stayTime;
    case StickerTimingSlider::Field::repeatTime:
        return s.repeatTime;
    case StickerTimingSlider::Field::inAnimDuration:
        return s.inAnimDuration;
    case StickerTimingSlider::Field::outAnimDuration:
        return s.outAnimDuration;
    }
    // Reached only by a value that names none of the fields above.
    return 0;
}

void apply(StickerItem& s, StickerTimingSlider::Field field, double v, double D, Rules rules)
{
    if (rules == Rules::live)
        D = kLiveSec;
    switch (field) {
    case StickerTimingSlider::Field::inDelay:
        s.inDelay = v;
        // Keeps the sticker inside the step: with D = 5 and a stay of 4, a delay of 2 cuts the
        // stay to 3. The stay never drops below 0.5 this way.
        if (rules == Rules::step && s.stayTime > D - s.inDelay)
            s.stayTime = std::max(D - s.inDelay, 0.5);
        break;
    case StickerTimingSlider::Field::stayTime:
        s.stayTime = v;
        // Pushes the cycle along when the stay catches up: a stay of 3 with a cycle of 3.2 gives
        // 3.5. Testing against 0.4 leaves a cycle exactly half a second longer untouched despite
        // rounding. The upper bound is at least 1.0, as std::clamp needs it no lower than the
        // lower one.
        if (s.displayMode == QLatin1String("loop") && s.repeatTime <= s.stayTime + 0.4)
            s.repeatTime = std::clamp(s.stayTime + 0.5, 1.0, std::max(D, 1.0));
        break;
    case StickerTimingSlider::Field::repeatTime:
        s.repeatTime = v;
        break;
    case StickerTimingSlider::Field::inAnimDuration:
        s.inAnimDuration = v;
        break;
    case StickerTimingSlider::Field::outAnimDuration:
        s.outAnimDuration = v;
        break;
    }
}

// With a delay of 1, a stay of 2 and D = 5, "once" reads "1.0s → 3.0s / 5.0s"; the live rules drop
// the total. Modes other than "once" and "loop" give an empty text.
QString caption(const StickerItem& s, double D, Rules rules)
{
    if (s.displayMode == QLatin1String("once")) {
        const QString span = stickerSecondsText(s.inDelay) + QStringLiteral(" → ") + stickerSecondsText(s.inDelay + s.stayTime);
        return rules == Rules::live ? span : span + QStringLiteral(" / ") + stickerSecondsText(D);
    }
    if (s.displayMode == QLatin1String("loop"))
        return stickerSecondsText(s.stayTime) + QStringLiteral(" on, ") + stickerSecondsText(s.repeatTime - s.stayTime)
               + QStringLiteral(" off, ") + stickerSecondsText(s.repeatTime) + QStringLiteral(" cycle");
    return QString();
}

QString sizeSummary(const StickerItem& s) { return QString::number(std::lround(s.scale * 100)) + QStringLiteral("%"); }

QString displaySummary(const QString& mode)
{
    if (mode == QLatin1String("once"))
        return QStringLiteral("One-time");
    if (mode == QLatin1String("loop"))
        return QStringLiteral("Loop");
    // Any mode other than the two above, "default" included, counts as always shown.
    return QStringLiteral("Always");
}

QString animationSummary(const StickerItem& s)
{
    const bool in = s.inAnimation != QLatin1String("none");
    const bool out = s.outAnimation != QLatin1String("none");
    if (in && out)
        return QStringLiteral("In + Out");
    if (in)
        return QStringLiteral("In");
    if (out)
        return QStringLiteral("Out");
    return QStringLiteral("None");
}

// Both axes must be near their stop, so a sticker placed between stops may light no cell. Row and
// column index kGridStops directly and must be 0 to 2.
bool gridCellLit(const StickerItem& s, int row, int column)
{
    // "Less than 0.05" as the user reads it: 0.8 is not near 0.85.
    constexpr double kNear = 0.05 - 1e-9;
    return std::abs(s.posX - kGridStops[column]) < kNear && std::abs(s.posY - kGridStops[row]) < kNear;
}

} // namespace StickerTiming
