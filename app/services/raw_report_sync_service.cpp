#include "app/services/raw_report_sync_service.h"

#include <QDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <optional>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<qint64> pendingLogId(const Json& log)
{
    const auto it = log.find("id");
    if (it == log.end() || !it->is_number())
        return std::nullopt;
    return it->is_number_float() ? qint64(std::trunc(it->get<double>())) : it->get<qint64>();
}

std::string pendingLogEndpoint(const Json& entry)
{
    const auto it = entry.find("_endpoint");
    return it != entry.end() && it->is_string() && it->get<std::string>() == "news" ? "news" : "raw";
}

} // namespace

QString RawReportSyncService::path() { return AppDirs::files() + QStringLiteral("/tarnwick_raw_pending_logs.json"); }

QCoro::Task<bool> RawReportSyncService::queueNews(Json log)
{
    auto queuing = queue(std::move(log), QStringLiteral("news"));
    co_return co_await queuing;
}

QCoro::Task<bool> RawReportSyncService::queue(Json log)
{
    auto queuing = queue(std::move(log), QStringLiteral("raw"));
    co_return co_await queuing;
}

QCoro::Task<bool> RawReportSyncService::queue(Json log, QString endpoint)
{
    QDir().mkpath(AppDirs::files());
    const std::string target = endpoint.toStdString();
    auto updating = AtomicJsonFile::update(
        path(),
        [log, target](Json& document) {
            Json kept = Json::array();
            const std::optional<qint64> id = pendingLogId(log);
            if (document.is_array())
                for (const Json& entry : document)
                    if (entry.is_object() && !(id && pendingLogId(entry) == id && pendingLogEndpoint(entry) == target))
                        kept.push_back(entry);
            Json entry = log;
            entry["_endpoint"] = target;
            kept.push_back(std::move(entry));
            document = std::move(kept);
            return true;
        },
        AtomicJsonFile::Shape::Array);
    co_return co_await updating;
}
