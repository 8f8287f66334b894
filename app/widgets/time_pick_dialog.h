#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QTime>

#include <functional>
#include <optional>

class QTimeEdit;

// An hour-and-minute picker ("HH:mm"); "OK" closes with the time, Cancel or Escape with none.
class TimePickDialog : public QDialog {
    Q_OBJECT
public:
    using Seam = std::function<std::optional<QTime>(QTime initial)>;

    TimePickDialog(QWidget* parent, QTime initial);

    // Awaits the dialog (or the seam); none when it was closed without a time.
    static QCoro::Task<std::optional<QTime>> pick(QWidget* parent, QTime initial);
    static void setSeamForTesting(Seam seam);

    QTimeEdit* editor() const { return edit_; }

private:
    QTimeEdit* edit_ = nullptr;
};
