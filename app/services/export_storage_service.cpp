/*
 * Measures, sweeps and releases finished videos in the export folder. Each of these operations
 * first asks inUsePaths for a fresh set of paths that the upload queue or the unsent list still
 * needs, then compares the files on disk with it. Both sides go through norm before the
 * comparison, so the set holds comparison keys and not paths to open. Without that set the
 * deleting operations stop, while measure still gives sizes.
 */
#include "app/services/export_storage_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <exception>
#include <stdexcept>

#include "app/utils/app_dirs.h"
#include "app/services/news_export_store.h"
#include "app/services/upload_queue_service.h"

namespace {

void log(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[ExportStorage] ") + line;
}

// An exception_ptr cannot be inspected directly, so it is rethrown here to reach its message. It
// must not be null.
QString describe(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The exported videos directly inside the export folder (links and folders left out).
QFileInfoList exportedVideos(const QString& dir)
{
    QFileInfoList out;
    // isFile() is also true for a link that points to a file, so links need their own test below.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& info : entries)
        if (!info.isSymLink() && info.isFile() && ExportStorageService::isExportedVideo(info.fileName()))
            out.push_back(info);
    return out;
}

} // namespace

// The result is only a key for comparing. Names that differ in case alone share one key, which can
// keep a file too many but does not delete one too many: "C:\Out\News_1.mp4" becomes
// "c:/out/news_1.mp4".
QString ExportStorageService::norm(const QString& path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out.toLower();
}

bool ExportStorageService::isExportedVideo(const QString& fileName)
{
    // Case matters and at least one digit is needed: "news_17.mp4" passes, "news_.mp4",
    // "News_17.mp4" and "news_17.mp4.part" do not.
    static const QRegularExpression pattern(QStringLiteral("^news_[0-9]+\\.mp4$"));
    return pattern.match(fileName).hasMatch();
}

QCoro::Task<std::set<QString>> ExportStorageService::inUsePaths()
{
    std::set<QString> paths;
    try {
        // The flag is asked only after the load has ended. The throw below lands in this block's
        // own catch, so a failed load and an unreadable state are both logged there and passed on
        // to the caller.
        co_await UploadQueueService::instance().ensureLoaded();
        // A damaged state file may name videos still waiting to be sent.
        if (UploadQueueService::instance().stateUnreadable())
            throw std::runtime_error("the upload queue's state file does not read");
    } catch (...) {
        const QString error = describe(std::current_exception());
        log(QStringLiteral("upload queue unreadable: ") + error);
        throw;
    }
    try {
        co_await NewsExportStore::instance().ensureLoaded();
        // Once the list failed to read, it cannot tell which videos are unsent.
        if (NewsExportStore::instance().unreadable())
            throw std::runtime_error("the unsent list does not read");
    } catch (...) {
        const QString error = describe(std::current_exception());
        log(QStringLiteral("unsent list unreadable: ") + error);
        throw;
    }
    if (const auto& task = UploadQueueService::instance().current()) {
        // A missing id and an empty id both mean that the file is not sent yet, so either keeps
        // the video.
        for (const UploadFileRef& file : task->files)
            if (!file.stagePath.isEmpty() && (!file.uploadedFileId || file.uploadedFileId->isEmpty()))
                paths.insert(norm(file.stagePath));
    }
    for (const UnsentNewsExport& item : NewsExportStore::instance().items())
        if (!item.filePath.isEmpty())
            paths.insert(norm(item.filePath));
    co_return paths;
}

QCoro::Task<ExportStorageService::Sizes> ExportStorageService::measure()
{
    Sizes sizes;
    QString dir;
    // Without the folder both sizes stay 0 and the caller sees no exception.
    try {
        dir = co_await AppDirs::filesSubDir(QStringLiteral("exports"));
    } catch (...) {
        co_return sizes;
    }
    std::set<QString> inUse;
    try {
        inUse = co_await inUsePaths();
    } catch (...) {
        // Counted as freeable: the page shows them, the deleting operations refuse.
    }
    for (const QFileInfo& info : exportedVideos(dir)) {
        if (inUse.count(norm(info.absoluteFilePath())))
            sizes.inUse += info.size();
        else
            sizes.freeable += info.size();
    }
    co_return sizes;
}

QCoro::Task<qint64> ExportStorageService::sweepOnStart()
{
    try {
        const QString dir = co_await AppDirs::filesSubDir(QStringLiteral("exports"));
        std::set<QString> inUse;
        try {
            inUse = co_await inUsePaths();
        } catch (...) {
            // Going on with an empty set would mean "nothing is in use" and would delete every
            // exported video, so the sweep ends here.
            co_return 0;
        }
        qint64 freed = 0;
        for (const QFileInfo& info : exportedVideos(dir)) {
            if (inUse.count(norm(info.absoluteFilePath())))
                continue;
            // The size is taken while the file still exists; after the removal it could no longer
            // be read reliably.
            const qint64 size = info.size();
            if (QFile::remove(info.absoluteFilePath()))
                freed += size;
        }
        if (freed > 0)
            log(QStringLiteral("launch sweep freed %1 MB").arg(double(freed) / 1048576.0, 0, 'f', 1));
        co_return freed;
    } catch (...) {
        log(QStringLiteral("launch sweep failed: ") + describe(std::current_exception()));
    }
    co_return 0;
}

QCoro::Task<bool> ExportStorageService::release(QString path, bool done)
{
    if (path.isEmpty() || !done)
        co_return false;
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile() || !isExportedVideo(info.fileName()))
        co_return false;
    std::set<QString> inUse;
    try {
        inUse = co_await inUsePaths();
    } catch (...) {
        co_return false;
    }
    // The caller may pass a relative path while the set holds an absolute one, or the other way
    // round, so both spellings are looked up.
    if (inUse.count(norm(path)) || inUse.count(norm(info.absoluteFilePath())))
        co_return false;
    // A QFile object is used instead of the static remove so that errorString() can tell the
    // reason afterwards.
    QFile file(path);
    if (!file.remove()) {
        log(QStringLiteral("release failed: ") + file.errorString());
        co_return false;
    }
    log(QStringLiteral("released ") + path);
    co_return true;
}
