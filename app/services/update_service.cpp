/*
 * Asks the server for a newer version, downloads its package into the cache folder and hands it to
 * the system to install. checkForUpdate yields the reply object, checksumOf reads the digest from
 * it, and downloadPackage takes address and digest and returns the path that
 * launchInstallerAndExit starts. A package keeps the ending ".part" until size, digest and disk
 * writes have been checked, so the final name stands for a complete file. Network, file and start
 * failures end in a console line plus a null offer, a dialog sentence or false. The calls share no
 * state but the Seams record, whose defaults give the production behaviour.
 */
#include "app/services/update_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <array>

#include "app/config/env.h"
#include "app/config/reseller_registry.h"
#include "app/utils/app_dirs.h"
#include "app/services/api_service.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"
#include "platform/paths.h"

namespace {

// An empty function means the real thing: QProcess::startDetached for the launcher,
// QCoreApplication::exit for the exit. resetForTesting assigns a fresh record, so a new field
// needs a default that suits production.
struct Seams {
    UpdateService::Launcher launcher;
    std::function<void(int)> exit;
    bool loopbackHttp = false;
    int checkTimeoutMs = UpdateService::kCheckTimeoutMs;
};

// A function-local static is made at first use, so it does not depend on the order in which source
// files initialise their globals.
Seams& seams()
{
    static Seams s;
    return s;
}

QString editionKey()
{
    // The key comes as pointer and length; passing the size means no terminating zero is relied
    // on.
    const auto key = ResellerRegistry::current().key;
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// One version text as its first three numbers; a part that is no integer counts as 0.
std::array<long long, 3> versionParts(const QString& text)
{
    // Missing parts stay 0, so "1.2" equals "1.2.0", and anything after a third dot is ignored.
    // "2.5-beta.1" gives 2, 0, 1, because "5-beta" is no integer.
    std::array<long long, 3> out{0, 0, 0};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const long long v = parts[i].trimmed().toLongLong(&ok);
        // A number too large for long long also clears ok and counts as 0.
        out[size_t(i)] = ok ? v : 0;
    }
    return out;
}

// A string is taken by content because dump() would keep its quotes: "2.1" with quotes would split
// into two parts that are no integers and read as 0.0. A JSON number 2.1 still gives usable text
// through dump().
QString textForm(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// Needs a host and https. The http exception compares the host as text, so "localhost" is refused
// even when the test seam is on.
bool allowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return seams().loopbackHttp && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

// A network manager for one request, gone with the request.
QNetworkAccessManager* oneShotManager()
{
    // The parent is a backstop: the application deletes the manager at its end if a coroutine does
    // not get as far as its own deleteLater.
    auto* nam = new QNetworkAccessManager(QCoreApplication::instance());
    // Callers read status, body and error after the reply has finished, so the manager must not
    // delete it; they call deleteLater themselves.
    nam->setAutoDeleteReplies(false);
    return nam;
}

// Removes the package and its partial file; a failed delete is ignored.
void removePackage(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".part"));
}

// Streams the reply into `part`, hashing as it goes. Empty text on success, else the
// reason for the console.
struct StreamResult {
    // The first reason set is kept, since later checks run only while this is empty. Otherwise the
    // error caused by our own abort would hide the real cause.
    QString failure;
    // Lower-case hex text, not the raw digest, so it compares directly with what checksumOf
    // returns.
    QByteArray sha256;
    qint64 bytes = 0;
};

