/*
 * Keeps the app's settings in one JSON object, mostly as text, behind typed getters and setters.
 * Getters read through value() or readAll(), turn the text into a word, number, flag or object,
 * and use a default when it is absent or not accepted. Setters end in mutate(), which changes the
 * document in one step and seals the protected keys on the way; value() opens them again. The
 * export GPU choice is also copied to a small file of its own. The migrations are mutations that
 * leave a marker key, so that a later run does nothing.
 */
#include "app/services/settings_service.h"

#include <QDate>
#include <QDebug>
#include <QStandardPaths>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/config/reseller_registry.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/media_capabilities_service.h"
#include "app/utils/save_failure_notice.h"
#include "app/services/secret_store.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"
#include "app/utils/tolerant_clamp.h"
#include "platform/edition.h"
#include "platform/paths.h"

using Json = SettingsService::Json;

namespace {

// Values that users enter as secrets. The stream address is among them because custom
// RTMP addresses often carry the stream key.
constexpr std::string_view kProtectedKeys[] = {
    "live_stream_key", "live_platform_data", "live_rtmp_url", "tts_groq_key", "tts_gemini_key", "characters_remote_pin",
};

// A default QDate is invalid, and that means no override: todayStamp() then takes the system's
// date.
QDate& todayOverride()
{
    static QDate d;
    return d;
}

// toStdString gives UTF-8, which the JSON library expects for keys and texts; q() is the way back.
std::string k(const QString& key)
{
    return key.toStdString();
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The text form of a stored value: strings as they are, numbers and flags as their
// JSON text ("30", "0.75", "true"); anything else counts as absent.
std::optional<QString> textForm(const Json& map, const std::string& key)
{
    if (!map.is_object())
        return std::nullopt;
    auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    if (it->is_string())
        return q(it->get<std::string>());
    if (it->is_number() || it->is_boolean())
        return q(it->dump());
    // Null ends up here too. write() stores null for a cleared setting, so a cleared key and a
    // missing one read alike.
    return std::nullopt;
}

// Only whole decimal numbers count, with blanks around them allowed: " 30 " gives 30, while "30.0"
// gives nothing. A file that holds the JSON number 30.0 therefore makes the callers use their
// default.
std::optional<int> toInt(const std::optional<QString>& v)
{
    if (!v)
        return std::nullopt;
    bool ok = false;
    int n = v->trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<double> toNumber(const std::optional<QString>& v)
{
    if (!v)
        return std::nullopt;
    bool ok = false;
    double d = v->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 is stored as "0.3" and
// not as 0.30000000000000004.
QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// The comparison is exact, case included: "Dark" is not "dark" and gives the fallback. Setters use
// it as well as getters, so an unknown word can be stopped on either side.
QString oneOf(const std::optional<QString>& v, const std::vector<const char*>& allowed, const char* fallback)
{
    if (v)
        for (const char* a : allowed)
            if (*v == QLatin1String(a))
                return *v;
    return QString::fromLatin1(fallback);
}

// Does not round to the nearest allowed number: with 24, 30 and 60 allowed, a stored 50 gives the
// fallback.
int intOneOf(const std::optional<QString>& v, const std::vector<int>& allowed, int fallback)
{
    if (auto n = toInt(v))
        for (int a : allowed)
            if (*n == a)
                return a;
    return fallback;
}

// Always gives an object, so callers can look up keys without testing first. Missing or empty
// text, text that readJson refuses, and JSON of another kind such as an array all become the empty
// object.
Json decodeObject(const std::optional<QString>& v)
{
    if (!v || v->isEmpty())
        return Json::object();
    std::optional<Json> doc = readJson(v->toUtf8(), kJsonMessageCap);
    if (doc && doc->is_object())
        return std::move(*doc);
    return Json::object();
}

QString encode(const Json& value)
{
    return q(value.dump());
}

// Seals every protected value that is not sealed yet. A new value that cannot be sealed
// is dropped rather than stored in the clear; a plain value that was already in the file
// (`before`) stays as it was until sealing works again. Answers whether anything changed.
bool sealPlainValues(Json& map, const Json& before)
{
    bool changed = false;
    for (std::string_view name : kProtectedKeys) {
        const std::string key(name);
        // A number or flag under a protected key is sealed as its text, so a PIN stored as 1234 is
        // sealed as "1234". Null and missing entries give no text and are passed over.
        auto raw = textForm(map, key);
        if (!raw)
            continue;
        if (SecretStore::looksSealed(*raw))
            continue; // sealed (possibly with a key that is gone): never wrapped twice
        if (auto sealed = SecretStore::seal(*raw)) {
            map[key] = sealed->toStdString();
        } else {
            if (textForm(before, key) == raw)
                continue;
            map[key] = nullptr;
            AppLogger::warn(QStringLiteral("Settings"), QStringLiteral("could not protect %1; value not kept").arg(q(key)));
        }
        changed = true;
    }
    return changed;
}

// The common read path of the getters. An ordinary key gives its text form directly. A protected
// key is opened first; if that fails, the form of the value decides between one that cannot be
// opened, which reads as absent, and a plain one, which is returned and sealed in the file.
QCoro::Task<std::optional<QString>> value(QString key)
{
    Json all = co_await SettingsService::readAll();
    auto raw = textForm(all, k(key));
    if (!raw || !SettingsService::isProtectedKey(k(key)))
        co_return raw;
    if (auto plain = SecretStore::unseal(*raw))
        co_return plain;
    if (SecretStore::looksSealed(*raw))
        co_return std::nullopt; // sealed with a key this user no longer has
    // A plain value of an older version: use it as it is and store it sealed now.
    co_await SettingsService::sealStoredSecrets();
    co_return raw;
}

// The fallback stands in only for an absent value. A stored empty text is returned as empty;
// nonEmpty() is the one that treats it as absent.
QCoro::Task<QString> textOr(QString key, QString fallback)
{
    auto awaited1 = value(key);
    auto v = co_await awaited1;
    co_return v ? *v : fallback;
}

// Text that must also be non-empty to count.
QCoro::Task<std::optional<QString>> nonEmpty(QString key)
{
    auto awaited2 = value(key);
    auto v = co_await awaited2;
    if (!v || v->isEmpty())
        co_return std::nullopt;
    co_return v;
}

// The fallback counts only when nothing is stored. Any other word than `word` reads as false, even
// where the fallback is true: with the word "1" and the fallback true, a stored "true" gives
// false.
QCoro::Task<bool> flag(QString key, const char* word, bool fallback)
{
    auto awaited3 = value(key);
    auto v = co_await awaited3;
    if (!v)
        co_return fallback;
    co_return *v == QLatin1String(word);
}

// A stored word that must be one of `allowed`; anything else reads as `fallback`.
QCoro::Task<QString> choice(QString key, std::vector<const char*> allowed, const char* fallback)
{
    // `allowed` is a vector taken by value, so it lives in the coroutine's frame and is still
    // there after the read, when the caller's braces are long gone.
    auto awaitedChoice = value(key);
    auto stored = co_await awaitedChoice;
    co_return oneOf(stored, allowed, fallback);
}

// A stored number that must be one of `allowed`; anything else reads as `fallback`.
QCoro::Task<int> intChoice(QString key, std::vector<int> allowed, int fallback)
{
    auto awaitedChoice = value(key);
    auto stored = co_await awaitedChoice;
    co_return intOneOf(stored, allowed, fallback);
}

// Both texts are taken by value and stay in this frame until write() is done, so setters may pass
// temporaries and simply return the task.
QCoro::Task<void> put(QString key, QString v)
{
    auto awaited4 = SettingsService::write(key, v);
    co_await awaited4;
}

// `yes` must be the word that the matching getter hands to flag(). Some keys use "true" and
// "false", others "1" and "0"; mixing them up makes a switched-on setting read as off.
QCoro::Task<void> putFlag(QString key, bool on, const char* yes, const char* no)
{
    auto awaited5 = SettingsService::write(key, QString::fromLatin1(on ? yes : no));
    co_await awaited5;
}

// Keys that only make sense together go into one mutation, so that no reader meets some
// of them new and the rest old. They are written in the order given.
QCoro::Task<void> putTogether(std::vector<std::pair<std::string, std::string>> texts)
{
    // The texts move into the lambda, because the change may run after this function's arguments
    // have been used up. Protected keys among them are sealed by mutate() in the same step.
    auto awaitedTogether = SettingsService::mutate([texts = std::move(texts)](Json& map) {
        for (const auto& [key, text] : texts)
            map[key] = text;
        return true;
    });
    co_await awaitedTogether;
}

} // namespace

// ---- store ----------------------------------------------------------------------------

QString SettingsService::settingsFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_settings.json");
}

QString SettingsService::gpuPrefFile()
{
    return QString::fromStdString(platform::gpuPreferencePath().string());
}

// Reading and sealing share this one list. A key added to it has its plain value sealed at the
// next read of it or the next mutation. A key taken out of it would have its sealed text handed to
// callers as if it were the setting.
bool SettingsService::isProtectedKey(std::string_view key)
{
    for (auto p : kProtectedKeys)
        if (p == key)
            return true;
    return false;
}

QCoro::Task<Json> SettingsService::readAll()
{
    // Older versions on other platforms kept a copy of this file in the shared system
    // temporary folder; such a file is never adopted here.
    auto awaited6 = AtomicJsonFile::read(settingsFile(), AtomicJsonFile::Shape::Object);
    Json doc = co_await awaited6;
    // Callers can rely on an object: a document of any other kind reads as no settings at all, and
    // each getter then gives its default.
    if (!doc.is_object())
        co_return Json::object();
    co_return doc;
}

// Goes through value(), so a protected key comes back opened and not in its sealed form.
QCoro::Task<std::optional<QString>> SettingsService::readRaw(const QString& key)
{
    auto awaited7 = value(key);
    co_return co_await awaited7;
}

// The way by which the setters, removals and migrations here change the settings file. `change`
// edits the document and answers whether it did; the sealing pass then runs over the result,
// whatever the answer was.
QCoro::Task<void> SettingsService::mutate(std::function<bool(Json& settings)> change)
{
    const QString path = settingsFile();
    // A file that is no settings object was kept aside by the reader; the change then
    // starts from an empty object.
    std::function<bool(Json&)> step = [change](Json& doc) {
        if (!doc.is_object())
            doc = Json::object();
        // The copy lets sealPlainValues tell a plain value that was already in the file from one
        // that this change brings in.
        const Json before = doc;
        bool changed = change(doc);
        // sealPlainValues stands on the left of the "or" so that it always runs. The other way
        // round, a true `changed` would skip it and a new secret would go to the file unsealed.
        changed = sealPlainValues(doc, before) || changed;
        return changed;
    };
    auto awaited8 = AtomicJsonFile::update(path, step, AtomicJsonFile::Shape::Object);
    // A failed update is reported to the user-facing notice and not thrown, so a setter's caller
    // does not learn of it from the task.
    if (!co_await awaited8)
        SaveFailureNotice::report(QStringLiteral("Settings"), AtomicJsonFile::lastError(path));
}

QCoro::Task<void> SettingsService::write(const QString& key, const std::optional<QString>& v)
{
    // Key and value come by reference and may be temporaries of a caller that has already
    // returned; they are copied before the first point where this coroutine can suspend.
    const std::string name = k(key);
    const std::optional<QString> text = v;
    auto awaited9 = mutate([name, text](Json& map) {
        if (text)
            map[name] = text->toStdString();
        else
            map[name] = nullptr;
        // True even when the same text was already there. No value stores null and keeps the key;
        // removeKeys() is the way to take a key out.
        return true;
    });
    co_await awaited9;
}

QCoro::Task<void> SettingsService::removeKeys(const QStringList& keys)
{
    // Copied before the first suspension, since the lambda may run after the caller's list is
    // gone.
    const QStringList list = keys;
    auto awaited10 = mutate([list](Json& map) {
        bool held = false;
        for (const auto& key : list) {
            auto it = map.find(k(key));
            if (it == map.end())
                continue;
            // A null entry is erased too, but it does not count as a change, because it already
            // read as absent. Removing only missing or null keys therefore answers false.
            if (!it->is_null())
                held = true;
            map.erase(it);
        }
        return held;
    });
    co_await awaited10;
}

// The change itself does nothing; the work is the sealing pass that mutate() runs after it. When
// sealing fails, the plain values equal those in `before` and are left as they are.
QCoro::Task<void> SettingsService::sealStoredSecrets()
{
    auto awaited11 = mutate([](Json&) { return false; });
    co_await awaited11;
}

// ---- GPU preference mirror ---------------------------------------------------------------

void SettingsService::writeGpuPrefFile(const QString& preference)
{
    // The mirror is a best effort: every failure, thrown or returned, ends quietly, and the
    // setting itself does not depend on it.
    try {
        const std::filesystem::path path = platform::gpuPreferencePath();
        if (path.empty())
            return;
        platform::ensureDir(path.parent_path());
        const QByteArray bytes = preference.toUtf8();
        // Written beside the target and renamed over it, so a reader sees either the old content
        // or the new one. The process id keeps two processes from writing the same temporary file.
        const std::string tmp = path.string() + ".tmp." + std::to_string(::getpid());
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        bool ok = ::write(fd, bytes.constData(), bytes.size()) == bytes.size() && ::fsync(fd) == 0;
        ::close(fd);
        // Reached with a short write, a failed fsync or a failed rename; in each case the
        // temporary file is removed and the old mirror stays.
        if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0)
            ::unlink(tmp.c_str());
    } catch (...) {
    }
}

// Brings the mirror in line with the stored setting. The getter has already turned an unknown word
// into "auto", so only one of its three words is written.
QCoro::Task<void> SettingsService::syncExportGpuPref()
{
    try {
        QString pref = co_await getExportGpu();
        writeGpuPrefFile(pref);
    } catch (...) {
    }
}

// ---- migrations ------------------------------------------------------------------------

QCoro::Task<void> SettingsService::applyVideoEngineCompatDefault()
{
    // Runs once, guarded by its marker key. Since it erases `video_engine`, a "zerocopy" stored
    // there is no longer seen by applyVideoDecoderMigration if that one runs later.
    auto awaited12 = mutate([](Json& map) {
        if (textForm(map, "video_engine_compat_default_v1") == QStringLiteral("true"))
            return false;
        map.erase("video_engine");
        map["video_engine_compat_default_v1"] = "true";
        return true;
    });
    co_await awaited12;
}

QCoro::Task<void> SettingsService::applyVideoDecoderMigration()
{
    // Folds `hardware_accel` and `video_engine` into the single `video_decoder`. Check and change
    // happen in one mutation, and the marker is set even when a decoder was already stored, so a
    // later run leaves the choice alone.
    auto awaited13 = mutate([](Json& map) {
        if (textForm(map, "video_decoder_merge_v1") == QStringLiteral("true"))
            return false;
        auto it = map.find("video_decoder");
        if (it == map.end() || it->is_null()) {
            auto accel = textForm(map, "hardware_accel");
            auto engine = textForm(map, "video_engine");
            const char* decoder = "auto";
            // The acceleration setting goes before the engine: "off" with "zerocopy" gives
            // "software". The engine decides only when the acceleration is neither "off" nor "on";
            // without either the result is "auto".
            if (accel == QStringLiteral("off"))
                decoder = "software";
            else if (accel == QStringLiteral("on"))
                decoder = "hardware";
            else if (engine == QStringLiteral("zerocopy"))
                decoder = "hardware";
            map["video_decoder"] = decoder;
        }
        map["video_decoder_merge_v1"] = "true";
        return true;
    });
    co_await awaited13;
}

QCoro::Task<void> SettingsService::applyRecordingFpsLowLightFix()
{
    auto awaited14 = mutate([](Json& map) {
        if (textForm(map, "rec_fps_lowlight_fix") == QStringLiteral("1"))
            return false;
        // Only a stored 60 is lowered to 30; 24 and 30 stay. The marker below makes this a
        // one-time step, so a 60 chosen afterwards is kept.
        if (toInt(textForm(map, "rec_fps")) == 60)
            map["rec_fps"] = "30";
        map["rec_fps_lowlight_fix"] = "1";
        return true;
    });
    co_await awaited14;
}

// ---- application -------------------------------------------------------------------------

QCoro::Task<QString> SettingsService::getThemeMode() { return choice(QStringLiteral("theme_mode"), {"light", "dark", "system"}, "system"); }
// Stores the word unchecked; getThemeMode() reads anything but its three words as "system".
QCoro::Task<void> SettingsService::setThemeMode(const QString& mode) { return put(QStringLiteral("theme_mode"), mode); }
QCoro::Task<bool> SettingsService::getDebugMode() { return flag(QStringLiteral("debug_mode"), "true", false); }
QCoro::Task<void> SettingsService::setDebugMode(bool on) { return putFlag(QStringLiteral("debug_mode"), on, "true", "false"); }
QCoro::Task<bool> SettingsService::isDisclaimerAccepted() { return flag(QStringLiteral("disclaimer_accepted"), "true", false); }
QCoro::Task<void> SettingsService::setDisclaimerAccepted() { return put(QStringLiteral("disclaimer_accepted"), QStringLiteral("true")); }
QCoro::Task<std::optional<QString>> SettingsService::getLastAppVersion() { return value(QStringLiteral("last_app_version")); }
QCoro::Task<void> SettingsService::setLastAppVersion()
{
    // The version as the backend and the About page know it, without the build number.
    return put(QStringLiteral("last_app_version"), ApiService::appVersion());
}
QCoro::Task<std::optional<QString>> SettingsService::getLastReleaseUrl() { return value(QStringLiteral("last_release_url")); }
// An empty address is stored as empty text, and getLastReleaseUrl() returns it as such, not as
// absent.
QCoro::Task<void> SettingsService::setLastReleaseUrl(const QString& url) { return put(QStringLiteral("last_release_url"), url); }
QCoro::Task<bool> SettingsService::getGpuWarningDismissed() { return flag(QStringLiteral("gpu_warning_dismissed"), "true", false); }
QCoro::Task<void> SettingsService::setGpuWarningDismissed() { return put(QStringLiteral("gpu_warning_dismissed"), QStringLiteral("true")); }

// ---- folders ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsService::getExportPath() { return value(QStringLiteral("export_save_path")); }
QCoro::Task<void> SettingsService::setExportPath(const std::optional<QString>& path)
{
    // No path stores null, after which getExportPath() gives nothing. The default folder is not
    // filled in by either; callers get it from defaultExportPath().
    return write(QStringLiteral("export_save_path"), path);
}
QString SettingsService::defaultExportPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}
QCoro::Task<QString> SettingsService::getReportDownloadDir() { return textOr(QStringLiteral("report_download_dir"), QString()); }
QCoro::Task<void> SettingsService::setReportDownloadDir(const QString& dir) { return put(QStringLiteral("report_download_dir"), dir); }
QCoro::Task<QString> SettingsService::getAgencyDownloadFolder() { return textOr(QStringLiteral("agency_download_folder"), QString()); }
QCoro::Task<void> SettingsService::setAgencyDownloadFolder(const QString& dir) { return put(QStringLiteral("agency_download_folder"), dir); }

