#pragma once

#include "app/screens/placeholder_screen.h"

class QTabWidget;

// The main shell of signed-in users, reporters, agencies and distributors; reads
// the signed-in user from the session service itself. Its pages are tabs: the home
// page, favourites, own frames and the stored projects; "New project" opens the size
// chooser.
class UserPanelScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit UserPanelScreen(QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The favourites page reads its file again whenever it comes into view: hearts may
    // have changed on any other screen.
    void refreshFavourites();
    QTabWidget* tabs_ = nullptr;
};
