// The administration endpoints of the session service: the user list and its export,
// user management, settings, allowances, mobile versions and desktop releases with
// their upload to cloud storage.
#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/multipart_form.h"
#include "app/services/network_error_handler.h"
#include "app/services/network_failure.h"
#include "app/utils/query_string.h"

using endpoint::api;
using endpoint::object;
using endpoint::postOne;
using endpoint::putIfGiven;
using endpoint::text;
using endpoint::withId;
using endpoint::yesNo;
using Json = AuthService::Json;

namespace {

bool g_allowLoopbackHttp = false;
int g_cloudPutTimeoutMs = AuthService::kCloudPutTimeoutMs;

// "<path>" or "<path>?reseller_key=<key>".
QString withResellerKey(const char* path, const QString& resellerKey)
{
    QueryString query{QLatin1String(path)};
    if (!resellerKey.isEmpty())
        query.component("reseller_key", resellerKey);
    return query;
}

// The pre-signed address comes from a backend reply. Anything but https (a file: or
// ftp: address would make the network manager write or read elsewhere) is refused.
bool isUsableUploadUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return g_allowLoopbackHttp && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void addFilter(QueryString& query, const char* key, const QString& value)
{
    if (!value.isEmpty())
        query.form(key, value);
}

} // namespace

// ---- users ----

