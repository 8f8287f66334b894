// Microphones and the monitor output on real back ends: a private JACK server on its dummy
// driver and a private PulseAudio server with null devices, started by argument list and
// stopped (or killed) by pid. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "desk_level.h"
#include "live/audio/live_audio_backends.h"
#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mic_capture.h"
#include "live/audio/live_mix_desk.h"
#include "live/audio/live_monitor_output.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/live_mix_desk_port.h"
#include "live/engine/live_source_factory.h"
#include "support/private_pulse_server.h"
#include "support/spawned_process.h"
#include "tone_clip.h"
#include <filesystem>

using namespace tarnwicklive;

namespace {

// The standard error stream goes to a file the case reads while the threads write.
class DeviceLog {
public:
    explicit DeviceLog(const std::string& path) : path_(path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~DeviceLog()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    std::string text() const
    {
        std::fflush(stderr);
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int count(const std::string& what) const
    {
        const std::string t = text();
        int n = 0;
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1))
            ++n;
        return n;
    }
    bool waitFor(const std::string& what, int times = 1, int timeoutMs = 15000) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (count(what) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string path_;
    int saved_ = -1;
};

bool deviceWaitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A case's own folder for its servers' sockets, logs and recordings. It goes with the case,
// unless the case failed: then its logs stay for the diagnosis.
class DeviceFolder {
public:
    explicit DeviceFolder(const char* name)
        : path(::testing::TempDir() + "live_audio_" + name + "_" + std::to_string(getpid()))
    {
        std::filesystem::create_directories(path);
    }
    ~DeviceFolder()
    {
        if (::testing::Test::HasFailure())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    DeviceFolder(const DeviceFolder&) = delete;
    DeviceFolder& operator=(const DeviceFolder&) = delete;

    const std::string path;
};

// No server of any kind for this process.
void noSoundServers(const std::string& folder)
{
    ::setenv("PULSE_SERVER", ("unix:" + folder + "/no-such-socket").c_str(), 1);
    ::setenv("JACK_DEFAULT_SERVER", ("tarnwick_none_" + std::to_string(getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
}

// Every task posted to the queue so far has run.
void deviceDrain(LiveTaskQueue& queue)
{
    std::atomic<bool> done{false};
    queue.post([&] { done = true; });
    deviceWaitUntil([&] { return done.load(); });
}

bool startDeviceEngine(LiveEngineWin& engine)
{
    engine.startWaitPolls = 3000;
    LivePreviewConfig config;
    config.width = 320;
    config.height = 180;
    return engine.StartPreview(config);
}

} // namespace

TEST(LiveAudioDevices, WithoutAnyServerTheMonitorWaitsAndNoMicrophoneOpens)
{
    const DeviceFolder place("none");
    const std::string& folder = place.path;
    noSoundServers(folder);
    setAudioBackend("");
    EXPECT_EQ(audioBackendSetting(), "auto");
    setAudioBackend("WASAPI"); // a word of another system: the automatic order
    EXPECT_EQ(audioBackendOrder(), (std::vector<std::string>{"pulse", "alsa", "jack"}));
    setAudioBackend("jack");
    EXPECT_EQ(audioBackendOrder(), (std::vector<std::string>{"jack"}));
    setAudioBackend("auto");
    if (listMicrophones().size() > 1)
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(formatDeviceList(listMicrophones()), "-1|Automatic");
    EXPECT_EQ(micStatusText(), "microphone: not opened");
    EXPECT_EQ(monitorBackendName(), "");

    DeviceLog log(folder + "/stderr.log");
    LiveMonitorOutput monitor;
    EXPECT_TRUE(monitor.start([](float*, int32_t) {}));
    EXPECT_TRUE(monitor.running());
    EXPECT_EQ(monitorBackendName(), "output: waiting for a speaker or headphone (audio device list unavailable)");
    EXPECT_EQ(log.count("[LiveMon] audio device list unavailable — will keep trying"), 1);
    // Every back end tried twice and failed: one line while the retries go on, one at the end.
    EXPECT_EQ(log.count("[AudioOutputRt] No sound device could be opened"), 1);
    monitor.stop();
    EXPECT_EQ(log.count("[LiveMon] output stopped"), 1);
    EXPECT_EQ(log.count("[AudioOutputRt] No sound device could be opened: over ("), 1) << log.text();
    EXPECT_EQ(log.count("[AudioOutputRt] No sound device could be opened"), 2);

    // Out of threads: the output says so once and runs nothing.
    LiveMonitorOutput threadless;
    threadless.threadStarter = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_FALSE(threadless.start([](float*, int32_t) {}));
    EXPECT_FALSE(threadless.running());
    EXPECT_FALSE(threadless.deviceOpen());
    EXPECT_EQ(log.count("[LiveMon] output thread could not start: "), 1);
    threadless.stop();
    EXPECT_EQ(log.count("[LiveMon] output stopped"), 1) << "it never ran";

    LiveMicCapture mic;
    EXPECT_FALSE(mic.start(-1, [](const float*, int, int, int) {}));
    EXPECT_EQ(mic.error, "audio device list unavailable");
    EXPECT_FALSE(mic.running());
    EXPECT_EQ(log.count("[LiveMic] capture did NOT start (device -1): audio device list unavailable"), 1);
}

TEST(LiveAudioDevices, MonitorOnAPrivateJackServerGoesAndComesBack)
{
    if (access("/usr/bin/jackd", X_OK) != 0)
        GTEST_SKIP() << "jackd is not installed";
    const DeviceFolder place("jack");
    const std::string& folder = place.path;
    noSoundServers(folder);
    const std::string name = "tarnwick_mon_" + std::to_string(getpid());
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::vector<std::string> jackArgs{"jackd", "-n", name, "-d", "dummy", "-r", "48000", "-p", "480"};
    testsupport::SpawnedProcess jack;
    ASSERT_TRUE(jack.start(jackArgs, folder + "/jack.log"));
    setAudioBackend("jack");
    ASSERT_TRUE(deviceWaitUntil([] { return listMicrophones().size() > 1; })) << "the private JACK server did not come up";

    DeviceLog log(folder + "/stderr.log");
    std::atomic<int64_t> pulled{0};
    LiveMonitorOutput monitor;
    ASSERT_TRUE(monitor.start([&](float* samples, int32_t frames) {
        samples[0] = 0.25f;
        pulled += frames;
    }));
    EXPECT_EQ(monitorBackendName().rfind("output: JACK, ", 0), 0u) << monitorBackendName();
    ASSERT_TRUE(deviceWaitUntil([&] { return pulled.load() >= 4800; }));

    jack.kill();
    ASSERT_TRUE(log.waitFor("[LiveMon] output gone — waiting for a device")) << log.text();
    const int64_t atLoss = pulled.load();
    ASSERT_TRUE(jack.start(jackArgs, folder + "/jack.log"));
    ASSERT_TRUE(log.waitFor("[LiveMon] output back")) << log.text();
    EXPECT_TRUE(deviceWaitUntil([&] { return pulled.load() >= atLoss + 4800; }));
    monitor.stop();
    EXPECT_EQ(log.count("[LiveMon] output gone"), 1);
    EXPECT_EQ(log.count("[LiveMon] output back"), 1);
    setAudioBackend("auto");
}

TEST(LiveAudioDevices, MicrophonesOnAPrivatePulseServer)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("pulse");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    setAudioBackend("pulse");

    const std::vector<DeviceListEntry> mics = listMicrophones();
    ASSERT_GE(mics.size(), 3u);
    EXPECT_EQ(mics[0].id, -1);
    EXPECT_EQ(mics[0].name, "Automatic");
    int monitorIndex = -1, headsetIndex = -1;
    bool one = false, two = false;
    std::set<int> ids;
    for (size_t i = 1; i < mics.size(); ++i) {
        EXPECT_GT(mics[i].id, 0);
        EXPECT_TRUE(ids.insert(mics[i].id).second) << "ids are unique: " << formatDeviceList(mics);
        one = one || mics[i].name == "MicOne";
        two = two || mics[i].name == "MicTwo";
        if (mics[i].name == "Monitor of SpeakerA")
            monitorIndex = mics[i].id;
        if (mics[i].name == "Headset Hands-Free AG Audio")
            headsetIndex = mics[i].id;
    }
    EXPECT_TRUE(one && two) << formatDeviceList(mics);
    ASSERT_GE(monitorIndex, 0) << formatDeviceList(mics);
    ASSERT_GE(headsetIndex, 0) << formatDeviceList(mics);

    DeviceLog log(folder + "/stderr.log");
    const int missing = int(mics.size()) + 4;
    LiveMicCapture absent;
    EXPECT_FALSE(absent.start(missing, [](const float*, int, int, int) {}));
    EXPECT_EQ(absent.error, "the chosen microphone is not connected");
    EXPECT_EQ(log.count("[LiveMic] capture did NOT start (device " + std::to_string(missing) +
                        "): the chosen microphone is not connected"),
              1);

    // A headset's call microphone is named as one, in the log and in the status line.
    LiveMicCapture headset;
    ASSERT_TRUE(headset.start(headsetIndex, [](const float*, int, int, int) {}));
    EXPECT_EQ(log.count("[LiveMic] WARNING: \"Headset Hands-Free AG Audio\" is a Bluetooth headset's call mic"), 1);
    EXPECT_NE(micStatusText().find("\n  Note: this is a Bluetooth headset microphone."), std::string::npos);
    EXPECT_TRUE(headset.start(monitorIndex, nullptr)); // running: nothing changes
    headset.stop();

    // A tone played into the sink reaches the desk through the main microphone and an
    // extra-microphone slot through its own capture.
    const std::string tone = folder + "/tone.wav";
    ASSERT_TRUE(testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ac", "2", tone}, 20000));
    ASSERT_TRUE(pulse.play(tone));
    LiveMixDesk desk;
    std::atomic<int> rate{0};
    LiveMicCapture mic;
    ASSERT_TRUE(mic.start(monitorIndex, [&](const float* samples, int frames, int r, int channels) {
        rate = r;
        desk.pushMicAudio(samples, frames, r, channels);
    }));
    EXPECT_EQ(micStatusText().rfind("microphone: PulseAudio, \"Monitor of SpeakerA\", device ", 0), 0u)
        << micStatusText();
    auto extra = std::make_shared<LiveExtraMicWin>(monitorIndex);
    ASSERT_TRUE(extra->start());
    desk.setExtraMicCapture(0, extra);
    desk.setExtraMicRouting(0, true, false);
    ASSERT_TRUE(deviceWaitUntil([&] { return std::stod(desk.diagnostics().substr(4)) > 0.01; }, 20000))
        << desk.diagnostics();
    EXPECT_EQ(rate.load(), 48000);
    // The first periods of a new recording stream may be silent: read on until the tone shows.
    std::vector<float> block(960 * 2);
    float peak = 0.0f;
    deviceWaitUntil([&] {
        extra->pull(block.data(), 960);
        for (float v : block)
            peak = std::max(peak, std::fabs(v));
        return peak > 0.05f;
    });
    EXPECT_GT(peak, 0.05f);

    // Muted, the microphone keeps delivering, silence only.
    mic.muted = true;
    EXPECT_TRUE(deviceWaitUntil([&] { return desk.diagnostics().rfind("mic=0.000000|", 0) == 0; }));
    mic.muted = false;
    EXPECT_TRUE(deviceWaitUntil([&] { return std::stod(desk.diagnostics().substr(4)) > 0.01; }));

    // The server dies: "gone" once; a new server on the same socket: "back" once.
    pulse.kill();
    ASSERT_TRUE(log.waitFor("[LiveMic] microphone gone — waiting for it", 2)) << log.text();
    ASSERT_TRUE(pulse.start());
    ASSERT_TRUE(log.waitFor("[LiveMic] microphone back", 2, 20000)) << log.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(log.count("[LiveMic] microphone gone"), 2); // the main and the extra microphone
    EXPECT_EQ(log.count("[LiveMic] microphone back"), 2);
    extra->stop();
    mic.stop();
    EXPECT_FALSE(mic.running());
    setAudioBackend("auto");
}

// The ids the desk stores for its microphones name the device, not its place in the
// enumeration: a source that goes moves the others' places but not their ids.
TEST(LiveAudioDevices, MicrophoneIdsStayWhenAnotherSourceGoes)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("stableids");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    setAudioBackend("pulse");
    auto idOf = [](const std::vector<DeviceListEntry>& list, const std::string& name) {
        for (const DeviceListEntry& e : list)
            if (e.name == name)
                return e.id;
        return -3;
    };
    auto placeOf = [](const std::vector<DeviceListEntry>& list, const std::string& name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return int(i);
        return -1;
    };
    const std::vector<DeviceListEntry> before = listMicrophones();
    const int two = idOf(before, "MicTwo");
    ASSERT_GT(idOf(before, "MicOne"), 0) << formatDeviceList(before);
    ASSERT_GT(two, 0) << formatDeviceList(before);

    // With -n the modules load in their order from 0: the sink, then "MicOne".
    ASSERT_TRUE(testsupport::SpawnedProcess::run({"pactl", "unload-module", "1"}));
    std::vector<DeviceListEntry> after;
    ASSERT_TRUE(deviceWaitUntil([&] {
        after = listMicrophones();
        return idOf(after, "MicOne") == -3;
    })) << formatDeviceList(after);
    EXPECT_LT(placeOf(after, "MicTwo"), placeOf(before, "MicTwo")) << "its place moved";
    EXPECT_EQ(idOf(after, "MicTwo"), two) << "its id did not";

    LiveMicCapture mic;
    ASSERT_TRUE(mic.start(two, [](const float*, int, int, int) {})) << mic.error;
    EXPECT_NE(micStatusText().find("\"MicTwo\""), std::string::npos) << micStatusText();
    mic.stop();
    setAudioBackend("auto");
}

// The sound server moves the recording of a source that goes to its default source. A
// chosen microphone that is unplugged must not be replaced by another one on air: it is
// gone until that same microphone is back.
TEST(LiveAudioDevices, AChosenMicrophoneThatGoesIsWaitedForNotReplaced)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("chosengoes");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    setAudioBackend("pulse");
    int two = -3;
    for (const DeviceListEntry& e : listMicrophones())
        if (e.name == "MicTwo")
            two = e.id;
    ASSERT_GT(two, 0);

    const DeviceLog log(folder + "/stderr.txt");
    std::atomic<int> blocks{0};
    LiveMicCapture mic;
    ASSERT_TRUE(mic.start(two, [&](const float*, int, int, int) { ++blocks; })) << mic.error;
    ASSERT_TRUE(deviceWaitUntil([&] { return blocks.load() > 0; }));
    // With -n the modules load in their order from 0: the sink, "MicOne", then "MicTwo".
    ASSERT_TRUE(testsupport::SpawnedProcess::run({"pactl", "unload-module", "2"}));
    EXPECT_TRUE(log.waitFor("[LiveMic] microphone gone — waiting for it", 1, 5000)) << log.text();
    const int whenGone = blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(blocks.load(), whenGone) << "another source is heard in its place";

    ASSERT_TRUE(testsupport::SpawnedProcess::run(
        {"pactl", "load-module", "module-null-source", "source_name=mic2", "description=MicTwo"}));
    EXPECT_TRUE(log.waitFor("[LiveMic] microphone back", 1, 5000)) << log.text();
    EXPECT_NE(micStatusText().find("\"MicTwo\""), std::string::npos) << micStatusText();
    EXPECT_EQ(log.count("[LiveMic] microphone gone"), 1);
    mic.stop();
    setAudioBackend("auto");
}

TEST(LiveAudioDevices, MicrophoneOnJackOpensAtTheServersOwnRate)
{
    if (access("/usr/bin/jackd", X_OK) != 0)
        GTEST_SKIP() << "jackd is not installed";
    const DeviceFolder place("jackmic");
    const std::string& folder = place.path;
    noSoundServers(folder);
    const std::string name = "tarnwick_mic_" + std::to_string(getpid());
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    testsupport::SpawnedProcess jack;
    ASSERT_TRUE(jack.start({"jackd", "-n", name, "-d", "dummy", "-r", "44100", "-p", "441"}, folder + "/jack.log"));
    setAudioBackend("jack");
    ASSERT_TRUE(deviceWaitUntil([] { return listMicrophones().size() > 1; })) << "the private JACK server did not come up";

    // JACK refuses 48 kHz here: the capture opens at 44.1 kHz and says so with every period,
    // and the desk converts it.
    LiveMixDesk desk;
    desk.micTimingCorrection = false;
    std::atomic<int> rate{0}, channels{0};
    LiveMicCapture mic;
    ASSERT_TRUE(mic.start(-1, [&](const float* samples, int frames, int r, int c) {
        rate = r;
        channels = c;
        desk.pushMicAudio(samples, frames, r, c);
    })) << mic.error;
    ASSERT_TRUE(deviceWaitUntil([&] { return rate.load() != 0; }));
    EXPECT_EQ(rate.load(), 44100);
    EXPECT_EQ(channels.load(), 2);
    EXPECT_EQ(micStatusText().rfind("microphone: JACK, ", 0), 0u) << micStatusText();
    EXPECT_TRUE(deviceWaitUntil([&] { return desk.micBufferedSamples() >= 2 * 960; }));
    mic.stop();
    setAudioBackend("auto");
}

// The engine's standard factory makes the real devices. Without any sound server each one
// fails the way its own part says, and the desk runs on.
TEST(LiveAudioDevices, TheStandardFactorysDevicesFailCleanlyWithoutASoundServer)
{
    const DeviceFolder place("factory");
    const std::string& folder = place.path;
    noSoundServers(folder);
    setAudioBackend("auto");
    if (listMicrophones().size() > 1)
        GTEST_SKIP() << "this machine has a sound card";
    const std::shared_ptr<LiveSourceFactory> factory = LiveSourceFactory::standard();
    DeviceLog log(folder + "/stderr.log");

    const std::unique_ptr<LiveMicPort> mic = factory->makeMicCapture();
    ASSERT_NE(mic, nullptr);
    EXPECT_FALSE(mic->start(-1));
    EXPECT_FALSE(mic->hasSamples());
    EXPECT_EQ(log.count("[LiveMic] capture did NOT start (device -1): audio device list unavailable"), 1);
    const std::shared_ptr<LiveExtraMicPort> extra = factory->makeExtraMic(0);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(extra->start());
    EXPECT_EQ(extra->errorText(), "audio device list unavailable");
    EXPECT_NE(extra->deskCapture(), nullptr);
    const std::unique_ptr<LiveMonitorPort> monitor = factory->makeMonitorOutput();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->start([](float*, int32_t) {}));
    EXPECT_TRUE(monitor->running());
    EXPECT_EQ(factory->monitorOpenLine(), "output: waiting for a speaker or headphone (audio device list unavailable)");
    monitor->stop();
    EXPECT_FALSE(monitor->running());
    EXPECT_EQ(formatDeviceList(factory->listMicrophones()), "-1|Automatic");

