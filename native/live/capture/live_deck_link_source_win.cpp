/*
 * Turns a capture card's callbacks into four-byte-per-pixel pictures and a stereo sound ring that
 * other threads pull from. A capture thread opens and watches the device, while the callbacks
 * convert pictures into queue_ and fold sound packets into ring_. takePicture and pullAudio drain
 * these at the caller's pace, and the times they stamp tell the callbacks whether anyone is
 * taking. Settings, status text, pictures and sound each have their own mutex, and no method here
 * holds two of them at once. A sequence number tells takers that the current picture was replaced
 * or went away.
 */
#include "live/capture/live_deck_link_source_win.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "live/capture/capture_card_device.h"
#include "live/capture/deck_link_row_conversion.h"
#include "live/capture/live_deck_link_devices.h"
#include "live/capture/row_conversion_pool.h"

namespace tarnwicklive {

namespace {

constexpr size_t kDeckLinkRingFloats = 96000; // one second of 48 kHz stereo
// A desk whose last pull is older than this counts as not pulling, and onAudioPacket then keeps no
// sound.
constexpr int64_t kDeckLinkPullGraceMs = 300;

int64_t deckLinkSteadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* deckLinkFormatText(int32_t format)
{
    switch (format) {
    case kCardFormat8BitBGRA:
    case kCardFormat8BitARGB:
        return "RGB";
    case kCardFormat8BitYUV:
        return "8-bit YUV";
    case kCardFormat10BitYUV:
        return "10-bit YUV";
    default:
        return "";
    }
}

} // namespace

// key_ is copied from config before config is moved into config_; members initialise in
// declaration order, so key_ must stay declared ahead of config_. The thread starts in the body,
// when the members it uses exist.
LiveDeckLinkSourceWin::LiveDeckLinkSourceWin(LiveDeckLinkConfig config, std::shared_ptr<CaptureCardSystem> system,
                                             Timing timing)
    : key_(config.deviceKey), system_(system ? std::move(system) : systemCaptureCards()),
      clock_(timing.clock ? std::move(timing.clock) : Clock(deckLinkSteadyUs)), retry_(timing.retry),
      silenceMs_(timing.silenceMs), config_(std::move(config))
{
    try {
        captureThread_ = std::thread([this] { captureLoop(); });
    } catch (const std::system_error&) {
        std::fprintf(stderr, "[LiveDeckLink] %s: capture thread could not start\n", key_.c_str());
        // The object stays usable without its thread: status() reports this text, and the
        // destructor's joinable() check skips the join.
        setError("This device could not be opened. Close other apps that use it and try again.");
    }
}

LiveDeckLinkSourceWin::~LiveDeckLinkSourceWin()
{
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ so that waitForChange cannot test its condition and fall asleep between
        // the store and the notify. The loop closes the device before it ends, so the join also
        // means the handler has been taken off the card.
        stop_ = true;
    }
    wake_.notify_all();
    if (captureThread_.joinable())
        captureThread_.join();
}

// Stores new settings and wakes the capture thread, which does the reopening itself. A change of
// buffering or deactivate alone is stored without a reopen; the other compared fields set
// settingsChanged_.
void LiveDeckLinkSourceWin::configure(const LiveDeckLinkConfig& config)
{
    {
        std::lock_guard lock(mutex_);
        LiveDeckLinkConfig next = config;
        // A source stays on the device it was built for, whatever key the caller passes.
        next.deviceKey = key_;
        const LiveDeckLinkConfig& cur = config_;
        const bool reopen = next.deviceKey != cur.deviceKey || next.videoConnection != cur.videoConnection ||
                            next.audioConnection != cur.audioConnection || next.displayMode != cur.displayMode ||
                            next.colorSpace != cur.colorSpace || next.colorRange != cur.colorRange ||
                            next.audioChannels != cur.audioChannels || next.swapFcLfe != cur.swapFcLfe ||
                            next.tenBit != cur.tenBit;
        if (!reopen && next.buffering == cur.buffering && next.deactivate == cur.deactivate)
            return;
        config_ = next;
        if (reopen)
            settingsChanged_ = true;
    }
    {
        std::lock_guard lock(pictureMutex_);
        // Waiting pictures were queued under the old settings. Dropping them and the time base
        // makes the next buffered take start a new 100 ms delay.
        recycleQueueLocked();
        playBaseUs_ = -1;
    }
    wake_.notify_all();
}

