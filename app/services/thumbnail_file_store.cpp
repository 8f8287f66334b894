/*
 * Stores, reads, copies and sweeps thumbnail files under one root folder, turning ids into paths
 * that are refused when an id is not a plain name. The two write operations pass through
 * serialised(), which chains writes of one picture by gates kept in a table per kind and then
 * calls writeThrough() to replace the file. The other operations check their path and work on the
 * disk at once, without suspending. Errors end in the log and an empty or missing result, so
 * callers see no exception from a failed file operation.
 */
#include "app/services/thumbnail_file_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/utils/app_dirs.h"

namespace fs = std::filesystem;

namespace {

// Opens once the write it stands for has ended; later writes of the same picture wait
// on it. Waiters are resumed from the event loop, never inside the write that ends.
struct Gate {
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Marks the gate open before scheduling the waiters, so a write that looks at it later does
    // not suspend. The exchange empties the list first, which means each handle is queued for
    // resumption once.
    void release()
    {
        open = true;
        for (std::coroutine_handle<> h : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

struct GateAwaiter {
    std::shared_ptr<Gate> gate;
    // An open gate skips the suspension altogether; a handle added after release() would never be
    // resumed.
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
    void await_resume() const noexcept {}
};

using Table = std::map<QString, std::shared_ptr<Gate>>;

// Maps "project/step/slot" to the gate of the newest write of that slot. An entry lives from the
// start of a write until the last write queued for the slot has ended.
Table& slotWrites()
{
    static Table t;
    return t;
}

Table& fileWrites()
{
    static Table t;
    return t;
}

void log(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[ThumbStore] ") + line;
}

fs::path toFs(const QString& path)
{
    return fs::path(path.toStdString());
}

QString toQt(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// True when `path` lies below `base` (both already normalised), by path components.
bool isBelow(const fs::path& path, const fs::path& base)
{
    // Comparing components avoids the prefix trap: against base /r/p, the path /r/p/a gives "a"
    // and passes, while /r/pq gives "../pq" and fails. The base itself gives "." and does not
    // count as below.
    const fs::path rel = path.lexically_relative(base);
    return !rel.empty() && rel != "." && *rel.begin() != "..";
}

bool isRegularFile(const fs::path& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link to a picture is not a regular file here. A
    // missing path or a failed query also gives false.
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Writes the bytes to "<path>.tmp", flushed to the disk, then renames it onto path.
void writeThrough(const fs::path& path, const QByteArray& bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        throw std::system_error(ec, "cannot create " + path.parent_path().string());
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the old picture in one step. Its name is fixed per picture, which is why two writes
    // of the same path must not overlap.
    const QString tmpPath = toQt(path) + QStringLiteral(".tmp");
    QFile tmp(tmpPath);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot open " + tmpPath.toStdString() + ": " + tmp.errorString().toStdString());
    // The order matters: flush() hands Qt's buffer to the system, and fsync() then forces it to
    // the disk. Renaming before that could leave the final name on an incomplete picture after a
    // crash. A short write stops the chain and counts as a failure.
    const bool written = tmp.write(bytes) == bytes.size() && tmp.flush() && ::fsync(tmp.handle()) == 0;
    tmp.close();
    if (!written) {
        QFile::remove(tmpPath);
        throw std::runtime_error("cannot write " + tmpPath.toStdString());
    }
    fs::rename(toFs(tmpPath), path, ec);
    if (ec) {
        QFile::remove(tmpPath);
        throw std::system_error(ec, "cannot rename onto " + path.string());
    }
}

// Runs `now` after every earlier write of `key` has ended, and leaves the table entry
// to a later write when one has replaced it.
QCoro::Task<std::optional<QString>> serialised(Table* table, QString key, std::function<std::optional<QString>()> now)
{
    std::shared_ptr<Gate> previous;
    if (auto it = table->find(key); it != table->end())
        previous = it->second;
    // The new gate goes into the table before any suspension, so the next caller queues behind
    // this write and not behind the earlier one. With writes A, B and C of one key, B waits on A's
    // gate and C on B's, which gives call order.
    auto mine = std::make_shared<Gate>();
    (*table)[key] = mine;
    if (previous) {
        // A named awaiter: g++ 12 destroys the members of a braced temporary inside
        // co_await twice, which would drop a reference of `previous` too many.
        GateAwaiter turn{previous};
        co_await turn;
    }
    // The job runs to its end without suspending and reports failure as an empty result. Even a
    // failed write therefore reaches release() below, and those queued behind it go on.
    std::optional<QString> result = now();
    mine->release();
    // If a later write has registered meanwhile, the entry holds its gate and must stay, or the
    // next caller would find no predecessor and start too early.
    if (auto it = table->find(key); it != table->end() && it->second == mine)
        table->erase(it);
    co_return result;
}

std::optional<QString> stepDir(const QString& projectId, int step)
{
    // For project "p" and step 2 this gives "<root>/p/step2". Negative steps are refused, so no
    // folder such as "step-1" can arise.
    const std::optional<QString> project = ThumbnailFileStore::projectDir(projectId);
    if (!project || step < 0)
        return std::nullopt;
    return *project + QStringLiteral("/step") + QString::number(step);
}

std::optional<QString> slotPath(const QString& projectId, int step, int slot)
{
    const std::optional<QString> dir = stepDir(projectId, step);
    if (!dir || slot < 0)
        return std::nullopt;
    return *dir + QStringLiteral("/preview_") + QString::number(slot) + QStringLiteral(".jpg");
}

std::optional<QString> filesDir(const QString& projectId)
{
    const std::optional<QString> project = ThumbnailFileStore::projectDir(projectId);
    if (!project)
        return std::nullopt;
    return *project + QStringLiteral("/files");
}

void refused(const char* what, const QString& projectId, const QString& other = QString())
{
    // The three-argument form of arg() fills all places in one pass, so a "%1" inside an id is
    // printed as it is. The second quoted id appears only when it is not empty.
    log(QStringLiteral("%1 refused: project id \"%2\"%3")
            .arg(QLatin1String(what), projectId, other.isEmpty() ? QString() : QStringLiteral(", \"") + other + QLatin1Char('"')));
}

void removeQuietly(const fs::path& path, const char* operation)
{
    std::error_code ec;
    // remove_all takes a single file or a whole tree, and removes a link without touching its
    // target. A path that does not exist is no error, so deleting twice stays silent.
    fs::remove_all(path, ec);
    if (ec)
        log(QStringLiteral("%1 error: %2").arg(QLatin1String(operation), QString::fromStdString(ec.message())));
}

} // namespace

// ---- paths ----------------------------------------------------------------------------

bool ThumbnailFileStore::isPlainName(const QString& id)
{
    // A separator would let an id reach into another folder, "." and ".." would name the folder
    // itself or its parent, and a NUL would cut the path short in system calls. The backslash is
    // refused too because resolveRelative() reads it as a separator.
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(QLatin1Char('/'))
           && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(0));
}

QString ThumbnailFileStore::rootDir()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_thumbs");
}

std::optional<QString> ThumbnailFileStore::projectDir(const QString& projectId)
{
    if (!isPlainName(projectId))
        return std::nullopt;
    return rootDir() + QLatin1Char('/') + projectId;
}

QString ThumbnailFileStore::fileThumbRelativePath(const QString& itemId)
{
    // Does not check the id itself; writeFileThumb() and copyFileThumb() call it only after
    // fileThumbAbsolutePath() has accepted the same id.
    return QStringLiteral("files/") + itemId + QStringLiteral(".jpg");
}

std::optional<QString> ThumbnailFileStore::fileThumbAbsolutePath(const QString& itemId, const QString& projectId)
{
    const std::optional<QString> dir = filesDir(projectId);
    if (!dir || !isPlainName(itemId))
        return std::nullopt;
    return *dir + QLatin1Char('/') + itemId + QStringLiteral(".jpg");
}

std::optional<QString> ThumbnailFileStore::resolveRelative(const QString& projectId, const QString& relativePath)
{
    const std::optional<QString> project = projectDir(projectId);
    if (!project || relativePath.isEmpty() || relativePath.contains(QChar(0)))
        return std::nullopt;
    QString rel = relativePath;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Joining an absolute path would discard the base entirely, so it is turned away before the
    // join. The backslashes are converted first, so that a leading one is caught as well.
    if (rel.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const fs::path base = toFs(*project).lexically_normal();
    // Normalising resolves ".." in the text alone, without looking at the disk:
    // "step1/../files/a.jpg" becomes "files/a.jpg" below the project, while "../q/files/a.jpg"
    // ends in a sibling folder and is refused. Links are dealt with separately in
    // readFileThumbBytes().
    const fs::path full = (base / rel.toStdString()).lexically_normal();
    if (!isBelow(full, base))
        return std::nullopt;
    return toQt(full);
}

int ThumbnailFileStore::pendingWrites()
{
    // Each table has one entry per picture, so three writes queued for the same slot add 1 here,
    // not 3.
    return int(slotWrites().size() + fileWrites().size());
}

// ---- writes ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ThumbnailFileStore::write(QByteArray jpeg, int slot, QString projectId, int step)
{
    const std::optional<QString> path = slotPath(projectId, step, slot);
    if (!path) {
        refused("write", projectId);
        co_return std::nullopt;
    }
    // Slot 0 of step 2 in project "p" has the key "p/2/0". The accepted project id holds no slash,
    // so two different slots cannot share a key.
    const QString key = projectId + QLatin1Char('/') + QString::number(step) + QLatin1Char('/') + QString::number(slot);
    // Captures by value, so the path and the bytes stay alive inside the job while it waits for
    // its turn.
    auto now = [=]() -> std::optional<QString> {
        try {
            writeThrough(toFs(*path), jpeg);
            return *path;
        } catch (const std::exception& e) {
            log(QStringLiteral("write failed proj=%1 step=%2 idx=%3: %4").arg(projectId).arg(step).arg(slot).arg(QString::fromUtf8(e.what())));
            return std::nullopt;
        }
    };
    QCoro::Task<std::optional<QString>> task = serialised(&slotWrites(), key, now);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> ThumbnailFileStore::writeFileThumb(QByteArray jpeg, QString itemId, QString projectId)
{
    const std::optional<QString> path = fileThumbAbsolutePath(itemId, projectId);
    if (!path) {
        refused("writeFileThumb", projectId, itemId);
        co_return std::nullopt;
    }
    const QString key = projectId + QLatin1Char('/') + itemId;
    auto now = [=]() -> std::optional<QString> {
        try {
            writeThrough(toFs(*path), jpeg);
            // Gives the form relative to the project folder, which readFileThumbBytes() takes
            // back; write() gives an absolute path instead.
            return fileThumbRelativePath(itemId);
        } catch (const std::exception& e) {
            log(QStringLiteral("writeFileThumb failed proj=%1 id=%2: %3").arg(projectId, itemId, QString::fromUtf8(e.what())));
            return std::nullopt;
        }
    };
    QCoro::Task<std::optional<QString>> task = serialised(&fileWrites(), key, now);
    co_return co_await std::move(task);
}

// ---- reads and copies -----------------------------------------------------------------

QCoro::Task<bool> ThumbnailFileStore::fileThumbExists(QString itemId, QString projectId)
{
    const std::optional<QString> path = fileThumbAbsolutePath(itemId, projectId);
    co_return path && isRegularFile(toFs(*path));
}

QCoro::Task<std::optional<QByteArray>> ThumbnailFileStore::readFileThumbBytes(QString projectId, QString relativePath)
{
    const std::optional<QString> path = resolveRelative(projectId, relativePath);
    if (!path) {
        refused("readFileThumbBytes", projectId, relativePath);
        co_return std::nullopt;
    }
    std::error_code ec;
    // A picture that is simply absent gives none without a log line. Since links are not followed
    // here, a dangling one gets past this test and is judged by the checks on the resolved path.
    if (!fs::exists(fs::symlink_status(toFs(*path), ec)))
        co_return std::nullopt;
    // A link inside the project folder may point anywhere: the real file must be ours.
    const fs::path real = fs::weakly_canonical(toFs(*path), ec);
    // The project folder is resolved as well, because the root may itself lie behind a link.
    // Comparing a resolved file with an unresolved base would then refuse the project's own
    // pictures.
    const fs::path base = fs::weakly_canonical(toFs(*projectDir(projectId)), ec);
    if (ec || !isBelow(real, base) || !fs::is_regular_file(real, ec)) {
        refused("readFileThumbBytes", projectId, relativePath);
        co_return std::nullopt;
    }
    QFile file(toQt(real));
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("readFileThumbBytes error: ") + file.errorString());
        co_return std::nullopt;
    }
    co_return file.readAll();
}

QCoro::Task<std::optional<QString>> ThumbnailFileStore::copyFileThumb(QString newItemId, QString projectId, QString oldItemId)
{
    const std::optional<QString> from = fileThumbAbsolutePath(oldItemId, projectId);
    const std::optional<QString> to = fileThumbAbsolutePath(newItemId, projectId);
    if (!from || !to) {
        // refused() puts one pair of quotes around this text, so the quotes in the middle make the
        // log show two separately quoted ids, the new one first.
        refused("copyFileThumb", projectId, newItemId + QStringLiteral("\", \"") + oldItemId);
        co_return std::nullopt;
    }
    // A source that is missing or is a link gives none without a log line, since an item need not
    // have a thumbnail.
    if (!isRegularFile(toFs(*from)))
        co_return std::nullopt;
    std::error_code ec;
    fs::create_directories(toFs(*to).parent_path(), ec);
    if (!ec)
        fs::copy_file(toFs(*from), toFs(*to), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        log(QStringLiteral("copyFileThumb error: ") + QString::fromStdString(ec.message()));
        co_return std::nullopt;
    }
    co_return fileThumbRelativePath(newItemId);
}

// ---- deletes and sweeps ---------------------------------------------------------------

QCoro::Task<void> ThumbnailFileStore::deleteFileThumb(QString itemId, QString projectId)
{
    if (const std::optional<QString> path = fileThumbAbsolutePath(itemId, projectId))
        removeQuietly(toFs(*path), "deleteFileThumb");
    else
        refused("deleteFileThumb", projectId, itemId);
    co_return;
}

QCoro::Task<void> ThumbnailFileStore::deleteSlot(int slot, QString projectId, int step)
{
    if (const std::optional<QString> path = slotPath(projectId, step, slot))
        removeQuietly(toFs(*path), "deleteSlot");
    else
        refused("deleteSlot", projectId);
    co_return;
}

QCoro::Task<void> ThumbnailFileStore::deleteStep(QString projectId, int step)
{
    if (const std::optional<QString> dir = stepDir(projectId, step))
        removeQuietly(toFs(*dir), "deleteStep");
    else
        refused("deleteStep", projectId);
    co_return;
}

// With folders step0, step1 and step2 and sources {2, 0, -1}, old step 2 becomes step0, old step 0
// becomes step1, nothing becomes step2, and old step 1 is deleted. The coroutine-free form lets
// the caller rely on the folders being settled on return.
void ThumbnailFileStore::reorderSteps(const QString& projectId, const std::vector<int>& sources)
{
    const std::optional<QString> project = projectDir(projectId);
    if (!project) {
        refused("reorderSteps", projectId);
        return;
    }
    const fs::path base = toFs(*project);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(base, ec)))
        return;
    // Every step folder first steps aside under a name no step uses, so a chain of
    // renames (2 -> 3 -> 4) never lands on a folder that has not moved yet.
    std::map<int, fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const QString name = toQt(entry.path().filename());
        bool isNumber = false;
        const int step = name.startsWith(QLatin1String("step")) ? name.mid(4).toInt(&isNumber) : -1;
        // Rebuilding the name from the number accepts only the spelling stepDir() produces:
        // "step07" parses as 7 but differs from "step7", so it is left alone. Folders already
        // moved to "reorder_<n>" fail the prefix test if the iteration meets them again.
        if (!isNumber || step < 0 || name != QStringLiteral("step") + QString::number(step))
            continue;
        const fs::path moved = base / ("reorder_" + std::to_string(step));
        // A folder left under this name by an interrupted run would make the rename fail, as a
        // directory cannot be renamed onto one that is not empty.
        removeQuietly(moved, "reorderSteps");
        std::error_code renameError;
        fs::rename(entry.path(), moved, renameError);
        if (renameError)
            log(QStringLiteral("reorderSteps error: %1").arg(QString::fromStdString(renameError.message())));
        else
            aside[step] = moved;
    }
    for (std::size_t k = 0; k < sources.size(); ++k) {
        // Not found for -1 or for a step that had no folder, and position k then gets none. A step
        // listed twice keeps its first position, because its entry is erased once placed.
        auto it = aside.find(sources[k]);
        if (it == aside.end())
            continue;
        std::error_code renameError;
        fs::rename(it->second, base / ("step" + std::to_string(k)), renameError);
        if (renameError)
            log(QStringLiteral("reorderSteps error: %1").arg(QString::fromStdString(renameError.message())));
        else
            aside.erase(it);
    }
    // Placed folders were erased from the map above, so only those that got no new position are
    // removed here.
    for (const auto& [step, path] : aside)
        removeQuietly(path, "reorderSteps");
}

