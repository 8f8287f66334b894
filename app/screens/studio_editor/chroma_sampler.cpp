/*
 * Limits how often colours are requested and turns the asynchronous answers into the picked
 * signal. sample checks the clock, numbers the request and starts ask, which awaits the picker and
 * then decides whether the answer still counts.
 */
#include "app/screens/studio_editor/chroma_sampler.h"

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/services/live/live_preview_session.h"

ChromaSampler::ChromaSampler(Picker picker, Clock clock, QObject* parent)
    : QObject(parent)
    , picker_(std::move(picker))
    , clock_(std::move(clock))
{
    if (!picker_)
        picker_ = [](double x, double y) { return LivePreviewSession::instance().pickColor(x, y); };
    if (!clock_)
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

bool ChromaSampler::sample(QPointF pos, bool force)
{
    const qint64 now = clock_();
    // sampledOnce_ lets the first request through whatever the clock reads, even a clock that
    // starts at 0.
    if (!force && sampledOnce_ && now - lastSampleMs_ < kMinGapMs)
        return false;
    lastSampleMs_ = now;
    sampledOnce_ = true;
    auto t = ask(++sent_, pos);
    Q_UNUSED(t);
    return true;
}

QCoro::Task<void> ChromaSampler::ask(int number, QPointF pos)
{
    // The sampler can be destroyed during the await, so self is tested before any member is
    // touched.
    QPointer<ChromaSampler> self(this);
    auto call = picker_(pos.x(), pos.y());
    const std::optional<std::uint32_t> colour = co_await call;
    // If request 3 is answered before request 2, applied_ is 3 and the answer to 2 is dropped.
    if (!self || !colour || number < applied_)
        co_return;
    applied_ = number;
    emit picked(*colour);
}