LiveDeckLinkConfig LiveDeckLinkSourceWin::settings() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

void LiveDeckLinkSourceWin::setError(const std::string& text)
{
    std::lock_guard lock(statusMutex_);
    error_ = text;
}

// Needs pictureMutex_ held. The pixel buffers move to spare_ so that onVideoFrame can reuse their
// memory instead of allocating for each picture.
void LiveDeckLinkSourceWin::recycleQueueLocked()
{
    for (auto& frame : queue_)
        spare_.push_back(std::move(frame.pixels));
    queue_.clear();
    trimSpareLocked();
}

void LiveDeckLinkSourceWin::trimSpareLocked()
{
    // Caps the idle memory at three buffers; a 1920 × 1080 picture takes 1920 * 1080 * 4 =
    // 8,294,400 bytes.
    while (spare_.size() > 3)
        spare_.pop_back();
}

bool LiveDeckLinkSourceWin::waitForChange()
{
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a change made while the thread was busy ends the
    // wait at once. The flag is left set here; captureLoop clears it when it copies the settings.
    return wake_.wait_for(lock, retry_, [this] { return stop_ || settingsChanged_; });
}

// Each pass of the outer loop is one attempt to open the device, and the inner loop watches an
// open one until settings change, stop is asked or frames cease. The pool is made before the first
// open and stopped after the last close, because onVideoFrame uses it while streams run.
void LiveDeckLinkSourceWin::captureLoop()
{
    dev_.pool = std::make_unique<RowConversionPool>();
    for (;;) {
        LiveDeckLinkConfig s;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                break;
            s = config_;
            // Cleared under the same lock as the copy: a change that comes later sets it again and
            // cuts the next wait short.
            settingsChanged_ = false;
        }
        // Leaving the inner loop keeps the device open, so it is closed here before the next open.
        // On the first pass there is no input and the card calls are skipped.
        closeDevice();
        if (!openDevice(s)) {
            // The result does not matter here, since both outcomes go back to the top, where stop_
            // and the settings are read afresh.
            waitForChange();
            continue;
        }
        for (;;) {
            if (waitForChange())
                break;
            // Tested once per retry_, so the reopen comes at the first check past the limit: with
            // the default 2000 ms wait and 3000 ms limit, a card silent since opening passes at 2
            // s and is reopened at 4 s.
            if (clockMs() - lastFrameMs_.load() > silenceMs_) {
                std::fprintf(stderr, "[LiveDeckLink] %s: no frames for 3 s \xe2\x80\x94 reopening\n", key_.c_str());
                {
                    std::lock_guard lock(pictureMutex_);
                    recycleQueueLocked();
                    // A zero size with a new sequence makes takePicture report that the picture is
                    // gone, rather than leaving the last one standing.
                    current_.width = 0;
                    current_.height = 0;
                    ++sequence_;
                }
                setError("This device stopped sending. Check that it is connected.");
                break;
            }
        }
    }
    closeDevice();
    dev_.pool->stop();
}