// ---- export and encoding ----------------------------------------------------------------------

QCoro::Task<int> SettingsService::getExportFps()
{
    // Every rate the frame-rate grid offers is kept, so a chosen default survives.
    return intChoice(QStringLiteral("export_fps"), {15, 24, 25, 30, 48, 50, 60}, 25);
}
// Not checked here: a rate outside the getter's list, such as 29, is stored but reads as 25.
QCoro::Task<void> SettingsService::setExportFps(int fps) { return put(QStringLiteral("export_fps"), QString::number(fps)); }
// Any stored text is passed on, so the caller has to cope with an id it does not know; only a
// missing one becomes "good".
QCoro::Task<QString> SettingsService::getQualityPreset() { return textOr(QStringLiteral("export_quality_preset"), QStringLiteral("good")); }
QCoro::Task<void> SettingsService::setQualityPreset(const QString& id) { return put(QStringLiteral("export_quality_preset"), id); }
QCoro::Task<QString> SettingsService::getExportEncoder()
{
    return choice(QStringLiteral("export_encoder"), {"auto", "h264_nvenc", "h264_amf", "h264_qsv", "libx264"}, "auto");
}
QCoro::Task<void> SettingsService::setExportEncoder(const QString& id)
{
    // The list must be the same as in getExportEncoder(). An encoder added to only one of them
    // would be stored as "auto" here or read as "auto" there.
    return put(QStringLiteral("export_encoder"), oneOf(id, {"auto", "h264_nvenc", "h264_amf", "h264_qsv", "libx264"}, "auto"));
}
QCoro::Task<QString> SettingsService::getExportGpu()
{
    return choice(QStringLiteral("export_gpu"), {"auto", "discrete", "integrated"}, "auto");
}
QCoro::Task<void> SettingsService::setExportGpu(const QString& preference)
{
    const QString pref = oneOf(preference, {"auto", "discrete", "integrated"}, "auto");
    auto awaited19 = put(QStringLiteral("export_gpu"), pref);
    co_await awaited19;
    // Written after the setting, with the same checked word, so setting and mirror agree.
    // syncExportGpuPref() does the same from the stored value.
    writeGpuPrefFile(pref);
}
QCoro::Task<QString> SettingsService::getPerformanceMode()
{
    return choice(QStringLiteral("performance_mode"), {"auto", "safe", "faster"}, "auto");
}
QCoro::Task<int> SettingsService::getGfxCacheBudgetMb()
{
    return intChoice(QStringLiteral("gfx_cache_budget_mb"), {0, 512, 1024, 1536}, 0);
}
QCoro::Task<bool> SettingsService::getConvertParallel() { return flag(QStringLiteral("convert_parallel"), "true", false); }
QCoro::Task<QString> SettingsService::getUploadMode()
{
    return choice(QStringLiteral("upload_project_mode"), {"saver", "direct"}, "direct");
}
QCoro::Task<void> SettingsService::setUploadMode(const QString& mode)
{
    // Everything other than "saver" is stored as "direct", which is also what the getter gives for
    // an unknown word.
    return put(QStringLiteral("upload_project_mode"), mode == QLatin1String("saver") ? mode : QStringLiteral("direct"));
}
QCoro::Task<void> SettingsService::resetExportSettings()
{
    // The keys are removed rather than set, so the getters fall back to their defaults. The
    // decoder marker goes together with the two settings it was derived from: if the migration
    // runs again, it finds neither and stores "auto". `export_gpu` is not in the list, so its
    // mirror file stays in step.
    const QStringList keys{
        QStringLiteral("performance_mode"), QStringLiteral("video_decoder"), QStringLiteral("video_decoder_merge_v1"),
        QStringLiteral("hardware_accel"), QStringLiteral("export_encoder"), QStringLiteral("video_engine"),
        QStringLiteral("zero_copy_gpu"), QStringLiteral("gpu_preview"), QStringLiteral("gfx_cache_budget_mb"),
        QStringLiteral("gfx_cache_limit"), QStringLiteral("export_quality_preset"), QStringLiteral("export_fps"),
        QStringLiteral("export_video_codec")};
    auto awaited23 = removeKeys(keys);
    co_await awaited23;
}

