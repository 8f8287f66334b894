/*
 * Plays the driver's side of capture cards from tables, with a test thread standing in for the
 * hardware. Calls from the code under test change recorded state or a queue; the test's calls send
 * frames, format changes and completions back through the installed handler. Inputs and outputs
 * both use two mutexes: lock_ for the recorded state, and deliveryLock_, held across a handler
 * call so that the handler can't be swapped while it runs. Where both are needed, deliveryLock_ is
 * taken first.
 */
#include "fake_capture_cards.h"

using namespace tarnwicklive;

namespace livetest {

// The rate is a fraction so that uneven rates stay exact: 30000 over 1001 is about 29.97 frames a
// second. A null name leaves mode.name at its default.
CaptureCardMode fakeCardMode(int32_t id, const char* name, int32_t width, int32_t height, int64_t frameDuration,
                             int64_t timeScale, uint32_t flags)
{
    CaptureCardMode mode;
    mode.id = id;
    if (name)
        mode.name = name;
    mode.width = width;
    mode.height = height;
    mode.frameDuration = frameDuration;
    mode.timeScale = timeScale;
    mode.flags = flags;
    return mode;
}

bool FakeCardInput::supportsMode(int32_t mode, int32_t pixelFormat)
{
    std::lock_guard guard(lock_);
    // Refusals are checked before the table, so refuse() can withdraw a format that the spec
    // lists.
    if (refused_.count(pixelFormat))
        return false;
    if (spec_.inputSupports.empty())
        return pixelFormat == kCardFormat8BitYUV;
    return spec_.inputSupports.count({mode, pixelFormat}) > 0;
}

void FakeCardInput::setHandler(CaptureCardInputHandler* handler)
{
    // Waits for a callback in progress, so after setHandler(nullptr) returns the old handler is no
    // longer called and may be destroyed. Calling this from inside a callback would lock the same
    // mutex twice.
    std::lock_guard delivery(deliveryLock_);
    handler_ = handler;
}

CardResult FakeCardInput::enableVideo(int32_t mode, int32_t pixelFormat, bool detectFormat)
{
    std::unique_lock guard(lock_);
    waiting_ = hold_;
    // The wait gives up lock_, so holdEnable(), state() and enableWaiting() still work from
    // another thread. The attempt is counted once the hold ends, even if it then fails; a failure
    // leaves the recorded mode and format as they were.
    released_.wait(guard, [this] { return !hold_; });
    waiting_ = false;
    ++state_.enables;
    if (!spec_.enableVideoResult.ok())
        return spec_.enableVideoResult;
    if (refused_.count(pixelFormat))
        return {CardResult::Failed, 0x80004005u};
    state_.mode = mode;
    state_.pixelFormat = pixelFormat;
    state_.detect = detectFormat;
    return {};
}

bool FakeCardInput::enableAudio(int32_t channels)
{
    std::lock_guard guard(lock_);
    if (!spec_.audioResult)
        return false;
    state_.audioChannels = channels;
    return true;
}

void FakeCardInput::disableVideo()
{
    std::lock_guard guard(lock_);
    state_.mode = 0;
}

void FakeCardInput::disableAudio()
{
    std::lock_guard guard(lock_);
    state_.audioChannels = 0;
}

bool FakeCardInput::startStreams()
{
    std::lock_guard guard(lock_);
    // Counts attempts, so with startResult false it still rises while started stays false.
    ++state_.starts;
    state_.started = spec_.startResult;
    return spec_.startResult;
}

void FakeCardInput::stopStreams()
{
    std::lock_guard guard(lock_);
    state_.started = false;
}

bool FakeCardInput::deliver(const CaptureCardVideoFrame* frame, const CaptureCardAudioPacket* audio)
{
    std::lock_guard delivery(deliveryLock_);
    if (!handler_)
        return false;
    handler_->frameArrived(frame, audio);
    return true;
}

bool FakeCardInput::changeFormat(const CaptureCardMode& mode, uint32_t detectedFlags)
{
    // lock_ is free during the callback, so the handler may answer a format change with
    // enableVideo() on this same thread.
    std::lock_guard delivery(deliveryLock_);
    if (!handler_)
        return false;
    handler_->formatChanged(mode, detectedFlags);
    return true;
}

void FakeCardInput::holdEnable(bool hold)
{
    {
        std::lock_guard guard(lock_);
        hold_ = hold;
    }
    released_.notify_all();
}

bool FakeCardInput::enableWaiting() const
{
    std::lock_guard guard(lock_);
    return waiting_;
}

void FakeCardInput::refuse(int32_t pixelFormat)
{
    std::lock_guard guard(lock_);
    refused_.insert(pixelFormat);
}

FakeCardInput::State FakeCardInput::state() const
{
    std::lock_guard guard(lock_);
    return state_;
}

bool FakeCardOutput::supportsMode(int32_t mode, int32_t pixelFormat, bool keying)
{
    // With an empty table a keyed request is turned down even in 8-bit YUV; keying has to be
    // listed as a triple.
    if (spec_.outputSupports.empty())
        return pixelFormat == kCardFormat8BitYUV && !keying;
    return spec_.outputSupports.count({mode, pixelFormat, keying}) > 0;
}

void FakeCardOutput::setHandler(CaptureCardOutputHandler* handler)
{
    std::lock_guard delivery(deliveryLock_);
    handler_ = handler;
}

CardResult FakeCardOutput::enableVideo(int32_t)
{
    return spec_.enableOutputResult;
}

void FakeCardOutput::disableVideo()
{
    std::lock_guard guard(lock_);
    queue_.clear();
}

std::shared_ptr<CaptureCardOutputFrame> FakeCardOutput::createFrame(int32_t width, int32_t height, int32_t rowBytes,
                                                                    int32_t pixelFormat)
{
    auto frame = std::make_shared<CaptureCardOutputFrame>();
    frame->width = width;
    frame->height = height;
    frame->rowBytes = rowBytes;
    frame->pixelFormat = pixelFormat;
    // Filled with 0xEE and not zero, so bytes the caller left unwritten can be told from written
    // black or silence. The cast widens before multiplying: 5120 bytes by 720 rows makes 3686400.
    frame->bytes.assign(static_cast<size_t>(rowBytes) * height, 0xEE);
    return frame;
}

bool FakeCardOutput::scheduleFrame(CaptureCardOutputFrame& frame, int64_t time, int64_t, int64_t)
{
    std::lock_guard guard(lock_);
    // Stores the frame's address without sharing ownership, so the caller must keep the frame
    // alive until it is completed or the queue is cleared. Duration and time scale are ignored;
    // time is recorded as given.
    queue_.push_back({&frame, time});
    frameTimes_.push_back(time);
    last_ = &frame;
    return true;
}

bool FakeCardOutput::scheduleAudio(const int16_t* samples, int64_t frames, int64_t streamTime)
{
    std::lock_guard guard(lock_);
    // Two interleaved channels, so 960 frames copy 1920 samples. The copy lets the caller reuse
    // its buffer at once.
    sound_.push_back({frames, streamTime, std::vector<int16_t>(samples, samples + frames * 2)});
    return true;
}

std::optional<int64_t> FakeCardOutput::scheduledStreamTime(int64_t)
{
    const int64_t time = streamTime_.load();
    // Zero is a valid time; a negative one, as at the start, means no time is known yet.
    if (time < 0)
        return std::nullopt;
    return time;
}

bool FakeCardOutput::startPlayback(int64_t)
{
    std::lock_guard guard(lock_);
    playing_ = true;
    return true;
}

void FakeCardOutput::stopPlayback()
{
    std::lock_guard guard(lock_);
    playing_ = false;
}

void FakeCardOutput::enableKeyer(bool external)
{
    std::lock_guard guard(lock_);
    keyer_ = external ? 2 : 1;
}

void FakeCardOutput::disableKeyer()
{
    std::lock_guard guard(lock_);
    keyer_ = 0;
}

bool FakeCardOutput::completeNext(int32_t result)
{
    std::lock_guard delivery(deliveryLock_);
    Scheduled next;
    {
        std::lock_guard guard(lock_);
        if (!handler_ || queue_.empty())
            return false;
        next = queue_.front();
        queue_.pop_front();
    }
    // lock_ was released above, so the handler can schedule the frame again from inside this
    // callback without a deadlock.
    handler_->frameCompleted(*next.frame, result);
    return true;
}

std::vector<int64_t> FakeCardOutput::frameTimes() const
{
    std::lock_guard guard(lock_);
    return frameTimes_;
}

std::vector<FakeCardOutput::SoundBlock> FakeCardOutput::soundBlocks() const
{
    std::lock_guard guard(lock_);
    return sound_;
}

CaptureCardOutputFrame FakeCardOutput::lastScheduledFrame() const
{
    std::lock_guard guard(lock_);
    // Copies the frame as it is now, not as it was when scheduled. last_ outlives completion and
    // disableVideo(), so the frame itself must still exist.
    return last_ ? *last_ : CaptureCardOutputFrame{};
}

bool FakeCardOutput::playing() const
{
    std::lock_guard guard(lock_);
    return playing_;
}

int FakeCardOutput::keyerState() const
{
    std::lock_guard guard(lock_);
    return keyer_;
}

FakeCardDevice::FakeCardDevice(FakeCardSpec spec) : spec_(std::move(spec))
{
    // Input and output copy the spec here, so a later setConfigValue() reaches the device's copy
    // alone.
    if (spec_.canCapture)
        input_ = std::make_shared<FakeCardInput>(spec_);
    if (spec_.canPlay)
        output_ = std::make_shared<FakeCardOutput>(spec_);
}

std::optional<int64_t> FakeCardDevice::configValue(int32_t item)
{
    std::lock_guard guard(lock_);
    auto it = spec_.config.find(item);
    if (it == spec_.config.end())
        return std::nullopt;
    return it->second;
}

bool FakeCardDevice::setConfigValue(int32_t item, int64_t value)
{
    std::lock_guard guard(lock_);
    spec_.config[item] = value;
    return true;
}

std::shared_ptr<CaptureCardInput> FakeCardDevice::input()
{
    // Counted even when the card can't capture and the result is null.
    ++inputRequests_;
    return input_;
}

std::shared_ptr<CaptureCardOutput> FakeCardDevice::output()
{
    return output_;
}

FakeCaptureCards::FakeCaptureCards(std::vector<FakeCardSpec> specs, int64_t version) : version_(version)
{
    for (auto& spec : specs)
        devices_.push_back(std::make_shared<FakeCardDevice>(std::move(spec)));
}

std::vector<std::shared_ptr<CaptureCardDevice>> FakeCaptureCards::devices()
{
    return {devices_.begin(), devices_.end()};
}

} // namespace livetest
