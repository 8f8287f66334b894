// Device and audio controls over the device fakes: the own camera and its fallback, the
// microphone, extra microphones, the monitor, gains by tag, the lists, the sound engine
// settings and the device generation that voids tasks posted before a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "compose_thread.h"
#include "desk_level.h"
#include "live/audio/live_mix_desk.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/live_mix_desk_port.h"
#include "live/sources/live_music_source_win.h"
#include "live_fakes.h"
#include "support/spawned_process.h"
#include "tone_clip.h"
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace tarnwicklive;

namespace {

// Runs the engine's device and sound controls against a fake source factory and compares the lines
// the fakes log with the exact lines that each step should cause. The rig owns factory and engine.
// Work reaches the devices through the engine's camera and audio queues, so a test drains these
// first and then cuts the log at a position it holds itself; that way a comparison covers just the
// step before it. Desk lines are cut the same way but without a drain. The last test puts the real
// desk behind the engine and measures the mixed samples instead of log lines.
struct DeviceRig {
    std::shared_ptr<livetest::FakeSourceFactory> factory = std::make_shared<livetest::FakeSourceFactory>();
    LiveEngineWin engine;

    DeviceRig()
    {
        // The same set fails cameras and extra microphones: 2 serves the camera fallback and 9 the
        // extra microphone that does not start. It must be filled before a test opens a device.
        factory->failingDevices = {2, 9};
        engine.setSourceFactory(factory);
        engine.startWaitPolls = 3000;
    }
    bool start()
    {
        LivePreviewConfig config;
        config.width = 320;
        config.height = 180;
        return engine.StartPreview(config);
    }
    // Every task posted to the queue so far has run.
    static void drain(LiveTaskQueue& queue)
    {
        // The marker is posted last, so once it has run the tasks posted earlier are over. The
        // wait is bounded: 1000 polls of 5 ms, about 5 s.
        std::atomic<bool> done{false};
        queue.post([&] { done = true; });
        for (int i = 0; i < 1000 && !done.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Returns the device lines added since `seen` and moves `seen` to the end of the log, so a
    // second call with nothing new gives an empty list. Both queues are drained first; without
    // that a line could turn up in the comparison of a later step.
    std::vector<std::string> devicesSince(size_t& seen)
    {
        drain(engine.cameraQueue());
        drain(engine.audioQueue());
        const auto all = factory->deviceLog();
        // The clamp keeps the start inside the log. With `seen` 5 and a log of 3 lines the result
        // is empty and `seen` becomes 3.
        std::vector<std::string> fresh(all.begin() + long(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }
    // Does not drain, so it shows what the desk was told up to this call. A test that expects a
    // desk line from a queued task has to drain that queue itself.
    std::vector<std::string> deskSince(size_t& seen)
    {
        const auto all = factory->deskLog();
        std::vector<std::string> fresh(all.begin() + long(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(LiveDevices, TheOwnCameraOpensSwitchesAndFallsBack)
{
    DeviceRig rig;
    size_t seen = 0;
    // Before the preview the camera controls do nothing.
    rig.engine.SetCameraDevice(3);
    // The 3 asked for above is dropped, not kept for later: the first enable after the start opens
    // camera 0.
    EXPECT_EQ(rig.engine.cameraIndex.load(), 0);
    EXPECT_FALSE(rig.engine.RestartCamera());
    EXPECT_FALSE(rig.engine.RetryMic());

    ASSERT_TRUE(rig.start());
    rig.devicesSince(seen); // the microphone's start
    rig.engine.SetCameraEnabled(true);
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"camera start 0"}));
    EXPECT_TRUE(rig.engine.cameraRunning.load());
    EXPECT_TRUE(rig.engine.cameraFlipV.load());

    // The steps build on each other, each beginning on the camera the one before left open. The
    // last asks for 2, which is in failingDevices: the attempt is logged as a start of its own,
    // then 1 is started again, and the index ends at 1 with the camera running.
    const struct {
        int32_t asked;
        Lines devices;
        int32_t index;
    } steps[] = {
        {-5, {}, 0},                                                      // becomes 0: the current one
        {1, {"camera stop", "camera start 1"}, 1},                        // reopened on the new device
        {2, {"camera stop", "camera start 2", "camera start 1"}, 1},      // 2 fails: back to 1
    };
    for (const auto& step : steps) {
        rig.engine.SetCameraDevice(step.asked);
        EXPECT_EQ(rig.devicesSince(seen), step.devices) << step.asked;
        EXPECT_EQ(rig.engine.cameraIndex.load(), step.index);
        EXPECT_TRUE(rig.engine.cameraRunning.load());
    }

    rig.engine.SetCameraEnabled(false);
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"camera stop"}));
    rig.engine.SwitchCamera(false); // off: the index is only stored
    EXPECT_EQ(rig.devicesSince(seen), Lines{});
    // The index was 1 after the table, so 0 shows that the switch was stored. The enable below
    // then opens 0 without a stop line, because no camera was open.
    EXPECT_EQ(rig.engine.cameraIndex.load(), 0);
    rig.engine.SetCameraEnabled(true);
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"camera start 0"}));
    EXPECT_TRUE(rig.engine.RestartCamera());
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"camera stop", "camera start 0"}));
    EXPECT_NE(rig.engine.Status().find("\"camera\":true"), std::string::npos);

    rig.engine.StopLive();
    EXPECT_FALSE(rig.engine.cameraRunning.load());
    EXPECT_FALSE(rig.engine.RestartCamera());
}

