#pragma once

#include "app/screens/placeholder_screen.h"

// The main shell of signed-in users, reporters, agencies and distributors; reads
// the signed-in user from the session service itself.
class UserPanelScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit UserPanelScreen(QWidget* parent = nullptr);
};