// Runs on the capture thread and returns true only with streams started. Each failure sets an
// error text for status(), and those after the input was obtained go through closeDevice, so the
// next attempt starts from nothing.
bool LiveDeckLinkSourceWin::openDevice(const LiveDeckLinkConfig& s)
{
    dev_.settings = s;
    if (!system_->available()) {
        // With no driver at all the issue text may be empty; a window naming a card must
        // still say why it shows nothing.
        const std::string issue = describeDeckLinkDriverIssue(*system_);
        setError(issue.empty() ? "This device is not connected." : issue);
        return false;
    }
    dev_.device = findDeckLinkByKey(*system_, s.deviceKey);
    if (!dev_.device) {
        setError("This device is not connected.");
        return false;
    }
    dev_.input = dev_.device->input();
    if (!dev_.input) {
        setError("This device cannot capture.");
        closeDevice();
        return false;
    }
    bool autoDetect = false;
    int64_t maxChannels = 2;
    if (auto attributes = dev_.device->attributes()) {
        // A card that does not report its attributes is taken to have no format detection and two
        // sound channels.
        autoDetect = attributes->formatDetection.value_or(false);
        maxChannels = attributes->maxAudioChannels.value_or(2);
    }
    if (dev_.device->hasConfiguration()) {
        // Zero or less means no choice was made, and the card's own connection setting is left as
        // it is.
        if (s.videoConnection > 0)
            dev_.device->setConfigValue(kCardConfigVideoInputConnection, s.videoConnection);
        if (s.audioConnection > 0)
            dev_.device->setConfigValue(kCardConfigAudioInputConnection, s.audioConnection);
    }
    const auto modes = dev_.input->displayModes();
    int32_t mode = s.displayMode;
    // Detection is used only if the user fixed no mode. The first mode that takes 8-bit YUV is
    // then just a starting point, and formatChanged moves to the real one; without detection that
    // first mode is what gets captured.
    const bool autoMode = mode == 0 && autoDetect;
    if (mode == 0) {
        for (const auto& m : modes) {
            if (dev_.input->supportsMode(m.id, kCardFormat8BitYUV)) {
                mode = m.id;
                break;
            }
        }
        if (mode == 0) {
            setError("This device has no video mode to capture in.");
            closeDevice();
            return false;
        }
    }
    // Stays null when the chosen mode is not in the card's list; size, rate and name are then
    // published as zero or empty. It points into modes, so it must not outlive this call.
    const CaptureCardMode* modeInfo = nullptr;
    for (const auto& m : modes) {
        if (m.id == mode) {
            modeInfo = &m;
            break;
        }
    }
    int32_t pixelFormat = kCardFormat8BitYUV;
    // Under detection the input starts in 8-bit, and formatChanged goes to 10-bit once the signal
    // is known to carry it.
    if (s.tenBit && !autoMode && dev_.input->supportsMode(mode, kCardFormat10BitYUV))
        pixelFormat = kCardFormat10BitYUV;
    // Stored before the handler is set, because formatChanged compares the detected signal with
    // these two values.
    dev_.pixelFormat.store(pixelFormat);
    dev_.displayMode.store(mode);
    dev_.input->setHandler(this);

    const CardResult enabled = dev_.input->enableVideo(mode, pixelFormat, autoMode);
    if (!enabled.ok()) {
        setError(enabled.code == CardResult::AccessDenied
                     ? "This device is being used by another app."
                     : "This device could not be opened. Close other apps that use it and try again.");
        std::fprintf(stderr, "[LiveDeckLink] EnableVideoInput failed 0x%08lx\n", static_cast<unsigned long>(enabled.raw));
        closeDevice();
        return false;
    }
    int32_t audioChannels = 0;
    if (s.audioChannels > 0) {
        // The card is asked for 2 or 8 channels only: a wish for 6 becomes 8, or 2 when the card
        // offers fewer than 8. If enabling sound fails, the count stays 0 and the video goes on
        // without it.
        int32_t wanted = s.audioChannels < 3 ? 2 : 8;
        if (maxChannels < wanted)
            wanted = 2;
        if (dev_.input->enableAudio(wanted))
            audioChannels = wanted;
    }
    // Must be set before the streams start, as frameArrived uses it as the stride of the sound
    // samples and ignores sound while it is 0.
    dev_.audioChannels.store(audioChannels);

    pixelFormat_.store(pixelFormat);
    displayFlags_.store(modeInfo ? modeInfo->flags : 0);
    width_.store(modeInfo ? modeInfo->width : 0);
    height_.store(modeInfo ? modeInfo->height : 0);
    fps_.store(modeInfo ? deckLinkModeFps(*modeInfo) : 0.0);
    {
        std::lock_guard lock(statusMutex_);
        modeName_ = modeInfo ? deckLinkModeName(*modeInfo) : std::string();
        error_.clear();
    }
    if (!dev_.input->startStreams()) {
        setError("This device could not start capturing.");
        closeDevice();
        return false;
    }
    // The silence watch starts now; stamped before open is published so that whoever sees the
    // input open also sees the stamp.
    lastFrameMs_.store(clockMs());
    open_.store(true);
    int64_t inputConnection = 0;
    if (dev_.device->hasConfiguration())
        inputConnection = dev_.device->configValue(kCardConfigAudioInputConnection).value_or(0);
    std::fprintf(stderr, "[LiveDeckLink] opened %s mode=%d auto=%d 10bit=%d audio=%dch (asked %d) from input %d\n",
                 key_.c_str(), mode, autoMode ? 1 : 0, pixelFormat == kCardFormat10BitYUV ? 1 : 0, audioChannels,
                 s.audioChannels, static_cast<int>(inputConnection));
    return true;
}

