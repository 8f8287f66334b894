#pragma once

#include <QWidget>

#include <vector>

#include "app/screens/user_panel/account_menu.h"
#include "app/screens/user_panel/panel_menu_button.h"

class QVBoxLayout;

// The account entries as a column of buttons with the divider between the project
// entries and the legal pages; drawn the same way in the drawer and in the sidebar.
class AccountMenuList : public QWidget {
    Q_OBJECT
public:
    AccountMenuList(const QString& namePrefix, const PanelMenuButton::Look& look, QWidget* parent = nullptr);

    void setItems(const std::vector<AccountMenuItem>& items);
    // Highlights the entry with this label (none for an empty text).
    void setHighlighted(const QString& label);
    std::vector<PanelMenuButton*> buttons() const;
    QStringList labels() const;

    // A thin line between sections.
    static QWidget* divider(QWidget* parent);
    // The colour of an entry of this tone.
    static QColor toneColour(AccountEntryTone tone);

signals:
    void chosen(AccountEntry entry, const QString& label);

private:
    QString prefix_;
    PanelMenuButton::Look look_;
    QVBoxLayout* column_;
};