    // The sound engine settings reach the devices' own settings.
    const struct {
        const char* word;
        int32_t buffer;
        const char* backend;
        int32_t bufferMs;
    } settings[] = {{"jack", 30, "jack", 30}, {"WASAPI", 45, "auto", 20}, {"pulse", 0, "pulse", 0}, {"auto", 20, "auto", 20}};
    for (const auto& c : settings) {
        factory->setAudioBackend(c.word);
        factory->setMonitorBufferMs(c.buffer);
        EXPECT_EQ(audioBackendSetting(), c.backend) << c.word;
        EXPECT_EQ(monitorBufferMs(), c.bufferMs) << c.word;
    }

    // The engine over the standard factory: nothing opens, the desk keeps mixing.
    LiveEngineWin engine;
    ASSERT_TRUE(startDeviceEngine(engine)) << engine.previewError();
    deviceDrain(engine.audioQueue());
    EXPECT_EQ(log.count("[LiveMic] microphone -1 did not open"), 1) << log.text();
    engine.SetExtraMic(0, 1, true, false, 1.0);
    deviceDrain(engine.audioQueue());
    EXPECT_EQ(log.count("[LiveMic] extra mic 2 (device 1) failed: audio device list unavailable"), 1) << log.text();
    engine.SetMonitorAudio(true);
    deviceDrain(engine.audioQueue());
    EXPECT_TRUE(engine.monitorRunning());
    auto* port = dynamic_cast<LiveMixDeskPort*>(engine.desk());
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->desk().running());
    EXPECT_EQ(engine.SourceLevels().rfind("mic=0.000000|micdead=0|calls=0.000000", 0), 0u) << engine.SourceLevels();
    EXPECT_NE(engine.SoundDiagnostics().find("output: waiting for a speaker or headphone"), std::string::npos);
    engine.StopLive();
    EXPECT_FALSE(port->desk().running());
    EXPECT_FALSE(engine.monitorRunning());
}

// On a private PulseAudio server the engine's controls open the real microphones: a tone
// played into the server reaches the desk through the main microphone and an extra one.
TEST(LiveAudioDevices, TheEngineHearsItsRealMicrophonesOnAPrivatePulseServer)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("enginepulse");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    LiveEngineWin engine;
    engine.SetSoundEngine("pulse", 20, true, "safe");
    int monitorIndex = -1;
    for (const DeviceListEntry& entry : engine.sourceFactory()->listMicrophones())
        if (entry.name == "Monitor of SpeakerA")
            monitorIndex = entry.id;
    ASSERT_GE(monitorIndex, 0);
    const std::string tone = folder + "/tone.wav";
    ASSERT_TRUE(testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ac", "2", tone}, 20000));
    ASSERT_TRUE(pulse.play(tone));

    DeviceLog log(folder + "/stderr.log");
    engine.SetMicSource(monitorIndex); // taken at the preview's start
    ASSERT_TRUE(startDeviceEngine(engine)) << engine.previewError();
    deviceDrain(engine.audioQueue());
    EXPECT_EQ(engine.CurrentMic(), "Monitor of SpeakerA");
    ASSERT_TRUE(deviceWaitUntil([&] { return livetest::deskLevel(engine.SourceLevels(), "mic") > 0.01; }, 20000))
        << engine.SourceLevels() << "\n" << log.text();
    EXPECT_EQ(engine.SoundDiagnostics().find("Sound engine: pulse (as chosen)\nmicrophone: PulseAudio, \"Monitor of SpeakerA\""), 0u)
        << engine.SoundDiagnostics();

    engine.SetExtraMic(0, monitorIndex, true, false, 1.0);
    deviceDrain(engine.audioQueue());
    EXPECT_EQ(log.count("[LiveMic] extra mic 2 open (device " + std::to_string(monitorIndex) + ")"), 1) << log.text();
    EXPECT_TRUE(deviceWaitUntil([&] { return livetest::deskLevel(engine.SourceLevels(), "mic2") > 0.01; }, 20000))
        << engine.SourceLevels();

    // Muting reaches the capture at once: the desk hears silence at the same pace.
    engine.SetMicMuted(true);
    EXPECT_TRUE(deviceWaitUntil([&] { return livetest::deskLevel(engine.SourceLevels(), "mic") == 0.0; }));
    EXPECT_TRUE(deviceWaitUntil([&] { return livetest::deskLevel(engine.SourceLevels(), "micdead") == 0.0; }));
    engine.StopLive();
    engine.SetSoundEngine("auto", 20, true, "safe");
}

namespace {

// Sound read back from a device or a file as 48 kHz stereo floats.
struct HeardSound {
    std::vector<float> samples;

