/*
 * Turns the entries decided by AccountMenu into a column of clickable buttons, with a line for the
 * divider entry. setItems() throws the old column away and builds a new one; the layout itself is
 * the record of what is shown, and buttons(), labels() and setHighlighted() walk it. A click comes
 * out as chosen() with the entry and its label.
 */
#include "app/screens/user_panel/account_menu_list.h"

#include <QFrame>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/widgets/themed_style.h"

AccountMenuList::AccountMenuList(const QString& namePrefix, const PanelMenuButton::Look& look, QWidget* parent)
    : QWidget(parent), prefix_(namePrefix), look_(look), column_(new QVBoxLayout(this))
{
    setObjectName(namePrefix + QStringLiteral("AccountList"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

QWidget* AccountMenuList::divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("panelDivider"));
    line->setFixedHeight(1);
    QColor colour = AppTheme::current().colors.outlineVariant;
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour.name()));
    return line;
}

// A plain tone gives an invalid colour, meaning no tint. setItems() asks for primary tones only,
// since a button would take even an invalid colour as its tint.
QColor AccountMenuList::toneColour(AccountEntryTone tone)
{
    return tone == AccountEntryTone::primary ? AppTheme::current().colors.primary : QColor();
}

// New buttons start without a highlight, so a caller that wants one calls setHighlighted() again
// afterwards.
void AccountMenuList::setItems(const std::vector<AccountMenuItem>& items)
{
    while (QLayoutItem* item = column_->takeAt(0)) {
        // Spacings have no widget. Buttons are deleted later, not at once, because the rebuild may
        // be running inside a click of one of them; being out of the layout, they no longer appear
        // in buttons().
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const AccountMenuItem& item : items) {
        if (item.entry == AccountEntry::divider) {
            column_->addSpacing(4);
            column_->addWidget(divider(this));
            column_->addSpacing(4);
            continue;
        }
        auto* button = new PanelMenuButton(item.symbol, item.label, look_, this);
        button->setObjectName(prefix_ + QStringLiteral("Entry:") + item.label);
        if (item.tone == AccountEntryTone::primary)
            ThemedStyle::follow(button, [button, tone = item.tone] { button->setTint(toneColour(tone)); });
        const AccountEntry entry = item.entry;
        const QString label = item.label;
        connect(button, &QAbstractButton::clicked, this, [this, entry, label] { emit chosen(entry, label); });
        column_->addWidget(button);
    }
}

std::vector<PanelMenuButton*> AccountMenuList::buttons() const
{
    std::vector<PanelMenuButton*> out;
    for (int i = 0; i < column_->count(); ++i)
        if (auto* b = qobject_cast<PanelMenuButton*>(column_->itemAt(i)->widget()))
            out.push_back(b);
    return out;
}

QStringList AccountMenuList::labels() const
{
    QStringList out;
    for (PanelMenuButton* b : buttons())
        out << b->label();
    return out;
}

void AccountMenuList::setHighlighted(const QString& label)
{
    for (PanelMenuButton* b : buttons())
        b->setHighlighted(!label.isEmpty() && b->label() == label);
}
