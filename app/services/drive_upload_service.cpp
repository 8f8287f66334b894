/*
 * Finds or creates Drive folders, uploads files and short texts, and queries or deletes what is
 * there. Each network operation reads host and time-out afresh, keeps its own network manager
 * alive while it waits, and sends its requests through DriveHttp, which raises when the connection
 * fails. HTTP statuses and JSON bodies are judged here, where the error texts are also made. A
 * file upload runs in two steps that must keep their order: a metadata request yields a session
 * address, then the bytes go to that address. Folder trees are built from the top down, since each
 * level needs the id of the one above.
 */
#include "app/services/drive_upload_service.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "app/services/drive_http.h"
#include "app/utils/json_reader.h"

namespace {

using Json = nlohmann::ordered_json;

// Text comes back unquoted, and other values as their JSON text, so "42" and 42 both give 42. Null
// gives an empty string, which callers can test as "no value".
QString driveIdText(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// A body that yields no JSON becomes a null value, so callers test is_object() before they look up
// a key; an HTML error page then takes the same path as a reply with missing fields.
Json driveJsonOf(const QByteArray& body)
{
    return readJson(body, kJsonReplyCap).value_or(Json());
}

// Going through text accepts a number sent either as 1234 or as "1234", the form Drive uses for
// 64-bit values. Null, "1.5" and "abc" fail the conversion and give none rather than 0.
std::optional<qint64> driveWholeNumber(const Json& value)
{
    bool ok = false;
    const qint64 n = driveIdText(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Compares scheme, host and port, with the default port filled in: an https address without a port
// equals the same one with ":443", while http against https differs even on the same host. The
// path plays no part.
bool driveSameHost(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(a.scheme() == "https" ? 443 : 80) == b.port(b.scheme() == "https" ? 443 : 80);
}

// Form-encoding of a Drive search: letters, digits and "-._~" kept, a space as "+",
// everything else as %XX per UTF-8 byte.
QString driveFormEncode(const QString& query)
{
    QByteArray out;
    for (const char c : query.toUtf8()) {
        // std::isalnum is undefined for negative values, which the bytes of non-ASCII text would
        // be where char is signed. "é" is the two bytes C3 A9 and becomes "%C3%A9"; a line feed is
        // padded to "%0A".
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

// A bare apostrophe would end the quoted value inside the search text. "Bob's" becomes "Bob\'s"
// here, and driveFormEncode later sends the added pair as "%5C%27".
QString driveQuoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return escaped;
}

// `format` needs %1 for the status and %2 for the reply. The reply goes in last, so a "%1" inside
// the server's text is left as it is.
std::runtime_error driveError(const QString& format, int status, const QByteArray& body)
{
    return std::runtime_error(format.arg(status).arg(QString::fromUtf8(body)).toStdString());
}

struct DriveCall {
    QString base;
    int stallMs = DriveHttp::kDefaultStallMs;
};

// Read once per operation, so the requests of one upload or one folder search share the same host
// even if the setting changes between them. startDriveSession relies on this when it compares
// hosts.
QCoro::Task<DriveCall> driveCallSettings()
{
    DriveCall call;
    auto basing = DriveHttp::apiBase();
    call.base = co_await basing;
    auto stalling = DriveHttp::stallTimeoutMs();
    call.stallMs = co_await stalling;
    co_return call;
}

// `nam` is held by reference across the wait, so the caller must keep it alive until this task
// ends; the other arguments are copies owned by the coroutine.
QCoro::Task<QString> createDriveFolder(QNetworkAccessManager& nam, DriveCall call, QString token, QString name, QString parent)
{
    QNetworkRequest request = DriveHttp::request(call.base + QStringLiteral("/drive/v3/files?fields=id"), token, call.stallMs);
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    const Json body{{"name", name.toStdString()},
                    {"mimeType", "application/vnd.google-apps.folder"},
                    {"parents", Json::array({parent.toStdString()})}};
    auto waiting = DriveHttp::finish(nam.post(request, QByteArray::fromStdString(body.dump())));
    const DriveReply reply = co_await waiting;
    const Json doc = driveJsonOf(reply.body);
    if ((reply.status == 200 || reply.status == 201) && doc.is_object() && doc.contains("id"))
        co_return driveIdText(doc["id"]);
    // Both texts are filled in by one call, so a "%2" in the folder name is not taken for the
    // reply's place.
    throw std::runtime_error(QStringLiteral("Could not create folder (%1): %2").arg(name, QString::fromUtf8(reply.body)).toStdString());
}

// GET /drive/v3/files?q=<query and its other parameters>; a 401 raises the
// session-expired text, any other answer is the caller's.
QCoro::Task<DriveReply> searchDrive(QNetworkAccessManager& nam, DriveCall call, QString token, QString queryAndFields)
{
    // `queryAndFields` must arrive encoded: its search part has been through driveFormEncode,
    // while the "&fields=" after it stays raw to remain a separate parameter.
    const QString url = call.base + QStringLiteral("/drive/v3/files?q=") + queryAndFields;
    auto searching = DriveHttp::finish(nam.get(DriveHttp::request(url, token, call.stallMs)));
    const DriveReply found = co_await searching;
    if (found.status == 401)
        throw std::runtime_error(DriveUploadService::kSessionExpired);
    co_return found;
}

// Starts the resumable session; its address.
QCoro::Task<QUrl> startDriveSession(QNetworkAccessManager& nam, DriveCall call, QString token, QString driveName,
                                    std::optional<QString> parentId, QString mimeType, qint64 length)
{
    // The shorter limit wins: with the default 60000 ms stall time-out, this small request gets
    // 30000 ms, while the PUT that follows keeps the full 60000.
    QNetworkRequest request = DriveHttp::request(
        call.base + QStringLiteral("/upload/drive/v3/files?uploadType=resumable&fields=id,name,webViewLink"), token,
        std::min(call.stallMs, int(DriveUploadService::kUploadConnectMs)));
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    request.setRawHeader("X-Upload-Content-Type", mimeType.toUtf8());
    // Announces the size of the coming PUT, so it has to be the same `length` that sendDriveFile
    // puts in its Content-Length.
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(length));
    Json meta{{"name", driveName.toStdString()}};
    if (parentId && !parentId->isEmpty())
        meta["parents"] = Json::array({parentId->toStdString()});
    auto waiting = DriveHttp::finish(nam.post(request, QByteArray::fromStdString(meta.dump())));
    const DriveReply reply = co_await waiting;
    if (reply.status == 401)
        throw std::runtime_error(DriveUploadService::kSessionExpired);
    if (reply.status != 200)
        throw driveError(QStringLiteral("Upload could not start (%1): %2"), reply.status, reply.body);
    if (reply.location.isEmpty())
        throw std::runtime_error("No upload session URL returned");
    // The address arrives encoded and is taken as it is, so its query reaches the server
    // unchanged. One without a host, such as a bare path, fails the comparison below and is
    // refused.
    const QUrl session = QUrl::fromEncoded(reply.location);
    // The file goes only to the API host the token was sent to.
    if (!session.isValid() || !driveSameHost(session, QUrl(call.base)))
        throw std::runtime_error("Upload could not start: the upload session is not on the Drive host");
    co_return session;
}

// Streams the file to the session; the reply. A cancel is noticed at each chunk and,
// while the wire is quiet, by a short poll; either aborts the request.
QCoro::Task<DriveReply> sendDriveFile(QNetworkAccessManager& nam, QUrl session, QString localPath, QString mimeType,
                                      qint64 length, int stallMs, DriveUploadService::Progress progress,
                                      DriveUploadService::CancelTest isCancelled)
{
    // The network manager reads from this device while it sends, so the file must stay open until
    // the reply has finished. The coroutine owns it across the wait.
    auto file = std::make_unique<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("File not found");
    // No bearer token is set on this request; the session address itself identifies the upload.
    QNetworkRequest request(session);
    request.setHeader(QNetworkRequest::ContentTypeHeader, mimeType.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    request.setTransferTimeout(stallMs);
    QNetworkReply* reply = nam.put(request, file.get());
    auto cancelled = std::make_shared<bool>(false);
    // Runs from both the progress signal and the timer. The flag makes it act once, and is set
    // before abort() because aborting signals the finish, which can resume the coroutine below
    // before abort() returns. True means that this very call cancelled.
    auto cancelNow = [reply, cancelled, isCancelled] {
        if (*cancelled || !isCancelled || !isCancelled())
            return false;
        *cancelled = true;
        reply->abort();
        return true;
    };
    // The share is taken of the file's size, not of the reported total: 50 bytes sent of 200
    // report 0.25. An empty file reports no progress, which also avoids dividing by zero.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [cancelNow, progress, length](qint64 sent, qint64 total) {
        // The last report of a finished upload is (0, 0): not a total.
        if (total <= 0 || cancelNow())
            return;
        if (length > 0 && progress)
            progress(double(sent) / double(length));
    });
    if (isCancelled) {
        // As a child of the reply, the timer goes away with it. At 200 ms it notices a cancel even
        // when a stalled connection gives no progress signals.
        auto* poll = new QTimer(reply);
        QObject::connect(poll, &QTimer::timeout, reply, cancelNow);
        poll->start(200);
    }
    std::optional<DriveReply> out;
    std::exception_ptr failure;
    // An abort makes finish raise a network failure. Holding that back until the flag has been
    // tested lets the caller see "upload_cancelled" instead; without a cancel the failure is
    // raised again unchanged.
    try {
        auto waiting = DriveHttp::finish(reply);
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
    auto basing = DriveHttp::apiBase();
    co_return co_await basing;
}

QString DriveUploadService::webFileLink(const QString& id)
{
    return DriveHttp::web(QStringLiteral("/file/d/%1/view").arg(id));
}

QString DriveUploadService::webFolderLink(const QString& id)
{
    return DriveHttp::web(QStringLiteral("/drive/folders/%1").arg(id));
}

QString DriveUploadService::folderQuery(const QString& name, const QString& parent)
{
    return driveFormEncode(QStringLiteral("mimeType='application/vnd.google-apps.folder' and name='%1' and '%2' in parents "
                                          "and trashed=false")
                               .arg(driveQuoted(name), parent));
}

QString DriveUploadService::fileQuery(const QString& name, const QString& parent)
{
    return driveFormEncode(
        QStringLiteral("name='%1' and '%2' in parents and trashed=false").arg(driveQuoted(name), driveQuoted(parent)));
}

// " a/b\c " becomes "a-b-c". Trimming comes first, so a title of blanks takes the fallback, and
// the cut applies to the fallback too.
QString DriveUploadService::cleanFolderTitle(const QString& title, const QString& fallback, int maxUnits)
{
    QString clean = title.trimmed();
    clean.replace(QLatin1Char('\\'), QLatin1Char('-'));
    clean.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (clean.isEmpty())
        clean = fallback;
    return clean.left(maxUnits);
}

// The catch covers settings, transport and parsing alike, so a caller has a single "unknown" case
// to handle. It must not be read as "no space", which is 0.
QCoro::Task<std::optional<qint64>> DriveUploadService::freeSpaceBytes(QString token)
{
    try {
        auto settings = driveCallSettings();
        const DriveCall call = co_await settings;
        QNetworkAccessManager nam;
        auto waiting = DriveHttp::finish(nam.get(DriveHttp::request(call.base + QStringLiteral("/drive/v3/about?fields=storageQuota"),
                                                                    token, std::min(call.stallMs, int(kFreeSpaceConnectMs)))));
        const DriveReply reply = co_await waiting;
        const Json doc = driveJsonOf(reply.body);
        if (reply.status != 200 || !doc.is_object() || !doc.contains("storageQuota") || !doc["storageQuota"].is_object())
            co_return std::nullopt;
        const Json& quota = doc["storageQuota"];
        // An account whose quota names no limit gives none, as there is nothing to subtract from.
        const auto limit = quota.contains("limit") ? driveWholeNumber(quota["limit"]) : std::nullopt;
        const auto usage = quota.contains("usage") ? driveWholeNumber(quota["usage"]) : std::nullopt;
        if (!limit || !usage)
            co_return std::nullopt;
        // Usage may exceed the limit: 100 minus 120 gives 0, not -20.
        co_return std::max<qint64>(0, *limit - *usage);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Searches first and creates only when no usable match comes back, so repeated calls with the same
// name settle on the existing folder.
QCoro::Task<QString> DriveUploadService::ensureFolder(QString token, QString name, std::optional<QString> parentId)
{
    const QString parent = parentId && !parentId->isEmpty() ? *parentId : QStringLiteral("root");
    auto settings = driveCallSettings();
    const DriveCall call = co_await settings;
    QNetworkAccessManager nam;
    // Drive allows several folders of one name under the same parent; one is enough here, hence
    // the page size of 1.
    auto searching = searchDrive(nam, call, token, folderQuery(name, parent) + QStringLiteral("&fields=files(id,name)&pageSize=1"));
    const DriveReply found = co_await searching;
    const Json doc = driveJsonOf(found.body);
    // Each test guards the lookup after it: an empty list or an entry without an id leads to
    // creation rather than to a bad access.
    if (found.status == 200 && doc.is_object() && doc.contains("files") && doc["files"].is_array() && !doc["files"].empty()
        && doc["files"][0].is_object() && doc["files"][0].contains("id"))
        co_return driveIdText(doc["files"][0]["id"]);
    auto creating = createDriveFolder(nam, call, token, name, parent);
    co_return co_await creating;
}

// Each level's id is the parent of the next, so the three calls have to run one after another. A
// failure at any level raises and leaves the folders made so far in place.
QCoro::Task<QString> DriveUploadService::ensureReportFolder(QString token, QString date, qint64 reportId)
{
    auto top = ensureFolder(token, QStringLiteral("News Reports"), std::nullopt);
    const QString news = co_await top;
    auto day = ensureFolder(token, date, news);
    const QString dated = co_await day;
    auto report = ensureFolder(token, QStringLiteral("report_%1").arg(reportId), dated);
    co_return co_await report;
}

QCoro::Task<QString> DriveUploadService::ensureProjectUploadFolder(QString token, QString date, qint64 reportId, QString title)
{
    auto top = ensureFolder(token, QStringLiteral("Project Uploads"), std::nullopt);
    const QString uploads = co_await top;
    auto day = ensureFolder(token, date, uploads);
    const QString dated = co_await day;
    // The title is cut before the id is added, so the id always survives: a 150-unit title with
    // report 42 gives 100 units plus "_42".
    const QString name = cleanFolderTitle(title, QStringLiteral("project"), 100) + QStringLiteral("_%1").arg(reportId);
    auto project = ensureFolder(token, name, dated);
    co_return co_await project;
}

QCoro::Task<QString> DriveUploadService::ensureRawReportFolder(QString token, QString date, qint64 rawReportId, QString title)
{
    const QString raw = QStringLiteral("raw_%1").arg(rawReportId);
    auto top = ensureFolder(token, QStringLiteral("Raw Reports"), std::nullopt);
    const QString reports = co_await top;
    auto day = ensureFolder(token, date, reports);
    const QString dated = co_await day;
    auto report = ensureFolder(token, raw, dated);
    const QString reportFolder = co_await report;
    // "raw_<id>" serves as the folder above and as the fallback title, so a blank title for report
    // 7 ends in raw_7/raw_7.
    auto titled = ensureFolder(token, cleanFolderTitle(title, raw, 120), reportFolder);
    co_return co_await titled;
}

QCoro::Task<DriveUploadResult> DriveUploadService::uploadFile(QString token, QString driveName, QString localPath,
                                                              Progress progress, std::optional<QString> parentId,
                                                              CancelTest isCancelled, QString mimeType)
{
    // Tested here, between the two requests and during the PUT, so a cancel made early costs no
    // request. The raised text is the same in all three places.
    if (isCancelled && isCancelled())
        throw std::runtime_error(kCancelled);
    const QFileInfo info(localPath);
    if (!info.isFile())
        throw std::runtime_error("File not found");
    // This one measurement serves the session request, the Content-Length, the progress share and
    // the size in the result.
    const qint64 length = info.size();
    auto settings = driveCallSettings();
    const DriveCall call = co_await settings;
    QNetworkAccessManager nam;
    auto starting = startDriveSession(nam, call, token, driveName, parentId, mimeType, length);
    const QUrl session = co_await starting;
    // A cancel made while the session was being opened stops here, before the file is opened.
    if (isCancelled && isCancelled())
        throw std::runtime_error(kCancelled);
    auto sending = sendDriveFile(nam, session, localPath, mimeType, length, call.stallMs, progress, isCancelled);
    const DriveReply sent = co_await sending;
    if (sent.status != 200 && sent.status != 201)
        throw driveError(QStringLiteral("Upload failed (%1): %2"), sent.status, sent.body);
    const Json doc = driveJsonOf(sent.body);
    if (!doc.is_object())
        throw std::runtime_error("Upload failed: the reply was not understood");
    DriveUploadResult result;
    result.size = length;
    // An empty or null id is treated as missing, so no link is built from it. A successful upload
    // can therefore still come back without an id or a link.
    if (doc.contains("id") && !driveIdText(doc["id"]).isEmpty())
        result.id = driveIdText(doc["id"]);
    if (doc.contains("webViewLink") && !driveIdText(doc["webViewLink"]).isEmpty())
        result.webViewLink = driveIdText(doc["webViewLink"]);
    else if (result.id)
        result.webViewLink = webFileLink(*result.id);
    co_return result;
}

QCoro::Task<QString> DriveUploadService::uploadText(QString token, QString text, std::optional<QString> parentId)
{
    static const QByteArray boundary = "tarnwickRawScriptBoundary1723";
    Json meta{{"name", "script.txt"}};
    if (parentId && !parentId->isEmpty())
        meta["parents"] = Json::array({parentId->toStdString()});
    // Two parts in a fixed order, metadata and then content. Each begins with "--" and the
    // boundary, a blank line ends its headers, and the final boundary carries a trailing "--".
    const QByteArray body = "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
        + QByteArray::fromStdString(meta.dump()) + "\r\n--" + boundary
        + "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + text.toUtf8() + "\r\n--" + boundary + "--";
    auto settings = driveCallSettings();
    const DriveCall call = co_await settings;
    QNetworkAccessManager nam;
    QNetworkRequest request =
        DriveHttp::request(call.base + QStringLiteral("/upload/drive/v3/files?uploadType=multipart&fields=id"), token, call.stallMs);
    request.setRawHeader("Content-Type", "multipart/related; boundary=" + boundary);
    // Counted on the encoded body, in bytes: an "é" in the text adds two.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto waiting = DriveHttp::finish(nam.post(request, body));
    const DriveReply reply = co_await waiting;
    const Json doc = driveJsonOf(reply.body);
    if ((reply.status == 200 || reply.status == 201) && doc.is_object() && doc.contains("id"))
        co_return driveIdText(doc["id"]);
    throw driveError(QStringLiteral("Script upload failed (%1): %2"), reply.status, reply.body);
}

QCoro::Task<std::vector<DriveFileMatch>> DriveUploadService::findFilesInFolder(QString token, QString name, QString folderId)
{
    // An empty id means the top of the user's Drive, as it does in ensureFolder.
    const QString parent = folderId.isEmpty() ? QStringLiteral("root") : folderId;
    auto settings = driveCallSettings();
    const DriveCall call = co_await settings;
    QNetworkAccessManager nam;
    auto searching = searchDrive(nam, call, token, fileQuery(name, parent) + QStringLiteral("&fields=files(id,name,size)"));
    const DriveReply found = co_await searching;
    const Json doc = driveJsonOf(found.body);
    // An empty "files" list passes and gives an empty result; only a failed or unreadable answer
    // raises.
    if (found.status != 200 || !doc.is_object() || !doc.contains("files") || !doc["files"].is_array())
        throw driveError(QStringLiteral("Could not check the folder (%1): %2"), found.status, found.body);
    std::vector<DriveFileMatch> matches;
    for (const Json& file : doc["files"]) {
        // Drive's name match is exact already; a stand-in answering loosely changes nothing.
        if (!file.is_object() || !file.contains("id") || driveIdText(file.value("name", Json())) != name)
            continue;
        DriveFileMatch match{driveIdText(file["id"]), std::nullopt};
        // A size that is absent or not a whole number stays none, so callers can tell it from a
        // file of 0 bytes.
        if (file.contains("size"))
            match.size = driveWholeNumber(file["size"]);
        matches.push_back(match);
    }
    co_return matches;
}

QCoro::Task<bool> DriveUploadService::deleteFile(QString token, QString fileId)
{
    // With an empty id the request would address the files collection itself instead of one file.
    if (fileId.isEmpty())
        co_return true;
    auto deleting = DriveHttp::deleteFile(token, fileId, kUploadConnectMs);
    co_return co_await deleting;
}
