#include "app/screens/admin_panel_screen.h"

AdminPanelScreen::AdminPanelScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("adminPanelScreen"), QStringLiteral("Admin panel"), parent)
{
}
