/*
 * Translates between the stored JSON array and a list of entries, keeping no copy in memory
 * between calls. save() and remove() hand an edit to changeQuickAudioList(), which decodes the
 * document, applies the edit and encodes the result. getAll() uses the same decoder, and isSaved()
 * searches what getAll() returns. The decoder leaves out entries whose file is gone, so a plain
 * read hides them, while a change also takes them off the disk.
 */
#include "app/services/quick_audio_service.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/path_display_name.h"

namespace {

using Json = nlohmann::ordered_json;

// Two kinds of nothing: an empty text for a missing or null key, and nullopt for a value of
// another type, which makes fromJson() reject the whole entry.
std::optional<QString> quickAudioText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool quickAudioPresent(const QuickAudioEntry& e)
{
    // A content address is no file path that QFileInfo could check, so it counts as present.
    return QuickAudioService::isContentUri(e.path) || QFileInfo(e.path).isFile();
}

// The entries of a stored document whose files still exist; malformed elements skipped.
std::vector<QuickAudioEntry> quickAudioEntriesOf(const Json& document)
{
    std::vector<QuickAudioEntry> out;
    if (!document.is_array())
        return out;
    for (const Json& element : document)
        if (auto entry = QuickAudioEntry::fromJson(element); entry && quickAudioPresent(*entry))
            out.push_back(std::move(*entry));
    return out;
}

Json quickAudioDocument(const std::vector<QuickAudioEntry>& entries)
{
    Json out = Json::array();
    for (const QuickAudioEntry& e : entries)
        out.push_back(e.toJson());
    return out;
}

QString quickAudioNow()
{
    // Kept for information; the order of the list comes from the entries' positions, not from this
    // text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Runs `change` on the current list inside the file's write chain and writes the result.
QCoro::Task<void> changeQuickAudioList(std::function<void(std::vector<QuickAudioEntry>&)> change)
{
    QDir().mkpath(AppDirs::files());
    auto task = AtomicJsonFile::update(
        QuickAudioService::filePath(),
        [change](Json& document) {
            // Decoded from the document the update hands in, not from an earlier read, so the edit
            // builds on what the previous change wrote.
            std::vector<QuickAudioEntry> entries = quickAudioEntriesOf(document);
            change(entries);
            document = quickAudioDocument(entries);
            return true;
        },
        AtomicJsonFile::Shape::Array);
    co_await task; // a failed write leaves the list as it was on disk
}

} // namespace

Json QuickAudioEntry::toJson() const
{
    return Json{{"path", path.toStdString()}, {"name", name.toStdString()}, {"savedAt", savedAt.toStdString()}};
}

std::optional<QuickAudioEntry> QuickAudioEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    auto path = quickAudioText(json, "path");
    auto name = quickAudioText(json, "name");
    auto savedAt = quickAudioText(json, "savedAt");
    if (!path || !name || !savedAt)
        return std::nullopt;
    // An empty path is accepted here, but the decoder drops the entry because it names no file.
    return QuickAudioEntry{*path, *name, *savedAt};
}

QString QuickAudioService::filePath() { return AppDirs::files() + QStringLiteral("/tarnwick_quick_audio.json"); }

bool QuickAudioService::isContentUri(const QString& path) { return path.startsWith(QStringLiteral("content://")); }

QString QuickAudioService::nameOf(const QString& path)
{
    return pathDisplayName(path);
}

QCoro::Task<std::vector<QuickAudioEntry>> QuickAudioService::getAll()
{
    auto reading = AtomicJsonFile::read(filePath(), AtomicJsonFile::Shape::Array);
    const Json document = co_await reading;
    co_return quickAudioEntriesOf(document);
}

QCoro::Task<void> QuickAudioService::save(QString path)
{
    // The same test as when reading; an entry that failed it would be dropped by the next read
    // anyway.
    if (path.isEmpty() || (!isContentUri(path) && !QFileInfo(path).isFile()))
        co_return;
    auto changing = changeQuickAudioList([path](std::vector<QuickAudioEntry>& entries) {
        // Removing the old entry first makes a repeated save move the path to the front with a new
        // time, without a duplicate.
        std::erase_if(entries, [&](const QuickAudioEntry& e) { return e.path == path; });
        entries.insert(entries.begin(), QuickAudioEntry{path, QuickAudioService::nameOf(path), quickAudioNow()});
        // A full list of 30 becomes 31 with the new entry; the resize cuts the last, which is the
        // oldest.
        if (entries.size() > size_t(kMaxEntries))
            entries.resize(size_t(kMaxEntries));
    });
    co_await changing;
}

QCoro::Task<void> QuickAudioService::remove(QString path)
{
    auto changing = changeQuickAudioList([path](std::vector<QuickAudioEntry>& entries) {
        // An unknown path removes nothing, but the document is still encoded again.
        std::erase_if(entries, [&](const QuickAudioEntry& e) { return e.path == path; });
    });
    co_await changing;
}

QCoro::Task<bool> QuickAudioService::isSaved(QString path)
{
    auto reading = getAll();
    const std::vector<QuickAudioEntry> entries = co_await reading;
    // False also for a saved path whose file no longer exists, since getAll() leaves it out.
    co_return std::any_of(entries.begin(), entries.end(), [&](const QuickAudioEntry& e) { return e.path == path; });
}
