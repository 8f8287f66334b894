#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

// Time for the network source's back-off waits; tests pass a virtual one.
struct LiveNetworkClock {
    std::function<int64_t()> nowMs;
    std::function<void(int64_t)> sleepMs;
};

// A network stream (RTSP, RTMP, HLS, HTTP ...) as a window source: a picture thread over
// the media core's decoder and a sound thread over an input of its own, both reconnecting
// by themselves with a growing delay. Where the sender refuses a second connection (one
// client at a time, as many cameras and listening senders), the picture connection's
// sound is decoded for the desk instead. Owned through a shared pointer; each thread holds its
// own reference and runs on the thread reaper, so the owner never waits for the network.
class LiveNetworkSourceWin : public std::enable_shared_from_this<LiveNetworkSourceWin> {
public:
    LiveNetworkSourceWin(std::string url, double gain, LiveNetworkClock clock);
    ~LiveNetworkSourceWin();

    void start();
    // Does not wait: blocking network calls of both threads are interrupted.
    void stop();
    // Compose thread: the newest picture, exchanged; valid until the next call that
    // returns true.
    bool currentPicture(const uint8_t** pixels, int32_t* width, int32_t* height);
    // The newest picture, exchanged with the caller's buffer (for a reader that hands it on);
    // false when none came since the last exchange.
    bool takePicture(std::vector<uint8_t>& into, int32_t* width, int32_t* height);
    // Forgets the sound not pulled yet, so a reader that starts pulling is not behind.
    void dropSound();
    // Desk thread; always fills 2 * frames floats.
    void pullAudio(float* dst, int32_t frames);
    // Drops both connections and connects again without delay.
    void reconnect();

    std::string stateName() const;
    std::string statusText() const;
    int32_t failures() const { return failureCount_.load(); }
    // Called by the picture thread before each attempt to open the stream, with the clock's time.
    void setAttemptObserver(std::function<void(int64_t)> observer) { attemptObserver_ = std::move(observer); }

    // The URL as it may appear in logs: scheme, host and port; no user name, password or
    // query; the last path segment replaced by "…".
    static std::string maskedUrl(const std::string& url);
    // Delay before the next attempt after this many consecutive failures.
    static int64_t backoffMs(int32_t consecutiveFailures);

    std::atomic<double> gain{1.0};

private:
    // How a sound connection of its own ended.
    enum class OwnSound { Refused, NoSound, Played };

    void pictureThread();
    void soundThread();
    // Sound waits for the picture thread's attempt, so that a sender serving a single
    // client gives that client to the picture; false when stopped or reconnected.
    bool waitForPictureTurn(int32_t seenAttempts, int32_t generation);
    // A connection of the sound thread's own; seenAttempts moves on when it gives the
    // sender back to the picture thread.
    OwnSound playOwnSound(int32_t generation, int32_t& seenAttempts);
    // The picture connection's sound goes to the desk until that connection ends.
    void shareSound(int32_t generation);
    void appendSound(const float* samples, size_t floats);
    // Waits up to ms in 100 ms slices; ends early on stop or a generation change.
    void waitDelay(int64_t ms, int32_t generation);
    bool interrupted(int32_t generation) const;
    void setStatus(const std::string& text);

    std::string url_;
    LiveNetworkClock clock_;
    std::function<void(int64_t)> attemptObserver_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<int32_t> generation_{0};
    std::atomic<int32_t> failureCount_{0};
    std::atomic<int32_t> consecutiveFailures_{0};
    std::atomic<bool> live_{false};
    std::atomic<bool> started_{false};
    // The picture thread's connection: open, with a sound stream, attempts made so far.
    std::atomic<bool> pictureOpen_{false};
    std::atomic<bool> pictureHasSound_{false};
    std::atomic<int32_t> pictureAttempts_{0};
    // The picture thread decodes its connection's sound for the desk.
    std::atomic<bool> soundFromPicture_{false};
    // The sound thread gave its connection up for the picture; once until pictures come.
    bool soundYielded_ = false;

    mutable std::mutex statusLock_;
    std::string statusText_;

    std::mutex pictureLock_;
    std::vector<uint8_t> front_;
    int32_t frontW_ = 0, frontH_ = 0;
    std::vector<uint8_t> back_;
    int32_t backW_ = 0, backH_ = 0;
    bool newPicture_ = false;

    std::mutex soundLock_;
    std::vector<float> sound_;
    size_t readPos_ = 0;
};

// A new, not yet started source on the real clock.
std::shared_ptr<LiveNetworkSourceWin> makeLiveNetworkSource(const std::string& url, double gain);

} // namespace tarnwicklive
