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

#include "app/services/endpoint_forms.h"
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

    // ---- templates and catalogue ----
    // Every endpoint operation makes one request and hands back the reply map as the
    // backend sent it; transport failures reach the caller.
    QCoro::Task<Json> getPublicTemplates();
    QCoro::Task<Json> getMyTemplates();
    QCoro::Task<Json> getTemplatesBySubcategoryPublic(qint64 subcategoryId);
    QCoro::Task<Json> getTemplatesByCategoryPublic(qint64 categoryId);
    QCoro::Task<Json> getPublicCategories();
    QCoro::Task<Json> getFreeTemplates();
    QCoro::Task<Json> getHomeData();
    QCoro::Task<Json> getCategoryCheck(qint64 categoryId);
    QCoro::Task<Json> searchLibrary(const QString& query);

    QCoro::Task<Json> getCategories(int page);
    QCoro::Task<Json> createCategory(const std::optional<MultipartFileData>& image, const QString& name,
                                     std::optional<int> sortOrder);
    QCoro::Task<Json> updateCategory(qint64 categoryId, const std::optional<MultipartFileData>& image,
                                     const QString& name, std::optional<int> sortOrder);
    QCoro::Task<Json> deleteCategory(qint64 categoryId);
    QCoro::Task<Json> getSubcategories(qint64 categoryId, int page);
    QCoro::Task<Json> createSubcategory(qint64 categoryId, const SubcategoryForm& form);
    QCoro::Task<Json> updateSubcategory(qint64 subcategoryId, const SubcategoryForm& form);
    QCoro::Task<Json> deleteSubcategory(qint64 subcategoryId);
    QCoro::Task<Json> getHomeSubcategories();
    QCoro::Task<Json> reorderHomeSubcategories(const std::vector<qint64>& orderedIds);

    QCoro::Task<Json> getTemplatesBySubcategory(qint64 subcategoryId);
    QCoro::Task<Json> createTemplate(const TemplateForm& form);
    QCoro::Task<Json> updateTemplate(qint64 templateId, const TemplateForm& form);
    QCoro::Task<Json> publishTemplate(bool published, qint64 templateId);
    QCoro::Task<Json> deleteTemplate(qint64 templateId);
    QCoro::Task<Json> getTemplateOwners(const QString& query);
    QCoro::Task<Json> redownloadTemplateAssets(qint64 templateId);

    QCoro::Task<Json> getUserTemplates(int page, qint64 userId);
    QCoro::Task<Json> createUserTemplate(qint64 userId, const TemplateForm& form);
    QCoro::Task<Json> updateUserTemplate(qint64 templateId, const TemplateForm& form);
    QCoro::Task<Json> deleteUserTemplate(qint64 templateId);
    QCoro::Task<Json> moveUserTemplates(qint64 targetUserId, qint64 userId);
    QCoro::Task<Json> redownloadUserAssets(qint64 userId);
    QCoro::Task<Json> importUserPreview(qint64 oldId);
    QCoro::Task<Json> importUserTemplates(const std::vector<qint64>& indices, qint64 oldId, qint64 userId);
    QCoro::Task<Json> getTemplateShares(qint64 userId);
    QCoro::Task<Json> addTemplateShare(qint64 targetUserId, qint64 userId);
    QCoro::Task<Json> removeTemplateShare(qint64 targetUserId, qint64 userId);
    QCoro::Task<Json> lookupTemplateShareUser(qint64 targetUserId);
    QCoro::Task<Json> getTemplateTesters();
    QCoro::Task<Json> addTemplateTester(qint64 userId);
    QCoro::Task<Json> removeTemplateTester(qint64 userId);

    QCoro::Task<Json> importPreview(qint64 oldSubcategoryId);
    QCoro::Task<Json> importOldTemplates(qint64 oldSubcategoryId, qint64 subcategoryId);
    // `filter` is one of "all", "pending", "done"; anything else raises
    // std::invalid_argument without a request.
    QCoro::Task<Json> getCloudTemplates(const QString& filter, int page, const QString& query);
    QCoro::Task<Json> getCloudPendingCount();
    QCoro::Task<Json> cloudUploadBatch(qint64 afterId);
    QCoro::Task<Json> uploadTemplateToCloud(qint64 templateId);
    // `mode` is "chroma" or "luma_video"; `only` is empty, "pending" or "linked";
    // anything else raises std::invalid_argument without a request.
    QCoro::Task<Json> gfxMp4Scan(const QString& mode, const QString& only, int page);
    QCoro::Task<Json> gfxMp4Link(const std::vector<qint64>& templateIds);
    QCoro::Task<Json> gfxMp4Unlink(const std::vector<qint64>& templateIds);
    QCoro::Task<Json> getInputPreviews();
    QCoro::Task<Json> uploadInputPreview(const MultipartFileData& image);
    QCoro::Task<Json> deleteInputPreview(qint64 id);

    QCoro::Task<Json> agencyCreateFrame(const TemplateForm& form);
    QCoro::Task<Json> agencyUpdateFrame(qint64 templateId, const TemplateForm& form);
    QCoro::Task<Json> agencyDeleteFrame(qint64 templateId);

    // ---- reports, crash and debug reports, logs ----
    static constexpr const char* kAppCrashKind = "app_crash";
    QCoro::Task<Json> createReport(const QString& fileName);
    QCoro::Task<Json> getReportUploads();
    QCoro::Task<Json> reviewReport(const QString& action, const QString& comment, qint64 id,
                                   const std::optional<QString>& publishedUrl);
    // `mode` "all" (file and record) or "drive_only".
    QCoro::Task<Json> deleteReportUploads(const std::vector<qint64>& ids, const QString& mode = QStringLiteral("all"));
    QCoro::Task<Json> postReportLog(const Json& entry);
    QCoro::Task<Json> createRawReport(const QString& title, const QString& kind = QStringLiteral("raw"));
    QCoro::Task<Json> getRawReports();
    QCoro::Task<Json> reviewRawReport(const QString& action, const std::optional<QString>& comment,
                                      std::optional<int> etaHours, qint64 id,
                                      const std::optional<QString>& publishedUrl);
    QCoro::Task<Json> deleteRawReports(const std::vector<qint64>& ids);
    QCoro::Task<Json> postRawLog(const Json& entry);

    // Reads the whole file first; a file that cannot be read fails before any request.
    QCoro::Task<Json> sendCrashFile(QString errorMessage, QString filePath, QString kind, QString report);
    QCoro::Task<Json> sendCrashReport(const QString& errorMessage, const QString& report);
    QCoro::Task<Json> getCrashReports(int page);
    QCoro::Task<Json> viewCrashReport(qint64 id);
    // Never fails: the bytes, or the error text of the byte call (status left at 0).
    QCoro::Task<BytesResult> downloadCrashAttachment(qint64 id);
    QCoro::Task<Json> deleteCrashReports(const std::vector<qint64>& ids);
    QCoro::Task<Json> deleteOldCrashReports();

    QCoro::Task<Json> getDebugReports(int page, const std::optional<QString>& search = std::nullopt);
    QCoro::Task<Json> viewDebugReport(qint64 id);
    QCoro::Task<Json> deleteDebugReports(const std::vector<qint64>& ids);
    QCoro::Task<Json> deleteOldDebugReports();
    QCoro::Task<Json> deleteOldExportLogs();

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
