/*
 * Tracks the state of jobs by input path and maps a project id to a temporary folder of its own.
 * The table lives in one shared instance, while the two cache functions are static and touch none
 * of it. Deletion takes its folder from projectCacheDir(), so the plain-name check always stands
 * between an id and the file system.
 */
#include "app/services/video_preprocess_service.h"

#include <QDir>
#include <QString>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/utils/app_dirs.h"
#include "app/services/thumbnail_file_store.h"

VideoPreprocessService& VideoPreprocessService::instance()
{
    static VideoPreprocessService* service = new VideoPreprocessService; // lives as long as the process
    return *service;
}

PreprocessState VideoPreprocessService::getState(const QString& inputPath) const
{
    auto it = states_.find(inputPath);
    return it == states_.end() ? PreprocessState{} : it->second;
}

void VideoPreprocessService::cancel(const QString& inputPath)
{
    // All three containers are cleared before the signal, so a listener that calls getState()
    // already reads idle.
    inWork_.remove(inputPath);
    std::erase(queue_, inputPath);
    states_.erase(inputPath);
    Q_EMIT changed();
}

QString VideoPreprocessService::projectCacheDir(const QString& projectId)
{
    if (!ThumbnailFileStore::isPlainName(projectId))
        return {};
    return AppDirs::cache() + QStringLiteral("/tarnwick_preprocess/") + projectId;
}

QCoro::Task<void> VideoPreprocessService::deleteProjectCache(QString projectId)
{
    const QString dir = projectCacheDir(projectId);
    if (dir.isEmpty())
        throw std::invalid_argument("refused project id for the preprocess cache");
    // With an error code remove_all reports failure through `ec` instead of throwing; a missing
    // folder is no error.
    std::error_code ec;
    const std::filesystem::path path(dir.toStdString());
    // remove_all does not follow a link: a linked folder loses the link only.
    std::filesystem::remove_all(path, ec);
    if (ec)
        throw std::system_error(ec, "cannot delete " + path.string());
    co_return;
}
