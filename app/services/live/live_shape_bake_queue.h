#pragma once
// Bakes of shape items, one item's pictures in request order: a bake that finishes
// after a later request of the same item was made gives nothing, so a slow old picture
// never replaces a newer one.

#include "app/models/live/elements/shape_spec.h"

#include <qcoro/qcorofwd.h>

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class LiveShapeBakeQueue {
public:
    using Bake = std::function<QCoro::Task<std::optional<QString>>(ShapeSpec spec, double width, double height, double s)>;

    // Bakes with LiveShapeRenderer::bake unless tests give another.
    explicit LiveShapeBakeQueue(Bake bake = {});

    // The picture of `itemId`'s shape; none when it failed or a later request of the same
    // item came in meanwhile.
    QCoro::Task<std::optional<QString>> bake(QString itemId, ShapeSpec spec, double width, double height, double s);

private:
    Bake bake_;
    QHash<QString, quint64> latest_;
    quint64 next_ = 0;
};
