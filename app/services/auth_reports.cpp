// The report endpoints of the session service: news and raw reports with their review
// and upload logs, the application's crash reports, and the administrator's crash and
// debug report lists and clean-ups.
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/multipart_form.h"
#include "app/utils/query_string.h"

using endpoint::api;
using endpoint::idList;
using endpoint::postIds;
using endpoint::postOne;
using endpoint::withId;
using endpoint::object;
using endpoint::putIfGiven;
using endpoint::text;
using Json = AuthService::Json;

namespace {

// The platform word the backend files crash reports under.
const QString kPlatform = QStringLiteral("linux");

// Clean-ups always remove what is older than a week.
QCoro::Task<Json> postOlderThanAWeek(const char* path)
{
    // The age is fixed here for all three clean-ups, so a new limit changes crash reports, debug
    // reports and export logs together.
    return postOne(path, "days", 7);
}

} // namespace

// ---- news and raw reports ----

QCoro::Task<Json> AuthService::createReport(const QString& fileName)
{
    // Announces the report by its file name; the file's content is not part of this request.
    Json body = object();
    body["file_name"] = text(fileName);
    return api().post(QStringLiteral("report/create"), std::move(body));
}

QCoro::Task<Json> AuthService::getReportUploads()
{
    return api().get(QStringLiteral("report/uploads"));
}

// The comment is a plain text and is sent even when empty, while the published address is
// optional. In reviewRawReport below the comment is optional too, so the two reviews differ in
// what a caller can leave out.
QCoro::Task<Json> AuthService::reviewReport(const QString& action, const QString& comment, qint64 id,
                                            const std::optional<QString>& publishedUrl)
{
    Json body = object();
    body["id"] = id;
    body["action"] = text(action);
    putIfGiven(body, "published_url", publishedUrl);
    body["comment"] = text(comment);
    return api().post(QStringLiteral("report/review"), std::move(body));
}

// Sends a mode along with the ids, which deleteRawReports does not, so the two deletions cannot
// share one helper.
QCoro::Task<Json> AuthService::deleteReportUploads(const std::vector<qint64>& ids, const QString& mode)
{
    Json body = object();
    body["ids"] = idList(ids);
    body["mode"] = text(mode);
    return api().post(QStringLiteral("report/delete_uploads"), std::move(body));
}

// The entry goes out exactly as the caller built it; no key is added or checked here, so its shape
// is the caller's duty.
QCoro::Task<Json> AuthService::postReportLog(const Json& entry)
{
    return api().post(QStringLiteral("report/upload_log"), entry);
}

QCoro::Task<Json> AuthService::createRawReport(const QString& title, const QString& kind)
{
    Json body = object();
    body["title"] = text(title);
    body["kind"] = text(kind);
    return api().post(QStringLiteral("rawreport/create"), std::move(body));
}

QCoro::Task<Json> AuthService::getRawReports()
{
    return api().get(QStringLiteral("rawreport/list"));
}

// Hours, address and comment are optional, and the action and id are sent each time. The
// parameters are in alphabetical order, so the id stands between the hours and the address.
QCoro::Task<Json> AuthService::reviewRawReport(const QString& action, const std::optional<QString>& comment,
                                               std::optional<int> etaHours, qint64 id,
                                               const std::optional<QString>& publishedUrl)
{
    Json body = object();
    body["id"] = id;
    body["action"] = text(action);
    putIfGiven(body, "eta_hours", etaHours);
    putIfGiven(body, "published_url", publishedUrl);
    putIfGiven(body, "comment", comment);
    return api().post(QStringLiteral("rawreport/review"), std::move(body));
}

QCoro::Task<Json> AuthService::deleteRawReports(const std::vector<qint64>& ids)
{
    return postIds("rawreport/delete", ids);
}

QCoro::Task<Json> AuthService::postRawLog(const Json& entry)
{
    return api().post(QStringLiteral("rawreport/log"), entry);
}

// ---- crash reports ----

