/*
 * Tags a bake request with a number and a shared cancel flag kept per item, so that the next
 * request or a forget can stop the running bake and void its result.
 */
#include "app/services/live/live_shape_bake_queue.h"

#include <qcoro/qcorotask.h>

#include <utility>

LiveShapeBakeQueue::LiveShapeBakeQueue(Bake bake)
    : bake_(bake ? std::move(bake) : Bake(&LiveShapeRenderer::bake))
{
}

QCoro::Task<std::optional<QString>> LiveShapeBakeQueue::bake(QString itemId, ShapeSpec spec, double width,
                                                             double height, double s)
{
    cancel(itemId);
    const quint64 request = ++next_;
    const LiveShapeBakeCancel cancelled = std::make_shared<std::atomic<bool>>(false);
    latest_.insert(itemId, Latest{request, cancelled});
    QCoro::Task<std::optional<QString>> work = bake_(std::move(spec), width, height, s, cancelled);
    std::optional<QString> path = co_await std::move(work);
    // Both checks follow the await, since a newer request may have replaced the entry meanwhile;
    // returning before the remove leaves that newer entry in place.
    if (cancelled->load() || latest_.value(itemId).request != request)
        co_return std::nullopt;
    latest_.remove(itemId);
    co_return path;
}

void LiveShapeBakeQueue::forget(const QString& itemId)
{
    cancel(itemId);
    latest_.remove(itemId);
}

void LiveShapeBakeQueue::cancel(const QString& itemId)
{
    const auto found = latest_.constFind(itemId);
    if (found != latest_.constEnd() && found->cancelled)
        found->cancelled->store(true);
}
