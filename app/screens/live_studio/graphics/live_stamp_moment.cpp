#include "app/screens/live_studio/graphics/live_stamp_moment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace {
namespace live_stamp_moment_parts {

// Seconds east of UTC that local time has at an instant.
int localOffsetAt(std::int64_t utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace live_stamp_moment_parts
} // namespace

namespace lsm = live_stamp_moment_parts;

QString LiveStampMoment::label(std::optional<std::int64_t> epochMs)
{
    if (!epochMs)
        return QCoreApplication::translate("LiveStampPanel", "Pick a date and time");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*epochMs, Qt::LocalTime);
    const QDate d = local.date();
    const QTime t = local.time();
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return lsm::twoDigits(d.day()) + u'/' + lsm::twoDigits(d.month()) + u'/' + QString::number(d.year())
        + QStringLiteral("  ") + lsm::twoDigits(hour12) + u':' + lsm::twoDigits(t.minute())
        + (t.hour() >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

std::int64_t LiveStampMoment::localMs(const QDate& date, const QTime& time)
{
    // The wall time read as if it were UTC, then shifted by the offsets in force half a
    // day before and after: a candidate is real when the offset at it is the one assumed.
    const std::int64_t wall = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    constexpr std::int64_t kHalfDayMs = 12LL * 3600 * 1000;
    const int before = lsm::localOffsetAt(wall - kHalfDayMs);
    const int after = lsm::localOffsetAt(wall + kHalfDayMs);
    const std::int64_t early = wall - std::int64_t(std::max(before, after)) * 1000;
    const std::int64_t late = wall - std::int64_t(std::min(before, after)) * 1000;
    const bool earlyReal = lsm::localOffsetAt(early) == std::max(before, after);
    const bool lateReal = lsm::localOffsetAt(late) == std::min(before, after);
    if (earlyReal)
        return early;   // the only one, or the first of the repeated hour
    if (lateReal)
        return late;
    // In the gap: the wall time under the offset before it, which lands one gap later.
    return wall - std::int64_t(before) * 1000;
}
