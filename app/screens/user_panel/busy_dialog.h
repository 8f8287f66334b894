#pragma once

#include <QDialog>

// A modal progress dialog the user cannot dismiss: a spinner and one line of text. Only
// the code that opened it closes it (finish()).
class BusyDialog : public QDialog {
    Q_OBJECT
public:
    BusyDialog(QWidget* parent, const QString& text);
    QString text() const { return text_; }
    void finish();
    void reject() override {}

private:
    QString text_;
};
