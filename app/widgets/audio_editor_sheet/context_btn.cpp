/*
 * Sets up a menu entry by handing a fixed look to the shared icon and label control, which does
 * the rest.
 */
#include "app/widgets/audio_editor_sheet/context_btn.h"

namespace {
IconLabelControl::Look contextBtnLook()
{
    IconLabelControl::Look look;
    look.fontPx = 12;
    look.weight = QFont::DemiBold;
    look.spacing = 4;
    look.padX = 14;
    look.padY = 8;
    look.centred = false;
    return look;
}
} // namespace

ContextBtn::ContextBtn(AudioEditorIcons::Kind icon, QString label, QColor color, std::function<void()> onTap,
                       QWidget* parent)
    : IconLabelControl(icon, std::move(label), std::move(color), contextBtnLook(), std::move(onTap), parent)
{
    // Taken after the base has its label and look, since the size is fixed once here.
    setFixedSize(sizeHint());
}
