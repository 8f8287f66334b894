/*
 * Plays program picture and sound out through a capture card. start launches a thread that opens
 * the device, schedules three frames and then sleeps until it is told to stop; meanwhile each
 * completion reported to frameCompleted refills that frame and schedules it again. pushPicture and
 * pushAudio leave their data behind separate mutexes, where fillFrame and pullAudio pick it up, so
 * producers never touch the device. controlMutex_ puts start, stop and shutdown in sequence, and
 * each of them joins the previous thread before going on. The device state in dev_ has no lock and
 * relies on closeDevice waiting for running callbacks.
 */
#include "live/capture/live_deck_link_out.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "live/capture/live_deck_link_devices.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {

constexpr size_t kDeckLinkOutQueueSamples = 96000; // one second of 48 kHz stereo

// Black where the picture does not reach: limited-range black for YUV, transparent for a
// keyed BGRA frame so the keyer shows its background there.
void clearOutputFrame(CaptureCardOutputFrame& frame, bool yuv)
{
    if (!yuv) {
        std::fill(frame.bytes.begin(), frame.bytes.end(), uint8_t(0));
        return;
    }
    for (int32_t row = 0; row < frame.height; ++row) {
        uint8_t* p = frame.bytes.data() + static_cast<size_t>(row) * frame.rowBytes;
        // Four bytes hold two pixels as U Y V Y: 0x80 is neutral chroma and 0x10 is black luma in
        // limited range.
        for (int32_t x = 0; x + 4 <= frame.rowBytes; x += 4) {
            p[x] = 0x80;
            p[x + 1] = 0x10;
            p[x + 2] = 0x80;
            p[x + 3] = 0x10;
        }
    }
}

} // namespace

LiveDeckLinkOut::LiveDeckLinkOut(std::shared_ptr<CaptureCardSystem> system, Clock clockMs)
    : system_(system ? std::move(system) : systemCaptureCards()), clock_(clockMs ? std::move(clockMs) : Clock(nowMs))
{
}

// The thread works on the members, and destroying a std::thread that is still joinable terminates
// the process, so it is joined here first.
LiveDeckLinkOut::~LiveDeckLinkOut()
{
    shutdown();
}

// Waits for the whole of run, closeDevice included, so the device is released on return. A thread
// whose open failed has ended but is still joinable and is joined here too. An open in progress is
// not cut short: the flag is seen once it reaches the wait.
void LiveDeckLinkOut::endRunLocked()
{
    if (!outputThread_.joinable())
        return;
    {
        // Set under the mutex of the wait, so the change cannot fall between the predicate check
        // and the sleep and be missed.
        std::lock_guard lock(stopMutex_);
        stop_ = true;
    }
    wake_.notify_all();
    outputThread_.join();
}

bool LiveDeckLinkOut::start(const std::string& deviceKey, int32_t mode, int32_t keyer, bool forceSdr)
{
    return start(LiveDeckLinkOutConfig{deviceKey, mode, keyer, forceSdr});
}

bool LiveDeckLinkOut::start(const LiveDeckLinkOutConfig& config)
{
    std::lock_guard control(controlMutex_);
    endRunLocked();
    {
        std::lock_guard lock(statusMutex_);
        statusError_.clear();
        statusDevice_ = config.device;
    }
    late_.store(0);
    dropped_.store(0);
    {
        // Cleared after the old thread is joined and before the new one exists; earlier, the old
        // run could miss its stop, and later, a new run would end at once.
        std::lock_guard lock(stopMutex_);
        stop_ = false;
    }
    try {
        // The config is copied into the thread because the caller's object may be gone before the
        // device is open.
        outputThread_ = std::thread([this, config] { run(config); });
    } catch (const std::system_error&) {
        std::fprintf(stderr, "[LiveDeckLinkOut] output thread could not start\n");
        setError("This device's output could not be opened.");
        return false;
    }
    return true;
}

void LiveDeckLinkOut::stop()
{
    std::lock_guard control(controlMutex_);
    endRunLocked();
}

// Unlike stop, this also drops the last picture, the queued sound and the status texts. After a
// plain stop the picture stays, and the next run shows it until a new one is pushed.
void LiveDeckLinkOut::shutdown()
{
    std::lock_guard control(controlMutex_);
    endRunLocked();
    {
        std::lock_guard lock(pictureMutex_);
        current_.reset();
        width_ = height_ = 0;
        pool_.clear();
    }
    {
        std::lock_guard lock(soundMutex_);
        // The swap gives the memory back, which clear would not do.
        std::vector<int16_t>().swap(queue_);
        readPos_ = 0.0;
    }
    std::lock_guard lock(statusMutex_);
    statusDevice_.clear();
    statusMode_.clear();
    statusError_.clear();
}

