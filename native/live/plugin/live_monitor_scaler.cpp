/*
 * Takes the engine's pictures one at a time, scales each on a thread of its own and hands the
 * latest result to readers. offer() fills the input side under inLock_ and sets pending_; run()
 * then reads that input without the lock, which holds because offer() and clear() leave it alone
 * while pending_ is set. The result is swapped into the output side under outLock_. Readers steer
 * the size: what lockPicture() records in asked_ shapes the next picture, not the one it returns.
 */
#include "live/plugin/live_monitor_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "live/sources/live_shown_reduction.h"
#include "platform/thread_priority.h"
#include "platform/thread_name.h"

namespace tarnwicklive {

LiveMonitorScaler::LiveMonitorScaler(Ready ready) : ready_(std::move(ready))
{
    thread_ = std::thread([this] { run(); });
}

LiveMonitorScaler::~LiveMonitorScaler()
{
    {
        // Set under the lock, so the thread cannot miss it between testing its predicate and going
        // to sleep.
        std::lock_guard lock(inLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool LiveMonitorScaler::offer(const uint8_t* rgba, int32_t width, int32_t height, std::shared_ptr<const void> keep)
{
    if (!rgba || width <= 0 || height <= 0)
        return false;
    std::shared_ptr<const void> released;
    {
        std::lock_guard lock(inLock_);
        if (pending_ || stopping_)
            return false;
        // The picture before is let go outside the lock.
        released = std::move(inKeep_);
        if (keep) {
            inKept_ = rgba;
            inKeep_ = std::move(keep);
            // Gives the memory back too, which clear() would keep.
            std::vector<uint8_t>().swap(in_);
        } else {
            inKept_ = nullptr;
            in_.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
        }
        inSize_ = {width, height};
        pending_ = true;
    }
    wake_.notify_one();
    return true;
}

const engine::PixelBuffer* LiveMonitorScaler::lockPicture(size_t width, size_t height)
{
    inLock_.lock();
    const Size full = inSize_;
    // For a 1920 x 1080 picture, 1920 x 1080 asks for the whole, while 1920 x 540 goes the scaled
    // way.
    const bool whole = width == 0 || height == 0 || (width >= size_t(full.width) && height >= size_t(full.height));
    if (whole) {
        // Read beside the scaler's thread: a new picture waits for the release.
        if (inEmpty()) {
            inLock_.unlock();
            return nullptr;
        }
        // inLock_ stays held past the return: the release has to run, on this same thread, or
        // offer() and the scaler block for good.
        buffer_ = {inPixels(), size_t(full.width), size_t(full.height), [this] { inLock_.unlock(); }};
        return &buffer_;
    }
    asked_ = {std::max(asked_.width, int32_t(width)), std::max(asked_.height, int32_t(height))};
    inLock_.unlock();
    outLock_.lock();
    if (out_.empty()) {
        outLock_.unlock();
        return nullptr;
    }
    buffer_ = {out_.data(), size_t(outSize_.width), size_t(outSize_.height), [this] { outLock_.unlock(); }};
    return &buffer_;
}

void LiveMonitorScaler::clear()
{
    // Declared before the lock, so it is destroyed after it: the owner's release code runs with
    // neither mutex held.
    std::shared_ptr<const void> released;
    std::scoped_lock lock(inLock_, outLock_);
    // A picture being scaled now still lands: its reader fits any size into the view.
    if (!pending_) {
        in_.clear();
        inKept_ = nullptr;
        released = std::move(inKeep_);
        inSize_ = {};
    }
    out_.clear();
    outSize_ = {};
}

void LiveMonitorScaler::run()
{
    platform::runThisThreadBehindOthers();
    platform::nameThisThread("monitor-scale");
    std::unique_lock lock(inLock_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_)
            return;
        takeAskedSize();
        const Size to = fitted(inSize_);
        lock.unlock();
        scale(to);
        {
            std::lock_guard out(outLock_);
            out_.swap(back_);
            outSize_ = to;
        }
        // Called with no lock held, so the callback may go straight to lockPicture(); pending_ is
        // still set, so an offer() from it is refused.
        if (ready_)
            ready_();
        lock.lock();
        pending_ = false;
    }
}

void LiveMonitorScaler::takeAskedSize()
{
    const Size asked = std::exchange(asked_, Size{});
    if (asked.width <= 0 || asked.height <= 0)
        return; // no view read the last picture: the size stays
    const bool grows = asked.width > shown_.width || asked.height > shown_.height;
    if (shown_.width <= 0 || shown_.height <= 0) {
        shown_ = asked;
    } else if (grows) {
        // Each side grows alone: 640 x 360 shown and 400 x 500 asked give 640 x 500.
        shown_ = {std::max(shown_.width, asked.width), std::max(shown_.height, asked.height)};
        smallerRuns_ = 0;
    } else if (asked == shown_) {
        smallerRuns_ = 0;
    } else if (++smallerRuns_ >= kShrinkAfter) {
        // The larger view has gone or shrunk: the pictures follow the views that are left.
        shown_ = asked;
        smallerRuns_ = 0;
    }
}

LiveMonitorScaler::Size LiveMonitorScaler::fitted(Size picture) const
{
    if (shown_.width <= 0 || shown_.height <= 0)
        return picture;
    const double f = std::min(double(shown_.width) / picture.width, double(shown_.height) / picture.height);
    if (f >= 1.0)
        return picture;
    // A 1920 x 1080 picture in 640 x 480 has f = min(0.333, 0.444) and becomes 640 x 360. The
    // floor of 1 keeps a very flat picture from rounding to no rows.
    return {std::max(1, int32_t(std::lround(picture.width * f))), std::max(1, int32_t(std::lround(picture.height * f)))};
}

void LiveMonitorScaler::scale(Size to)
{
    const Size from = inSize_; // fixed while pending_
    back_.resize(size_t(to.width) * size_t(to.height) * 4);
    if (to == from) {
        std::memcpy(back_.data(), inPixels(), back_.size());
        return;
    }
    // One thread, SIMD, at the monitor's size; a picture that cannot be set up shows black.
    if (!liveScaleRgba(inPixels(), from.width, from.height, back_.data(), to.width, to.height))
        std::fill(back_.begin(), back_.end(), uint8_t(0));
}

} // namespace tarnwicklive
