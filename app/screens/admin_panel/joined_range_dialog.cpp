/*
 * Lets the user pick a range of days in one calendar and hands it to an awaiting caller. from_ and
 * to_ hold the state: none set, first day set, or both set. An accepted click moves that state in
 * clickDay, and showRange then repaints the calendar, the summary line and the Apply button from
 * it. pick opens the dialog and awaits its end, unless a seam is installed, which then answers in
 * its place.
 */
#include "app/screens/admin_panel/joined_range_dialog.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "app/screens/admin_panel/user_list_rules.h"
#include "app/widgets/dialog_style.h"

namespace {
// Holds the one seam shared by every pick call; it is created on first use and starts empty, which
// means the real dialog is shown.
JoinedRangeDialog::Seam& joinedRangeSeam()
{
    static JoinedRangeDialog::Seam seam;
    return seam;
}
} // namespace

JoinedRangeDialog::JoinedRangeDialog(QWidget* parent, QDate first, QDate last, Range initial)
    : QDialog(parent), from_(initial.first), to_(initial.second)
{
    setObjectName(QStringLiteral("joinedRangeDialog"));
    setWindowTitle(QStringLiteral("Joined between"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Custom join-date range"), this);
    DialogStyle::makeTitle(title, 18);
    column->addWidget(title);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("joinedRangeSummary"));
    column->addWidget(summary_);
    calendar_ = new QCalendarWidget(this);
    calendar_->setMinimumDate(first);
    calendar_->setMaximumDate(last);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setSelectedDate(to_.isValid() ? to_ : last);
    calendar_->setMinimumSize(340, 260);
    DialogStyle::themeCalendar(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, &JoinedRangeDialog::clickDay);
    column->addWidget(calendar_);
    apply_ = DialogStyle::addCancelAndMain(this, column, QStringLiteral("Apply"));
    showRange();
}

// With both days set, or no first day, the click starts a new range. With just the first day set
// it ends the range, so 10 then 5 becomes 5 to 10, and the same day twice is a one-day range. Days
// outside the calendar's limits change nothing, also when this is called directly.
void JoinedRangeDialog::clickDay(const QDate& day)
{
    if (!day.isValid() || day < calendar_->minimumDate() || day > calendar_->maximumDate())
        return;
    if (!from_.isValid() || to_.isValid()) {
        from_ = day;
        to_ = QDate();
    } else {
        to_ = day;
        if (to_ < from_)
            std::swap(from_, to_);
    }
    showRange();
}

std::optional<JoinedRangeDialog::Range> JoinedRangeDialog::range() const
{
    if (!from_.isValid() || !to_.isValid())
        return std::nullopt;
    return Range{from_, to_};
}

void JoinedRangeDialog::showRange()
{
    // A null date clears the formats of all days; without it the days of the previous range would
    // stay marked.
    calendar_->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat marked;
    marked.setBackground(DialogStyle::markedDayFill());
    marked.setForeground(DialogStyle::markedDayInk());
    if (from_.isValid()) {
        const QDate end = to_.isValid() ? to_ : from_;
        for (QDate d = from_; d <= end; d = d.addDays(1))
            calendar_->setDateTextFormat(d, marked);
    }
    summary_->setText(!from_.isValid()  ? QStringLiteral("Pick the first day")
                      : !to_.isValid() ? UserListRules::fmtShort(from_) + QStringLiteral(" → pick the last day")
                                       : UserListRules::fmtShort(from_) + QStringLiteral(" → ") + UserListRules::fmtShort(to_));
    apply_->setEnabled(range().has_value());
}

void JoinedRangeDialog::setSeamForTesting(Seam seam)
{
    joinedRangeSeam() = std::move(seam);
}

QCoro::Task<std::optional<JoinedRangeDialog::Range>> JoinedRangeDialog::pick(QWidget* parent, QDate first, QDate last,
                                                                              Range initial)
{
    if (joinedRangeSeam())
        co_return joinedRangeSeam()(first, last, initial);
    QPointer<JoinedRangeDialog> dialog = new JoinedRangeDialog(parent, first, last, initial);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setModal(true);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // The range is read before the dialog is released, which is why deletion on close is switched
    // off above.
    std::optional<Range> out = result == QDialog::Accepted ? dialog->range() : std::nullopt;
    dialog->deleteLater();
    co_return out;
}
