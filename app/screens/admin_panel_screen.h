#pragma once

#include "app/screens/placeholder_screen.h"

// The administration panel of the roles admin, sub_admin, designer and reseller
// (and sales managers signing in).
class AdminPanelScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit AdminPanelScreen(QWidget* parent = nullptr);
};