TEST(LiveDevices, AFailingCameraLeavesItsErrorText)
{
    DeviceRig rig;
    // Replaces the rig's set of 2 and 9, so that the camera which frontCamera selects, index 1, is
    // the one that fails.
    rig.factory->failingDevices = {1};
    rig.engine.setSourceFactory(rig.factory);
    LivePreviewConfig config;
    config.width = 320;
    config.height = 180;
    config.frontCamera = true;
    ASSERT_TRUE(rig.engine.StartPreview(config));
    EXPECT_EQ(rig.engine.cameraIndex.load(), 1);
    rig.engine.SetCameraEnabled(true);
    DeviceRig::drain(rig.engine.cameraQueue());
    EXPECT_FALSE(rig.engine.cameraRunning.load());
    // The preview itself started, so this text comes from the camera task. No camera ran before
    // it, so there is none to fall back to and cameraRunning stays false.
    EXPECT_EQ(rig.engine.previewError(), "camera 1 is busy");
}

TEST(LiveDevices, MicrophoneListsNamesAndTheBitrate)
{
    DeviceRig rig;
    std::string text;
    // A finished list is handed over once: false before one was asked for, true after the queue
    // has made it, false again when it is taken a second time.
    EXPECT_FALSE(rig.engine.AvailableMicsResult(text));
    rig.engine.AvailableMicsAsync();
    rig.engine.AvailableCamerasAsync();
    // Both lists are made on the asset queue, so one drain covers the two requests.
    DeviceRig::drain(rig.engine.assetQueue());
    ASSERT_TRUE(rig.engine.AvailableMicsResult(text));
    EXPECT_EQ(text, "-1|Automatic\n0|Desk mic\n1|Line in|2"); // a line feed in a name is a blank
    EXPECT_FALSE(rig.engine.AvailableMicsResult(text));
    ASSERT_TRUE(rig.engine.AvailableCamerasResult(text));
    EXPECT_EQ(text, "0|Front cam\n1|Back cam");

    EXPECT_EQ(rig.engine.CurrentMic(), "Automatic");
    rig.engine.SetMicSource(0);
    EXPECT_EQ(rig.engine.CurrentMic(), "Desk mic");
    rig.engine.SetMicSource(7);
    // Id 7 is not in the list, so a general name is given. The id is still kept: the preview below
    // starts microphone 7.
    EXPECT_EQ(rig.engine.CurrentMic(), "Microphone");

    // Bits per second become whole kilobits with the rest dropped, so 128500 gives 128. Zero and
    // negative rates end at 128 too.
    const struct {
        int64_t bps;
        int32_t kbps;
    } rates[] = {{96000, 96}, {128500, 128}, {0, 128}, {-1, 128}, {320000, 320}};
    for (const auto& r : rates) {
        rig.engine.SetAudioBitrate(r.bps);
        EXPECT_EQ(rig.engine.audioBitrateKbps.load(), r.kbps) << r.bps;
    }

    // The microphone starts with the preview on the chosen id; muting reaches it at once.
    size_t seen = 0;
    rig.engine.SetMicMuted(true);
    ASSERT_TRUE(rig.start());
    // The mute comes before the start, so the microphone does not open with its sound on. `seen`
    // is 0 here, so this is the whole device log so far.
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"mic muted 1", "mic start 7"}));
    rig.engine.SetMicMuted(false);
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"mic muted 0"}));
    rig.engine.SetMicSource(0);
    // A new id on a running microphone reopens it: the mute state is passed on first, then the old
    // device stops and the new one starts. RetryMic below gives the same three lines with the id
    // unchanged.
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"mic muted 0", "mic stop", "mic start 0"}));
    EXPECT_TRUE(rig.engine.RetryMic());
    EXPECT_EQ(rig.devicesSince(seen), (Lines{"mic muted 0", "mic stop", "mic start 0"}));
}