QString AuthService::ymd(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString AuthService::buildUsersQuery(const QString& search, const UsersFilter& f, bool withPage, bool withAppVersion)
{
    QueryString query{QString()};
    if (withPage && f.page)
        query.number("page", *f.page);
    addFilter(query, "search", search);
    addFilter(query, "followup_outcome", f.followupOutcome);
    addFilter(query, "followup_state", f.followupState);
    addFilter(query, "reseller_filter", f.resellerFilter);
    addFilter(query, "joined", f.joined);
    if (f.joined == QLatin1String("range") && f.joinedFrom && f.joinedTo) {
        query.form("joined_from", ymd(*f.joinedFrom));
        query.form("joined_to", ymd(*f.joinedTo));
    }
    addFilter(query, "language", f.language);
    addFilter(query, "country", f.country);
    addFilter(query, "profession", f.profession);
    if (withAppVersion)
        addFilter(query, "app_version", f.appVersion);
    addFilter(query, "role", f.role);
    return query.query();
}

QCoro::Task<Json> AuthService::getUsers(const QString& search, const UsersFilter& filter)
{
    return api().get(QStringLiteral("admin/users?") + buildUsersQuery(search, filter, true, true));
}

QCoro::Task<BytesResult> AuthService::downloadUsersExcel(QString search, UsersFilter filter)
{
    const QString query = buildUsersQuery(search, filter, false, false);
    auto fetching = api().getBytes(query.isEmpty() ? QStringLiteral("admin/users_export")
                                                   : QStringLiteral("admin/users_export?") + query);
    BytesResult result = co_await std::move(fetching);
    result.status = 0;
    co_return result;
}

QCoro::Task<Json> AuthService::searchUsers(const QString& query)
{
    return api().get(QueryString(QStringLiteral("admin/search_users")).form("q", query));
}

QCoro::Task<Json> AuthService::createUser(const QString& email, const QString& name, const QString& password,
                                          const QString& phone, const QString& resellerKey, const QString& role)
{
    Json body = object();
    body["name"] = text(name);
    body["email"] = text(email);
    body["password"] = text(password);
    body["phone"] = text(phone);
    body["role"] = text(role);
    if (!resellerKey.isEmpty())
        body["reseller_key"] = text(resellerKey);
    return api().post(QStringLiteral("admin/user_create"), std::move(body));
}

QCoro::Task<Json> AuthService::updateUser(const QString& phone, qint64 userId, const UserUpdate& u)
{
    Json body = object();
    body["user_id"] = userId;
    putIfGiven(body, "name", u.name);
    putIfGiven(body, "email", u.email);
    body["phone"] = text(phone);
    putIfGiven(body, "role", u.role);
    if (u.password && !u.password->isEmpty())
        body["password"] = text(*u.password);
    if (u.resellerKey && !u.resellerKey->isEmpty())
        body["reseller_key"] = text(*u.resellerKey);
    return api().post(QStringLiteral("admin/user_update"), std::move(body));
}

QCoro::Task<Json> AuthService::deleteUser(qint64 userId)
{
    return api().del(withId("admin/user/", userId));
}

QCoro::Task<Json> AuthService::setUserStatus(qint64 userId, bool active)
{
    Json body = object();
    body["user_id"] = userId;
    body["status"] = active;
    return api().post(QStringLiteral("admin/user_status"), std::move(body));
}

QCoro::Task<Json> AuthService::setUserYoutubeUnits(qint64 userId, qint64 limit, bool reset)
{
    Json body = object();
    body["user_id"] = userId;
    body["limit"] = limit;
    body["reset"] = reset;
    return api().post(QStringLiteral("admin/user_youtube_units"), std::move(body));
}

QCoro::Task<Json> AuthService::getUserLogins(qint64 userId)
{
    return api().get(QueryString(QStringLiteral("admin/user_logins")).number("user_id", userId));
}

QCoro::Task<Json> AuthService::logoutAllDevices(qint64 userId)
{
    return postOne("admin/logout_all_devices", "user_id", userId);
}

QCoro::Task<Json> AuthService::setOpCode(const QString& code, qint64 userId)
{
    Json body = object();
    body["user_id"] = userId;
    body["code"] = text(code);
    return api().post(QStringLiteral("admin/set_op_code"), std::move(body));
}

QCoro::Task<Json> AuthService::viewUserPassword(qint64 userId)
{
    // A POST: the client never prints its reply.
    return postOne("admin/user_view_password", "user_id", userId);
}

QCoro::Task<Json> AuthService::resetUserPassword(qint64 userId, const QString& newPassword)
{
    Json body = object();
    body["user_id"] = userId;
    if (!newPassword.isEmpty())
        body["new_password"] = text(newPassword);
    return api().post(QStringLiteral("admin/user_reset_password"), std::move(body));
}

QCoro::Task<Json> AuthService::getStats()
{
    return api().get(QStringLiteral("admin/stats"));
}

// ---- settings ----

QCoro::Task<Json> AuthService::getAdminSettings()
{
    return api().get(QStringLiteral("admin/settings"));
}

QCoro::Task<Json> AuthService::updateAdminSettings(const std::vector<std::pair<QString, QString>>& settings)
{
    Json rows = Json::array();
    for (const auto& [key, value] : settings) {
        Json row = object();
        row["setting_key"] = text(key);
        row["value"] = text(value);
        rows.push_back(std::move(row));
    }
    return postOne("admin/settings_update", "settings", rows);
}

QCoro::Task<Json> AuthService::getAdSettings()
{
    return api().get(QStringLiteral("admin/ad_settings"));
}

QCoro::Task<Json> AuthService::updateAdSettings(const Json& settings)
{
    return api().post(QStringLiteral("admin/ad_settings_update"), settings);
}

QCoro::Task<Json> AuthService::getStorageSettings()
{
    return api().get(QStringLiteral("admin/storage_settings"));
}

QCoro::Task<Json> AuthService::updateStorageSettings(const StorageSettings& s)
{
    Json body = object();
    body["enabled"] = s.enabled;
    body["account_id"] = text(s.accountId);
    body["bucket"] = text(s.bucket);
    body["public_url"] = text(s.publicUrl);
    body["delete_local"] = s.deleteLocal;
    body["access_key_id"] = text(s.accessKeyId);
    body["secret_key"] = text(s.secretKey);
    return api().post(QStringLiteral("admin/storage_settings_update"), std::move(body));
}

QCoro::Task<Json> AuthService::testStorageConnection()
{
    return api().post(QStringLiteral("admin/storage_test"), object());
}

QCoro::Task<Json> AuthService::getYoutubeUsage()
{
    return api().get(QStringLiteral("admin/youtube_usage"));
}

QCoro::Task<Json> AuthService::resetYoutubeUsage(bool users)
{
    return postOne("admin/youtube_usage_reset", "users", users);
}

QCoro::Task<Json> AuthService::saveYoutubeUsageLimit(qint64 limit)
{
    return postOne("admin/youtube_usage_save", "limit", limit);
}

// ---- mobile versions and desktop releases ----

QCoro::Task<Json> AuthService::getMobileVersions(const QString& resellerKey)
{
    return api().get(withResellerKey("admin/mobile_versions", resellerKey));
}

QCoro::Task<Json> AuthService::saveMobileVersion(bool mandatory, const QString& platform, const QString& releaseNotes,
                                                 const QString& resellerKey, const QString& version)
{
    Json body = object();
    body["platform"] = text(platform);
    body["version"] = text(version);
    body["is_mandatory"] = text(yesNo(mandatory));
    body["store_url"] = "";
    body["release_notes"] = text(releaseNotes);
    body["reseller_key"] = text(resellerKey);
    return api().post(QStringLiteral("admin/mobile_version_save"), std::move(body));
}

QCoro::Task<Json> AuthService::deleteMobileVersion(qint64 id)
{
    return api().get(withId("admin/mobile_version_delete/", id));
}

QCoro::Task<Json> AuthService::getReleases(const QString& resellerKey)
{
    return api().get(withResellerKey("admin/releases", resellerKey));
}

QCoro::Task<Json> AuthService::releaseUploadUrl(const QString& fileName)
{
    return postOne("admin/release_upload_url", "filename", text(fileName));
}

QCoro::Task<Json> AuthService::uploadRelease(bool mandatory, const QString& platform, const QString& releaseNotes,
                                             const QString& resellerKey, const QString& version,
                                             const ReleaseUpload& upload, TransferHooks hooks)
{
    MultipartForm form;
    form.field("platform", platform)
        .field("version", version)
        .field("release_notes", releaseNotes)
        .field("reseller_key", resellerKey)
        .field("is_mandatory", yesNo(mandatory));
    if (!upload.downloadUrl.isEmpty())
        form.field("download_url", upload.downloadUrl);
    if (!upload.cloudKey.isEmpty())
        form.field("cloud_key", upload.cloudKey).field("cloud_size", upload.cloudSize);
    if (!upload.sha256.isEmpty())
        form.field("sha256", upload.sha256);
    form.fileIfGiven("file", upload.file);
    return form.send(QStringLiteral("admin/release_upload"), std::move(hooks));
}

QCoro::Task<Json> AuthService::deleteRelease(qint64 id)
{
    return api().get(withId("admin/release_delete/", id));
}

QCoro::Task<std::optional<QString>> AuthService::putToCloud(QString uploadUrl, QByteArray bytes)
{
    auto* buffer = new QBuffer;
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    co_return co_await putDeviceToCloud(std::move(uploadUrl), buffer, {}, {});
}

QCoro::Task<std::optional<QString>> AuthService::putToCloud(QString uploadUrl, QString filePath, TransferProgress progress,
                                                            std::shared_ptr<CancelToken> cancel)
{
    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        co_return QStringLiteral("The installer file cannot be read.");
    }
    co_return co_await putDeviceToCloud(std::move(uploadUrl), file, std::move(progress), std::move(cancel));
}

