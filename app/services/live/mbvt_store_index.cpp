/*
 * Keeps the index of template packages in one JSON object, which holds the known items, the chosen
 * folder and a flag for that choice. Each change is a function given to AtomicJsonFile::update,
 * while readers load the file afresh on each call, so no copy in memory can go stale. Saving packs
 * on a worker thread and then records the item. Importing reads the header, copies the package
 * into the store folder if it lies elsewhere, and records it. Listing adds packages found in the
 * folder to the index first.
 */
#include "app/services/live/mbvt_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

#include "app/config/reseller_registry.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"

using Json = nlohmann::ordered_json;

namespace {

// Gives paths one spelling to compare: /a/b/../c.mbvt becomes /a/c.mbvt. Symbolic links are not
// followed, so two links to one file count as different paths.
QString mbvtClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Json mbvtIndexJson(const QList<MbvtItem>& items)
{
    Json out = Json::array();
    for (const auto& item : items)
        out.push_back(item.toJson());
    return out;
}

void mbvtSaveFailed(const QString& target, const QString& why)
{
    std::fprintf(stderr, "[mbvt] save failed: %s :: %s\n", target.toUtf8().constData(), why.toUtf8().constData());
    std::fflush(stderr);
}

QCoro::Task<bool> mbvtUpdateStore(std::function<bool(Json&)> change)
{
    QDir().mkpath(AppDirs::files());
    auto task = AtomicJsonFile::update(MbvtStore::storeFile(), std::move(change), AtomicJsonFile::Shape::Object);
    co_return co_await std::move(task);
}

Json mbvtReadStore()
{
    Json store = AtomicJsonFile::readSync(MbvtStore::storeFile(), AtomicJsonFile::Shape::Object);
    // Callers use find() on the result without checking its type, so anything but an object
    // becomes an empty one.
    return store.is_object() ? store : Json::object();
}

} // namespace

QString MbvtStore::storeFile()
{
    return AppDirs::files() + QStringLiteral("/mbvt_store.json");
}

// Keeps the stored order. A missing or non-array "items" gives an empty list, and one unreadable
// entry does not cost the others. Writers rebuild the array from this list, so a skipped entry is
// gone after the next write.
QList<MbvtItem> MbvtStore::indexItems(const Json& store)
{
    QList<MbvtItem> items;
    const auto it = store.is_object() ? store.find("items") : store.end();
    if (!store.is_object() || it == store.end() || !it->is_array())
        return items;
    int skipped = 0;
    for (const auto& element : *it) {
        if (auto item = MbvtItem::fromJson(element))
            items.append(std::move(*item));
        else
            ++skipped;
    }
    if (skipped > 0)
        AppLogger::warn(QStringLiteral("MbvtStore"),
                        QStringLiteral("skipped %1 unreadable index entries").arg(skipped));
    return items;
}

QString MbvtStore::defaultFolder()
{
    // The length is passed along, so the name needs no terminating zero.
    const QString edition = QString::fromUtf8(ResellerRegistry::current().displayName.data(),
                                              qsizetype(ResellerRegistry::current().displayName.size()));
    // A slash in the edition name would add a folder level, so it goes through safeName() first.
    return QDir::homePath() + QLatin1Char('/') + safeName(edition) + QStringLiteral("/My Templates");
}

// A missing, empty or non-string entry gives the default folder, which is not written back.
QCoro::Task<QString> MbvtStore::folder()
{
    const Json store = co_await AtomicJsonFile::read(storeFile(), AtomicJsonFile::Shape::Object);
    const auto it = store.is_object() ? store.find("folder") : store.end();
    if (store.is_object() && it != store.end() && it->is_string() && !it->get<std::string>().empty())
        co_return QString::fromStdString(it->get<std::string>());
    co_return defaultFolder();
}

QCoro::Task<bool> MbvtStore::setFolder(QString folder)
{
    std::function<bool(Json&)> change = [folder](Json& store) {
        if (!store.is_object())
            store = Json::object();
        store["folder"] = folder.toStdString();
        // Set even when the folder equals the default, so folderChosen() can tell a choice from
        // the fallback.
        store["folderChosen"] = true;
        return true;
    };
    auto updating = mbvtUpdateStore(std::move(change));
    co_return co_await std::move(updating);
}

bool MbvtStore::folderChosen()
{
    const Json store = mbvtReadStore();
    const auto it = store.find("folderChosen");
    return it != store.end() && it->is_boolean() && it->get<bool>();
}

