#pragma once
// "Upload log": a project's upload log as selectable text, with "Copy" (whole text to
// the clipboard) while there is a log, and "Close".

#include <qcoro/qcorofwd.h>

#include <QDialog>

class QPushButton;
class QTextEdit;

class UploadLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit UploadLogDialog(QString log, QWidget* parent = nullptr);

    QTextEdit* textView() const { return text_; }
    QPushButton* copyButton() const { return copy_; } // null when the log is empty

    // Shows the dialog; true when "Copy" closed it (the log is then on the clipboard).
    static QCoro::Task<bool> run(QWidget* parent, QString log);

private:
    QString log_;
    QTextEdit* text_ = nullptr;
    QPushButton* copy_ = nullptr;
};
