#include "live/guests/live_guest_source_win.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

// The cushion bounds in samples of 48 kHz stereo; read by every desk thread, written by
// the channel thread. One block may see the low bound of one setting with the high of the
// next, which is harmless.
std::atomic<int64_t> gCushionLowSamples{3840};
std::atomic<int64_t> gCushionHighSamples{15360};

constexpr int64_t kCushionStep = 1920;   // 20 ms
constexpr int64_t kCatchUpAbove = 3840;  // 40 ms over the target
constexpr int64_t kCatchUpUntil = 960;   // 10 ms over the target
constexpr int32_t kShrinkAfterBlocks = 500;
constexpr int64_t kSoundAliveMs = 3000;

} // namespace

LiveGuestSourceWin::LiveGuestSourceWin(std::string guestId, std::string boxId, Clock clock)
    : guestId_(std::move(guestId)),
      boxId_(boxId.empty() ? guestId_ : std::move(boxId)),
      clock_(clock ? std::move(clock) : Clock(&nowMs))
{
    queue_.reserve(kMaxQueuedSamples + 4096);
}

void LiveGuestSourceWin::setGuestCushion(const std::string& name)
{
    int64_t low = 3840, high = 15360;
    if (name == "low") {
        low = 1920;
        high = 5760;
    } else if (name == "safe") {
        low = 11520;
        high = 28800;
    }
    gCushionLowSamples.store(low);
    gCushionHighSamples.store(high);
}

void LiveGuestSourceWin::pushPicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return;
    const int64_t t = now();
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    std::lock_guard lock(pictureLock_);
    if (pictureDelayMs_.load() > 0 || !delayed_.empty()) {
        DelayedPicture entry;
        if (!spares_.empty()) {
            entry.pixels = std::move(spares_.back());
            spares_.pop_back();
        }
        entry.pixels.resize(bytes);
        std::memcpy(entry.pixels.data(), rgba, bytes);
        entry.width = width;
        entry.height = height;
        entry.arrivalMs = t;
        delayed_.push_back(std::move(entry));
        while (delayed_.size() > kMaxDelayedPictures) {
            spares_.push_back(std::move(delayed_.front().pixels));
            delayed_.pop_front();
        }
        advancePictures(t);
        return;
    }
    if (current_.size() != bytes)
        current_.resize(bytes);
    std::memcpy(current_.data(), rgba, bytes);
    currentWidth_ = width;
    currentHeight_ = height;
    currentMs_ = t;
    currentIsNew_ = true;
    hidden_ = false;
    ++sequence_;
    newPicture.store(true);
}

void LiveGuestSourceWin::hidePicture()
{
    std::lock_guard lock(pictureLock_);
    // Pictures still waiting for lip sync are from before the break: none of them shows.
    while (!delayed_.empty()) {
        spares_.push_back(std::move(delayed_.front().pixels));
        delayed_.pop_front();
    }
    trimSpares();
    currentIsNew_ = false;
    hidden_ = true;
    ++sequence_;
    newPicture.store(false);
}

bool LiveGuestSourceWin::showsPicture()
{
    std::lock_guard lock(pictureLock_);
    advancePictures(now());
    return !hidden_ && (currentIsNew_ ? !current_.empty() : !taken_.empty());
}

// The newest delayed picture that is due becomes current; older due ones are skipped.
void LiveGuestSourceWin::advancePictures(int64_t nowMs)
{
    if (delayed_.empty())
        return;
    const int64_t dueBy = nowMs - pictureDelayMs_.load();
    std::size_t due = 0;
    while (due < delayed_.size() && delayed_[due].arrivalMs <= dueBy)
        ++due;
    if (due == 0)
        return;
    for (std::size_t i = 0; i + 1 < due; ++i) {
        spares_.push_back(std::move(delayed_.front().pixels));
        delayed_.pop_front();
    }
    DelayedPicture& shown = delayed_.front();
    std::swap(shown.pixels, current_);
    currentWidth_ = shown.width;
    currentHeight_ = shown.height;
    ++sequence_;
    currentMs_ = nowMs;
    currentIsNew_ = true;
    hidden_ = false;
    newPicture.store(true);
    spares_.push_back(std::move(shown.pixels));
    delayed_.pop_front();
    trimSpares();
}

void LiveGuestSourceWin::trimSpares()
{
    while (spares_.size() > kMaxDelayedPictures)
        spares_.pop_back();
}

