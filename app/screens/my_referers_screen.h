#pragma once

#include "app/screens/page_slot_screen.h"

// The accounts you referred will be listed here.
class MyReferersScreen : public PageSlotScreen {
    Q_OBJECT
public:
    explicit MyReferersScreen(QWidget* parent = nullptr);
};
