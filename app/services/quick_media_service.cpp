/*
 * Keeps a list of saved media in one JSON array, with optional thumbnails as separate files in
 * their own folder. save() and remove() pass an edit to changeQuickMediaList(), which decodes the
 * document, applies the edit and encodes the result. Thumbnail files are written and deleted
 * inside that edit, so names are chosen against the list as it stands at that moment. Replacing,
 * trimming or removing an entry deletes its thumbnail as well. getAll() and isSaved() read the
 * file anew and change nothing.
 */
#include "app/services/quick_media_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <set>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> quickMediaText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    // Only a missing key reads as empty text. A JSON null is not a string, so it makes the whole
    // entry malformed.
    if (it == object.end())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool quickMediaPresent(const QString& path)
{
    // Content addresses count as present because QFileInfo cannot look behind them.
    return path.startsWith(QStringLiteral("content://")) || QFileInfo(path).isFile();
}

std::vector<QuickMediaEntry> quickMediaEntriesOf(const Json& document)
{
    std::vector<QuickMediaEntry> out;
    if (!document.is_array())
        return out;
    // Presence is tested only once decoding has succeeded. One bad element does not affect the
    // others.
    for (const Json& element : document)
        if (auto entry = QuickMediaEntry::fromJson(element); entry && quickMediaPresent(entry->path))
            out.push_back(std::move(*entry));
    return out;
}

// Deletes a stored thumbnail only when it really lies in the thumbnail folder: the
// path comes from a file that anything could have edited.
void deleteQuickMediaThumb(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return;
    const QFileInfo info(*path);
    if (!info.isFile())
        return;
    // Links and ".." are resolved on both sides before comparing.
    // "<files>/quick_media_thumbs/../x.png" resolves to a file whose parent is "<files>", so it
    // stays. The parent must equal the folder, which leaves files in subfolders alone too.
    const QString folder = QFileInfo(QuickMediaService::thumbDir()).canonicalFilePath();
    if (folder.isEmpty() || QFileInfo(info.canonicalFilePath()).absolutePath() != folder)
        return;
    QFile::remove(info.canonicalFilePath());
}

// The thumbnail file of `path`: its hash name, or the hash name with "_<k>" when another
// entry's thumbnail already has that name (two paths whose hashes collide).
QString quickMediaThumbFor(const QString& path, const std::vector<QuickMediaEntry>& others)
{
    std::set<QString> taken;
    // The path's own entry is left out, so its present name does not count as taken.
    for (const QuickMediaEntry& e : others)
        if (e.thumbnailPath && e.path != path)
            taken.insert(QFileInfo(*e.thumbnailPath).fileName());
    const QString stem = QuickMediaService::thumbStem(path);
    QString name = stem + QStringLiteral(".png");
    // If "qm_2e9.png" is taken, "qm_2e9_1.png" is tried next, then "_2". The set is finite, so a
    // free name is always reached.
    for (int k = 1; taken.count(name); ++k)
        name = QStringLiteral("%1_%2.png").arg(stem).arg(k);
    return QuickMediaService::thumbDir() + QLatin1Char('/') + name;
}

std::optional<QString> writeQuickMediaThumb(const QString& target, const QByteArray& bytes)
{
    // Any failure here returns nothing, and save() then stores the entry without a thumbnail.
    if (!QDir().mkpath(QuickMediaService::thumbDir()))
        return std::nullopt;
    QFile file(target);
    // QFile buffers its writes, so flush() is needed to notice an error that write() did not
    // report. Truncate replaces a leftover file of the same name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    return target;
}

QCoro::Task<void> changeQuickMediaList(std::function<void(std::vector<QuickMediaEntry>&)> change)
{
    QDir().mkpath(AppDirs::files());
    auto task = AtomicJsonFile::update(
        QuickMediaService::file(),
        [change](Json& document) {
            // Starts from the document the update hands in, so two changes in a row build on each
            // other. Entries whose media is gone are left out and so disappear from the file with
            // this write.
            std::vector<QuickMediaEntry> entries = quickMediaEntriesOf(document);
            change(entries);
            document = Json::array();
            for (const QuickMediaEntry& e : entries)
                document.push_back(e.toJson());
            return true;
        },
        AtomicJsonFile::Shape::Array);
    co_await task; // a failed write leaves the list on disk as it was
}

} // namespace

Json QuickMediaEntry::toJson() const
{
    Json out{{"path", path.toStdString()},
             {"name", name.toStdString()},
             {"isImage", isImage},
             {"savedAt", savedAt.toStdString()}};
    // The key is left out rather than written as null, because fromJson() would reject a null.
    if (thumbnailPath)
        out["thumbnailPath"] = thumbnailPath->toStdString();
    return out;
}

