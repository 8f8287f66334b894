#pragma once
// Timers of the video call on the live clients' poll clock, so tests move time by hand:
// a one-shot that can be cancelled and restarted, and a periodic tick. A timer may be
// stopped from inside its own callback.

#include <functional>
#include <memory>

class VcTimer {
public:
    VcTimer() = default;
    ~VcTimer();
    VcTimer(const VcTimer&) = delete;
    VcTimer& operator=(const VcTimer&) = delete;

    // Calls `fire` once after `ms`, replacing what was scheduled.
    void once(int ms, std::function<void()> fire);
    // Calls `tick` every `ms` until stopped, the first time one period from now.
    void every(int ms, std::function<void()> tick);
    void stop();
    bool active() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
