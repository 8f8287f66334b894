/*
 * Lets the user find one entry in a long list by typing part of it. Overloads turn countries,
 * states, languages or plain strings into rows of search key and label, and the sheet rebuilds its
 * list from those rows at each change of the query. A row is known by its index in the caller's
 * vector from start to finish, so the caller can look up its own data with the answer.
 */
#include "app/widgets/searchable_picker_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/data/countries.h"
#include "app/data/indian_states.h"
#include "app/data/world_languages.h"
#include "app/widgets/sheet_parts.h"

PickerRow pickerRowOf(const CountryEntry& c)
{
    // The code is searchable but not shown. Name India with code IN gives the key "india in", so a
    // row can match on letters missing from its label.
    return {(c.nameText() + u' ' + c.codeText()).toLower(), c.nameText()};
}

PickerRow pickerRowOf(const IndianState& s)
{
    return {(s.nameText() + u' ' + s.codeText()).toLower(), s.nameText() + QStringLiteral("  (") + s.codeText() + u')'};
}

PickerRow pickerRowOf(const LanguageEntry& l)
{
    // The native name is part of the key, so speakers can search in their own script.
    return {(l.nameText() + u' ' + l.nativeNameText()).toLower(), l.nameText() + QStringLiteral("  ·  ") + l.nativeNameText()};
}

PickerRow pickerRowOf(const QString& text)
{
    return {text.toLower(), text};
}

SearchablePickerSheet::SearchablePickerSheet(QWidget* context, const QString& title, std::vector<PickerRow> rows)
    : BottomSheet(context, Heights{0.75, 0.4, 0.95})
    , rows_(std::move(rows))
{
    setObjectName(QStringLiteral("searchablePickerSheet"));
    body()->addLayout(SheetParts::titleRow(title, 16, this, card()));
    search_ = SheetParts::searchField(QStringLiteral("Search…"), card());
    body()->addWidget(search_);
    body()->addWidget(SheetParts::divider(card()));
    // Fills in list_ and empty_, which the lines below and filter() need.
    auto* stack = SheetParts::listArea(card(), &list_, &empty_);
    empty_->setText(QStringLiteral("No matches"));
    body()->addLayout(stack, 1);
    connect(search_, &QLineEdit::textChanged, this, &SearchablePickerSheet::filter);
    // The item carries its row index, because its position in a filtered list says nothing about
    // its place in rows_.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { finish(item->data(Qt::UserRole).toInt()); });
    filter();
}

std::vector<int> SearchablePickerSheet::shownRows() const
{
    return SheetParts::shownRows(list_);
}

void SearchablePickerSheet::filter()
{
    const QString query = search_->text().trimmed().toLower();
    list_->clear();
    // With rows India, Nepal and Spain, the query "sp" leaves one item at list position 0 that
    // carries index 2. An empty query keeps all rows.
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (query.isEmpty() || rows_[size_t(i)].searchKey.contains(query))
            SheetParts::addRow(list_, rows_[size_t(i)].label, i, false);
    }
    SheetParts::showEmpty(list_, empty_, list_->count() == 0);
}

QCoro::Task<std::optional<int>> SearchablePickerSheet::pick(QWidget* context, QString title, std::vector<PickerRow> rows)
{
    auto* sheet = new SearchablePickerSheet(context, title, std::move(rows));
    QCoro::Task<int> shown = BottomSheet::run(sheet);
    const int result = co_await std::move(shown);
    // A negative result means that nothing was chosen. Index 0 is a valid choice, so the test is
    // for below zero.
    co_return result < 0 ? std::nullopt : std::optional<int>(result);
}
