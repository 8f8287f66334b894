#pragma once

#include "app/screens/placeholder_screen.h"

class QTabWidget;

// The administration panel of the roles admin, sub_admin, designer and reseller
// (and sales managers signing in). Its tabs are built when the panel is first shown.
class AdminPanelScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit AdminPanelScreen(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* tabs_ = nullptr;
    QWidget* gfxTab_ = nullptr;
};
