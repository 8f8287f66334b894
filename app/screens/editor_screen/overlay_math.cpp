/*
 * Pure calculations without widgets or stored state: slider scales, periods, boxes and limits go
 * in and out as plain values. A scale made by yPosScale or bandDistanceScale is then used through
 * toStep and fromStep, which turn a real value into a whole step and back. Inputs out of range are
 * mostly held at a limit, while parseSeconds refuses text that is no usable number.
 */
#include "app/screens/editor_screen/overlay_math.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

int SliderScale::toStep(double value) const
{
    // An empty range would divide by zero below.
    if (max <= min || divisions <= 0)
        return 0;
    // With 0..200 in 40 divisions, 52 gives 10.4 and so step 10, which fromStep turns back into
    // 50: a round trip snaps to the grid.
    const double step = (value - min) / (max - min) * divisions;
    return std::clamp(int(std::lround(step)), 0, divisions);
}

double SliderScale::fromStep(int step) const
{
    if (divisions <= 0)
        return min;
    return min + (max - min) * double(std::clamp(step, 0, divisions)) / divisions;
}

QString OverlayMath::shortFamily(const QString& family)
{
    return family.size() > 6 ? family.left(6) + QStringLiteral("..") : family;
}

SliderScale OverlayMath::yPosScale(double outputHeight)
{
    const double h = std::max(0.0, outputHeight);
    // A height of 720 gives 144 steps of 5; 1080 would give 216, so it is held at 200 steps of 5.4
    // each.
    return {0, h, std::clamp(int(std::lround(h / 5)), 1, 200)};
}

SliderScale OverlayMath::bandDistanceScale(double maxPosY)
{
    const double m = std::max(1.0, maxPosY);
    // Up to 4000 a step is about one unit; beyond that the steps grow wider.
    return {0, m, std::clamp(int(std::lround(m)), 1, 4000)};
}

double OverlayMath::barPeriodSec(double width, double contentLength, double k, double speed)
{
    const double rate = k * speed;
    // Written as a negation so that NaN is caught too, along with zero and negative rates.
    if (!(rate > 0))
        return 300;
    // A width of 1280 and a content length of 720 at a rate of 100 take 20 seconds.
    return std::clamp((width + contentLength) / rate, 2.0, 300.0);
}

namespace {
int overlayEvenSide(double side)
{
    // Nearest even integer, halves away from zero.
    const double half = side / 2;
    // 281.25 halves to 140.625, which rounds to 141 and gives 282.
    const long rounded = std::lround(half) * 2;
    return std::clamp(int(rounded), 2, 500);
}
} // namespace

QSize OverlayMath::logoStudioBox(double width, double height)
{
    if (!(width > 0) || !(height > 0))
        return {500, 500};
    if (width >= height)
        return {overlayEvenSide(500), overlayEvenSide(height * 500 / width)};
    // A 1080 x 1920 source gives 281.25 for the width, so the box is 282 x 500.
    return {overlayEvenSide(width * 500 / height), overlayEvenSide(500)};
}

double OverlayMath::logoMinScale(bool agencyLocked, int agencyMinPercent)
{
    const double a = agencyLocked ? agencyMinPercent / 100.0 : 0.0;
    // A locked 30 % gives 0.3 and anything above 100 % is held at 1. Without the lock the
    // percentage is ignored.
    return a > 0.02 ? std::clamp(a, 0.02, 1.0) : 0.02;
}

int OverlayMath::logoScaleSteps(double minScale)
{
    // A minimum of 0.02 gives 49 steps, 0.5 gives 25; a minimum of 1 still gets one step, so the
    // slider has a division.
    return std::clamp(int(std::lround((1 - minScale) / 0.02)), 1, 98);
}

QString OverlayMath::adId(std::int64_t ms, int n)
{
    return QStringLiteral("%1_%2").arg(ms).arg(n);
}

std::optional<double> OverlayMath::parseSeconds(const QString& text, double lower)
{
    bool ok = false;
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // A second try reads a decimal comma, so "2,5" becomes 2.5.
    if (!ok) {
        QString comma = text.trimmed();
        comma.replace(QLatin1Char(','), QLatin1Char('.'));
        value = QLocale::c().toDouble(comma, &ok);
    }
    // The finite check is needed because NaN would pass the comparison with the lower bound. With
    // a lower bound of 2, "1" is refused while "1200" comes back as 999.
    if (!ok || !std::isfinite(value) || value < lower)
        return std::nullopt;
    return clampSeconds(value, lower);
}
