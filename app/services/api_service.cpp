/*
 * Sends requests to the backend and turns what comes back into JSON objects or raw bytes. get()
 * and getBytes() go through fetch(), which may repeat a GET once; post(), postLong(), del() and
 * multipart() give send() a builder that can make the same request again with a security code.
 * Both paths wait in awaitReply(), which owns the network reply and keeps the deadline, and JSON
 * answers end in parse(). The token, the two callbacks, the time-outs and the count of open code
 * prompts are shared by all requests.
 */
#include "app/services/api_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/config/env.h"
#include "app/services/network_error_handler.h"
#include "app/services/network_failure.h"
#include "app/utils/json_reader.h"
#include "app/utils/query_string.h"
#include "platform/edition.h"
#include "platform/edition_table.h"

// What remains of a finished network reply, copied out so that nothing needs the reply object
// after awaitReply(). The status is 0 when no HTTP status arrived.
struct ApiService::RawReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

namespace {

using Json = ApiService::Json;

const char kMask[] = "***";

// Has the shape of a refusal, so callers treat an unreadable answer like one: 502 gives "status"
// false and "Server error (502)".
Json serverError(int status)
{
    Json map = Json::object();
    map["status"] = false;
    map["message"] = QStringLiteral("Server error (%1)").arg(status).toStdString();
    return map;
}

// Finds the character set whatever its case or quoting: application/json; Charset="ISO-8859-1"
// gives iso-8859-1. Empty when none is named.
QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& piece : contentType.split(';')) {
        const QByteArray p = piece.trimmed();
        if (p.toLower().startsWith("charset="))
            return p.mid(8).trimmed().replace('"', "").toLower();
    }
    return {};
}

// The body as UTF-8 bytes. JSON is UTF-8 unless the reply names another character set.
std::optional<QByteArray> utf8Body(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return body;
    QStringDecoder decoder(charset.constData());
    // A character set Qt does not know is treated like none at all: the bytes go on unchanged.
    if (!decoder.isValid())
        return body;
    QString text = decoder(body);
    // Bytes that do not fit the named character set give nothing, which parse() turns into its
    // server error.
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

// The name field of a row that stores one named value, as the administrator's settings
// come: {"setting_key": "smtp_password", "value": "..."}. Null for any other object.
const Json* rowName(const Json& object)
{
    if (!object.contains("value"))
        return nullptr;
    for (const char* field : {"setting_key", "key", "name"}) {
        auto it = object.find(field);
        // Points at the element inside the object, not at a copy, because maskValue() recognises
        // it by its address.
        if (it != object.end() && it->is_string())
            return &*it;
    }
    return nullptr;
}

void maskValue(Json& value)
{
    if (value.is_object()) {
        // In a row the name says whether the value is a secret; the name itself is not.
        const Json* name = rowName(value);
        const bool secretRow = name && ApiService::isSecretKey(name->get_ref<const std::string&>());
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The name field has to be skipped explicitly: "setting_key" contains "key" and would
            // be masked itself. A row named "smtp_password" thus logs its name and "***" as its
            // value.
            if (&it.value() == name)
                continue;
            // A matching name masks the whole value, even an object or a list; null stays, so the
            // log still shows that nothing was set.
            if (ApiService::isSecretKey(it.key()) || ApiService::isPersonalKey(it.key())
                || (secretRow && it.key() == "value")) {
                if (!it.value().is_null())
                    it.value() = kMask;
            } else {
                maskValue(it.value());
            }
        }
    } else if (value.is_array()) {
        for (Json& item : value)
            maskValue(item);
    }
}