// Puts the item first and drops older entries with the same path: with A, B stored, remembering B
// again gives B, A.
QCoro::Task<bool> MbvtStore::remember(MbvtItem item)
{
    std::function<bool(Json&)> change = [item](Json& store) {
        if (!store.is_object())
            store = Json::object();
        // Works on the store handed in, not on an earlier read, so entries written in the meantime
        // are kept.
        QList<MbvtItem> items = indexItems(store);
        const QString key = mbvtClean(item.path);
        items.removeIf([&](const MbvtItem& i) { return mbvtClean(i.path) == key; });
        items.prepend(item);
        store["items"] = mbvtIndexJson(items);
        return true;
    };
    auto updating = mbvtUpdateStore(std::move(change));
    co_return co_await std::move(updating);
}

// The first entry in stored order wins, and remember() puts new ones in front. An entry whose file
// is gone is passed over, so an older package of the same scene can still answer.
std::optional<MbvtItem> MbvtStore::forScene(const QString& sceneId)
{
    for (const auto& item : indexItems(mbvtReadStore())) {
        if (item.sceneId == sceneId && QFileInfo(item.path).isFile())
            return item;
    }
    return std::nullopt;
}

// Gives nothing when the folder cannot be made or packing fails. The outcome of the index write
// does not change the result: once the package is written, its item is returned.
QCoro::Task<std::optional<MbvtItem>> MbvtStore::save(QString name, QString target, Json manifest, int canvasW,
                                                     int canvasH, double durationSec, std::optional<QString> sceneId,
                                                     QString thumbPath, QString videoPath)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        mbvtSaveFailed(target, QStringLiteral("cannot create the folder"));
        co_return std::nullopt;
    }
    QByteArray thumb;
    // The thumbnail is optional: if it is missing or cannot be opened, packing goes on with empty
    // bytes.
    if (!thumbPath.isEmpty() && QFileInfo(thumbPath).isFile()) {
        QFile file(thumbPath);
        if (file.open(QIODevice::ReadOnly))
            thumb = file.read(kMaxThumbBytes - 1);
    }
    const qint64 createdMs = QDateTime::currentMSecsSinceEpoch();
    // The extension of the file name, not of the whole path: a dot in a folder name
    // says nothing about the video.
    const QString suffix = QFileInfo(videoPath).fileName().contains(QLatin1Char('.'))
                               ? QFileInfo(videoPath).suffix().toLower()
                               : QString();
    // A suffix over five characters is not taken as a video type: "clip.MOV" passes "mov" on,
    // while "clip" and "clip.backup" both give "mp4".
    const QString ext = suffix.isEmpty() || suffix.size() > 5 ? QStringLiteral("mp4") : cleanExt(suffix);
    const Json header = {{"name", name.toStdString()}, {"createdMs", createdMs},     {"canvasW", canvasW},
                         {"canvasH", canvasH},         {"durationSec", durationSec}, {"videoExt", ext.toStdString()}};
    const QByteArray manifestText = QByteArray::fromStdString(manifest.dump());
    // The lambda holds copies of all it needs, and key() is called here, before the work moves to
    // the pool thread.
    QFuture<std::pair<bool, QString>> packing =
        QtConcurrent::run([target, header, thumb, manifestText, videoPath, k = key()] {
            QString error;
            const bool ok = MbvtStore::pack(target, header, thumb, manifestText, videoPath, k, &error);
            return std::make_pair(ok, error);
        });
    const auto [ok, error] = co_await packing;
    if (!ok) {
        mbvtSaveFailed(target, error.isEmpty() ? QStringLiteral("the video is missing") : error);
        co_return std::nullopt;
    }
    // Carries the same createdMs as the header, so the package and its index entry agree on the
    // date.
    MbvtItem item{target, name, createdMs, canvasW, canvasH, durationSec, sceneId, std::nullopt};
    auto remembering = remember(item);
    co_await std::move(remembering);
    co_return item;
}

// Answers from the index alone; a path it does not hold counts as not imported.
bool MbvtStore::wasImported(const QString& path)
{
    const QString key = mbvtClean(path);
    for (const auto& item : indexItems(mbvtReadStore())) {
        if (mbvtClean(item.path) == key)
            return item.imported;
    }
    return false;
}