TEST(LiveDevices, ExtraMicsMonitorAndGainsByTag)
{
    DeviceRig rig;
    size_t devices = 0, desk = 0;
    rig.engine.SetExtraMic(0, 5, true, false, 1.0); // before the preview: routing only
    EXPECT_EQ(rig.deskSince(desk), (Lines{"extraRouting 0 1 0"}));
    EXPECT_EQ(rig.devicesSince(devices), Lines{});

    ASSERT_TRUE(rig.start());
    rig.devicesSince(devices);
    rig.deskSince(desk);
    // Slots run from 0 to 2. A slot on either side of that range opens no device.
    rig.engine.SetExtraMic(3, 5, true, false, 1.0);
    rig.engine.SetExtraMic(-1, 5, true, false, 1.0);
    EXPECT_EQ(rig.devicesSince(devices), Lines{});
    // The order of the rows matters. Gains are held to 0..2, so 5.0 is logged as 2 and -1.0 as 0.
    // Device 5 already runs in slot 0 and is not started twice, while 9 never ran and so is
    // started again on the same request. Device -2 means none: the last row stops the 6 that the
    // second row opened in slot 1.
    const struct {
        int32_t slot, device;
        double gain;
        Lines devices;
        int32_t recorded;
    } steps[] = {
        {0, 5, 5.0, {"extra start 5 gain 2.000000"}, 5},
        {1, 6, -1.0, {"extra start 6 gain 0.000000"}, 6},
        {0, 5, 0.5, {}, 5},                                 // same device: gain and routing only
        {2, 9, 1.0, {"extra start 9 gain 1.000000"}, 9},     // fails, the device is noted
        {2, 9, 1.0, {"extra start 9 gain 1.000000"}, 9},     // and tried again
        {1, -2, 1.0, {"extra stop 6"}, -2},
    };
    for (const auto& s : steps) {
        rig.engine.SetExtraMic(s.slot, s.device, true, false, s.gain);
        EXPECT_EQ(rig.devicesSince(devices), s.devices) << s.slot << " " << s.device;
        EXPECT_EQ(rig.engine.extraMicDevice(s.slot), s.recorded);
    }

    rig.engine.SetMonitorAudio(true);
    EXPECT_EQ(rig.devicesSince(devices), (Lines{"monitor start"}));
    EXPECT_TRUE(rig.engine.monitorRunning());
    rig.engine.SetMonitorAudio(false);
    EXPECT_EQ(rig.devicesSince(devices), (Lines{"monitor stop"}));

    // Throws away the routing lines the table above caused, so the first gain row is compared with
    // its own line alone.
    rig.deskSince(desk);
    // The microphone's gain of 3 passes unchanged, while a window's gain of 5 is held to 2. A
    // window tag is read as a leading number: " -4x" gives -4, but no digits, or a number too
    // large for 32 bits such as 99999999999, sends nothing. A guest tag may have an empty id. A
    // gain that is not a number and an unknown kind of tag are dropped.
    const struct {
        const char* tag;
        double gain;
        Lines desk;
    } gains[] = {
        {"mic", 3.0, {"micGain 3.000000"}},
        {"mic", std::nan(""), {}},
        {"guest:", 0.5, {"guestGain '' 0.500000"}},
        {"guest:g1", 0.25, {"guestGain 'g1' 0.250000"}},
        {"win:", 0.5, {}},
        {"win:abc", 0.5, {}},
        {"win: -4x", 0.7, {"gain -4 0.700000"}},
        {"win:12", 5.0, {"gain 12 2.000000"}},
        {"win:99999999999", 0.5, {}},
        {"cam:1", 0.5, {}},
    };
    for (const auto& g : gains) {
        rig.engine.SetSourceGain(g.tag, g.gain);
        EXPECT_EQ(rig.deskSince(desk), g.desk) << g.tag;
    }
    rig.engine.SetTalkback(false);
    rig.engine.SetMicToGuests(true);
    rig.engine.SetCallsBus(true, true, false, 0.5);
    // The second line is still 0 although SetMicToGuests asked for true: talkback being off wins.
    // The three switches of the calls bus are logged as digits, so true, true, false reads 110.
    EXPECT_EQ(rig.deskSince(desk), (Lines{"hostMicToGuests 0", "hostMicToGuests 0", "calls 110 0.500000"}));
    EXPECT_EQ(rig.engine.SourceLevels(), "mic=0.250000|micdead=0");

    // Stopping ends every device; the monitor had been switched off already.
    rig.engine.StopLive();
    const Lines stopped = rig.devicesSince(devices);
    // Looks for one line instead of comparing the list, so the other lines of the stop and their
    // order stay open. Slot 0 still held device 5 from the table.
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), "extra stop 5"), stopped.end());
    EXPECT_EQ(rig.engine.extraMicDevice(0), -2);

    LiveEngineWin previewEngine;
    previewEngine.preview = true;
    previewEngine.setSourceFactory(rig.factory);
    previewEngine.SetMonitorAudio(true);
    previewEngine.SetExtraMic(0, 5, true, true, 1.0);
    // devicesSince drains the rig's own engine, not this one, so this queue has to be drained
    // here. The factory is shared, so a device this engine opened would show in the same log.
    DeviceRig::drain(previewEngine.audioQueue());
    EXPECT_EQ(rig.devicesSince(devices), Lines{});
}