// ---- video engine, decoder and GPU -------------------------------------------------------------

QCoro::Task<QString> SettingsService::getVideoDecoder()
{
    return choice(QStringLiteral("video_decoder"), {"auto", "hardware", "software"}, "auto");
}
QCoro::Task<void> SettingsService::setVideoDecoder(const QString& mode)
{
    return put(QStringLiteral("video_decoder"), oneOf(mode, {"auto", "hardware", "software"}, "auto"));
}
// Derived from the decoder choice and not read from `video_engine`: "hardware" gives "zerocopy",
// while "auto" and "software" give "compat".
QCoro::Task<QString> SettingsService::getVideoEngine()
{
    QString decoder = co_await getVideoDecoder();
    co_return decoder == QLatin1String("hardware") ? QStringLiteral("zerocopy") : QStringLiteral("compat");
}
// The decoder choice put into the words of the acceleration setting; the stored `hardware_accel`
// is read only by the migration.
QCoro::Task<QString> SettingsService::getHardwareAccel()
{
    QString decoder = co_await getVideoDecoder();
    if (decoder == QLatin1String("software"))
        co_return QStringLiteral("off");
    if (decoder == QLatin1String("hardware"))
        co_return QStringLiteral("on");
    co_return QStringLiteral("auto");
}
// Takes no argument, since it can only switch acceleration off: it stores the decoder "software",
// which getHardwareAccel() then gives as "off".
QCoro::Task<void> SettingsService::setHardwareAccel() { return setVideoDecoder(QStringLiteral("software")); }
QCoro::Task<bool> SettingsService::getZeroCopyGpu() { return flag(QStringLiteral("zero_copy_gpu"), "true", false); }
QCoro::Task<void> SettingsService::setZeroCopyGpu(bool on) { return putFlag(QStringLiteral("zero_copy_gpu"), on, "true", "false"); }
// Accepts "on" and "off" as well as the flag words "true" and "false". Anything else, a missing
// value included, is "auto".
QCoro::Task<QString> SettingsService::getGpuPreviewMode()
{
    auto awaited25 = value(QStringLiteral("gpu_preview"));
    auto v = co_await awaited25;
    if (v == QStringLiteral("true") || v == QStringLiteral("on"))
        co_return QStringLiteral("on");
    if (v == QStringLiteral("false") || v == QStringLiteral("off"))
        co_return QStringLiteral("off");
    co_return QStringLiteral("auto");
}
QCoro::Task<bool> SettingsService::getGpuPreview()
{
    QString mode = co_await getGpuPreviewMode();
    if (mode == QLatin1String("on"))
        co_return true;
    if (mode == QLatin1String("off"))
        co_return false;
    // Only "auto" asks the machine: the preview is then on exactly when a hardware encoder is
    // found. An explicit "on" or "off" is answered without that question.
    co_return co_await MediaCapabilitiesService::hasHardwareEncoder();
}