// Streams stop and the handler is removed before the input is released, so the order matters.
// Waiting pictures and sound are dropped, but current_ and sequence_ are left alone, so takers
// keep the last picture across a reopen.
void LiveDeckLinkSourceWin::closeDevice()
{
    if (dev_.input) {
        dev_.input->stopStreams();
        dev_.input->setHandler(nullptr);
        dev_.input->disableVideo();
        dev_.input->disableAudio();
    }
    dev_.input.reset();
    dev_.device.reset();
    dev_.audioChannels.store(0);
    open_.store(false);
    signal_.store(false);
    {
        std::lock_guard lock(pictureMutex_);
        recycleQueueLocked();
        playBaseUs_ = -1;
    }
    clearSound();
}

// Called by the card when it detects a signal. If mode or pixel format differ from what is
// enabled, the input is switched while paused; the published size, rate and name are refreshed
// either way.
void LiveDeckLinkSourceWin::formatChanged(const CaptureCardMode& mode, uint32_t detectedFlags)
{
    int32_t format = kCardFormat8BitYUV;
    if (detectedFlags & kCardDetectedRGB444)
        format = kCardFormat8BitBGRA;
    else if (dev_.settings.tenBit && (detectedFlags & kCardDetected10BitDepth))
        format = kCardFormat10BitYUV;
    const bool switched = mode.id != dev_.displayMode.load() || format != dev_.pixelFormat.load();
    if (switched) {
        auto& input = *dev_.input;
        input.pauseStreams();
        // The last argument keeps detection on, so that later signal changes are reported too.
        CardResult result = input.enableVideo(mode.id, format, true);
        // Each preferred format has one fallback: 10-bit YUV drops to 8-bit YUV, and BGRA to ARGB.
        // format is updated along with it, so what is stored below is the format last tried.
        if (!result.ok() && format == kCardFormat10BitYUV) {
            format = kCardFormat8BitYUV;
            result = input.enableVideo(mode.id, format, true);
        } else if (!result.ok() && format == kCardFormat8BitBGRA) {
            format = kCardFormat8BitARGB;
            result = input.enableVideo(mode.id, format, true);
        }
        if (!result.ok()) {
            std::fprintf(stderr, "[LiveDeckLink] %s: cannot capture this signal (0x%08lx)\n", key_.c_str(),
                         static_cast<unsigned long>(result.raw));
            setError("This signal format is not supported by this device.");
        }
        input.flushStreams();
        input.startStreams();
        dev_.pixelFormat.store(format);
        dev_.displayMode.store(mode.id);
    }
    pixelFormat_.store(format);
    displayFlags_.store(mode.flags);
    width_.store(mode.width);
    height_.store(mode.height);
    fps_.store(deckLinkModeFps(mode));
    {
        std::lock_guard lock(statusMutex_);
        modeName_ = deckLinkModeName(mode);
    }
    if (switched) {
        {
            std::lock_guard lock(pictureMutex_);
            recycleQueueLocked();
            // Stream times from before the switch must not be mixed with new ones, so the base is
            // taken again from the first picture of the new mode.
            playBaseUs_ = -1;
        }
        std::fprintf(stderr, "[LiveDeckLink] %s: signal is %s (%s)\n", key_.c_str(), deckLinkModeName(mode).c_str(),
                     deckLinkFormatText(format));
    }
}