bool LiveGuestSourceWin::swapPicture(const uint8_t*& rgba, int32_t& width, int32_t& height, uint64_t* takenSequence)
{
    std::lock_guard lock(pictureLock_);
    const int64_t t = now();
    advancePictures(t);
    if (currentIsNew_) {
        const int32_t wait = int32_t(std::clamp<int64_t>(t - currentMs_, 0, 500));
        const int32_t smoothed = pictureWaitMs_.load();
        pictureWaitMs_.store(smoothed == 0 ? wait : (wait + 9 * smoothed) / 10);
        std::swap(current_, taken_);
        takenWidth_ = currentWidth_;
        takenHeight_ = currentHeight_;
        takenSequence_ = sequence_;
        currentIsNew_ = false;
        current_.resize(taken_.size());
    }
    if (hidden_ || taken_.empty() || takenWidth_ <= 0)
        return false;
    rgba = taken_.data();
    width = takenWidth_;
    height = takenHeight_;
    if (takenSequence)
        *takenSequence = takenSequence_;
    return true;
}

bool LiveGuestSourceWin::takePicture(std::vector<uint8_t>& out, int32_t& width, int32_t& height, uint64_t& lastSeen)
{
    std::lock_guard lock(pictureLock_);
    advancePictures(now());
    if (lastSeen == sequence_ || !copyNewest(out, width, height))
        return false;
    lastSeen = sequence_;
    return true;
}

// With the picture lock held: the current picture while the program engine has not taken
// it, else the one it took.
bool LiveGuestSourceWin::copyNewest(std::vector<uint8_t>& out, int32_t& width, int32_t& height) const
{
    if (hidden_)
        return false;
    const std::vector<uint8_t>& source = currentIsNew_ ? current_ : taken_;
    const int32_t w = currentIsNew_ ? currentWidth_ : takenWidth_;
    const int32_t h = currentIsNew_ ? currentHeight_ : takenHeight_;
    if (source.empty() || w <= 0 || h <= 0)
        return false;
    out.assign(source.begin(), source.end());
    width = w;
    height = h;
    return true;
}

bool LiveGuestSourceWin::takePictureForTexture(std::vector<uint8_t>& out, int32_t& width, int32_t& height)
{
    std::lock_guard lock(pictureLock_);
    advancePictures(now());
    if (!copyNewest(out, width, height))
        return false;
    newPicture.store(false);
    return true;
}

void LiveGuestSourceWin::pushSound(const float* samples, int32_t frames, int32_t rate, int32_t channels)
{
    if (!samples || frames <= 0 || rate <= 0 || channels <= 0)
        return;
    const int64_t t = now();
    lastSoundMs_.store(t);
    soundSeen_.store(true);
    std::lock_guard lock(soundLock_);
    newestAtMs_ = t;
    newestAhead_ = int64_t(queue_.size());
    newestWaiting_ = true;
    if (rate == 48000 && channels == 2)
        queue_.push(samples, std::size_t(frames) * 2);
    else
        appendResampled(samples, frames, rate, channels);
    if (queue_.size() > kMaxQueuedSamples)
        queue_.drop(queue_.size() - kMaxQueuedSamples);
}

// Linear interpolation to 48 kHz stereo over the previous push's last frame and this
// push, so no sample is lost between pushes: 480 frames at 48 kHz give 480, 441 at
// 44.1 kHz give 480 on average.
void LiveGuestSourceWin::appendResampled(const float* samples, int32_t frames, int32_t rate, int32_t channels)
{
    const double step = double(rate) / 48000.0;
    const int64_t length = int64_t(frames) + 1; // index 0 is the carried frame
    const auto sourceChannel = [&](int c) { return channels == 1 ? 0 : std::min(c, channels - 1); };
    const auto sample = [&](int64_t i, int c) {
        return i == 0 ? carried_[c] : samples[std::size_t(i - 1) * std::size_t(channels) + std::size_t(sourceChannel(c))];
    };
    double p = resamplePosition_;
    while (p < double(length - 1)) {
        const int64_t i = int64_t(p);
        const float f = float(p - double(i));
        for (int c = 0; c < 2; ++c) {
            const float a = sample(i, c);
            queue_.push(a + (sample(i + 1, c) - a) * f);
        }
        p += step;
    }
    resamplePosition_ = std::max(0.0, p - double(length - 1));
    for (int c = 0; c < 2; ++c)
        carried_[c] = sample(length - 1, c);
}

