#pragma once
// The inspector's "Frame" section for the edited scene: the frame's tile, Replace / Trim
// / Remove, "Auto place sources", "Fill the canvas", and the key switch with its colour
// row and five sliders. A template frame shows only its tile, Replace and Remove.

#include <QString>

class LiveScene;
class StudioCanvas;
class QWidget;
class ZqSection;

class FrameSection {
public:
    struct Slider {
        const char* label;
        double min, max;
    };

    static ZqSection* build(StudioCanvas& layout, LiveScene& scene, QWidget* parent = nullptr);
    // The file name without folder and last extension; "Frame" when that is empty.
    static QString frameName(const QString& path);
    // round(value × 100) and "%"; the value as stored, not clamped to the slider.
    static QString percentText(double value);
};
