#include "app/services/live/live_shape_bake_queue.h"

#include "app/services/live/live_shape_renderer.h"

#include <qcoro/qcorotask.h>

#include <utility>

LiveShapeBakeQueue::LiveShapeBakeQueue(Bake bake)
    : bake_(bake ? std::move(bake) : Bake(&LiveShapeRenderer::bake))
{
}

QCoro::Task<std::optional<QString>> LiveShapeBakeQueue::bake(QString itemId, ShapeSpec spec, double width,
                                                             double height, double s)
{
    const quint64 request = ++next_;
    latest_.insert(itemId, request);
    QCoro::Task<std::optional<QString>> work = bake_(std::move(spec), width, height, s);
    std::optional<QString> path = co_await std::move(work);
    if (latest_.value(itemId) != request)
        co_return std::nullopt;
    latest_.remove(itemId);
    co_return path;
}