void LiveDeckLinkSourceWin::frameArrived(const CaptureCardVideoFrame* frame, const CaptureCardAudioPacket* audio)
{
    if (frame)
        onVideoFrame(*frame);
    // Either pointer may be null, so picture and sound are handled independently.
    const int32_t channels = dev_.audioChannels.load();
    if (audio && channels > 0)
        onAudioPacket(audio->samples, audio->frames, channels);
}

void LiveDeckLinkSourceWin::onVideoFrame(const CaptureCardVideoFrame& frame)
{
    const int64_t now = clockMs();
    // Stamped before the signal test: a card that keeps sending frames marked as having no source
    // is still alive and must not be reopened by the silence watch.
    lastFrameMs_.store(now);
    if ((frame.flags & kCardFrameHasNoInputSource) || !frame.bytes || frame.width < 1 || frame.height < 1) {
        // exchange is true only on the change from signal to none, so sequence_ rises once per
        // loss and not with each empty frame.
        if (signal_.exchange(false)) {
            std::lock_guard lock(pictureMutex_);
            recycleQueueLocked();
            current_.width = 0;
            current_.height = 0;
            ++sequence_;
            playBaseUs_ = -1;
        }
        return;
    }
    signal_.store(true);
    if (now - lastTakeMs_.load() > 1000)
        return; // nobody takes pictures: converting would only burn time
    const LiveDeckLinkConfig s = settings();
    std::vector<uint8_t> buffer;
    {
        std::lock_guard lock(pictureMutex_);
        // The lock covers just the buffer exchange. Resizing and converting run outside it, so
        // takePicture is not held up by a conversion.
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    buffer.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    const int32_t format = frame.pixelFormat;
    if (format == kCardFormat8BitBGRA || format == kCardFormat8BitARGB) {
        convertRgbRows(frame.bytes, frame.rowBytes, frame.width, frame.height, format,
                       deckLinkRgbByteTable(s.colorRange), buffer.data());
    } else if (format == kCardFormat8BitYUV || format == kCardFormat10BitYUV) {
        const bool tenBit = format == kCardFormat10BitYUV;
        // Must be done before the pool starts, because the row jobs all read the same tables.
        dev_.tables.prepare(tenBit ? 10 : 8, deckLinkMatrixFor(s.colorSpace, displayFlags_.load(), frame.height),
                            s.colorRange == 2);
        uint8_t* out = buffer.data();
        // The jobs use the card's frame and write through out into buffer, which is moved into the
        // queue below, so run must not return until all rows are done. Each job writes only rows
        // first up to end.
        dev_.pool->run(frame.height, [&](int32_t first, int32_t end) {
            if (tenBit)
                convertV210Rows(frame.bytes, frame.rowBytes, frame.width, out, dev_.tables, first, end);
            else
                convertUyvyRows(frame.bytes, frame.rowBytes, frame.width, out, dev_.tables, first, end);
        });
    } else {
        std::lock_guard lock(pictureMutex_);
        spare_.push_back(std::move(buffer));
        trimSpareLocked();
        return;
    }
    std::lock_guard lock(pictureMutex_);
    if (s.buffering) {
        // At most eight pictures wait. A ninth pushes out the oldest and clears the base, so that
        // playout is timed again from the new front. Without buffering only the newest picture is
        // kept.
        if (queue_.size() >= 8) {
            spare_.push_back(std::move(queue_.front().pixels));
            queue_.pop_front();
            playBaseUs_ = -1;
        }
    } else {
        recycleQueueLocked();
    }
    queue_.push_back({std::move(buffer), frame.width, frame.height, frame.streamTimeUs});
    trimSpareLocked();
}

// Moves the newest due picture into current_ and copies it out if the caller's sequence is behind.
// current_ is kept, so several callers, each with its own sequence, can get the same picture.
bool LiveDeckLinkSourceWin::takePicture(uint64_t& sequence, std::vector<uint8_t>& pixels, int32_t& width,
                                        int32_t& height)
{
    lastTakeMs_.store(clockMs());
    const bool buffering = settings().buffering;
    std::lock_guard lock(pictureMutex_);
    // Counts the queued pictures whose time has come; the last of them is shown and the earlier
    // ones are skipped.
    size_t due = 0;
    if (!queue_.empty()) {
        if (!buffering) {
            due = queue_.size();
        } else {
            const int64_t now = clockUs();
            if (playBaseUs_ < 0) {
                // Ties stream time to the local clock with a 100 ms delay. With a front at
                // 5,000,000 and now at 20,000,000, clockBaseUs_ is 20,100,000, and a picture
                // stamped 5,040,000 falls due at 20,140,000.
                playBaseUs_ = queue_.front().streamTimeUs;
                clockBaseUs_ = now + 100000;
            }
            for (size_t i = 0; i < queue_.size(); ++i) {
                if (queue_[i].streamTimeUs - playBaseUs_ + clockBaseUs_ <= now)
                    due = i + 1;
            }
            // Applies when even the newest picture is over 300 ms late. That picture is still
            // shown now, and the next take with pictures waiting sets a new base.
            if (due == queue_.size() && due > 1 &&
                now - (queue_.back().streamTimeUs - playBaseUs_ + clockBaseUs_) > 300000)
                playBaseUs_ = -1; // far behind: start afresh rather than rush through old pictures
        }
    }
    if (due > 0) {
        if (!current_.pixels.empty())
            spare_.push_back(std::move(current_.pixels));
        for (size_t i = 0; i + 1 < due; ++i)
            spare_.push_back(std::move(queue_[i].pixels));
        current_ = std::move(queue_[due - 1]);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(due));
        ++sequence_;
        trimSpareLocked();
    }
    if (sequence_ == sequence)
        return false;
    sequence = sequence_;
    width = current_.width;
    height = current_.height;
    if (width > 0 && height > 0)
        pixels.assign(current_.pixels.begin(), current_.pixels.begin() + static_cast<std::ptrdiff_t>(width) * height * 4);
    return true;
}

