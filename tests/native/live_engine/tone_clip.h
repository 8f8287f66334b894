#pragma once
// A clip the desk tests play through a window: a small test picture with a 1 kHz tone at
// a quarter of full scale, so that a window's gain shows in the levels and the mix.

#include <string>

#include "support/spawned_process.h"

namespace livetest {

// One second of the tone holds a whole number of its periods, so it is worked out once and
// looped: the same samples as evaluating every one, in a fraction of the time.
inline constexpr const char* kToneSecondLooped =
    "aevalsrc=0.25*sin(2*PI*1000*t)|0.25*sin(2*PI*1000*t):s=48000:d=1,aloop=loop=-1:size=48000";

inline bool makeToneClip(const std::string& path, int seconds, int timeoutMs)
{
    return testsupport::SpawnedProcess::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                             "testsrc2=size=64x36:rate=25", "-f", "lavfi", "-i", kToneSecondLooped, "-t",
                                             std::to_string(seconds), "-c:v", "mpeg4", "-c:a", "pcm_s16le", path},
                                            timeoutMs);
}

} // namespace livetest
