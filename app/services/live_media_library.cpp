/*
 * Keeps the studio's media library in memory and mirrors it to one JSON index. Edits change the
 * lists, emit changed() and then rewrite the whole index through save(). Edits that do not await
 * load() themselves (remove, moveTo, renameFolder, deleteFolder) need it done beforehand, since
 * save() writes just what is in memory. Thumbnails are made a few at a time by a queue that
 * refills itself as each one settles, and imports walk the disk on a worker thread. The lists have
 * no lock, so they belong to the library's own thread; `generation_` lets work begun before a
 * reset recognise that it is outdated.
 */
#include "app/services/live_media_library.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/services/live/live_poll_clock.h"
#include "app/services/media_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/json_reader.h"
#include "app/utils/save_failure_notice.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kLiveMediaTag = QStringLiteral("LiveMedia");
// 64 shifted left by 20 is 67,108,864 bytes, the size limit handed to readJson for the index.
constexpr std::size_t kLiveMediaIndexCap = std::size_t(64) << 20;

// Empty unless a test sets it; runThumbMaker then uses MediaService.
LiveMediaLibrary::ThumbnailMaker& liveMediaThumbMaker()
{
    static LiveMediaLibrary::ThumbnailMaker maker;
    return maker;
}

void liveMediaConsole(const QString& line)
{
    qInfo().noquote() << QStringLiteral("[LiveMedia] ") + line;
}

std::int64_t liveMediaNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Folders an import never enters: system and tool folders by name, and the kernel's
// and the run-time's trees by path.
bool liveMediaSkippedFolder(const QFileInfo& folder)
{
    // Compared with the lowercased folder name, so entries here must be lowercase or they never
    // match.
    static const QStringList names = {
        QStringLiteral("$recycle.bin"),  QStringLiteral("system volume information"),
        QStringLiteral("windows"),       QStringLiteral("program files"),
        QStringLiteral("program files (x86)"), QStringLiteral("programdata"),
        QStringLiteral("appdata"),       QStringLiteral("node_modules"),
        QStringLiteral(".git"),          QStringLiteral("lost+found"),
        QStringLiteral(".cache"),        QStringLiteral("trash")};
    const QString name = folder.fileName().toLower();
    // The prefix test also covers per-user trash folders such as ".Trash-1000".
    if (names.contains(name) || name.startsWith(QLatin1String(".trash")))
        return true;
    static const QStringList paths = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                                      QStringLiteral("/run")};
    // The whole path must match, so "/dev" is skipped while "/home/a/dev" is entered.
    return paths.contains(QDir::cleanPath(folder.absoluteFilePath()));
}

// The video and picture files below `root`, depth first, at most the import's caps:
// links are never followed, skipped folders never entered, unreadable ones passed by.
// `report` gets the count every few files; `stop` ends the walk early.
QStringList walkMediaFolder(const QString& root, const std::function<void(int)>& report, const std::atomic<bool>& stop)
{
    namespace fs = std::filesystem;
    QStringList found;
    int examined = 0;
    std::error_code error;
    // The error_code form reports a missing or unreadable root through `error` where the other
    // form would throw.
    fs::recursive_directory_iterator it(fs::path(root.toStdString()), fs::directory_options::skip_permission_denied, error);
    if (error) {
        liveMediaConsole(QStringLiteral("folder skipped: ") + root + QStringLiteral(": ") + QString::fromStdString(error.message()));
        return found;
    }
    const fs::recursive_directory_iterator end;
    for (; it != end && !stop.load(); it.increment(error)) {
        if (error) {
            liveMediaConsole(QStringLiteral("walk stopped early: ") + QString::fromStdString(error.message()));
            break;
        }
        // Everything met counts here, folders and links included, so a huge tree with few media
        // files still ends the walk.
        if (++examined > LiveMediaLibrary::kMaxImportEntries)
            break;
        const fs::directory_entry& entry = *it;
        std::error_code kindError;
        // Must come before the next two tests: is_directory and is_regular_file look through a
        // link at its target.
        if (entry.is_symlink(kindError))
            continue;
        const QString entryPath = QString::fromStdString(entry.path().string());
        if (entry.is_directory(kindError)) {
            if (liveMediaSkippedFolder(QFileInfo(entryPath)))
                it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file(kindError) || LiveMediaLibrary::kindOf(entryPath).isEmpty())
            continue;
        found.append(entryPath);
        if (found.size() % LiveMediaLibrary::kImportProgressEvery == 0)
            report(int(found.size()));
        if (found.size() >= LiveMediaLibrary::kMaxImportFiles)
            break;
    }
    return found;
}

} // namespace

