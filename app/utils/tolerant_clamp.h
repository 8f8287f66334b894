#pragma once

#include <algorithm>

// Limits `value` to [lo, hi]. Unlike std::clamp the bounds may cross (lo > hi): the
// result is then `lo`, the same answer a caller that tests the lower bound first gets,
// and never undefined behaviour. NaN passes through unchanged.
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
