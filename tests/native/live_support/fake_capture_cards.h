/*
 * Declares a driver whose cards are described by FakeCardSpec values: FakeCaptureCards builds one
 * device for each spec, and the device builds an input, an output, both or neither. The code under
 * test works through the tarnwicklive interfaces, while the test reaches the same objects through
 * device(), fakeInput() and fakeOutput(). Specs are copied down at construction, so behaviour is
 * settled up front except for what the test-side setters change. Handlers are raw pointers and
 * must be uninstalled before they are destroyed.
 */
#pragma once
// A capture-card driver for tests: devices described by a table, inputs that deliver what a
// test thread hands them (frames, sound packets, format changes) and outputs whose scheduled
// frames a test thread completes.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "live/capture/capture_card_device.h"

namespace livetest {

// Describes one card and the answers it gives. The defaults make a card that captures but doesn't
// play, with no modes listed, so a test fills in what it needs.
struct FakeCardSpec {
    // An empty optional is passed on as it is, which is how a card without a readable name is set
    // up.
    std::optional<std::string> displayName = std::string("Fake card");
    std::optional<std::string> modelName = std::string("Fake model");
    std::optional<tarnwicklive::CaptureCardAttributes> attributes = tarnwicklive::CaptureCardAttributes{};
    bool configuration = true;
    // Starting values by item; an item missing here reads as no value until setConfigValue() adds
    // it.
    std::map<int32_t, int64_t> config;

    bool canCapture = true;
    std::vector<tarnwicklive::CaptureCardMode> inputModes;
    // (mode, pixel format) pairs the input can do; empty: every mode in 8-bit YUV.
    std::set<std::pair<int32_t, int32_t>> inputSupports;
    // Returned as it stands unless ok(); when it is ok, a refused pixel format can still fail the
    // call.
    tarnwicklive::CardResult enableVideoResult;
    bool startResult = true;
    bool audioResult = true;

    bool canPlay = false;
    std::vector<tarnwicklive::CaptureCardMode> outputModes;
    // (mode, pixel format, keying) the output can do; empty: every mode in 8-bit YUV, unkeyed.
    std::set<std::tuple<int32_t, int32_t, bool>> outputSupports;
    bool keyer = false;
    tarnwicklive::CardResult enableOutputResult;
};

// Capture side of a card. It does no work on a thread of its own: callbacks run inside deliver()
// and changeFormat(), on the caller's thread, whether or not the streams were started.
class FakeCardInput : public tarnwicklive::CaptureCardInput {
public:
    explicit FakeCardInput(const FakeCardSpec& spec) : spec_(spec) {}

    std::vector<tarnwicklive::CaptureCardMode> displayModes() override { return spec_.inputModes; }
    bool supportsMode(int32_t mode, int32_t pixelFormat) override;
    void setHandler(tarnwicklive::CaptureCardInputHandler* handler) override;
    tarnwicklive::CardResult enableVideo(int32_t mode, int32_t pixelFormat, bool detectFormat) override;
    bool enableAudio(int32_t channels) override;
    void disableVideo() override;
    void disableAudio() override;
    bool startStreams() override;
    void stopStreams() override;
    void pauseStreams() override {}
    void flushStreams() override {}

    // Test side: each returns false when no handler is installed (nothing delivered).
    bool deliver(const tarnwicklive::CaptureCardVideoFrame* frame, const tarnwicklive::CaptureCardAudioPacket* audio);
    bool changeFormat(const tarnwicklive::CaptureCardMode& mode, uint32_t detectedFlags);

    // Refuse (mode, format) pairs from now on.
    void refuse(int32_t pixelFormat);
    // While held, enableVideo waits (an open that hangs in the driver).
    void holdEnable(bool hold);
    // True while a call sits in a held enableVideo(), so a test can wait for the hang to begin
    // before acting on it.
    bool enableWaiting() const;

    // A snapshot of what the code under test asked for. Disabling video or sound puts the mode or
    // channel count back to 0, but the two counters keep rising.
    struct State {
        int32_t mode = 0;
        int32_t pixelFormat = 0;
        bool detect = false;
        int32_t audioChannels = 0;
        bool started = false;
        int enables = 0;
        int starts = 0;
    };
    State state() const;

private:
    FakeCardSpec spec_;
    // Guards everything below except handler_, which belongs to deliveryLock_.
    mutable std::mutex lock_;
    std::mutex deliveryLock_;
    tarnwicklive::CaptureCardInputHandler* handler_ = nullptr;
    State state_;
    std::set<int32_t> refused_;
    std::condition_variable released_;
    // Both flags change under lock_. hold_ is the test's wish and the condition that released_
    // waits on; waiting_ reports that a call is held by it.
    bool hold_ = false;
    bool waiting_ = false;
};

// Playback side of a card. Scheduled frames stay queued, oldest first, until completeNext() or
// disableVideo() removes them; no clock drives them, and playing() is a mere record that doesn't
// gate scheduling.
class FakeCardOutput : public tarnwicklive::CaptureCardOutput {
public:
    explicit FakeCardOutput(const FakeCardSpec& spec) : spec_(spec) {}

