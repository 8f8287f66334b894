#pragma once
// Live pushes while scrubbing: the first step goes out at once, later ones at most
// every 70 ms, and a trailing push always delivers the last position.

#include <QTimer>

#include <functional>

class ScrubThrottle {
public:
    static constexpr int kIntervalMs = 70;
    using Clock = std::function<qint64()>;

    // `push` sends the live map; `clock` gives wall-clock milliseconds.
    explicit ScrubThrottle(std::function<void()> push, Clock clock = {});

    // One scrub step (the caller checks there is something to push to).
    void step();
    // The final push at the end of a gesture.
    void finish();
    void cancel() { trailing_.stop(); }
    bool trailingPending() const { return trailing_.isActive(); }

private:
    qint64 now() const;

    std::function<void()> push_;
    Clock clock_;
    qint64 lastPushMs_ = 0;
    QTimer trailing_;
};
