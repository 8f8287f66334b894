#pragma once
// The numeric position and size of any canvas element ("box:N", "text:<id>",
// "table:<id>", "frame") in reference-canvas pixels, as rows of number fields, and the
// way an entered frame goes back into the scene. Locked or unwritable elements show
// their rows disabled; the scene's writer decides what it accepts and clamps.

#include "app/models/live/elements/element_rect.h"
#include "app/models/live/elements/live_element.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LiveScene;
class PcLayout;
class QWidget;

// One number field of a row: its label, value, whether it takes input and its handler.
struct PcTransformField {
    QString label;
    double value = 0;
    bool on = false;
    std::function<void(double)> onChange;
};

struct PcTransformRow {
    QString label;   // "Position" or "Size"
    std::vector<PcTransformField> fields;
};

class PcTransform {
public:
    // A width or height typed below this is raised to it before the writer sees it.
    static constexpr double kMinSide = 8;

    enum class Field { x, y, w, h };

    explicit PcTransform(PcLayout& layout);

    // The frame with one entered value in place; a side is first raised to kMinSide.
    static ElementRect edited(ElementRect frame, Field field, double value);

    // The element of that id in the scene's flat view for the screen's orientation.
    std::optional<LiveElement> element(const LiveScene& scene, const QString& id) const;
    // "Position" when the kind moves, "Size" when it resizes; none for a missing element.
    std::vector<PcTransformRow> rows(const LiveScene& scene, const QString& id);
    // Writes the frame; records an undo step only when the scene changed.
    void apply(LiveScene& scene, const QString& id, ElementRect frame);

    // The panel widgets of rows(): a panel row of number fields without decimals each.
    static std::vector<QWidget*> widgets(const std::vector<PcTransformRow>& rows, QWidget* parent);

    // A written table is laid out again and recorded; the desk's tables do it unless this
    // is set.
    std::function<void(LiveScene& scene, const QString& tableId)> tableCommit;

private:
    PcLayout& layout_;
};
