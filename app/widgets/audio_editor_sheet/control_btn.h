#pragma once
// A round 36-pixel button holding one icon (the skip buttons beside the play button).

#include <QWidget>

#include <functional>

#include "app/widgets/audio_editor_sheet/audio_editor_icons.h"

class ControlBtn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 36;
    ControlBtn(AudioEditorIcons::Kind icon, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AudioEditorIcons::Kind icon_;
    std::function<void()> onTap_;
};
