/*
 * Serves time, waits and periodic ticks from one process-wide source, falling back to Qt for each
 * function the source lacks. The source starts empty, so Qt serves them until install puts another
 * in place.
 */
#include "app/services/live/live_poll_clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

LivePollClock::Source& installedPollClock()
{
    static LivePollClock::Source source;
    return source;
}

class QtPollTicker : public LivePollClock::Ticker {
public:
    QtPollTicker(int ms, std::function<void()> tick)
    {
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace

std::int64_t LivePollClock::now()
{
    const Source& source = installedPollClock();
    return source.nowMs ? source.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

std::int64_t LivePollClock::steadyNow()
{
    const Source& source = installedPollClock();
    // An installed nowMs drives both clocks, so intervals follow the same time as now().
    if (source.nowMs)
        return source.nowMs();
    // Starts at the first call, which returns about 0, so values are meaningful only as
    // differences.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

QCoro::Task<void> LivePollClock::wait(int ms)
{
    // Copied, not referenced: install may replace the source while this coroutine is suspended
    // inside source.wait.
    const Source source = installedPollClock();
    if (source.wait) {
        auto waiting = source.wait(ms);
        co_await waiting;
        co_return;
    }
    auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_await sleeping;
}

void LivePollClock::install(Source source) { installedPollClock() = std::move(source); }

std::unique_ptr<LivePollClock::Ticker> LivePollClock::every(int ms, std::function<void()> tick)
{
    const Source& source = installedPollClock();
    if (source.every)
        return source.every(ms, std::move(tick));
    return std::make_unique<QtPollTicker>(ms, std::move(tick));
}
