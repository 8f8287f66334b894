#pragma once

#include <qcoro/qcorofwd.h>

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>
#include <utility>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The join-date range picker: one calendar limited to the selectable days; the first
// click picks the first day, the second the last (swapped when it is earlier); a third
// click starts again. "Apply" closes with the range.
class JoinedRangeDialog : public QDialog {
    Q_OBJECT
public:
    using Range = std::pair<QDate, QDate>;
    using Seam = std::function<std::optional<Range>(QDate first, QDate last, Range initial)>;

    JoinedRangeDialog(QWidget* parent, QDate first, QDate last, Range initial);

    // Awaits the dialog (or the seam); none when it was closed without a range.
    static QCoro::Task<std::optional<Range>> pick(QWidget* parent, QDate first, QDate last, Range initial);
    static void setSeamForTesting(Seam seam);

    QCalendarWidget* calendar() const { return calendar_; }
    QPushButton* applyButton() const { return apply_; }
    std::optional<Range> range() const;
    // What a click on a day does.
    void clickDay(const QDate& day);

private:
    void showRange();

    QCalendarWidget* calendar_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* apply_ = nullptr;
    QDate from_, to_;
};
