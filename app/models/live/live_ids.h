#pragma once
// Ids that the live records make for themselves: microseconds since the epoch as
// decimal text. Two records made within one clock tick still get different ids.

#include <QString>

#include <cstdint>

class LiveIds {
public:
    // max(now in microseconds, last answer + 1), strictly increasing for the process.
    static std::int64_t nextMicros();
    // nextMicros() as decimal text.
    static QString next();
};
