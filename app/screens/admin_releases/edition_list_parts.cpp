/*
 * Loads an edition-filtered list and builds the widgets that show it, along with the common frame
 * of the publish dialogs. A load takes a ticket and notes the filter before it waits, then applies
 * the reply if both still hold. The dialog helpers depend on order: dialogBody() installs the
 * outer layout, dialogButtons() appends to that layout, and showProblem() finds the label
 * dialogButtons() made.
 */
#include "app/screens/admin_releases/edition_list_parts.h"

#include "app/services/admin_reply.h"
#include "app/widgets/list_state.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace EditionListParts {

// Takes the list by value, so the pointers and texts live in the coroutine frame across the wait.
// The objects behind the raw pointers are not kept alive by that, which is why the guarded screen
// is tested first afterwards.
QCoro::Task<void> load(ScopedList list, QCoro::Task<Json> asking)
{
    const int ticket = list.latest->start();
    // Read before the wait, so a filter changed meanwhile shows up as a different key below.
    const QString key = list.chips->filterKey();
    QString failure;
    Json reply;
    try {
        reply = co_await asking;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, list.failureFallback);
    } catch (...) {
        // A thrown error becomes text like a refused reply, so both take the same path and pass
        // the same staleness check.
        failure = AdminReply::failureText(std::current_exception());
    }
    // The screen's members are touched only while it is there and this list is current.
    if (!list.screen || !list.latest->isLatest(ticket) || key != list.chips->filterKey())
        co_return;
    if (!failure.isEmpty()) {
        // With items already held, a failed refresh leaves the shown cards alone.
        if (list.items->empty() && !*list.loading)
            list.state->showFailed(failure);
        co_return;
    }
    const Json items = AdminReply::objectsIn(reply, list.listKey);
    // Replaces the old items whole; they are updated even while loading is set, when just the
    // drawing is left out.
    list.items->assign(items.begin(), items.end());
    if (!*list.loading)
        list.render();
}

// Returns the inner widget that holds the cards, not the scroll area around it. The card callback
// gets that widget as the parent for what it builds.
QWidget* showCards(ListState* state, const std::vector<Json>& items, const QString& objectName,
                   const std::function<QWidget*(const Json&, QWidget*)>& card)
{
    auto* scroll = new QScrollArea(state);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* cards = new QWidget(scroll);
    cards->setObjectName(objectName);
    auto* column = new QVBoxLayout(cards);
    column->setSpacing(8);
    for (const Json& item : items)
        column->addWidget(card(item, cards));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(cards);
    state->setContent(scroll);
    state->showContent();
    return cards;
}

void showEmpty(ListState* state, const QString& filter, const QString& allText, const QString& filteredPrefix)
{
    state->setEmptyText(filter.isEmpty() ? allText : filteredPrefix + filter);
    state->showEmpty();
}

// Call once per dialog, before dialogButtons(). The returned column sits on the scrolling body, so
// its parentWidget() is the right parent for form fields.
QVBoxLayout* dialogBody(QDialog* dialog, const QString& title)
{
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto* outer = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    ThemedStyle::set(heading, QStringLiteral("font-size:18px;font-weight:700;"));
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return column;
}

QPushButton* dialogButtons(QDialog* dialog, const QString& confirmText, const QString& objectName)
{
    // A problem with the form is said above the buttons, never over them.
    auto* problem = new QLabel(dialog);
    problem->setObjectName(QStringLiteral("dialogProblem"));
    problem->setProperty("role", "errorBox");
    problem->setWordWrap(true);
    problem->setVisible(false);
    // The cast relies on the vertical layout from dialogBody(); without it layout() would be null
    // here.
    static_cast<QVBoxLayout*>(dialog->layout())->addWidget(problem);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setProperty("variant", "text");
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(objectName);
    confirm->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // accept() is virtual, so a dialog's override runs on this click and can keep the form open.
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return confirm;
}

void showProblem(QDialog* dialog, const QString& text)
{
    if (auto* problem = dialog->findChild<QLabel*>(QStringLiteral("dialogProblem"))) {
        problem->setText(text);
        problem->setVisible(!text.isEmpty());
    }
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ThemedStyle::set(label, QStringLiteral("font-weight:600;"));
    return label;
}

QComboBox* editionBox(const std::vector<EditionChips::Entry>& editions, const QString& start,
                      const std::function<QString(const EditionChips::Entry&)>& label, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const auto& entry : editions)
        if (box->findData(entry.key) < 0)
            box->addItem(label(entry), entry.key);
    // A start key missing from the list is added under its own key, so the lookup below can't give
    // -1. Entries MASTER, A, A with start B give MASTER, A, B, with B selected.
    if (box->findData(start) < 0)
        box->addItem(start, start);
    box->setCurrentIndex(box->findData(start));
    return box;
}

} // namespace EditionListParts