// Header and data signals run the two lambdas while the coroutine waits for the end of the reply.
// The lambdas refer to locals of this coroutine, so the connections are cut before it returns. The
// reply and the open file belong to the caller and must outlive the task.
QCoro::Task<StreamResult> streamInto(QNetworkReply* reply, QFile* part, UpdateService::Progress progress)
{
    StreamResult r;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool started = false;
    bool statusBad = false;
    bool writeFailed = false;
    qint64 expected = 0;

    QTimer startLimit;
    startLimit.setSingleShot(true);
    // Limits the wait for the final status line, 900,000 ms or 15 minutes. Once onHeaders stops
    // it, this function sets no limit on the transfer itself.
    QObject::connect(&startLimit, &QTimer::timeout, reply, [reply] {
        // Queued, so that the abort and the signals it emits do not run inside the handler that
        // asked for it.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    startLimit.start(UpdateService::kDownloadStartTimeoutMs);

    auto onHeaders = [&] {
        if (started)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // `started` stays false here, so the start limit keeps running across redirects.
        if (status >= 300 && status < 400)
            return; // a redirect, which the manager follows
        started = true;
        startLimit.stop();
        // A reply that ended without any HTTP status gives 0, so a failed connection is reported
        // as "status 0".
        if (status < 200 || status > 299) {
            statusBad = true;
            r.failure = QStringLiteral("status %1").arg(status);
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        // Without a Content-Length this is 0, and the test in onData then leaves progress out
        // instead of dividing by zero.
        expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    };
    auto onData = [&] {
        // The status must be judged before body bytes reach the file; `started` makes a repeated
        // call return at once.
        onHeaders();
        if (statusBad || writeFailed)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // A short write counts as a failure too. Hash and byte count follow the write, so both
        // describe what the file was given.
        if (part->write(chunk) != chunk.size()) {
            writeFailed = true;
            r.failure = QStringLiteral("cannot write ") + part->fileName() + QStringLiteral(": ") + part->errorString();
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        hash.addData(chunk);
        r.bytes += chunk.size();
        if (expected > 0 && progress)
            progress(double(r.bytes) / double(expected));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onHeaders);
    QObject::connect(reply, &QIODevice::readyRead, reply, onData);

    // A reply that is already finished would not send the signal again, and the wait would not
    // end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    startLimit.stop();
    // After this no signal of the reply can call the lambdas, so the direct onData call below is
    // the last one.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    onData(); // whatever arrived with the end
    // `started` is still false when the last status seen was a 3xx that led nowhere.
    if (r.failure.isEmpty() && !started)
        r.failure = QStringLiteral("no reply: ") + reply->errorString();
    // Catches a connection that broke after a good status: bytes arrived, but not the whole
    // package.
    if (r.failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        r.failure = reply->errorString();
    r.sha256 = hash.result().toHex();
    co_return r;
}

} // namespace

// ---- the check ------------------------------------------------------------------------

std::vector<std::pair<QByteArray, QByteArray>> UpdateService::headers()
{
    return {{QByteArrayLiteral("X-Reseller-Id"), editionKey().toUtf8()}};
}

bool UpdateService::isNewer(const QString& offered)
{
    return isNewer(offered, ApiService::appVersion());
}

// The first part that differs decides. 2.10.0 is newer than 2.9.5 because 10 and 9 are compared as
// numbers, where text order would say the opposite. Equal versions are not newer, so the installed
// version is not offered again.
bool UpdateService::isNewer(const QString& offered, const QString& current)
{
    const auto a = versionParts(offered);
    const auto b = versionParts(current);
    for (size_t i = 0; i < 3; ++i)
        if (a[i] != b[i])
            return a[i] > b[i];
    return false;
}

QCoro::Task<UpdateService::Offer> UpdateService::checkForUpdate()
{
    const QString url = Env::apiBase() + QStringLiteral("/index.php/app_version?platform=linux");
    qDebug().noquote() << "[UPDATE] GET" << url + QStringLiteral("  reseller=") + editionKey();
    QNetworkAccessManager* nam = oneShotManager();
    // Stays null when something throws before the request is sent, which the clean-up at the end
    // tests for.
    QPointer<QNetworkReply> reply;
    try {
        QNetworkRequest req{QUrl(url)};
        for (const auto& [name, value] : headers())
            req.setRawHeader(name, value);
        reply = nam->get(req);
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        // Our abort and a network failure both arrive as a finished reply; the flag tells them
        // apart for the message.
        QObject::connect(&limit, &QTimer::timeout, reply, [&timedOut, r = reply.data()] {
            timedOut = true;
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        limit.start(seams().checkTimeoutMs);
        if (!reply->isFinished())
            co_await qCoro(reply.data(), &QNetworkReply::finished);
        limit.stop();
        if (timedOut)
            throw std::runtime_error("time-out after " + std::to_string(seams().checkTimeoutMs) + " ms");
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer came. Any other status but 200 is an answer without
        // an offer and ends quietly below.
        if (status == 0)
            throw std::runtime_error(reply->errorString().toStdString());
        const QByteArray body = reply->readAll();
        qDebug().noquote() << QStringLiteral("[UPDATE %1]").arg(status) << QString::fromUtf8(body);
        // A throw further down, for instance on bad JSON, reaches the clean-up at the end and
        // calls deleteLater a second time, which Qt allows. No wait may be put in between, or both
        // objects would be gone by then.
        reply->deleteLater();
        nam->deleteLater();
        if (status != 200)
            co_return Offer();
        JsonReadFailure failure;
        std::optional<Json> read = readJson(body, kJsonReplyCap, &failure);
        if (!read)
            throw std::runtime_error("the reply is " + failure.reason.toStdString());
        Json parsed = std::move(*read);
        if (!parsed.is_object())
            throw std::runtime_error("the reply is no JSON object");
        // A missing field, or one that is no boolean, counts as no update.
        auto has = parsed.find("has_update");
        if (has == parsed.end() || !has->is_boolean() || !has->get<bool>())
            co_return Offer();
        // A missing version gives empty text, which reads as 0.0.0. The server's yes is therefore
        // not enough: the version must also be above the running one.
        auto version = parsed.find("version");
        const QString offered = version == parsed.end() ? QString() : textForm(*version);
        if (!isNewer(offered))
            co_return Offer();
        co_return std::make_shared<const Json>(std::move(parsed));
    } catch (const std::exception& e) {
        qDebug().noquote() << "UpdateService.checkForUpdate:" << e.what();
    }
    if (reply)
        reply->deleteLater();
    nam->deleteLater();
    co_return Offer();
}

// ---- the download ---------------------------------------------------------------------

std::optional<QString> UpdateService::packagePath(const QString& url)
{
    // Looks at the path alone: "/app.deb?x=1" counts as a .deb, "/get?f=app.deb" does not. The
    // stored name takes nothing else from the address, and the suffix comes from the literals
    // here, so "APP.DEB" is stored as ".deb", which installCommand compares with case.
    const QString path = QUrl(url).path();
    QString suffix;
    if (path.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        suffix = QStringLiteral(".deb");
    else if (path.endsWith(QLatin1String(".AppImage"), Qt::CaseInsensitive))
        suffix = QStringLiteral(".AppImage");
    else
        return std::nullopt;
    return AppDirs::cache() + QLatin1Char('/') + SettingsService::charactersFolderName() + QStringLiteral("_Setup") + suffix;
}

std::optional<QString> UpdateService::checksumOf(const Json& offer)
{
    auto it = offer.find("sha256");
    if (it == offer.end() || !it->is_string())
        return std::nullopt;
    // Lower case is needed because the computed digest is lower-case hex and the two are compared
    // as text.
    const QString value = QString::fromStdString(it->get<std::string>()).trimmed().toLower();
    if (value.size() != 64)
        return std::nullopt;
    for (QChar c : value)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    return value;
}

// The guards run from cheap to costly, and no file is touched until kind, address and private
// folder are settled. After the transfer, each check runs only while `failure` is empty, so the
// console gets the first reason and the dialog one general sentence.
QCoro::Task<UpdateService::Download> UpdateService::downloadPackage(QString url, std::optional<QString> sha256,
                                                                   Progress progress)
{
    const Download failed{std::nullopt, QString::fromLatin1(kDownloadFailed)};
    const std::optional<QString> target = packagePath(url);
    if (!target) {
        qDebug().noquote() << "UpdateService.downloadInstaller: no installable package at" << url;
        co_return Download{std::nullopt, QString::fromLatin1(kUnsupportedPackage)};
    }
    if (!allowedAddress(QUrl(url))) {
        qDebug().noquote() << "UpdateService.downloadInstaller: refused address" << url;
        co_return failed;
    }
    std::string why;
    if (platform::privateTempDir(platform::editionKey(), &why).empty()) {
        qDebug().noquote() << "UpdateService.downloadInstaller:" << QString::fromStdString(why);
        co_return failed;
    }
    // QFile::rename does not overwrite, so a package left from an earlier download would make the
    // last step fail.
    removePackage(*target);

    const QString partPath = *target + QStringLiteral(".part");
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "UpdateService.downloadInstaller: cannot write" << partPath << part.errorString();
        co_return failed;
    }
    QNetworkAccessManager* nam = oneShotManager();
    // Redirects stay on https (a loopback test server aside).
    nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nam->get(QNetworkRequest(QUrl(url)));
    // Without a bound the network thread keeps filling the reply while the disk and the
    // hash take their time: a 1 GiB package then sat in memory nearly whole.
    reply->setReadBufferSize(kDownloadReadBufferBytes);
    // A QCoro task starts at once, so the handlers are connected before control goes back to the
    // event loop and no signal is missed.
    QCoro::Task<StreamResult> streaming = streamInto(reply, &part, std::move(progress));
    const StreamResult r = co_await std::move(streaming);
    reply->deleteLater();
    nam->deleteLater();
    // Bytes still in the file's buffer reach the disk here. A full disk may show only now, after
    // write() has reported success.
    const bool flushed = part.flush();
    part.close();

    QString failure = r.failure;
    if (failure.isEmpty() && !flushed)
        failure = QStringLiteral("cannot write ") + partPath;
    // The bound itself is refused: 50,000 bytes fail, 50,001 pass.
    if (failure.isEmpty() && r.bytes <= kMinimumPackageBytes)
        failure = QStringLiteral("only %1 bytes").arg(r.bytes);
    // Without a digest from the caller this comparison is skipped.
    if (failure.isEmpty() && sha256 && QString::fromLatin1(r.sha256) != *sha256)
        failure = QStringLiteral("checksum mismatch");
    // Renaming comes last, so a file under the final name has passed the checks above.
    if (failure.isEmpty() && !QFile::rename(partPath, *target))
        failure = QStringLiteral("cannot rename ") + partPath;
    if (!failure.isEmpty()) {
        qDebug().noquote() << "UpdateService.downloadInstaller:" << failure;
        removePackage(*target);
        co_return failed;
    }
    co_return Download{*target, QString()};
}

// ---- the hand-off ---------------------------------------------------------------------

std::pair<QString, QStringList> UpdateService::installCommand(const QString& path)
{
    // apt-get takes an argument with a slash as a local file and one without as a package name, so
    // the path must be absolute.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.endsWith(QLatin1String(".deb")))
        return {QStringLiteral("pkexec"), {QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("-y"), absolute}};
    return {absolute, {}};
}

bool UpdateService::launchInstallerAndExit(const QString& path)
{
    const auto [program, arguments] = installCommand(path);
    // The program equals the package path only for an AppImage, which needs its executable bits
    // (0755) before it can start. For a .deb the program is pkexec and the file mode stays as it
    // is.
    if (program == QFileInfo(path).absoluteFilePath()) {
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        if (!QFile::setPermissions(program, mode)) {
            qDebug().noquote() << "UpdateService.launchInstallerAndExit: cannot make" << program << "executable";
            return false;
        }
    }
    const bool started = seams().launcher ? seams().launcher(program, arguments) : QProcess::startDetached(program, arguments);
    // Returning before the exit keeps the application running, so the caller can still report the
    // refusal.
    if (!started) {
        qDebug().noquote() << "UpdateService.launchInstallerAndExit: the start of" << program << "was refused";
        return false;
    }
    // QCoreApplication::exit only tells the event loop to end, so this function still returns true
    // to its caller.
    if (seams().exit)
        seams().exit(0);
    else
        QCoreApplication::exit(0);
    return true;
}

// ---- test seams -----------------------------------------------------------------------

void UpdateService::setLauncherForTesting(Launcher launcher)
{
    seams().launcher = std::move(launcher);
}

void UpdateService::setExitForTesting(std::function<void(int)> exit)
{
    seams().exit = std::move(exit);
}

void UpdateService::setAllowLoopbackHttpForTesting(bool allow)
{
    seams().loopbackHttp = allow;
}

void UpdateService::setCheckTimeoutForTesting(int ms)
{
    seams().checkTimeoutMs = ms;
}

void UpdateService::resetForTesting()
{
    seams() = Seams{};
}
