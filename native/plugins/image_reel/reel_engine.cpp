/*
 * Plays a reel against a steady clock with two threads: one owns the GL context, composes frames
 * and hands them to the callback, the other decodes the following picture ahead of need. A picture
 * travels from the decoder into a single slot, from there into the next texture, and becomes the
 * current one when the clock reaches it. Position is a base plus the time since a mark, guarded by
 * clockLock_; the slot and its request are guarded by decodeLock_. The threads run on after the
 * reel has ended, so stop() must come before another start().
 */
#include "plugins/image_reel/reel_engine.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "plugins/image_reel/reel_compose.h"
#include "plugins/image_reel/reel_picture_decoder.h"

namespace tarnwick {
namespace {

constexpr auto kFramePeriod = std::chrono::milliseconds(33);

// Needs the GL context current, so it is called on the render thread. The reset also sets the
// index back to -1, so the entry no longer matches a picture.
void deleteTexture(ReelPicture& picture)
{
    if (picture.texture)
        glDeleteTextures(1, &picture.texture);
    picture = ReelPicture{};
}

} // namespace

ReelEngine::~ReelEngine() { stop(); }

int64_t ReelEngine::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ReelEngine::start(std::vector<std::string> imagePaths, std::vector<double> durations,
                       const std::vector<std::vector<PanZoomKey>>& keyLists,
                       const std::vector<int32_t>& transitionCodes, double transitionDuration,
                       int32_t width, int32_t height, FrameCallback onFrame)
{
    // Threads that were not joined still use the timeline and the slot, so a second start is
    // refused until stop() has run.
    if (decodeThread_.joinable() || renderThread_.joinable() || imagePaths.empty()
        || durations.size() != imagePaths.size() || width < 1 || height < 1)
        return false;
    timeline_.build(std::move(imagePaths), std::move(durations), keyLists, transitionCodes,
                    transitionDuration, width, height);
    onFrame_ = std::move(onFrame);
    {
        std::lock_guard lock(decodeLock_);
        slotPixels_.clear();
        slotWidth_ = slotHeight_ = 0;
        slotIndex_ = -1;
        decodeRequest_ = -1;
    }
    {
        std::lock_guard lock(clockLock_);
        basePosition_ = 0.0;
        startMark_ = nowMs();
        clockRunning_ = true;
    }
    playing_ = true;
    // Cleared before the threads are created, since both loops leave as soon as they see it set.
    stopFlag_ = false;
    renderFailed_ = false;
    currentImage_ = 0;
    decodeThread_ = std::thread([this] { decodeAheadLoop(); });
    renderThread_ = std::thread([this] { playbackLoop(); });
    return true;
}

// Joins both threads, so it must not be called from the frame callback, which runs on the render
// thread. Without a running reel it has nothing to join and returns.
void ReelEngine::stop()
{
    {
        std::lock_guard lock(decodeLock_);
        // Set under the lock so that the decode thread cannot test its condition, miss the change
        // and then sleep through the notification.
        stopFlag_ = true;
        playing_ = false;
    }
    decodeWake_.notify_all();
    {
        std::lock_guard lock(wakeLock_);
        wakeFlag_ = true;
    }
    wakeCond_.notify_all();
    if (decodeThread_.joinable())
        decodeThread_.join();
    if (renderThread_.joinable())
        renderThread_.join();
}

void ReelEngine::pause()
{
    std::lock_guard lock(clockLock_);
    if (!clockRunning_)
        return;
    const int64_t now = nowMs();
    // Banks the time run so far: a base of 2.0 s and a mark 1500 ms old give 3.5 s.
    basePosition_ += double(now - startMark_) / 1000.0;
    startMark_ = now;
    clockRunning_ = false;
    playing_ = false;
}

// At the end of the reel this has no lasting effect without a seek: the next pass of the render
// loop finds the time at the total and stops the clock again.
void ReelEngine::resume()
{
    std::lock_guard lock(clockLock_);
    if (clockRunning_)
        return;
    clockRunning_ = true;
    startMark_ = nowMs();
    playing_ = true;
}

// Works the same whether running or paused, as the render loop goes on composing while the clock
// stands still.
void ReelEngine::seek(double seconds)
{
    const double x = std::clamp(seconds, 0.0, std::max(0.0, timeline_.total()));
    std::lock_guard lock(clockLock_);
    basePosition_ = x;
    startMark_ = nowMs();
}

void ReelEngine::setKeyframes(int32_t image, std::vector<PanZoomKey> keys)
{
    timeline_.setKeys(image, std::move(keys));
    {
        std::lock_guard lock(wakeLock_);
        // Wakes the render thread early, so an edit shows without waiting out the frame period.
        wakeFlag_ = true;
    }
    wakeCond_.notify_all();
}

double ReelEngine::currentTimeSec() const
{
    std::lock_guard lock(clockLock_);
    if (!clockRunning_)
        return basePosition_;
    return basePosition_ + double(nowMs() - startMark_) / 1000.0;
}

void ReelEngine::requestDecode(int32_t image)
{
    {
        std::lock_guard lock(decodeLock_);
        // There is one pending request; a newer one replaces a request the decode thread has not
        // yet taken.
        decodeRequest_ = image;
    }
    decodeWake_.notify_all();
}

// Hands the pixels over by swapping and leaves the slot empty, so a picture is taken once. A slot
// holding another index or no pixels is refused and the outputs stay untouched.
bool ReelEngine::takeSlot(int32_t image, std::vector<uint8_t>& rgba, int32_t& width, int32_t& height)
{
    std::lock_guard lock(decodeLock_);
    if (slotIndex_ != image || slotPixels_.empty())
        return false;
    rgba.swap(slotPixels_);
    width = slotWidth_;
    height = slotHeight_;
    slotPixels_.clear();
    slotWidth_ = slotHeight_ = 0;
    slotIndex_ = -1;
    return true;
}

void ReelEngine::playbackLoop()
{
    GlContext context;
    GlRenderer renderer;
    const int32_t w = timeline_.outputWidth(), h = timeline_.outputHeight();
    const bool glReady = context.init() && renderer.init(w, h) && renderer.createFramebuffer(w, h);
    if (!glReady) {
        // Without a context no frame can come; the clock still has to end the reel.
        std::fprintf(stderr, "[ImageReel] render thread: OpenGL set-up failed (%dx%d)\n", w, h);
        renderFailed_ = true;
    }
    std::vector<uint8_t> frame;
    ReelPicture current, next;
    if (glReady) {
        frame.assign(size_t(w) * size_t(h) * 4, 0);
        ReelDecodedPicture first;
        if (decodeReelPicture(timeline_.imagePath(0), first))
            uploadReelPicture(renderer, first, 0, current);
        if (timeline_.imageCount() >= 2)
            requestDecode(1);
    }
    // Goes on past the end of the reel, so that a later seek still finds a thread to draw it.
    while (!stopFlag_) {
        const auto frameStart = std::chrono::steady_clock::now();
        const double t = currentTimeSec();
        if (glReady)
            renderFrame(renderer, current, next, frame, t);
        stopClockAtEnd(t);
        waitForNextFrame(frameStart);
    }
    // The textures and the renderer go first, as deleting them needs the context that is released
    // last.
    deleteTexture(current);
    deleteTexture(next);
    renderer.release();
    context.release();
}

void ReelEngine::renderFrame(GlRenderer& renderer, ReelPicture& current, ReelPicture& next,
                             std::vector<uint8_t>& frame, double t)
{
    const int32_t shown = timeline_.imageIndexAt(t);
    if (shown == current.index) {
        currentImage_ = shown;
    } else {
        if (showPicture(renderer, current, next, shown))
            currentImage_ = shown;
        if (shown + 1 < timeline_.imageCount())
            requestDecode(shown + 1);
    }
    // Runs after the switch above, so it looks for the follower of the picture now current.
    adoptReadyNext(renderer, current, next);
    if (!current.drawable())
        return;
    const ReelPicture none;
    composeReelFrame(renderer, timeline_, current, next.index == current.index + 1 ? next : none, t,
                     frame);
    // The same buffer is filled again for the next frame, so the callback must copy what it wants
    // to keep.
    if (onFrame_)
        onFrame_(frame.data(), timeline_.outputWidth(), timeline_.outputHeight());
}

// Makes picture `image` the current one: the preloaded next texture when it holds it,
// else the decode-ahead slot, else a decode on this thread. False when it failed to
// decode; the previous picture then stays on screen.
bool ReelEngine::showPicture(GlRenderer& renderer, ReelPicture& current, ReelPicture& next,
                             int32_t image)
{
    if (image == next.index && next.texture) {
        deleteTexture(current);
        // The texture name moves over, and clearing next leaves it with one owner; deleting next
        // here would destroy the picture just shown.
        current = next;
        next = ReelPicture{};
        return true;
    }
    ReelDecodedPicture picture;
    if (!takeSlot(image, picture.rgba, picture.width, picture.height)
        && !decodeReelPicture(timeline_.imagePath(image), picture))
        return false;
    uploadReelPicture(renderer, picture, image, current);
    return true;
}

// Uploads the picture after the current one into the next texture once the decode-ahead
// thread has it ready.
void ReelEngine::adoptReadyNext(GlRenderer& renderer, const ReelPicture& current, ReelPicture& next)
{
    const int32_t wanted = current.index + 1;
    if (current.index < 0 || wanted >= timeline_.imageCount() || next.index == wanted)
        return;
    ReelDecodedPicture picture;
    if (!takeSlot(wanted, picture.rgba, picture.width, picture.height))
        return;
    // After a seek, next may still hold an older picture; passing its texture name along lets the
    // upload reuse it.
    uploadReelPicture(renderer, picture, wanted, next);
}

void ReelEngine::stopClockAtEnd(double t)
{
    if (!playing_ || t < timeline_.total())
        return;
    std::lock_guard lock(clockLock_);
    // Tested again under the lock, as a pause may have come in since the check above.
    if (!clockRunning_)
        return;
    basePosition_ = timeline_.total();
    startMark_ = nowMs();
    clockRunning_ = false;
    playing_ = false;
}

void ReelEngine::waitForNextFrame(std::chrono::steady_clock::time_point frameStart)
{
    auto until = frameStart + kFramePeriod;
    const auto now = std::chrono::steady_clock::now();
    // The wait counts from the frame's start: 10 ms of work leaves about 23 ms. After 40 ms of
    // work the deadline has passed, and it is moved to 1 ms from now.
    if (until < now + std::chrono::milliseconds(1))
        until = now + std::chrono::milliseconds(1);
    std::unique_lock lock(wakeLock_);
    wakeCond_.wait_until(lock, until, [this] { return wakeFlag_ || stopFlag_.load(); });
    wakeFlag_ = false;
}

void ReelEngine::decodeAheadLoop()
{
    for (;;) {
        int32_t image = -1;
        {
            std::unique_lock lock(decodeLock_);
            decodeWake_.wait(lock, [this] { return stopFlag_.load() || decodeRequest_.load() != -1; });
            if (stopFlag_)
                return;
            // Taking the request resets it, so a new one can be posted while this picture is being
            // decoded.
            image = decodeRequest_.exchange(-1);
        }
        if (image < 0 || image >= timeline_.imageCount())
            continue;
        ReelDecodedPicture picture;
        // Decoding runs without the lock, so the render thread can post requests and look at the
        // slot meanwhile.
        decodeReelPicture(timeline_.imagePath(image), picture);
        std::lock_guard lock(decodeLock_);
        if (stopFlag_)
            return;
        // Replaces a picture that was never taken.
        slotPixels_ = std::move(picture.rgba);
        slotWidth_ = picture.width;
        slotHeight_ = picture.height;
        slotIndex_ = image;
    }
}

} // namespace tarnwick
