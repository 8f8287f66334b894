#pragma once

#include <QWidget>

#include <vector>

#include "app/screens/user_panel/account_menu.h"

class AccountMenuFoot;
class AccountMenuList;
class PanelAvatar;
class PanelMenuButton;
class QLabel;

// The fixed sidebar of the desktop layout: brand row, user card, the navigation
// entries (not in the news-only form), the account entries in a scrolling list, and
// the administration switch, "Logout" and the version at the bottom.
class PanelSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;

    explicit PanelSidebar(QWidget* parent = nullptr);

    void setUser(const QString& name, const QString& email);
    void setFacts(const AccountMenuFacts& facts);
    void setNewsBlocked(bool blocked);
    // The navigation entry of this tab index is highlighted.
    void setCurrentTab(int tab);
    // The account entry with this label is highlighted (none for an empty text).
    void setMenuKey(const QString& label);

    AccountMenuList* list() const { return list_; }
    AccountMenuFoot* foot() const { return foot_; }
    PanelAvatar* avatar() const { return avatar_; }
    QLabel* nameLabel() const { return name_; }
    QWidget* navigationSection() const { return navigation_; }
    const std::vector<PanelMenuButton*>& navButtons() const { return navButtons_; }

signals:
    void tabChosen(int tab);
    void entryChosen(AccountEntry entry, const QString& label);
    void adminSwitchChosen();
    void logoutChosen();

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    QWidget* buildBrandRow();
    QWidget* buildUserCard();
    QWidget* buildNavigation();
    static QLabel* sectionTitle(const QString& text, QWidget* parent);

    PanelAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* email_ = nullptr;
    QWidget* navigation_ = nullptr;
    std::vector<PanelMenuButton*> navButtons_;
    AccountMenuList* list_ = nullptr;
    AccountMenuFoot* foot_ = nullptr;
};