    static HeardSound read(const std::string& path)
    {
        HeardSound heard;
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return heard;
        heard.samples.resize(static_cast<size_t>(in.tellg()) / sizeof(float));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(heard.samples.data()), std::streamsize(heard.samples.size() * sizeof(float)));
        return heard;
    }
    double seconds() const { return double(samples.size()) / 2 / 48000; }
    std::vector<float> slice(double fromSeconds, double lengthSeconds) const
    {
        const size_t from = std::min(samples.size(), size_t(fromSeconds * 48000) * 2);
        const size_t to = std::min(samples.size(), from + size_t(lengthSeconds * 48000) * 2);
        return std::vector<float>(samples.begin() + long(from), samples.begin() + long(to));
    }
    static float peak(const std::vector<float>& v)
    {
        float p = 0.0f;
        for (float x : v)
            p = std::max(p, std::fabs(x));
        return p;
    }
    // Sign changes of the left channel per second: twice the frequency of a pure tone.
    static double crossingsPerSecond(const std::vector<float>& v)
    {
        int crossings = 0;
        for (size_t i = 2; i < v.size(); i += 2)
            crossings += (v[i - 2] < 0.0f) != (v[i] < 0.0f);
        return v.size() < 4 ? 0.0 : crossings / (double(v.size()) / 2 / 48000);
    }
};

// Records what the private server's speaker plays, through its monitor source.
HeardSound recordSpeaker(const std::string& folder, const std::string& name, double seconds)
{
    const std::string path = folder + "/" + name + ".f32";
    if (!testsupport::SpawnedProcess::run({"ffmpeg", "-v", "error", "-y", "-f", "pulse", "-i", "tsink.monitor", "-t",
                                           std::to_string(seconds), "-ac", "2", "-ar", "48000", "-f", "f32le", path},
                                          int(seconds * 1000) + 20000))
        return {};
    return HeardSound::read(path);
}

int micIndexNamed(LiveEngineWin& engine, const std::string& name)
{
    for (const DeviceListEntry& entry : engine.sourceFactory()->listMicrophones())
        if (entry.name == name)
            return entry.id;
    return -1;
}

// Starts the engine on the private server's microphone `name`, waits until the desk hears
// it, and arms a recording into `path`: the set-up of the cases that judge a recording.
void recordFromMicNamed(LiveEngineWin& engine, const std::string& name, const DeviceLog& log,
                        const std::string& path)
{
    engine.SetSoundEngine("pulse", 20, true, "safe");
    const int mic = micIndexNamed(engine, name);
    ASSERT_GE(mic, 0) << "no microphone named " << name;
    engine.SetMicSource(mic);
    ASSERT_TRUE(startDeviceEngine(engine)) << engine.previewError();
    ASSERT_TRUE(deviceWaitUntil([&] { return livetest::deskLevel(engine.SourceLevels(), "mic") > 0.01; }, 20000))
        << engine.SourceLevels() << "\n" << log.text();
    engine.GoLive(600, "", "", true, path);
    ASSERT_TRUE(deviceWaitUntil([&] { return !engine.starting.load(); }, 30000));
    engine.ArmRecording();
}

} // namespace

