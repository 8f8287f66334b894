#pragma once
// The frame studio's "fg_chroma" popup: "Pick colour" (the ring over the preview), a
// reset of the key's tuning (an undo step), a close button, and five percentage
// sliders (Intensity, Softness, Spill, Clip black, Clip white).

#include <QWidget>

#include <functional>

class QPushButton;
class PercentSlider;
class StudioEditorController;

class FrameChromaPanel : public QWidget {
    Q_OBJECT
public:
    FrameChromaPanel(StudioEditorController& controller, QWidget* parent);
    void refresh();
    QPushButton* pickButton() const { return pick_; }

    std::function<void(bool on)> onPicking;
    std::function<void()> onClose;

private:
    StudioEditorController& c_;
    QPushButton* pick_;
    PercentSlider* sliders_[5];
};
