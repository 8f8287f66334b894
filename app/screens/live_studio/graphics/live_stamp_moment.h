#pragma once
// The clock's set moment in local time: the label the clock panel shows for it and the
// instant a picked wall time means, also inside a daylight-saving change. Pure.

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>

namespace LiveStampMoment {

// "Pick a date and time" without a moment; else "dd/MM/yyyy  hh:mm AM|PM" in local time
// on the 12-hour clock (0 and 12 show as 12).
QString label(std::optional<std::int64_t> epochMs);

// Milliseconds since the epoch of a local wall time. A time in the spring gap means the
// same wall time one gap later (02:30 -> 03:30); in the repeated autumn hour, the first
// occurrence. Never relies on the library's own gap handling, which varies by version.
std::int64_t localMs(const QDate& date, const QTime& time);

} // namespace LiveStampMoment
