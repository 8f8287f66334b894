/*
 * Lays out the shared creation form and carries its request through to the reply. build() comes
 * first and returns the column; a sheet's fields go in before addSubmit(), which ends that column
 * with the button and a stretch. create() then runs as a coroutine beside the open sheet, and its
 * bool tells the caller whether to take input again.
 */
#include "app/screens/create_sheet_form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "app/services/admin_reply.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/themed_style.h"

QVBoxLayout* CreateSheetForm::build(BottomSheet* sheet, const QString& title)
{
    auto* scroll = new QScrollArea(sheet->card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ThemedStyle::set(scroll, QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* form = new QWidget(scroll);
    ThemedStyle::set(form, QStringLiteral("QLineEdit { border: 1px solid #b0bec5; border-radius: 8px; padding: 4px 8px; background: white; }"
                                       "QLineEdit:focus { border-color: #1565c0; } QLineEdit:disabled { background: #eceff1; }"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 8);
    column->setSpacing(4);
    auto* heading = new QLabel(title, form);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    ThemedStyle::set(heading, QStringLiteral("font-size: 20px; font-weight: 700;"));
    column->addWidget(heading);
    scroll->setWidget(form);
    // The stretch factor gives the scroll area the spare height of the sheet's body, so a long
    // form scrolls inside it.
    sheet->body()->addWidget(scroll, 1);
    return column;
}

QPushButton* CreateSheetForm::addSubmit(QVBoxLayout* column, const QString& name)
{
    auto* button = new QPushButton(column->parentWidget());
    button->setObjectName(name);
    button->setMinimumHeight(42);
    ThemedStyle::set(button, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 10px; font-weight: 600; }"
                                         "QPushButton:disabled { background: #90a4ae; }"));
    column->addSpacing(8);
    column->addWidget(button);
    column->addStretch(1);
    return button;
}

// The arguments are taken by value, so they live in the coroutine's frame and stay usable after
// the caller has returned.
QCoro::Task<bool> CreateSheetForm::create(QPointer<BottomSheet> sheet, std::function<bool()> closed, QCoro::Task<Json> sending,
                                          Snack snack, Outcome outcome)
{
    try {
        const Json reply = co_await sending;
        // The sheet may have gone or closed during the wait. The pointer is tested first, so
        // closed() is not called for a destroyed sheet.
        if (!sheet || closed())
            co_return false;
        if (AdminReply::ok(reply)) {
            sheet->finish(1);
            snack(outcome.done, false);
            co_return false;
        }
        snack(AdminReply::message(reply, outcome.failed), true);
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!sheet || closed())
            co_return false;
        snack(text, true);
    }
    // Reached after a refusal and after an exception alike.
    co_return true;
}
