#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarnwicklive {

// Threads whose owner does not wait for them (a capture that may hang in a device call, a
// network read that outlives its source) run here instead of being detached: the body
// holds shared ownership of whatever it touches, the reaper joins it once it ended, and
// the library's end waits a bounded time for the rest and names what is still running.
class LiveThreadReaper {
public:
    static LiveThreadReaper& instance();

    // Runs body on a new thread; an exception leaving it is logged. False (one log line)
    // when no thread could be started.
    bool spawn(const std::string& name, std::function<void()> body);
    // Joins the threads that have ended; returns how many are still running.
    size_t reap();
    // Waits up to timeout for every thread, joins the ended ones and names the rest in the
    // log (they are left running). Returns the names left.
    std::vector<std::string> shutdown(std::chrono::milliseconds timeout);

    ~LiveThreadReaper();

private:
    LiveThreadReaper() = default;
    struct State;
    State& state();
};

} // namespace tarnwicklive
