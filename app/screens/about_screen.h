#pragma once

#include "app/screens/legal_page_screen.h"

// "About Us": the published "about_us" text under the edition's badge, name and the
// line "Version <version>" (the build's own version).
class AboutScreen : public LegalPageScreen {
    Q_OBJECT
public:
    explicit AboutScreen(QWidget* parent = nullptr);

    // "Version 6.1.29" for this build.
    static QString versionLine();

private:
    static QWidget* aboutHeader();
};
