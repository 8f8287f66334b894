#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}
class QCheckBox;
class QPushButton;

// What "Send App Logs" would upload, counted before the user agrees.
struct AppLogSummary {
    int crashReports = 0;
    int nativeSummaries = 0;
    int nativeDumps = 0;
    int consoleLogs = 0;
    int total() const { return crashReports + nativeSummaries + nativeDumps + consoleLogs; }
};

// The settings page: theme, export folder, the further settings pages, Debug Mode and
// the two ways of sending diagnostics.
class SettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);

    // The upload of this computer's crash and log files: what it would send, then the
    // upload itself (how many the backend accepted; fails when all were refused).
    struct AppLogUpload {
        std::function<QCoro::Task<AppLogSummary>()> summary;
        std::function<QCoro::Task<int>()> send;
    };
    static AppLogUpload& appLogUpload();
    // The folder picker (nothing when cancelled); tests put their own in place.
    static inline std::function<std::optional<QString>(QWidget*)> folderPicker;
    // Answers the question before an app-log upload; tests put their own in place.
    static inline std::function<bool(const QString&)> confirmAppLogs;

    QString exportFolder() const { return exportFolder_; }
    bool debugMode() const { return debugMode_; }
    bool sendingDebugReport() const { return sendingDebug_; }

    QCoro::Task<void> pickExportFolder();
    QCoro::Task<void> resetExportFolder();
    QCoro::Task<void> toggleDebugMode(bool on);
    QCoro::Task<void> sendDebugReport();
    QCoro::Task<void> sendAppLogs();
    static QString appLogQuestion(const AppLogSummary& summary);

private:
    QCoro::Task<void> init();
    void rebuild();
    QWidget* appearanceCard();
    QWidget* exportFolderCard();
    QWidget* navigationTile(const QString& title, const QString& subtitle, const QString& glyph,
                            std::function<QWidget*()> page);
    QWidget* debugCard();
    void openExportFolder();

    QString exportFolder_;
    bool debugMode_ = false;
    bool sendingDebug_ = false;
    bool sendingLogs_ = false;
};
