#pragma once
// Bakes of shape items, one item's pictures in request order: a later request of the
// same item, or the item going, cancels the bake before (it stops before painting or
// before writing, and gives nothing), so a slow old picture never replaces a newer one.

#include "app/models/live/elements/shape_spec.h"
#include "app/services/live/live_shape_renderer.h"

#include <qcoro/qcorofwd.h>

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class LiveShapeBakeQueue {
public:
    using Bake = std::function<QCoro::Task<std::optional<QString>>(ShapeSpec spec, double width, double height, double s,
                                                                   LiveShapeBakeCancel cancelled)>;

    // Bakes with LiveShapeRenderer::bake unless tests give another.
    explicit LiveShapeBakeQueue(Bake bake = {});

    // The picture of `itemId`'s shape; none when it failed or a later request of the same
    // item came in meanwhile.
    QCoro::Task<std::optional<QString>> bake(QString itemId, ShapeSpec spec, double width, double height, double s);
    // The item went: its bake in flight is cancelled.
    void forget(const QString& itemId);

private:
    Bake bake_;
    struct Latest {
        quint64 request = 0;
        LiveShapeBakeCancel cancelled;
    };
    void cancel(const QString& itemId);

    QHash<QString, Latest> latest_;
    quint64 next_ = 0;
};