// The engine's monitor output plays the monitor mix on the speaker: a clip window with its
// monitor switch on is heard there at its gain, 1 kHz, and goes quiet when the switch goes
// off. What the speaker plays is recorded from the private server's sink.
TEST(LiveAudioDevices, TheMonitorPlaysAClipWindowOnTheSpeaker)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("speaker");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    ASSERT_TRUE(pulse.keepShortBlocks()) << "the private PulseAudio server kept its two-second clock";
    const std::string clip = folder + "/tone.mkv";
    ASSERT_TRUE(livetest::makeToneClip(clip, 30, 60000));

    LiveEngineWin engine;
    engine.SetSoundEngine("pulse", 20, true, "safe");
    const int silentMic = micIndexNamed(engine, "MicOne");
    ASSERT_GE(silentMic, 0);
    engine.SetMicSource(silentMic);
    DeviceLog log(folder + "/stderr.log");
    ASSERT_TRUE(startDeviceEngine(engine)) << engine.previewError();
    auto* port = dynamic_cast<LiveMixDeskPort*>(engine.desk());
    ASSERT_NE(port, nullptr);
    engine.SetScene(R"({"sceneId":"T","windows":[{"win":1,"type":"video","x":0,"y":0,"w":1,"h":1,"clips":[")" + clip +
                    R"("],"audioOn":true,"monitorOn":true,"gain":0.5}]})");
    ASSERT_TRUE(deviceWaitUntil([&] { return port->desk().windowView(1).sound; })) << log.text();
    engine.SetMonitorAudio(true);
    deviceDrain(engine.audioQueue());
    ASSERT_TRUE(engine.monitorRunning());
    EXPECT_NE(engine.SoundDiagnostics().find("output: PulseAudio, \"SpeakerA\""), std::string::npos)
        << engine.SoundDiagnostics();
    ASSERT_TRUE(deviceWaitUntil([&] { return livetest::deskLevel(engine.SourceLevels(), "win:1") > 0.05; })) << engine.SourceLevels();

    // A loaded machine's capture can hand back a little less than the 3 s asked for; two
    // seconds leave a whole second to measure after the first.
    const HeardSound on = recordSpeaker(folder, "on", 3.0);
    ASSERT_GT(on.seconds(), 2.0);
    const std::vector<float> sounding = on.slice(on.seconds() - 1.0, 1.0);
    EXPECT_NEAR(HeardSound::peak(sounding), 0.125f, 0.015f);
    // A busy machine's capture can lose a block now and then (a click adds crossings):
    // the tone is judged in the cleanest of three half-second windows.
    double offBy = 1e9;
    for (const double back : {1.0, 1.5, 2.0})
        offBy = std::min(offBy, std::abs(HeardSound::crossingsPerSecond(on.slice(on.seconds() - back, 0.5)) - 2000.0));
    EXPECT_LT(offBy, 40.0);

    // Switched off, the window leaves the speaker within the device's own buffering.
    engine.SetWindowMonitor(1, false);
    const HeardSound off = recordSpeaker(folder, "off", 3.0);
    ASSERT_GT(off.seconds(), 2.0);
    EXPECT_LT(HeardSound::peak(off.slice(1.0, off.seconds() - 1.0)), 0.003f);
    // The stream still carries it: only the monitor switch changed.
    EXPECT_GT(livetest::deskLevel(engine.SourceLevels(), "win:1"), 0.05) << engine.SourceLevels();

    // The server dies under the playing output and comes back on the same socket: the
    // output says "gone" and "back" once each and plays the window again.
    engine.SetWindowMonitor(1, true);
    pulse.kill();
    ASSERT_TRUE(log.waitFor("[LiveMon] output gone — waiting for a device")) << log.text();
    ASSERT_TRUE(pulse.start());
    ASSERT_TRUE(log.waitFor("[LiveMon] output back", 1, 20000)) << log.text();
    const HeardSound back = recordSpeaker(folder, "back", 3.0);
    ASSERT_GT(back.seconds(), 1.5);
    EXPECT_NEAR(HeardSound::peak(back.slice(back.seconds() - 1.0, 1.0)), 0.125f, 0.015f);
    EXPECT_EQ(log.count("[LiveMon] output gone"), 1);
    EXPECT_EQ(log.count("[LiveMon] output back"), 1);
    engine.StopLive();
    EXPECT_FALSE(engine.monitorRunning());
    engine.SetSoundEngine("auto", 20, true, "safe");
}

