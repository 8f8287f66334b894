#pragma once

#include <QWidget>

#include "app/screens/user_panel/account_menu.h"

class AccountMenuFoot;
class AccountMenuList;
class PanelAvatar;
class QLabel;

// The drawer of the phone layout: it covers the panel with a dimmed backdrop and slides
// its card in from the left. A header with the user, the account entries, then the
// administration switch, "Logout" and the version. Any tap on an entry closes the
// drawer first; a tap beside the card or Escape closes it without more.
class AccountDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 304;

    explicit AccountDrawer(QWidget* panel);

    void setUser(const QString& name, const QString& email);
    void setFacts(const AccountMenuFacts& facts);
    void open();
    void close();
    bool isOpen() const { return isVisible(); }

    QWidget* card() const { return card_; }
    AccountMenuList* list() const { return list_; }
    AccountMenuFoot* foot() const { return foot_; }
    PanelAvatar* avatar() const { return avatar_; }
    QLabel* nameLabel() const { return name_; }

signals:
    void entryChosen(AccountEntry entry, const QString& label);
    void adminSwitchChosen();
    void logoutChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    void place();
    QWidget* buildHeader();

    QWidget* card_;
    PanelAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* email_ = nullptr;
    AccountMenuList* list_ = nullptr;
    AccountMenuFoot* foot_ = nullptr;
};
