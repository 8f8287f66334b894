#include "app/services/recent_fonts_service.h"

#include <QDateTime>
#include <QDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<RecentFontEntry> fromJson(const Json& j)
{
    if (!j.is_object() || !j.contains("family") || !j["family"].is_string())
        return std::nullopt;
    RecentFontEntry e;
    e.family = QString::fromStdString(j["family"].get<std::string>());
    if (j.contains("fontWeight") && j["fontWeight"].is_number_integer())
        e.fontWeight = j["fontWeight"].get<int>();
    e.isItalic = j.contains("isItalic") && j["isItalic"].is_boolean() && j["isItalic"].get<bool>();
    if (j.contains("pickedAt") && j["pickedAt"].is_number_integer())
        e.pickedAt = j["pickedAt"].get<qint64>();
    return e;
}

Json toJson(const RecentFontEntry& e)
{
    Json j = {{"family", e.family.toStdString()}};
    if (e.fontWeight)
        j["fontWeight"] = *e.fontWeight;
    j["isItalic"] = e.isItalic;
    j["pickedAt"] = e.pickedAt;
    return j;
}

QList<RecentFontEntry> entriesOf(const Json& document)
{
    QList<RecentFontEntry> out;
    if (document.is_array())
        for (const Json& element : document)
            if (auto e = fromJson(element))
                out.push_back(*e);
    return out;
}

} // namespace

QString RecentFontsService::filePath()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_recent_fonts.json");
}

QCoro::Task<QList<RecentFontEntry>> RecentFontsService::getRecent()
{
    const QString path = filePath();
    const Json document = co_await AtomicJsonFile::read(path);
    co_return entriesOf(document);
}

QCoro::Task<void> RecentFontsService::addRecent(RecentFontEntry entry)
{
    if (entry.pickedAt == 0)
        entry.pickedAt = QDateTime::currentMSecsSinceEpoch();
    QDir().mkpath(AppDirs::files());
    auto task = AtomicJsonFile::update(filePath(), [entry](Json& document) {
        QList<RecentFontEntry> list = entriesOf(document);
        list.removeIf([&](const RecentFontEntry& e) { return e.family == entry.family; });
        list.prepend(entry);
        Json out = Json::array();
        for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), kCap); ++i)
            out.push_back(toJson(list[i]));
        document = std::move(out);
        return true;
    });
    co_await task;
}