// The address is a credential (its query signs the upload): log lines name only the
// host and the status, and the sentence shown is made from the error code, never from
// Qt's error text, which repeats the whole address.
QCoro::Task<std::optional<QString>> AuthService::putDeviceToCloud(QString uploadUrl, QIODevice* device,
                                                                  TransferProgress progress,
                                                                  std::shared_ptr<CancelToken> cancel)
{
    std::unique_ptr<QIODevice> body(device);
    const QUrl url(uploadUrl);
    if (!isUsableUploadUrl(url)) {
        qWarning().noquote() << "[Release] cloud PUT refused: not an https address";
        co_return NetworkErrorHandler::secureFailureSentence();
    }
    if (cancel && cancel->cancelled())
        co_return cloudUploadCancelled();
    // Only the content type: the backend's headers (token, edition, app secret) must
    // never reach cloud storage.
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    QNetworkReply* reply = api().networkManager()->put(request, body.get());
    body.release()->setParent(reply);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    ApiService::watchTransfer(reply, progress, cancel);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    deadline.start(g_cloudPutTimeoutMs);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    deadline.stop();

    const QString host = url.host();
    if (cancel && cancel->cancelled())
        co_return cloudUploadCancelled();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!timedOut && status >= 200 && status <= 299)
        co_return std::nullopt;
    if (!timedOut && status > 0) {
        const QString text = QString::fromUtf8(reply->readAll());
        qWarning().noquote() << QStringLiteral("[Release] cloud PUT failed %1 from %2: %3").arg(status).arg(host, text.left(200));
        co_return QStringLiteral("Upload was refused by cloud storage (%1).").arg(status);
    }
    const std::exception_ptr failure = NetworkErrorHandler::handle(std::make_exception_ptr(
        timedOut ? NetworkFailure::timeout() : NetworkFailure::fromNetworkError(int(reply->error()), QString())));
    const QString sentence = NetworkErrorHandler::friendly(failure);
    qWarning().noquote() << QStringLiteral("[Release] cloud PUT error from %1: %2").arg(host, sentence);
    co_return sentence;
}

QString AuthService::cloudUploadCancelled()
{
    return QStringLiteral("Upload cancelled");
}

void AuthService::setCloudPutSeamForTesting(bool allowLoopbackHttp, int timeoutMs)
{
    g_allowLoopbackHttp = allowLoopbackHttp;
    g_cloudPutTimeoutMs = timeoutMs;
}
