#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QtCore/qcontainerfwd.h>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

class QDate;
class QString;

// Every user preference in one JSON file, "<files>/tarnwick_settings.json": one object
// of string values ("30", "true", JSON text of maps), written through AtomicJsonFile.
// Nothing is cached: each getter reads the file, each setter is one mutation queued on
// the file's write chain, so setters started together (awaited or not) never lose each
// other's keys. Getters never fail: absent, empty or unexpected values give defaults.
//
// Secrets that users enter (stream key and address, per-platform stream data, cloud
// speech keys, the phone PIN) are sealed with SecretStore and never stored in the
// clear; a plain value left by an older version is read once and rewritten sealed.
class SettingsService {
public:
    using Json = nlohmann::ordered_json;

    // ---- store -----------------------------------------------------------------
    static QString settingsFile();
    static QString gpuPrefFile();
    static bool isProtectedKey(std::string_view key);

    // The whole object (protected values as stored); an empty object when missing,
    // unreadable or not an object.
    static QCoro::Task<Json> readAll();
    // One key as text (protected values opened), or nothing when absent or null.
    static QCoro::Task<std::optional<QString>> readRaw(const QString& key);
    // One mutation setting `key` (nothing stores JSON null).
    static QCoro::Task<void> write(const QString& key, const std::optional<QString>& value);
    // One mutation removing the keys; the file is rewritten only when one held a value.
    static QCoro::Task<void> removeKeys(const QStringList& keys);
    // One mutation on the whole object (plain values for protected keys are sealed
    // before the object is written). `change` answers whether anything changed.
    static QCoro::Task<void> mutate(std::function<bool(Json& settings)> change);
    // Seals every protected value still stored in plain text.
    static QCoro::Task<void> sealStoredSecrets();

    // ---- GPU preference mirror for the runner ------------------------------------
    static void writeGpuPrefFile(const QString& preference); // never fails
    static QCoro::Task<void> syncExportGpuPref();              // never fails

    // ---- one-time migrations (run by the splash at every start) ---------------------
    static QCoro::Task<void> applyVideoEngineCompatDefault();
    static QCoro::Task<void> applyVideoDecoderMigration();
    static QCoro::Task<void> applyRecordingFpsLowLightFix();

    // ---- application -----------------------------------------------------------
    static QCoro::Task<QString> getThemeMode();
    static QCoro::Task<void> setThemeMode(const QString& mode);
    static QCoro::Task<bool> getDebugMode();
    static QCoro::Task<void> setDebugMode(bool on);
    static QCoro::Task<bool> isDisclaimerAccepted();
    static QCoro::Task<void> setDisclaimerAccepted();
    static QCoro::Task<std::optional<QString>> getLastAppVersion();
    static QCoro::Task<void> setLastAppVersion();
    static QCoro::Task<std::optional<QString>> getLastReleaseUrl();
    static QCoro::Task<void> setLastReleaseUrl(const QString& url);
    static QCoro::Task<bool> getGpuWarningDismissed();
    static QCoro::Task<void> setGpuWarningDismissed();

    // ---- folders -------------------------------------------------------------------
    static QCoro::Task<std::optional<QString>> getExportPath();
    static QCoro::Task<void> setExportPath(const std::optional<QString>& path);
    static QString defaultExportPath(); // the user's Downloads folder
    static QCoro::Task<QString> getReportDownloadDir();
    static QCoro::Task<void> setReportDownloadDir(const QString& dir);
    static QCoro::Task<QString> getAgencyDownloadFolder();
    static QCoro::Task<void> setAgencyDownloadFolder(const QString& dir);

    // ---- export and encoding -----------------------------------------------------------
    static QCoro::Task<int> getExportFps();
    static QCoro::Task<void> setExportFps(int fps);
    static QCoro::Task<QString> getQualityPreset();
    static QCoro::Task<void> setQualityPreset(const QString& id);
    static QCoro::Task<QString> getExportEncoder();
    static QCoro::Task<void> setExportEncoder(const QString& id);
    static QCoro::Task<QString> getExportGpu();
    static QCoro::Task<void> setExportGpu(const QString& preference);
    static QCoro::Task<QString> getPerformanceMode();
    static QCoro::Task<int> getGfxCacheBudgetMb();
    static QCoro::Task<bool> getConvertParallel();
    static QCoro::Task<QString> getUploadMode();
    static QCoro::Task<void> setUploadMode(const QString& mode);
    static QCoro::Task<void> resetExportSettings();

    // ---- video engine, decoder and GPU --------------------------------------------------
    static QCoro::Task<QString> getVideoDecoder();
    static QCoro::Task<void> setVideoDecoder(const QString& mode);
    static QCoro::Task<QString> getVideoEngine();
    static QCoro::Task<QString> getHardwareAccel();
    static QCoro::Task<void> setHardwareAccel();
    static QCoro::Task<bool> getZeroCopyGpu();
    static QCoro::Task<void> setZeroCopyGpu(bool on);
    static QCoro::Task<QString> getGpuPreviewMode();
    static QCoro::Task<bool> getGpuPreview();