// ---- camera recording ------------------------------------------------------------------------

QCoro::Task<int> SettingsService::getRecordingFps() { return intChoice(QStringLiteral("rec_fps"), {24, 30, 60}, 30); }
QCoro::Task<void> SettingsService::setRecordingFps(int fps)
{
    // Checked against the same three rates as the getter, so 25 is stored as 30.
    return put(QStringLiteral("rec_fps"), QString::number(fps == 24 || fps == 30 || fps == 60 ? fps : 30));
}
QCoro::Task<int> SettingsService::getRecordingBitrateMbps()
{
    auto awaited27 = value(QStringLiteral("rec_bitrate_mbps"));
    int mbps = toInt(co_await awaited27).value_or(8);
    // Clamped on reading as well as in the setter, because the file may hold anything: 100 gives
    // 40, 0 gives 2, and text that is no whole number gives 8.
    co_return tolerantClamp(mbps, 2, 40);
}
QCoro::Task<void> SettingsService::setRecordingBitrateMbps(int mbps)
{
    return put(QStringLiteral("rec_bitrate_mbps"), QString::number(tolerantClamp(mbps, 2, 40)));
}

// ---- system speech ------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsService::getTtsLanguage() { return value(QStringLiteral("tts_language")); }
QCoro::Task<void> SettingsService::setTtsLanguage(const QString& code) { return put(QStringLiteral("tts_language"), code); }
QCoro::Task<std::optional<QString>> SettingsService::getTtsVoice(const QString& language)
{
    // One key per language, so each language keeps its own voice. Getter and setter must build the
    // key alike.
    return value(QStringLiteral("tts_voice_") + language);
}
QCoro::Task<void> SettingsService::setTtsVoice(const QString& language, const QString& voice)
{
    return put(QStringLiteral("tts_voice_") + language, voice);
}
QCoro::Task<double> SettingsService::getTtsSpeed()
{
    auto awaited28 = value(QStringLiteral("tts_speed"));
    // Any finite number is passed on without a range check; only missing or unreadable text
    // becomes 0.5. getTtsPitch() does the same with 1.0.
    co_return toNumber(co_await awaited28).value_or(0.5);
}
QCoro::Task<void> SettingsService::setTtsSpeed(double rate) { return put(QStringLiteral("tts_speed"), numberText(rate)); }
QCoro::Task<double> SettingsService::getTtsPitch()
{
    auto awaited29 = value(QStringLiteral("tts_pitch"));
    co_return toNumber(co_await awaited29).value_or(1.0);
}
QCoro::Task<void> SettingsService::setTtsPitch(double pitch) { return put(QStringLiteral("tts_pitch"), numberText(pitch)); }

