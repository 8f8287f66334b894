#include "app/services/live/live_recording_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kRecordingsTag = QStringLiteral("live");

LiveRecordingFiles::RenameFunction& recordingRenameFn()
{
    static LiveRecordingFiles::RenameFunction fn;
    return fn;
}

// Renames without ever replacing a file at the target; 0 or an errno value.
int renameRecording(const QString& from, const QString& to)
{
    if (const auto& fn = recordingRenameFn())
        return fn(from, to);
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace flag: check first, then rename.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return EEXIST;
    return std::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

QString recordingErrno(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The last segment of a path split at every "/" and "\".
QString recordingFileName(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString recordingText(const Json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Local time with milliseconds, the microseconds only when they are not zero, no zone.
QString recordingSavedAt()
{
    const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    QString text = QDateTime::fromMSecsSinceEpoch(us / 1000).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (us % 1000 != 0)
        text += QStringLiteral("%1").arg(us % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

// Regular files directly in `dir` whose name ends in ".mp4" (part files too); links and
// folders are not recordings.
QFileInfoList recordingFilesIn(const QString& dir)
{
    QFileInfoList out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (f.filePath().toLower().endsWith(QStringLiteral(".mp4")))
            out << f;
    return out;
}

// Keeps the objects of a stored index, without those saved to "files" whose copy is gone.
// True when something was left out.
bool pruneRecordingIndex(const Json& stored, Json& kept)
{
    kept = Json::array();
    bool dropped = false;
    for (const Json& entry : stored) {
        if (!entry.is_object()) {
            dropped = true;
            continue;
        }
        const QString path = recordingText(entry, "path");
        const QString where = recordingText(entry, "where");
        if (where == QLatin1String("files") && !path.isEmpty() && !QFileInfo::exists(path)) {
            dropped = true;
            continue;
        }
        // A recording kept in the app has left it (saved or deleted) once neither of
        // its files is there.
        if (where == QLatin1String("app") &&
            (path.isEmpty() ||
             (!QFileInfo::exists(path) && !QFileInfo::exists(LiveRecordingFiles::partPathFor(path))))) {
            dropped = true;
            continue;
        }
        kept.push_back(entry);
    }
    return dropped;
}

// Runs `change` on the index in its write chain, with the kept entries of the stored
// list (none when the index is missing or unreadable); writes when `change` answers true
// or entries were dropped. False when a due write did not reach the disk.
QCoro::Task<bool> updateRecordingIndex(std::function<bool(Json& entries, bool readable)> change)
{
    auto updating = AtomicJsonFile::update(
        LiveRecordingFiles::indexPath(),
        [change](Json& document) {
            const bool readable = document.is_array();
            Json entries = Json::array();
            const bool dropped = readable && pruneRecordingIndex(document, entries);
            const bool changed = change(entries, readable);
            if (!dropped && !changed)
                return false;
            document = std::move(entries);
            return true;
        },
        AtomicJsonFile::Shape::Array);
    co_return co_await updating;
}

QString recordingSaveFolderFree(const QString& folder, const QString& name)
{
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = folder + QLatin1Char('/') + name;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + QLatin1Char('/') + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
    return candidate;
}

// Renames `from` into `folder` under the first free form of `name`; a name taken between
// the look and the rename moves on to the next. The target, or the errno of the failure.
std::pair<QString, int> renameOntoFreeName(const QString& from, const QString& folder, const QString& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = recordingSaveFolderFree(folder, name);
        const int code = renameRecording(from, target);
        if (code != EEXIST)
            return {target, code};
    }
    return {QString(), EEXIST};
}

// Progress of a copy on a worker, handed over on the application's thread.
struct CopyProgressQueue {
    std::mutex lock;
    std::vector<double> pending;
    LiveRecordingFiles::Progress onProgress;

    void drain()
    {
        std::vector<double> due;
        {
            std::lock_guard guard(lock);
            due.swap(pending);
        }
        for (double fraction : due)
            if (onProgress)
                onProgress(fraction);
    }
};

// Leftovers of a repack cut short: ours ("<final>.repack") and the engine's own
// temporary beside it ("<final>.repack.tmp"). Neither ends in ".mp4", so no list of
// recordings ever shows them.
bool isRepackLeftover(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QStringLiteral(".mp4.repack")) || lower.endsWith(QStringLiteral(".mp4.repack.tmp"));
}

// One of the recordings being written or saved (each named by its final path), or its
// part file.
bool isRecordingInProgress(const QStringList& inProgress, const QString& path)
{
    for (const QString& p : inProgress)
        if (!p.isEmpty() && (path == p || path == LiveRecordingFiles::partPathFor(p)))
            return true;
    return false;
}

bool isRepackOfRecordingInProgress(const QStringList& inProgress, const QString& path)
{
    for (const QString& p : inProgress)
        if (!p.isEmpty() && path.startsWith(p))
            return true;
    return false;
}

// Puts `entry` first in the index in place of any entry for the same path, keeping at
// most kMaxSaved; a failed write is logged, never thrown.
QCoro::Task<void> putFirstInIndex(QString path, Json entry)
{
    try {
        auto updating = updateRecordingIndex([path, entry](Json& entries, bool) {
            Json kept = Json::array();
            kept.push_back(entry);
            for (const Json& e : entries)
                if (recordingText(e, "path") != path && kept.size() < std::size_t(LiveRecordingFiles::kMaxSaved))
                    kept.push_back(e);
            entries = std::move(kept);
            return true;
        });
        if (!co_await updating)
            AppLogger::warn(kRecordingsTag, QStringLiteral("recordings index write failed: ") +
                                                AtomicJsonFile::lastError(LiveRecordingFiles::indexPath()));
    } catch (const std::exception& e) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recordings index write failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

QString LiveRecordingFiles::recordDir()
{
    const QString dir = AppDirs::files() + QStringLiteral("/live_recordings");
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create the record folder");
    return dir;
}

QString LiveRecordingFiles::legacyDir()
{
    return AppDirs::cache() + QStringLiteral("/live_rec");
}

QStringList LiveRecordingFiles::recordDirs()
{
    QStringList dirs{recordDir()};
    if (QFileInfo(legacyDir()).isDir())
        dirs << legacyDir();
    return dirs;
}

QString LiveRecordingFiles::indexPath()
{
    return AppDirs::files() + QStringLiteral("/live_recordings_index.json");
}

bool LiveRecordingFiles::isPart(const QString& path)
{
    return path.toLower().endsWith(QStringLiteral(".part.mp4"));
}

QString LiveRecordingFiles::partPathFor(const QString& path)
{
    const QString stem = path.toLower().endsWith(QStringLiteral(".mp4")) ? path.left(path.size() - 4) : path;
    return stem + QStringLiteral(".part.mp4");
}

QString LiveRecordingFiles::finalPathFor(const QString& path)
{
    return isPart(path) ? path.left(path.size() - 9) + QStringLiteral(".mp4") : path;
}

QCoro::Task<Json> LiveRecordingFiles::saved()
{
    auto entries = std::make_shared<Json>(Json::array());
    auto updating = updateRecordingIndex([entries](Json& kept, bool) {
        *entries = kept;
        return false;
    });
    co_await updating;
    co_return *entries;
}

QCoro::Task<QStringList> LiveRecordingFiles::unsaved(QString inProgress)
{
    auto listing = unsaved(QStringList{inProgress});
    co_return co_await listing;
}

QCoro::Task<QStringList> LiveRecordingFiles::unsaved(QStringList inProgress)
{
    QStringList files;
    for (const QString& dir : recordDirs())
        for (const QFileInfo& f : recordingFilesIn(dir))
            if (!isRecordingInProgress(inProgress, f.filePath()))
                files << f.filePath();
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a > b; });
    co_return files;
}

QCoro::Task<qint64> LiveRecordingFiles::folderBytes()
{
    qint64 total = 0;
    for (const QString& dir : recordDirs())
        for (const QFileInfo& f : recordingFilesIn(dir))
            total += std::max<qint64>(f.size(), 0);
    co_return total;
}

QCoro::Task<qint64> LiveRecordingFiles::sweep(QString inProgress)
{
    auto sweeping = sweep(QStringList{inProgress});
    co_return co_await sweeping;
}

QCoro::Task<qint64> LiveRecordingFiles::sweep(QStringList inProgress)
{
    qint64 freed = 0;
    try {
        auto reading = saved();
        const Json entries = co_await reading;
        // A name of a saved recording deletes a file here only when that copy is really
        // there and the file is a part file or as long as the copy: a stale or edited
        // index never takes an unsaved recording with it.
        std::multimap<QString, std::pair<QString, qint64>> savedByName;
        std::set<QString> savedPaths;
        for (const Json& e : entries) {
            // An entry of a recording still in the app names the file to keep, not a copy.
            if (recordingText(e, "where") == QLatin1String("app"))
                continue;
            const QString path = recordingText(e, "path");
            const QString name = recordingText(e, "name").toLower();
            if (!path.isEmpty())
                savedPaths.insert(path);
            const auto size = e.find("size");
            if (!name.isEmpty())
                savedByName.emplace(name, std::pair{path, size != e.end() && size->is_number_integer()
                                                              ? size->get<qint64>()
                                                              : qint64(-1)});
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString& dir : recordDirs()) {
            for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
                if (isRepackLeftover(f.fileName()) && !isRepackOfRecordingInProgress(inProgress, f.filePath()))
                    if (const qint64 length = f.size(); QFile::remove(f.filePath()))
                        freed += length;
            for (const QFileInfo& f : recordingFilesIn(dir)) {
                const QString path = f.filePath();
                if (isRecordingInProgress(inProgress, path) || savedPaths.count(path))
                    continue;
                const bool partFile = isPart(path);
                QString key = f.fileName();
                if (partFile)
                    key = key.left(key.size() - 9) + QStringLiteral(".mp4");
                key = key.toLower();
                QFileInfo fresh(path);
                if (!fresh.exists())
                    continue;
                const qint64 length = fresh.size();
                bool leftover = false;
                const auto [from, to] = savedByName.equal_range(key);
                for (auto it = from; it != to && !leftover; ++it)
                    leftover = !it->second.first.isEmpty() && QFileInfo(it->second.first).isFile() &&
                               (partFile || length == it->second.second);
                bool remove = leftover;
                if (!leftover && partFile && length <= LiveRecordingFiles::kStalePartBytes) {
                    const QDateTime modified = fresh.lastModified();
                    remove = !modified.isValid() || modified.secsTo(now) > 3600;
                }
                if (remove && QFile::remove(path))
                    freed += length;
            }
        }
        if (freed > 0)
            AppLogger::info(kRecordingsTag, QStringLiteral("recordings housekeeping freed %1 MB")
                                                .arg(double(freed) / 1048576.0, 0, 'f', 1));
    } catch (const std::exception& e) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recordings housekeeping failed: ") + QString::fromUtf8(e.what()));
    }
    co_return freed;
}

QCoro::Task<void> LiveRecordingFiles::migrateLegacy()
{
    const QString legacy = legacyDir();
    if (!QFileInfo(legacy).isDir())
        co_return;
    QString target;
    try {
        target = recordDir();
    } catch (const std::exception& e) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recording folder migration failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(legacy).canonicalFilePath())
        co_return;
    QDir dir(legacy);
    if (!dir.isReadable()) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recording folder migration failed: cannot list ") + legacy);
        co_return;
    }
    for (const QFileInfo& f : recordingFilesIn(legacy)) {
        const QString to = target + QLatin1Char('/') + f.fileName();
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
            continue; // never over a recording that is already there
        if (renameRecording(f.filePath(), to) == 0)
            continue;
        try {
            auto copying = copyChunked(f.filePath(), to, {});
            co_await copying;
            QFile::remove(f.filePath());
        } catch (const std::exception&) {
            // stays where it is
        }
    }
    dir.rmdir(legacy);
}

