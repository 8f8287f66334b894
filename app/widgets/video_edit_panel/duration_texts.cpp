/*
 * Turns lengths in seconds into display text, turns typed seconds into whole milliseconds, and
 * steps and labels a volume in dB. The functions hold no state. secondsInput and
 * parseSecondsInputMs are a pair: the first writes a plain decimal point, which the second can
 * read back.
 */
#include "app/widgets/video_edit_panel/duration_texts.h"

#include "app/utils/tolerant_clamp.h"

#include <cmath>

namespace {

QString twoDigitsForDuration(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatDuration(double seconds)
{
    if (seconds > 0 && seconds < 1)
        return QStringLiteral("%1 ms").arg(std::llround(seconds * 1000));
    // Rounding comes before the split so that carries work: 59.6 becomes 60 and prints "01:00".
    // Negative, infinite and NaN lengths print "00:00".
    const qint64 total = std::max<qint64>(0, std::llround(std::isfinite(seconds) ? seconds : 0));
    const qint64 h = total / 3600, m = (total % 3600) / 60, s = total % 60;
    if (h > 0)
        return twoDigitsForDuration(h) + ':' + twoDigitsForDuration(m) + ':' + twoDigitsForDuration(s);
    return twoDigitsForDuration(m) + ':' + twoDigitsForDuration(s);
}

QString durationLabel(double seconds)
{
    if (seconds < 1)
        return QStringLiteral("%1 ms").arg(std::llround(std::max(0.0, seconds) * 1000));
    if (seconds >= 60)
        return formatDuration(seconds);
    QString text = QString::number(seconds, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    // 59.96 rounds to "60.0": still under a minute, still seconds.
    return text + 's';
}

QString secondsInput(double seconds)
{
    QString text = QString::number(seconds, 'f', 2);
    // The check for a point protects whole numbers: "10.00" shrinks to "10." and then "10", never
    // "1".
    while (text.contains('.') && text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

std::optional<qint64> parseSecondsInputMs(const QString& text)
{
    bool ok = false;
    // QString::toDouble reads the C locale only: "7,5" is not a number here.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    // Positive values outside the range are moved to its edge, not refused: 0.04 gives 100 and
    // 5000 gives 3600000.
    return std::llround(tolerantClamp(value, 0.1, 3600.0) * 1000);
}

double VolumeStepper::lowered(double db)
{
    return tolerantClamp(db - 1, kMinDb, kMaxDb);
}

double VolumeStepper::raised(double db)
{
    return tolerantClamp(db + 1, kMinDb, kMaxDb);
}

QString VolumeStepper::label(double db)
{
    if (db == 0)
        return QStringLiteral("0dB");
    const QString value = QString::number(db, 'f', 0);
    return (db > 0 ? QStringLiteral("+") : QString()) + value + QStringLiteral("dB");
}
