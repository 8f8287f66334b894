#include "app/services/drive_upload_service.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <cctype>
#include <memory>
#include <stdexcept>

#include "app/services/network_failure.h"
#include "app/services/settings_service.h"

namespace {

using Json = nlohmann::ordered_json;

struct DriveReply {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

QNetworkRequest driveRequest(const QString& url, const QString& token, int transferTimeoutMs = 0)
{
    QNetworkRequest request{QUrl::fromEncoded(url.toUtf8())};
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    return request;
}

// Waits for the reply; a transport failure (no status at all) is raised without the
// address's query.
QCoro::Task<DriveReply> awaitDriveReply(QNetworkReply* reply)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    DriveReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.location = reply->rawHeader("Location");
    if (out.status == 0)
        throw NetworkFailure::fromReply(*reply);
    co_return out;
}

QString driveIdText(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

Json driveJsonOf(const QByteArray& body)
{
    Json doc = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return doc.is_discarded() ? Json() : doc;
}

std::optional<qint64> driveWholeNumber(const Json& value)
{
    bool ok = false;
    const qint64 n = driveIdText(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

bool driveSameHost(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

QCoro::Task<QString> createDriveFolder(QNetworkAccessManager& nam, QString base, QString token, QString name, QString parent)
{
    QNetworkRequest request = driveRequest(base + QStringLiteral("/drive/v3/files?fields=id"), token);
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    const Json body{{"name", name.toStdString()},
                    {"mimeType", "application/vnd.google-apps.folder"},
                    {"parents", Json::array({parent.toStdString()})}};
    auto waiting = awaitDriveReply(nam.post(request, QByteArray::fromStdString(body.dump())));
    const DriveReply reply = co_await waiting;
    const Json doc = driveJsonOf(reply.body);
    if ((reply.status == 200 || reply.status == 201) && doc.is_object() && doc.contains("id"))
        co_return driveIdText(doc["id"]);
    throw std::runtime_error(QStringLiteral("Could not create folder (%1): %2").arg(name, QString::fromUtf8(reply.body)).toStdString());
}

// Starts the resumable session; its address.
QCoro::Task<QUrl> startDriveSession(QNetworkAccessManager& nam, QString base, QString token, QString driveName,
                                    std::optional<QString> parentId, QString mimeType, qint64 length)
{
    QNetworkRequest request = driveRequest(
        base + QStringLiteral("/upload/drive/v3/files?uploadType=resumable&fields=id,name,webViewLink"), token,
        DriveUploadService::kUploadConnectMs);
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    request.setRawHeader("X-Upload-Content-Type", mimeType.toUtf8());
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(length));
    Json meta{{"name", driveName.toStdString()}};
    if (parentId && !parentId->isEmpty())
        meta["parents"] = Json::array({parentId->toStdString()});
    auto waiting = awaitDriveReply(nam.post(request, QByteArray::fromStdString(meta.dump())));
    const DriveReply reply = co_await waiting;
    if (reply.status == 401)
        throw std::runtime_error(DriveUploadService::kSessionExpired);
    if (reply.status != 200)
        throw std::runtime_error(
            QStringLiteral("Upload could not start (%1): %2").arg(reply.status).arg(QString::fromUtf8(reply.body)).toStdString());
    if (reply.location.isEmpty())
        throw std::runtime_error("No upload session URL returned");
    const QUrl session = QUrl::fromEncoded(reply.location);
    // The file goes only to the API host the token was sent to.
    if (!session.isValid() || !driveSameHost(session, QUrl(base)))
        throw std::runtime_error("Upload could not start: the upload session is not on the Drive host");
    co_return session;
}

// Streams the file to the session; the reply.
QCoro::Task<DriveReply> sendDriveFile(QNetworkAccessManager& nam, QUrl session, QString localPath, QString mimeType,
                                      qint64 length, DriveUploadService::Progress progress,
                                      DriveUploadService::CancelTest isCancelled)
{
    auto file = std::make_unique<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("File not found");
    QNetworkRequest request(session);
    request.setHeader(QNetworkRequest::ContentTypeHeader, mimeType.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    request.setTransferTimeout(DriveUploadService::kUploadConnectMs);
    QNetworkReply* reply = nam.put(request, file.get());
    auto cancelled = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [reply, cancelled, progress, isCancelled, length](qint64 sent, qint64 total) {
                         // The last report of a finished upload is (0, 0): not a total.
                         if (total <= 0 || *cancelled)
                             return;
                         if (isCancelled && isCancelled()) {
                             *cancelled = true;
                             reply->abort();
                             return;
                         }
                         if (length > 0 && progress)
                             progress(double(sent) / double(length));
                     });
    std::optional<DriveReply> out;
    std::exception_ptr failure;
    try {
        auto waiting = awaitDriveReply(reply);
        out = co_await waiting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*cancelled)
        throw std::runtime_error(DriveUploadService::kCancelled);
    if (failure)
        std::rethrow_exception(failure);
    co_return *out;
}

} // namespace

QCoro::Task<QString> DriveUploadService::apiBase()
{
    auto reading = SettingsService::readRaw(QStringLiteral("drive_api_base"));
    const std::optional<QString> stored = co_await reading;
    QString base = stored && !stored->trimmed().isEmpty() ? stored->trimmed() : QStringLiteral("https://www.googleapis.com");
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    co_return base;
}

QString DriveUploadService::webFileLink(const QString& id)
{
    return QStringLiteral("https://drive.google.com/file/d/%1/view").arg(id);
}

QString DriveUploadService::folderQuery(const QString& name, const QString& parent)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    const QString query = QStringLiteral("mimeType='application/vnd.google-apps.folder' and name='%1' and '%2' in parents "
                                         "and trashed=false")
                              .arg(escaped, parent);
    QByteArray out;
    for (const char c : query.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return QString::fromLatin1(out);
}

QCoro::Task<std::optional<qint64>> DriveUploadService::freeSpaceBytes(QString token)
{
    try {
        auto basing = apiBase();
        const QString base = co_await basing;
        QNetworkAccessManager nam;
        auto waiting = awaitDriveReply(
            nam.get(driveRequest(base + QStringLiteral("/drive/v3/about?fields=storageQuota"), token, kFreeSpaceConnectMs)));
        const DriveReply reply = co_await waiting;
        const Json doc = driveJsonOf(reply.body);
        if (reply.status != 200 || !doc.is_object() || !doc.contains("storageQuota") || !doc["storageQuota"].is_object())
            co_return std::nullopt;
        const Json& quota = doc["storageQuota"];
        const auto limit = quota.contains("limit") ? driveWholeNumber(quota["limit"]) : std::nullopt;
        const auto usage = quota.contains("usage") ? driveWholeNumber(quota["usage"]) : std::nullopt;
        if (!limit || !usage)
            co_return std::nullopt;
        co_return std::max<qint64>(0, *limit - *usage);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QString> DriveUploadService::ensureFolder(QString token, QString name, std::optional<QString> parentId)
{
    const QString parent = parentId && !parentId->isEmpty() ? *parentId : QStringLiteral("root");
    auto basing = apiBase();
    const QString base = co_await basing;
    QNetworkAccessManager nam;
    const QString url = base + QStringLiteral("/drive/v3/files?q=") + folderQuery(name, parent)
        + QStringLiteral("&fields=files(id,name)&pageSize=1");
    auto searching = awaitDriveReply(nam.get(driveRequest(url, token)));
    const DriveReply found = co_await searching;
    if (found.status == 401)
        throw std::runtime_error(kSessionExpired);
    const Json doc = driveJsonOf(found.body);
    if (found.status == 200 && doc.is_object() && doc.contains("files") && doc["files"].is_array() && !doc["files"].empty()
        && doc["files"][0].is_object() && doc["files"][0].contains("id"))
        co_return driveIdText(doc["files"][0]["id"]);
    auto creating = createDriveFolder(nam, base, token, name, parent);
    co_return co_await creating;
}

QCoro::Task<QString> DriveUploadService::ensureReportFolder(QString token, QString date, qint64 reportId)
{
    auto top = ensureFolder(token, QStringLiteral("News Reports"), std::nullopt);
    const QString news = co_await top;
    auto day = ensureFolder(token, date, news);
    const QString dated = co_await day;
    auto report = ensureFolder(token, QStringLiteral("report_%1").arg(reportId), dated);
    co_return co_await report;
}

QCoro::Task<DriveUploadResult> DriveUploadService::uploadFile(QString token, QString driveName, QString localPath,
                                                              Progress progress, std::optional<QString> parentId,
                                                              CancelTest isCancelled, QString mimeType)
{
    if (isCancelled && isCancelled())
        throw std::runtime_error(kCancelled);
    const QFileInfo info(localPath);
    if (!info.isFile())
        throw std::runtime_error("File not found");
    const qint64 length = info.size();
    auto basing = apiBase();
    const QString base = co_await basing;
    QNetworkAccessManager nam;
    auto starting = startDriveSession(nam, base, token, driveName, parentId, mimeType, length);
    const QUrl session = co_await starting;
    if (isCancelled && isCancelled())
        throw std::runtime_error(kCancelled);
    auto sending = sendDriveFile(nam, session, localPath, mimeType, length, progress, isCancelled);
    const DriveReply sent = co_await sending;
    if (sent.status != 200 && sent.status != 201)
        throw std::runtime_error(
            QStringLiteral("Upload failed (%1): %2").arg(sent.status).arg(QString::fromUtf8(sent.body)).toStdString());
    const Json doc = driveJsonOf(sent.body);
    DriveUploadResult result;
    result.size = length;
    if (doc.is_object() && doc.contains("id") && !driveIdText(doc["id"]).isEmpty())
        result.id = driveIdText(doc["id"]);
    if (doc.is_object() && doc.contains("webViewLink") && !driveIdText(doc["webViewLink"]).isEmpty())
        result.webViewLink = driveIdText(doc["webViewLink"]);
    else if (result.id)
        result.webViewLink = webFileLink(*result.id);
    co_return result;
}