QString failureReason(std::exception_ptr failure)
{
    // An exception_ptr reveals its type only to a catch clause, so it is thrown again here.
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkFailure& f) {
        return f.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

bool isClockSkew(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ClockSkewException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Quotes and line breaks would end the part header early.
QString headerSafe(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("%22"));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

ApiService& ApiService::instance()
{
    static ApiService service;
    return service;
}

ApiService::ApiService() = default;

QNetworkAccessManager* ApiService::nam()
{
    // Parented to the application object, so it goes away with it and never outlives
    // the event loop it belongs to.
    if (!nam_) {
        nam_ = new QNetworkAccessManager(QCoreApplication::instance());
        // The guard in awaitReply() deletes each reply; deletion on finishing could take one away
        // before its body is read.
        nam_->setAutoDeleteReplies(false);
    }
    return nam_;
}

void ApiService::closeConnections()
{
    if (nam_)
        nam_->clearConnectionCache();
}

ApiService::~ApiService() = default;

void ApiService::setToken(std::optional<QString> token)
{
    // An empty token counts as none, so request() never sends "Bearer " with nothing behind it.
    if (token && token->isEmpty())
        token.reset();
    token_ = std::move(token);
}

QString ApiService::fullUrl(const QString& path)
{
    // The prefix ends in a slash, so paths are given without a leading one.
    return Env::baseUrl() + QStringLiteral("/v19/index.php/") + path;
}

QString ApiService::appVersion()
{
    QString version = QString::fromLatin1(platform::kAppVersion);
    const int plus = version.indexOf(QLatin1Char('+'));
    // Drops the build part: "1.4.2+37" gives "1.4.2".
    return plus >= 0 ? version.left(plus) : version;
}

// "ip" counts only as the whole name or at its edge next to an underscore: "ip_address" and
// "client_ip" match, "zip" and "recipe" do not. The other parts match anywhere in the name.
bool ApiService::isPersonalKey(std::string_view name)
{
    std::string lower(name);
    // Through unsigned char because std::tolower is undefined for negative values, which plain
    // char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The user list's search text is a name, an e-mail or a phone number as typed.
    if (lower == "ip" || lower == "search" || lower.rfind("ip_", 0) == 0
        || (lower.size() > 3 && lower.compare(lower.size() - 3, 3, "_ip") == 0))
        return true;
    for (const char* part : {"email", "e_mail", "phone", "mobile"})
        if (lower.find(part) != std::string::npos)
            return true;
    return false;
}

bool ApiService::isSecretKey(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const parts[] = {"token",  "password", "passwd",     "secret", "key",    "code",
                                        "otp",    "pin",      "credential", "auth",   "cookie", "signature",
                                        "bearer", "pwd"};
    // Matches inside longer words, so it masks too much rather than too little: "country_code" is
    // masked, and so is "shipping", which contains "pin".
    for (const char* p : parts)
        if (lower.find(p) != std::string::npos)
            return true;
    return false;
}

QString ApiService::maskForLog(const QString& body)
{
    std::optional<Json> read = readJson(body.toUtf8(), kJsonReplyCap);
    if (!read || !(read->is_object() || read->is_array()))
        return body;
    Json parsed = std::move(*read);
    maskValue(parsed);
    // The document is printed anew: the keys keep their order, but the original spacing is lost.
    return QString::fromStdString(parsed.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString ApiService::maskUrlForLog(const QString& url)
{
    // The query is split by hand: QUrlQuery would read a "+" inside a value as itself
    // and write it back unencoded. Values of secret-like names are masked; every other
    // item stays exactly as it was sent.
    const int mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return url;
    const int hash = url.indexOf(QLatin1Char('#'), mark);
    // Takes what lies between the marks: in "list?page=2&token=ab#top" they are at 4 and 20, so 15
    // characters are taken, "page=2&token=ab". Without a fragment, -1 takes the rest.
    const QString query = url.mid(mark + 1, hash < 0 ? -1 : hash - mark - 1);
    QStringList items = query.split(QLatin1Char('&'));
    for (QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        // Decoded only for the test, so "%74oken" is recognised as "token"; the name is written
        // back as it was sent.
        const std::string decoded = QUrl::fromPercentEncoding(name.toUtf8()).toStdString();
        if (isSecretKey(decoded) || isPersonalKey(decoded))
            item = name + QLatin1Char('=') + QueryString::componentEncode(QString::fromLatin1(kMask));
    }
    return url.left(mark + 1) + items.join(QLatin1Char('&')) + (hash < 0 ? QString() : url.mid(hash));
}

QString ApiService::cutForLog(const QString& text)
{
    if (text.size() <= kLogCut)
        return text;
    return text.left(kLogCut) + QStringLiteral("...");
}

void ApiService::log(const QString& line) const
{
    if (logSink_)
        logSink_(line);
    else
        qInfo().noquote() << line;
}

QNetworkRequest ApiService::request(const QString& path, bool json, const std::optional<QString>& opCode,
                                    int idleTimeoutMs) const
{
    // The path's query was percent-encoded by its builder (QueryString); it is taken
    // as it stands, never decoded and re-encoded.
    QNetworkRequest req{QUrl::fromEncoded(fullUrl(path).toUtf8())};
    // Read when the request is built, so a repeated send carries the token held at that moment.
    if (token_)
        req.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
    req.setRawHeader("X-Reseller-Id", QByteArray::fromStdString(platform::editionKey()));
    req.setRawHeader("X-App-Version", appVersion().toUtf8());
    req.setRawHeader("X-App-Secret", Env::appSecret().toUtf8());
    // Not set for multipart sends, where Qt writes the content type with the form's boundary.
    if (json)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (opCode)
        req.setRawHeader("X-Op-Code", opCode->toUtf8());
    // An idle limit: it starts over whenever bytes move, unlike the fixed deadline in
    // awaitReply(). Zero sets none.
    if (idleTimeoutMs > 0)
        req.setTransferTimeout(idleTimeoutMs);
    return req;
}

// `closedUnanswered`, when given, is set instead of a failure for a reply whose connection
// closed before any answer came.
QCoro::Task<ApiService::RawReply> ApiService::awaitReply(QNetworkReply* reply, int timeoutMs, bool* closedUnanswered)
{
    // Releases the reply on every way out, exceptions included. Deletion is deferred because this
    // coroutine may be running inside one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    bool timedOut = false;
    QTimer deadline;
    if (timeoutMs > 0) {
        deadline.setSingleShot(true);
        // The captured flag and the timer live in the same coroutine frame, so the timer cannot
        // fire after the flag is gone.
        QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply]() {
            timedOut = true;
            // Aborting finishes the reply at once, which resumes this coroutine; do it
            // after the timer's signal has returned, never from inside it.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        deadline.start(timeoutMs);
    }
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    deadline.stop();

    const QUrl url = reply->url();
    // Checked before the status: a reply cut off by the deadline may already have its headers and
    // must not pass as a full answer.
    if (timedOut)
        throw NetworkFailure::timeout(NetworkFailure::shownAddress(url));
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only replies without an HTTP status can fail below. Qt reports a 404 as an error too, but
    // there the server did answer, so its status and body go to the caller.
    if (!statusAttr.isValid() || statusAttr.toInt() == 0) {
        // Qt's own transfer time-out (multipart idle limit) ends as a cancelled reply.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw NetworkFailure::timeout(NetworkFailure::shownAddress(url));
        // Only fetch() asks for this flag. For other requests the closed connection is a failure,
        // since a change may already have taken effect.
        if (closedUnanswered && reply->error() == QNetworkReply::RemoteHostClosedError) {
            *closedUnanswered = true;
            co_return RawReply{};
        }
        if (reply->error() != QNetworkReply::NoError)
            throw NetworkFailure::fromReply(*reply);
    }
    RawReply raw;
    raw.status = statusAttr.toInt();
    raw.body = reply->readAll();
    raw.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    co_return raw;
}

// When one connection to a host breaks, Qt ends every request still waiting for a free
// connection to it with the same "closed" error, though none of them was sent. A GET that
// ends so is sent once more: it asks for nothing to change, and the server may never have
// seen it. The second sending stays within the first one's deadline: one GET waits
// one time-out at most.
QCoro::Task<ApiService::RawReply> ApiService::fetch(QNetworkRequest req)
{
    QElapsedTimer sent;
    sent.start();
    bool closedUnanswered = false;
    RawReply first = co_await awaitReply(nam()->get(req), timeoutMs_, &closedUnanswered);
    if (!closedUnanswered)
        co_return first;
    // The repeat gets what is left: with a limit of 10000 ms and 4000 ms gone, 6000 ms.
    const qint64 left = timeoutMs_ - sent.elapsed();
    // Zero must not reach awaitReply(), which takes it to mean no deadline.
    if (left <= 0)
        throw NetworkFailure::timeout(NetworkFailure::shownAddress(req.url()));
    log(QStringLiteral("[API GET] sent again: its connection closed before an answer"));
    // No flag is passed this time, so a second closed connection is a failure and not another
    // repeat.
    co_return co_await awaitReply(nam()->get(req), int(left));
}

ApiService::Json ApiService::parse(const RawReply& reply, bool allow401)
{
    // Clearing the token first means that when several requests meet a 401 together, only the
    // first one calls back. With `allow401` the token stays.
    if (!allow401 && reply.status == 401 && token_) {
        token_.reset();
        if (onUnauthorized_) {
            // Called through a copy, because the callback may replace the stored one while it
            // runs.
            auto callback = onUnauthorized_;
            callback();
        }
    }
    // Error statuses are read like any other, so a 401 or 500 whose body is a JSON object still
    // brings its message to the caller.
    if (auto bytes = utf8Body(reply.body, reply.contentType)) {
        JsonReadFailure failure;
        std::optional<Json> parsed = readJson(*bytes, kJsonReplyCap, &failure);
        if (parsed && parsed->is_object())
            return std::move(*parsed);
        log(QStringLiteral("[API %1] reply not read: %2").arg(reply.status).arg(parsed ? QStringLiteral("not a JSON object") : failure.reason));
    }
    return serverError(reply.status);
}

QCoro::Task<ApiService::Json> ApiService::send(Builder builder, int timeoutMs, bool allow401)
{
    RawReply first;
    try {
        QNetworkReply* sent = builder(std::nullopt);
        first = co_await awaitReply(sent, timeoutMs);
    } catch (...) {
        std::rethrow_exception(NetworkErrorHandler::handle(std::current_exception()));
    }
    // One prompt at a time: a 428 that arrives while another request is asking for its code is
    // returned as it came.
    if (first.status == 428 && onSecurityCodeRequired_ && securityFlows_ == 0) {
        // Raised before the prompt is awaited, since other requests go on meanwhile, and lowered
        // on both paths below.
        ++securityFlows_;
        std::optional<QString> code;
        try {
            auto prompt = onSecurityCodeRequired_;
            code = co_await prompt();
        } catch (...) {
            // A prompt that fails counts as one left without a code, and the first reply is
            // returned.
            code.reset();
        }
        if (code)
            *code = code->trimmed();
        if (code && !code->isEmpty()) {
            // The code goes on this one repeated request only.
            RawReply second;
            // Kept until the counter has been lowered; leaving straight from the catch would block
            // every later prompt.
            std::exception_ptr failure;
            try {
                QNetworkReply* repeated = builder(code);
                second = co_await awaitReply(repeated, timeoutMs);
            } catch (...) {
                failure = std::current_exception();
            }
            --securityFlows_;
            if (failure)
                std::rethrow_exception(NetworkErrorHandler::handle(failure));
            // A second 428 is not prompted for again; its reply goes to the caller.
            co_return parse(second, allow401);
        }
        --securityFlows_;
    }
    co_return parse(first, allow401);
}

QCoro::Task<ApiService::Json> ApiService::get(QString path, bool allow401)
{
    const QString url = fullUrl(path);
    log(QStringLiteral("[API GET] ") + maskUrlForLog(url));
    RawReply reply;
    try {
        // A GET does not pass through send(), so a 428 here is parsed like any other reply and
        // raises no prompt.
        reply = co_await fetch(request(path, false, std::nullopt, 0));
    } catch (...) {
        std::rethrow_exception(NetworkErrorHandler::handle(std::current_exception()));
    }
    if (auto bytes = utf8Body(reply.body, reply.contentType)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(*bytes);
        // A body that is not valid UTF-8 is left out of the log, but parse() still gets to judge
        // it.
        if (!decoder.hasError())
            log(QStringLiteral("[API %1] ").arg(reply.status) + cutForLog(maskForLog(text)));
    }
    co_return parse(reply, allow401);
}

QNetworkReply* ApiService::postBytes(const QNetworkRequest& req, const QByteArray& data)
{
    // The body goes in a buffer of its own, owned by the reply: a request that is sent
    // twice (the security-code repeat) never shares one body between two replies.
    auto* buffer = new QBuffer;
    buffer->setData(data.constData(), data.size());
    buffer->open(QIODevice::ReadOnly);
    QNetworkReply* reply = nam()->post(req, buffer);
    buffer->setParent(reply);
    return reply;
}

QCoro::Task<ApiService::Json> ApiService::post(QString path, Json body, bool allow401)
{
    // Serialised once, so the repeat with a code sends the same bytes. Invalid UTF-8 is replaced
    // instead of throwing.
    const QByteArray data = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    Builder builder = [this, path, data](const std::optional<QString>& opCode) {
        return postBytes(request(path, true, opCode, 0), data);
    };
    co_return co_await send(std::move(builder), timeoutMs_, allow401);
}

QCoro::Task<ApiService::Json> ApiService::postLong(QString path, Json body)
{
    const QByteArray data = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    Builder builder = [this, path, data](const std::optional<QString>& opCode) {
        return postBytes(request(path, true, opCode, 0), data);
    };
    // Differs from post() only in its longer deadline and in never tolerating a 401.
    co_return co_await send(std::move(builder), longTimeoutMs_, false);
}

QCoro::Task<ApiService::Json> ApiService::del(QString path)
{
    Builder builder = [this, path](const std::optional<QString>& opCode) {
        return nam()->deleteResource(request(path, false, opCode, 0));
    };
    co_return co_await send(std::move(builder), timeoutMs_, false);
}

QCoro::Task<ApiService::Json> ApiService::multipart(QString path, FileParts files, FormFields fields, TransferHooks hooks)
{
    // Checked before anything is sent, so an unreadable file ends the upload with a sentence that
    // names it. An empty path means that the content is in memory.
    for (const auto& [name, file] : files)
        if (!file.path.isEmpty() && !QFileInfo(file.path).isReadable())
            throw std::runtime_error("The file " + file.filename.toStdString() + " cannot be read.");
    // Everything is captured by value: the builder may run again after the prompt and must build
    // the whole form anew.
    Builder builder = [this, path, files, fields, hooks](const std::optional<QString>& opCode) {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& [name, value] : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(headerSafe(name)));
            part.setBody(value.toUtf8());
            form->append(part);
        }
        for (const auto& [name, file] : files) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                               .arg(headerSafe(name), headerSafe(file.filename)));
            part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
            if (file.path.isEmpty()) {
                part.setBody(file.bytes);
            } else {
                // A device is read once: every send (the repeat too) opens its own.
                auto* device = new QFile(file.path, form);
                device->open(QIODevice::ReadOnly);
                part.setBodyDevice(device);
            }
            form->append(part);
        }
        QNetworkReply* reply = nam()->post(request(path, false, opCode, multipartIdleMs_), form);
        // The reply now owns the form, and the form owns its files, so all of them stay open while
        // Qt reads and go away with the reply.
        form->setParent(reply);
        // Attached on every send, so a repeated upload also reports progress and can be cancelled.
        watchTransfer(reply, hooks.progress, hooks.cancel);
        return reply;
    };
    // Zero means no overall deadline: a large upload may take as long as it needs while bytes keep
    // moving, and only the idle limit ends it.
    co_return co_await send(std::move(builder), 0, false);
}

