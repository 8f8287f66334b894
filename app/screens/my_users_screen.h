#pragma once

#include "app/screens/page_slot_screen.h"

// The reporters and users of your agency will be listed here.
class MyUsersScreen : public PageSlotScreen {
    Q_OBJECT
public:
    explicit MyUsersScreen(QWidget* parent = nullptr);
};
