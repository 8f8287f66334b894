/*
 * Logs how one export step gets on, from the reports passed to tick() and from a timer that
 * start() creates. Each timeout runs check(), which looks for missing progress, and then beat(),
 * which writes a periodic sign of life. tick() moves lastProgressAt_ and clears stallCount_, the
 * two values check() measures against.
 */
#include "app/services/export_stall_watch.h"

#include <QTimer>

#include <cmath>

#include "app/services/smart_logger.h"

namespace {
int stallWatchPercent(double fraction)
{
    return int(std::lround(fraction * 100.0));
}
} // namespace

ExportStallWatch::ExportStallWatch(LogLine log, QObject* parent) : QObject(parent), log_(std::move(log))
{
    // No clock can have been injected yet, so these are system times; start() sets them again from
    // the clock in use by then.
    const QDateTime t = now();
    lastProgressAt_ = lastBeatAt_ = stepStartedAt_ = t;
}

void ExportStallWatch::start(int step)
{
    stop();
    step_ = step;
    stepFraction_ = 0;
    // A negative start value makes even a first report of 0.0 differ, so it counts as progress.
    overallFraction_ = -1;
    lastLoggedDecile_ = -1;
    stallCount_ = 0;
    const QDateTime t = now();
    lastProgressAt_ = stepStartedAt_ = lastBeatAt_ = t;
    beatCount_ = 0;
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        check();
        beat();
    });
    timer_->start();
}

void ExportStallWatch::stop()
{
    if (timer_) {
        timer_->stop();
        // Deletion is deferred because stop() may be reached from the log callback, inside the
        // timer's own timeout.
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

bool ExportStallWatch::running() const
{
    return timer_ != nullptr;
}

void ExportStallWatch::tick(double stepFraction, double overallFraction)
{
    // A repeated overall figure is no progress, even if stepFraction differs, so the idle time
    // runs on.
    if (overallFraction == overallFraction_)
        return;
    stepFraction_ = stepFraction;
    overallFraction_ = overallFraction;
    lastProgressAt_ = now();
    stallCount_ = 0;
    const int decile = int(std::floor(10.0 * stepFraction));
    // A jump from 0.05 to 0.37 moves the decile from 0 to 3 and logs one line, not three.
    if (decile > lastLoggedDecile_) {
        lastLoggedDecile_ = decile;
        log_(QStringLiteral("Step %1 progress %2% (overall %3%)")
                 .arg(step_)
                 .arg(stallWatchPercent(stepFraction))
                 .arg(stallWatchPercent(overallFraction)));
    }
}

int ExportStallWatch::secondsSinceProgress() const
{
    return int(lastProgressAt_.msecsTo(now()) / 1000);
}

void ExportStallWatch::check()
{
    const qint64 idleMs = lastProgressAt_.msecsTo(now());
    // After one STALL line stallCount_ is 1, so the next needs 20 * 1000 * 2 = 40000 ms without
    // progress.
    if (idleMs < qint64(kStallEverySec) * 1000 * (stallCount_ + 1))
        return;
    ++stallCount_;
    const QString phase = phase_ ? phase_() : QString();
    // Before the first report of a step the overall figure is unknown: show 0.
    const double overall = overallFraction_ < 0 ? 0.0 : overallFraction_;
    log_(QStringLiteral("STALL: step %1, no progress for %2s at step %3% (overall %4%) — native phase: %5")
             .arg(step_)
             .arg(idleMs / 1000)
             .arg(stallWatchPercent(stepFraction_))
             .arg(stallWatchPercent(overall))
             .arg(phase));
    SmartLogger::flushNow();
}

void ExportStallWatch::beat()
{
    const QDateTime t = now();
    if (lastBeatAt_.msecsTo(t) < qint64(kBeatEverySec) * 1000)
        return;
    lastBeatAt_ = t;
    ++beatCount_;
    const QString phase = phase_ ? phase_() : QString();
    QString line = QStringLiteral("HEARTBEAT: step %1 at %2%, %3s elapsed")
                       .arg(step_)
                       .arg(stallWatchPercent(stepFraction_))
                       .arg(stepStartedAt_.msecsTo(t) / 1000);
    if (!phase.isEmpty())
        line += QStringLiteral(" — ") + phase;
    log_(line);
}
