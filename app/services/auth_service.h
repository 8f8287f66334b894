#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/user_roles.h"

class NavigatorKey;
class QWidget;

// The optional fields of AuthService::updateLocale; only those given are sent.
struct LocaleUpdate {
    std::optional<QString> country;           // "country"
    std::optional<QString> countryCode;       // "country_code"
    std::optional<QString> stateName;         // "profile_state_name"
    std::optional<QString> stateCode;         // "profile_state_code"
    std::optional<QString> preferredLanguage; // "preferred_language"
    std::optional<QString> profession;        // "profession"
    std::shared_ptr<const nlohmann::ordered_json> postPlatforms; // "post_platforms", as given (text or list)
    std::optional<QString> channelName;       // "channel_name"
    std::optional<QString> socialYoutube;     // "social_youtube"
    std::optional<QString> socialFacebook;    // "social_facebook"
    std::optional<QString> socialOther;       // "social_other"
};

// The session of the signed-in user.
//
// Files under AppDirs::files():
//   "tarnwick_auth_token"       the token, sealed with SecretStore (a plain token left by
//                               an older version is read once and rewritten sealed)
//   "tarnwick_user_cache.json"  the user cache for the offline window, through
//                               AtomicJsonFile: {"user", "last_server_contact",
//                               "last_launch_time", "hash", "cached_at"}. "hash" is a
//                               sealed digest of everything else in the document, so any
//                               edit (times, role, rights) is refused.
//
// init() restores the session: GET "auth/me" with the stored token; when no reply
// arrives (or the server fails with 5xx) the user cache may sign in offline for 48 h
// after the last successful contact. A 401 anywhere signs out (forced sign-out: token
// and caches gone, route "/login"). UI thread only.
class AuthService : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kOfflineWindowHours = 48;

    static AuthService& instance();

    // ---- session ----
    QCoro::Task<bool> init();
    QCoro::Task<Json> login(QString email, QString password);
    QCoro::Task<Json> registerAccount(QString email, QString name, QString password, QString phone);
    QCoro::Task<void> logout();
    QCoro::Task<void> refreshMe(); // never fails
    QCoro::Task<Json> checkDeviceActive();
    // Signs out with the "Session Expired" dialog when this PC is no longer the
    // account's active device. Never fails; any failure leaves the user signed in.
    static QCoro::Task<void> verifyDeviceOrLogout(QWidget* context);

    // ---- account endpoints ----
    QCoro::Task<Json> forgotPassword(QString email);
    QCoro::Task<Json> resetPassword(QString email, QString newPassword, QString code);
    QCoro::Task<Json> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<Json> updateProfile(std::optional<QString> name, std::optional<QString> phone);
    QCoro::Task<Json> updateLocale(LocaleUpdate locale);
    QCoro::Task<Json> requestAccountDeletion(QString reason);
    QCoro::Task<Json> getContentVersion();
    QCoro::Task<Json> refreshAppContent();

    // ---- state ----
    // The user map (a fresh copy of the backend's user object), or null when signed out.
    std::shared_ptr<const Json> user() const { return user_; }
    bool isSignedIn() const { return user_ != nullptr; }
    // Role, type, rights and facts of the current user.
    UserRoles roles() const { return UserRoles(user_, agencyBlocked_); }
    bool initialized() const { return initialized_; }
    bool serverContactRequired() const { return serverContactRequired_; }
    bool agencyBlocked() const { return agencyBlocked_; }

    static NavigatorKey& navigatorKey();

    // Called at every sign-out (asked or forced), e.g. to clear the catalogue cache.
    void addSignOutHook(std::function<void()> hook);

    static QString tokenFile();
    static QString userCacheFile();

    // ---- test seams ----
    void setClockForTesting(std::function<QDateTime()> clock);
    void resetForTesting();

signals:
    void agencyBlockedChanged(bool blocked);
    void userChanged();

private:
    AuthService();
    QDateTime now() const;
    void installClientCallbacks();
    void setUser(std::shared_ptr<const Json> user);
    void syncAgencyBlocked();

    std::optional<QString> readToken();
    QCoro::Task<void> saveToken(QString token);
    void clearToken();
    QCoro::Task<void> cacheAuthData(Json user, std::optional<QString> serverContact = std::nullopt);
    QCoro::Task<bool> tryOfflineAuth();
    void clearOfflineCaches();
    QCoro::Task<void> forceLogout();
    void runSignOutHooks();
    QCoro::Task<Json> signIn(QString path, Json body);
    QCoro::Task<void> takeUserFromReply(const Json& reply);
    static QCoro::Task<std::optional<QString>> askSecurityCode();

    std::shared_ptr<const Json> user_;
    bool initialized_ = false;
    bool serverContactRequired_ = false;
    bool agencyBlocked_ = false;
    bool forcedSignOutDuringInit_ = false;
    std::function<QDateTime()> clock_;
    std::vector<std::function<void()>> signOutHooks_;
};