bool LiveDeckLinkSourceWin::takePreview(uint64_t& sequence, int32_t boxWidth, int32_t boxHeight,
                                        std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    std::vector<uint8_t> scratch;
    int32_t w = 0, h = 0;
    if (!takePicture(sequence, scratch, w, h))
        return false;
    if (w < 1 || h < 1) {
        pixels.clear();
        width = 0;
        height = 0;
        return true;
    }
    // The tighter side decides: 1920 × 1080 in a 480 × 480 box gives min(0.25, 0.444, 1) = 0.25,
    // hence 480 × 270, and output column 1 reads source column 4. The floor of 1 below keeps a
    // very thin picture from vanishing.
    const double scale = std::min({static_cast<double>(boxWidth) / w, static_cast<double>(boxHeight) / h, 1.0});
    const int32_t outW = std::max(1, static_cast<int32_t>(scale * w));
    const int32_t outH = std::max(1, static_cast<int32_t>(scale * h));
    pixels.resize(static_cast<size_t>(outW) * outH * 4);
    for (int32_t i = 0; i < outH; ++i) {
        const int64_t sy = static_cast<int64_t>(h) * i / outH;
        for (int32_t j = 0; j < outW; ++j) {
            const int64_t sx = static_cast<int64_t>(w) * j / outW;
            std::memcpy(&pixels[(static_cast<size_t>(i) * outW + j) * 4], &scratch[(sy * w + sx) * 4], 4);
        }
    }
    width = outW;
    height = outH;
    return true;
}

