#include "app/screens/my_users_screen.h"

MyUsersScreen::MyUsersScreen(QWidget* parent)
    : PageSlotScreen(QStringLiteral("My Users"), QStringLiteral("myUsersScreen"),
                     QStringLiteral("The reporters and users of your agency will be listed here."), true, parent)
{
}
