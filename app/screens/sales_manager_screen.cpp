#include "app/screens/sales_manager_screen.h"

SalesManagerScreen::SalesManagerScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("salesManagerScreen"), QStringLiteral("Sales"), parent)
{
}