    // ---- camera recording ---------------------------------------------------------------
    static QCoro::Task<int> getRecordingFps();
    static QCoro::Task<void> setRecordingFps(int fps);
    static QCoro::Task<int> getRecordingBitrateMbps();
    static QCoro::Task<void> setRecordingBitrateMbps(int mbps);

    // ---- system speech ------------------------------------------------------------------
    static QCoro::Task<std::optional<QString>> getTtsLanguage();
    static QCoro::Task<void> setTtsLanguage(const QString& code);
    static QCoro::Task<std::optional<QString>> getTtsVoice(const QString& language);
    static QCoro::Task<void> setTtsVoice(const QString& language, const QString& voice);
    static QCoro::Task<double> getTtsSpeed();
    static QCoro::Task<void> setTtsSpeed(double rate);
    static QCoro::Task<double> getTtsPitch();
    static QCoro::Task<void> setTtsPitch(double pitch);

    // ---- cloud speech (keys sealed) -----------------------------------------------------------
    static QCoro::Task<std::optional<QString>> getGroqApiKey();
    static QCoro::Task<void> setGroqApiKey(const QString& key);
    static QCoro::Task<void> clearGroqApiKey();
    static QCoro::Task<std::optional<QString>> getGeminiApiKey();
    static QCoro::Task<void> setGeminiApiKey(const QString& key);
    static QCoro::Task<void> clearGeminiApiKey();
    static QCoro::Task<std::optional<QString>> getGeminiTtsStyle();
    static QCoro::Task<void> setGeminiTtsStyle(const QString& style);
    static QCoro::Task<QString> getCloudTtsSampleLang();
    static QCoro::Task<void> setCloudTtsSampleLang(const QString& lang);
    static QCoro::Task<std::optional<QString>> getCloudTtsModel(const QString& provider);
    static QCoro::Task<void> setCloudTtsModel(const QString& provider, const QString& model);
    static QCoro::Task<std::optional<QString>> getCloudTtsVoice(const QString& provider, const QString& model);
    static QCoro::Task<void> setCloudTtsVoice(const QString& provider, const QString& model, const QString& voice);
    static QCoro::Task<int> getCloudTtsDailyCount(const QString& limiterKey);
    static QCoro::Task<void> incrementCloudTtsDailyCount(const QString& limiterKey);
    static QString todayStamp(); // "<year>-<month>-<day>" without leading zeros

    // ---- live quality and recording ---------------------------------------------------------
    static QCoro::Task<bool> getLiveAutoQuality();
    static QCoro::Task<void> setLiveAutoQuality(bool on);
    static QCoro::Task<int> getLiveFps();
    static QCoro::Task<void> setLiveFps(int fps);
    static QCoro::Task<int> getLiveVideoBitrate();
    static QCoro::Task<void> setLiveVideoBitrate(int kbps);
    static QCoro::Task<int> getLiveAudioBitrate();
    static QCoro::Task<void> setLiveAudioBitrate(int bps);
    static QCoro::Task<bool> getLiveRecordMode();
    static QCoro::Task<void> setLiveRecordMode(bool on);
    static QCoro::Task<void> resetLiveQuality();

    // ---- live audio engine ----------------------------------------------------------------
    static QCoro::Task<QString> getLiveSoundEngine();
    static QCoro::Task<void> setLiveSoundEngine(const QString& engine);
    static QCoro::Task<int> getLiveMonitorBufferMs();
    static QCoro::Task<void> setLiveMonitorBufferMs(int ms);
    static QCoro::Task<QString> getLiveGuestCushion();
    static QCoro::Task<void> setLiveGuestCushion(const QString& mode);
    static QCoro::Task<void> resetLiveSoundEngine();

    // ---- live studio desk -----------------------------------------------------------------
    static QCoro::Task<QString> getLiveAppearance();
    static QCoro::Task<void> setLiveAppearance(const QString& mode);
    static QCoro::Task<std::optional<QString>> getLiveHotkeys();
    static QCoro::Task<void> setLiveHotkeys(const QString& json);
    static QCoro::Task<bool> getLiveAutoRotate();
    static QCoro::Task<bool> getLiveShowStartTips();
    static QCoro::Task<void> setLiveShowStartTips();
    static QCoro::Task<bool> getLiveMicTipSeen();
    static QCoro::Task<void> setLiveMicTipSeen();
    static QCoro::Task<std::optional<QString>> getLiveActiveProject();
    static QCoro::Task<void> setLiveActiveProject(const std::optional<QString>& id);
    static QCoro::Task<std::optional<QString>> getLiveScenes();
    static QCoro::Task<Json> getDeckLinkOutput();
    static QCoro::Task<void> setDeckLinkOutput(const Json& map);

