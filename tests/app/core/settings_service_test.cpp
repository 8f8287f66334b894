/*
 * Exercises SettingsService against a real JSON file in a test folder: defaults and range checks,
 * write ordering, sealed secrets, damaged files, one-time migrations and the GPU preference
 * mirror. A typical test writes the file directly with store() or spit(), calls static getters and
 * setters through run(), then compares either the getter's answer or the raw file. Looking at the
 * file matters because getters validate too and could hide a bad stored value. The detector, the
 * pinned day, the rename function and the retry delay are process-wide, so the fixture resets them
 * around the tests. Environment variables are changed in a few tests to move the key folder or the
 * temporary folder.
 */
#include <QDate>
#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/services/media_capabilities_service.h"
#include "app/utils/save_failure_notice.h"
#include "app/services/settings_service.h"
#include "app/utils/atomic_json_file.h"
#include "core_test_env.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using S = SettingsService;

namespace {

// Blocks on a task by running an event loop until it finishes, so a getter can stand in an
// expectation like a plain value.
template<typename T>
T run(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(task);
}

// For a void task this overload wins over the template, since a non-template function is preferred
// when both match equally well.
void run(QCoro::Task<void>&& task)
{
    QCoro::waitFor(task);
}

// Keeps an absent value apart from an empty one, which would both show as an empty string
// otherwise.
QString text(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("<null>");
}

class SettingsTest : public CoreEnvTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the resets below already run in the environment it
        // prepares.
        CoreEnvTest::SetUp();
        MediaCapabilitiesService::clearCache();
        MediaCapabilitiesService::setDetector(nullptr);
        // A null date replaces a day pinned by an earlier test.
        S::setTodayForTesting(QDate());
    }
    // Runs even when a test leaves early on a failed ASSERT, so a failing rename function or a
    // shortened delay cannot leak into the next test.
    void TearDown() override
    {
        AtomicJsonFile::setRenameFunctionForTesting(nullptr);
        AtomicJsonFile::setRetryDelayScaleForTesting(1.0);
        S::setTodayForTesting(QDate());
    }
    fs::path settingsPath() const { return fs::path(S::settingsFile().toStdString()); }
    // Replaces the whole file behind the service's back. Tests rely on the next getter seeing this
    // content, so a cache that ignored outside changes would break them.
    void store(const Json& doc) { spit(settingsPath(), doc.dump()); }
    // Throws on text that is not valid JSON, which fails the test; damaged files therefore have to
    // be read with slurp().
    Json onDisk() const { return Json::parse(slurp(settingsPath())); }
};

// ---- defaults and validation ----------------------------------------------------------------

struct GetterCase {
    const char* name;
    const char* key;
    Json stored; // null: the key is absent
    std::function<QString()> get;
    // Getters return strings, numbers and booleans, so results are compared as text; num()
    // converts the numeric ones.
    QString expected;
};

// SettingsTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsGetterTest : public SettingsTest, public ::testing::WithParamInterface<GetterCase> {};

TEST_P(SettingsGetterTest, ReturnsTheDefaultOrTheValidatedValue)
{
    const auto& c = GetParam();
    Json doc = Json::object();
    // Keeps the file a non-empty object even when the tested key is absent, so the default comes
    // from the missing key and not from a missing or empty file.
    doc["unrelated"] = "x";
    if (!c.stored.is_null())
        doc[c.key] = c.stored;
    store(doc);
    EXPECT_EQ(c.get(), c.expected);
}

// QString::number prints a double with six significant digits: 320000 stays "320000", but 1000000
// would become "1e+06". Expected values above six digits need another format. A boolean converts
// to 1 or 0.
QString num(double v)
{
    return QString::number(v);
}