LiveMediaLibrary& LiveMediaLibrary::instance()
{
    // Never destroyed: work still queued at exit must not find a dead object.
    static LiveMediaLibrary* library = new LiveMediaLibrary();
    return *library;
}

QString LiveMediaLibrary::indexPath()
{
    return AppDirs::files() + QStringLiteral("/live_media_library.json");
}

QString LiveMediaLibrary::thumbsDir()
{
    return AppDirs::files() + QStringLiteral("/live_media_thumbs");
}

// Two spellings of one absolute path share a key: "/a/x/../b.mp4" and "/a/b.mp4" are both
// "/a/b.mp4". The disk is not consulted, so a link and its target stay two items. Text that does
// not start with a slash is compared as it stands.
QString LiveMediaLibrary::pathKey(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : path;
}

QString LiveMediaLibrary::kindOf(const QString& path)
{
    static const QStringList videos = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
                                       QStringLiteral("avi"), QStringLiteral("webm"), QStringLiteral("m4v"),
                                       QStringLiteral("wmv"), QStringLiteral("flv"), QStringLiteral("ts"),
                                       QStringLiteral("mts"), QStringLiteral("m2ts")};
    static const QStringList pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")};
    // Just the text after the last dot decides, never the content: "/a/Clip.MP4" is a video. For
    // "/a.b/clip" that text is "b/clip", which is on neither list, so the file has no kind.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = path.mid(dot + 1).toLower();
    if (videos.contains(ext))
        return QStringLiteral("video");
    if (pictures.contains(ext))
        return QStringLiteral("picture");
    return QString();
}

void LiveMediaLibrary::setThumbnailMakerForTesting(ThumbnailMaker maker)
{
    liveMediaThumbMaker() = std::move(maker);
}

void LiveMediaLibrary::resetForTesting()
{
    items_.clear();
    folders_.clear();
    loaded_ = false;
    importFound_.reset();
    // A walk in progress sees the flag at its next entry and ends early.
    if (importStop_)
        importStop_->store(true);
    thumbQueue_.clear();
    thumbQueued_.clear();
    thumbFailed_.clear();
    // Thumbnails still being made are no longer counted; settleThumb drops them by generation
    // before it would lower this counter.
    thumbsRunning_ = 0;
    // The new ticket and generation turn a delayed save that is still waiting into a no-op, so it
    // cannot write the cleared lists.
    ++saveTicket_;
    ++generation_;
    lastMs_ = lastUs_ = lastFolderMs_ = 0;
}

