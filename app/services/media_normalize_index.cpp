#include "app/services/media_normalize_index.h"

#include <QDebug>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

using Json = nlohmann::ordered_json;

namespace {

// The integer of a key (absent or null: 0); anything but a whole number fails.
std::optional<qint64> wholeOf(const Json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float() && it->get<double>() == double(qint64(it->get<double>())))
        return qint64(it->get<double>());
    return std::nullopt;
}

std::optional<QString> indexTextOf(const Json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::vector<ConvertedEntry> entriesOf(const Json& document)
{
    std::vector<ConvertedEntry> entries;
    if (!document.is_array())
        return entries;
    for (const auto& element : document) {
        if (auto entry = ConvertedEntry::fromJson(element))
            entries.push_back(*entry);
        else
            qWarning().noquote() << "[NormalizeIndex] skipped an unreadable entry";
    }
    return entries;
}

Json documentOf(const std::vector<ConvertedEntry>& entries)
{
    Json array = Json::array();
    for (const auto& e : entries)
        array.push_back(e.toJson());
    return array;
}

// Runs one change of the entry list on the index file's write chain.
QCoro::Task<bool> change(std::function<void(std::vector<ConvertedEntry>&)> edit)
{
    const QString dir = AppDirs::filesSubDirSync(QStringLiteral("converted_videos_index"));
    if (dir.isEmpty())
        co_return false;
    auto task = AtomicJsonFile::update(
        MediaNormalizeIndex::indexFile(),
        [edit](Json& document) {
            auto entries = entriesOf(document);
            edit(entries);
            document = documentOf(entries);
            return true;
        },
        AtomicJsonFile::Shape::Array);
    co_return co_await task;
}

} // namespace

Json ConvertedEntry::toJson() const
{
    return Json{{"filename", filename.toStdString()},
                {"sourcePath", sourcePath.toStdString()},
                {"sourceSize", sourceSize},
                {"sourceMtimeMs", sourceMtimeMs},
                {"convertedSize", convertedSize},
                {"durationSec", durationSec},
                {"width", width},
                {"height", height},
                {"convertedAtMs", convertedAtMs},
                {"reason", reason.toStdString()}};
}

std::optional<ConvertedEntry> ConvertedEntry::fromJson(const Json& map)
{
    if (!map.is_object() || !map.contains("filename") || !map["filename"].is_string())
        return std::nullopt;
    ConvertedEntry e;
    e.filename = QString::fromStdString(map["filename"].get<std::string>());
    const auto source = indexTextOf(map, "sourcePath");
    const auto reason = indexTextOf(map, "reason");
    const auto sourceSize = wholeOf(map, "sourceSize");
    const auto mtime = wholeOf(map, "sourceMtimeMs");
    const auto size = wholeOf(map, "convertedSize");
    const auto width = wholeOf(map, "width");
    const auto height = wholeOf(map, "height");
    const auto at = wholeOf(map, "convertedAtMs");
    const auto duration = map.find("durationSec");
    const bool durationOk = duration == map.end() || duration->is_null() || duration->is_number();
    if (!source || !reason || !sourceSize || !mtime || !size || !width || !height || !at || !durationOk)
        return std::nullopt;
    e.sourcePath = *source;
    e.reason = *reason;
    e.sourceSize = *sourceSize;
    e.sourceMtimeMs = *mtime;
    e.convertedSize = *size;
    e.width = int(*width);
    e.height = int(*height);
    e.convertedAtMs = *at;
    e.durationSec = duration != map.end() && duration->is_number() ? duration->get<double>() : 0.0;
    return e;
}

QString MediaNormalizeIndex::indexFile()
{
    return AppDirs::files() + QStringLiteral("/converted_videos_index/_index.json");
}

QCoro::Task<std::vector<ConvertedEntry>> MediaNormalizeIndex::loadAll()
{
    auto task = AtomicJsonFile::read(indexFile(), AtomicJsonFile::Shape::Array);
    const Json document = co_await task;
    co_return entriesOf(document);
}

QCoro::Task<bool> MediaNormalizeIndex::add(ConvertedEntry entry)
{
    auto task = change([entry](std::vector<ConvertedEntry>& entries) {
        std::erase_if(entries, [&](const ConvertedEntry& e) { return e.filename == entry.filename; });
        entries.push_back(entry);
    });
    co_return co_await task;
}

QCoro::Task<bool> MediaNormalizeIndex::remove(QString filename)
{
    auto task = change([filename](std::vector<ConvertedEntry>& entries) {
        std::erase_if(entries, [&](const ConvertedEntry& e) { return e.filename == filename; });
    });
    co_return co_await task;
}

QCoro::Task<bool> MediaNormalizeIndex::clear()
{
    auto task = change([](std::vector<ConvertedEntry>& entries) { entries.clear(); });
    co_return co_await task;
}
