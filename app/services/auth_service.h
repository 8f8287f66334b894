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

#include "app/services/bytes_result.h"
#include "app/services/endpoint_forms.h"
#include "app/services/user_roles.h"
#include "app/utils/cancel_token.h"

class NavigatorKey;
class QIODevice;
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

    // ---- users and administration ----
    QCoro::Task<Json> getUsers(const QString& search, const UsersFilter& filter = {});
    // Never fails: the bytes or an error text (status left at 0). Ignores the page and
    // the application version of `filter`.
    QCoro::Task<BytesResult> downloadUsersExcel(QString search, UsersFilter filter = {});
    QCoro::Task<Json> searchUsers(const QString& query);
    QCoro::Task<Json> createUser(const QString& email, const QString& name, const QString& password,
                                 const QString& phone, const QString& resellerKey, const QString& role);
    QCoro::Task<Json> updateUser(const QString& phone, qint64 userId, const UserUpdate& update = {});
    QCoro::Task<Json> deleteUser(qint64 userId);
    QCoro::Task<Json> setUserStatus(qint64 userId, bool active);
    QCoro::Task<Json> setUserYoutubeUnits(qint64 userId, qint64 limit, bool reset);
    QCoro::Task<Json> getUserLogins(qint64 userId);
    QCoro::Task<Json> logoutAllDevices(qint64 userId);
    QCoro::Task<Json> setOpCode(const QString& code, qint64 userId);
    // The replies carry readable passwords: they are never logged or kept.
    QCoro::Task<Json> viewUserPassword(qint64 userId);
    QCoro::Task<Json> resetUserPassword(qint64 userId, const QString& newPassword);
    QCoro::Task<Json> getStats();

    QCoro::Task<Json> getAdminSettings();
    QCoro::Task<Json> updateAdminSettings(const std::vector<std::pair<QString, QString>>& settings);
    QCoro::Task<Json> getAdSettings();
    QCoro::Task<Json> updateAdSettings(const Json& settings);
    QCoro::Task<Json> getStorageSettings();
    QCoro::Task<Json> updateStorageSettings(const StorageSettings& settings);
    QCoro::Task<Json> testStorageConnection();
    QCoro::Task<Json> getYoutubeUsage();
    QCoro::Task<Json> resetYoutubeUsage(bool users);
    QCoro::Task<Json> saveYoutubeUsageLimit(qint64 limit);

    QCoro::Task<Json> getMobileVersions(const QString& resellerKey);
    QCoro::Task<Json> saveMobileVersion(bool mandatory, const QString& platform, const QString& releaseNotes,
                                        const QString& resellerKey, const QString& version);
    QCoro::Task<Json> deleteMobileVersion(qint64 id);
    QCoro::Task<Json> getReleases(const QString& resellerKey);
    QCoro::Task<Json> releaseUploadUrl(const QString& fileName);
    // PUTs a file (streamed from disk) or bytes to a pre-signed cloud-storage address
    // with only a content type. Only https addresses are used. Never fails: nothing on
    // success, else a sentence ("Upload cancelled" once `cancel` fired).
    QCoro::Task<std::optional<QString>> putToCloud(QString uploadUrl, QString filePath, TransferProgress progress = {},
                                                   std::shared_ptr<CancelToken> cancel = {});
    QCoro::Task<std::optional<QString>> putToCloud(QString uploadUrl, QByteArray bytes);
    static QString cloudUploadCancelled();
    // `sha256` goes as the last text field; a file part with a path streams from disk.
    QCoro::Task<Json> uploadRelease(bool mandatory, const QString& platform, const QString& releaseNotes,
                                    const QString& resellerKey, const QString& version, const ReleaseUpload& upload,
                                    TransferHooks hooks = {});
    QCoro::Task<Json> deleteRelease(qint64 id);

    // "key=value&..." of the user list's filters, values form-encoded, in a fixed order.
    static QString buildUsersQuery(const QString& search, const UsersFilter& filter, bool withPage, bool withAppVersion);
    static QString ymd(const QDate& date);
    static constexpr int kCloudPutTimeoutMs = 1'800'000;
    // Test seam: plain http to 127.0.0.1 and a shorter time-out for putToCloud.
    static void setCloudPutSeamForTesting(bool allowLoopbackHttp, int timeoutMs = kCloudPutTimeoutMs);

    // ---- agencies, reporters and resellers ----
    QCoro::Task<Json> getAgencies(const QString& search);
    QCoro::Task<Json> createAgency(const QString& name, const QString& email, const QString& password,
                                   const QString& phone, const QString& resellerKey, bool mayCreateAgencies);
    QCoro::Task<Json> updateAgency(qint64 agencyId, bool mayCreateAgencies, const QString& name, const QString& phone);
    QCoro::Task<Json> setAgencyRefer(qint64 agencyId, std::optional<qint64> referrerId);
    QCoro::Task<Json> adminSetAgencyFrameLimit(qint64 agencyId, int limit);
    QCoro::Task<Json> adminUploadAgencyLogo(qint64 agencyId, const AgencyLogo& logo);
    QCoro::Task<Json> adminDeleteAgencyLogo(qint64 agencyId);
    QCoro::Task<Json> adminSetAgencyLogoMinScale(qint64 agencyId, int minScale);
    QCoro::Task<Json> getAgencyReporters(qint64 agencyId);
    // `platform` as given ("android", "windows", "all"), the backend decides.
    QCoro::Task<Json> resetReporterDevice(const QString& platform, qint64 reporterId);

    QCoro::Task<Json> getSubAgencies();
    QCoro::Task<Json> createSubAgency(const QString& loginId, const QString& name, const QString& password);
    QCoro::Task<Json> updateSubAgency(const QString& name, const QString& phone, qint64 subAgencyId);
    // A wrong own password comes back as the reply map; the session stays.
    QCoro::Task<Json> resetSubAgencyPassword(const QString& ownPassword, const QString& newPassword, qint64 subAgencyId);
    QCoro::Task<Json> resetSubAgencyDevice(qint64 subAgencyId);
    QCoro::Task<Json> getSubAgencyReporters(qint64 subAgencyId);
    QCoro::Task<Json> resetSubAgencyReporterDevice(qint64 reporterId);
    QCoro::Task<Json> setSubAgencyLogo(qint64 subAgencyId, const AgencyLogo& logo);
    QCoro::Task<Json> deleteSubAgencyLogo(qint64 subAgencyId);
    QCoro::Task<Json> setSubAgencyLogoMinScale(int minScale, qint64 subAgencyId);

    QCoro::Task<Json> getReporters();
    // A wrong agency password comes back as the reply map; the session stays.
    QCoro::Task<Json> createReporter(const QString& agencyPassword, const QString& loginId, const QString& name,
                                     const QString& password);
    QCoro::Task<Json> setReporterStatus(qint64 reporterId, bool active);
    QCoro::Task<Json> logoutReporter(qint64 reporterId);
    QCoro::Task<Json> resetReporterPassword(const QString& password, qint64 reporterId);
    QCoro::Task<Json> setReporterPermissions(qint64 reporterId, const ReporterRights& rights);
    QCoro::Task<Json> getAgencyContent();
    QCoro::Task<Json> getAgencyContentIds();
    QCoro::Task<Json> toggleAgencyContent(bool allowed, const QString& kind, qint64 referenceId);
    QCoro::Task<Json> getMyReferers();

    QCoro::Task<Json> getResellers(const QString& search = QString());
    QCoro::Task<Json> getReseller(qint64 id);
    QCoro::Task<Json> createReseller(const ResellerRecord& record);
    QCoro::Task<Json> updateReseller(qint64 id, const ResellerRecord& record);
    QCoro::Task<Json> deleteReseller(qint64 id);
    QCoro::Task<Json> setResellerStatus(qint64 id, bool active);
    QCoro::Task<Json> getResellerIntegrations(qint64 resellerId);
    QCoro::Task<Json> updateResellerIntegrations(const std::vector<ResellerIntegration>& integrations, qint64 resellerId);
    QCoro::Task<Json> testMailForReseller(const QString& recipient, const QString& resellerKey);
    // The time goes in UTC as "YYYY-MM-DDTHH:MM:SS.mmmZ".
    QCoro::Task<Json> addFollowup(const std::optional<QDateTime>& nextFollowupAt, const QString& note,
                                  const QString& outcome, qint64 userId);

    // ---- outside links and services ----
    QCoro::Task<Json> youtubeConnectUrl();
    QCoro::Task<Json> youtubeStatus();
    QCoro::Task<Json> youtubeStream(bool refresh = false);
    // The thumbnail goes only when the path is non-empty and the file exists.
    QCoro::Task<Json> youtubeGoLive(const QString& description, const QString& privacy, const QString& thumbnailPath,
                                    const QString& title);
    QCoro::Task<Json> youtubeDeleteLive(const QString& broadcastId);
    QCoro::Task<Json> youtubeDisconnect();
    QCoro::Task<Json> facebookConnectUrl();
    QCoro::Task<Json> facebookStatus();
    QCoro::Task<Json> facebookTargets();
    QCoro::Task<Json> facebookGoLive(const QString& description, const QString& targetId, const QString& title);
    QCoro::Task<Json> facebookEndLive(const QString& liveVideoId, const QString& targetId);
    QCoro::Task<Json> facebookDisconnect();
    QCoro::Task<Json> driveConnectUrl();
    QCoro::Task<Json> driveStatus();
    QCoro::Task<Json> driveDisconnect();
    // A 401 comes back as the reply map; the session stays.
    QCoro::Task<Json> driveAccessToken();
    QCoro::Task<Json> reporterDriveAccessToken();
    QCoro::Task<Json> videocallStart();
    QCoro::Task<Json> getTtsSamples();
    QCoro::Task<Json> getAdminTtsSamples();
    // Reads the whole file first; a file that cannot be read fails before any request.
    QCoro::Task<Json> uploadTtsSample(const QString& filePath, const QString& language, const QString& model,
                                      const QString& provider, const QString& voice);
    QCoro::Task<Json> deleteTtsSample(qint64 id);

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
    QCoro::Task<std::optional<QString>> putDeviceToCloud(QString uploadUrl, QIODevice* device, TransferProgress progress,
                                                         std::shared_ptr<CancelToken> cancel);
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
