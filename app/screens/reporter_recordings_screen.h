#pragma once

#include "app/screens/page_slot_screen.h"

// Your camera recordings for news reports will be listed here.
class ReporterRecordingsScreen : public PageSlotScreen {
    Q_OBJECT
public:
    explicit ReporterRecordingsScreen(QWidget* parent = nullptr);
};