// The main microphone reaches the recording: a 440 Hz tone played into the private server
// is heard through the microphone in the recorded file, until the microphone is muted.
TEST(LiveAudioDevices, ARecordingCarriesTheMicrophoneUntilItIsMuted)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("micrecord");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    ASSERT_TRUE(pulse.keepShortBlocks()) << "the private PulseAudio server kept its two-second clock";
    const std::string tone = folder + "/tone.wav";
    // 440 periods fill one second exactly: that second is worked out once and looped to a
    // minute, the same samples as evaluating all of them.
    ASSERT_TRUE(testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "aevalsrc=0.25*sin(2*PI*440*t)|0.25*sin(2*PI*440*t):s=48000:d=1,aloop=loop=59:size=48000", tone},
        20000));
    ASSERT_TRUE(pulse.play(tone));

    LiveEngineWin engine;
    DeviceLog log(folder + "/stderr.log");
    const std::string path = folder + "/show.part.mp4";
    ASSERT_NO_FATAL_FAILURE(recordFromMicNamed(engine, "Monitor of SpeakerA", log, path));
    ASSERT_TRUE(deviceWaitUntil([&] { return engine.framesSent.load() >= 90; }, 30000)) << log.text();
    engine.SetMicMuted(true);
    const int64_t muted = engine.framesSent.load();
    ASSERT_TRUE(deviceWaitUntil([&] { return engine.framesSent.load() >= muted + 60; }, 30000));
    EXPECT_TRUE(engine.StopLive());

    const std::string raw = folder + "/recorded.f32";
    ASSERT_TRUE(testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-y", "-i", path, "-vn", "-f", "f32le", "-ac", "2", "-ar", "48000", raw}, 20000));
    const HeardSound recorded = HeardSound::read(raw);
    ASSERT_GT(recorded.seconds(), 4.0);
    // A loaded machine may lose a block of the capture now and then, a click that adds
    // crossings and lifts the peak: the tone is judged in the cleanest of three
    // half-second windows.
    double offBy = 1e9;
    float peakOffBy = 1.0f;
    for (const double at : {1.0, 1.5, 2.0}) {
        const std::vector<float> window = recorded.slice(at, 0.5);
        offBy = std::min(offBy, std::abs(HeardSound::crossingsPerSecond(window) - 880.0));
        peakOffBy = std::min(peakOffBy, std::fabs(HeardSound::peak(window) - 0.25f));
    }
    EXPECT_LT(offBy, 20.0);
    EXPECT_LT(peakOffBy, 0.02f);
    EXPECT_LT(HeardSound::peak(recorded.slice(recorded.seconds() - 0.6, 0.5)), 0.003f);
    engine.SetSoundEngine("auto", 20, true, "safe");
}

