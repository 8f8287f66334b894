#include "app/services/upload_queue_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include <QDebug>

#include "app/models/json_read.h"
#include "app/services/app_dirs.h"
#include "app/services/auth_service.h"
#include "app/services/user_roles.h"
#include "app/utils/atomic_json_file.h"

UploadQueueService& UploadQueueService::instance()
{
    static UploadQueueService service;
    return service;
}

QString UploadQueueService::stateFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_upload_queue.json");
}

QCoro::Task<void> UploadQueueService::ensureLoaded()
{
    if (loaded_)
        co_return;
    QFile file(stateFile());
    if (!file.exists()) {
        loaded_ = true;
        co_return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + stateFile().toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    UploadTask task = UploadTask::fromJson(jsonread::parseDocument(bytes.toStdString()));
    if (task.isActive()) {
        task.status = QStringLiteral("failed");
        task.errorMsg = QStringLiteral("Upload was interrupted. Tap Resend to continue.");
        task.stageLabel = QStringLiteral("Interrupted");
    }
    current_ = std::move(task);
    loaded_ = true;
}

namespace {

// The saved form of a news task: the exported video is its one file, sent as it is.
Json uploadQueueNewsTask(const QString& id, const QString& videoPath, const QString& projectId,
                         const QString& projectName, qint64 now)
{
    const qsizetype cut = std::max(videoPath.lastIndexOf(QLatin1Char('/')), videoPath.lastIndexOf(QLatin1Char('\\')));
    const QFileInfo info(videoPath);
    const Json file{{"stagePath", videoPath.toStdString()},
                    {"driveName", videoPath.mid(cut + 1).toStdString()},
                    {"mime", "video/mp4"},
                    {"isProjectFile", false},
                    {"uploadedFileId", nullptr},
                    {"size", info.isFile() ? info.size() : 0},
                    {"signature", ""}};
    return Json{{"id", id.toStdString()},
                {"kind", "news"},
                {"projectId", projectId.toStdString()},
                {"projectName", projectName.toStdString()},
                {"projectSnapshot", Json::object()},
                {"isReporter", UserRoles(AuthService::instance().user()).isReporter()},
                {"convertPaths", nullptr},
                {"convertMode", "direct"},
                {"status", "queued"},
                {"convertDone", true},
                {"reportId", 0},
                {"driveFolderId", ""},
                {"files", Json::array({file})},
                {"isUpdate", false},
                {"priorFiles", Json::array()},
                {"deleteFileIds", Json::array()},
                {"overall", 0},
                {"stageLabel", ""},
                {"errorMsg", nullptr},
                {"issueCount", 0},
                {"createdAt", now}};
}

} // namespace

QCoro::Task<bool> UploadQueueService::enqueueNews(QString videoPath, QString projectId, QString projectName)
{
    auto loading = ensureLoaded();
    co_await loading;
    // The test for an active task and the installation are one step.
    if (installing_ || (current_ && current_->isActive()))
        co_return false;
    installing_ = true;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString id = QStringLiteral("news_%1_%2").arg(projectId).arg(now);
    const Json task = uploadQueueNewsTask(id, videoPath, projectId, projectName, now);
    std::optional<UploadTask> previous = current_;
    current_ = UploadTask::fromJson(task);
    QDir().mkpath(AppDirs::files());
    auto writing = AtomicJsonFile::write(stateFile(), task);
    const bool written = co_await writing;
    installing_ = false;
    if (!written) {
        // A task that is not saved would be lost at the next start: refuse it loudly.
        current_ = std::move(previous);
        throw std::runtime_error("the upload queue could not be saved: " + AtomicJsonFile::lastError(stateFile()).toStdString());
    }
    const auto listeners = listeners_;
    for (const auto& listener : listeners)
        listener();
    co_return true;
}

void UploadQueueService::resetForTesting()
{
    installing_ = false;
    loaded_ = false;
    current_.reset();
}
