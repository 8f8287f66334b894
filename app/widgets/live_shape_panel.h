#pragma once
// The inspector of a shape item: a live preview and the controls for kind, geometry,
// fill, line or border, corners, shadow and glow. It edits a working copy and hands
// every finished change back whole; a slider drag only previews until it is released.

#include "app/models/live/elements/shape_spec.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QVBoxLayout;
class ShapeThumb;

class LiveShapePanel : public QWidget {
    Q_OBJECT
public:
    using Change = std::function<void(const ShapeSpec&)>;

    // The twelve swatch colours, in their order.
    static const std::array<std::uint32_t, 12>& swatchColours();

    LiveShapePanel(const ShapeSpec& spec, Change onChange, bool enabled, double aspect, QWidget* parent = nullptr);

    // A refresh from the owner: the working copy is replaced only when `spec`'s JSON text
    // differs from the previous input's, so a refresh during a drag keeps the drag.
    void setInput(const ShapeSpec& spec, bool enabled, double aspect);
    const ShapeSpec& working() const { return working_; }
    ShapeThumb* preview() const { return preview_; }

private:
    void preview(const ShapeSpec& spec);
    void set(const ShapeSpec& spec);
    void commit();
    // Builds the sections again for the working copy (after the current event).
    void rebuildSoon();
    void rebuild();

    void addColourSection(QVBoxLayout* column);
    void addShapeSection(QVBoxLayout* column);
    void addFillSection(QVBoxLayout* column);
    void addLineSection(QVBoxLayout* column);
    void addCornerSection(QVBoxLayout* column);
    void addShadowSection(QVBoxLayout* column);
    void addGlowSection(QVBoxLayout* column);

    QWidget* swatches(const QString& name, std::optional<std::uint32_t> selected, std::function<void(std::uint32_t)> pick);
    // A slider whose drag previews `apply` of the value and whose release commits.
    QWidget* slider(const QString& label, double value, double min, double max, int divisions,
                    std::function<QString(double)> text, std::function<ShapeSpec(double)> apply);
    ShapeSpec withStyle(const std::function<void(ElementStyle&)>& change) const;

    Change onChange_;
    bool enabled_;
    double aspect_;
    std::string inputText_;
    ShapeSpec working_;
    ShapeThumb* preview_;
    QWidget* sections_ = nullptr;
    QVBoxLayout* column_;
    bool rebuildPending_ = false;
};
