#include "app/screens/user_panel_screen.h"

#include <QVBoxLayout>

#include "app/screens/stored_projects_list.h"

UserPanelScreen::UserPanelScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("userPanelScreen"), QStringLiteral("Your workspace"), parent)
{
    // Until the projects page exists, the stored projects are listed here.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->insertWidget(2, new StoredProjectsList(this), 1);
}