QCoro::Task<std::optional<MbvtItem>> MbvtStore::import(QString path)
{
    auto reading = readHeader(path);
    std::optional<MbvtItem> header = co_await std::move(reading);
    // A file without a readable header stops here, before anything is copied or recorded.
    if (!header)
        co_return std::nullopt;
    const QString key = mbvtClean(path);
    // A package already indexed and still on disk is returned as stored, with its date and
    // imported flag unchanged.
    for (const auto& item : indexItems(mbvtReadStore())) {
        if (mbvtClean(item.path) == key && QFileInfo(item.path).isFile())
            co_return item;
    }
    auto folding = folder();
    const QString storeFolder = co_await std::move(folding);
    QString finalPath = path;
    // Only a package directly in the store folder is used in place; one in a subfolder has another
    // parent and is copied.
    if (mbvtClean(QFileInfo(path).absolutePath()) != mbvtClean(storeFolder)) {
        if (!QDir().mkpath(storeFolder))
            co_return std::nullopt;
        QString base = QFileInfo(path).fileName();
        // newPath() adds the extension itself, so "Show.MBVT" becomes "Show" and then "Show.mbvt",
        // or "Show (2).mbvt" if that is taken.
        if (base.endsWith(QStringLiteral(".mbvt"), Qt::CaseInsensitive))
            base.chop(5);
        // Copied under a temporary name first, so a half copy never looks like a package.
        QTemporaryFile temp(storeFolder + QStringLiteral("/.import-XXXXXX"));
        QFile source(path);
        if (!temp.open() || !source.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        while (!source.atEnd()) {
            const QByteArray block = source.read(kBlockBytes);
            // An empty block before the end means a read error. Leaving early lets the temporary
            // file remove itself.
            if (block.isEmpty() || temp.write(block) != block.size())
                co_return std::nullopt;
        }
        // Pushes out buffered bytes, so a write error shows before the file gets its final name.
        if (!temp.flush())
            co_return std::nullopt;
        finalPath = newPath(storeFolder, base);
        if (!temp.rename(finalPath))
            co_return std::nullopt;
        // The object still owns the file after the rename and would delete the finished package
        // when it goes out of scope.
        temp.setAutoRemove(false);
    }
    // The date is the time of the import, not the one in the header, so list() sorts it as new.
    MbvtItem item{finalPath,       header->name,    QDateTime::currentMSecsSinceEpoch(),
                  header->canvasW, header->canvasH, header->durationSec,
                  std::nullopt,    std::nullopt};
    item.imported = true;
    auto remembering = remember(item);
    co_await std::move(remembering);
    co_return item;
}

// Looks in the store folder itself, not in subfolders. Packages whose files are gone are left out
// of the answer but stay in the index, so they show again if the file comes back.
QCoro::Task<QList<MbvtItem>> MbvtStore::list()
{
    QList<MbvtItem> items = indexItems(mbvtReadStore());
    QSet<QString> known;
    for (const auto& item : items)
        known.insert(mbvtClean(item.path));
    auto folding = folder();
    const QString storeFolder = co_await std::move(folding);
    QList<MbvtItem> found;
    const QFileInfoList files = QDir(storeFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        if (!file.fileName().endsWith(QStringLiteral(".mbvt"), Qt::CaseInsensitive) ||
            known.contains(mbvtClean(file.absoluteFilePath())))
            continue;
        auto reading = readHeader(file.absoluteFilePath());
        // A file whose header cannot be read is not recorded, so the next call tries it again.
        if (auto item = co_await std::move(reading))
            found.append(std::move(*item));
    }
    if (!found.isEmpty()) {
        // Re-read inside the step: a save that ran while the folder was scanned stays.
        std::function<bool(Json&)> change = [found](Json& store) {
            if (!store.is_object())
                store = Json::object();
            QList<MbvtItem> current = indexItems(store);
            QSet<QString> present;
            for (const auto& item : current)
                present.insert(mbvtClean(item.path));
            for (const auto& item : found) {
                // Another call may have indexed the same file during the scan; its entry is kept
                // and the found one dropped.
                if (!present.contains(mbvtClean(item.path)))
                    current.append(item);
            }
            store["items"] = mbvtIndexJson(current);
            return true;
        };
        auto updating = mbvtUpdateStore(std::move(change));
        co_await std::move(updating);
        // Read again so the answer also holds what others saved during the scan.
        items = indexItems(mbvtReadStore());
    }
    items.removeIf([](const MbvtItem& item) { return !QFileInfo(item.path).isFile(); });
    // Newest first; items with equal times keep their index order.
    std::stable_sort(items.begin(), items.end(),
                     [](const MbvtItem& a, const MbvtItem& b) { return a.createdMs > b.createdMs; });
    co_return items;
}