// Bad values are handled in two ways. Some ranges clamp: a recording bitrate of 100 reads 40 and 1
// reads 2, while a word falls back to 8. Fixed choices fall back to the default: 29 frames reads
// 25, and a live audio bitrate of 48000 reads 160000. Zero is kept apart from the clamp for the
// live video bitrate and the monitor buffer, so 0 stays 0 while 100 becomes 800 and 10 becomes 20.
// JSON numbers and booleans are accepted beside strings, as with 30, 0.75 and true.
const GetterCase kGetterCases[] = {
    {"ExportFps24Stays", "export_fps", "24", [] { return num(run(S::getExportFps())); }, "24"},
    {"ExportFps60Stays", "export_fps", "60", [] { return num(run(S::getExportFps())); }, "60"},
    {"ExportFps29Reads25", "export_fps", "29", [] { return num(run(S::getExportFps())); }, "25"},
    {"ExportFps15Stays", "export_fps", "15", [] { return num(run(S::getExportFps())); }, "15"},
    {"ExportFpsNumberKind", "export_fps", 30, [] { return num(run(S::getExportFps())); }, "30"},
    {"ExportFpsAbsent", "export_fps", nullptr, [] { return num(run(S::getExportFps())); }, "25"},
    {"EncoderUnknownIsAuto", "export_encoder", "h264_vaapi", [] { return run(S::getExportEncoder()); }, "auto"},
    {"EncoderKnown", "export_encoder", "libx264", [] { return run(S::getExportEncoder()); }, "libx264"},
    {"ExportGpuOther", "export_gpu", "fast", [] { return run(S::getExportGpu()); }, "auto"},
    {"ThemeModeInvalid", "theme_mode", "blue", [] { return run(S::getThemeMode()); }, "system"},
    {"ThemeModeDark", "theme_mode", "dark", [] { return run(S::getThemeMode()); }, "dark"},
    {"DebugModeBoolKind", "debug_mode", true, [] { return num(run(S::getDebugMode())); }, "1"},
    {"QualityPresetAbsent", "export_quality_preset", nullptr, [] { return run(S::getQualityPreset()); }, "good"},
    {"GfxBudgetOdd", "gfx_cache_budget_mb", "700", [] { return num(run(S::getGfxCacheBudgetMb())); }, "0"},
    {"UploadModeOther", "upload_project_mode", "fast", [] { return run(S::getUploadMode()); }, "direct"},
    {"RecBitrateTooHigh", "rec_bitrate_mbps", "100", [] { return num(run(S::getRecordingBitrateMbps())); }, "40"},
    {"RecBitrateWord", "rec_bitrate_mbps", "fast", [] { return num(run(S::getRecordingBitrateMbps())); }, "8"},
    {"RecBitrateTooLow", "rec_bitrate_mbps", "1", [] { return num(run(S::getRecordingBitrateMbps())); }, "2"},
    {"RecFps25", "rec_fps", "25", [] { return num(run(S::getRecordingFps())); }, "30"},
    {"TtsSpeedJsonNumber", "tts_speed", 0.75, [] { return num(run(S::getTtsSpeed())); }, "0.75"},
    {"TtsSpeedWord", "tts_speed", "slow", [] { return num(run(S::getTtsSpeed())); }, "0.5"},
    {"TtsSpeedNaN", "tts_speed", "nan", [] { return num(run(S::getTtsSpeed())); }, "0.5"},
    {"TtsPitchAbsent", "tts_pitch", nullptr, [] { return num(run(S::getTtsPitch())); }, "1"},
    {"GpuPreviewTrueIsOn", "gpu_preview", "true", [] { return run(S::getGpuPreviewMode()); }, "on"},
    {"GpuPreviewOnWithoutEncoder", "gpu_preview", "true", [] { return num(run(S::getGpuPreview())); }, "1"},
    {"GpuPreviewAutoWithoutEncoder", "gpu_preview", nullptr, [] { return num(run(S::getGpuPreview())); }, "0"},
    {"SampleLangEmpty", "tts_sample_lang", "", [] { return run(S::getCloudTtsSampleLang()); }, "en"},
    {"GroqKeyEmptyIsNull", "tts_groq_key", "", [] { return text(run(S::getGroqApiKey())); }, "<null>"},
    {"LastVersionObjectIsAbsent", "last_app_version", Json::object(), [] { return text(run(S::getLastAppVersion())); }, "<null>"},
    {"LiveAudio48000", "live_audio_bitrate", "48000", [] { return num(run(S::getLiveAudioBitrate())); }, "160000"},
    {"LiveAudio320000", "live_audio_bitrate", "320000", [] { return num(run(S::getLiveAudioBitrate())); }, "320000"},
    {"LiveVideo20000", "live_video_bitrate", "20000", [] { return num(run(S::getLiveVideoBitrate())); }, "12000"},
    {"LiveVideoZero", "live_video_bitrate", "0", [] { return num(run(S::getLiveVideoBitrate())); }, "0"},
    {"LiveVideoAbsent", "live_video_bitrate", nullptr, [] { return num(run(S::getLiveVideoBitrate())); }, "0"},
    {"LiveVideoSmall", "live_video_bitrate", "100", [] { return num(run(S::getLiveVideoBitrate())); }, "800"},
    {"LiveFps25", "live_fps", "25", [] { return num(run(S::getLiveFps())); }, "30"},
    {"MonitorBuffer10", "live_monitor_buffer_ms", "10", [] { return num(run(S::getLiveMonitorBufferMs())); }, "20"},
    {"MonitorBuffer0", "live_monitor_buffer_ms", "0", [] { return num(run(S::getLiveMonitorBufferMs())); }, "0"},
    {"SoundEngineJack", "live_sound_engine", "jack", [] { return run(S::getLiveSoundEngine()); }, "jack"},
    {"SoundEngineOther", "live_sound_engine", "asio", [] { return run(S::getLiveSoundEngine()); }, "auto"},
    {"LiveAutoQualityAbsent", "live_auto_quality", nullptr, [] { return num(run(S::getLiveAutoQuality())); }, "1"},
    {"LiveAutoQualityZero", "live_auto_quality", "0", [] { return num(run(S::getLiveAutoQuality())); }, "0"},
    {"StartTipsAbsent", "live_start_tips", nullptr, [] { return num(run(S::getLiveShowStartTips())); }, "1"},
    {"AppearanceOther", "live_appearance", "neon", [] { return run(S::getLiveAppearance()); }, "light"},
    {"PlatformDataNotJson", "live_platform_data", "{not json", [] { return QString::fromStdString(run(S::getLivePlatformData()).dump()); }, "{}"},
    {"DeckLinkArray", "live_decklink_output", "[1,2]", [] { return QString::fromStdString(run(S::getDeckLinkOutput()).dump()); }, "{}"},
    {"GuestCodecOther", "vc_guest_codec", "av1", [] { return run(S::getGuestCodec()); }, "h264"},
    {"GuestMaxRes1080", "vc_guest_max_res", "1080", [] { return num(run(S::getGuestMaxRes())); }, "720"},
    {"CharactersPathEmpty", "characters_save_path", "", [] { return text(run(S::getCharactersPath())); }, "<null>"},
    {"TpDimLow", "tp_dim", "0.1", [] { return num(run(S::getTeleprompterOpacity())); }, "0.4"},
    {"TpFontAbsent", "tp_font", nullptr, [] { return num(run(S::getTeleprompterFontSize())); }, "30"},
    {"TpSpeedHigh", "tp_speed", "500", [] { return num(run(S::getTeleprompterSpeed())); }, "120"},
    {"TpCountdown4", "tp_countdown", "4", [] { return num(run(S::getTeleprompterCountdown())); }, "0"},
    {"TpAlignRight", "tp_align", "right", [] { return run(S::getTeleprompterAlign()); }, "center"},
    {"TpAutoStartAbsent", "tp_auto_start", nullptr, [] { return num(run(S::getTeleprompterAutoStart())); }, "1"},
    {"TpAutoStartFalse", "tp_auto_start", "false", [] { return num(run(S::getTeleprompterAutoStart())); }, "0"},
};

