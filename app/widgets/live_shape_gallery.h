#pragma once
// The gallery a new shape is picked from: ready-made shapes, the icons, or a pasted
// vector. Sizes are fractions of the landscape design canvas (1920 x 1080).

#include "app/models/live/elements/shape_spec.h"

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QString>

#include <optional>
#include <variant>

class QWidget;

struct ShapePreset {
    QString name;
    ShapeSpec spec;
    double width = 0;
    double height = 0;
};

// The fourteen ready-made shapes, in gallery order.
QList<ShapePreset> shapePresets();
// One icon of the icon choices as a white square preset.
ShapePreset iconPreset(const QString& name, std::int64_t glyph);
// The pasted text as a vector preset, or the message that says why it cannot be one.
std::variant<ShapePreset, QString> vectorPreset(const QString& text);

// Opens the gallery over the window of `context`; the chosen preset, or nothing when
// the user cancels or dismisses it (or `context` is gone by then).
QCoro::Task<std::optional<ShapePreset>> showShapeGallery(QWidget* context);
