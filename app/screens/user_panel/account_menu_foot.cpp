/*
 * Builds the last block of the account menu and keeps its administration switch in step with the
 * signed-in account. The constructor lays out the rows once; setFacts() later fills in the
 * switch's text and base colour and shows or hides it. That base colour is kept in switchTone_,
 * from which showSwitchTone() works out the tint for the theme in force. Clicks are passed on as
 * signals, so the owner performs the switch or the logout.
 */
#include "app/screens/user_panel/account_menu_foot.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/screens/user_panel/account_menu_list.h"
#include "app/widgets/themed_style.h"

AccountMenuFoot::AccountMenuFoot(const QString& namePrefix, AccountMenu::Place place, const PanelMenuButton::Look& look,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(namePrefix + QStringLiteral("MenuFoot"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Kept as a member because it is hidden together with the switch; the divider above "Logout"
    // stays and needs no pointer.
    switchDivider_ = AccountMenuList::divider(this);
    switch_ = new PanelMenuButton(QStringLiteral("admin_panel_settings"), QString(), look, this);
    switch_->setObjectName(namePrefix + QStringLiteral("AdminSwitch"));
    logout_ = new PanelMenuButton(QStringLiteral("⏻"), QStringLiteral("Logout"), look, this);
    logout_->setObjectName(namePrefix + QStringLiteral("Logout"));
    ThemedStyle::follow(logout_, [logout = logout_] { logout->setTint(AppTheme::current().colors.error); });
    ThemedStyle::follow(switch_, [this] { showSwitchTone(); });
    version_ = new QLabel(AccountMenu::versionLabel(place), this);
    version_->setObjectName(namePrefix + QStringLiteral("Version"));
    version_->setAlignment(Qt::AlignCenter);
    version_->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;")
                                .arg(place == AccountMenu::Place::drawer ? 11 : 10)
                                .arg(AppTheme::current().colors.onSurfaceVariant.name()));
    column->addWidget(switchDivider_);
    column->addWidget(switch_);
    column->addWidget(AccountMenuList::divider(this));
    column->addWidget(logout_);
    column->addSpacing(12);
    column->addWidget(version_);
    column->addSpacing(8);
    connect(switch_, &QAbstractButton::clicked, this, &AccountMenuFoot::adminSwitchChosen);
    connect(logout_, &QAbstractButton::clicked, this, &AccountMenuFoot::logoutChosen);
}

void AccountMenuFoot::setFacts(const AccountMenuFacts& facts)
{
    const QString label = AccountMenu::adminSwitchLabel(facts);
    switch_->setText(label);
    switch_->setAccessibleName(label);
    // Purple takes the reseller colour and any other tone, none included, takes orange. The
    // unadjusted colour is stored, so a later theme change starts from it and not from an already
    // adjusted tint.
    switchTone_ = QColor::fromRgba(AccountMenu::adminSwitchTone(facts) == AccountMenu::SwitchTone::purple ? kResellerSwitchColour
                                                                                                          : kPanelSwitchColour);
    showSwitchTone();
    // An empty label means there is no panel to switch to. Hiding the divider as well keeps two
    // lines from standing directly above "Logout".
    switch_->setVisible(!label.isEmpty());
    switchDivider_->setVisible(!label.isEmpty());
}

// Does nothing until setFacts() has stored a colour, as switchTone_ starts out invalid.
void AccountMenuFoot::showSwitchTone()
{
    // The purple or orange as the theme in force shows it, readable on the menu, with room
    // for the antialiased strokes, which read a shade lower than the colour (4.3:1 at 4.6).
    if (switchTone_.isValid())
        switch_->setTint(AppTheme::readableOn(AppTheme::ink(switchTone_), AppTheme::textGround(AppTheme::current().colors), 5.2));
}
