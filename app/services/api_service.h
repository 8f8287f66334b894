#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services/bytes_result.h"
#include "app/services/multipart_file_data.h"
#include "app/utils/cancel_token.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The one way to the backend HTTP API: "<base>/v19/index.php/<path>".
//
// Every request carries Authorization ("Bearer <token>", when a token is held),
// X-Reseller-Id (the build's edition key), X-App-Version and X-App-Secret. JSON calls
// yield the reply map: the backend's JSON object unchanged, or {status: false,
// message: "Server error (<code>)"} when the body is no JSON object.
//
// Session rules shared by every call:
//  - 401 (unless allow401) while a token is held: the token is dropped and the
//    unauthorised callback runs once; the caller still gets the 401 reply's map.
//  - 428 to a POST, long POST, multipart or DELETE: the security-code callback is asked
//    once and the same request is sent once more carrying X-Op-Code. The code goes
//    only on that one repeated request, never on any other request.
// Transport failures (time-outs included) are raised as NetworkFailure after
// NetworkErrorHandler::handle (which may turn them into ClockSkewException).
//
// GET replies are printed to the console ("[API GET] <url>", "[API <status>] <body>"
// cut at 300 characters); the values of every secret-like key (token, password,
// secret, key, code, ...) are masked before anything is printed.
// UI thread only.
class ApiService {
public:
    using Json = nlohmann::ordered_json;
    using FileParts = std::vector<std::pair<QString, MultipartFileData>>; // field name -> file, in order
    using FormFields = std::vector<std::pair<QString, QString>>;          // field name -> text, in order
    using SecurityCodePrompt = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr int kTimeoutMs = 30'000;
    static constexpr int kLongTimeoutMs = 600'000;
    // Multipart uploads have no overall limit, but are abandoned when no byte moves
    // for this long.
    static constexpr int kMultipartIdleMs = 120'000;
    static constexpr int kLogCut = 300;

    static ApiService& instance();
    ~ApiService();

    QCoro::Task<Json> get(QString path, bool allow401 = false);
    QCoro::Task<Json> post(QString path, Json body, bool allow401 = false);
    QCoro::Task<Json> postLong(QString path, Json body);
    // A file part with a path is read from disk as it goes (and opened again for the
    // security-code repeat); `hooks` report the bytes sent and may abort the request,
    // which then fails as cancelled.
    using TransferHooks = ::TransferHooks;
    QCoro::Task<Json> multipart(QString path, FileParts files, FormFields fields = {}, TransferHooks hooks = {});
    QCoro::Task<Json> del(QString path);
    // Reports a reply's upload progress and aborts it when `cancel` fires.
    static void watchTransfer(QNetworkReply* reply, const TransferProgress& progress,
                              const std::shared_ptr<CancelToken>& cancel);
    QCoro::Task<BytesResult> getBytes(QString path);

    // The session token (memory only; the session service owns its file).
    const std::optional<QString>& token() const { return token_; }
    void setToken(std::optional<QString> token);
    void setOnUnauthorized(std::function<void()> callback) { onUnauthorized_ = std::move(callback); }
    void setOnSecurityCodeRequired(SecurityCodePrompt prompt) { onSecurityCodeRequired_ = std::move(prompt); }

    // "<base>/v19/index.php/<path>".
    static QString fullUrl(const QString& path);
    // "6.1.29": the version text without a build suffix.
    static QString appVersion();

    // ---- console log helpers ----
    static bool isSecretKey(std::string_view name);
    // A name whose value says who or where a person is (e-mail, phone, IP address, the
    // search text): masked in the log like a secret, so a debug log of the user list
    // does not carry a directory of customers.
    static bool isPersonalKey(std::string_view name);
    // The body with every secret-like or personal value masked (JSON); other text unchanged.
    static QString maskForLog(const QString& body);
    // The query values of secret-like and personal names masked.
    static QString maskUrlForLog(const QString& url);
    // At most kLogCut characters, then "..." when cut.
    static QString cutForLog(const QString& text);

    // The client's network manager, for the few requests that must not carry the
    // backend's headers (the pre-signed cloud upload).
    QNetworkAccessManager* networkManager() { return nam(); }

    // Drops the kept-alive connections (after a change of backend, and in tests).
    void closeConnections();

    // ---- test seams ----
    void setTimeoutsForTesting(int shortMs, int longMs, int multipartIdleMs);
    void resetForTesting(); // token, callbacks and time-outs back to their defaults
    void setLogSinkForTesting(std::function<void(const QString&)> sink);

private:
    struct RawReply;
    using Builder = std::function<QNetworkReply*(const std::optional<QString>& opCode)>;

    ApiService();
    QNetworkRequest request(const QString& path, bool json, const std::optional<QString>& opCode, int timeoutMs) const;
    QCoro::Task<RawReply> awaitReply(QNetworkReply* reply, int timeoutMs, bool* closedUnanswered = nullptr);
    QCoro::Task<RawReply> fetch(QNetworkRequest req);
    QCoro::Task<Json> send(Builder builder, int timeoutMs, bool allow401);
    Json parse(const RawReply& reply, bool allow401);
    void log(const QString& line) const;

    QNetworkAccessManager* nam();
    QNetworkReply* postBytes(const QNetworkRequest& req, const QByteArray& data);

    QPointer<QNetworkAccessManager> nam_; // owned by the application object
    std::optional<QString> token_;
    std::function<void()> onUnauthorized_;
    SecurityCodePrompt onSecurityCodeRequired_;
    int securityFlows_ = 0; // prompts or repeats in flight
    int timeoutMs_ = kTimeoutMs;
    int longTimeoutMs_ = kLongTimeoutMs;
    int multipartIdleMs_ = kMultipartIdleMs;
    std::function<void(const QString&)> logSink_;
};
