#include "app/services/recent_files_service.h"

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

qint64 recentIntOr(const nlohmann::ordered_json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_number() ? it->get<qint64>() : 0;
}

} // namespace

nlohmann::ordered_json RecentFileEntry::toJson() const
{
    return {{"path", path.toStdString()}, {"name", name.toStdString()}, {"isImage", isImage},
            {"durationMs", durationMs},   {"fileSize", fileSize},       {"pickedAt", pickedAt}};
}

QString RecentFilesService::filePath()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_recent_files.json");
}

std::vector<RecentFileEntry> RecentFilesService::entriesOf(const nlohmann::ordered_json& document)
{
    std::vector<RecentFileEntry> entries;
    if (!document.is_object())
        return entries;
    const auto audio = document.find("audio");
    if (audio == document.end() || !audio->is_array())
        return entries;
    for (const auto& element : *audio) {
        if (!element.is_object())
            continue;
        const auto path = element.find("path");
        const auto name = element.find("name");
        if (path == element.end() || !path->is_string() || name == element.end() || !name->is_string())
            continue;
        RecentFileEntry e;
        e.path = QString::fromStdString(path->get<std::string>());
        e.name = QString::fromStdString(name->get<std::string>());
        const auto isImage = element.find("isImage");
        e.isImage = isImage != element.end() && isImage->is_boolean() && isImage->get<bool>();
        e.durationMs = recentIntOr(element, "durationMs");
        e.fileSize = recentIntOr(element, "fileSize");
        e.pickedAt = recentIntOr(element, "pickedAt");
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecentFileEntry& a, const RecentFileEntry& b) { return a.pickedAt > b.pickedAt; });
    if (entries.size() > size_t(kMaxRecent))
        entries.resize(size_t(kMaxRecent));
    return entries;
}

QCoro::Task<std::vector<RecentFileEntry>> RecentFilesService::getRecent()
{
    auto read = AtomicJsonFile::read(filePath(), AtomicJsonFile::Shape::Object);
    const nlohmann::ordered_json document = co_await read;
    co_return entriesOf(document);
}
