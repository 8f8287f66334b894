#pragma once
// The speaker of a video box's header: mutes or unmutes the clip sound of the box. In a
// live frame the sound is always off: the button shows muted and a tap changes nothing.

#include <QToolButton>

#include <functional>

class TemplateInput;

class AudioToggleButton : public QToolButton {
    Q_OBJECT
public:
    AudioToggleButton(TemplateInput& input, std::function<void()> onChanged, QWidget* parent = nullptr);
    // What the button shows now (muted in a live frame whatever the box says).
    bool showsMuted() const;

private:
    void toggle();
    void redraw();

    TemplateInput& input_;
    std::function<void()> onChanged_;
};
