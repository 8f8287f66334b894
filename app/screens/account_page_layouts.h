#pragma once

#include <QString>

#include <functional>

class QStackedLayout;
class QVBoxLayout;
class QWidget;

// The two layouts of the sign-in and registration pages. Wide windows (above 900 px)
// show the edition's branding half beside a column with the back arrow, the title,
// the subtitle and the form; narrow ones a blue header (back arrow, title, subtitle)
// over the scrolled form and the support footer. The one form moves between the two,
// so typed text, busy state and messages stay as they are.
class AccountPageLayouts {
public:
    static constexpr int kWideAbove = 900;

    struct Options {
        QString prefix;   // first part of the object names ("login", "register")
        QString title;    // "Welcome Back", "Create Account"
        QString subtitle; // "Login to your account", "Sign up to get started"
        int columnWidth = 460;
        // The support card: on the branding half (true) or under the form (false).
        bool supportOnBranding = false;
        // Narrow windows wider than this keep the form at columnWidth; below it the
        // form takes the full width. 0: always the full width.
        int narrowFixedAbove = 0;
    };

    AccountPageLayouts(QWidget* page, QWidget* form, Options options, std::function<void()> onBack);

    // Places the form for the page's width; true when the wide layout shows.
    bool apply();

private:
    QWidget* buildWide(const std::function<void()>& onBack);
    QWidget* buildNarrow(const std::function<void()>& onBack);

    QWidget* page_;
    QWidget* form_;
    Options options_;
    bool wide_ = true;
    bool placed_ = false;
    QStackedLayout* layouts_ = nullptr;
    QWidget* wideView_ = nullptr;
    QWidget* narrowView_ = nullptr;
    QVBoxLayout* wideSlot_ = nullptr;
    QVBoxLayout* narrowSlot_ = nullptr;
    QWidget* narrowColumn_ = nullptr;
};