void ApiService::watchTransfer(QNetworkReply* reply, const TransferProgress& progress, const std::shared_ptr<CancelToken>& cancel)
{
    if (progress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [progress](qint64 sent, qint64 total) {
            // Qt reports 0 of 0 once the reply finishes; that is no news.
            if (sent == 0 && total <= 0)
                return;
            // Qt gives -1 for an unknown total; listeners get 0 instead.
            progress(sent, std::max<qint64>(total, 0));
        });
    if (!cancel)
        return;
    // The token may outlive the reply, so the reply is held through a pointer that clears itself.
    QPointer<QNetworkReply> guarded = reply;
    const int ticket = cancel->onCancel([guarded] {
        // Queued, so that the abort, which finishes the reply and resumes its coroutine, does not
        // happen inside the cancel call.
        if (guarded)
            QMetaObject::invokeMethod(guarded.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // Held weakly so that the reply does not keep the token alive. Forgetting the ticket stops a
    // token used for several sends from collecting handlers of finished replies.
    std::weak_ptr<CancelToken> weak = cancel;
    QObject::connect(reply, &QObject::destroyed, [weak, ticket] {
        if (auto token = weak.lock())
            token->forget(ticket);
    });
}

// Reports network failures in the result instead of throwing. Replies do not pass through parse(),
// so a 401 here neither drops the token nor calls back.
QCoro::Task<BytesResult> ApiService::getBytes(QString path)
{
    const QString url = fullUrl(path);
    log(QStringLiteral("[API GET-bytes] ") + maskUrlForLog(url));
    RawReply reply;
    std::exception_ptr failure;
    try {
        reply = co_await fetch(request(path, false, std::nullopt, 0));
    } catch (...) {
        failure = NetworkErrorHandler::handle(std::current_exception());
    }
    BytesResult result;
    if (failure) {
        // Zero tells the caller that no HTTP answer came at all.
        result.status = 0;
        result.error = isClockSkew(failure) ? NetworkErrorHandler::clockSkewSentence()
                                            : QStringLiteral("Network error: ") + failureReason(failure);
        co_return result;
    }
    result.status = reply.status;
    if (reply.status >= 200 && reply.status <= 299) {
        // Handed over as received: the character set plays no part here.
        result.bytes = reply.body;
        co_return result;
    }
    std::optional<QString> message;
    // An error body may be JSON with a message; one that cannot be read becomes null, and a 404
    // then gives "Server error (404)".
    const Json parsed = readJson(reply.body, kJsonReplyCap).value_or(Json());
    if (parsed.is_object()) {
        auto it = parsed.find("message");
        if (it != parsed.end() && !it->is_null())
            message = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                      : QString::fromStdString(it->dump());
    }
    log(QStringLiteral("[API %1] %2 bytes")
            .arg(reply.status)
            .arg(message ? cutForLog(*message) : QString::number(reply.body.size())));
    result.error = message ? *message : QStringLiteral("Server error (%1)").arg(reply.status);
    co_return result;
}

void ApiService::setTimeoutsForTesting(int shortMs, int longMs, int multipartIdleMs)
{
    timeoutMs_ = shortMs;
    longTimeoutMs_ = longMs;
    multipartIdleMs_ = multipartIdleMs;
}

void ApiService::resetForTesting()
{
    closeConnections();
    token_.reset();
    onUnauthorized_ = nullptr;
    onSecurityCodeRequired_ = nullptr;
    // A count left above zero would keep later 428 replies from prompting.
    securityFlows_ = 0;
    timeoutMs_ = kTimeoutMs;
    longTimeoutMs_ = kLongTimeoutMs;
    multipartIdleMs_ = kMultipartIdleMs;
    logSink_ = nullptr;
}

void ApiService::setLogSinkForTesting(std::function<void(const QString&)> sink)
{
    logSink_ = std::move(sink);
}