// The pointer leads into `items_` and is good only until an item is added, erased or sorted, so do
// not keep it across a co_await. Null means the id is unknown.
LiveMediaItem* LiveMediaLibrary::findItem(const QString& id)
{
    for (LiveMediaItem& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Base-36 time and the item count; the time steps past the last one used, so ids made
// within one tick still differ.
QString LiveMediaLibrary::newItemId(bool micro)
{
    std::int64_t& last = micro ? lastUs_ : lastMs_;
    const std::int64_t now = micro ? std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count()
                                   : liveMediaNowMs();
    // With `last` at 1000 and the clock also at 1000, this gives 1001, "rt" in base 36; with 5
    // items the id is "rt5". The result has digits and lowercase letters only, which isSafeId
    // accepts. A clock set back does not repeat a time either.
    last = std::max(now, last + 1);
    return QString::number(last, 36) + QString::number(items_.size());
}

// Reads the index within the call itself, without suspending. Methods that add items await it
// first, so that what they add joins the stored list.
QCoro::Task<void> LiveMediaLibrary::load()
{
    if (!loaded_)
        loadNow();
    co_return;
}

void LiveMediaLibrary::loadNow()
{
    // Set before reading, so a listener that calls load() from changed() does not read the index a
    // second time.
    loaded_ = true;
    const QString path = indexPath();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            liveMediaConsole(QStringLiteral("load failed: ") + file.errorString());
        } else {
            JsonReadFailure failure;
            const std::optional<Json> json = readJson(file.readAll(), kLiveMediaIndexCap, &failure);
            file.close();
            if (!json || !json->is_object()) {
                // Never read as empty and then saved over: the text is kept beside it.
                const QString aside =
                    path + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
                QFile::copy(path, aside);
                const QString reason = json ? QStringLiteral("not an object") : failure.reason;
                liveMediaConsole(QStringLiteral("load failed: ") + reason);
                AppLogger::warn(kLiveMediaTag, QStringLiteral("The media library index was damaged (") + reason +
                                                   QStringLiteral("); kept as ") + QFileInfo(aside).fileName());
            } else {
                const auto folders = json->find("folders");
                if (folders != json->end() && folders->is_array())
                    for (const Json& element : *folders)
                        if (auto folder = LiveMediaFolder::fromJson(element))
                            folders_.push_back(std::move(*folder));
                const auto items = json->find("items");
                QSet<QString> ids;
                QSet<QString> keys;
                if (items != json->end() && items->is_array()) {
                    for (const Json& element : *items) {
                        std::optional<LiveMediaItem> item = LiveMediaItem::fromJson(element);
                        // The first entry for a path wins and later ones are dropped. A broken
                        // entry costs only itself, not the rest of the list.
                        if (!item || keys.contains(pathKey(item->path)))
                            continue;
                        // The id names the thumbnail file: a foreign or repeated one is replaced.
                        if (item->id.isEmpty() || ids.contains(item->id))
                            item->id = newItemId(false);
                        ids.insert(item->id);
                        keys.insert(pathKey(item->path));
                        items_.push_back(std::move(*item));
                    }
                }
            }
        }
    }
    // Sent also when there was no index or it could not be read, so listeners learn that loading
    // is over.
    emit changed();
}

