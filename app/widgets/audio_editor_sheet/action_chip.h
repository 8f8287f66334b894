#pragma once
// An outlined chip with an icon and a label ("Split", "Delete part"): corners of radius 8,
// icon 16 and label 13 (medium) 5 apart, 9 of space above and below.

#include "app/widgets/audio_editor_sheet/icon_label_control.h"

class ActionChip : public IconLabelControl {
    Q_OBJECT
public:
    ActionChip(AudioEditorIcons::Kind icon, QString label, QColor color, QColor borderColor, std::function<void()> onTap,
               QWidget* parent = nullptr);
};
