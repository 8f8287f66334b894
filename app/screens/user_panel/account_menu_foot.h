#pragma once

#include <QColor>
#include <QWidget>

#include "app/screens/user_panel/account_menu.h"
#include "app/screens/user_panel/panel_menu_button.h"

class QLabel;
class QVBoxLayout;

// The end of the account menu: the switch to the administration panel (for accounts
// that have one), "Logout" and the version label, each after a divider.
class AccountMenuFoot : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kResellerSwitchColour = 0xFF8E24AAu; // purple
    static constexpr unsigned kPanelSwitchColour = 0xFFF57C00u;    // orange

    AccountMenuFoot(const QString& namePrefix, AccountMenu::Place place, const PanelMenuButton::Look& look,
                    QWidget* parent = nullptr);
    void setFacts(const AccountMenuFacts& facts);

    PanelMenuButton* adminSwitch() const { return switch_; }
    PanelMenuButton* logoutButton() const { return logout_; }
    QLabel* versionLabel() const { return version_; }

signals:
    void adminSwitchChosen();
    void logoutChosen();

private:
    void showSwitchTone();

    PanelMenuButton* switch_;
    QWidget* switchDivider_;
    PanelMenuButton* logout_;
    QLabel* version_;
    QColor switchTone_; // as chosen for the light theme
};