// Writes the index to a temporary file beside the real one and renames it into place. The rename
// replaces the old file in one step, so a failure before it leaves the previous index whole.
// Errors are logged and reported to the user, not thrown to the caller.
void LiveMediaLibrary::save()
{
    const QString path = indexPath();
    const QString temp = path + QStringLiteral(".tmp");
    Json folders = Json::array();
    for (const LiveMediaFolder& folder : folders_)
        folders.push_back(folder.toJson());
    Json items = Json::array();
    for (const LiveMediaItem& item : items_)
        items.push_back(item.toJson());
    QString error;
    try {
        // dump() throws on text that is not valid UTF-8; the catch below turns that into an
        // ordinary save error.
        const std::string text = Json{{"v", 1}, {"folders", folders}, {"items", items}}.dump();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = out.errorString();
        else if (out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.flush() ||
                 ::fsync(out.handle()) != 0)
            error = out.errorString();
        out.close();
        if (error.isEmpty() &&
            std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        QFile::remove(temp);
        liveMediaConsole(QStringLiteral("save failed: ") + error);
        SaveFailureNotice::report(QStringLiteral("Media library"), error);
    }
}

// Keeps the kMaxItems newest items. Over the limit it reorders and shortens `items_`, so positions
// and pointers taken before the call no longer hold. Seeded items carry time 0 and are the first
// to go.
void LiveMediaLibrary::trim()
{
    if (int(items_.size()) <= kMaxItems)
        return;
    std::stable_sort(items_.begin(), items_.end(),
                     [](const LiveMediaItem& a, const LiveMediaItem& b) { return a.addedAt > b.addedAt; });
    items_.resize(kMaxItems);
}

QCoro::Task<void> LiveMediaLibrary::add(QString path, bool video)
{
    auto loading = load();
    co_await std::move(loading);
    const QString key = pathKey(path);
    const auto known = std::find_if(items_.begin(), items_.end(),
                                    [&](const LiveMediaItem& item) { return pathKey(item.path) == key; });
    // Adding a known path again moves it to the top by its time; its id, kind, folder and
    // thumbnail stay.
    if (known != items_.end()) {
        known->addedAt = liveMediaNowMs();
    } else {
        LiveMediaItem item;
        item.id = newItemId(false);
        item.path = path;
        item.video = video;
        item.addedAt = liveMediaNowMs();
        items_.push_back(std::move(item));
        trim();
    }
    emit changed();
    save();
}

QCoro::Task<int> LiveMediaLibrary::addMany(QStringList paths, std::optional<QString> folderId)
{
    auto loading = load();
    co_await std::move(loading);
    // Maps a path key to its position in `items_`, so a large import does not search the whole
    // list for each file. The positions hold because the loop only appends; trim(), which may
    // reorder, has to wait until after it.
    std::unordered_map<QString, std::size_t> index;
    for (std::size_t i = 0; i < items_.size(); ++i)
        index[pathKey(items_[i].path)] = i;
    const std::int64_t now = liveMediaNowMs();
    int added = 0;
    for (const QString& path : paths) {
        const QString kind = kindOf(path);
        // Files of no known kind are passed over silently. Of three paths where one is a ".txt"
        // and one is already in the library, the result is 1.
        if (kind.isEmpty())
            continue;
        const QString key = pathKey(path);
        const auto known = index.find(key);
        std::size_t at = 0;
        if (known != index.end()) {
            at = known->second;
            items_[at].addedAt = now;
        } else {
            LiveMediaItem item;
            item.id = newItemId(false);
            item.path = path;
            item.video = kind == QLatin1String("video");
            item.addedAt = now;
            items_.push_back(std::move(item));
            at = items_.size() - 1;
            // Registers the new item at once, so the same path later in `paths` finds it and is
            // not added twice.
            index[key] = at;
            ++added;
        }
        // Known items move to the folder too; without a folder id they keep the one they have.
        if (folderId)
            items_[at].folder = *folderId;
    }
    trim();
    emit changed();
    save();
    co_return added;
}

QCoro::Task<void> LiveMediaLibrary::remove(LiveMediaItem item)
{
    // Looked up by id because the caller's copy may be out of date; the thumbnail path is taken
    // from the library's own entry. The media file itself is not deleted.
    const auto found =
        std::find_if(items_.begin(), items_.end(), [&](const LiveMediaItem& i) { return i.id == item.id; });
    if (found == items_.end())
        co_return;
    // Only a file directly inside the thumbnail folder is ours to delete.
    if (found->thumb) {
        const QFileInfo thumb(*found->thumb);
        // Both sides are resolved, so a thumbnail folder reached through a link still matches. A
        // folder that does not exist resolves to an empty string, and the isEmpty test keeps two
        // empty strings from counting as equal.
        const QString dir = QFileInfo(thumbsDir()).canonicalFilePath();
        if (!dir.isEmpty() && thumb.isFile() && !thumb.isSymLink() &&
            QFileInfo(thumb.absolutePath()).canonicalFilePath() == dir)
            QFile::remove(thumb.absoluteFilePath());
    }
    items_.erase(found);
    emit changed();
    save();
}

// Adds existing files that the library does not know yet and leaves known items untouched. When
// nothing is new, it neither emits nor saves.
QCoro::Task<void> LiveMediaLibrary::seed(std::vector<std::pair<QString, bool>> entries)
{
    auto loading = load();
    co_await std::move(loading);
    QSet<QString> keys;
    for (const LiveMediaItem& item : items_)
        keys.insert(pathKey(item.path));
    bool any = false;
    for (const auto& [path, video] : entries) {
        if (path.isEmpty() || !QFileInfo::exists(path) || keys.contains(pathKey(path)))
            continue;
        LiveMediaItem item;
        item.id = newItemId(true);
        item.path = path;
        item.video = video;
        // Time 0 sorts seeded items below those added by hand or import, until add() or addMany()
        // meets the path again.
        item.addedAt = 0;
        keys.insert(pathKey(path));
        items_.push_back(std::move(item));
        any = true;
    }
    if (!any)
        co_return;
    trim();
    emit changed();
    save();
}

QCoro::Task<void> LiveMediaLibrary::deleteFolder(LiveMediaFolder folder)
{
    folders_.erase(std::remove_if(folders_.begin(), folders_.end(),
                                  [&](const LiveMediaFolder& f) { return f.id == folder.id; }),
                   folders_.end());
    // The folder's items stay in the library and simply belong to no folder afterwards.
    for (LiveMediaItem& item : items_)
        if (item.folder == folder.id)
            item.folder.reset();
    emit changed();
    save();
    co_return;
}

QCoro::Task<void> LiveMediaLibrary::renameFolder(LiveMediaFolder folder, QString name)
{
    for (LiveMediaFolder& f : folders_)
        if (f.id == folder.id)
            f.name = name.trimmed();
    emit changed();
    save();
    co_return;
}

QCoro::Task<void> LiveMediaLibrary::moveTo(LiveMediaItem item, std::optional<QString> folderId)
{
    LiveMediaItem* found = findItem(item.id);
    // Nothing is written for an unknown item or one already there. An empty `folderId` takes the
    // item out of its folder.
    if (!found || found->folder == folderId)
        co_return;
    found->folder = folderId;
    emit changed();
    save();
}

std::vector<LiveMediaItem> LiveMediaLibrary::view(const std::optional<QString>& folderId,
                                                  std::optional<bool> video) const
{
    std::vector<LiveMediaItem> out;
    for (const LiveMediaItem& item : items_) {
        if (video && item.video != *video)
            continue;
        // No folder id means items from every folder, not just those without one.
        if (folderId && item.folder != *folderId)
            continue;
        // A file that is missing now, perhaps on an unplugged drive, is hidden but kept in the
        // library, so it shows again once the path exists.
        if (item.exists())
            out.push_back(item);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LiveMediaItem& a, const LiveMediaItem& b) { return a.addedAt > b.addedAt; });
    return out;
}

