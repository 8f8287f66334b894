/*
 * Limits how often push_ runs by measuring the time since the last push; step, finish and the
 * timer all record it.
 */
#include "app/screens/studio_editor/scrub_throttle.h"

#include <QDateTime>

ScrubThrottle::ScrubThrottle(std::function<void()> push, Clock clock)
    : push_(std::move(push))
    , clock_(std::move(clock))
{
    trailing_.setSingleShot(true);
    QObject::connect(&trailing_, &QTimer::timeout, [this] {
        lastPushMs_ = now();
        push_();
    });
}

qint64 ScrubThrottle::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void ScrubThrottle::step()
{
    const qint64 t = now();
    const qint64 since = t - lastPushMs_;
    if (since < kIntervalMs) {
        // Waits only for the rest of the interval: 30 ms after a push the timer gets 40 ms.
        trailing_.start(int(kIntervalMs - since));
        return;
    }
    lastPushMs_ = t;
    trailing_.stop();
    push_();
}

void ScrubThrottle::finish()
{
    trailing_.stop();
    lastPushMs_ = now();
    push_();
}
