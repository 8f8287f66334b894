/*
 * Builds authorised Drive requests and turns finished replies into plain status, body and location
 * values. The host and the stall time-out are read from settings on each call, so nothing is
 * cached between requests. A caller passes the request to a network manager and the resulting
 * reply to finish, which takes over its deletion and separates HTTP answers from broken
 * connections.
 */
#include "app/services/drive_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

#include "app/services/network_failure.h"
#include "app/services/settings_service.h"

QCoro::Task<QString> DriveHttp::apiBase()
{
    auto reading = SettingsService::readRaw(QStringLiteral("drive_api_base"));
    const std::optional<QString> stored = co_await reading;
    // A stored value of blanks counts as unset.
    QString base = stored && !stored->trimmed().isEmpty() ? stored->trimmed() : QStringLiteral("https://www.googleapis.com");
    // Callers append paths that begin with "/", so a slash left here would be doubled.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    co_return base;
}

QCoro::Task<int> DriveHttp::stallTimeoutMs()
{
    auto reading = SettingsService::readRaw(QStringLiteral("drive_stall_timeout_ms"));
    const std::optional<QString> stored = co_await reading;
    bool ok = false;
    // "1500" gives 1500; "abc", "0", "-5" and a missing setting give 60000.
    const int ms = stored ? stored->trimmed().toInt(&ok) : 0;
    co_return ok && ms > 0 ? ms : kDefaultStallMs;
}

QNetworkRequest DriveHttp::request(const QString& url, const QString& token, int timeoutMs)
{
    QNetworkRequest request{QUrl::fromEncoded(url.toUtf8())};
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    return request;
}

bool DriveHttp::transportFailed(const QNetworkReply& reply)
{
    // Codes below 100 are connection-level failures (refused, closed, time-out,
    // cancelled, TLS ...); 399 is a reply that broke the protocol. HTTP statuses map
    // to the other ranges and are answers, not failures.
    const int code = reply.error();
    return (code > 0 && code < 100) || code == QNetworkReply::ProtocolFailure;
}

QCoro::Task<DriveReply> DriveHttp::finish(QNetworkReply* reply)
{
    // Deletion waits for the event loop because the coroutine may be resumed from the reply's own
    // finished signal; the guard also covers the throw below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    // A reply already finished would not signal again.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    DriveReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.location = reply->rawHeader("Location");
    // A 404 also sets a Qt error, but one outside the transport range, so it comes back as an
    // answer with its body.
    if (out.status == 0 || transportFailed(*reply))
        throw NetworkFailure::fromReply(*reply);
    co_return out;
}

QCoro::Task<bool> DriveHttp::deleteFile(QString token, QString fileId, int connectMs)
{
    try {
        auto basing = apiBase();
        const QString base = co_await basing;
        auto stalling = stallTimeoutMs();
        const int stall = co_await stalling;
        QNetworkAccessManager nam;
        // Encoding turns a "/" in the id into "%2F", keeping it one path segment.
        const QString url = base + QStringLiteral("/drive/v3/files/") + QString::fromLatin1(QUrl::toPercentEncoding(fileId));
        auto waiting = finish(nam.deleteResource(request(url, token, connectMs > 0 ? std::min(connectMs, stall) : stall)));
        const DriveReply reply = co_await waiting;
        co_return reply.status == 200 || reply.status == 204 || reply.status == 404;
    } catch (...) {
        co_return false;
    }
}

QString DriveHttp::web(const QString& path)
{
    return QStringLiteral("https://drive.google.com") + path;
}
