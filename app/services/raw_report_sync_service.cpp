#include "app/services/raw_report_sync_service.h"

#include <QDebug>
#include <QDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <coroutine>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/auth_service.h"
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

// The one running flush and the callers waiting for its answer.
struct PendingFlushState {
    bool running = false;
    int answer = 0;
    std::vector<std::coroutine_handle<>> waiters;
};

PendingFlushState& pendingFlushState()
{
    static PendingFlushState state;
    return state;
}

struct PendingFlushWait {
    bool await_ready() const noexcept { return !pendingFlushState().running; }
    void await_suspend(std::coroutine_handle<> h) { pendingFlushState().waiters.push_back(h); }
    int await_resume() const noexcept { return pendingFlushState().answer; }
};

bool pendingReplyAccepted(const Json& reply)
{
    const auto it = reply.find("status");
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

std::vector<Json> pendingObjects(const Json& document)
{
    std::vector<Json> entries;
    if (document.is_array())
        for (const Json& entry : document)
            if (entry.is_object())
                entries.push_back(entry);
    return entries;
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

QCoro::Task<int> RawReportSyncService::pendingCount()
{
    auto reading = AtomicJsonFile::read(path(), AtomicJsonFile::Shape::Array);
    co_return int(pendingObjects(co_await reading).size());
}

QCoro::Task<int> RawReportSyncService::flush()
{
    PendingFlushState& state = pendingFlushState();
    if (state.running)
        co_return co_await PendingFlushWait{};
    state.running = true;
    int left = 0;
    bool failed = false;
    try {
        auto reading = AtomicJsonFile::read(path(), AtomicJsonFile::Shape::Array);
        const std::vector<Json> entries = pendingObjects(co_await reading);
        // Posts run outside the file's turn, so senders can queue meanwhile.
        std::map<std::string, int> accepted;
        for (const Json& entry : entries) {
            Json body = entry;
            body.erase("_endpoint");
            try {
                auto posting = pendingLogEndpoint(entry) == "news" ? AuthService::instance().postReportLog(body)
                                                                   : AuthService::instance().postRawLog(body);
                if (pendingReplyAccepted(co_await posting))
                    ++accepted[entry.dump()];
            } catch (const std::exception& e) {
                qWarning().noquote() << "[RawReportSync] a queued log was not posted:" << e.what();
            }
        }
        if (!entries.empty()) {
            int kept = int(entries.size());
            auto updating = AtomicJsonFile::update(
                path(),
                [&accepted, &kept](Json& document) {
                    if (!document.is_array())
                        document = Json::array();
                    Json rest = Json::array();
                    for (Json& entry : document) {
                        if (entry.is_object()) {
                            const auto it = accepted.find(entry.dump());
                            if (it != accepted.end() && it->second > 0) {
                                --it->second;
                                continue;
                            }
                        }
                        rest.push_back(std::move(entry));
                    }
                    kept = int(pendingObjects(rest).size());
                    document = std::move(rest);
                    return true;
                },
                AtomicJsonFile::Shape::Array);
            if (!co_await updating) {
                // The posted logs stay queued; posting one twice beats losing one.
                auto again = AtomicJsonFile::read(path(), AtomicJsonFile::Shape::Array);
                kept = int(pendingObjects(co_await again).size());
            }
            left = kept;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[RawReportSync] flush failed:" << e.what();
        failed = true;
    }
    if (failed) {
        auto reading = AtomicJsonFile::read(path(), AtomicJsonFile::Shape::Array);
        left = int(pendingObjects(co_await reading).size());
    }
    state.answer = left;
    state.running = false;
    const auto waiters = std::exchange(state.waiters, {});
    for (std::coroutine_handle<> h : waiters)
        h.resume();
    co_return left;
}
