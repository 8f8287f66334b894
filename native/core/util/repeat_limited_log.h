#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {

// The log lines of a failure that repeats (a device retried every half second, a source
// that keeps failing): the first is written when the failure starts, the repeats only as a
// count at a slow pace, and one line when it ends. What is retried goes on as before; only
// the log is spared (a demo without a sound device once wrote ten lines a second).
// Distinct lines count apart. Any thread.
class RepeatLimitedLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(const std::string& line)>;

    static constexpr std::chrono::seconds kPace{60};

    // Without a clock the steady clock; without a sink the lines go to stderr.
    explicit RepeatLimitedLog(std::chrono::milliseconds pace = kPace, Clock clock = {}, Sink sink = {});

    // The failure happened (again). `line` is the log line without its line feed.
    void failed(const std::string& line);
    // The failure is over (the retry succeeded, or the retrying stopped): each line that
    // repeated says so with how often and for how long, and counts from nothing again.
    void ended();
    // Lines whose failure is going on.
    size_t running() const;

private:
    struct Run {
        std::string line;
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::time_point told;
        int64_t total = 0;   // times it failed since it started
        int64_t untold = 0;  // repeats since the last line written
    };
    std::chrono::steady_clock::time_point now() const;
    void write(const std::string& line) const;

    const std::chrono::milliseconds pace_;
    const Clock clock_;
    const Sink sink_;
    mutable std::mutex lock_;
    std::vector<Run> runs_;
};

} // namespace tarnwick