// A microphone that stops delivering (a pipe source whose writer went quiet, as a USB
// microphone that hangs) must not stop the output: the recording keeps its pictures on the
// desk's own clock with a silent sound track, and it stops and saves without waiting for
// the microphone.
TEST(LiveAudioDevices, ARecordingGoesOnAndStopsWhileTheMicrophoneDeliversNothing)
{
    if (access("/usr/bin/pulseaudio", X_OK) != 0)
        GTEST_SKIP() << "pulseaudio is not installed";
    const DeviceFolder place("quietmic");
    const std::string& folder = place.path;
    noSoundServers(folder);
    testsupport::PrivatePulseServer pulse(folder);
    ASSERT_TRUE(pulse.ready()) << "the private PulseAudio server did not come up";
    const std::string fifo = folder + "/pipemic.fifo";
    ASSERT_TRUE(testsupport::SpawnedProcess::run({"pactl", "load-module", "module-pipe-source", "source_name=pipemic",
                                                  "file=" + fifo, "format=s16le", "rate=48000", "channels=2",
                                                  "source_properties=device.description=PipeMic"}));
    // The writer: a 550 Hz tone in 20 ms chunks on time until `quiet`, then nothing, with the
    // pipe still open, as a writer that hangs.
    std::atomic<bool> quiet{false};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        std::vector<int16_t> chunk(960 * 2);
        int64_t t = 0;
        auto next = std::chrono::steady_clock::now();
        while (!done.load()) {
            if (!quiet.load()) {
                for (size_t i = 0; i < 960; ++i, ++t)
                    chunk[2 * i] = chunk[2 * i + 1] = int16_t(8000.0 * std::sin(2.0 * M_PI * 550.0 * double(t) / 48000.0));
                if (write(fd, chunk.data(), chunk.size() * sizeof(int16_t)) < 0)
                    break;
            }
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        close(fd);
    });
    struct JoinWriter {
        std::atomic<bool>& done;
        std::thread& t;
        ~JoinWriter()
        {
            done = true;
            if (t.joinable())
                t.join();
        }
    } joinWriter{done, writer};

    LiveEngineWin engine;
    DeviceLog log(folder + "/stderr.log");
    const std::string path = folder + "/show.part.mp4";
    ASSERT_NO_FATAL_FAILURE(recordFromMicNamed(engine, "PipeMic", log, path));
    ASSERT_TRUE(deviceWaitUntil([&] { return engine.framesSent.load() >= 60; }, 30000)) << log.text();
    quiet = true;
    ASSERT_TRUE(deviceWaitUntil([&] { return engine.Status().find("\"micDead\":true") != std::string::npos; }, 15000))
        << log.text();
    // The bar's "Retry" opens the microphone again while it still delivers nothing.
    ASSERT_TRUE(engine.RetryMic());
    const int64_t silent = engine.framesSent.load();
    const bool framesWentOn = deviceWaitUntil([&] { return engine.framesSent.load() >= silent + 90; }, 8000);
    // A stalled engine is freed by the microphone coming back, so that the case ends.
    if (!framesWentOn)
        quiet = false;
    EXPECT_TRUE(framesWentOn) << "no pictures were recorded while the microphone was quiet\n" << log.text();

    std::atomic<bool> stopped{false};
    std::thread rescue([&] {
        for (int waited = 0; waited < 8000 && !stopped.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        quiet = false;
    });
    const auto stopAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(engine.StopLive());
    const auto stopTook = std::chrono::steady_clock::now() - stopAt;
    stopped = true;
    rescue.join();
    EXPECT_LT(stopTook, std::chrono::seconds(4)) << "the stop waited for the microphone";

    const std::string raw = folder + "/recorded.f32";
    ASSERT_TRUE(testsupport::SpawnedProcess::run(
        {"ffmpeg", "-v", "error", "-y", "-i", path, "-vn", "-f", "f32le", "-ac", "2", "-ar", "48000", raw}, 20000));
    const HeardSound recorded = HeardSound::read(raw);
    // The tone, then the quiet stretch as a sound track of silence as long as the pictures.
    EXPECT_GT(HeardSound::peak(recorded.slice(0.5, 0.5)), 0.1f);
    ASSERT_GT(recorded.seconds(), double(silent + 90) / 30.0 - 1.0);
    EXPECT_LT(HeardSound::peak(recorded.slice(recorded.seconds() - 1.0, 0.5)), 0.003f);
    engine.SetSoundEngine("auto", 20, true, "safe");
}
