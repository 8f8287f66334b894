/*
 * Runs the audio outputs for real with counting callbacks. A test hands open() a callback, start()
 * lets a clock thread or back end call it with blocks to fill, and the test polls atomic counters
 * until enough frames have gone through. After stop() the counters are compared with what the
 * output or the mixer reports. Two tests depend on the machine: one skips itself when a sound
 * device is present, the other when jackd is not installed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/audio_mixer.h"
#include "core/audio/null_audio_output.h"
#include "core/audio/preview_audio_output.h"
#include "core/audio/rt_audio_output.h"

extern char** environ;

using tarnwick::AudioOutput;

TEST(AudioOutput, ConvertsClippedSamplesToInt16) {
    const float in[5] = {1.5f, -2.0f, 0.5f, 0.0f, -1.0f};
    int16_t out[5] = {};
    // Samples are clamped to -1..1 and scaled by 32767 on both sides, so -2.0 gives -32767 and not
    // -32768. The fraction is cut off: 0.5 * 32767 = 16383.5 becomes 16383.
    AudioOutput::convertToInt16(in, out, 5);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32767);
    EXPECT_EQ(out[2], 16383);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], -32767);
}

TEST(AudioOutput, NullClockPullsBlocksUntilStopped) {
    tarnwick::NullAudioOutput out;
    std::atomic<int> calls{0};
    std::atomic<int> afterStop{0};
    std::atomic<bool> stopped{false};
    out.start(); // without open: nothing happens
    EXPECT_EQ(out.framesPlayed(), 0);
    ASSERT_TRUE(out.open(44100, 2, [&](float* block, int32_t frames) {
        EXPECT_EQ(frames, AudioOutput::kBlockFrames);
        block[0] = 0.25f;
        if (stopped.load())
            ++afterStop;
        ++calls;
        // calls has already been raised here, so odd calls return the full block and even ones
        // half of it: four calls play 2048 + 1024 + 2048 + 1024 = 6144 frames, the lower bound
        // checked below.
        return calls.load() % 2 ? frames : frames / 2; // short blocks are allowed
    }));
    out.start();
    while (calls.load() < 4)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out.stop();
    // Set after stop() has returned, so a callback still running during stop() does not count as
    // late.
    stopped = true;
    const int64_t played = out.framesPlayed();
    EXPECT_GE(played, 2 * 2048 + 2 * 1024);
    // A 2048-frame block lasts about 46 ms at 44100 Hz, so a clock that was still running would
    // pull again within 120 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(afterStop.load(), 0);
    EXPECT_EQ(out.framesPlayed(), played);
    out.stop(); // twice is harmless
    out.start(); // restarts with a new clock thread
    while (out.framesPlayed() == played)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out.close();
}

// No sound card or server here (CI has none): the preview output falls back to the null
// clock and still drives the mixer, whose position follows the frames pulled.
TEST(AudioOutput, PreviewRunsOnTheNullClockWithoutASoundDevice) {
    tarnwick::RtAudioOutput device;
    const bool hasDevice = device.open(44100, 2, [](float*, int32_t n) { return n; });
    device.close();
    if (hasDevice)
        GTEST_SKIP() << "a sound device is present";

    tarnwick::AudioMixer mixer; // no tracks: silence, but the position still moves
    mixer.tracks.push_back(tarnwick::AudioSourceSpec{});
    mixer.prepare(10.0, 44100);
    mixer.active = true;
    std::atomic<int64_t> pulled{0};
    tarnwick::PreviewAudioOutput out;
    ASSERT_TRUE(out.open(44100, 2, [&](float* block, int32_t frames) {
        const int32_t n = mixer.fill(block, frames);
        pulled += n;
        return n;
    }));
    EXPECT_EQ(out.backendName(), "null");
    out.start();
    while (pulled.load() < 3 * 2048)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out.stop();
    // The two counters can be compared exactly because stop() comes first; with the clock running,
    // a block could land between the two loads.
    EXPECT_EQ(mixer.positionFrames.load(), pulled.load());
    EXPECT_NEAR(mixer.positionSec(), pulled.load() / 44100.0, 1e-9);
    out.close();
    EXPECT_EQ(out.backendName(), "");
}

TEST(AudioOutput, UnknownBackendNameFallsBackToNullClock) {
    tarnwick::PreviewAudioOutput out("no-such-backend");
    ASSERT_TRUE(out.open(48000, 2, [](float*, int32_t n) { return n; }));
    EXPECT_EQ(out.backendName(), "null");
    tarnwick::PreviewAudioOutput forced("null");
    ASSERT_TRUE(forced.open(44100, 2, [](float*, int32_t n) { return n; }));
    EXPECT_EQ(forced.backendName(), "null");
    EXPECT_FALSE(forced.open(44100, 2, nullptr));
}

namespace {

// A private JACK server on its dummy driver: a real, paced back end without hardware.
class PrivateJack {
public:
    explicit PrivateJack(const std::string& name) {
        std::vector<std::string> args = {"jackd", "-n", name, "-d", "dummy", "-r", "48000",
                                         "-p", "480"};
        // These pointers lead into the strings of args, which must stay alive and unchanged until
        // the spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PrivateJack() {
        // pid stays -1 when the spawn failed, and kill(-1, ...) would signal every process this
        // user may signal. The wait reaps the server, so no zombie is left.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

} // namespace

TEST(AudioOutput, JackBackendChosenByNamePullsTheMixer) {
    if (access("/usr/bin/jackd", X_OK) != 0)
        GTEST_SKIP() << "jackd is not installed";
    const std::string name = "tarnwick_test_" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // Declared before the output, so it is destroyed after it: the client is gone before its
    // server is terminated, even when an assertion leaves the test early.
    PrivateJack server(name);
    ASSERT_GT(server.pid, 0);

    std::atomic<int64_t> pulled{0};
    tarnwick::RtAudioOutput out("jack");
    bool opened = false;
    // The spawn returns before the server accepts clients, so open() is retried up to 100 times
    // with 50 ms pauses, about 5 s plus the time open() itself takes.
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        opened = out.open(48000, 2, [&](float* block, int32_t frames) {
            block[0] = 0.5f;
            pulled += frames;
            return frames;
        });
        if (!opened)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(opened) << "the private JACK server did not come up";
    EXPECT_EQ(out.backendName(), "jack");
    out.start();
    while (pulled.load() < 4800)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out.stop();
    const int64_t atStop = pulled.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pulled.load(), atStop); // no pulls after stop
    out.close();
    unsetenv("JACK_DEFAULT_SERVER");
}