size_t LiveDeckLinkSourceWin::queuedPictures() const
{
    std::lock_guard lock(pictureMutex_);
    return queue_.size();
}

void LiveDeckLinkSourceWin::status(DeckLinkPreviewStatus& out) const
{
    out.open = open_.load();
    out.signal = out.open && signal_.load();
    out.width = width_.load();
    out.height = height_.load();
    out.fps = fps_.load();
    out.pixelFormat = deckLinkFormatText(pixelFormat_.load());
    std::lock_guard lock(statusMutex_);
    out.modeName = modeName_;
    out.error = error_;
}

void LiveDeckLinkSourceWin::clearSound()
{
    std::lock_guard lock(soundMutex_);
    ring_.clear();
    // readPos_ is the fraction of a frame already played at the front of ring_, so it has no
    // meaning once the ring is emptied.
    readPos_ = 0.0;
}

size_t LiveDeckLinkSourceWin::bufferedAudioFrames() const
{
    std::lock_guard lock(soundMutex_);
    return ring_.size() / 2;
}

// Folds a packet to stereo and appends it to the ring, provided the desk is pulling. The mixing
// happens before soundMutex_ is taken, which keeps pullAudio's wait short.
void LiveDeckLinkSourceWin::onAudioPacket(const int32_t* samples, int32_t frames, int32_t channels)
{
    if (frames <= 0 || !samples || channels <= 0)
        return;
    // Divides by 2^31, so full-scale negative becomes exactly -1.0.
    constexpr float kScale = 1.0f / 2147483648.0f;
    const int64_t total = static_cast<int64_t>(frames) * channels;
    // A sparse peak for the log line: every fourth value is enough to show whether sound is
    // present.
    for (int64_t i = 0; i < total; i += 4)
        soundPeak_ = std::max(soundPeak_, std::fabs(static_cast<float>(samples[i]) * kScale));
    ++soundPackets_;

    const int64_t now = clockMs();
    const bool pulling = now - lastPullMs_.load() <= kDeckLinkPullGraceMs;
    if (now - soundLastLogMs_ >= 5000) {
        std::fprintf(stderr, "[LiveDeckLink] %s: audio %d packets, %dch, peak %.3f, desk %s (dropped %d)\n",
                     key_.c_str(), soundPackets_, channels, static_cast<double>(soundPeak_),
                     pulling ? "pulling" : "NOT pulling", soundDropped_);
        soundLastLogMs_ = now;
        soundPackets_ = 0;
        soundPeak_ = 0.0f;
        soundDropped_ = 0;
    }
    if (!pulling) {
        // Nobody takes the sound: keep nothing, so a desk that comes back starts in step.
        ++soundDropped_;
        clearSound();
        return;
    }

    int32_t layout = 2;
    bool swap = false;
    {
        std::lock_guard lock(mutex_);
        layout = config_.audioChannels;
        swap = config_.swapFcLfe;
    }
    // Limits the copy to the eight slots of c. Slots the packet lacks stay 0, so a two-channel
    // packet comes out as plain stereo in any layout.
    const int32_t used = std::min(channels, 8);
    // With the swap on, the centre is read from the fourth slot instead of the third.
    const bool swapped = swap && channels >= 4 && (layout == 5 || layout == 6 || layout == 8);
    std::vector<float> folded(static_cast<size_t>(frames) * 2);
    for (int32_t f = 0; f < frames; ++f) {
        float c[8] = {};
        const int32_t* frame = samples + static_cast<int64_t>(f) * channels;
        for (int32_t ch = 0; ch < used; ++ch)
            c[ch] = static_cast<float>(frame[ch]) * kScale;
        const float centre = 0.7071f * (swapped ? c[3] : c[2]);
        const float lfeSlot = swapped ? c[2] : c[3];
        float l = c[0], r = c[1];
        // Layout 6 with front left 0.5, centre 0.2 and fifth channel 0.2 gives 0.5 + 0.1414 +
        // 0.1414 = 0.783 on the left. The fourth slot is mixed in for layout 4 only, and layouts
        // not listed keep just the front pair.
        switch (layout) {
        case 4:
            l += centre + 0.5f * lfeSlot;
            r += centre + 0.5f * lfeSlot;
            break;
        case 5:
            l += centre + 0.5f * c[4];
            r += centre + 0.5f * c[4];
            break;
        case 6:
            l += centre + 0.7071f * c[4];
            r += centre + 0.7071f * c[5];
            break;
        case 8:
            l += centre + 0.7071f * (c[4] + c[6]);
            r += centre + 0.7071f * (c[5] + c[7]);
            break;
        default:
            break;
        }
        folded[2 * f] = l;
        folded[2 * f + 1] = r;
    }

    std::lock_guard lock(soundMutex_);
    ring_.insert(ring_.end(), folded.begin(), folded.end());
    if (ring_.size() > kDeckLinkRingFloats) {
        // Keeps the newest second. Both the ring and the limit hold an even number of floats, so
        // left and right stay paired.
        ring_.erase(ring_.begin(), ring_.end() - kDeckLinkRingFloats);
        readPos_ = 0.0;
    }
}

