/*
 * Offers a searchable list of states in a bottom sheet and returns the one clicked. Each edit of
 * the query rebuilds the list through refill, which takes its rows from filtered. Rows carry a
 * state's index in kIndianStates, and that number is the sheet's result, which pick turns back
 * into a pointer.
 */
#include "app/widgets/state_search_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/data/indian_states.h"
#include "app/widgets/sheet_parts.h"

StateSearchSheet::StateSearchSheet(QWidget* context)
    : BottomSheet(context, Heights{0.75, 0.5, 0.95})
{
    setObjectName(QStringLiteral("stateSearchSheet"));
    body()->addLayout(SheetParts::titleRow(QStringLiteral("Select State"), 18, this, card()));
    search_ = SheetParts::searchField(QStringLiteral("Search state"), card());
    // The clear button shows only while there is a query.
    search_->setClearButtonEnabled(true);
    body()->addWidget(search_);
    body()->addLayout(SheetParts::listArea(card(), &list_, &empty_), 1);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { border-bottom: 0.4px solid palette(mid); }"));
    // Room under the last row, as over an on-screen keyboard.
    list_->setContentsMargins(0, 0, 0, 12);
    connect(search_, &QLineEdit::textChanged, this, &StateSearchSheet::refill);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { finish(item->data(Qt::UserRole).toInt()); });
    refill();
}

std::vector<const IndianState*> StateSearchSheet::filtered() const
{
    // Surrounding spaces and letter case are ignored, and a match may lie anywhere in the name; a
    // blank query keeps every state.
    const QString query = search_->text().trimmed().toLower();
    std::vector<const IndianState*> out;
    for (const IndianState* s : indianStatesAlphabetical()) {
        if (query.isEmpty() || s->nameText().toLower().contains(query))
            out.push_back(s);
    }
    return out;
}

void StateSearchSheet::refill()
{
    list_->clear();
    for (const IndianState* s : filtered())
        SheetParts::addRow(list_, s->nameText(), int(s - kIndianStates), true);
    // The query as typed, spaces and all.
    empty_->setText(QStringLiteral("No states match “") + search_->text() + QStringLiteral("”"));
    SheetParts::showEmpty(list_, empty_, list_->count() == 0);
}

QCoro::Task<const IndianState*> StateSearchSheet::pick(QWidget* context)
{
    auto* sheet = new StateSearchSheet(context);
    // A QCoro task starts running when called, so the sheet is already under way when the search
    // field gets the focus; the await below only collects its result.
    QCoro::Task<int> shown = BottomSheet::run(sheet);
    sheet->searchField()->setFocus();
    const int result = co_await std::move(shown);
    // A negative result means no choice and must not be used as an index.
    co_return result < 0 ? nullptr : &kIndianStates[result];
}
