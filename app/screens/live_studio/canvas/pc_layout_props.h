#pragma once
// What the properties side shows while layout mode edits a scene: the selected
// reflection's panel, a source box's "Source" and "Box" tabs, or the layout panel for an
// empty box, a text, shape or image box, a table, the frame, or nothing selected. The
// sections that belong to other desk parts (a source's card, the text panel, a table's
// sections, the frame section, an image's picture rows) come from their owners' hooks;
// a missing hook leaves its section out.

#include <QString>

#include <functional>

class LiveScene;
struct LiveText;
class PcLayout;
class QWidget;

// The limits one image-box slider drags within: its range, and the clamp for the other
// side of the box (crossed bounds resolve to the lower one, inside the range).
struct PcImageSlider {
    const char* label;
    double LiveText::*key;
    double min;
    double max;
};

class PcLayoutProps {
public:
    explicit PcLayoutProps(PcLayout& layout);

    QWidget* props(QWidget* parent);
    QWidget* panel(QWidget* parent);
    // The frame's "Transform" section (its position and size rows), or none while the
    // scene has no frame.
    QWidget* frameTransform(QWidget* parent);
    // A free shape's "Transform" section over its shape panel, as the shape's own card
    // shows it too; none when the text is no shape of the edited scene.
    QWidget* shapeSections(const QString& textId, QWidget* parent);

    // "Left", "Top", "Width", "Height" of an image box.
    static const PcImageSlider (&imageSliders())[4];
    // Where a drag to `value` leaves the slider's key for this text.
    static double imageClamp(const PcImageSlider& slider, const LiveText& text, double value);

    std::function<QWidget*(int window, QWidget* parent)> propsCard;
    std::function<QWidget*(const QString& textId, QWidget* parent)> textPanel;
    std::function<QWidget*(const QString& tableId, QWidget* parent)> tableSections;
    std::function<QWidget*(QWidget* parent)> frameSection;
    std::function<QWidget*(const QString& textId, QWidget* parent)> pictureRows;

private:
    QWidget* boxTabs(int window, bool placeable, QWidget* parent);
    QWidget* section(const QString& title, QWidget* parent);
    QWidget* shapeTransform(const LiveScene& scene, const QString& textId, QWidget* parent);

    PcLayout& layout_;
};
