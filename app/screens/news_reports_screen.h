#pragma once

#include "app/screens/page_slot_screen.h"

// The news reports sent for review. Embedded, it is the body alone (the whole panel of
// a reporter who may not make news videos); otherwise a page with its own title bar.
class NewsReportsScreen : public PageSlotScreen {
    Q_OBJECT
public:
    explicit NewsReportsScreen(bool embedded = false, QWidget* parent = nullptr);
    bool isEmbedded() const { return embedded_; }

private:
    bool embedded_;
};