QCoro::Task<void> LiveRecordingFiles::markSaved(QString path, std::optional<qint64> sizeBytes)
{
    const qint64 size = sizeBytes ? *sizeBytes : (QFileInfo(path).isFile() ? QFileInfo(path).size() : 0);
    Json entry = Json::object();
    entry["path"] = path.toStdString();
    entry["name"] = recordingFileName(path).toStdString();
    entry["where"] = "files";
    entry["savedAt"] = recordingSavedAt().toStdString();
    entry["size"] = size;
    auto putting = putFirstInIndex(path, std::move(entry));
    co_await putting;
}

QCoro::Task<void> LiveRecordingFiles::markUnfinished(QString finalPath, QString reason)
{
    const QString part = partPathFor(finalPath);
    const QFileInfo kept(QFileInfo(part).isFile() ? part : finalPath);
    Json entry = Json::object();
    entry["path"] = finalPath.toStdString();
    entry["name"] = recordingFileName(finalPath).toStdString();
    entry["where"] = "app";
    entry["finished"] = false;
    entry["reason"] = reason.toStdString();
    entry["stoppedAt"] = recordingSavedAt().toStdString();
    entry["size"] = kept.isFile() ? kept.size() : 0;
    auto putting = putFirstInIndex(finalPath, std::move(entry));
    co_await putting;
}