// ---- cloud speech ------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsService::getGroqApiKey() { return nonEmpty(QStringLiteral("tts_groq_key")); }
// Blanks around a pasted key are cut off. What is left may be empty; it is stored all the same,
// and getGroqApiKey() reads it as no key.
QCoro::Task<void> SettingsService::setGroqApiKey(const QString& key) { return put(QStringLiteral("tts_groq_key"), key.trimmed()); }
// Takes the entry out of the file altogether, where setting an empty key would leave a sealed
// empty text behind.
QCoro::Task<void> SettingsService::clearGroqApiKey()
{
    const QStringList keys{QStringLiteral("tts_groq_key")};
    auto awaited30 = removeKeys(keys);
    co_await awaited30;
}
QCoro::Task<std::optional<QString>> SettingsService::getGeminiApiKey() { return nonEmpty(QStringLiteral("tts_gemini_key")); }
QCoro::Task<void> SettingsService::setGeminiApiKey(const QString& key) { return put(QStringLiteral("tts_gemini_key"), key.trimmed()); }
QCoro::Task<void> SettingsService::clearGeminiApiKey()
{
    const QStringList keys{QStringLiteral("tts_gemini_key")};
    auto awaited31 = removeKeys(keys);
    co_await awaited31;
}
QCoro::Task<std::optional<QString>> SettingsService::getGeminiTtsStyle() { return value(QStringLiteral("tts_gemini_style")); }
QCoro::Task<void> SettingsService::setGeminiTtsStyle(const QString& style) { return put(QStringLiteral("tts_gemini_style"), style); }
QCoro::Task<QString> SettingsService::getCloudTtsSampleLang()
{
    auto awaited32 = nonEmpty(QStringLiteral("tts_sample_lang"));
    auto v = co_await awaited32;
    co_return v ? *v : QStringLiteral("en");
}
QCoro::Task<void> SettingsService::setCloudTtsSampleLang(const QString& lang) { return put(QStringLiteral("tts_sample_lang"), lang); }
QCoro::Task<std::optional<QString>> SettingsService::getCloudTtsModel(const QString& provider)
{
    return value(QStringLiteral("tts_cloud_model_") + provider);
}
QCoro::Task<void> SettingsService::setCloudTtsModel(const QString& provider, const QString& model)
{
    return put(QStringLiteral("tts_cloud_model_") + provider, model);
}
QCoro::Task<std::optional<QString>> SettingsService::getCloudTtsVoice(const QString& provider, const QString& model)
{
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside a provider
    // name is not taken for a place holder. The setter must build the same key.
    return value(QStringLiteral("tts_cloud_voice_%1_%2").arg(provider, model));
}
QCoro::Task<void> SettingsService::setCloudTtsVoice(const QString& provider, const QString& model, const QString& voice)
{
    return put(QStringLiteral("tts_cloud_voice_%1_%2").arg(provider, model), voice);
}