    std::vector<tarnwicklive::CaptureCardMode> displayModes() override { return spec_.outputModes; }
    bool supportsMode(int32_t mode, int32_t pixelFormat, bool keying) override;
    void setHandler(tarnwicklive::CaptureCardOutputHandler* handler) override;
    tarnwicklive::CardResult enableVideo(int32_t mode) override;
    bool enableAudio() override { return true; }
    void disableVideo() override;
    void disableAudio() override {}
    std::shared_ptr<tarnwicklive::CaptureCardOutputFrame> createFrame(int32_t width, int32_t height, int32_t rowBytes,
                                                                      int32_t pixelFormat) override;
    bool scheduleFrame(tarnwicklive::CaptureCardOutputFrame& frame, int64_t time, int64_t duration,
                       int64_t timeScale) override;
    bool scheduleAudio(const int16_t* samples, int64_t frames, int64_t streamTime) override;
    std::optional<int64_t> scheduledStreamTime(int64_t timeScale) override;
    bool startPlayback(int64_t timeScale) override;
    void stopPlayback() override;
    bool hasKeyer() override { return spec_.keyer; }
    void enableKeyer(bool external) override;
    void setKeyLevel(int32_t) override {}
    void disableKeyer() override;

    // Test side: completes the oldest scheduled frame with result; false when none is scheduled
    // or no handler is installed.
    bool completeNext(int32_t result);
    // In the units the test expects back, since scheduledStreamTime() ignores the time scale it is
    // asked for.
    void setStreamTime(int64_t time) { streamTime_ = time; }

    // Doesn't own the frame; whoever scheduled it keeps it alive.
    struct Scheduled {
        tarnwicklive::CaptureCardOutputFrame* frame = nullptr;
        int64_t time = 0;
    };
    // frames counts stereo pairs, so samples holds twice as many values.
    struct SoundBlock {
        int64_t frames = 0;
        int64_t streamTime = 0;
        std::vector<int16_t> samples;
    };
    std::vector<int64_t> frameTimes() const;
    std::vector<SoundBlock> soundBlocks() const;
    // Copy of the bytes of the frame scheduled last.
    tarnwicklive::CaptureCardOutputFrame lastScheduledFrame() const;
    bool playing() const;
    int keyerState() const; // 0 off, 1 internal, 2 external

private:
    FakeCardSpec spec_;
    mutable std::mutex lock_;
    std::mutex deliveryLock_;
    tarnwicklive::CaptureCardOutputHandler* handler_ = nullptr;
    std::deque<Scheduled> queue_;
    // The full history of scheduled times; unlike queue_, it isn't shortened by completion or
    // disableVideo().
    std::vector<int64_t> frameTimes_;
    std::vector<SoundBlock> sound_;
    tarnwicklive::CaptureCardOutputFrame* last_ = nullptr;
    // Atomic because a test sets it while another thread may be reading it, without taking lock_.
    std::atomic<int64_t> streamTime_{-1};
    bool playing_ = false;
    int keyer_ = 0;
};

// One card. Repeated input() or output() calls hand out the same object, so state recorded through
// one pointer is visible through the test's pointer too.
class FakeCardDevice : public tarnwicklive::CaptureCardDevice {
public:
    explicit FakeCardDevice(FakeCardSpec spec);

    std::optional<std::string> displayName() override { return spec_.displayName; }
    std::optional<std::string> modelName() override { return spec_.modelName; }
    std::optional<tarnwicklive::CaptureCardAttributes> attributes() override { return spec_.attributes; }
    bool hasConfiguration() override { return spec_.configuration; }
    std::optional<int64_t> configValue(int32_t item) override;
    bool setConfigValue(int32_t item, int64_t value) override;
    std::shared_ptr<tarnwicklive::CaptureCardInput> input() override;
    std::shared_ptr<tarnwicklive::CaptureCardOutput> output() override;

    const std::shared_ptr<FakeCardInput>& fakeInput() const { return input_; }
    const std::shared_ptr<FakeCardOutput>& fakeOutput() const { return output_; }
    int inputRequests() const { return inputRequests_.load(); }

private:
    FakeCardSpec spec_;
    // Guards spec_.config, the one part of the spec that changes after construction.
    std::mutex lock_;
    std::shared_ptr<FakeCardInput> input_;
    std::shared_ptr<FakeCardOutput> output_;
    std::atomic<int> inputRequests_{0};
};

// The root object. Its device list is fixed at construction and so needs no lock; setAvailable()
// changes the answer of available() but doesn't empty devices().
class FakeCaptureCards : public tarnwicklive::CaptureCardSystem {
public:
    explicit FakeCaptureCards(std::vector<FakeCardSpec> specs = {}, int64_t version = 0x0c090000);

    bool available() override { return available_; }
    int64_t apiVersion() override { return version_; }
    std::vector<std::shared_ptr<tarnwicklive::CaptureCardDevice>> devices() override;

    // Indexed in the order of the specs; at() throws std::out_of_range for an index past the end.
    const std::shared_ptr<FakeCardDevice>& device(size_t index) const { return devices_.at(index); }
    void setAvailable(bool available) { available_ = available; }

private:
    std::vector<std::shared_ptr<FakeCardDevice>> devices_;
    std::atomic<bool> available_{true};
    int64_t version_;
};

// A mode with a rate of timeScale / frameDuration.
tarnwicklive::CaptureCardMode fakeCardMode(int32_t id, const char* name, int32_t width, int32_t height,
                                           int64_t frameDuration = 1000, int64_t timeScale = 25000, uint32_t flags = 0);

} // namespace livetest