// Applies the same existence test as view(), so the count equals the list view() gives for this
// folder without a kind filter.
int LiveMediaLibrary::countIn(const QString& folderId) const
{
    return int(std::count_if(items_.begin(), items_.end(), [&](const LiveMediaItem& item) {
        return item.folder == folderId && item.exists();
    }));
}

void LiveMediaLibrary::ensureThumb(const LiveMediaItem& item)
{
    // `thumbQueued_` covers waiting and running ids, so repeated calls for one item start one job.
    // A failed id is not queued again, which keeps a broken video from being tried at every
    // redraw.
    if (!item.video || !loaded_ || thumbFailed_.contains(item.id) || thumbQueued_.contains(item.id))
        return;
    // A recorded thumbnail whose file has disappeared is made anew.
    if (item.thumb && QFileInfo::exists(*item.thumb))
        return;
    thumbQueued_.insert(item.id);
    thumbQueue_.push_back(item.id);
    pumpThumbs();
}

void LiveMediaLibrary::pumpThumbs()
{
    while (thumbsRunning_ < kThumbsAtOnce && !thumbQueue_.empty()) {
        const QString id = thumbQueue_.front();
        thumbQueue_.pop_front();
        // The item may have been removed while it waited; its mark is cleared and no slot is used.
        if (!findItem(id)) {
            thumbQueued_.remove(id);
            continue;
        }
        // Taken from the queue and counted before the start, because a maker that finishes at once
        // calls settleThumb, which lowers the count and enters this method again.
        ++thumbsRunning_;
        startThumb(id);
    }
}

