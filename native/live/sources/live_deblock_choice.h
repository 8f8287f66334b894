#pragma once

#include <cstdint>
#include <string>

namespace tarnwicklive {

// Whether one clip decoder leaves out H.264's loop filter, chosen from what its decode
// thread measures. The filter goes only for pictures shown at half their size or less
// (the reduction averages most block edges away), and only while decoding would otherwise
// fall behind: the decode thread's own time per picture (decoded and converted) near the
// picture interval, or pictures dropped as late. Near that point the read-ahead queue is
// never full, so the time between pictures is what the decoder takes; with room to spare
// it fills, and a frame-threaded decoder's pictures are then ready before they are asked
// for, so the times measured without the filter say little about the filter's cost. The
// filter is therefore tried again after a hold of some windows, once those times leave
// room at all; a try that falls behind at once doubles the hold. A try is watched picture
// by picture in its first window: a picture decoded too late, or the try's pictures taking
// the off share of the interval, ends it at once, before the decoder falls far enough
// behind to drop pictures and jump (a held picture and a skip on screen).
class LiveDeblockChoice {
public:
    // The choice moves only at the end of a window of this many pictures.
    static constexpr int32_t kWindowPictures = 30;
    // Off at this share of the interval or more; on again at the lower one or less.
    static constexpr double kOffShare = 0.85;
    static constexpr double kOnShare = 0.65;
    // Late pictures in one window that turn the filter off whatever the times say.
    static constexpr int32_t kLateToSkip = 2;
    // Windows without the filter before it is tried again, at first and at most; a try
    // that ends within kTryWindows doubles the hold.
    static constexpr int32_t kHoldWindows = 10;
    static constexpr int32_t kMostHoldWindows = 80;
    static constexpr int32_t kTryWindows = 3;
    // Pictures of a try's first window before their mean time may end it.
    static constexpr int32_t kTryWatchPictures = 8;

    // A clip (re)opened: the filter on, nothing measured.
    void reset();
    // One picture kept: the decode thread's time for it and the clip's picture interval.
    // True when the choice changed with it.
    bool notePicture(double millis, double intervalMs, bool shownReduced);
    // One picture decoded too late to be shown; `millis` its time. True when the choice
    // changed with it.
    bool noteLate(double millis);

    bool skip() const { return skip_; }
    // Windows without the filter before it is tried again.
    int32_t holdWindows() const { return holdWindows_; }
    // The last window's time per picture and the interval it was measured against.
    double windowMs() const { return windowMs_; }
    double intervalMs() const { return intervalMs_; }
    // What the filter was seen to add to a picture's time (0.2: a fifth), once measured.
    double filterShare() const { return filterShare_; }
    // Why the choice last changed, for the log.
    const std::string& reason() const { return reason_; }

private:
    bool closeWindow();
    bool leaveFilter(int32_t late);
    bool tryFilter(int32_t late);
    // In the first window of a try of the filter.
    bool watchingTry() const { return !skip_ && trying_ && windowsOn_ == 0; }
    bool endTry(const std::string& reason);

    bool skip_ = false;
    double sumMs_ = 0.0;
    int32_t pictures_ = 0;
    int32_t late_ = 0;
    double intervalMs_ = 0.0;
    double windowMs_ = 0.0;
    // The time per picture of the window that turned the filter off, and the windows since.
    double onMs_ = 0.0;
    int32_t windowsOff_ = 0;
    int32_t windowsOn_ = 0;
    int32_t holdWindows_ = kHoldWindows;
    bool trying_ = false;
    double filterShare_ = 0.0;
    std::string reason_;
};

} // namespace tarnwicklive
