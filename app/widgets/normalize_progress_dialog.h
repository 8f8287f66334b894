#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
struct NormalizeProgressController;

// "Preparing videos": the progress of one conversion job. Only the job closes it; the
// Cancel button cancels the job's token and switches to "Cancelling...". The fields
// of the controller are copied every 100 ms.
class NormalizeProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;
    NormalizeProgressDialog(std::shared_ptr<NormalizeProgressController> controller, QWidget* parent = nullptr);
    // The job closes the dialog with this; Escape and the window's close do nothing.
    void finishJob();
    QString statusText() const;

protected:
    void reject() override;
    void closeEvent(class QCloseEvent* event) override;

private:
    void poll();
    void cancelJob();

    std::shared_ptr<NormalizeProgressController> controller_;
    QLabel* counter_ = nullptr;
    QLabel* fileName_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
    bool finishing_ = false;
    // The values drawn last.
    int current_ = -1, total_ = -1;
    QString shownName_;
    double progress_ = -1;
    bool indeterminate_ = false, cancelling_ = false;
};
