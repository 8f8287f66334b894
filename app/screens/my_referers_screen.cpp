#include "app/screens/my_referers_screen.h"

MyReferersScreen::MyReferersScreen(QWidget* parent)
    : PageSlotScreen(QStringLiteral("My Referer"), QStringLiteral("myReferersScreen"),
                     QStringLiteral("The accounts you referred will be listed here."), true, parent)
{
}
