#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// Makes sure a template's graphics file is in the asset cache before a project is made
// from it. Answers "" when the template has no graphics, the cached file at once when
// present, else the file after a modal download dialog; nothing when the user cancels.
QCoro::Task<std::optional<QString>> showGfxDownloadDialog(QWidget* context, const nlohmann::ordered_json& templateMap,
                                                          std::optional<QString> urlOverride = std::nullopt);

// The graphics URL of a template map: "json" -> "gfx_mp4" (a map, or JSON text of one)
// -> "gfx_mp4", joined to "base_url" or to `defaultBase`. Nothing when there is none.
std::optional<QString> extractGfxUrl(const nlohmann::ordered_json& templateMap, const QString& defaultBase);
// The file server address used without "base_url": setting "gfx_file_base_url", by
// default the backend's address; always ending in "/".
QCoro::Task<QString> defaultGfxFileBase();

// The dialog: a cloud, a title, a bar with the percentage ("Connecting..." before the
// first byte) and Cancel; after a failure the friendly reason with Cancel and Retry.
// Clicks outside and Esc do nothing.
class GfxDownloadDialog : public QDialog {
    Q_OBJECT
public:
    explicit GfxDownloadDialog(QString url, QWidget* parent = nullptr);

    // Starts the download (again after a failure).
    void startDownload();
    std::optional<QString> cachedPath() const { return path_; }
    bool failed() const { return failed_; }

    QLabel* title() const { return title_; }
    QLabel* status() const { return status_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* retryButton() const { return retry_; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct GfxDownloadRun;
    void showProgress(double fraction);
    void showFailure(const QString& text);
    void succeed(const QString& path);
    void cancel();

    QString url_;
    std::optional<QString> path_;
    bool failed_ = false;
    bool closing_ = false;
    int attempt_ = 0;
    QLabel* icon_;
    QLabel* title_;
    QProgressBar* bar_;
    QLabel* status_;
    QPushButton* cancel_;
    QPushButton* retry_;
};
