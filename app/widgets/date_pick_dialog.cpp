/*
 * Asks for one day in a modal calendar and hands it back through a coroutine. pick() either
 * answers from the test seam or opens the dialog, waits for its finished signal and reads the
 * calendar before the dialog is deleted.
 */
#include "app/widgets/date_pick_dialog.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_style.h"

namespace {
// One seam for the whole program, empty until a test sets it.
DatePickDialog::Seam& datePickSeam()
{
    static DatePickDialog::Seam seam;
    return seam;
}
} // namespace

DatePickDialog::DatePickDialog(QWidget* parent, QDate initial, QDate first, QDate last) : QDialog(parent)
{
    setObjectName(QStringLiteral("datePickDialog"));
    setWindowTitle(QStringLiteral("Pick a date"));
    auto* column = new QVBoxLayout(this);
    calendar_ = new QCalendarWidget(this);
    // The limits go in before the selection, so the initial day is held to this range.
    calendar_->setMinimumDate(first);
    calendar_->setMaximumDate(last);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setSelectedDate(initial);
    calendar_->setMinimumSize(340, 260);
    DialogStyle::themeCalendar(calendar_);
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    column->addWidget(calendar_);
    QPushButton* ok = DialogStyle::addCancelAndMain(this, column, QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("datePickOk"));
}

void DatePickDialog::setSeamForTesting(Seam seam)
{
    datePickSeam() = std::move(seam);
}

QCoro::Task<std::optional<QDate>> DatePickDialog::pick(QWidget* parent, QDate initial, QDate first, QDate last)
{
    if (datePickSeam())
        co_return datePickSeam()(initial, first, last);
    QPointer<DatePickDialog> dialog = new DatePickDialog(parent, initial, first, last);
    dialog->setModal(true);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The parent may have deleted the dialog during the wait; there is then no calendar to read.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QDate> out;
    if (result == QDialog::Accepted)
        out = dialog->calendar_->selectedDate();
    // Deleted by hand, after the date has been read.
    dialog->deleteLater();
    co_return out;
}
