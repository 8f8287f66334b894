#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// A modal progress dialog the user cannot dismiss: a spinner and one line of text. Only
// the code that opened it closes it (finish()). A dialog that allows cancelling offers a
// Cancel button (and Escape) that asks the work to stop; it stays open until the work
// has ended.
class BusyDialog : public QDialog {
    Q_OBJECT
public:
    BusyDialog(QWidget* parent, const QString& text);
    QString text() const { return text_; }
    void finish();
    // Shows the Cancel button; `onCancel` runs once, on the first press.
    void allowCancel(std::function<void()> onCancel);
    void reject() override;

private:
    QString text_;
    QLabel* label_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::function<void()> onCancel_;
};
