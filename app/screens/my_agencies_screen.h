#pragma once

#include "app/screens/page_slot_screen.h"

// The agencies you distribute to will be listed here.
class MyAgenciesScreen : public PageSlotScreen {
    Q_OBJECT
public:
    explicit MyAgenciesScreen(QWidget* parent = nullptr);
};