// Gtest builds the test name from this text, so two rows must not share a name.
INSTANTIATE_TEST_SUITE_P(Catalogue, SettingsGetterTest, ::testing::ValuesIn(kGetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, TeleprompterBoxDefaultsAndLimits)
{
    // Nothing is stored yet, so these are the defaults, including a top of -1 that a stored 1.5
    // would not give.
    auto box = run(S::getTeleprompterBox());
    EXPECT_EQ(box, (std::array<double, 4>{0.04, -1, 0.55, 0.55}));
    // Each side has its own limits: left -3 rises to 0, top 1.5 drops to 0.95, width 0.1 rises to
    // 0.25 and height 2 drops to 1.
    store(Json{{"tp_box_l", "-3"}, {"tp_box_t", "1.5"}, {"tp_box_w", "0.1"}, {"tp_box_h", "2"}});
    box = run(S::getTeleprompterBox());
    EXPECT_EQ(box, (std::array<double, 4>{0.0, 0.95, 0.25, 1.0}));
    // The setter clamps before writing, so top 2.0 is stored as 0.95 and width 0.0 as 0.25.
    run(S::setTeleprompterBox(0.5, 2.0, 0.0, 0.5));
    EXPECT_EQ(onDisk()["tp_box_t"], "0.95");
    EXPECT_EQ(onDisk()["tp_box_w"], "0.25");
}

TEST_F(SettingsTest, SettersValidateWhereTheyMust)
{
    run(S::setExportEncoder(QStringLiteral("x")));
    run(S::setRecordingFps(25));
    run(S::setRecordingBitrateMbps(100));
    run(S::setTeleprompterCountdown(4));
    run(S::setUploadMode(QStringLiteral("turbo")));
    run(S::setExportFps(29)); // stored as given, read as 25 (not a rate of the grid)
    // The raw file is checked because the getters validate as well and would hide a setter that
    // stored the bad value.
    const Json d = onDisk();
    EXPECT_EQ(d["export_encoder"], "auto");
    EXPECT_EQ(d["rec_fps"], "30");
    EXPECT_EQ(d["rec_bitrate_mbps"], "40");
    EXPECT_EQ(d["tp_countdown"], "0");
    EXPECT_EQ(d["upload_project_mode"], "direct");
    EXPECT_EQ(d["export_fps"], "29");
    EXPECT_EQ(run(S::getExportFps()), 25);
}

TEST_F(SettingsTest, HardwareAccelAndDerivedEngine)
{
    // Called without an argument, this must leave acceleration off.
    run(S::setHardwareAccel());
    EXPECT_EQ(run(S::getHardwareAccel()), "off");
    EXPECT_EQ(run(S::getVideoEngine()), "compat");
    run(S::setVideoDecoder(QStringLiteral("hardware")));
    // The engine is not set anywhere in this test; it follows the decoder, from "compat" to
    // "zerocopy" once the decoder is "hardware".
    EXPECT_EQ(run(S::getVideoEngine()), "zerocopy");
}

TEST_F(SettingsTest, GpuPreviewAutoFollowsHardwareEncoderDetection)
{
    // The lambda is a coroutine and captures nothing. Captures would live in the lambda object and
    // could be gone by the time the coroutine resumes.
    MediaCapabilitiesService::setDetector([]() -> QCoro::Task<std::optional<Json>> {
        co_return Json{{"encoders", Json::array({"h264_nvenc"})}, {"adapters", Json::array()}};
    });
    // No preference is stored, so the mode is automatic and the reported hardware encoder turns
    // the preview on. Without an encoder the same setting reads 0 in the getter table.
    EXPECT_TRUE(run(S::getGpuPreview()));
    MediaCapabilitiesService::setDetector(nullptr);
    // The cached detection result has to go along with the detector, or the fake encoder would
    // outlive this test.
    MediaCapabilitiesService::clearCache();
}

TEST_F(SettingsTest, DailyCounterRestartsOnANewDay)
{
    S::setTodayForTesting(QDate(2025, 3, 7));
    // Month and day carry no leading zeros. The stamp is compared with stored text, so
    // "2025-03-07" would count as another day.
    EXPECT_EQ(S::todayStamp(), "2025-3-7");
    // The stored form is "day|count". Seven uses on 2025-3-6 read as 0 on 2025-3-7, and the first
    // increment writes "2025-3-7|1" instead of going on to 8.
    store(Json{{"tts_daily_groq:m1", "2025-3-6|7"}});
    EXPECT_EQ(run(S::getCloudTtsDailyCount(QStringLiteral("groq:m1"))), 0);
    run(S::incrementCloudTtsDailyCount(QStringLiteral("groq:m1")));
    EXPECT_EQ(onDisk()["tts_daily_groq:m1"], "2025-3-7|1");
    run(S::incrementCloudTtsDailyCount(QStringLiteral("groq:m1")));
    EXPECT_EQ(run(S::getCloudTtsDailyCount(QStringLiteral("groq:m1"))), 2);
}

TEST_F(SettingsTest, ResetExportSettingsKeepsTheGpuPreference)
{
    run(S::setExportGpu(QStringLiteral("discrete")));
    run(S::setExportFps(15));
    run(S::setExportEncoder(QStringLiteral("libx264")));
    run(S::resetExportSettings());
    EXPECT_EQ(run(S::getExportFps()), 25);
    EXPECT_EQ(run(S::getExportEncoder()), "auto");
    // The reset covers the frame rate and the encoder but must leave the GPU choice alone.
    EXPECT_EQ(run(S::getExportGpu()), "discrete");
}

TEST_F(SettingsTest, FacebookTargetOfEmptyTextsReadsBack)
{
    run(S::setLiveFbTarget(QString(), QString(), QString()));
    // Null QStrings have to come back as empty JSON strings, neither null nor missing. An
    // ordered_json object also compares key order, so type, id, name must be stored in this order.
    EXPECT_EQ(run(S::getLiveFbTarget()), (Json{{"type", ""}, {"id", ""}, {"name", ""}}));
    // Without an argument this turns the tips off; an absent key reads as on, so the false has to
    // come from a stored value.
    run(S::setLiveShowStartTips());
    EXPECT_FALSE(run(S::getLiveShowStartTips()));
}

TEST_F(SettingsTest, CharactersFolderNameKeepsOnlyLettersAndDigits)
{
    EXPECT_EQ(S::charactersFolderName("Veltra Studio"), "VeltraStudio");
    // With no letter or digit left, a fixed name is used, so the result is not empty.
    EXPECT_EQ(S::charactersFolderName("-- !"), "ZodaRuvazozade");
}

// ---- the store -------------------------------------------------------------------------------

TEST_F(SettingsTest, FiftyUnawaitedSettersOfDifferentKeysAllReachTheFile)
{
    // Every other rename attempt fails, so writes really wait on the chain.
    AtomicJsonFile::setRetryDelayScaleForTesting(0.02);
    int calls = 0;
    AtomicJsonFile::setRenameFunctionForTesting([&calls](const char* from, const char* to) {
        if (++calls % 2 == 1)
            return EBUSY;
        return ::rename(from, to) == 0 ? 0 : errno;
    });
    // Each task is dropped at the end of its turn without being awaited, and its write must still
    // complete. Two writes that both started from the same old content would lose one of the keys.
    for (int i = 0; i < 50; ++i)
        auto t = S::write(QStringLiteral("key_%1").arg(i), QString::number(i));
    // Waits until the queued writes are done. It must come before the file is read and before the
    // counter used by the rename function goes out of scope.
    auto flush = AtomicJsonFile::flush(S::settingsFile());
    QCoro::waitFor(flush);
    const Json d = onDisk();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(d.value("key_" + std::to_string(i), ""), std::to_string(i)) << i;
}

TEST_F(SettingsTest, ArrayFileReadsAsDefaultsAndNextSetterWritesOneKey)
{
    // Valid JSON, but not an object: it holds no keys, so getters give defaults and the next
    // setter starts a new object instead of adding to the list.
    store(Json::array({1, 2}));
    EXPECT_EQ(run(S::getThemeMode()), "system");
    run(S::setThemeMode(QStringLiteral("dark")));
    EXPECT_EQ(onDisk(), (Json{{"theme_mode", "dark"}}));
}

TEST_F(SettingsTest, RemovingOnlyAbsentKeysLeavesTheFileUntouched)
{
    run(S::setThemeMode(QStringLiteral("dark")));
    const fs::path bak = settingsPath().string() + ".bak";
    // The first save had no earlier file to copy, so no backup exists yet. That makes a backup a
    // sign that the file was rewritten.
    EXPECT_FALSE(fs::exists(bak));
    run(S::clearLiveLogo());
    EXPECT_FALSE(fs::exists(bak)) << "no rewrite, so no new backup";
    // Now the key exists, so clearing has real work to do and the logo must read as absent
    // afterwards.
    run(S::setLiveLogo(QStringLiteral("{}")));
    run(S::clearLiveLogo());
    EXPECT_FALSE(run(S::getLiveLogo()).has_value());
}

TEST_F(SettingsTest, ProtectedValuesAreNeverStoredInTheClear)
{
    // The same secret sits in a URL and in a key field inside nested data, so sealing only
    // top-level strings would let it through.
    Json platformData = {{"custom", {{"url", "rtmp://ingest.example/live/PDATAKEY77"}, {"key", "PDATAKEY77"}}}};
    run(S::setLiveTargets(QStringLiteral("sk-STREAMKEY-4242"), platformData, QStringLiteral("custom"),
                          QStringLiteral("rtmp://ingest.example/live/URLKEY99")));
    run(S::setGroqApiKey(QStringLiteral("  gsk_GROQSECRET123  ")));
    run(S::setGeminiApiKey(QStringLiteral("AIzaGEMINISECRET")));
    run(S::setRemotePin(QStringLiteral("PIN8642")));
    // Protection has to hang on the key name inside write(), not only in the named setters.
    run(S::write(QStringLiteral("live_stream_key"), QStringLiteral("sk-STREAMKEY-4242"))); // raw access too

    const std::string file = slurp(settingsPath());
    // Searches for fragments of the values, so a secret that was only partly covered is found too.
    for (const char* secret : {"STREAMKEY", "PDATAKEY77", "URLKEY99", "GROQSECRET", "GEMINISECRET", "PIN8642"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " found in the settings file";
    // Goes through the other files in the folder as well, since a backup or a leftover temporary
    // file could hold the text.
    for (const auto& f : fs::directory_iterator(settingsPath().parent_path()))
        EXPECT_EQ(slurp(f.path()).find("STREAMKEY"), std::string::npos) << f.path();

    EXPECT_EQ(run(S::getLiveKey()), "sk-STREAMKEY-4242");
    EXPECT_EQ(run(S::getLiveUrl()), "rtmp://ingest.example/live/URLKEY99");
    EXPECT_EQ(run(S::getLivePlatformData()), platformData);
    // The key was given with spaces around it and comes back trimmed.
    EXPECT_EQ(text(run(S::getGroqApiKey())), "gsk_GROQSECRET123");
    EXPECT_EQ(text(run(S::getRemotePin())), "PIN8642");
    EXPECT_EQ(run(S::getLivePlatform()), "custom");
    run(S::clearGroqApiKey());
    EXPECT_FALSE(run(S::getGroqApiKey()).has_value());
}

TEST_F(SettingsTest, PlainSecretOfAnOlderFileIsReadOnceAndRewrittenSealed)
{
    store(Json{{"live_stream_key", "oldplainkey123"}, {"theme_mode", "dark"}});
    // This read has a side effect: it finds the plain value, returns it and rewrites the file with
    // the value sealed. The check on the file must come after it.
    EXPECT_EQ(run(S::getLiveKey()), "oldplainkey123");
    EXPECT_EQ(slurp(settingsPath()).find("oldplainkey123"), std::string::npos);
    // The second read goes through the sealed form and must give the same text.
    EXPECT_EQ(run(S::getLiveKey()), "oldplainkey123");
    EXPECT_EQ(run(S::getThemeMode()), "dark");
}

TEST_F(SettingsTest, SealedValueFromAnotherUsersKeyIsNotOpened)
{
    run(S::setRemotePin(QStringLiteral("PIN1")));
    const std::string before = slurp(settingsPath());
    // With another key the value cannot be opened: it reads as absent, never as its
    // sealed text, and it is not sealed a second time.
    setenv("XDG_CONFIG_HOME", (tmp / "other-config").c_str(), 1);
    EXPECT_FALSE(run(S::getRemotePin()).has_value());
    // Changing an unrelated key rewrites the whole file, so the value that cannot be opened has to
    // be carried over exactly as stored. Dropping it would lose the PIN for the original key.
    run(S::setThemeMode(QStringLiteral("dark")));
    EXPECT_EQ(onDisk()["characters_remote_pin"], Json::parse(before)["characters_remote_pin"]);
}

TEST_F(SettingsTest, UnreadableSettingsFileIsKeptAsideBeforeANewOneIsWritten)
{
    // Cut off after a comma, so the parser fails although one full pair is present.
    spit(settingsPath(), "{\"theme_mode\":\"dark\",");
    EXPECT_EQ(run(S::getThemeMode()), "system");
    run(S::setDebugMode(true));
    EXPECT_EQ(onDisk(), (Json{{"debug_mode", "true"}}));
    // Reading and then writing must leave one copy, holding the original bytes; a copy at each
    // access would give more.
    int copies = 0;
    for (const auto& f : fs::directory_iterator(settingsPath().parent_path()))
        if (f.path().filename().string().find(".unreadable-") != std::string::npos) {
            ++copies;
            EXPECT_EQ(slurp(f.path()), "{\"theme_mode\":\"dark\",");
        }
    EXPECT_EQ(copies, 1);
}

// The settings file as a start finds it after crashes, full disks and hand edits: what
// the getters read, what was kept aside, and that the next change lands without ever
// turning a damaged file into the backup.
struct DamagedFileCase {
    const char* name;
    std::string main;
    bool goodBackup; // .bak holds {"theme_mode":"dark"}
    // Tells the sources apart: the torn text says "light", the backup "dark" and the built-in
    // default is "system".
    const char* themeRead;
    bool keptAside; // the damaged main file survives as "<name>.unreadable-<stamp>"
};

class SettingsDamagedFileTest : public SettingsTest, public ::testing::WithParamInterface<DamagedFileCase> {
protected:
    // Returns contents and not names, because the stamp in the name differs from run to run.
    std::vector<std::string> aside() const
    {
        std::vector<std::string> texts;
        for (const auto& f : fs::directory_iterator(settingsPath().parent_path()))
            if (f.path().filename().string().find(".unreadable-") != std::string::npos)
                texts.push_back(slurp(f.path()));
        return texts;
    }
};

TEST_P(SettingsDamagedFileTest, GettersReadWhatSurvivedAndTheNextChangeLands)
{
    const DamagedFileCase& c = GetParam();
    const Json backup = {{"theme_mode", "dark"}};
    // The backup is written directly, before any service call, just as a start would find it.
    if (c.goodBackup)
        spit(settingsPath().string() + ".bak", backup.dump());
    spit(settingsPath(), c.main);

    // The read comes before the change, so it shows what is recovered from the damaged file by
    // reading alone.
    EXPECT_EQ(run(S::getThemeMode()), c.themeRead);
    run(S::setDebugMode(true));

    Json expected = c.goodBackup ? backup : Json::object();
    // The new key goes last because ordered_json compares objects in order: with a backup the file
    // must be theme_mode, then debug_mode.
    expected["debug_mode"] = "true";
    EXPECT_EQ(onDisk(), expected);
    const fs::path bak = settingsPath().string() + ".bak";
    if (c.goodBackup)
        EXPECT_EQ(Json::parse(slurp(bak)), backup) << "the backup comes from the restored object";
    else
        EXPECT_FALSE(fs::exists(bak)) << "no backup is made from a damaged file";
    const auto copies = aside();
    if (c.keptAside) {
        // Stops the test here when the count is wrong, since indexing an empty vector below would
        // be undefined.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0], c.main);
    } else {
        // An empty file has no content to keep, so no copy is expected.
        EXPECT_TRUE(copies.empty());
    }
}

// Ends inside a string value, as when a write stops halfway.
const std::string kTorn = "{\"theme_mode\":\"light\",\"export_fps\":\"6";
// The length is given because the text starts with a zero byte; without it the string would end
// there and be empty. The 11 counts the bytes, so it must change along with the literal.
const std::string kJunk = std::string("\x00\xff\x13\x37 \x89PNG\r\n", 11);
// The brackets balance, so the text is well formed. Its depth is the problem: code that calls
// itself once per level could run out of stack.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

INSTANTIATE_TEST_SUITE_P(
    AtStart, SettingsDamagedFileTest,
    ::testing::Values(DamagedFileCase{"TornWithBackup", kTorn, true, "dark", true},
                      DamagedFileCase{"TornWithoutBackup", kTorn, false, "system", true},
                      DamagedFileCase{"ListWithBackup", "[\"theme_mode\",\"light\"]", true, "dark", true},
                      DamagedFileCase{"ListWithoutBackup", "[1,2]", false, "system", true},
                      DamagedFileCase{"EmptyWithBackup", "", true, "dark", false},
                      DamagedFileCase{"EmptyWithoutBackup", "", false, "system", false},
                      DamagedFileCase{"BinaryJunk", kJunk, false, "system", true},
                      DamagedFileCase{"NestedHundredThousandDeep", kDeep, false, "system", true},
                      DamagedFileCase{"NestedTooDeepWithBackup", kDeep, true, "dark", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ASaveThatDoesNotReachTheDiskIsReportedToTheUser)
{
    QStringList notices;
    SaveFailureNotice::setListener([&notices](const QString& text) { notices << text; });
    run(S::setThemeMode(QStringLiteral("dark")));
    EXPECT_TRUE(notices.isEmpty());

    // Shortens the waits between retries, since the rename below fails at every attempt.
    AtomicJsonFile::setRetryDelayScaleForTesting(0.01);
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return ENOSPC; });
    run(S::setThemeMode(QStringLiteral("light")));
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    // The listener writes into a local list and TearDown does not remove it. It is taken out
    // before the ASSERT, which could leave the function early.
    SaveFailureNotice::setListener(nullptr);

    // Failed attempts that are retried must add up to one notice for the user, not one per
    // attempt.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Settings could not be saved"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << notices[0].toStdString();
    // The failed save must not change what is read: the value is still the one that reached the
    // disk.
    EXPECT_EQ(run(S::getThemeMode()), "dark");
}

// ---- migrations and the GPU mirror ---------------------------------------------------------------

void runMigrations()
{
    // Both runs in the test below use this one order, with the two video steps next to each other
    // because they work on related older keys.
    run(S::applyVideoEngineCompatDefault());
    run(S::applyVideoDecoderMigration());
    run(S::syncExportGpuPref());
    run(S::applyRecordingFpsLowLightFix());
}

TEST_F(SettingsTest, MigrationsApplyOnceAndRunningThemTwiceChangesNothing)
{
    // Holds old values for the steps to work on: a zerocopy engine key, acceleration on and a rate
    // of 60 that the fix lowers to 30.
    store(Json{{"video_engine", "zerocopy"}, {"hardware_accel", "on"}, {"rec_fps", "60"}, {"export_gpu", "integrated"}});
    runMigrations();
    const Json after = onDisk();
    EXPECT_FALSE(after.contains("video_engine"));
    EXPECT_EQ(after["video_decoder"], "hardware");
    EXPECT_EQ(after["rec_fps"], "30");
    EXPECT_EQ(after["video_engine_compat_default_v1"], "true");
    EXPECT_EQ(after["video_decoder_merge_v1"], "true");
    EXPECT_EQ(after["rec_fps_lowlight_fix"], "1");

    const std::string bytes = slurp(settingsPath());
    // Equal bytes alone would not reveal a rewrite with the same content; the time stamp and the
    // backup do, since saving would touch both.
    const auto stamp = fs::last_write_time(settingsPath());
    const std::string bak = slurp(settingsPath().string() + ".bak");
    runMigrations();
    EXPECT_EQ(slurp(settingsPath()), bytes);
    EXPECT_EQ(slurp(settingsPath().string() + ".bak"), bak);
    EXPECT_EQ(fs::last_write_time(settingsPath()), stamp);

    // The marker left by the first run has to protect this later choice, or each run would push 60
    // back to 30.
    run(S::setRecordingFps(60));
    runMigrations();
    EXPECT_EQ(run(S::getRecordingFps()), 60) << "the fix runs only once";
}

struct DecoderCase {
    const char* name;
    // A braced list of pairs that start with a string becomes a JSON object in nlohmann, not an
    // array.
    Json before;
    const char* expected;
};

class DecoderMigrationTest : public SettingsTest, public ::testing::WithParamInterface<DecoderCase> {};

TEST_P(DecoderMigrationTest, PicksTheDecoderFromTheLegacyKeys)
{
    store(GetParam().before);
    run(S::applyVideoDecoderMigration());
    // The raw key is checked, so the choice must really be stored and not just worked out when
    // read.
    EXPECT_EQ(onDisk()["video_decoder"], GetParam().expected);
}

// The order of precedence shows in the rows: an existing decoder wins over the older keys,
// acceleration "off" beats a zerocopy engine and gives "software", and with nothing to go by the
// result is "auto".
INSTANTIATE_TEST_SUITE_P(
    Legacy, DecoderMigrationTest,
    ::testing::Values(DecoderCase{"AccelOff", {{"hardware_accel", "off"}, {"video_engine", "zerocopy"}}, "software"},
                      DecoderCase{"AccelOn", {{"hardware_accel", "on"}, {"video_engine_compat_default_v1", "true"}}, "hardware"},
                      DecoderCase{"ZeroCopyEngine", {{"video_engine", "zerocopy"}}, "hardware"},
                      DecoderCase{"Nothing", Json::object(), "auto"},
                      DecoderCase{"KeepsExisting", {{"video_decoder", "software"}, {"hardware_accel", "on"}}, "software"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GpuPrefCase {
    const char* name;
    const char* given;
    // The complete content of the mirror file, compared byte for byte, so a trailing line end
    // would already fail.
    const char* mirrored;
};

class GpuPrefMirrorTest : public SettingsTest, public ::testing::WithParamInterface<GpuPrefCase> {};

TEST_P(GpuPrefMirrorTest, MirrorHoldsExactlyOneOfTheThreeWords)
{
    // Setting the preference must also write the mirror, without a separate sync.
    run(S::setExportGpu(QString::fromLatin1(GetParam().given)));
    EXPECT_EQ(slurp(S::gpuPrefFile().toStdString()), GetParam().mirrored);

    // A stored value written by hand is normalised at the next start.
    store(Json{{"export_gpu", GetParam().given}});
    // Without this the mirror from the first half would still be there and the check would pass
    // even if the sync did nothing.
    fs::remove(S::gpuPrefFile().toStdString());
    run(S::syncExportGpuPref());
    EXPECT_EQ(slurp(S::gpuPrefFile().toStdString()), GetParam().mirrored);
}

// Matching is exact: "discrete" with a line end is not trimmed but falls back to "auto", the same
// as an unknown word.
INSTANTIATE_TEST_SUITE_P(Values, GpuPrefMirrorTest,
                         ::testing::Values(GpuPrefCase{"Discrete", "discrete", "discrete"},
                                           GpuPrefCase{"Integrated", "integrated", "integrated"},
                                           GpuPrefCase{"Auto", "auto", "auto"},
                                           GpuPrefCase{"Unknown", "nvidia", "auto"},
                                           GpuPrefCase{"WithLineEnd", "discrete\n", "auto"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, MirrorSitsBesideTheSettingsFile)
{
    // Both paths have to move together when the settings folder changes.
    EXPECT_EQ(fs::path(S::gpuPrefFile().toStdString()).parent_path(), settingsPath().parent_path());
}

} // namespace

namespace {

TEST_F(SettingsTest, ASettingsFileInTheSharedTemporaryFolderIsNeverAdopted)
{
    const fs::path sharedTmp = tmp / "shared-tmp";
    // Its values differ from the defaults, so adopting this file would show up as "dark" and a set
    // export path.
    spit(sharedTmp / "tarnwick_settings.json", R"({"export_save_path":"/somewhere/else","theme_mode":"dark"})");
    setenv("TMPDIR", sharedTmp.c_str(), 1);
    EXPECT_EQ(run(S::getThemeMode()), "system");
    EXPECT_FALSE(run(S::getExportPath()).has_value());
    // Reading alone must not create a settings file, nor move or copy the one found in the
    // temporary folder.
    EXPECT_FALSE(fs::exists(settingsPath()));
    EXPECT_TRUE(fs::exists(sharedTmp / "tarnwick_settings.json"));
    // The environment belongs to the whole process, so later tests would otherwise use this folder
    // for temporary files.
    unsetenv("TMPDIR");
}

} // namespace

namespace {

TEST_F(SettingsTest, WithoutAUsableKeyNewSecretsAreDroppedAndOldOnesKept)
{
    store(Json{{"live_stream_key", "oldplain-1"}});
    // A regular file stands where a folder is expected, so creating something below it fails even
    // for root, which permission bits would not ensure.
    spit(tmp / "not-a-folder", "x");
    setenv("XDG_CONFIG_HOME", (tmp / "not-a-folder").c_str(), 1); // no key can be made below a file
    // The old value must still be readable although it cannot be sealed; the rewrite that normally
    // follows such a read has to leave it in place.
    EXPECT_EQ(run(S::getLiveKey()), "oldplain-1");
    run(S::setRemotePin(QStringLiteral("NEWPIN-2")));
    const std::string file = slurp(settingsPath());
    EXPECT_NE(file.find("oldplain-1"), std::string::npos) << "a value already in the file is not lost";
    EXPECT_EQ(file.find("NEWPIN-2"), std::string::npos) << "a new secret is never written in the clear";
    // The dropped PIN reads as absent, so it is not kept in memory as if it had been saved.
    EXPECT_FALSE(run(S::getRemotePin()).has_value());
}

} // namespace
