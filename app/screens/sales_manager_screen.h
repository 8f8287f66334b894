#pragma once

#include "app/screens/placeholder_screen.h"

// The start screen of the role "sales_manager"; reads the session itself.
class SalesManagerScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit SalesManagerScreen(QWidget* parent = nullptr);
};
