#pragma once

#include "app/screens/page_slot_screen.h"

// The raw footage that reporters sent in, before it becomes news, will be listed here.
class RawReportsScreen : public PageSlotScreen {
    Q_OBJECT
public:
    explicit RawReportsScreen(QWidget* parent = nullptr);
};
