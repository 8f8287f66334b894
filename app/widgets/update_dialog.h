#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// The offer of a newer version: optional (with "Cancel") or mandatory (no Cancel;
// Escape and closing the window do nothing). "Install Now" downloads the package with
// a progress bar and hands it to the installer, which ends the application.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    using Offer = std::shared_ptr<const nlohmann::ordered_json>;

    explicit UpdateDialog(Offer offer, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Opens the dialog over `context`'s window (modal, deleted when closed).
    static UpdateDialog* showOver(QWidget* context, Offer offer);

    bool isMandatory() const { return mandatory_; }
    bool isDownloading() const { return downloading_; }
    double progress() const { return progress_; }
    QString errorText() const { return error_; }
    QString title() const;

    QPushButton* installButton() const { return install_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* percentLabel() const { return percent_; }
    QProgressBar* progressBar() const { return bar_; }

    // "Install Now".
    void startDownload();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QCoro::Task<void> download(QPointer<UpdateDialog> self);
    void refresh();
    void setProgress(double fraction);
    void finishWithError(const QString& text);

    Offer offer_;
    QString version_;
    QString notes_;
    bool mandatory_ = false;
    bool downloading_ = false;
    double progress_ = 0;
    QString error_;

    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QWidget* actions_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* install_ = nullptr;
};