void LiveDeckLinkOut::setError(const std::string& text)
{
    std::lock_guard lock(statusMutex_);
    statusError_ = text;
}

// closeDevice also runs after a failed open and undoes whatever part of it had succeeded.
void LiveDeckLinkOut::run(LiveDeckLinkOutConfig config)
{
    dev_ = Playout{};
    if (openDevice(config)) {
        std::unique_lock lock(stopMutex_);
        wake_.wait(lock, [this] { return stop_; });
    }
    closeDevice();
}

bool LiveDeckLinkOut::openDevice(const LiveDeckLinkOutConfig& c)
{
    if (!system_->available()) {
        // Without a driver the issue text may be empty; the window must still say why.
        const std::string issue = describeDeckLinkDriverIssue(*system_);
        setError(issue.empty() ? "This device is not connected." : issue);
        return false;
    }
    dev_.device = findDeckLinkByKey(*system_, c.device);
    if (!dev_.device) {
        setError("This device is not connected.");
        return false;
    }
    dev_.output = dev_.device->output();
    if (!dev_.output) {
        setError("This device has no output.");
        return false;
    }
    const CaptureCardMode* mode = nullptr;
    // mode points into this vector, so it has to stay alive for the rest of the function.
    const auto modes = dev_.output->displayModes();
    for (const auto& m : modes) {
        if (m.id == c.mode) {
            mode = &m;
            break;
        }
    }
    if (!mode) {
        setError("This device cannot play out in this mode.");
        return false;
    }
    dev_.frameW = mode->width;
    dev_.frameH = mode->height;
    // Otherwise the defaults 1001 and 30000 stay, which keeps the later divisions by both values
    // away from zero.
    if (mode->frameDuration > 0 && mode->timeScale > 0) {
        dev_.frameDuration = mode->frameDuration;
        dev_.timeScale = mode->timeScale;
    }
    {
        std::lock_guard lock(statusMutex_);
        statusMode_ = deckLinkModeName(*mode);
        statusW_ = mode->width;
        statusH_ = mode->height;
        statusFps_ = deckLinkModeFps(*mode);
    }
    // Keying needs an alpha channel, which BGRA has and 8-bit YUV lacks.
    dev_.pixelFormat = c.keyer >= 1 ? kCardFormat8BitBGRA : kCardFormat8BitYUV;
    if (!dev_.output->supportsMode(c.mode, dev_.pixelFormat, c.keyer > 0)) {
        setError(c.keyer > 0 ? "The keyer cannot be used in this mode." : "This device cannot play out in this mode.");
        return false;
    }
    dev_.output->setHandler(this);
    const CardResult enabled = dev_.output->enableVideo(c.mode);
    if (!enabled.ok()) {
        setError(enabled.code == CardResult::AccessDenied
                     ? "This device's output is being used by another app."
                     : "This device's output could not be opened. Close other apps that use it and try again.");
        std::fprintf(stderr, "[LiveDeckLinkOut] EnableVideoOutput failed 0x%08lx\n",
                     static_cast<unsigned long>(enabled.raw));
        return false;
    }
    if (c.keyer > 0 && dev_.output->hasKeyer()) {
        dev_.output->enableKeyer(c.keyer == 2);
        dev_.output->setKeyLevel(255);
        // Remembered so that closeDevice turns the keyer off only if it was turned on here.
        dev_.keyer = true;
    }
    if (!dev_.output->enableAudio())
        std::fprintf(stderr, "[LiveDeckLinkOut] EnableAudioOutput failed 0x%08lx \xe2\x80\x94 picture only\n", 0ul);
    // A row 1920 pixels wide takes 7680 bytes in BGRA and 3840 in YUV.
    const int32_t rowBytes = dev_.pixelFormat == kCardFormat8BitBGRA ? dev_.frameW * 4 : dev_.frameW * 2;
    for (int i = 0; i < 5; ++i) {
        auto frame = dev_.output->createFrame(dev_.frameW, dev_.frameH, rowBytes, dev_.pixelFormat);
        if (!frame) {
            setError("This device's output could not be opened.");
            return false;
        }
        dev_.frames.push_back(std::move(frame));
    }
    {
        std::lock_guard lock(soundMutex_);
        queue_.clear();
        readPos_ = 0.0;
    }
    // Stamped before running is set, so a status read during the preroll does not take the
    // previous run's last completion for a stall.
    lastCallbackMs_.store(clock_());
    // Must be set before playback starts: frameCompleted ignores completions while it is false,
    // and a frame ignored there would not be scheduled again. It also opens pushPicture and
    // pushAudio.
    running_.store(true);
    dev_.nextIndex = 0;
    // The preroll takes indices 0, 1 and 2, so the card has three frames in hand when playback
    // starts and the first completed frame goes out again as index 3.
    for (int i = 0; i < 3; ++i) {
        fillFrame(*dev_.frames[i]);
        scheduleFrame(*dev_.frames[i]);
    }
    // Stamped again so that the stall time counts from the start of playback and not from the
    // preroll.
    lastCallbackMs_.store(clock_());
    if (!dev_.output->startPlayback(dev_.timeScale)) {
        running_.store(false);
        setError("This device's output could not start.");
        return false;
    }
    std::fprintf(stderr, "[LiveDeckLinkOut] playing out on %s: %dx%d keyer=%d\n", c.device.c_str(), dev_.frameW,
                 dev_.frameH, c.keyer);
    return true;
}

