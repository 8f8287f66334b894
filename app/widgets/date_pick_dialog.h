#pragma once

#include <qcoro/qcorofwd.h>

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCalendarWidget;

// A one-day picker: a calendar limited to the days that may be chosen; "OK" closes with
// the selected day, Cancel or Escape with none.
class DatePickDialog : public QDialog {
    Q_OBJECT
public:
    using Seam = std::function<std::optional<QDate>(QDate initial, QDate first, QDate last)>;

    DatePickDialog(QWidget* parent, QDate initial, QDate first, QDate last);

    // Awaits the dialog (or the seam); none when it was closed without a day.
    static QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first, QDate last);
    static void setSeamForTesting(Seam seam);

    QCalendarWidget* calendar() const { return calendar_; }

private:
    QCalendarWidget* calendar_ = nullptr;
};
