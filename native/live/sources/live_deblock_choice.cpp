#include "live/sources/live_deblock_choice.h"

#include <algorithm>
#include <cstdio>

namespace tarnwicklive {

namespace {
// What the filter adds at least to a picture's decode time, where the windows around the
// change could not show it (the machine's other load moved between them).
constexpr double kLeastFilterShare = 0.1;
constexpr double kMostFilterShare = 0.6;

std::string formatted(const char* format, double a, double b, double c = 0.0)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}
} // namespace

void LiveDeblockChoice::reset()
{
    *this = LiveDeblockChoice{};
}

bool LiveDeblockChoice::notePicture(double millis, double intervalMs, bool shownReduced)
{
    intervalMs_ = intervalMs;
    if (!shownReduced) {
        // A picture shown at full size shows every block edge: the filter comes back at once.
        sumMs_ = 0.0;
        pictures_ = late_ = 0;
        if (!skip_)
            return false;
        skip_ = false;
        reason_ = "shown at more than half its size";
        return true;
    }
    sumMs_ += millis;
    pictures_ += 1;
    if (watchingTry() && pictures_ >= kTryWatchPictures && sumMs_ / pictures_ >= kOffShare * intervalMs_)
        return endTry(formatted("the try fell behind: decoding takes %.1f ms a picture against %.1f ms",
                                sumMs_ / pictures_, intervalMs_));
    if (pictures_ + late_ < kWindowPictures)
        return false;
    return closeWindow();
}

bool LiveDeblockChoice::noteLate(double millis)
{
    sumMs_ += millis;
    late_ += 1;
    if (watchingTry())
        return endTry("the try fell behind: a picture decoded too late");
    return false;
}

bool LiveDeblockChoice::endTry(const std::string& reason)
{
    windowMs_ = sumMs_ / std::max(pictures_ + late_, 1);
    sumMs_ = 0.0;
    pictures_ = late_ = 0;
    holdWindows_ = std::min(2 * holdWindows_, kMostHoldWindows);
    trying_ = false;
    skip_ = true;
    onMs_ = windowMs_;
    windowsOff_ = 0;
    reason_ = reason;
    return true;
}

bool LiveDeblockChoice::closeWindow()
{
    windowMs_ = sumMs_ / std::max(pictures_ + late_, 1);
    const int32_t late = late_;
    sumMs_ = 0.0;
    pictures_ = late_ = 0;
    return skip_ ? tryFilter(late) : leaveFilter(late);
}

bool LiveDeblockChoice::leaveFilter(int32_t late)
{
    windowsOn_ += 1;
    const bool slow = windowMs_ >= kOffShare * intervalMs_;
    if (!slow && late < kLateToSkip)
        return false;
    // A try that fell behind at once waits twice as long for the next.
    holdWindows_ = trying_ && windowsOn_ <= kTryWindows ? std::min(2 * holdWindows_, kMostHoldWindows) : kHoldWindows;
    trying_ = false;
    skip_ = true;
    onMs_ = windowMs_;
    windowsOff_ = 0;
    reason_ = slow ? formatted("decoding takes %.1f ms a picture against %.1f ms", windowMs_, intervalMs_)
                   : formatted("%.0f of %.0f pictures decoded too late", late, kWindowPictures);
    return true;
}

bool LiveDeblockChoice::tryFilter(int32_t late)
{
    windowsOff_ += 1;
    // The first window without the filter against the one that turned it off: its share.
    if (windowsOff_ == 1 && windowMs_ > 0.0)
        filterShare_ = std::clamp(onMs_ / windowMs_ - 1.0, kLeastFilterShare, kMostFilterShare);
    const double withFilter = windowMs_ * (1.0 + std::max(filterShare_, kLeastFilterShare));
    if (windowsOff_ < holdWindows_ || late > 0 || withFilter > kOnShare * intervalMs_)
        return false;
    skip_ = false;
    trying_ = true;
    windowsOn_ = 0;
    reason_ = formatted("tried again after %.0f pictures without it, at %.1f ms a picture against %.1f ms",
                        double(windowsOff_) * kWindowPictures, windowMs_, intervalMs_);
    return true;
}

} // namespace tarnwicklive