// The desk's music bed: a gain that is not a number leaves the gain as it was, while the
// loop it came with still applies.
TEST(LiveDevices, SceneMusicKeepsItsGainWhenTheGainIsNotANumber)
{
    DeviceRig rig;
    ASSERT_TRUE(rig.start());
    livetest::onComposeThread(rig.engine, [&] {
        rig.engine.SetScene(R"({"sceneId":"A","audios":[{"id":"bed","path":"bed.mp3"}],"windows":[]})");
        rig.engine.ApplyPendingScene();
    });
    size_t desk = 0;
    rig.deskSince(desk);
    rig.engine.UpdateSceneAudio("bed", 0.6, false);
    rig.engine.UpdateSceneAudio("bed", std::nan(""), true);
    livetest::onComposeThread(rig.engine, [] {});
    // Two calls but one line: the gain that is not a number never reached the desk.
    EXPECT_EQ(rig.deskSince(desk), (Lines{"gain -1100 0.600000"}));
    livetest::onComposeThread(rig.engine, [&] {
        // The assertions guard the reads below them: a failed ASSERT leaves this lambda at once,
        // before an absent entry or source is used.
        ASSERT_EQ(rig.engine.sceneMusic.size(), 1u);
        ASSERT_TRUE(rig.engine.sceneMusic[0].source);
        EXPECT_DOUBLE_EQ(rig.engine.sceneMusic[0].source->gain.load(), 0.6);
        EXPECT_TRUE(rig.engine.sceneMusic[0].source->loop.load());
    });
}