// The maker and a 15 s timer race; whichever ends first settles the thumbnail, and a
// picture that arrives later is dropped.
void LiveMediaLibrary::startThumb(const QString& id)
{
    // Not null: pumpThumbs has just checked the id, and nothing ran in between.
    const LiveMediaItem* item = findItem(id);
    auto settled = std::make_shared<bool>(false);
    runThumbMaker(settled, generation_, id, item->path);
    // The maker runs inside the call above until its first wait, so it may already be done, and
    // then no timer is needed.
    if (!*settled)
        runThumbTimer(settled, generation_, id);
}

QCoro::Task<void> LiveMediaLibrary::runThumbMaker(std::shared_ptr<bool> settled, std::uint64_t generation, QString id,
                                                  QString path)
{
    // Stays empty when the maker throws, which settleThumb treats as a failure.
    std::optional<QByteArray> png;
    try {
        const ThumbnailMaker& maker = liveMediaThumbMaker();
        auto making = maker ? maker(path) : MediaService::extractThumbnail(path, false);
        png = co_await std::move(making);
    } catch (const std::exception& e) {
        AppLogger::warn(kLiveMediaTag, QStringLiteral("thumbnail failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        AppLogger::warn(kLiveMediaTag, QStringLiteral("thumbnail failed"));
    }
    // There is no wait between this test and setting the flag, so exactly one of maker and timer
    // settles the job and the slot is freed once.
    if (*settled)
        co_return;
    *settled = true;
    instance().settleThumb(generation, id, std::move(png));
}

QCoro::Task<void> LiveMediaLibrary::runThumbTimer(std::shared_ptr<bool> settled, std::uint64_t generation, QString id)
{
    try {
        auto waiting = LivePollClock::wait(kThumbLimitMs);
        // A wait that fails counts as time up. The maker is not cancelled by the timer: its slot
        // is given to the next video while it may still be working.
        co_await std::move(waiting);
    } catch (...) {
    }
    if (*settled)
        co_return;
    *settled = true;
    instance().settleThumb(generation, id, std::nullopt);
}

void LiveMediaLibrary::settleThumb(std::uint64_t generation, QString id, std::optional<QByteArray> png)
{
    // Must come before the counter is lowered: the reset already set it to 0, and a late result
    // would push it below.
    if (generation != generation_)
        return;
    --thumbsRunning_;
    thumbQueued_.remove(id);
    // The item may have been removed meanwhile. Its picture is then dropped, but the slot is still
    // freed.
    LiveMediaItem* item = findItem(id);
    if (!png || png->isEmpty()) {
        thumbFailed_.insert(id);
    } else if (item) {
        const QString target = thumbsDir() + QLatin1Char('/') + id + QStringLiteral(".png");
        QFile out(target);
        if (QDir().mkpath(thumbsDir()) && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            out.write(*png) == png->size() && out.flush()) {
            out.close();
            // The path is recorded only after the complete file is written, so a listener of
            // changed() finds a picture there.
            item->thumb = target;
            emit changed();
            saveAfterThumbs();
        } else {
            thumbFailed_.insert(id);
        }
    }
    pumpThumbs();
}

// Gathers the saves of thumbnails that finish close together. Each call takes a new ticket and
// waits, and only the holder of the latest one writes: five pictures within the delay take five
// tickets and cause one save.
QCoro::Task<void> LiveMediaLibrary::saveAfterThumbs()
{
    const std::uint64_t ticket = ++saveTicket_;
    const std::uint64_t generation = generation_;
    try {
        auto waiting = LivePollClock::wait(kThumbSaveDelayMs);
        co_await std::move(waiting);
    } catch (...) {
        co_return;
    }
    if (ticket == saveTicket_ && generation == generation_)
        save();
}

// Imports the media files below a disk folder into a library folder: walk on a worker, reuse or
// create the library folder, then hand the files to addMany.
QCoro::Task<LiveMediaLibrary::ImportResult> LiveMediaLibrary::importFolder(QString path)
{
    // `importFound_` is both the busy mark and the running count. It is set to 0 before the first
    // wait, so a second import started meanwhile returns here.
    if (importFound_)
        co_return ImportResult{std::nullopt, 0, 0, true};
    importFound_ = 0;
    emit changed();
    const std::uint64_t generation = generation_;
    auto loading = load();
    co_await std::move(loading);

    // The walk runs on a worker; the count it reports and everything it found reach the
    // library on this thread only.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    importStop_ = stop;
    QPointer<LiveMediaLibrary> self(this);
    // Called on the worker thread, so it only posts the count. The posted part checks the
    // generation and the busy mark, and a late count cannot revive an import that has ended.
    const auto report = [self, generation](int count) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, count] {
                if (self && self->generation_ == generation && self->importFound_) {
                    self->importFound_ = count;
                    emit self->changed();
                }
            },
            Qt::QueuedConnection);
    };
    // Awaited through a watcher: its signal comes from the event loop after the counts the
    // walk posted, even when the walk is over before the wait begins.
    QFutureWatcher<QStringList> walking;
    walking.setFuture(QtConcurrent::run([path, report, stop] { return walkMediaFolder(path, report, *stop); }));
    co_await qCoro(&walking, &QFutureWatcherBase::finished);
    const QStringList found = walking.result();
    // After a reset `importFound_` may belong to a newer import, so this one leaves without
    // touching it.
    if (generation != generation_)
        co_return ImportResult{};
    importFound_.reset();
    emit changed();
    if (found.isEmpty())
        co_return ImportResult{};

    // Importing the same disk folder again fills the library folder it made before, even if that
    // was renamed since. "/media/trip/" and "/media/trip" give the same key.
    const QString key = pathKey(path);
    auto folder = std::find_if(folders_.begin(), folders_.end(),
                               [&](const LiveMediaFolder& f) { return f.src && pathKey(*f.src) == key; });
    LiveMediaFolder target;
    if (folder != folders_.end()) {
        target = *folder;
    } else {
        QString name;
        // The last non-empty segment becomes the name: "/media/trip/" gives "trip", and "/" has
        // none and becomes "Folder".
        for (const QString& segment : QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
            if (!segment.isEmpty())
                name = segment;
        const auto idTaken = [this](const QString& id) {
            return std::any_of(folders_.begin(), folders_.end(), [&](const LiveMediaFolder& f) { return f.id == id; });
        };
        std::int64_t stamp = std::max(liveMediaNowMs(), lastFolderMs_ + 1);
        // Folders read from the index may already hold this id, so the time steps on until it is
        // free.
        while (idTaken(QStringLiteral("f") + QString::number(stamp, 36)))
            ++stamp;
        lastFolderMs_ = stamp;
        target.id = QStringLiteral("f") + QString::number(stamp, 36);
        target.name = name.isEmpty() ? QStringLiteral("Folder") : name;
        target.src = path;
        folders_.push_back(target);
    }
    // The new folder is saved by addMany together with its files, in one write. With 40 files
    // found and 10 of them already known, the result has 30 added and 40 found, and all 40 are put
    // in this folder.
    auto adding = addMany(found, target.id);
    const int added = co_await std::move(adding);
    co_return ImportResult{target, added, int(found.size())};
}
