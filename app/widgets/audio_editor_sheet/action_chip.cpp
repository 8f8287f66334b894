/*
 * Builds an icon-and-label control whose outline takes the caller's border colour, with the rest
 * of the look left at the defaults; the chip stretches with its row and keeps its height.
 */
#include "app/widgets/audio_editor_sheet/action_chip.h"

namespace {
IconLabelControl::Look actionChipLook(QColor border)
{
    IconLabelControl::Look look;
    look.border = std::move(border);
    return look;
}
} // namespace

ActionChip::ActionChip(AudioEditorIcons::Kind icon, QString label, QColor color, QColor borderColor,
                       std::function<void()> onTap, QWidget* parent)
    : IconLabelControl(icon, std::move(label), std::move(color), actionChipLook(std::move(borderColor)), std::move(onTap),
                       parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
