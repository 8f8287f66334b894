#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class Spinner;

// "App Crashed": the summary of an error report, the whole report as selectable text,
// and "Send to admin" / "Dismiss". Closing it keeps the saved report.
class CrashReportDialog : public QDialog {
    Q_OBJECT
public:
    using Sender = std::function<QCoro::Task<bool>(QString report)>;

    CrashReportDialog(QString report, Sender sender, QWidget* parent = nullptr);

    // The first line of the report that is not a header line, or "Unknown error".
    static QString summaryOf(const QString& report);
    static QString failureSentence();

    bool isSending() const { return sending_; }
    bool isSent() const { return sent_; }
    const QString& failureText() const { return failure_; }
    QPushButton* sendButton() const { return sendButton_; }
    QPushButton* dismissButton() const { return dismissButton_; }
    QLabel* statusLabel() const { return status_; }

    void startSend();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildFooter();
    void refresh();
    void fitToWindow();

    QString report_;
    Sender sender_;
    bool sending_ = false;
    bool sent_ = false;
    QString failure_;
    QLabel* status_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPushButton* dismissButton_ = nullptr;
    Spinner* spinner_ = nullptr;
};
