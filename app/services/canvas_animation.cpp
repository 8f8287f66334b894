/*
 * Turns time into layer frames. The sticker timeline folds a moment into its repeating cycle,
 * finds the phase it falls in and asks the enter or exit function for the frame at that progress.
 * The stopwatch adds finished stretches of running time to the current one, both read from a clock
 * that a test function can replace.
 */
#include "app/services/canvas_animation.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {
std::function<qint64()>& testClock()
{
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

bool CanvasAnimation::isNone(const QString& name) { return name.isEmpty() || name == QLatin1String("none"); }

CanvasFrame CanvasAnimation::enterFrame(const QString& name, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Slows towards the end: t = 0.5 gives e = 0.75, so slideleft is then a quarter of its width
    // from rest.
    const double e = 1 - (1 - t) * (1 - t);
    if (name == QLatin1String("slideleft"))
        return {1 - e, 0, 1, true};
    if (name == QLatin1String("slideright"))
        return {-(1 - e), 0, 1, true};
    if (name == QLatin1String("slideup"))
        return {0, 1 - e, 1, true};
    if (name == QLatin1String("slidedown"))
        return {0, -(1 - e), 1, true};
    if (isNone(name))
        return CanvasFrame::neutral();
    return {0, 0, e, true};
}

CanvasFrame CanvasAnimation::exitFrame(const QString& name, double x)
{
    if (name == QLatin1String("slideleft"))
        return {-x, 0, 1, true};
    if (name == QLatin1String("slideright"))
        return {x, 0, 1, true};
    if (name == QLatin1String("slideup"))
        return {0, -x, 1, true};
    if (name == QLatin1String("slidedown"))
        return {0, x, 1, true};
    if (isNone(name))
        return CanvasFrame::neutral();
    return {0, 0, 1 - x, true};
}

bool CanvasStickerTimeline::animates() const
{
    // The default mode wins over named animations and a repeat time.
    if (displayMode == QLatin1String("default"))
        return false;
    if (!CanvasAnimation::isNone(inAnimation) || !CanvasAnimation::isNone(outAnimation))
        return true;
    return repeatTime > 0;
}

CanvasFrame CanvasStickerTimeline::frameAt(double t) const
{
    const double exitStart = inDelay + inDuration + stayTime;
    const double end = exitStart + outDuration;
    // A repeat time shorter than the timeline is ignored: with end = 5, repeat 8 hides the sticker
    // from 5 to 8, while repeat 3 still loops every 5.
    const double period = repeatTime > end ? repeatTime : end;
    if (period <= 0)
        return CanvasFrame::neutral();
    t = std::fmod(t, period);
    // fmod keeps the sign of t, so -1 in a period of 5 becomes 4.
    if (t < 0)
        t += period;
    if (t < inDelay)
        return CanvasFrame::hidden();
    if (t < inDelay + inDuration && inDuration > 0)
        return CanvasAnimation::enterFrame(inAnimation, (t - inDelay) / inDuration);
    if (t < exitStart)
        return CanvasFrame::neutral();
    if (t < end && outDuration > 0) {
        const double p = std::clamp((t - exitStart) / outDuration, 0.0, 1.0);
        // exitFrame takes eased progress; squaring makes the exit start slowly, 0.5 giving 0.25.
        return CanvasAnimation::exitFrame(outAnimation, p * p);
    }
    return CanvasFrame::hidden();
}

qint64 CanvasClock::nowMs()
{
    if (testClock())
        return testClock()();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void CanvasClock::setForTesting(std::function<qint64()> clock) { testClock() = std::move(clock); }

void CanvasStopwatch::start()
{
    if (running_)
        return;
    running_ = true;
    startedAt_ = CanvasClock::nowMs();
}

void CanvasStopwatch::pause()
{
    if (!running_)
        return;
    banked_ += CanvasClock::nowMs() - startedAt_;
    running_ = false;
}

void CanvasStopwatch::reset()
{
    banked_ = 0;
    // A running stopwatch counts on from this moment.
    startedAt_ = CanvasClock::nowMs();
}

qint64 CanvasStopwatch::elapsedMs() const { return banked_ + (running_ ? CanvasClock::nowMs() - startedAt_ : 0); }
