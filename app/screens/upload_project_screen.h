#pragma once
// Prepares sending one project as it stands (its media files and its document, not a
// rendered video): how videos travel ("Direct upload" or "Net Saver", a per-video
// Optimize switch), the approximate size, pictures too large to go, the reporter's
// script, and - for a project sent before - updating the earlier report or sending a new
// one. Sending hands one task to the upload queue and replaces this screen with the queue
// screen. The screen itself converts and uploads nothing.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/project_convert_service.h"
#include "app/widgets/settings_page.h"

class ProjectModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class UploadProjectScreen : public SettingsPage {
    Q_OBJECT
public:
    static constexpr qint64 kImageLimitBytes = ProjectConvertService::kMaxImageBytes;

    explicit UploadProjectScreen(const ProjectModel& project, QWidget* parent = nullptr);
    ~UploadProjectScreen() override;

    // The screen as the news editor opens it. It works on a copy of the editor's project,
    // and the reporter's script, when sending stores it, is written into the editor's own
    // project too, so a later save of the editor keeps it. Nothing is written once the
    // editor is gone.
    static UploadProjectScreen* forEditor(ProjectModel& editorsProject, QObject* editor);

    const ProjectModel& project() const { return *project_; }
    const std::vector<UploadFileInfo>& files() const { return files_; }
    const QString& mode() const { return mode_; }
    bool sentBefore() const { return sentBefore_; }
    // The stored mode and whether the project went before have been read and shown.
    bool storedChoicesRead() const { return storedChoicesRead_; }
    bool updateSameReport() const { return updateSame_; }
    bool optimizes(const QString& path) const;
    bool isReporter() const;
    qint64 totalBytes() const;
    int oversizedImageCount() const;
    // The detail line of a file row ("12 MB  ·  ~3.1 MB · optimized", "Sent as is", ...).
    QString detailLine(const UploadFileInfo& file) const;

    // The user's picks.
    void selectMode(const QString& mode);
    void setUpdateSameReport(bool update);
    void toggleOptimize(const QString& path);
    QCoro::Task<void> send();

    static QString fmtSize(qint64 bytes);
    static QString stripExt(const QString& name);

    // Where "View" and sending lead when the screen stands in no navigator (tests).
    static std::function<void(UploadProjectScreen*)> openQueueForTesting;
    // Whether the user counts as a reporter; the session's user when unset.
    static std::function<bool()> reporterTestForTesting;

private:
    void applyMode(const QString& mode);
    void rebuild();
    void refreshBanner();
    void addSendBar();
    void openQueue();
    QCoro::Task<void> readStoredChoices();
    QWidget* modeTiles();
    QWidget* sentBeforeBox();
    QWidget* taskBanner();
    QWidget* fileRow(const UploadFileInfo& file);

    std::unique_ptr<ProjectModel> project_;
    std::vector<UploadFileInfo> files_;
    QString mode_ = QStringLiteral("direct");
    std::map<QString, bool> optimize_; // video path -> shrink it
    bool sentBefore_ = false;
    bool storedChoicesRead_ = false;
    bool updateSame_ = true;
    QString script_;
    QPlainTextEdit* scriptField_ = nullptr;
    QPointer<QWidget> banner_;
    QPointer<QLabel> bannerText_;
    QPushButton* sendButton_ = nullptr;
    std::function<void(const std::optional<QString>&)> scriptWriteBack_;
    int queueListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