QCoro::Task<Json> AuthService::sendCrashFile(QString errorMessage, QString filePath, QString kind, QString report)
{
    // The file is loaded before the form is built, because its name is also sent as a field of its
    // own.
    MultipartFileData attachment = endpoint::wholeFile(filePath);
    const QString name = attachment.filename;
    MultipartForm form;
    // Goes to the same endpoint as sendCrashReport, but as a multipart form with a file name, an
    // attachment and a kind chosen by the caller. The keys the two share must stay the same in
    // both.
    form.field("platform", kPlatform)
        .field("app_version", ApiService::appVersion())
        .field("kind", kind)
        .field("error_msg", errorMessage)
        .field("report", report)
        .field("filename", name)
        .fileIfGiven("attachment", attachment);
    return form.send(QStringLiteral("crash_report"));
}

QCoro::Task<Json> AuthService::sendCrashReport(const QString& errorMessage, const QString& report)
{
    Json body = object();
    body["report"] = text(report);
    body["error_msg"] = text(errorMessage);
    body["platform"] = text(kPlatform);
    body["app_version"] = text(ApiService::appVersion());
    // The kind is fixed for this variant; a caller that needs another one has to use
    // sendCrashFile.
    body["kind"] = kAppCrashKind;
    return api().post(QStringLiteral("crash_report"), std::move(body));
}

QCoro::Task<Json> AuthService::getCrashReports(int page)
{
    return api().get(QueryString(QStringLiteral("admin/crash_reports")).number("page", page));
}

QCoro::Task<Json> AuthService::viewCrashReport(qint64 id)
{
    return api().get(withId("admin/crash_report_view/", id));
}

QCoro::Task<BytesResult> AuthService::downloadCrashAttachment(qint64 id)
{
    // This is a real coroutine, unlike its neighbours, because it changes the result before
    // handing it on. The task is kept in a variable first and then moved into the await.
    auto fetching = api().getBytes(withId("admin/crash_report_attachment/", id));
    BytesResult result = co_await std::move(fetching);
    // The status is overwritten with 0, so callers cannot see the HTTP status and must not branch
    // on it.
    result.status = 0;
    co_return result;
}

QCoro::Task<Json> AuthService::deleteCrashReports(const std::vector<qint64>& ids)
{
    Json body = object();
    // The mode is fixed to the id list. Deleting by age has its own endpoint, used by
    // deleteOldCrashReports.
    body["mode"] = "ids";
    body["ids"] = idList(ids);
    return api().post(QStringLiteral("admin/crash_reports_delete"), std::move(body));
}

QCoro::Task<Json> AuthService::deleteOldCrashReports()
{
    return postOlderThanAWeek("admin/crash_reports_delete_old");
}

// ---- debug reports and export logs ----

QCoro::Task<Json> AuthService::getDebugReports(int page, const std::optional<QString>& search)
{
    QueryString path(QStringLiteral("diagnostic/debug_reports"));
    path.number("page", page);
    // A missing and an empty search are treated alike: the parameter is left out. The text is
    // added with component, while the agency and reseller searches use form, so do not exchange
    // the two without checking the encoding.
    if (search && !search->isEmpty())
        path.component("search", *search);
    return api().get(path);
}

QCoro::Task<Json> AuthService::viewDebugReport(qint64 id)
{
    return api().get(withId("diagnostic/debug_report_view/", id));
}

QCoro::Task<Json> AuthService::deleteDebugReports(const std::vector<qint64>& ids)
{
    return postIds("diagnostic/debug_reports_delete", ids);
}

QCoro::Task<Json> AuthService::deleteOldDebugReports()
{
    // Shares the seven-day limit with the clean-ups of crash reports and export logs.
    return postOlderThanAWeek("diagnostic/debug_reports_delete_old");
}

QCoro::Task<Json> AuthService::deleteOldExportLogs()
{
    return postOlderThanAWeek("diagnostic/export_logs_delete_old");
}