void LiveGuestSourceWin::pullSound(float* samples, int32_t frames)
{
    if (!samples)
        return;
    if (frames <= 0)
        return;
    std::fill(samples, samples + std::size_t(frames) * 2, 0.0f);
    std::lock_guard lock(soundLock_);
    if (muted.load()) {
        delayLine_.clear();
        return;
    }
    pullThroughCushion(samples, frames);
    afterLastPull_ = int64_t(queue_.size());
    // How long the newest sound waits before it plays: until this pull, then behind what
    // was queued ahead of it. The queue alone misses the first part, which is fixed by
    // the phase of the guest's packets against the desk's blocks (0 to 20 ms for a call).
    if (newestWaiting_ && primed_) {
        newestWaiting_ = false;
        const auto waiting = int32_t(std::max<int64_t>(0, now() - newestAtMs_) + newestAhead_ * 1000 / 96000);
        const int32_t stored = cushionMs_.load();
        cushionMs_.store(stored == 0 ? waiting : (19 * stored + waiting) / 20);
    }
    holdBack(samples, frames);
}

void LiveGuestSourceWin::pullThroughCushion(float* out, int32_t frames)
{
    const int64_t n = int64_t(frames) * 2;
    const int64_t low = gCushionLowSamples.load();
    const int64_t high = gCushionHighSamples.load();
    if (target_ == 0)
        target_ = low;
    int64_t queued = int64_t(queue_.size());
    // A surplus that came in at once is cut at once; one that crept in is caught up gently
    // below. Sound arriving faster than it plays is a backlog let go in one rush (the
    // receiver's first hold when a guest's media starts, sound piled up during a mute):
    // played, it would put the guest's voice behind their picture by all of it until the
    // 2 % catch-up had eaten it, ten seconds for 200 ms.
    if (queued > target_ + kCatchUpAbove && queued - afterLastPull_ > n + kCatchUpAbove) {
        queue_.drop(std::size_t(queued - target_));
        queued = target_;
    }
    if (!primed_) {
        if (queued < target_)
            return;
        primed_ = true;
    }
    if (queued < n) {
        primed_ = false;
        goodBlocks_ = 0;
        if (target_ + kCushionStep <= high)
            target_ += kCushionStep;
        return;
    }
    if (queued > target_ + kCatchUpAbove)
        catchingUp_ = true;
    else if (queued <= target_ + kCatchUpUntil)
        catchingUp_ = false;
    const int64_t e = int64_t(frames) + (2 * int64_t(frames)) / 100;
    if (catchingUp_ && queued >= 2 * e && frames > 1) {
        // e frames squeezed into the block: about 2 % faster until the surplus is gone.
        for (int32_t i = 0; i < frames; ++i) {
            const double position = double(i) * double(e - 1) / double(frames - 1);
            const int64_t t = int64_t(position);
            const int64_t u = std::min(t + 1, e - 1);
            const float f = float(position - double(t));
            for (int c = 0; c < 2; ++c) {
                const float a = queue_.at(std::size_t(t * 2 + c));
                out[i * 2 + c] = a + (queue_.at(std::size_t(u * 2 + c)) - a) * f;
            }
        }
        queue_.drop(std::size_t(2 * e));
    } else {
        queue_.copyOut(out, std::size_t(n));
        queue_.drop(std::size_t(n));
    }
    if (++goodBlocks_ >= kShrinkAfterBlocks) {
        goodBlocks_ = 0;
        if (target_ >= low + kCushionStep)
            target_ -= kCushionStep;
    }
}

// The delay line holds the sound back by the held sound: a larger hold plays silence
// while the line fills, a smaller one drops the surplus at once.
void LiveGuestSourceWin::holdBack(float* out, int32_t frames)
{
    const std::size_t n = std::size_t(frames) * 2;
    const std::size_t held = std::size_t(heldSoundMs_.load()) * 48000 / 1000 * 2;
    if (held == 0 && delayLine_.empty())
        return;
    delayLine_.push(out, n);
    if (delayLine_.size() > n + held)
        delayLine_.drop(delayLine_.size() - (n + held));
    if (delayLine_.size() < n + held) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    delayLine_.copyOut(out, n);
    delayLine_.drop(n);
}

bool LiveGuestSourceWin::soundAlive() const
{
    return soundSeen_.load() && now() - lastSoundMs_.load() < kSoundAliveMs;
}

void LiveGuestSourceWin::setSyncDelays(int32_t heldSoundMs, int32_t pictureDelayMs)
{
    heldSoundMs_.store(std::max(0, heldSoundMs));
    pictureDelayMs_.store(std::max(0, pictureDelayMs));
}

std::size_t LiveGuestSourceWin::queuedSamples()
{
    std::lock_guard lock(soundLock_);
    return queue_.size();
}

int64_t LiveGuestSourceWin::cushionTargetSamples()
{
    std::lock_guard lock(soundLock_);
    return target_ == 0 ? gCushionLowSamples.load() : target_;
}

} // namespace tarnwicklive
