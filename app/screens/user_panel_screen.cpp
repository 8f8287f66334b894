#include "app/screens/user_panel_screen.h"

UserPanelScreen::UserPanelScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("userPanelScreen"), QStringLiteral("Your workspace"), parent)
{
}