std::optional<QuickMediaEntry> QuickMediaEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto path = quickMediaText(json, "path");
    auto name = quickMediaText(json, "name");
    auto savedAt = quickMediaText(json, "savedAt");
    if (!path || !name || !savedAt)
        return std::nullopt;
    QuickMediaEntry e{*path, *name, false, *savedAt, std::nullopt};
    // A missing "isImage" means false, but a value that is not a boolean rejects the entry instead
    // of being guessed at.
    if (const auto it = json.find("isImage"); it != json.end()) {
        if (!it->is_boolean())
            return std::nullopt;
        e.isImage = it->get<bool>();
    }
    if (const auto it = json.find("thumbnailPath"); it != json.end()) {
        if (!it->is_string())
            return std::nullopt;
        e.thumbnailPath = QString::fromStdString(it->get<std::string>());
    }
    return e;
}

QString QuickMediaService::file() { return AppDirs::files() + QStringLiteral("/tarnwick_quick_media.json"); }

QString QuickMediaService::thumbDir() { return AppDirs::files() + QStringLiteral("/quick_media_thumbs"); }

qint64 QuickMediaService::pathHash(const QString& path)
{
    // 31-based hash over the UTF-16 units, kept to 32 bits.
    std::int32_t h = 0;
    // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined. "ab" gives
    // 97 * 31 + 98 = 3105.
    for (const QChar c : path)
        h = std::int32_t(std::uint32_t(h) * 31u + c.unicode());
    return h;
}

QString QuickMediaService::thumbStem(const QString& path)
{
    const qint64 h = pathHash(path);
    // The 64-bit type matters for the sign change: -2147483648 has no positive counterpart in 32
    // bits. 3105 in base 36 is "2e9", so "ab" gets "qm_2e9". Hashes that differ only in sign share
    // a stem; quickMediaThumbFor() tells such paths apart.
    return QStringLiteral("qm_") + QString::number(h < 0 ? -h : h, 36);
}

QString QuickMediaService::stripExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must not open the name: "a.b.jpg" becomes "a.b", while ".jpg" stays as it is.
    return dot > 0 ? name.left(dot) : name;
}

QCoro::Task<std::vector<QuickMediaEntry>> QuickMediaService::getAll()
{
    auto reading = AtomicJsonFile::read(file(), AtomicJsonFile::Shape::Array);
    const Json document = co_await reading;
    co_return quickMediaEntriesOf(document);
}

QCoro::Task<void> QuickMediaService::save(QString path, bool isImage, QString name, QByteArray thumbnail)
{
    if (path.isEmpty() || !quickMediaPresent(path))
        co_return;
    // The arguments are captured by copy, so the edit owns what it needs when the update runs it.
    auto changing = changeQuickMediaList([=](std::vector<QuickMediaEntry>& entries) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->path == path) {
                // The old thumbnail has to go before the new one is written: both can have the
                // same name, and deleting later would remove the new picture.
                deleteQuickMediaThumb(it->thumbnailPath);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        QuickMediaEntry entry{path, stripExtension(name), isImage,
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                              std::nullopt};
        // Chosen after the old entry is erased, so only other paths can occupy a name. Empty bytes
        // mean no thumbnail.
        if (!thumbnail.isEmpty())
            entry.thumbnailPath = writeQuickMediaThumb(quickMediaThumbFor(path, entries), thumbnail);
        entries.insert(entries.begin(), std::move(entry));
        // The new entry sits at the front, so trimming from the back drops the oldest ones along
        // with their thumbnails.
        while (entries.size() > size_t(kMaxEntries)) {
            deleteQuickMediaThumb(entries.back().thumbnailPath);
            entries.pop_back();
        }
    });
    co_await changing;
}

QCoro::Task<void> QuickMediaService::remove(QString path)
{
    auto changing = changeQuickMediaList([path](std::vector<QuickMediaEntry>& entries) {
        // The first match is enough, since save() never leaves two entries with the same path.
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const QuickMediaEntry& e) { return e.path == path; });
        if (it == entries.end())
            return;
        // Comes before the erase, which would destroy the path it needs.
        deleteQuickMediaThumb(it->thumbnailPath);
        entries.erase(it);
    });
    co_await changing;
}

QCoro::Task<bool> QuickMediaService::isSaved(QString path)
{
    auto reading = getAll();
    const std::vector<QuickMediaEntry> entries = co_await reading;
    // A saved path whose file has vanished gives false, because getAll() filters it out.
    co_return std::any_of(entries.begin(), entries.end(), [&](const QuickMediaEntry& e) { return e.path == path; });
}