QCoro::Task<void> LiveRecordingFiles::forget(QString path)
{
    try {
        auto updating = updateRecordingIndex([path](Json& entries, bool) {
            Json kept = Json::array();
            for (const Json& e : entries)
                if (recordingText(e, "path") != path)
                    kept.push_back(e);
            const bool changed = kept.size() != entries.size();
            entries = std::move(kept);
            return changed;
        });
        co_await updating;
    } catch (const std::exception&) {
    }
}

bool LiveRecordingFiles::Finished::diskFull() const
{
    return error.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("Disk quota exceeded"), Qt::CaseInsensitive);
}

QCoro::Task<LiveRecordingFiles::Finished> LiveRecordingFiles::finalize(QString finalPath, Progress onProgress)
{
    const QString part = partPathFor(finalPath);
    if (!QFileInfo(part).isFile()) {
        const bool there = QFileInfo(finalPath).isFile();
        co_return Finished{there, there ? QString() : QStringLiteral("no recording at ") + finalPath};
    }
    if (QFileInfo(finalPath).isFile()) {
        // Only ever renamed there once whole, so the final file is the recording.
        QFile::remove(part);
        co_return Finished{true, {}};
    }
    // The repack goes to a name no scan lists and takes the final name only once its size
    // is checked: a crash mid-repack leaves the whole part file and a leftover to remove,
    // never a torn final file that the next start would condemn with the part.
    const QString repacked = repackPathFor(finalPath);
    QFile::remove(repacked);
    auto repacking = LiveStreamService::remuxRecording(part, repacked, std::move(onProgress));
    QString error = co_await repacking;
    const QFileInfo made(repacked);
    if (error.isEmpty() && !(made.isFile() && made.size() > kMinFinishedBytes))
        error = QStringLiteral("the repacked file is too small");
    if (error.isEmpty()) {
        if (const int code = renameRecording(repacked, finalPath); code == 0) {
            QFile::remove(part);
            co_return Finished{true, {}};
        } else {
            error = QStringLiteral("rename: ") + recordingErrno(code);
        }
    }
    AppLogger::warn(kRecordingsTag, QStringLiteral("recording repack failed: %1 \u2014 the part file is kept for the next start")
                                        .arg(error));
    QFile::remove(repacked);
    co_return Finished{false, error};
}

