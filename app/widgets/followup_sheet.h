#pragma once

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/bottom_sheet.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Records one follow-up on a customer: an outcome, a note and optionally when to call
// again. Saving sends it to the backend and closes the sheet with true; any other way
// of closing it changes nothing. The outcome codes live here so every screen that shows
// a follow-up labels and colours it the same way.
class FollowupSheet : public BottomSheet {
    Q_OBJECT
public:
    struct Outcome {
        const char* code;
        const char* label;     // the sheet's chip
        const char* deskLabel; // the sales desk's card
        QColor colour;
        const char* icon; // the icon font's ligature
    };
    // The seven codes, in the order the sheet offers them.
    static const std::vector<Outcome>& outcomes();
    // The outcome of a code; none for a code not in the table.
    static const Outcome* outcomeOf(const QString& code);
    // The sales desk's label: "Noted" for "other" and for any unknown code.
    static QString deskLabel(const QString& code);

    struct Inputs {
        qint64 userId = 0;
        QString name;
        QString lastNote;
        QString lastOutcome;
        std::optional<QString> nextFollowupAt; // ISO 8601
    };

    FollowupSheet(QWidget* context, const Inputs& inputs);

    // Shows the sheet; true once the follow-up was stored.
    static QCoro::Task<bool> open(QWidget* context, const Inputs& inputs);
    // "Now" for the pickers; tests fix it.
    static void setClockForTesting(std::function<QDateTime()> now);

    // "<d>/<m>/<yyyy>  <HH>:<mm>"
    static QString formatNextAt(const QDateTime& local);

    QCoro::Task<void> pickNextAt();
    QCoro::Task<void> save();
    void chooseOutcome(const QString& code); // the chosen code again clears the choice
    void clearNextAt();

    QString title() const;
    QString chosenOutcome() const { return outcome_; }
    std::optional<QDateTime> nextAt() const { return nextAt_; }
    QString errorText() const { return error_; }
    bool saving() const { return saving_; }
    QPlainTextEdit* noteField() const { return note_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* nextAtButton() const { return nextAtButton_; }
    QToolButton* clearButton() const { return clear_; }
    QPushButton* chip(const QString& code) const;

private:
    void showState();

    qint64 userId_ = 0;
    QString name_;
    QString outcome_;
    std::optional<QDateTime> nextAt_;
    bool saving_ = false;
    QString error_;

    QLabel* title_ = nullptr;
    QToolButton* close_ = nullptr;
    std::vector<QPushButton*> chips_;
    QPlainTextEdit* note_ = nullptr;
    QPushButton* nextAtButton_ = nullptr;
    QToolButton* clear_ = nullptr;
    QLabel* errorBox_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};
