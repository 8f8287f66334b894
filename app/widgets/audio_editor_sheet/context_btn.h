#pragma once
// One entry of the Split / Delete menu over the waveform: icon 16 and label 12
// (semi-bold) 4 apart, 14 of space left and right and 8 above and below.

#include "app/widgets/audio_editor_sheet/icon_label_control.h"

class ContextBtn : public IconLabelControl {
    Q_OBJECT
public:
    ContextBtn(AudioEditorIcons::Kind icon, QString label, QColor color, std::function<void()> onTap,
               QWidget* parent = nullptr);
};
