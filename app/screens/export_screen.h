#pragma once
// The export of one project to a news video: the settings panel, then the run's
// progress (live preview, phase, ETA), cancel, the error view with Retry, and the
// result view of the finished file. Leaving the screen cancels a run still going.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/services/export_run.h"

class QLabel;
class VideoController;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ExportResultView;
class ExportDriveSend;
class ProjectModel;
class UserRoles;
struct ExportRenderSettings;

namespace engine_qt {
class TextureView;
}

class ExportScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Given: the settings panel is skipped and the run starts with these.
        std::optional<ExportRenderSettings> settings;
        // Where the project's text pictures lie ("<folder>/texts"); default: its store folder.
        QString projectFolder;
        // False keeps the exported file when the screen goes even after a copy was saved.
        bool releaseOnClose = true;
    };

    explicit ExportScreen(const ProjectModel& project, QWidget* parent = nullptr);
    ExportScreen(const ProjectModel& project, Options options, QWidget* parent = nullptr);
    ~ExportScreen() override;

    static constexpr int kWideFrom = 700;

    ExportRun& run() { return *run_; }
    const ExportRun::State& runState() const { return run_->state(); }
    const ProjectModel& project() const;
    UserRoles roles() const;

    // Cancel with its question ("Cancel Export?"); true when the export was cancelled.
    QCoro::Task<bool> confirmCancel();
    void cancelExport();
    void retry();
    // Done, Close, a confirmed cancel: the screen leaves its navigator (or says closed).
    void closeScreen();

    // ---- hand-off state, read by the result view ----
    std::optional<QString> savedPath() const { return savedPath_; }
    std::optional<QString> liveFramePath() const { return liveFramePath_; }
    std::optional<QString> exportPath() const { return exportPath_; }
    QString saveLocation() const;
    bool debugMode() const { return debugMode_; }
    bool localSaveBlocked() const;
    bool liveFrameFlow() const;
    QString lastNotice() const { return lastNotice_; }
    VideoController* player() const { return player_.get(); }
    bool videoReady() const { return videoReady_; }
    ExportResultView* resultView() const;
    // The Drive button's state and work.
    ExportDriveSend* driveSend() const { return driveSend_; }
    // False once the screen is closing: late work then changes nothing on it.
    bool mounted() const { return !closing_; }

    void saveAs();
    // Opens the finished file in the system's player.
    void openInPlayer();
    void openExportFolder();
    void pickSaveLocation();
    QCoro::Task<void> useInLive();
    QCoro::Task<void> sendLaterOrDone();
    QCoro::Task<void> sendDebugReport();
    void showNotice(const QString& text, int ms = 4000);
    // Builds the result view anew (after a change of user or hand-off state).
    void rebuildResult();

    // ---- seams ----
    static inline std::function<QString(QWidget*, QString proposed)> saveAsPathForTesting;
    static inline std::function<QString(QWidget*)> folderPickForTesting;
    static inline std::function<void(const QString& path)> openUrlForTesting;
    static inline std::function<void(ExportScreen&)> onCancelQuestionForTesting; // answer by cancelExport or not
    // The signed-in user's map the screen decides by (null: the session's).
    static inline std::shared_ptr<const nlohmann::ordered_json> userForTesting;
    static QString formatFileSize(qint64 bytes);

signals:
    void closed();
    void stateChanged();
    // "Use in live" saved the frame project: its id, name and frame fields as written.
    void frameHandedOver(const ProjectModel& saved);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> begin();
    void build();
    void applyLook();
    void refresh();
    void rebuildBody();
    QWidget* progressView();
    QWidget* errorView();
    void updateProgressView();
    void onSucceeded();
    QCoro::Task<void> autoSaveExport();
    QCoro::Task<void> saveLiveFrameCopy();
    void openUrl(const QString& path);
    void initVideoPlayer();
    bool runningPhase() const;

    std::unique_ptr<ProjectModel> project_;
    Options options_;
    std::shared_ptr<ExportRun> run_;
    ExportRun::Phase shownPhase_ = ExportRun::Phase::settingsSheet;
    bool shownWide_ = false;
    bool closing_ = false;
    bool debugMode_ = false;
    std::optional<QString> savedPath_;
    std::optional<QString> liveFramePath_;
    std::optional<QString> exportPath_;
    QString lastNotice_;
    std::unique_ptr<VideoController> player_;
    bool videoReady_ = false;
    ExportDriveSend* driveSend_ = nullptr;

    QLabel* title_ = nullptr;
    QPushButton* action_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<ExportResultView> result_;
    // Progress view parts.
    QPointer<QWidget> previewBox_;
    QPointer<engine_qt::TextureView> preview_;
    QPointer<QWidget> busy_;
    QPointer<QLabel> chip_;
    QPointer<QLabel> status_;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> percent_;
    QPointer<QLabel> eta_;
    QPointer<QLabel> length_;
};