    // ---- live graphics ---------------------------------------------------------------------
    static QCoro::Task<std::optional<QString>> getLiveLogo();
    static QCoro::Task<void> setLiveLogo(const QString& json);
    static QCoro::Task<void> clearLiveLogo();
    static QCoro::Task<std::optional<QString>> getLiveStamp();
    static QCoro::Task<void> setLiveStamp(const QString& json);
    static QCoro::Task<std::optional<QString>> getLiveScroll();
    static QCoro::Task<void> setLiveScroll(const QString& json);
    static QCoro::Task<std::optional<QString>> getLiveScroll2();
    static QCoro::Task<void> setLiveScroll2(const QString& json);
    static QCoro::Task<std::optional<QString>> getLiveAds();
    static QCoro::Task<void> setLiveAds(const QString& json);

    // ---- streaming destinations (address, key and per-platform data sealed) ----------------
    static QCoro::Task<QString> getLivePlatform();
    static QCoro::Task<QString> getLiveUrl();
    static QCoro::Task<QString> getLiveKey();
    static QCoro::Task<Json> getLivePlatformData();
    static QCoro::Task<void> setLiveTargets(const QString& key, const Json& platformData, const QString& platform,
                                            const QString& url);
    static QCoro::Task<Json> getLiveYtDetails();
    static QCoro::Task<void> setLiveYtDetails(const QString& title, const QString& description, const QString& privacy,
                                              const QString& thumbnail);
    static QCoro::Task<Json> getLiveFbDetails();
    static QCoro::Task<void> setLiveFbDetails(const QString& title, const QString& description);
    static QCoro::Task<Json> getLiveFbTarget();
    static QCoro::Task<void> setLiveFbTarget(const QString& type, const QString& id, const QString& name);
    static QCoro::Task<QString> getLiveYtRoute();
    static QCoro::Task<void> setLiveYtRoute(const QString& route);
    static QCoro::Task<QString> getLiveFbRoute();
    static QCoro::Task<void> setLiveFbRoute(const QString& route);
    static QCoro::Task<bool> getLiveWasConnected(const QString& platform);
    static QCoro::Task<void> setLiveWasConnected(const QString& platform, bool connected);

    // ---- remote guests -------------------------------------------------------------------
    static QCoro::Task<QString> getGuestCodec();
    static QCoro::Task<void> setGuestCodec(const QString& codec);
    static QCoro::Task<int> getGuestMaxRes();
    static QCoro::Task<void> setGuestMaxRes(int lines);
    static QCoro::Task<bool> getGuestFitBox();
    static QCoro::Task<void> setGuestFitBox(bool on);

    // ---- phone-facing servers ------------------------------------------------------------
    static QCoro::Task<std::optional<QString>> getCharactersPath();
    // The Cloudflare dashboard the public mode set-up opens; "https://dash.cloudflare.com" unless set.
    static QCoro::Task<QString> getCloudflareDashboardUrl();
    static QCoro::Task<void> setCharactersPath(const QString& path);
    static QString defaultCharactersPath();
    static QString charactersFolderName();
    static QString charactersFolderName(std::string_view displayName);
    static QCoro::Task<std::optional<QString>> getRemotePin();
    static QCoro::Task<void> setRemotePin(const QString& pin);

    // ---- teleprompter overlay ------------------------------------------------------------
    // [left, top, width, height]; top is -1 when none is stored (the overlay places it).
    static QCoro::Task<std::array<double, 4>> getTeleprompterBox();
    static QCoro::Task<void> setTeleprompterBox(double left, double top, double width, double height);
    static QCoro::Task<double> getTeleprompterOpacity();
    static QCoro::Task<void> setTeleprompterOpacity(double opacity);
    static QCoro::Task<double> getTeleprompterFontSize();
    static QCoro::Task<void> setTeleprompterFontSize(double size);
    static QCoro::Task<double> getTeleprompterSpeed();
    static QCoro::Task<void> setTeleprompterSpeed(double speed);
    static QCoro::Task<int> getTeleprompterCountdown();
    static QCoro::Task<void> setTeleprompterCountdown(int seconds);
    static QCoro::Task<QString> getTeleprompterAlign();
    static QCoro::Task<void> setTeleprompterAlign(const QString& align);
    static QCoro::Task<bool> getTeleprompterAutoStart();
    static QCoro::Task<void> setTeleprompterAutoStart(bool on);
    static QCoro::Task<QString> getTeleprompterScript();
    static QCoro::Task<void> setTeleprompterScript(const QString& text);

    // Test seam: the date the daily counters use (null date = the real one).
    static void setTodayForTesting(const QDate& date);
};
