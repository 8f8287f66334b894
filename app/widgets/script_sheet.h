#pragma once
// "Script": the teleprompter script typed or pasted into a text field. Save answers the
// field's text as it stands (not trimmed), Clear the empty text, Cancel or closing
// nothing. The first time the field takes the focus its whole text is selected, so
// typing or pasting replaces the old script.

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;

class ScriptSheet : public QDialog {
    Q_OBJECT
public:
    ScriptSheet(const QString& initialText, bool showClear, QWidget* parent = nullptr);

    // Opens the sheet over `context` and completes with its answer.
    static QCoro::Task<std::optional<QString>> open(QWidget* context, QString initialText, bool showClear);

    std::optional<QString> answer() const { return answer_; }
    QPlainTextEdit* field() const { return field_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* field_;
    QPushButton* clear_ = nullptr;
    QPushButton* save_;
    QPushButton* cancel_;
    std::optional<QString> answer_;
    bool selectedOnce_ = false;
};
