#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwicklive {

// Numbers of machine texts (JSON, status lines, signatures) never follow the process
// locale: once the toolkit has started, LC_NUMERIC is the user's, and under a
// decimal-comma locale "%f" writes "0,5" and strtod stops at the "." of "0.5".

// value in fixed notation with exactly `decimals` digits after the full stop, as
// printf's "%.<decimals>f" writes it in the "C" locale ("nan", "inf" for non-finite).
std::string writeFixed(double value, int decimals = 6);

// value in the shortest form that reads back to the same double ("0.5", "3", "1e+300").
std::string writeShortest(double value);

// Converts a number from the start of text by strtod's rule in the "C" locale: leading
// blanks, a sign, decimal or hexadecimal digits, "Infinity", "INF", "NaN" ("+5", ".5",
// "5." and "0x1A" are all numbers). consumed receives how many characters were taken,
// 0 when none could be. Never reads past text, which need not be terminated.
double readDouble(std::string_view text, std::size_t& consumed);

// The one conversion of an outside double to an int: truncated toward zero, saturated at
// the int32 range, NaN gives 0. A plain cast of NaN, an infinity or 1e99 is undefined.
int32_t saturatingInt(double value);

// Limits value to [lo, hi]. Unlike std::clamp the bounds may cross (lo > hi): the result
// is then lo, never undefined behaviour. NaN passes through unchanged.
template<typename T>
constexpr T tolerantClamp(T value, T lo, T hi)
{
    if (lo > hi)
        return lo;
    if (value < lo)
        return lo;
    if (hi < value)
        return hi;
    return value;
}

} // namespace tarnwicklive