// Month and day are not padded: 5 March 2025 gives "2025-3-5". The stamp is only compared for
// equality with stored ones, so another format would make the current day's counts read as 0.
QString SettingsService::todayStamp()
{
    const QDate d = todayOverride().isValid() ? todayOverride() : QDate::currentDate();
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

namespace {
// The stored form is "<stamp>|<count>". On 5 March 2025 the text "2025-3-5|7" gives 7; on the next
// day the stamp differs and it gives 0, so the counters start again without a reset job. Text with
// another number of parts also gives 0.
int dailyCount(const std::optional<QString>& stored)
{
    if (!stored)
        return 0;
    const QStringList parts = stored->split(QLatin1Char('|'));
    if (parts.size() != 2 || parts[0] != SettingsService::todayStamp())
        return 0;
    return toInt(parts[1]).value_or(0);
}
} // namespace

QCoro::Task<int> SettingsService::getCloudTtsDailyCount(const QString& limiterKey)
{
    auto awaited33 = value(QStringLiteral("tts_daily_") + limiterKey);
    co_return dailyCount(co_await awaited33);
}
QCoro::Task<void> SettingsService::incrementCloudTtsDailyCount(const QString& limiterKey)
{
    const std::string key = k(QStringLiteral("tts_daily_") + limiterKey);
    // Reads and raises the count inside one mutation, so that two increments do not start from the
    // same number. On a new day the old count reads as 0 and 1 is stored with the new stamp.
    auto awaited34 = mutate([key](Json& map) {
        const int count = dailyCount(textForm(map, key));
        map[key] = k(QStringLiteral("%1|%2").arg(todayStamp()).arg(count + 1));
        return true;
    });
    co_await awaited34;
}

// ---- live quality and recording ---------------------------------------------------------

QCoro::Task<bool> SettingsService::getLiveAutoQuality() { return flag(QStringLiteral("live_auto_quality"), "1", true); }
// Uses "1" and "0", the words that getLiveAutoQuality() looks for.
QCoro::Task<void> SettingsService::setLiveAutoQuality(bool on) { return putFlag(QStringLiteral("live_auto_quality"), on, "1", "0"); }
QCoro::Task<int> SettingsService::getLiveFps() { return intChoice(QStringLiteral("live_fps"), {24, 30, 60}, 30); }
QCoro::Task<void> SettingsService::setLiveFps(int fps) { return put(QStringLiteral("live_fps"), QString::number(fps)); }
QCoro::Task<int> SettingsService::getLiveVideoBitrate()
{
    auto awaited36 = value(QStringLiteral("live_video_bitrate"));
    auto n = toInt(co_await awaited36);
    // Zero, missing and unreadable values all give 0 and skip the clamp, which would otherwise
    // turn 0 into 800. Other numbers are brought into the range: 500 gives 800 and 20000 gives
    // 12000.
    if (!n || *n == 0)
        co_return 0;
    co_return tolerantClamp(*n, 800, 12000);
}
QCoro::Task<void> SettingsService::setLiveVideoBitrate(int kbps) { return put(QStringLiteral("live_video_bitrate"), QString::number(kbps)); }
QCoro::Task<int> SettingsService::getLiveAudioBitrate()
{
    auto awaited37 = value(QStringLiteral("live_audio_bitrate"));
    auto n = toInt(co_await awaited37);
    // Out of range means the default and not the nearest limit: 400000 gives 160000, not 320000.
    if (!n || *n < 64000 || *n > 320000)
        co_return 160000;
    co_return *n;
}
QCoro::Task<void> SettingsService::setLiveAudioBitrate(int bps) { return put(QStringLiteral("live_audio_bitrate"), QString::number(bps)); }
QCoro::Task<bool> SettingsService::getLiveRecordMode() { return flag(QStringLiteral("live_record_mode"), "1", false); }
QCoro::Task<void> SettingsService::setLiveRecordMode(bool on) { return putFlag(QStringLiteral("live_record_mode"), on, "1", "0"); }
// Removing the keys gives the getters' defaults: automatic quality on, 30 frames, video bitrate 0
// and audio bitrate 160000. `live_record_mode` is not touched.
QCoro::Task<void> SettingsService::resetLiveQuality()
{
    const QStringList keys{QStringLiteral("live_auto_quality"), QStringLiteral("live_fps"), QStringLiteral("live_video_bitrate"),
                           QStringLiteral("live_audio_bitrate")};
    auto awaited38 = removeKeys(keys);
    co_await awaited38;
}

// ---- live audio engine ---------------------------------------------------------------------

QCoro::Task<QString> SettingsService::getLiveSoundEngine()
{
    // The Windows interface names of older files stay valid; this platform's audio
    // back ends are chosen by their own names.
    return choice(QStringLiteral("live_sound_engine"), {"auto", "wasapi", "directsound", "winmm", "alsa", "pulse", "jack"}, "auto");
}
QCoro::Task<void> SettingsService::setLiveSoundEngine(const QString& engine) { return put(QStringLiteral("live_sound_engine"), engine); }
QCoro::Task<int> SettingsService::getLiveMonitorBufferMs()
{
    return intChoice(QStringLiteral("live_monitor_buffer_ms"), {0, 20, 30, 60}, 20);
}
// Unchecked, so a number outside the getter's list, such as 40, is stored but reads as 20.
QCoro::Task<void> SettingsService::setLiveMonitorBufferMs(int ms) { return put(QStringLiteral("live_monitor_buffer_ms"), QString::number(ms)); }
QCoro::Task<QString> SettingsService::getLiveGuestCushion()
{
    return choice(QStringLiteral("live_guest_cushion"), {"auto", "low", "safe"}, "auto");
}
QCoro::Task<void> SettingsService::setLiveGuestCushion(const QString& mode) { return put(QStringLiteral("live_guest_cushion"), mode); }
QCoro::Task<void> SettingsService::resetLiveSoundEngine()
{
    const QStringList keys{QStringLiteral("live_sound_engine"), QStringLiteral("live_monitor_buffer_ms"), QStringLiteral("live_guest_cushion")};
    auto awaited42 = removeKeys(keys);
    co_await awaited42;
}

// ---- live studio desk -------------------------------------------------------------------------

QCoro::Task<QString> SettingsService::getLiveAppearance()
{
    return choice(QStringLiteral("live_appearance"), {"light", "dark", "system"}, "light");
}
QCoro::Task<void> SettingsService::setLiveAppearance(const QString& mode) { return put(QStringLiteral("live_appearance"), mode); }
QCoro::Task<std::optional<QString>> SettingsService::getLiveHotkeys() { return value(QStringLiteral("live_hotkeys")); }
QCoro::Task<void> SettingsService::setLiveHotkeys(const QString& json) { return put(QStringLiteral("live_hotkeys"), json); }
QCoro::Task<bool> SettingsService::getLiveAutoRotate() { return flag(QStringLiteral("live_auto_rotate"), "1", false); }
QCoro::Task<bool> SettingsService::getLiveShowStartTips() { return flag(QStringLiteral("live_start_tips"), "1", true); }
// Has no argument because it only switches the tips off; they are on as long as nothing is stored.
QCoro::Task<void> SettingsService::setLiveShowStartTips() { return put(QStringLiteral("live_start_tips"), QStringLiteral("0")); }
QCoro::Task<bool> SettingsService::getLiveMicTipSeen() { return flag(QStringLiteral("live_mic_tip_seen"), "true", false); }
QCoro::Task<void> SettingsService::setLiveMicTipSeen() { return put(QStringLiteral("live_mic_tip_seen"), QStringLiteral("true")); }
QCoro::Task<std::optional<QString>> SettingsService::getLiveActiveProject() { return nonEmpty(QStringLiteral("live_active_project")); }
QCoro::Task<void> SettingsService::setLiveActiveProject(const std::optional<QString>& id)
{
    // No id stores null. The getter gives nothing for null and for an empty text alike, so both
    // mean that no project is active.
    return write(QStringLiteral("live_active_project"), id);
}
QCoro::Task<std::optional<QString>> SettingsService::getLiveScenes() { return value(QStringLiteral("live_scenes")); }
QCoro::Task<Json> SettingsService::getDeckLinkOutput()
{
    auto awaited44 = value(QStringLiteral("live_decklink_output"));
    co_return decodeObject(co_await awaited44);
}
QCoro::Task<void> SettingsService::setDeckLinkOutput(const Json& map)
{
    // The object is stored as a text inside the settings object, not as a nested object, because
    // textForm() treats nested objects as absent. getDeckLinkOutput() parses it again.
    return put(QStringLiteral("live_decklink_output"), encode(map));
}

// ---- live graphics ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsService::getLiveLogo() { return value(QStringLiteral("live_logo")); }
QCoro::Task<void> SettingsService::setLiveLogo(const QString& json) { return put(QStringLiteral("live_logo"), json); }
// Removes the entry, so getLiveLogo() gives nothing. The logo is kept as opaque text here; its
// JSON is neither parsed nor checked by setter or getter.
QCoro::Task<void> SettingsService::clearLiveLogo()
{
    const QStringList keys{QStringLiteral("live_logo")};
    auto awaited45 = removeKeys(keys);
    co_await awaited45;
}
QCoro::Task<std::optional<QString>> SettingsService::getLiveStamp() { return value(QStringLiteral("live_stamp")); }
QCoro::Task<void> SettingsService::setLiveStamp(const QString& json) { return put(QStringLiteral("live_stamp"), json); }
QCoro::Task<std::optional<QString>> SettingsService::getLiveScroll() { return value(QStringLiteral("live_scroll")); }
QCoro::Task<void> SettingsService::setLiveScroll(const QString& json) { return put(QStringLiteral("live_scroll"), json); }
QCoro::Task<std::optional<QString>> SettingsService::getLiveScroll2() { return value(QStringLiteral("live_scroll2")); }
QCoro::Task<void> SettingsService::setLiveScroll2(const QString& json) { return put(QStringLiteral("live_scroll2"), json); }
QCoro::Task<std::optional<QString>> SettingsService::getLiveAds() { return value(QStringLiteral("live_ads")); }
QCoro::Task<void> SettingsService::setLiveAds(const QString& json) { return put(QStringLiteral("live_ads"), json); }

// ---- streaming destinations ---------------------------------------------------------------------

QCoro::Task<QString> SettingsService::getLivePlatform() { return textOr(QStringLiteral("live_platform"), QString()); }
QCoro::Task<QString> SettingsService::getLiveUrl() { return textOr(QStringLiteral("live_rtmp_url"), QString()); }
QCoro::Task<QString> SettingsService::getLiveKey() { return textOr(QStringLiteral("live_stream_key"), QString()); }
QCoro::Task<Json> SettingsService::getLivePlatformData()
{
    auto awaited46 = value(QStringLiteral("live_platform_data"));
    co_return decodeObject(co_await awaited46);
}
QCoro::Task<void> SettingsService::setLiveTargets(const QString& key, const Json& platformData, const QString& platform,
                                                   const QString& url)
{
    // The four values describe one destination and go in with one mutation, so a reader does not
    // find the new address with the old key. All but the platform name are protected and are
    // sealed in that same step.
    auto awaited47 = putTogether({{"live_platform", k(platform)},
                                  {"live_platform_data", platformData.dump()},
                                  {"live_rtmp_url", k(url)},
                                  {"live_stream_key", k(key)}});
    co_await awaited47;
}
QCoro::Task<Json> SettingsService::getLiveYtDetails()
{
    auto stored = value(QStringLiteral("live_yt_details"));
    co_return decodeObject(co_await stored);
}
QCoro::Task<void> SettingsService::setLiveYtDetails(const QString& title, const QString& description, const QString& privacy,
                                                     const QString& thumbnail)
{
    // Stored under the key "thumb", not "thumbnail"; readers of getLiveYtDetails() get the object
    // as it is and have to use these names.
    Json o = Json::object();
    o["title"] = k(title);
    o["description"] = k(description);
    o["privacy"] = k(privacy);
    o["thumb"] = k(thumbnail);
    auto awaited49 = put(QStringLiteral("live_yt_details"), encode(o));
    co_await awaited49;
}
QCoro::Task<Json> SettingsService::getLiveFbDetails()
{
    auto stored = value(QStringLiteral("live_fb_details"));
    co_return decodeObject(co_await stored);
}
QCoro::Task<void> SettingsService::setLiveFbDetails(const QString& title, const QString& description)
{
    Json o = Json::object();
    o["title"] = k(title);
    o["description"] = k(description);
    o["privacy"] = "";
    // The title is kept twice, inside the object and under a key of its own; one mutation keeps
    // the two equal.
    auto awaited51 = putTogether({{"live_fb_details", o.dump()}, {"live_fb_title", k(title)}});
    co_await awaited51;
}
QCoro::Task<Json> SettingsService::getLiveFbTarget()
{
    auto stored = value(QStringLiteral("live_fb_target"));
    co_return decodeObject(co_await stored);
}
QCoro::Task<void> SettingsService::setLiveFbTarget(const QString& type, const QString& id, const QString& name)
{
    // Replaces the whole target, so no field of an earlier one is left over. Before any is stored,
    // getLiveFbTarget() gives an empty object without these fields.
    Json o = Json::object();
    o["type"] = k(type);
    o["id"] = k(id);
    o["name"] = k(name);
    auto awaited53 = put(QStringLiteral("live_fb_target"), encode(o));
    co_await awaited53;
}
QCoro::Task<QString> SettingsService::getLiveYtRoute() { return textOr(QStringLiteral("live_yt_route"), QString()); }
QCoro::Task<void> SettingsService::setLiveYtRoute(const QString& route) { return put(QStringLiteral("live_yt_route"), route); }
QCoro::Task<QString> SettingsService::getLiveFbRoute() { return textOr(QStringLiteral("live_fb_route"), QString()); }
QCoro::Task<void> SettingsService::setLiveFbRoute(const QString& route) { return put(QStringLiteral("live_fb_route"), route); }
QCoro::Task<bool> SettingsService::getLiveWasConnected(const QString& platform)
{
    // One flag per platform; the name becomes part of the key exactly as given, so setter and
    // getter need the same spelling and case.
    return flag(QStringLiteral("live_%1_was_connected").arg(platform), "1", false);
}
QCoro::Task<void> SettingsService::setLiveWasConnected(const QString& platform, bool connected)
{
    return putFlag(QStringLiteral("live_%1_was_connected").arg(platform), connected, "1", "0");
}

// ---- remote guests -------------------------------------------------------------------------------

QCoro::Task<QString> SettingsService::getGuestCodec() { return choice(QStringLiteral("vc_guest_codec"), {"h264", "vp8"}, "h264"); }
QCoro::Task<void> SettingsService::setGuestCodec(const QString& codec) { return put(QStringLiteral("vc_guest_codec"), codec); }
QCoro::Task<int> SettingsService::getGuestMaxRes() { return intChoice(QStringLiteral("vc_guest_max_res"), {360, 540, 720}, 720); }
// Stored unchecked: a number of lines other than 360, 540 or 720 reads back as 720.
QCoro::Task<void> SettingsService::setGuestMaxRes(int lines) { return put(QStringLiteral("vc_guest_max_res"), QString::number(lines)); }
QCoro::Task<bool> SettingsService::getGuestFitBox() { return flag(QStringLiteral("vc_guest_fit_box"), "1", false); }
QCoro::Task<void> SettingsService::setGuestFitBox(bool on) { return putFlag(QStringLiteral("vc_guest_fit_box"), on, "1", "0"); }

// ---- phone-facing servers -------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsService::getCharactersPath() { return nonEmpty(QStringLiteral("characters_save_path")); }
// A stored address wins over the built-in one, and an empty stored text counts as none, so the
// result is not empty.
QCoro::Task<QString> SettingsService::getCloudflareDashboardUrl()
{
    auto reading = nonEmpty(QStringLiteral("cloudflare_dashboard_url"));
    const std::optional<QString> stored = co_await reading;
    co_return stored.value_or(QStringLiteral("https://dash.cloudflare.com"));
}
QCoro::Task<void> SettingsService::setCharactersPath(const QString& path) { return put(QStringLiteral("characters_save_path"), path); }
// Only computes the path and creates nothing. getCharactersPath() does not fall back to it by
// itself.
QString SettingsService::defaultCharactersPath()
{
    return defaultExportPath() + QLatin1Char('/') + charactersFolderName();
}
QString SettingsService::charactersFolderName()
{
    return charactersFolderName(ResellerRegistry::current().displayName);
}
// Keeps ASCII letters and digits only, so the result holds no separators, dots or blanks: "My Shop
// 2" gives "MyShop2". Bytes of other scripts are dropped too, and a name with nothing left gets
// the fixed fallback name.
QString SettingsService::charactersFolderName(std::string_view displayName)
{
    QString out;
    for (char c : displayName)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += QLatin1Char(c);
    return out.isEmpty() ? QStringLiteral("ZodaRuvazozade") : out;
}
QCoro::Task<std::optional<QString>> SettingsService::getRemotePin() { return nonEmpty(QStringLiteral("characters_remote_pin")); }
// The PIN is a protected key, so it reaches the file sealed. An empty PIN is stored but reads as
// none set.
QCoro::Task<void> SettingsService::setRemotePin(const QString& pin) { return put(QStringLiteral("characters_remote_pin"), pin); }

// ---- teleprompter overlay ----------------------------------------------------------------------------

QCoro::Task<std::array<double, 4>> SettingsService::getTeleprompterBox()
{
    // One read for all four numbers, so they belong to the same saved box. The keys are not
    // protected, which is why textForm() is enough and value() is not needed.
    Json all = co_await readAll();
    const double left = tolerantClamp(toNumber(textForm(all, "tp_box_l")).value_or(0.04), 0.0, 0.95);
    // -1 tells the caller that no top position is stored; a negative stored number counts the
    // same. The other three have plain defaults instead.
    double top = -1;
    if (auto t = toNumber(textForm(all, "tp_box_t")); t && *t >= 0)
        top = tolerantClamp(*t, 0.0, 0.95);
    const double width = tolerantClamp(toNumber(textForm(all, "tp_box_w")).value_or(0.55), 0.25, 1.0);
    const double height = tolerantClamp(toNumber(textForm(all, "tp_box_h")).value_or(0.55), 0.2, 1.0);
    co_return std::array<double, 4>{left, top, width, height};
}
QCoro::Task<void> SettingsService::setTeleprompterBox(double left, double top, double width, double height)
{
    // The limits are those of the getter. A top of -1 from the getter would be stored as 0 here,
    // so a caller has to work out the real position before saving.
    auto awaited56 = putTogether({{"tp_box_l", k(numberText(tolerantClamp(left, 0.0, 0.95)))},
                                  {"tp_box_t", k(numberText(tolerantClamp(top, 0.0, 0.95)))},
                                  {"tp_box_w", k(numberText(tolerantClamp(width, 0.25, 1.0)))},
                                  {"tp_box_h", k(numberText(tolerantClamp(height, 0.2, 1.0)))}});
    co_await awaited56;
}
QCoro::Task<double> SettingsService::getTeleprompterOpacity()
{
    auto awaited57 = value(QStringLiteral("tp_dim"));
    // The range is applied on reading too, so an edited file cannot make it fully transparent: 0.1
    // gives 0.4, and unreadable text gives 0.8.
    co_return tolerantClamp(toNumber(co_await awaited57).value_or(0.8), 0.4, 1.0);
}
QCoro::Task<void> SettingsService::setTeleprompterOpacity(double opacity)
{
    return put(QStringLiteral("tp_dim"), numberText(tolerantClamp(opacity, 0.4, 1.0)));
}
QCoro::Task<double> SettingsService::getTeleprompterFontSize()
{
    auto awaited58 = value(QStringLiteral("tp_font"));
    // Missing or unreadable text gives 30, and a stored 100 gives 56. The setter uses the same
    // limits.
    co_return tolerantClamp(toNumber(co_await awaited58).value_or(30.0), 18.0, 56.0);
}
QCoro::Task<void> SettingsService::setTeleprompterFontSize(double size)
{
    return put(QStringLiteral("tp_font"), numberText(tolerantClamp(size, 18.0, 56.0)));
}
QCoro::Task<double> SettingsService::getTeleprompterSpeed()
{
    auto awaited59 = value(QStringLiteral("tp_speed"));
    co_return tolerantClamp(toNumber(co_await awaited59).value_or(30.0), 10.0, 120.0);
}
QCoro::Task<void> SettingsService::setTeleprompterSpeed(double speed)
{
    // Stored as already clamped, with the getter's limits: 5 becomes "10" and 200 becomes "120".
    return put(QStringLiteral("tp_speed"), numberText(tolerantClamp(speed, 10.0, 120.0)));
}
QCoro::Task<int> SettingsService::getTeleprompterCountdown() { return intChoice(QStringLiteral("tp_countdown"), {0, 3, 5, 10}, 0); }
QCoro::Task<void> SettingsService::setTeleprompterCountdown(int seconds)
{
    // Repeats the getter's list, so an unlisted 7 is stored as 0 and not as a nearby value.
    return put(QStringLiteral("tp_countdown"),
               QString::number(seconds == 0 || seconds == 3 || seconds == 5 || seconds == 10 ? seconds : 0));
}
QCoro::Task<QString> SettingsService::getTeleprompterAlign()
{
    auto awaited61 = value(QStringLiteral("tp_align"));
    auto v = co_await awaited61;
    // Only the exact word "left" counts; everything else, a missing value included, is centred.
    co_return v == QStringLiteral("left") ? QStringLiteral("left") : QStringLiteral("center");
}
QCoro::Task<void> SettingsService::setTeleprompterAlign(const QString& align)
{
    return put(QStringLiteral("tp_align"), align == QLatin1String("left") ? align : QStringLiteral("center"));
}
QCoro::Task<bool> SettingsService::getTeleprompterAutoStart()
{
    auto awaited62 = value(QStringLiteral("tp_auto_start"));
    auto v = co_await awaited62;
    // Does not use flag(), and differs from it for unknown words: only "false" switches the
    // automatic start off, while a missing value or any other text leaves it on.
    co_return v != QStringLiteral("false");
}
QCoro::Task<void> SettingsService::setTeleprompterAutoStart(bool on)
{
    return putFlag(QStringLiteral("tp_auto_start"), on, "true", "false");
}
QCoro::Task<QString> SettingsService::getTeleprompterScript() { return textOr(QStringLiteral("tp_script"), QString()); }
QCoro::Task<void> SettingsService::setTeleprompterScript(const QString& text) { return put(QStringLiteral("tp_script"), text); }

void SettingsService::setTodayForTesting(const QDate& date)
{
    // Moves the day that the daily counters see. An invalid QDate() brings back the system's date.
    todayOverride() = date;
}
