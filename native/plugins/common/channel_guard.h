#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/method_result.h"

namespace tarnwick {

// The edge of every plug-in channel: no argument may end the process. A handler that throws
// (a picture too large to allocate, a thread that cannot start) leaves the call answered with
// an error and one log line naming the method, never an exception in the messenger.

// Runs handler with a result it may keep or hand to another thread. When the handler throws
// before anyone answered, the call is answered with `code` and "<method> failed" and the
// reason is logged as "[<tag>] <method> failed: <reason>". Answers given later through the
// kept result are dropped then: only the first answer of a call counts.
void runGuardedCall(const char* tag, const char* code, const std::string& method,
                    std::unique_ptr<engine::MethodResult> result,
                    const std::function<void(std::unique_ptr<engine::MethodResult>)>& handler);

// The bounds of a picture a call asks a plug-in to allocate: each side from minSide to maxSide
// and at most maxPixels in all.
struct PictureSizeBounds {
    int32_t minSide = 1;
    int32_t maxSide = 16384;
    int64_t maxPixels = int64_t(8192) * 8192;
};

// Empty when width x height is within bounds; otherwise the sentence for the error answer:
// "<what> must be 1 to 16384 pixels a side and at most 67108864 pixels, not 100000x100000".
std::string pictureSizeRefusal(const char* what, int64_t width, int64_t height,
                               const PictureSizeBounds& bounds = {});

// An outside number for a value that must stay finite: def when it is NaN or infinite,
// otherwise the value limited to [lo, hi].
double finiteWithin(double value, double lo, double hi, double def);

} // namespace tarnwick