QCoro::Task<void> ThumbnailFileStore::deleteProject(QString projectId)
{
    if (const std::optional<QString> dir = projectDir(projectId))
        removeQuietly(toFs(*dir), "deleteProject");
    else
        refused("deleteProject", projectId);
    co_return;
}

QCoro::Task<void> ThumbnailFileStore::sweepProjectFileOrphans(std::set<QString> inUse, QString projectId)
{
    const std::optional<QString> dir = filesDir(projectId);
    if (!dir) {
        refused("sweepProjectFileOrphans", projectId);
        co_return;
    }
    try {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(toFs(*dir), ec)))
            co_return;
        for (const fs::directory_entry& entry : fs::directory_iterator(toFs(*dir))) {
            // is_regular_file() follows links, so the separate link test is needed to leave links
            // alone.
            if (!entry.is_regular_file() || entry.is_symlink())
                continue;
            const QString name = QString::fromStdString(entry.path().filename().string());
            QString id;
            // Both "a.jpg.tmp" less 8 characters and "a.jpg" less 4 give the id "a". A temporary
            // file of an item in use is kept, since it may belong to a write that has not
            // finished.
            if (name.endsWith(QLatin1String(".jpg.tmp")))
                id = name.chopped(8);
            else if (name.endsWith(QLatin1String(".jpg")))
                id = name.chopped(4);
            else
                continue;
            // The error-code form does not throw, so one file that cannot be removed does not stop
            // the sweep.
            if (!inUse.count(id))
                fs::remove(entry.path(), ec);
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("sweepProjectFileOrphans error: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> ThumbnailFileStore::sweepStale(std::set<QString> existing)
{
    try {
        const fs::path root = toFs(rootDir());
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(root, ec)))
            co_return;
        // Uses the clock of the file times so that the two can be compared directly. The limit
        // lies 604800 seconds back: a picture written eight days ago falls before it, one written
        // six days ago does not.
        const auto limit = fs::file_time_type::clock::now() - std::chrono::seconds(kStaleAfterSeconds);
        for (const fs::directory_entry& project : fs::directory_iterator(root)) {
            if (project.is_symlink() || !project.is_directory())
                continue;
            // Folder names are the project ids themselves. An unknown project goes as a whole,
            // however recent its pictures are.
            if (!existing.count(QString::fromStdString(project.path().filename().string()))) {
                fs::remove_all(project.path(), ec);
                continue;
            }
            // Links are neither followed nor deleted; folders stay even when emptied.
            for (const fs::directory_entry& file : fs::recursive_directory_iterator(project.path())) {
                if (file.is_symlink() || !file.is_regular_file())
                    continue;
                const auto modified = file.last_write_time(ec);
                // A file whose time cannot be read is kept, as is one exactly at the limit.
                if (!ec && modified < limit)
                    fs::remove(file.path(), ec);
            }
        }
    } catch (const std::exception& e) {
        // The directory iterators throw on failure, which ends the sweep here; what was deleted
        // before stays deleted.
        log(QStringLiteral("sweepStale error: ") + QString::fromUtf8(e.what()));
    }
}