void LiveDeckLinkOut::closeDevice()
{
    // The order matters. With running_ false, later completions do nothing; the wait then lets
    // those already inside finish, as they use the output, the frames and the scaler released
    // below.
    running_.store(false);
    while (inCallback_.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (dev_.output) {
        dev_.output->stopPlayback();
        dev_.output->setHandler(nullptr);
        dev_.output->disableVideo();
        dev_.output->disableAudio();
        if (dev_.keyer)
            dev_.output->disableKeyer();
    }
    dev_.frames.clear();
    // Null is accepted, so this also holds for a run that never built a scaler.
    sws_freeContext(dev_.scaler);
    dev_.scaler = nullptr;
    dev_.output.reset();
    dev_.device.reset();
    dev_.keyer = false;
}

void LiveDeckLinkOut::frameCompleted(CaptureCardOutputFrame& frame, int32_t result)
{
    // Counted before running_ is read. Either closeDevice sees the count and waits, or this call
    // sees running_ false and leaves the device alone.
    ++inCallback_;
    if (running_.load() && result != kCardFrameFlushed) {
        lastCallbackMs_.store(clock_());
        if (result == kCardFrameDisplayedLate)
            ++late_;
        else if (result == kCardFrameDropped)
            ++dropped_;
        if (auto time = dev_.output->scheduledStreamTime(dev_.timeScale)) {
            // Stream time 10010 with a frame duration of 1001 means the card is at frame 10. A
            // next index of 9 or 10 would come too late and becomes 13, while 11 stays. The sound
            // position comes from the same index, so both jump together.
            const int64_t head = *time / dev_.frameDuration;
            if (dev_.nextIndex <= head)
                dev_.nextIndex = head + 3; // the card caught up: schedule ahead instead of late
        }
        fillFrame(frame);
        scheduleFrame(frame);
    }
    --inCallback_;
}

void LiveDeckLinkOut::fillFrame(CaptureCardOutputFrame& frame)
{
    if (frame.bytes.empty())
        return;
    const int32_t rowBytes = frame.rowBytes;
    const bool yuv = dev_.pixelFormat == kCardFormat8BitYUV;
    std::shared_ptr<std::vector<uint8_t>> picture;
    int32_t w = 0, h = 0;
    {
        // Only the pointer and size are taken under the lock, so scaling does not hold up
        // pushPicture. The extra reference also keeps the buffer from being reused while it is
        // read.
        std::lock_guard lock(pictureMutex_);
        picture = current_;
        w = width_;
        h = height_;
    }
    if (!picture || w <= 0 || h <= 0) {
        clearOutputFrame(frame, yuv);
        return;
    }
    const int64_t frameW = dev_.frameW, frameH = dev_.frameH;
    int64_t fw = 0, fh = 0;
    // Fits the picture inside the frame with its shape kept, comparing the two ratios by cross
    // multiplication. 1920x800 in 1920x1080 fills the width and leaves 140 rows above and below;
    // 1440x1080 fills the height and leaves 240 columns on each side.
    if (int64_t(h) * frameW < int64_t(w) * frameH) {
        fw = frameW;
        fh = int64_t(h) * frameW / w;
    } else {
        fh = frameH;
        fw = int64_t(w) * frameH / h;
    }
    // Two neighbouring UYVY pixels share their chroma, so the width must be even: 1080x1920 in a
    // 1920x1080 frame gives 607, cut to 606.
    fw &= ~int64_t(1);
    fh &= ~int64_t(1);
    if (fw <= 0 || fh <= 0) {
        clearOutputFrame(frame, yuv);
        return;
    }
    // Frames are reused, so without this the borders would keep parts of an earlier picture.
    if (fw != frameW || fh != frameH)
        clearOutputFrame(frame, yuv);
    // The scaler is kept while the sizes stay the same. If building it fails it stays null, the
    // frame goes out cleared and the next frame tries again.
    if (!dev_.scaler || dev_.scalerSrcW != w || dev_.scalerSrcH != h || dev_.scalerDstW != fw || dev_.scalerDstH != fh) {
        sws_freeContext(dev_.scaler);
        dev_.scaler = sws_alloc_context();
        if (dev_.scaler) {
            av_opt_set_int(dev_.scaler, "srcw", w, 0);
            av_opt_set_int(dev_.scaler, "srch", h, 0);
            av_opt_set_int(dev_.scaler, "src_format", AV_PIX_FMT_RGBA, 0);
            av_opt_set_int(dev_.scaler, "dstw", fw, 0);
            av_opt_set_int(dev_.scaler, "dsth", fh, 0);
            av_opt_set_int(dev_.scaler, "dst_format", yuv ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_BGRA, 0);
            av_opt_set_int(dev_.scaler, "sws_flags", SWS_BICUBIC, 0);
            // Half the hardware threads, held between 1 and 4: 16 gives 4, and an unknown count,
            // reported as 0, gives 1.
            av_opt_set_int(dev_.scaler, "threads", std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4), 0);
            if (sws_init_context(dev_.scaler, nullptr, nullptr) < 0) {
                sws_freeContext(dev_.scaler);
                dev_.scaler = nullptr;
            } else if (yuv) {
                const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
                // Full-range RGB goes to limited-range BT.709, which matches the black of
                // clearOutputFrame; swscale would otherwise use BT.601 coefficients.
                sws_setColorspaceDetails(dev_.scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
            }
        }
        dev_.scalerSrcW = w;
        dev_.scalerSrcH = h;
        dev_.scalerDstW = static_cast<int32_t>(fw);
        dev_.scalerDstH = static_cast<int32_t>(fh);
    }
    if (!dev_.scaler) {
        clearOutputFrame(frame, yuv);
        return;
    }
    // The left edge is made even for the shared chroma: a width of 606 in 1920 gives 657, cut to
    // 656.
    const int64_t x = ((frameW - fw) / 2) & ~int64_t(1);
    uint8_t* dst[4] = {frame.bytes.data() + ((frameH - fh) / 2) * rowBytes + x * (yuv ? 2 : 4), nullptr, nullptr,
                       nullptr};
    const int dstStride[4] = {rowBytes, 0, 0, 0};
    const uint8_t* src[4] = {picture->data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {w * 4, 0, 0, 0};
    sws_scale(dev_.scaler, src, srcStride, 0, h, dst, dstStride);
}

void LiveDeckLinkOut::scheduleFrame(CaptureCardOutputFrame& frame)
{
    const int64_t i = dev_.nextIndex++;
    dev_.output->scheduleFrame(frame, i * dev_.frameDuration, dev_.frameDuration, dev_.timeScale);
    // Both ends come from the absolute index, so rounding does not add up. At 30000/1001 a frame
    // lasts 1601.6 samples: the first blocks are 1601, 1602, 1601, 1602 and 1602 long, exactly
    // 8008 over five frames, and each starts where the last one ended.
    const int64_t a0 = i * dev_.frameDuration * 48000 / dev_.timeScale;
    const int64_t a1 = (i + 1) * dev_.frameDuration * 48000 / dev_.timeScale;
    const int64_t n = a1 - a0;
    if (n > 0) {
        if (dev_.soundBlock.size() < static_cast<size_t>(n) * 2)
            dev_.soundBlock.resize(static_cast<size_t>(n) * 2);
        pullAudio(dev_.soundBlock.data(), n);
        dev_.output->scheduleAudio(dev_.soundBlock.data(), n, a0);
    }
}

// Writes exactly the requested stereo frames, starting from silence so that a short queue leaves a
// quiet rest. The queue is read by linear interpolation at a slightly variable rate, which absorbs
// drift between the producer's pace and the card's.
void LiveDeckLinkOut::pullAudio(int16_t* out, int64_t frames)
{
    std::fill(out, out + frames * 2, int16_t(0));
    std::lock_guard lock(soundMutex_);
    int64_t q = static_cast<int64_t>(queue_.size() / 2);
    if (q == 0)
        return;
    const int64_t c = dev_.frameDuration * 48000 / dev_.timeScale;
    // At 29.97 fps c is 1601 and the target 3361 frames. More than 15361 queued is cut to the
    // newest 3361; above 4962 reading runs 0.3 % faster, and below 2561 it runs 0.3 % slower.
    const int64_t target = (3 * c) / 2 + 960;
    if (q > target + 12000) {
        queue_.erase(queue_.begin(), queue_.begin() + (q - target) * 2);
        readPos_ = 0.0;
        q = target;
    }
    const double rate = q > target + c ? 1.003 : (q < target - c / 2 ? 0.997 : 1.0);
    double pos = readPos_;
    for (int64_t j = 0; j < frames; ++j) {
        const int64_t k = static_cast<int64_t>(pos);
        // Interpolation needs the following frame too, so reading stops before the last one, which
        // waits for the next push.
        if (k + 1 >= q)
            break;
        const float t = static_cast<float>(pos - static_cast<double>(k));
        for (int ch = 0; ch < 2; ++ch) {
            const float a = queue_[2 * k + ch];
            const float b = queue_[2 * (k + 1) + ch];
            out[2 * j + ch] = static_cast<int16_t>(a + (b - a) * t);
        }
        pos += rate;
    }
    const int64_t consumed = std::min<int64_t>(q, static_cast<int64_t>(pos));
    queue_.erase(queue_.begin(), queue_.begin() + consumed * 2);
    // The fraction below one frame carries over, so the next block continues at the same point
    // without a click.
    readPos_ = pos - static_cast<double>(consumed);
}

void LiveDeckLinkOut::pushAudio(const float* samples, int32_t frames)
{
    if (!running_.load() || !samples || frames <= 0)
        return;
    std::lock_guard lock(soundMutex_);
    const size_t count = static_cast<size_t>(frames) * 2;
    // Clamped first, as a louder sample would not fit into 16 bits; 1.0 becomes 32767 and -1.0
    // becomes -32767.
    for (size_t i = 0; i < count; ++i)
        queue_.push_back(static_cast<int16_t>(std::lroundf(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f)));
    // Drops the oldest sound: 95000 queued samples plus 2048 new ones lose 1048. Counts are even
    // throughout, so left and right stay in place.
    if (queue_.size() > kDeckLinkOutQueueSamples) {
        queue_.erase(queue_.begin(), queue_.end() - kDeckLinkOutQueueSamples);
        readPos_ = 0.0;
    }
}

void LiveDeckLinkOut::pushPicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!running_.load() || !rgba || width <= 0 || height <= 0)
        return;
    std::shared_ptr<std::vector<uint8_t>> buffer;
    {
        std::lock_guard lock(pictureMutex_);
        for (auto it = pool_.begin(); it != pool_.end(); ++it) {
            // A count of 1 means that the pool alone holds the buffer. fillFrame takes references
            // from current_ only, so the count of a pooled buffer cannot rise again.
            if (it->use_count() == 1) {
                buffer = std::move(*it);
                pool_.erase(it);
                break;
            }
        }
    }
    if (!buffer)
        buffer = std::make_shared<std::vector<uint8_t>>();
    // Copied outside the lock, since nobody else holds this buffer yet. Rows must be packed
    // without padding, as fillFrame reads them with a stride of width * 4.
    buffer->assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    std::lock_guard lock(pictureMutex_);
    if (current_)
        pool_.push_back(std::move(current_));
    // Leaves at most two spare buffers. One that fillFrame still reads lives on through its own
    // reference.
    while (pool_.size() >= 3)
        pool_.erase(pool_.begin());
    current_ = std::move(buffer);
    width_ = width;
    height_ = height;
}

size_t LiveDeckLinkOut::queuedAudioFrames() const
{
    std::lock_guard lock(soundMutex_);
    return queue_.size() / 2;
}

DeckLinkOutputStatus LiveDeckLinkOut::status() const
{
    DeckLinkOutputStatus out;
    out.running = running_.load();
    // More than 2000 ms without a completion counts as a stall. That changes just the returned
    // copy: the run goes on, running() stays true, and the next completion clears the stall.
    const bool stalled = out.running && clock_() - lastCallbackMs_.load() > 2000;
    out.lateFrames = late_.load();
    out.droppedFrames = dropped_.load();
    {
        std::lock_guard lock(statusMutex_);
        out.deviceName = statusDevice_;
        out.modeName = statusMode_;
        out.width = statusW_;
        out.height = statusH_;
        out.fps = statusFps_;
        out.error = statusError_;
    }
    if (stalled) {
        out.running = false;
        out.error = "The output stopped. Check that the device is connected.";
    }
    return out;
}

} // namespace tarnwicklive
