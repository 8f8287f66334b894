// The audio desk under ThreadSanitizer: the desk thread mixes while other threads change
// its windows, peers, gains and delays, push microphone sound, read the monitor feed and
// ask for the level report, as the engine's threads and the devices do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mix_desk.h"
#include "live/audio/live_mix_peer.h"
#include "live/engine/live_mix_desk_port.h"

using namespace tarnwicklive;

namespace {

// Stands in for a remote guest. The id is written only in the constructor, so the compose thread
// can hand the same two peers to the desk again and again without changing them.
class TsanDeskPeer final : public LiveMixPeer {
public:
    explicit TsanDeskPeer(std::string id) : id_(std::move(id)) {}
    std::string id() const override { return id_; }
    void pullSound(float* samples, int32_t frames) override
    {
        // Two floats per frame, so 480 frames fill 960 floats; the caller's buffer must hold that
        // many.
        std::fill(samples, samples + size_t(frames) * 2, 0.1f);
    }

private:
    std::string id_;
};

// An engine clip behind the port's sound finder.
class TsanDeskClip final : public LiveClipSource {
public:
    bool open(const std::vector<std::string>&, bool) override { return true; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
    bool ended() const override { return false; }
    void pullAudio(float* samples, int32_t frames) override
    {
        std::fill(samples, samples + size_t(frames) * 2, 0.1f);
    }
};

// A microphone whose periods go through the port's sink.
class TsanDeskMic final : public LiveMicPort {
public:
    bool start(int32_t) override { return true; }
    void stop() override {}
    void setMuted(bool) override {}
    bool hasSamples() const override { return true; }
    // Plain store with no lock, and the capture thread later calls sink_ directly, so the sink has
    // to be in place before that thread starts.
    void setSampleSink(SampleSink sink) override { sink_ = std::move(sink); }
    SampleSink sink_;
};

} // namespace

// The two expectations at the end check only that mixing went on and then stopped. Data races are
// reported by ThreadSanitizer itself while the four threads overlap.
TEST(LiveMixDeskTsan, ConfigurationDevicesAndReportsWhileTheDeskMixes)
{
    LiveMixDeskPort port;
    LiveMixDesk& desk = port.desk();
    // Atomic because the stream sink increments it while the test thread polls it.
    std::atomic<int> blocks{0};
    port.setStreamSink([&](const float*, int32_t) { ++blocks; });
    desk.setBlockCallback([](const float*, int32_t) {});
    // Only "clip:2" gets a clip, a new one per call; any other key returns a Sound with no clip
    // set.
    port.setSoundFinder([](const std::string& key, int32_t) {
        LiveDeskPort::Sound sound;
        if (key == "clip:2")
            sound.clip = std::make_shared<TsanDeskClip>();
        return sound;
    });
    TsanDeskMic hostMic;
    port.setMicCapture(&hostMic);
    port.start();
    desk.monitorMaster = true;
    std::atomic<bool> done{false};
    auto mic = std::make_shared<LiveExtraMicWin>(0);

    std::thread compose([&] {
        auto a = std::make_shared<TsanDeskPeer>("a1");
        auto ip = std::make_shared<TsanDeskPeer>("ip7");
        // The differing periods mix the settings: gain cycles through 0, 0.5 and 1.0, window delay
        // through 0, 10, 20 and 30, desk delay through 0, 20 and 40.
        for (int i = 0; !done.load(); ++i) {
            desk.setPeers({a, ip});
            desk.attachGuest(1, ip, "ip7", true, i % 2 == 0);
            port.attachSource(2, "clip:2", true, false);
            desk.setWindowGain(2, float(i % 3) * 0.5f);
            desk.setWindowDelayMs(2, (i % 4) * 10);
            desk.setDelayMs((i % 3) * 20);
            // Passes 0, 5, 10 and so on leave window 2 out of the list just after attaching it;
            // the next pass attaches it again.
            if (i % 5 == 0)
                port.keepOnly({1});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread calls([&] {
        for (int i = 0; !done.load(); ++i) {
            desk.setPeerListen("a1", i % 2 == 0);
            desk.setPeerMuted("ip7", i % 3 == 0);
            desk.setCallsBus(true, i % 2 == 0, true, 1.0f);
            // Even passes hand over nullptr and odd ones the mic, while the capture thread keeps
            // pushing into the same object either way.
            desk.setExtraMicCapture(0, i % 2 ? mic : nullptr);
            desk.setExtraMicRouting(0, true, true);
            desk.micToMonitor = i % 2 == 0;
            (void)desk.diagnostics();
            (void)desk.micDead();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::thread capture([&] {
        // 441 mono samples at 44100 Hz last 10 ms, matching the sleep between pushes.
        const std::vector<float> chunk(441, 0.2f);
        while (!done.load()) {
            hostMic.sink_(chunk.data(), 441, 44100, 1);
            mic->pushSamples(chunk.data(), 441, 44100, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::thread device([&] {
        std::vector<float> out(480 * 2);
        while (!done.load()) {
            desk.pullDeviceAudio(out.data(), 480);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Ends at 25 blocks, or after 2000 sleeps, about 20 seconds, so a stalled desk fails the count
    // below instead of hanging the test.
    for (int waited = 0; waited < 20000 && blocks.load() < 25; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Must come before the joins, since each thread loops until it sees this flag.
    done = true;
    compose.join();
    calls.join();
    capture.join();
    device.join();
    // Stopped only after the joins, so no thread is still calling the port, the desk or the mic
    // sink during shutdown.
    port.stop();
    EXPECT_GE(blocks.load(), 25);
    EXPECT_FALSE(desk.running());
}