TEST(LiveDevices, ATaskPostedBeforeAStopDoesNothing)
{
    DeviceRig rig;
    ASSERT_TRUE(rig.start());
    size_t seen = 0;
    rig.devicesSince(seen);
    std::atomic<bool> release{false};
    // Holds the audio queue, so the tasks that the next two calls post are still waiting when the
    // stop comes. StopLive has to return while the queue is held, because `release` is set after
    // it.
    rig.engine.audioQueue().post([&] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    rig.engine.SetExtraMic(0, 6, true, true, 1.0);
    rig.engine.RetryMic();
    rig.engine.StopLive();
    release = true;
    const Lines after = rig.devicesSince(seen);
    // Counts starts only, since the stop logs lines of its own. One start would mean that a
    // waiting task opened a device on a stopped engine.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& l) { return l.find("start") != std::string::npos; }),
              0);
}

TEST(LiveDevices, SoundEngineWordsAndDiagnostics)
{
    DeviceRig rig;
    // Names that are not sound engines here, and the empty one, become "auto". Buffers of 0, 30
    // and 60 ms are kept, while 45 and -1 become 20.
    const struct {
        const char* word;
        int32_t buffer;
        const char* stored;
        int32_t bufferStored;
    } words[] = {
        {"wasapi", 45, "auto", 20}, {"jack", 0, "jack", 0}, {"", 60, "auto", 60}, {"DirectSound", -1, "auto", 20},
        {"pulse", 30, "pulse", 30},
    };
    for (const auto& w : words) {
        rig.engine.SetSoundEngine(w.word, w.buffer, false, "safe");
        EXPECT_EQ(rig.factory->audioBackendChoice(), w.stored) << w.word;
        EXPECT_EQ(rig.factory->monitorBufferMs(), w.bufferStored);
    }
    size_t fromStart = 0;
    EXPECT_EQ(rig.deskSince(fromStart).back(), "keepInStep 0");
    EXPECT_EQ(rig.engine.SoundDiagnostics(),
              "Sound engine: pulse (as chosen)\n\n\n\nMicrophones seen:\n  -1: Automatic\n  0: Desk mic\n  1: Line in|2\n");
    rig.engine.SetSoundEngine("auto", 20, true, "low");
}

