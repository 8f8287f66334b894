#include "app/screens/my_agencies_screen.h"

MyAgenciesScreen::MyAgenciesScreen(QWidget* parent)
    : PageSlotScreen(QStringLiteral("My Agencies"), QStringLiteral("myAgenciesScreen"),
                     QStringLiteral("The agencies you distribute to will be listed here."), true, parent)
{
}