void LiveDeckLinkSourceWin::pullAudio(float* out, int32_t frames)
{
    // Stamped before the arguments are checked, so even an empty pull marks the desk as present.
    lastPullMs_.store(clockMs());
    if (!out || frames <= 0)
        return;
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    bool buffering = false;
    {
        std::lock_guard lock(mutex_);
        buffering = config_.buffering;
    }
    // Stereo frames to hold in reserve: 1920 is 40 ms at 48 kHz, and 6720 is 140 ms, which adds
    // the 100 ms that buffered pictures are held back.
    const int64_t target = buffering ? 6720 : 1920;

    std::lock_guard lock(soundMutex_);
    int64_t n = static_cast<int64_t>(ring_.size() / 2);
    if (n == 0)
        return;
    // More than 250 ms over the target is too much to absorb by speed, so the oldest sound is cut:
    // unbuffered, 15000 waiting frames drop to 1920.
    if (n > target + 12000) {
        ring_.erase(ring_.begin(), ring_.begin() + (n - target) * 2);
        readPos_ = 0.0;
        n = target;
    }
    // Small speed changes pull the fill level back as the card's and the desk's clocks drift
    // apart. Unbuffered, above 2880 frames it reads 0.3 % faster, below 1440 it reads 0.3 %
    // slower, and in between at normal speed.
    const double rate = n > target + 960 ? 1.003 : (n < target - 480 ? 0.997 : 1.0);
    double pos = readPos_;
    for (int32_t j = 0; j < frames; ++j) {
        const int64_t k = static_cast<int64_t>(pos);
        // Interpolation needs the following frame too, so the last frame stays in the ring for the
        // next pull.
        if (k + 1 >= n)
            break;
        const float t = static_cast<float>(pos - static_cast<double>(k));
        for (int ch = 0; ch < 2; ++ch) {
            const float a = ring_[2 * k + ch];
            const float b = ring_[2 * (k + 1) + ch];
            out[2 * j + ch] = a + (b - a) * t;
        }
        pos += rate;
    }
    // Whole frames leave the ring and the fraction carries over: 480 frames at 1.003 from position
    // 0 end at 481.44, so 481 are erased and 0.44 is kept. The min matters because the last step
    // can carry pos just past n.
    const int64_t consumed = std::min<int64_t>(n, static_cast<int64_t>(pos));
    ring_.erase(ring_.begin(), ring_.begin() + consumed * 2);
    readPos_ = pos - static_cast<double>(consumed);
}

} // namespace tarnwicklive