QString LiveRecordingFiles::repackPathFor(const QString& finalPath)
{
    return finalPath + QStringLiteral(".repack");
}

QString LiveRecordingFiles::copyPathFor(const QString& destination)
{
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".copying");
}

QCoro::Task<std::optional<QString>> LiveRecordingFiles::saveToUserPlace(QString file, Progress onProgress)
{
    try {
        if (isPart(file)) {
            const QString finished = finalPathFor(file);
            auto finalizing = finalize(finished, onProgress);
            if (!co_await finalizing)
                co_return std::nullopt;
            file = finished;
        }
        const QFileInfo info(file);
        if (!info.isFile())
            throw std::runtime_error(("no recording at " + file).toStdString());
        const qint64 length = info.size();
        auto asking = SettingsService::getExportPath();
        const std::optional<QString> chosen = co_await asking;
        const QString folder = chosen && !chosen->isEmpty() ? *chosen : SettingsService::defaultExportPath();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            throw std::runtime_error(("cannot create the save folder " + folder).toStdString());
        // A file of that name in the user's folder is theirs: the recording takes a free name.
        const QString name = recordingFileName(file);
        auto [destination, code] = renameOntoFreeName(file, folder, name);
        if (code == 0) {
            if (onProgress)
                onProgress(1.0);
        } else if (code == EXDEV) {
            auto copying = copyIntoFolder(file, folder, name, onProgress);
            const std::optional<QString> copied = co_await copying;
            if (!copied)
                co_return std::nullopt;
            destination = *copied;
            QFile::remove(file);
        } else {
            throw std::runtime_error(("cannot move the recording: " + recordingErrno(code)).toStdString());
        }
        auto marking = markSaved(destination, length);
        co_await marking;
        co_return destination;
    } catch (const std::exception& e) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recording save failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LiveRecordingFiles::copyIntoFolder(QString source, QString folder, QString name,
                                                                       Progress onProgress)
{
    // Written under a hidden name first: a crash or a full drive mid-copy never leaves a
    // cut recording under a name the user would open.
    const QString hidden = copyPathFor(folder + QLatin1Char('/') + name);
    QFile::remove(hidden);
    try {
        auto copying = copyChunked(source, hidden, std::move(onProgress));
        co_await copying;
    } catch (const std::exception& e) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recording copy failed: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    const auto [destination, code] = renameOntoFreeName(hidden, folder, name);
    if (code != 0) {
        AppLogger::warn(kRecordingsTag, QStringLiteral("recording copy rename failed: ") + recordingErrno(code));
        QFile::remove(hidden);
        co_return std::nullopt;
    }
    co_return destination;
}

QCoro::Task<void> LiveRecordingFiles::copyChunked(QString source, QString destination, Progress onProgress)
{
    // The copy runs on a worker: a write to a slow drive blocks for long stretches. Each
    // chunk's progress is queued and handed over on this thread, in order; what is still
    // queued when the copy ends is handed over before this returns.
    auto queue = std::make_shared<CopyProgressQueue>();
    queue->onProgress = std::move(onProgress);
    QPointer<QObject> back(QCoreApplication::instance());
    auto report = [queue, back](double fraction) {
        {
            std::lock_guard lock(queue->lock);
            queue->pending.push_back(fraction);
        }
        if (back)
            QMetaObject::invokeMethod(back, [queue] { queue->drain(); }, Qt::QueuedConnection);
    };
    auto copying = QtConcurrent::run([source, destination, report]() -> QString {
        QFile in(source);
        QFile out(destination);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return QStringLiteral("cannot read ") + source + QStringLiteral(": ") + in.errorString();
        const qint64 total = in.size();
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return QStringLiteral("cannot create ") + destination + QStringLiteral(": ") + out.errorString();
        QString failure;
        qint64 copied = 0;
        {
            QByteArray chunk(int(std::min<qint64>(kChunkBytes, std::max<qint64>(total, 1))), Qt::Uninitialized);
            while (copied < total) {
                const qint64 got = in.read(chunk.data(), std::min<qint64>(chunk.size(), total - copied));
                if (got < 0) {
                    failure = in.errorString();
                    break;
                }
                if (got == 0)
                    break;
                if (out.write(chunk.constData(), got) != got) {
                    failure = out.errorString();
                    break;
                }
                copied += got;
                report(total < 1 ? 1.0 : double(copied) / double(total));
            }
        }
        if (failure.isEmpty() && !out.flush())
            failure = out.errorString();
        if (failure.isEmpty() && ::fsync(out.handle()) != 0)
            failure = recordingErrno(errno);
        in.close();
        out.close();
        if (failure.isEmpty() && copied < total)
            failure = QStringLiteral("copy cut short");
        if (!failure.isEmpty())
            QFile::remove(destination); // only ever a file this copy created
        return failure;
    });
    const QString failure = co_await copying;
    queue->drain();
    queue->onProgress = {};
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

void LiveRecordingFiles::setRenameFunctionForTesting(RenameFunction fn)
{
    recordingRenameFn() = std::move(fn);
}
