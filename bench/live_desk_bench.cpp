// The audio desk (run by hand):
//   1. mixing cost of one 20 ms block (µs: mean, p99) with 8 window sources (background
//      music over a tone file made with ffmpeg), 3 extra microphones and 6 call peers;
//   2. latency of the microphone with the timing correction on: from a 480-frame capture
//      period pushed into the desk to the stream callback that carries it, and to the
//      monitor device read (480-frame periods) that plays it (ms: mean, max).
// Usage: live_desk_bench [SECONDS_OF_LATENCY_RUN]
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mix_desk.h"
#include "live/audio/live_mix_peer.h"
#include "live/sources/live_music_source_win.h"

using namespace tarnwicklive;

namespace {

using BenchClock = std::chrono::steady_clock;

// True only when ffmpeg ran and exited with 0. A failed fork, a missing ffmpeg or a child ended by
// a signal all give false, and main then stops before any measuring.
bool makeBenchTone(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // execlp returns only on failure. Its argument list is variadic, so the end marker has to
        // be a null of pointer type.
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=60", "-ac", "2", "-ar", "48000", path.c_str(), static_cast<char*>(nullptr));
        // _exit leaves the forked child without running the parent's exit handlers or flushing its
        // copied stdio buffers a second time.
        _exit(127);
    }
    int status = 0;
    // The pid test comes first because waitpid with -1 would wait for any child instead of this
    // one.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A synthetic call peer that overwrites the buffer with a stereo sine of peak 0.1, so mixing has
// real samples without a network or decoder.
class BenchPeer final : public LiveMixPeer {
public:
    // The step is the phase advance per frame in radians at 48 kHz: 220 Hz gives about 0.0288.
    BenchPeer(std::string id, float freq) : id_(std::move(id)), step_(2.0 * M_PI * freq / 48000.0) {}
    std::string id() const override { return id_; }
    void pullSound(float* samples, int32_t frames) override
    {
        for (int32_t i = 0; i < frames; ++i) {
            const float v = 0.1f * float(std::sin(phase_));
            samples[2 * i] = samples[2 * i + 1] = v;
            // The phase carries over to the next call, so consecutive blocks join without a jump.
            phase_ += step_;
        }
    }

private:
    std::string id_;
    double step_;
    double phase_ = 0.0;
};

void sleepUntil(BenchClock::time_point t) { std::this_thread::sleep_until(t); }

// Sets up the whole load first, then times mixBlock alone; feeding the microphones stays outside
// the clock.
void mixingCost(const std::string& tone)
{
    LiveMixDesk desk;
    std::vector<std::shared_ptr<LiveMusicSourceWin>> music;
    for (int w = 0; w < 8; ++w) {
        auto m = std::make_shared<LiveMusicSourceWin>(std::to_string(w), tone, 0.5, true);
        m->start();
        desk.attachBackgroundAudio(w, m, w % 2 == 0);
        desk.setWindowGain(w, 0.8f);
        music.push_back(m);
    }
    std::vector<std::shared_ptr<LiveExtraMicWin>> mics;
    for (int k = 0; k < 3; ++k) {
        auto mic = std::make_shared<LiveExtraMicWin>(k);
        desk.setExtraMicCapture(k, mic);
        desk.setExtraMicRouting(k, true, k == 0);
        mics.push_back(mic);
    }
    std::vector<std::shared_ptr<LiveMixPeer>> peers;
    // Peers 0 to 3 are named guest0 to guest3 and the last two ip4 and ip5, at 220 to 470 Hz in 50
    // Hz steps. The calls below depend on these names: peers[4] is ip4.
    for (int p = 0; p < 6; ++p)
        peers.push_back(std::make_shared<BenchPeer>(p < 4 ? "guest" + std::to_string(p) : "ip" + std::to_string(p),
                                                    220.0f + 50.0f * float(p)));
    desk.setPeers(peers);
    desk.setCallsBus(true, true, true, 1.0f);
    desk.attachGuest(20, peers[4], "ip4", true, true);
    desk.setPeerListen("guest1", true);
    // Waits for the last source started, for at most 2 s (100 × 20 ms), and goes on even if it
    // never becomes ready.
    for (int i = 0; i < 100 && !music[7]->ready.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // 960 interleaved stereo frames at 48 kHz are 20 ms, the same length as the block mixed below.
    std::vector<float> micChunk(960 * 2, 0.05f);
    std::vector<double> us;
    for (int block = 0; block < 3000; ++block) {
        desk.pushMicAudio(micChunk.data(), 960, 48000, 2);
        for (auto& m : mics)
            m->pushSamples(micChunk.data(), 960, 48000, 2);
        const auto t0 = BenchClock::now();
        desk.mixBlock(960);
        const auto t1 = BenchClock::now();
        // The first 100 blocks are warm-up and are not counted, which leaves 2900 timings.
        if (block >= 100)
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (block % 25 == 0) // let the music threads refill as they would in 20 ms
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(us.begin(), us.end());
    double sum = 0.0;
    for (double v : us)
        sum += v;
    // The percentile needs the sorted order: with 2900 values the index is 2900 × 99 / 100 = 2871,
    // so 28 larger ones lie above it.
    std::printf("mix block (8 windows, 3 extra mics, 6 peers): mean %.1f us, p99 %.1f us, max %.1f us\n",
                sum / double(us.size()), us[us.size() * 99 / 100], us.back());
    desk.stop();
}

// Sends loud marker periods through a silent microphone and times the first loud sample at both
// outputs. markOut opens a measurement, and the two seen flags limit each marker to one reading
// per output.
void latency(int seconds)
{
    LiveMixDesk desk;
    desk.micToMonitor = true;
    desk.monitorMaster = true;
    desk.micTimingCorrection = true;
    std::atomic<int64_t> markPushedNs{0};
    std::atomic<bool> markOut{false};
    std::vector<double> toStream, toMonitor;
    std::atomic<bool> streamSeen{false};
    const auto nowNs = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(BenchClock::now().time_since_epoch()).count(); };
    // The callback holds references to locals declared after the desk, which are destroyed before
    // it, so the desk has to be stopped before this function returns.
    desk.start([&](const float* samples, int32_t frames) {
        if (!markOut.load() || streamSeen.load())
            return;
        for (int32_t i = 0; i < frames; ++i)
            if (samples[2 * i] > 0.25f) {
                // The time is that of the callback that carries the marker; the sample's position
                // inside the block is not added.
                toStream.push_back(double(nowNs() - markPushedNs.load()) / 1e6);
                streamSeen = true;
                return;
            }
    });
    std::atomic<bool> stop{false};
    std::atomic<bool> monitorSeen{false};
    std::thread device([&] {
        std::vector<float> out(480 * 2);
        auto next = BenchClock::now();
        while (!stop.load()) {
            // Deadlines advance from the previous deadline and not from the wake-up time, so a
            // late wake-up does not shift all later periods.
            next += std::chrono::milliseconds(10);
            sleepUntil(next);
            desk.pullDeviceAudio(out.data(), 480);
            if (!markOut.load() || monitorSeen.load())
                continue;
            for (int i = 0; i < 480; ++i)
                if (out[2 * i] > 0.25f) {
                    toMonitor.push_back(double(nowNs() - markPushedNs.load()) / 1e6);
                    monitorSeen = true;
                    break;
                }
        }
    });
    // The microphone: 480-frame periods on its own clock, a marker period every half second.
    std::vector<float> quiet(480 * 2, 0.0f), mark(480 * 2, 0.5f);
    auto next = BenchClock::now();
    const int periods = seconds * 100;
    for (int p = 0; p < periods; ++p) {
        next += std::chrono::milliseconds(10);
        sleepUntil(next);
        // The first 2 s carry no marker. A 12 s run has 1200 periods and markers at 200, 250 and
        // so on to 1150, 20 in all.
        const bool marker = p >= 200 && p % 50 == 0;
        if (marker) {
            // The flags and the time are set before markOut, because both readers test markOut
            // first and would otherwise use the previous marker's values.
            streamSeen = false;
            monitorSeen = false;
            markPushedNs = nowNs();
            markOut = true;
        } else if (p % 50 == 40) {
            // Closes the measurement 400 ms after the marker, so a later arrival is not counted
            // and the flags can be reset while no reader is looking.
            markOut = false;
        }
        desk.pushMicAudio(marker ? mark.data() : quiet.data(), 480, 48000, 2);
    }
    stop = true;
    // The device thread appends to toMonitor without a lock, so it must have ended before the
    // report reads that vector.
    device.join();
    desk.stop();
    const auto report = [](const char* name, std::vector<double> v) {
        // An empty list would divide by zero and dereference the end iterator below.
        if (v.empty()) {
            std::printf("%s: no marker arrived\n", name);
            return;
        }
        double sum = 0.0;
        for (double x : v)
            sum += x;
        std::printf("%s: mean %.1f ms, max %.1f ms over %zu markers\n", name, sum / double(v.size()),
                    *std::max_element(v.begin(), v.end()), v.size());
    };
    report("mic -> stream callback", toStream);
    report("mic -> monitor device read (480-frame periods)", toMonitor);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number becomes 0 and is raised to 5 s, which still gives six markers
    // after the silent start.
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 12;
    const std::string tone = "/tmp/live_desk_bench_tone_" + std::to_string(getpid()) + ".wav";
    if (!makeBenchTone(tone)) {
        std::fprintf(stderr, "ffmpeg could not make the tone file\n");
        return 1;
    }
    // Comes after the ffmpeg check so that its error message can still be seen; the results go to
    // stdout.
    std::freopen("/dev/null", "w", stderr); // the desk's log lines
    mixingCost(tone);
    latency(seconds);
    std::remove(tone.c_str());
    return 0;
}
