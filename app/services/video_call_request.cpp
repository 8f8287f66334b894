// The one request primitive of the video call and its failure notes.
#include "app/services/video_call_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/services/network_failure.h"
#include "app/services/vc_error.h"
#include "app/services/vc_trust.h"
#include "app/utils/json_reader.h"

namespace {

// The failure note in _call spells this limit out as 12 s, so the two change together.
constexpr int kVcRequestLimitMs = 12'000;

// Picks the sentence by the fourth character of the code, so "VC-2" gives '2'. A code must have at
// least four characters; a digit without its own case gets the VC-1 sentence.
const QString& vcSentence(const char* code)
{
    static const QString vc1 = QStringLiteral("Could not reach the Video Call service. Check the internet and try again. (VC-1)");
    static const QString vc2 = QStringLiteral("The Video Call service is not responding. Please try again. (VC-2)");
    static const QString vc3 = QStringLiteral("The Video Call service is not set up correctly. Please contact support. (VC-3)");
    static const QString vc5 = QStringLiteral(
        "This device could not confirm the Video Call service is genuine. Its security updates may be out of date. (VC-5)");
    switch (code[3]) {
    case '2': return vc2;
    case '3': return vc3;
    case '5': return vc5;
    default: return vc1;
    }
}

void vcPrint(const QString& line)
{
    std::fprintf(stderr, "[VideoCall] %s\n", line.toUtf8().constData());
}

} // namespace

// A missing room or token goes out as an empty string, so both keys are present in the request.
nlohmann::ordered_json VideoCallService::_roomArgs() const
{
    return Json{{"r", roomId.value_or(QString()).toStdString()}, {"ht", _hostToken.value_or(QString()).toStdString()}};
}

// Returns only a reply object whose ok is true. Transport failures, timeouts, unreadable bodies
// and refusals end in a VcError, so callers need no check of their own for success.
QCoro::Task<nlohmann::ordered_json> VideoCallService::_call(QString action, Json args)
{
    QPointer<VideoCallService> self(this);
    Json body = std::move(args);
    // An "a" among the caller's arguments does not count: it is removed and the action is appended
    // as the last key.
    body.erase("a");
    body["a"] = action.toStdString();

    QNetworkRequest request(QUrl(_base.value_or(QString()) + QStringLiteral("/api.php")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (const auto& trust = VcTrust::context())
        request.setSslConfiguration(*trust);
    QPointer<QNetworkReply> reply = VcTrust::client()->post(request, QByteArray::fromStdString(body.dump()));
    // The limit covers the whole request, not only silences between bytes.
    auto timedOut = std::make_shared<bool>(false);
    VcTimer limit;
    // The flag is set before the abort, because abort() emits finished and may resume this
    // coroutine at once; set afterwards, a timeout would be reported as an ordinary network
    // failure.
    limit.once(kVcRequestLimitMs, [reply, timedOut] {
        *timedOut = true;
        if (reply)
            reply->abort();
    });
    if (reply && !reply->isFinished()) {
        auto finishing = qCoro(reply.data()).waitForFinished();
        co_await finishing;
    }
    limit.stop();
    if (!reply)
        throw VcError(QStringLiteral("VC-1"), vcSentence("VC-1"));
    // Scheduled before the check on the service, so the reply is freed on that path too. It can
    // still be read below: nothing suspends from here on, and deletion waits for the event loop.
    reply->deleteLater();
    if (!self)
        throw VcError(QStringLiteral("VC-0"), QStringLiteral("The call was closed."));

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Comes before the error check, since an aborted reply carries a network error as well.
    if (*timedOut) {
        _noteFailure(action, QStringLiteral("VC-2"), QStringLiteral("no answer within 12 s"));
        throw VcError(QStringLiteral("VC-2"), vcSentence("VC-2"));
    }
    // Qt also sets an error for HTTP statuses such as 403. With a status present the body is read
    // all the same, as it may hold the service's own error object.
    if (reply->error() != QNetworkReply::NoError && !statusAttr.isValid()) {
        const NetworkFailure failure = NetworkFailure::fromReply(*reply);
        const QString text = failure.text();
        if (VcTrust::isTrustFailure(failure)) {
            _noteFailure(action, QStringLiteral("VC-5"), text);
            throw VcError(QStringLiteral("VC-5"), vcSentence("VC-5"));
        }
        _noteFailure(action, QStringLiteral("VC-1"), text);
        throw VcError(QStringLiteral("VC-1"), vcSentence("VC-1"));
    }

    const int status = statusAttr.toInt();
    const QByteArray bytes = reply->readAll();
    const std::optional<Json> decoded = readJson(bytes, kJsonMessageCap);
    if (!decoded) {
        // The start of the body goes to stderr only; the log and _lastFailure get just the status.
        QString shown = QString::fromUtf8(bytes);
        if (shown.size() > 200)
            shown = shown.left(200);
        vcPrint(QStringLiteral("%1 bad reply (%2): %3").arg(action).arg(status).arg(shown));
        _lastFailure = QStringLiteral("VC-3 - service replied %1, not ours").arg(status);
        _warn(QStringLiteral("%1 bad reply %2").arg(action).arg(status));
        throw VcError(QStringLiteral("VC-3"), vcSentence("VC-3"));
    }
    // Only the boolean true passes; 1 or "true" is treated as a failure.
    if (decoded->is_object() && decoded->value("ok", Json()) == Json(true))
        co_return *decoded;
    if (decoded->is_object() && decoded->contains("error") && (*decoded)["error"].is_object()) {
        const Json& error = (*decoded)["error"];
        // A missing or null field gives the fallback and a value that is not a string is written
        // out as JSON, so a code of 404 becomes "404".
        auto textOf = [&](const char* key, const char* fallback) {
            const auto it = error.find(key);
            if (it == error.end() || it->is_null())
                return QString::fromLatin1(fallback);
            return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
        };
        const QString code = textOf("code", "unknown");
        const QString message = textOf("message", "Request failed.");
        vcPrint(QStringLiteral("%1 refused: %2 — %3").arg(action, code, message));
        _lastFailure = QStringLiteral("VC-4 - service refused: %1").arg(code);
        _warn(QStringLiteral("%1 refused: %2").arg(action, code));
        // The service's own code is passed on unchanged, because _pollHost compares it with
        // "no_room" and "bad_host"; VC-4 appears only in the message.
        throw VcError(code, message + QStringLiteral(" (VC-4)"));
    }
    vcPrint(QStringLiteral("%1 unexpected reply: %2").arg(action).arg(status));
    throw VcError(QStringLiteral("VC-3"), vcSentence("VC-3"));
}

// _lastFailure keeps the shortened reason, while the log and stderr get the full text.
void VideoCallService::_noteFailure(const QString& action, const QString& code, const QString& error)
{
    _lastFailure = code + QStringLiteral(" - ") + _shortReason(error);
    _warn(QStringLiteral("%1 failed [%2]: %3").arg(action, code, error));
    vcPrint(QStringLiteral("%1 failed [%2]: %3").arg(action, code, error));
}

// Addresses and quoted parts go first, so the gaps they leave are closed by the blank replacement:
// "Error 'abc' closed" becomes "Error closed". Text over 180 characters is cut there and gets
// three dots, 183 at the most.
QString VideoCallService::_shortReason(const QString& error)
{
    static const QRegularExpression address(QStringLiteral("https?://\\S+"));
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = error;
    text.remove(address);
    text.remove(quoted);
    text.replace(blanks, QStringLiteral(" "));
    text = text.trimmed();
    if (text.size() > 180)
        text = text.left(180) + QStringLiteral("...");
    return text;
}