namespace {

// Takes absolute values, so a negative half wave counts like a positive one. An empty block gives
// 0.
float deviceRigPeak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The condition is asked once more after the loop, so it can run again after it has held and must
// bear repeated calls. A timeout returns that last answer.
bool deviceRigWait(const std::function<bool()>& done, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs && !done(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

} // namespace

// The real desk behind the engine: a clip window made with a 1 kHz tone is heard on the
// monitor at its gain, and the desk controls reach the desk.
TEST(LiveDevices, TheRealDeskHearsAClipWindowAtItsGainAndTakesTheControls)
{
    const std::string folder = ::testing::TempDir() + "live_desk_tone_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string tone = folder + "/tone.mkv";
    ASSERT_TRUE(livetest::makeToneClip(tone, 20, 20000));
    DeviceRig rig;
    rig.factory->realDesk = true;
    rig.factory->realClips = true;
    rig.engine.setSourceFactory(rig.factory);
    ASSERT_TRUE(rig.start()) << rig.engine.previewError();
    // The cast gives null for a desk of another type, and the assertion then ends the test before
    // the port is used.
    auto* port = dynamic_cast<LiveMixDeskPort*>(rig.engine.desk());
    ASSERT_NE(port, nullptr);
    LiveMixDesk& desk = port->desk();
    EXPECT_TRUE(desk.running());
    // Silences the microphone, so the peak measured below comes from the clip alone.
    rig.engine.SetSourceGain("mic", 0.0);

    rig.engine.SetScene(R"({"sceneId":"T","windows":[{"win":1,"type":"video","x":0,"y":0,"w":1,"h":1,"clips":[")" +
                        tone + R"("],"audioOn":true,"monitorOn":true,"gain":0.5}]})");
    ASSERT_TRUE(deviceRigWait([&] { return desk.windowView(1).sound; }, 10000));
    EXPECT_FLOAT_EQ(desk.windowGain(1), 0.5f);
    rig.engine.SetMonitorAudio(true);
    // The switch is carried out on the audio queue; without the drain the flag could be read too
    // early.
    DeviceRig::drain(rig.engine.audioQueue());
    EXPECT_TRUE(desk.monitorMaster.load());

    // What the monitor device reads: the tone (amplitude 0.25) at half gain.
    std::vector<float> block(480 * 2);
    // The test plays the monitor device and pulls blocks of 480 stereo frames itself. Blocks read
    // before the clip's sound arrives are below 0.1 and are passed over, for at most 500 rounds.
    float peak = 0.0f;
    for (int i = 0; i < 500 && peak < 0.1f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rig.engine.desk()->pullDeviceAudio(block.data(), 480);
        peak = std::max(peak, deviceRigPeak(block));
    }
    // 0.25 times the gain 0.5 is 0.125. The tolerance allows 0.121 to 0.129, so a tone at full
    // gain, or one mixed in twice, would fail.
    EXPECT_NEAR(peak, 0.125f, 0.004f);
    EXPECT_GT(livetest::deskLevel(rig.engine.SourceLevels(), "win:1"), 0.03) << rig.engine.SourceLevels();

    // Muted: the window leaves the stream and the monitor.
    rig.engine.SetWindowAudioEnabled(1, false);
    EXPECT_FALSE(desk.windowView(1).stream);
    // Read on while the feed plays out what it holds, until a tenth of a second is silent.
    float after = 1.0f;
    // Starts from 1 so that the loop runs at least once. `after` is cleared for each round of ten
    // blocks, so a single sounding block costs another round and only ten silent ones in a row end
    // it.
    for (int i = 0; i < 500 && after > 0.0f; ++i) {
        after = 0.0f;
        for (int k = 0; k < 10; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            rig.engine.desk()->pullDeviceAudio(block.data(), 480);
            after = std::max(after, deviceRigPeak(block));
        }
    }
    EXPECT_EQ(after, 0.0f);
    EXPECT_TRUE(deviceRigWait([&] { return livetest::deskLevel(rig.engine.SourceLevels(), "win:1") == 0.0; }));

    // The engine's controls land on the desk.
    const struct {
        const char* what;
        std::function<void()> act;
        std::function<bool()> holds;
    } controls[] = {
        {"mic gain", [&] { rig.engine.SetSourceGain("mic", 1.5); }, [&] { return desk.micGain.load() == 1.5; }},
        {"mic to monitor", [&] { rig.engine.SetMicMonitor(true); }, [&] { return desk.micToMonitor.load(); }},
        {"talkback off", [&] { rig.engine.SetTalkback(false); }, [&] { return !desk.micToGuests.load(); }},
        {"talkback on", [&] { rig.engine.SetTalkback(true); }, [&] { return desk.micToGuests.load(); }},
        {"keep in step off", [&] { rig.engine.SetSoundEngine("auto", 20, false, "safe"); },
         [&] { return !desk.micTimingCorrection.load(); }},
        {"window gain by tag", [&] { rig.engine.SetSourceGain("win:1", 0.25); },
         [&] { return desk.windowGain(1) == 0.25f; }},
        {"window monitor", [&] { rig.engine.SetWindowMonitor(1, false); }, [&] { return !desk.windowView(1).monitor; }},
        {"extra mic slot", [&] { rig.engine.SetExtraMic(1, 5, true, false, 1.0); DeviceRig::drain(rig.engine.audioQueue()); },
         [&] { return livetest::deskLevel(rig.engine.SourceLevels(), "mic3") == 0.0; }},
        {"monitor off", [&] { rig.engine.SetMonitorAudio(false); DeviceRig::drain(rig.engine.audioQueue()); },
         [&] { return !desk.monitorMaster.load(); }},
    };
    for (const auto& c : controls) {
        c.act();
        EXPECT_TRUE(c.holds()) << c.what;
    }
    rig.engine.SetSoundEngine("auto", 20, true, "safe");
    rig.engine.StopLive();
    // The reference is still used after the stop, so StopLive has to stop the desk without
    // destroying it.
    EXPECT_FALSE(desk.running());
    std::filesystem::remove_all(folder);
}
