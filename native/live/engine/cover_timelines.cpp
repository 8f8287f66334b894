/*
 * Maps the elapsed time of a scene cover to what is drawn, keeping no state, so a late or skipped
 * frame still lands on the right position. A wipe grows in from the right edge, covers the canvas,
 * then leaves towards the right.
 */
#include "live/engine/cover_timelines.h"

#include <algorithm>

namespace tarnwicklive {

namespace {

constexpr int64_t kWipeInMs = 150;
constexpr int64_t kWipeOutMaxMs = 350;
constexpr int64_t kWipeStreakMs = 500;
constexpr int64_t kWipeScrollMs = 1800;

} // namespace

LiveWipeFrame wipeFrame(int64_t e, int32_t durationMs, int32_t W)
{
    LiveWipeFrame f;
    const int64_t d = std::max(1, durationMs > 0 ? durationMs : 1500);
    if (e >= d) {
        f.ended = true;
        return f;
    }
    e = std::max<int64_t>(e, 0);
    // The default 1500 ms gives a way out of 350 ms starting at 1150. At 180 ms the way out would
    // start at 120, before the way in ends at 150, so the full phase is skipped.
    const int64_t m = std::min(d / 3, kWipeOutMaxMs);
    const int64_t tOut = d - m;
    if (e < kWipeInMs) {
        const double p = double(e) / kWipeInMs;
        f.phase = LiveWipeFrame::In;
        f.width = static_cast<int32_t>((1.0 - (1.0 - p) * (1.0 - p)) * W);
        f.x = W - f.width;
        f.strength = static_cast<float>(0.7 + 0.3 * p);
    } else if (e < tOut) {
        f.phase = LiveWipeFrame::Full;
        f.x = 0;
        f.width = W;
        f.strength = 1.0f;
        f.streakProgress = static_cast<float>(std::clamp(double(e - kWipeInMs) / kWipeStreakMs, 0.0, 1.0));
    } else {
        const double q = std::clamp(double(e - tOut) / double(std::max<int64_t>(m, 1)), 0.0, 1.0);
        f.phase = LiveWipeFrame::Out;
        f.x = static_cast<int32_t>(q * q * W);
        f.width = W - f.x;
        f.strength = static_cast<float>(1.0 - 0.34 * q);
        f.streakProgress = static_cast<float>(
            std::clamp(double(e - tOut) / double(std::max<int64_t>(std::min(m, kWipeStreakMs), 1)), 0.0, 1.0));
    }
    f.scroll = static_cast<int32_t>(double(e % kWipeScrollMs) / kWipeScrollMs * W);
    f.streaks = f.width > 0 && e >= kWipeInMs;
    f.softEdge = f.phase != LiveWipeFrame::Full;
    return f;
}

int32_t wipeStreakX(const LiveWipeFrame& f, int32_t i, int32_t W)
{
    // Each streak starts 0.16 after the one before, and the factor 1.48 lets streak 3 finish
    // exactly at progress 1 (1.48 - 0.48). Streaks cross from W to -W, and the other way in the
    // out phase.
    const double v = std::clamp(1.48 * f.streakProgress - 0.16 * i, 0.0, 1.0);
    return f.phase == LiveWipeFrame::Out ? static_cast<int32_t>(2.0 * v * W - W)
                                         : static_cast<int32_t>(W - 2.0 * v * W);
}

float fadeCoverAlpha(int64_t e, int32_t durationMs)
{
    // The divisor of at least 1 makes a zero duration show the old picture at 0 ms and nothing
    // from 1 ms on.
    const double p = std::clamp(double(e) / std::max(1, durationMs), 0.0, 1.0);
    return static_cast<float>(1.0 - (3.0 - 2.0 * p) * p * p);
}

bool clipCoverEnds(bool hasClip, bool clipEnded, bool pictureShown, int64_t e)
{
    return !hasClip || clipEnded || (!pictureShown && e > 3000) || e > 60000;
}

} // namespace tarnwicklive
