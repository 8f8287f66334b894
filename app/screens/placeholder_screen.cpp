/*
 * Shows a heading, the signed-in user and a row of buttons that lead to the profile, to the
 * settings or out of the session. The constructor builds everything once from AuthService's
 * current roles. Profile and Settings push a new page on the navigator around this one, while
 * signing out goes through the global navigator key.
 */
#include "app/screens/placeholder_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/widgets/navigator.h"
#include "app/screens/profile_screen.h"
#include "app/screens/settings_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"

PlaceholderScreen::PlaceholderScreen(const QString& objectName, const QString& heading, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 40, 48, 40);
    layout->setSpacing(12);
    heading_ = new QLabel(heading, this);
    heading_->setObjectName(QStringLiteral("heading"));
    QFont f = heading_->font();
    f.setPixelSize(28);
    f.setWeight(QFont::DemiBold);
    heading_->setFont(f);
    layout->addWidget(heading_);

    // Roles are read only here, so a later change of name or role does not reach the label of a
    // screen that is already built.
    const UserRoles roles = AuthService::instance().roles();
    auto* who = new QLabel(this);
    who->setObjectName(QStringLiteral("signedInUser"));
    who->setProperty("role", QStringLiteral("secondary"));
    // Signed out, the label stays empty. The three values go through a single arg() call, so a
    // user name that happens to contain "%2" is not filled in a second time.
    if (roles.signedIn())
        who->setText(QStringLiteral("Signed in as %1 (%2) · role: %3")
                         .arg(roles.userName().isEmpty() ? QStringLiteral("—") : roles.userName(), roles.userEmail(),
                              roles.userRole()));
    layout->addWidget(who);
    layout->addStretch(1);

    auto* out = new QPushButton(QStringLiteral("Sign out"), this);
    out->setObjectName(QStringLiteral("signOutButton"));
    out->setProperty("variant", QStringLiteral("outlined"));
    out->setCursor(Qt::PointingHandCursor);
    connect(out, &QPushButton::clicked, this, &PlaceholderScreen::signOut);
    auto* settings = new QPushButton(QStringLiteral("Settings"), this);
    settings->setObjectName(QStringLiteral("settingsButton"));
    settings->setCursor(Qt::PointingHandCursor);
    // Looked up at click time, when the screen has been placed in its page; with no navigator
    // around it the click does nothing.
    connect(settings, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new SettingsScreen);
    });
    auto* profile = new QPushButton(QStringLiteral("Profile"), this);
    profile->setObjectName(QStringLiteral("profileButton"));
    profile->setCursor(Qt::PointingHandCursor);
    connect(profile, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->push(new ProfileScreen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(profile);
    row->addWidget(settings);
    row->addWidget(out);
    row->addStretch(1);
    layout->addLayout(row);
}

QString PlaceholderScreen::heading() const
{
    return heading_->text();
}

// The coroutine captures nothing from the screen, so it can finish even if the screen is destroyed
// during the wait. The login route is opened only after logout() has completed; if that throws,
// the reset is skipped and the error goes to runGuarded.
void PlaceholderScreen::signOut()
{
    AppErrorHooks::runGuarded([]() -> QCoro::Task<void> {
        co_await AuthService::instance().logout();
        AuthService::navigatorKey().resetTo(QStringLiteral("/login"));
    }());
}
