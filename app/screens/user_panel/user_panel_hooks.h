#pragma once

#include <QString>

#include <functional>

#include "app/screens/user_panel/account_menu.h"

class QWidget;

// What the panel asks of the pages and services built beside it; a test may put its
// own in place.
struct UserPanelHooks {
    // The report status watcher: started once the panel starts, stopped at sign-out.
    std::function<void()> startReportWatcher;
    std::function<void()> stopReportWatcher;
    // The legal and information pages ("About Us", "Privacy Policy", "Copyright & IP",
    // "Refund Policy", "Terms & Conditions").
    std::function<QWidget*(AccountEntry entry)> legalPage;
    // True in the brand edition (by build or by the edition's server configuration).
    std::function<bool()> brandEdition;
    // Opens the profile-completion dialog over `context` (its result is not used).
    std::function<void(QWidget* context)> openProfileDialog;

    // The hooks in use; the application's own pages and services until a test changes them.
    static UserPanelHooks& current();
    // Puts the application's own pages and services back.
    static void installDefaults();

private:
    void fillDefaults();
};
