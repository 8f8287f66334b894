/*
 * Keeps the one signed-in session of the process: the token lives in the API client and a sealed
 * file, the user object in memory and a cache file with a sealed digest. At start init reads the
 * token and asks the server who the user is; if that yields no user, it may fall back to the
 * cached one within a limited time. Login and registration meet in signIn, which stores the token,
 * sets the user and writes the cache, in that order. Apart from the test reset, the user changes
 * through setUser, which sends the signals. Both sign-outs clear the files, run the hooks and then
 * drop the user.
 */
#include "app/services/auth_service.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <unistd.h>

#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/device_id_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/navigator_key.h"
#include "app/services/secret_store.h"
#include "app/services/storage_health_service.h"
#include "app/utils/atomic_json_file.h"

using endpoint::statusTrue;

namespace {

using Json = AuthService::Json;

// Never change: every stored cache would be refused once.
constexpr char kCacheTagPrefix[] = "TWUC1|";

// Writes local time without a zone suffix, and parseIso reads such text back as local time.
// Changing one side alone would shift the stored times by the zone offset.
QString isoLocal(const QDateTime& time)
{
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

// Returns an invalid time when neither form fits, so callers have to test isValid before they
// compare.
QDateTime parseIso(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// A missing key and a value that is not a text both give an empty QString, so a damaged document
// cannot make get throw here.
QString textField(const Json& doc, const char* key)
{
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// The digest of everything in the cache document except its tag.
QByteArray cacheDigest(const Json& doc)
{
    // The values are put into an array in a fixed order, and a missing one takes its place as
    // null. Without that placeholder two different documents could yield the same list. Reordering
    // or extending the keys changes each digest, so existing caches would no longer match.
    Json covered = Json::array();
    for (const char* key : {"user", "last_server_contact", "last_launch_time", "cached_at"}) {
        auto it = doc.find(key);
        covered.push_back(it == doc.end() ? Json() : *it);
    }
    // The text must come out the same when writing and when checking, so the dump arguments are
    // part of the format. The replace handler swaps invalid UTF-8 for a substitute character,
    // where the default handler would throw.
    const std::string text = kCacheTagPrefix + covered.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex();
}

// Opens the stored tag and compares it with a digest computed afresh from the document as read. A
// missing tag, one that cannot be opened and one that differs all give false.
bool tagMatches(const Json& doc)
{
    const QString stored = textField(doc, "hash");
    if (stored.isEmpty())
        return false;
    const std::optional<QString> opened = SecretStore::unseal(stored);
    return opened && opened->toLatin1() == cacheDigest(doc);
}

void console(const QString& line)
{
    qInfo().noquote() << line;
}

// Replaces the token file as a whole: QSaveFile writes to a temporary file, and the old token
// stays until commit succeeds. Each failure returns false with a reason in error, which must not
// be null.
bool writeSealedToken(const QString& path, const QString& token, QString* error)
{
    const std::optional<QByteArray> sealed = SecretStore::sealBytes(token.toUtf8());
    if (!sealed) {
        *error = QStringLiteral("the token could not be protected");
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // The rights are narrowed to the owner before the first byte is written, so the content does
    // not spend a moment in a file with wider rights.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write, a failed flush or a failed fsync each count as failure. flush has to come
    // before fsync, because it moves the bytes from Qt's buffer to the system, and fsync can only
    // push to disk what has arrived there.
    if (file.write(*sealed) != sealed->size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Returns a constant snapshot, or null when the reply holds no user object. Holders can keep it
// across a wait, since a later user replaces the pointer and does not alter the object.
std::shared_ptr<const Json> userObjectOf(const Json& reply)
{
    auto it = reply.find("user");
    if (it == reply.end() || !it->is_object())
        return nullptr;
    return std::make_shared<const Json>(*it);
}

} // namespace

AuthService& AuthService::instance()
{
    // Never destroyed: a QObject must not outlive the application object's teardown.
    static AuthService* service = new AuthService;
    return *service;
}

AuthService::AuthService()
{
    installClientCallbacks();
}

NavigatorKey& AuthService::navigatorKey()
{
    static NavigatorKey key;
    return key;
}

QString AuthService::tokenFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_auth_token");
}

QString AuthService::userCacheFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_user_cache.json");
}

// The single source of time for the cache and the offline window, so a clock set by a test governs
// both.
QDateTime AuthService::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

void AuthService::installClientCallbacks()
{
    ApiService& api = ApiService::instance();
    api.setOnUnauthorized([this]() {
        // Set before the sign-out starts, so that init, which may be waiting for this very reply,
        // can tell a 401 from another refusal and does not try the offline cache.
        forcedSignOutDuringInit_ = true;
        // The callback cannot wait, so it starts a coroutine and drops its task. The pointer is a
        // parameter and not a capture, because the lambda object is gone after this statement
        // while parameters live in the coroutine frame. forceLogout has no waiting point of its
        // own, so the sign-out is done when the callback returns.
        [](AuthService* self) -> QCoro::Task<void> {
            try {
                co_await self->forceLogout();
            } catch (const std::exception& e) {
                console(QStringLiteral("forced sign-out failed: ") + QString::fromLocal8Bit(e.what()));
            } catch (...) {
            }
        }(this);
    });
    api.setOnSecurityCodeRequired(&AuthService::askSecurityCode);
}

// Hooks run in the order they were added and stay registered after a sign-out, so adding one again
// for each session would run it several times.
void AuthService::addSignOutHook(std::function<void()> hook)
{
    signOutHooks_.push_back(std::move(hook));
}

void AuthService::runSignOutHooks()
{
    for (const auto& hook : signOutHooks_) {
        // Each hook has its own try block, so one that throws neither stops the following hooks
        // nor the sign-out itself.
        try {
            hook();
        } catch (...) {
        }
    }
}

void AuthService::setUser(std::shared_ptr<const Json> user)
{
    // Both the user and the blocked flag are in place before userChanged goes out, so its
    // listeners see matching values. When the flag changes, agencyBlockedChanged is sent first.
    user_ = std::move(user);
    syncAgencyBlocked();
    emit userChanged();
}

void AuthService::syncAgencyBlocked()
{
    bool blocked = false;
    if (user_) {
        auto it = user_->find("agency_blocked");
        // Only a real JSON true blocks. A missing key, null or the number 1 counts as not blocked,
        // and so does having no user.
        blocked = it != user_->end() && it->is_boolean() && it->get<bool>();
    }
    // The signal is sent on a change alone, and the new value is stored first so that a listener
    // reading it gets the current state.
    if (blocked != agencyBlocked_) {
        agencyBlocked_ = blocked;
        emit agencyBlockedChanged(blocked);
    }
}

// ---- token file ----------------------------------------------------------------------

std::optional<QString> AuthService::readToken()
{
    try {
        QFile file(tokenFile());
        if (!file.exists())
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly)) {
            console(QStringLiteral("_readToken error: ") + file.errorString());
            return std::nullopt;
        }
        const QByteArray content = file.readAll();
        file.close();
        // A file of nothing but white space counts as no token.
        if (content.trimmed().isEmpty())
            return std::nullopt;
        // The prefix marks a sealed file; anything else is taken as a plain token further down. It
        // must match what SecretStore writes, or sealed bytes would be used as a token.
        if (content.startsWith("TWS1")) {
            const std::optional<QByteArray> plain = SecretStore::unsealBytes(content);
            if (!plain) {
                // Sealed with a key this account no longer has: useless, not a token.
                console(QStringLiteral("_readToken error: the stored token cannot be opened"));
                return std::nullopt;
            }
            const QString token = QString::fromUtf8(*plain).trimmed();
            return token.isEmpty() ? std::nullopt : std::optional<QString>(token);
        }
        // A plain token of an older version: take it and store it protected at once.
        const QString token = QString::fromUtf8(content).trimmed();
        // A failed rewrite is just logged. The plain token is still returned, and the next start
        // tries to protect it again.
        QString error;
        if (!writeSealedToken(tokenFile(), token, &error))
            console(QStringLiteral("_readToken error: ") + error);
        return token;
    } catch (const std::exception& e) {
        console(QStringLiteral("_readToken error: ") + QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
}

QCoro::Task<void> AuthService::saveToken(QString token)
{
    // The client gets the token before the file is written, so the running session works even when
    // storing fails.
    ApiService::instance().setToken(token);
    QString error;
    if (writeSealedToken(tokenFile(), token, &error))
        co_return;
    console(QStringLiteral("_saveToken failed: ") + error);
    // After a failed write the storage is repaired, the old file removed and the write tried once
    // more. A second failure is not thrown: it stays in lastError and on the console, and the user
    // has to sign in again after a restart.
    co_await StorageHealthService::autoRepair();
    QFile::remove(tokenFile());
    QString retryError;
    if (writeSealedToken(tokenFile(), token, &retryError)) {
        StorageHealthService::lastError.reset();
    } else {
        StorageHealthService::lastError = retryError;
        console(QStringLiteral("_saveToken retry failed: ") + retryError);
    }
}

void AuthService::clearToken()
{
    // The token leaves memory first, so a file that cannot be removed does not keep the running
    // session signed in. A missing file is not an error.
    ApiService::instance().setToken(std::nullopt);
    QFile file(tokenFile());
    if (file.exists() && !file.remove())
        console(QStringLiteral("_clearToken error: ") + file.errorString());
}

// ---- user cache ------------------------------------------------------------------------

QCoro::Task<void> AuthService::cacheAuthData(Json user, std::optional<QString> serverContact)
{
    try {
        QDir().mkpath(AppDirs::files());
        const QString nowText = isoLocal(now());
        Json doc = Json::object();
        doc["user"] = std::move(user);
        // Without a given contact time the server has just answered, so now is stored. The offline
        // start passes the old time instead; otherwise each offline launch would extend the
        // window.
        doc["last_server_contact"] = (serverContact ? *serverContact : nowText).toStdString();
        doc["last_launch_time"] = nowText.toStdString();
        doc["hash"] = "";
        doc["cached_at"] = nowText.toStdString();
        // The digest must be taken after the four covered fields are set. The tag itself is
        // outside the digest, so storing it afterwards does not spoil the match.
        const std::optional<QString> tag = SecretStore::seal(QString::fromLatin1(cacheDigest(doc)));
        if (!tag)
            throw std::runtime_error("the cache could not be protected");
        doc["hash"] = tag->toStdString();
        const QString path = userCacheFile();
        co_await AtomicJsonFile::write(path, doc);
    } catch (const std::exception& e) {
        // A cache that cannot be written is logged and not reported to the caller, so it does not
        // undo a sign-in; what suffers is a later offline start.
        console(QStringLiteral("_cacheAuthData error: ") + QString::fromLocal8Bit(e.what()));
    }
}

QCoro::Task<bool> AuthService::tryOfflineAuth()
{
    try {
        const QString path = userCacheFile();
        const Json doc = co_await AtomicJsonFile::read(path, AtomicJsonFile::Shape::Object);
        if (!doc.is_object())
            co_return false;
        auto userIt = doc.find("user");
        if (userIt == doc.end() || !userIt->is_object())
            co_return false;
        // Checked before any time in the document is used, because the times decide how long the
        // cache is valid.
        if (!tagMatches(doc)) {
            console(QStringLiteral("Offline auth: hash mismatch — require server"));
            co_return false;
        }
        const QDateTime current = now();
        const QDateTime launch = parseIso(textField(doc, "last_launch_time"));
        // Each offline launch stores its own time, so a stored launch later than now means the
        // clock was set back, which would otherwise stretch the window. Equal times pass.
        if (launch.isValid() && launch > current) {
            console(QStringLiteral("Offline auth: clock moved backwards — require server"));
            serverContactRequired_ = true;
            co_return false;
        }
        const QString contactText = textField(doc, "last_server_contact");
        if (contactText.isEmpty()) {
            console(QStringLiteral("Offline auth: no server contact timestamp — require server"));
            serverContactRequired_ = true;
            co_return false;
        }
        const QDateTime contact = parseIso(contactText);
        if (!contact.isValid()) {
            serverContactRequired_ = true;
            co_return false;
        }
        // Whole hours are counted and the rest is cut off, and the limit itself still passes. With
        // a window of 72 hours, for example, 72 h 59 min counts as 72 and is 3.0 days, which is
        // accepted, while 73 hours is about 3.04 days and refused.
        const qint64 hours = contact.secsTo(current) / 3600;
        const double days = double(hours) / 24.0;
        if (days > kOfflineWindowHours / 24.0) {
            console(QStringLiteral("Offline auth: %1 days since server (max %2) — require server")
                        .arg(days, 0, 'f', 1)
                        .arg(kOfflineWindowHours / 24));
            serverContactRequired_ = true;
            co_return false;
        }
        console(QStringLiteral("Offline auth: OK (%1h remaining of %2d window)")
                    .arg(kOfflineWindowHours - hours)
                    .arg(kOfflineWindowHours / 24));
        setUser(std::make_shared<const Json>(*userIt));
        // The cache is written again to move the launch time forward for the next clock check. The
        // contact time is carried over unchanged, so the window keeps running from the last real
        // answer of the server.
        std::optional<QString> keptContact = contactText;
        co_await cacheAuthData(*userIt, std::move(keptContact));
        co_return true;
    } catch (const std::exception& e) {
        console(QStringLiteral("_tryOfflineAuth error: ") + QString::fromLocal8Bit(e.what()));
        co_return false;
    }
}

void AuthService::clearOfflineCaches()
{
    const QString path = userCacheFile();
    // The neighbours with .bak and .tmp go too, so that no copy of the signed-out user's data
    // stays beside the cache. Files that do not exist are passed over silently.
    for (const QString& p : {path, path + QStringLiteral(".bak"), path + QStringLiteral(".tmp")})
        QFile::remove(p);
}

// ---- session ---------------------------------------------------------------------------

QCoro::Task<bool> AuthService::init()
{
    // A later call reports the current state without asking the server. That also holds while the
    // first call is still waiting, when the answer is false because no user is set yet.
    if (initialized_)
        co_return user_ != nullptr;
    // Set before the first wait, so a second caller cannot start the same check in parallel. Both
    // sign-outs reset it, which lets init run again.
    initialized_ = true;
    serverContactRequired_ = false;
    forcedSignOutDuringInit_ = false;
    installClientCallbacks();

    const std::optional<QString> token = readToken();
    if (!token)
        co_return false;

    ApiService& api = ApiService::instance();
    api.setToken(*token);
    bool tryOffline = false;
    try {
        const Json reply = co_await api.get(QStringLiteral("auth/me"));
        if (statusTrue(reply)) {
            if (auto user = userObjectOf(reply)) {
                setUser(user);
                // The server may hand out a new token with the answer. It replaces the stored one
                // if it is a non-empty text; otherwise the current token stays.
                auto tokenIt = reply.find("token");
                if (tokenIt != reply.end() && tokenIt->is_string() && !tokenIt->get<std::string>().empty())
                {
                    QString renewed = QString::fromStdString(tokenIt->get<std::string>());
                    co_await saveToken(std::move(renewed));
                }
                co_await cacheAuthData(*user);
                co_return true;
            }
        }
        // A 401 signed the user out; any other refusal may be a passing fault of the
        // backend and leaves the sealed offline window open (its own checks decide).
        if (forcedSignOutDuringInit_)
            co_return false;
        tryOffline = true;
    } catch (const std::exception& e) {
        console(QStringLiteral("AuthService.init: server unreachable (%1)").arg(QString::fromLocal8Bit(e.what())));
        // C++ does not allow co_await inside a catch block, so the handler just notes the wish and
        // the offline attempt follows after it.
        tryOffline = true;
    }
    if (tryOffline && co_await tryOfflineAuth())
        co_return true;
    // Neither the server nor the cache confirmed the session, so the token is dropped and the next
    // start needs a sign-in.
    clearToken();
    co_return false;
}

// The reply is returned whether or not the sign-in worked, so the caller can show the refusal. A
// network error passes through as an exception. The device fields are added when an identity is
// available.
QCoro::Task<Json> AuthService::signIn(QString path, Json body)
{
    if (const std::optional<DeviceIdentity> device = co_await DeviceIdService::get()) {
        body["platform"] = device->platform.toStdString();
        body["device_id"] = device->deviceId.toStdString();
    }
    Json reply = co_await ApiService::instance().post(path, body);
    auto tokenIt = reply.find("token");
    // A true status and a non-empty token are both needed. Otherwise the session stays as it was,
    // including a user who is already signed in.
    if (statusTrue(reply) && tokenIt != reply.end() && tokenIt->is_string() && !tokenIt->get<std::string>().empty()) {
        QString token = QString::fromStdString(tokenIt->get<std::string>());
        // The token comes before the user, because listeners of userChanged may send requests at
        // once and need the new token.
        co_await saveToken(std::move(token));
        auto user = userObjectOf(reply);
        // A reply without a user object still gives an empty one, since a null user means signed
        // out throughout this class. It also keeps the dereference in the next step valid.
        setUser(user ? user : std::make_shared<const Json>(Json::object()));
        co_await cacheAuthData(*user_);
        initialized_ = true;
    }
    co_return reply;
}

QCoro::Task<Json> AuthService::login(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    co_return co_await signIn(QStringLiteral("auth/login"), std::move(body));
}

// The arguments are taken by value because a coroutine may outlive its caller's variables while it
// waits. Success signs the new account in directly, by the same way as login.
QCoro::Task<Json> AuthService::registerAccount(QString email, QString name, QString password, QString phone)
{
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["phone"] = phone.toStdString();
    co_return co_await signIn(QStringLiteral("auth/register"), std::move(body));
}

// The hooks run after the token is gone but while the user is still set, so they can read whose
// data to clear but have no token for requests. Going to the login screen is left to the caller.
QCoro::Task<void> AuthService::logout()
{
    clearToken();
    clearOfflineCaches();
    runSignOutHooks();
    setUser(nullptr);
    initialized_ = false;
    serverContactRequired_ = false;
    co_return;
}

QCoro::Task<void> AuthService::forceLogout()
{
    clearToken();
    clearOfflineCaches();
    runSignOutHooks();
    setUser(nullptr);
    initialized_ = false;
    // Comes last, so the login screen opens when the user and the files are already gone. Unlike
    // logout, this path leaves serverContactRequired_ as it is.
    navigatorKey().resetTo(QStringLiteral("/login"));
    co_return;
}

// Updates a user who is already signed in. A refusal or an error is swallowed and keeps the user
// as last known, and a token in the reply is not taken over.
QCoro::Task<void> AuthService::refreshMe()
{
    if (!user_)
        co_return;
    try {
        const Json reply = co_await ApiService::instance().get(QStringLiteral("auth/me"));
        if (statusTrue(reply)) {
            if (auto user = userObjectOf(reply)) {
                setUser(user);
                co_await cacheAuthData(*user);
            }
        }
    } catch (...) {
    }
}

QCoro::Task<Json> AuthService::checkDeviceActive()
{
    co_return co_await ApiService::instance().get(QStringLiteral("auth/device_check"));
}

QCoro::Task<void> AuthService::verifyDeviceOrLogout(QWidget* context)
{
    // The screen may be closed while the request runs. The QPointer then turns null, and the check
    // ends without a dialog or a sign-out.
    QPointer<QWidget> screen(context);
    try {
        const Json reply = co_await instance().checkDeviceActive();
        // Only an explicit active of false ends the session. A missing or oddly typed field, like
        // an error caught below, leaves the user signed in, so a passing fault does not throw
        // anybody out.
        auto active = reply.find("active");
        if (active == reply.end() || !active->is_boolean() || active->get<bool>())
            co_return;
        if (!screen)
            co_return;
        QString message = QStringLiteral(
            "Your account is now active on another device. Please login again to continue.");
        auto msg = reply.find("message");
        if (msg != reply.end() && msg->is_string() && !msg->get<std::string>().empty())
            message = QString::fromStdString(msg->get<std::string>());

        // The dialog belongs to the window and can be deleted with it during the wait, so it is
        // held by a QPointer and tested again afterwards.
        QPointer<QDialog> dialog = new QDialog(screen->window());
        dialog->setObjectName(QStringLiteral("sessionExpiredDialog"));
        dialog->setWindowTitle(QStringLiteral("Session Expired"));
        dialog->setModal(true);
        auto* layout = new QVBoxLayout(dialog);
        auto* header = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(28, 28));
        auto* title = new QLabel(QStringLiteral("Session Expired"));
        title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
        header->addWidget(icon);
        header->addWidget(title, 1);
        layout->addLayout(header);
        auto* text = new QLabel(message);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        layout->addWidget(buttons);
        // open returns at once and the coroutine waits for finished, so no nested event loop is
        // needed as it would be with exec.
        dialog->open();
        co_await qCoro(dialog.data(), &QDialog::finished);
        if (dialog)
            dialog->deleteLater();

        // The result of the dialog is not looked at: closing it in another way signs out as well.
        // The session ends before the login screen is shown.
        co_await instance().logout();
        navigatorKey().resetTo(QStringLiteral("/login"));
    } catch (...) {
    }
}

// Gives the code, or nothing when there is no window to show the dialog on, the dialog is
// destroyed, the user cancels, or the field holds just white space.
QCoro::Task<std::optional<QString>> AuthService::askSecurityCode()
{
    QWidget* host = navigatorKey().currentContext();
    if (!host)
        co_return std::nullopt;
    QPointer<QDialog> dialog = new QDialog(host->window());
    dialog->setObjectName(QStringLiteral("securityCodeDialog"));
    dialog->setWindowTitle(QStringLiteral("Security code"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setText(QStringLiteral("\U0001F512"));
    auto* title = new QLabel(QStringLiteral("Security code"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    header->addWidget(icon);
    header->addWidget(title, 1);
    layout->addLayout(header);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("securityCodeField"));
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    field->setPlaceholderText(QStringLiteral("Enter your security code"));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* go = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    go->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    dialog->open();
    field->setFocus();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // The text is copied out before the dialog is released, because the field is its child and
    // goes with it.
    const QString code = field->text().trimmed();
    dialog->deleteLater();
    if (result != QDialog::Accepted || code.isEmpty())
        co_return std::nullopt;
    co_return code;
}

// ---- test seams --------------------------------------------------------------------------

void AuthService::setClockForTesting(std::function<QDateTime()> clock)
{
    // An empty function brings back the system clock, as now tests for it.
    clock_ = std::move(clock);
}

void AuthService::resetForTesting()
{
    // The members are set directly, so no signal goes out and no hook runs. The token and cache
    // files and the client's token are left alone, so a test has to clear those itself.
    user_.reset();
    agencyBlocked_ = false;
    initialized_ = false;
    serverContactRequired_ = false;
    forcedSignOutDuringInit_ = false;
    clock_ = nullptr;
    signOutHooks_.clear();
    installClientCallbacks();
}
