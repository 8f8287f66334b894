// The cloud voice page and the administrator's voice samples against the fake speech
// service and the fake backend on 127.0.0.1, with the request limiter on a test clock.

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/models/step_data.h"
#include "app/models/template_model.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_tts_samples_screen.h"
#include "app/screens/cloud_tts/cloud_tts_limit_dialog.h"
#include "app/screens/cloud_tts/cloud_tts_rules.h"
#include "app/screens/cloud_tts/cloud_tts_screen.h"
#include "app/services/auth_service.h"
#include "app/services/cloud_rate_limiter.h"
#include "app/services/cloud_tts_service.h"
#include "app/services/settings_service.h"
#include "app/services/tts_sample_catalog.h"
#include "app/services/video_controller.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/audio_edit_panel/audio_panel_seams.h"
#include "app/widgets/audio_editor_sheet/progress_ring.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/star_rating.h"

#include "support/event_wait.h"
#include "support/real_input.h"
#include "support/fake_speech_service.h"
#include "support/root_shot.h"
#include "support/run_task.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// Named apart from the synthesis tests that share a unity batch with these.
namespace cloud_tts_page_test {
namespace {

using Json = nlohmann::ordered_json;
using testsupport::FakeResponse;
using testsupport::spin;
using testsupport::waitUntil;

const QString kFlash = QStringLiteral("gemini-2.5-flash-preview-tts");
const QString kOrpheus = QStringLiteral("canopylabs/orpheus-v1-english");
const QString kArabic = QStringLiteral("canopylabs/orpheus-arabic-saudi");

QString wordsOf(int chars)
{
    QString t;
    while (t.size() < chars)
        t += QStringLiteral("word ");
    return t.left(chars);
}

QStringList attemptFiles()
{
    return QDir(AppDirs::files()).entryList({QStringLiteral("ctts_*")}, QDir::Files);
}

class CloudTtsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        Env::setOverrides(QString::fromStdString(fake.server.baseUrl()), QStringLiteral("s"));
        CloudRateLimiter::resetForTesting();
        CloudRateLimiter::setClockForTesting([this] { return now; });
        CloudTtsService::setSleepForTesting([this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
            now += ms;
            co_return;
        });
        CloudTtsScreen::seam().openUrl = [this](const QString& url) {
            opened << url;
            return browserWorks;
        };
        testsupport::run(SettingsService::removeKeys({QStringLiteral("tts_cloud_model_groq"), QStringLiteral("tts_cloud_model_gemini"),
                                                      QStringLiteral("tts_sample_lang"), QStringLiteral("tts_gemini_style"),
                                                      QStringLiteral("tts_daily_") + CloudRateLimiter::key(CloudTtsProvider::gemini, kFlash),
                                                      QStringLiteral("tts_daily_") + CloudRateLimiter::key(CloudTtsProvider::groq, kOrpheus),
                                                      QStringLiteral("tts_cloud_voice_groq_") + kOrpheus,
                                                      QStringLiteral("tts_cloud_voice_groq_") + kArabic,
                                                      QStringLiteral("tts_cloud_voice_gemini_") + kFlash}));
        testsupport::run(SettingsService::clearGroqApiKey());
        testsupport::run(SettingsService::clearGeminiApiKey());
        samples(Json::array());
        QDir(AppDirs::files() + QStringLiteral("/cache/tts_samples")).removeRecursively();
    }
    void TearDown() override
    {
        page.reset();
        admin.reset();
        QApplication::processEvents();
        CloudRateLimiter::setClockForTesting({});
        CloudTtsService::setSleepForTesting({});
        AuthService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // The backend's sample list, loaded into the catalogue.
    void samples(const Json& list)
    {
        fake.server.on("GET", "/v19/index.php/tts_samples", FakeResponse::json({{"status", true}, {"samples", list}}));
        TtsSampleCatalog::instance().resetForTesting();
        testsupport::run(TtsSampleCatalog::instance().ensureLoaded());
    }

    CloudTtsScreen* open(CloudTtsProvider provider)
    {
        page = std::make_unique<CloudTtsScreen>(provider);
        page->resize(600, 900);
        page->show();
        testsupport::run(page->opened());
        return page.get();
    }

    template <class W>
    W* find(const char* name) const
    {
        return page->findChild<W*>(QString::fromLatin1(name));
    }

    void signInPreferring(const std::string& language, const std::string& role = "user")
    {
        fake.server.on("POST", "/v19/index.php/auth/login",
                       FakeResponse::json({{"status", true}, {"token", "t0k"},
                                           {"user", {{"id", 7}, {"name", "Asha"}, {"preferred_language", language},
                                                     {"role", role}, {"country", "India"}}}}));
        testsupport::run(AuthService::instance().login(QStringLiteral("a@example.com"), QStringLiteral("pw")));
    }

    void useUpDay(CloudTtsProvider provider, const QString& model, int count)
    {
        for (int i = 0; i < count; ++i)
            testsupport::run(CloudRateLimiter::record(provider, model));
        now += std::chrono::seconds(61); // out of the minute window, still today
    }

    CloudTtsLimitDialog* limitDialog() const { return page->findChild<CloudTtsLimitDialog*>(); }

    testsupport::FakeSpeechService fake;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    std::unique_ptr<CloudTtsScreen> page;
    std::unique_ptr<AdminTtsSamplesScreen> admin;
    QStringList opened;
    bool browserWorks = true;
};

// ---- keys and models ---------------------------------------------------------------

TEST_F(CloudTtsPage, TheKeyIsSetUpTrimmedSealedAndChanged)
{
    open(CloudTtsProvider::groq);
    ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::keySetup);
    auto* box = find<QLineEdit>("cttsKeyBox");
    auto* save = find<QPushButton>("cttsSaveKey");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    {
        // The eye at the field's end is drawn (an open eye while hidden, a crossed eye while
        // shown) and a click on it shows the key; the key sign is a flat key in Groq's colour.
        const auto eyeButton = [&]() -> QToolButton* {
            for (QToolButton* b : find<QLineEdit>("cttsKeyBox")->findChildren<QToolButton*>())
                if (b->isVisible())
                    return b;
            return nullptr;
        };
        const auto draws = [](QToolButton* b, QIcon (*make)(const QColor&)) {
            const QImage expected = ScreenIcons::themed(make, &ThemeColors::onSurfaceVariant).pixmap(16, 16).toImage();
            return b->icon().pixmap(16, 16).toImage() == expected;
        };
        QToolButton* eye = eyeButton();
        ASSERT_TRUE(eye) << "no eye at the key field's end";
        EXPECT_TRUE(draws(eye, ScreenIcons::eye));
        testsupport::clickOn(eye);
        ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>("cttsKeyBox")->echoMode() == QLineEdit::Normal; }));
        eye = eyeButton();
        ASSERT_TRUE(eye);
        EXPECT_TRUE(draws(eye, ScreenIcons::eyeOff));
        testsupport::clickOn(eye);
        ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>("cttsKeyBox")->echoMode() == QLineEdit::Password; }));
        box = find<QLineEdit>("cttsKeyBox");
        save = find<QPushButton>("cttsSaveKey");
        auto* keySign = find<QLabel>("cttsKeyIcon");
        ASSERT_TRUE(keySign);
        const QImage sign = keySign->pixmap().toImage();
        int inAccent = 0;
        int gold = 0;
        for (int y = 0; y < sign.height(); ++y)
            for (int x = 0; x < sign.width(); ++x) {
                const QColor c = sign.pixelColor(x, y);
                if (c.alpha() < 128)
                    continue;
                inAccent += std::abs(c.red() - 0xF5) < 24 && std::abs(c.green() - 0x50) < 24 && std::abs(c.blue() - 0x36) < 24;
                gold += c.red() > 180 && c.green() > 140 && c.blue() < 90;
            }
        EXPECT_GT(inAccent, 50);
        EXPECT_EQ(gold, 0);
    }
    for (const auto& [typed, enabled] : std::vector<std::pair<QString, bool>>{{"   ", false}, {"  sk-groq-991  ", true}}) {
        box->setText(typed);
        emit box->textEdited(typed);
        EXPECT_EQ(save->isEnabled(), enabled) << typed.toStdString();
    }
    save->click();
    ASSERT_TRUE(waitUntil([&] { return page->stage() == CloudTtsScreen::Stage::ready && !page->isLoading(); }));
    EXPECT_EQ(testsupport::run(SettingsService::getGroqApiKey()), QStringLiteral("sk-groq-991"));
    EXPECT_TRUE(box->text().isEmpty());
    // The key is sealed on disk, never in plain text.
    QDirIterator files(QDir::homePath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        if (f.size() < 1 << 20 && f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(f.readAll().contains("sk-groq-991")) << f.fileName().toStdString();
        }
    }

    find<QPushButton>("cttsGetKey");
    find<QPushButton>("cttsChangeKey")->click();
    ASSERT_TRUE(waitUntil([&] { return page->stage() == CloudTtsScreen::Stage::keySetup; }));
    EXPECT_EQ(testsupport::run(SettingsService::getGroqApiKey()), std::nullopt);
    open(CloudTtsProvider::groq);
    EXPECT_EQ(page->stage(), CloudTtsScreen::Stage::keySetup);

    // A browser that does not open says so.
    browserWorks = false;
    find<QPushButton>("cttsGetKey")->click();
    ASSERT_NE(Notice::current(page.get()), nullptr);
    EXPECT_EQ(Notice::current(page.get())->text(), QStringLiteral("Could not open the browser."));
    EXPECT_EQ(opened.back(), Env::groqKeysPage());
}

TEST_F(CloudTtsPage, StoredChoicesFallBackAndTheWavProviderSpeaksByModelName)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    testsupport::run(SettingsService::setCloudTtsModel(QStringLiteral("groq"), QStringLiteral("gone/model")));
    testsupport::run(SettingsService::setCloudTtsVoice(QStringLiteral("groq"), kArabic, QStringLiteral("nobody")));
    open(CloudTtsProvider::groq);
    ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::ready);
    EXPECT_EQ(page->selectedModel()->id, kOrpheus);
    EXPECT_EQ(page->selectedVoice()->id, QStringLiteral("austin"));
    EXPECT_EQ(page->previewLangCode(), QStringLiteral("en"));
    EXPECT_EQ(find<QComboBox>("cttsSampleLang"), nullptr);

    // Choosing the model in use writes nothing.
    testsupport::run(page->onModelChanged(page->selectedModel()));
    EXPECT_EQ(testsupport::run(SettingsService::getCloudTtsModel(QStringLiteral("groq"))), QStringLiteral("gone/model"));

    testsupport::run(page->onModelChanged(CloudTtsCatalog::groqModels()[1]));
    EXPECT_EQ(page->previewLangCode(), QStringLiteral("ar"));
    EXPECT_EQ(page->selectedVoice()->id, QStringLiteral("fahad")); // the stored voice is not the model's
    EXPECT_EQ(testsupport::run(SettingsService::getCloudTtsModel(QStringLiteral("groq"))), kArabic);
    EXPECT_EQ(testsupport::run(SettingsService::getCloudTtsSampleLang()), QStringLiteral("en")); // never written
}

TEST_F(CloudTtsPage, SampleLanguagesFollowTheCatalogueInMemoryOnly)
{
    testsupport::run(SettingsService::setGeminiApiKey(QStringLiteral("k")));
    testsupport::run(SettingsService::setCloudTtsSampleLang(QStringLiteral("fr")));
    fake.server.on("GET", "/v1beta/models", FakeResponse::json({{"models", Json::array()}}));

    open(CloudTtsProvider::gemini);
    EXPECT_EQ(page->availableSampleLangs().size(), 20u); // no samples: every language
    EXPECT_EQ(page->sampleLang(), QStringLiteral("fr"));

    auto sample = [](const char* voice, const char* lang) {
        return Json{{"url", "http://127.0.0.1:9/x.wav"}, {"provider", "gemini"}, {"model", kFlash.toStdString()},
                    {"voice", voice}, {"language", lang}};
    };
    samples(Json::array({sample("Kore", "en"), sample("Puck", "hi"), sample("Leda", "xx")}));
    open(CloudTtsProvider::gemini);
    const auto langs = page->availableSampleLangs();
    ASSERT_EQ(langs.size(), 2u); // a language outside the table is never offered
    EXPECT_EQ(langs[0].first, QStringLiteral("en"));
    EXPECT_EQ(langs[1].first, QStringLiteral("hi"));
    EXPECT_EQ(page->sampleLang(), QStringLiteral("en"));
    EXPECT_EQ(testsupport::run(SettingsService::getCloudTtsSampleLang()), QStringLiteral("fr"));
    EXPECT_EQ(find<QComboBox>("cttsSampleLang")->count(), 2);

    testsupport::run(page->onSampleLangChanged(QStringLiteral("hi")));
    EXPECT_EQ(testsupport::run(SettingsService::getCloudTtsSampleLang()), QStringLiteral("hi"));
}

// ---- limits ------------------------------------------------------------------------

TEST_F(CloudTtsPage, TheLimitLineWarnsWhenAMinuteOrTheDayIsFull)
{
    struct Case {
        int minuteUsed, minuteCap, dayUsed, dayCap;
        QString line;
        bool warn, noteWarn;
    };
    const Case cases[] = {
        {0, 2, 3, 8, QStringLiteral("Left today: 5 of 8   ·   this minute: 2 of 2"), false, false},
        {2, 2, 3, 8, QStringLiteral("Left today: 5 of 8   ·   this minute: 0 of 2"), true, false},
        {0, 2, 10, 8, QStringLiteral("Left today: 0 of 8   ·   this minute: 2 of 2"), true, true},
        {0, 0, 0, 0, QStringLiteral("Left today: 0 of 0   ·   this minute: 0 of 0"), false, false},
    };
    for (const Case& c : cases) {
        const auto info = CloudTtsRules::limitInfo(CloudTtsProvider::gemini, std::nullopt, c.minuteUsed, c.minuteCap,
                                                   c.dayUsed, c.dayCap);
        EXPECT_EQ(info.line, c.line);
        EXPECT_EQ(info.warn, c.warn) << c.line.toStdString();
        EXPECT_EQ(info.noteWarn, c.noteWarn) << c.line.toStdString();
        EXPECT_EQ(info.note, c.noteWarn ? QStringLiteral("Daily free limit reached — resets after midnight (US Pacific).")
                                        : QStringLiteral("Kept safely below the free limit so calls don't fail."));
    }
    const auto groq = CloudTtsRules::limitInfo(CloudTtsProvider::groq, TtsRateInfo{41, QStringLiteral("2m59.56s")}, 0, 29, 0, 998);
    EXPECT_EQ(groq.line, QStringLiteral("Requests left today: 41 · resets in 2m59.56s"));

    // Through the page: ten counted today against a cap of eight.
    testsupport::run(SettingsService::setGeminiApiKey(QStringLiteral("k")));
    fake.server.on("GET", "/v1beta/models", FakeResponse::json({{"models", Json::array()}}));
    useUpDay(CloudTtsProvider::gemini, kFlash, 10);
    open(CloudTtsProvider::gemini);
    auto* line = find<QLabel>("cttsLimitLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Left today: 0 of 8   ·   this minute: 2 of 2"));
    EXPECT_TRUE(line->property("warn").toBool());
    EXPECT_TRUE(find<QLabel>("cttsLimitNote")->property("warn").toBool());
}

TEST_F(CloudTtsPage, TheLimitDialogSpeaksHindiAndTellsTheDayApartFromOtherRefusals)
{
    EXPECT_TRUE(CloudTtsRules::prefersHindi(QStringLiteral("Hindi")));
    EXPECT_TRUE(CloudTtsRules::prefersHindi(QStringLiteral("hi-IN")));
    EXPECT_FALSE(CloudTtsRules::prefersHindi(QStringLiteral("English")));
    EXPECT_FALSE(CloudTtsRules::prefersHindi(std::nullopt));
    const QString hindiDay = QStringLiteral("इस आवाज़ की आज की मुफ़्त सीमा खत्म हो गई है। कृपया कल दोबारा कोशिश करें।");
    EXPECT_EQ(CloudTtsRules::limitDialog(false, true, std::nullopt).body,
              QStringLiteral("Your free limit is used up for today. Please try again tomorrow."));

    signInPreferring("Hindi");
    testsupport::run(SettingsService::setGeminiApiKey(QStringLiteral("k")));
    fake.server.on("GET", "/v1beta/models", FakeResponse::json({{"models", Json::array()}}));
    useUpDay(CloudTtsProvider::gemini, kFlash, 8);
    open(CloudTtsProvider::gemini);
    ASSERT_EQ(page->selectedModel()->id, kFlash);
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("Breaking news"));
    find<QPlainTextEdit>("cttsStyleBox")->setPlainText(QStringLiteral("  calm "));
    testsupport::run(page->generate());
    EXPECT_EQ(page->stage(), CloudTtsScreen::Stage::ready);
    EXPECT_TRUE(page->quotaBanner());
    ASSERT_NE(limitDialog(), nullptr);
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitTitle"))->text(), QStringLiteral("आज की सीमा पूरी हो गई"));
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitBody"))->text(), hindiDay);
    // The style is kept although the run was refused.
    EXPECT_EQ(testsupport::run(SettingsService::getGeminiTtsStyle()), QStringLiteral("  calm "));
    limitDialog()->findChild<QPushButton*>(QStringLiteral("cttsLimitPage"))->click();
    EXPECT_EQ(opened.back(), Env::geminiLimitsPage());
    ASSERT_TRUE(waitUntil([&] { return limitDialog() == nullptr; }));

    // A text too long for what is left of the day: the same user reads that refusal's own words.
    CloudRateLimiter::resetForTesting();
    testsupport::run(SettingsService::removeKeys({QStringLiteral("tts_daily_") + CloudRateLimiter::key(CloudTtsProvider::gemini, kFlash)}));
    useUpDay(CloudTtsProvider::gemini, kFlash, 7);
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(wordsOf(4000)); // two parts, one request left
    testsupport::run(page->generate());
    ASSERT_NE(limitDialog(), nullptr);
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitTitle"))->text(), QStringLiteral("आज की सीमा पूरी हो गई"));
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitBody"))->text(),
              QStringLiteral("Not enough of today's free limit left (1 of 8). Shorten the text and try again."));
    EXPECT_EQ(fake.server.requestsTo(fake.geminiPath(kFlash.toStdString())).size(), 0u);
    limitDialog()->close();
    ASSERT_TRUE(waitUntil([&] { return limitDialog() == nullptr; }));

    // A model outside the free tier: its own words too, and nothing is sent.
    const QString pro = QStringLiteral("gemini-2.5-pro-preview-tts");
    testsupport::run(page->onModelChanged(TtsModel{pro, QStringLiteral("Gemini 2.5 Pro TTS"), CloudTtsCatalog::geminiVoices(), true}));
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("Breaking news"));
    testsupport::run(page->generate());
    EXPECT_EQ(page->stage(), CloudTtsScreen::Stage::ready);
    ASSERT_NE(limitDialog(), nullptr);
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitTitle"))->text(), QStringLiteral("आज की सीमा पूरी हो गई"));
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitBody"))->text(),
              QStringLiteral("This model is not on the free tier. Pick a Flash TTS model."));
    EXPECT_EQ(fake.server.requestsTo(fake.geminiPath(pro.toStdString())).size(), 0u);
}

// ---- the ready stage and previews --------------------------------------------------

TEST_F(CloudTtsPage, PreviewsPlayBackendSamplesFirstAndASecondTapPauses)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    fake.wav(3.0);
    fake.server.on("GET", "/s/austin.wav", FakeResponse::bytes(fake.wav(3.0), "audio/wav"));
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(3.0, 17));
    samples(Json::array({{{"url", fake.server.baseUrl() + "/s/austin.wav"}, {"provider", "groq"},
                          {"model", kOrpheus.toStdString()}, {"voice", "austin"}, {"language", "en"}}}));
    open(CloudTtsProvider::groq);
    page->setVoiceListOpen(true);
    // Only voices with a sample in the preview language are listed.
    ASSERT_EQ(page->sortedVoices().size(), 1u);
    ASSERT_NE(find<QPushButton>("cttsVoiceRow_austin"), nullptr);

    find<QPushButton>("cttsVoiceRow_austin")->click();
    ASSERT_TRUE(waitUntil([&] { return page->previewingVoice() == QStringLiteral("austin") && page->playerPlaying(); }));
    EXPECT_EQ(fake.server.requestsTo(fake.kGroqPath).size(), 0u); // the backend's sample costs nothing
    EXPECT_EQ(testsupport::run(CloudRateLimiter::dailyCount(CloudTtsProvider::groq, kOrpheus)), 0);
    EXPECT_EQ(find<QPushButton>("cttsVoiceRow_austin")->property("previewing").toBool(), true);
    {
        // The chosen voice's mark is a filled circle in Groq's colour holding a white check.
        auto* mark = find<QPushButton>("cttsVoiceRow_austin")->findChild<QLabel*>(QStringLiteral("cttsVoiceMark"));
        ASSERT_TRUE(mark);
        const QImage sign = mark->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        int accentInk = 0;
        int white = 0;
        for (int y = 0; y < sign.height(); ++y)
            for (int x = 0; x < sign.width(); ++x) {
                const QColor c = sign.pixelColor(x, y);
                if (c.alpha() < 200)
                    continue;
                accentInk += std::abs(c.red() - 0xF5) < 20 && std::abs(c.green() - 0x50) < 20 && std::abs(c.blue() - 0x36) < 20;
                white += c.red() > 235 && c.green() > 235 && c.blue() > 235;
            }
        EXPECT_GT(accentInk, 80);
        EXPECT_GT(white, 6) << "a white check inside the circle";
    }
    EXPECT_EQ(testsupport::run(SettingsService::getCloudTtsVoice(QStringLiteral("groq"), kOrpheus)), QStringLiteral("austin"));
    find<QPushButton>("cttsVoiceRow_austin")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->previewingVoice(); }));

    // Samples only in another language: the list is empty; none for the model: all voices.
    samples(Json::array({{{"url", "http://127.0.0.1:9/a.wav"}, {"provider", "groq"}, {"model", kOrpheus.toStdString()},
                          {"voice", "austin"}, {"language", "de"}}}));
    EXPECT_TRUE(page->sortedVoices().empty());
    samples(Json::array());
    EXPECT_EQ(page->sortedVoices().size(), 6u);
    {
        // Only the chosen gender chip is tinted; the others lay no fill over the page.
        const auto fill = [](QPushButton* chip) {
            return chip->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(chip->width() / 6, chip->height() / 2);
        };
        EXPECT_LT(fill(find<QPushButton>("cttsGender_Female")).alpha(), 40);
        EXPECT_LT(fill(find<QPushButton>("cttsGender_Male")).alpha(), 40);
        EXPECT_GT(fill(find<QPushButton>("cttsGender_All")).alpha(), 10);
        testsupport::clickOn(find<QPushButton>("cttsGender_Female"));
        ASSERT_TRUE(waitUntil([&] { return page->sortedVoices().size() == 3u; }));
        EXPECT_LT(fill(find<QPushButton>("cttsGender_All")).alpha(), 40);
        EXPECT_GT(fill(find<QPushButton>("cttsGender_Female")).alpha(), 10);
    }

    // Without a backend sample the key's own preview plays and is counted.
    page->setGenderFilter(VoiceGender::all);
    find<QPushButton>("cttsVoiceRow_troy")->click();
    ASSERT_TRUE(waitUntil([&] { return fake.server.requestsTo(fake.kGroqPath).size() == 1u; }));
    ASSERT_TRUE(waitUntil([&] { return page->selectedVoice()->id == QStringLiteral("troy"); }));
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("cttsLimitLine")->text().startsWith(QStringLiteral("Requests left today: 17")); }));
}

TEST_F(CloudTtsPage, TheTextBoxTurnsRightToLeftAndBlankTextCannotGenerate)
{
    using S = StarRating::Star;
    EXPECT_EQ(StarRating::kinds(4.5), (std::array<S, 5>{S::full, S::full, S::full, S::full, S::half}));
    EXPECT_EQ(StarRating::kinds(4.0), (std::array<S, 5>{S::full, S::full, S::full, S::full, S::outline}));
    EXPECT_EQ(StarRating::kinds(5.0), (std::array<S, 5>{S::full, S::full, S::full, S::full, S::full}));
    EXPECT_EQ(ProgressRing::percentText(0.333), QStringLiteral("33%"));
    EXPECT_EQ(ProgressRing::percentText(0.5), QStringLiteral("50%"));
    EXPECT_EQ(ProgressRing::percentText(0.125), QStringLiteral("13%")); // a half goes up

    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    open(CloudTtsProvider::groq);
    auto* text = find<QPlainTextEdit>("cttsTextBox");
    text->setPlainText(QStringLiteral("   \n  "));
    EXPECT_FALSE(find<QPushButton>("cttsGenerate")->isEnabled());
    text->setPlainText(QStringLiteral("خبر عاجل"));
    EXPECT_EQ(text->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
    EXPECT_TRUE(find<QPushButton>("cttsGenerate")->isEnabled());
    text->setPlainText(QStringLiteral("Breaking"));
    EXPECT_EQ(text->document()->defaultTextOption().textDirection(), Qt::LeftToRight);
}

// The provider's colour as text, as the page draws it: in light the colour itself; in
// dark a tone that still reads at 4.5:1 on the page (the blue itself reads about 4:1).
// The title on the provider's colour is white.
TEST_F(CloudTtsPage, TheAccentTextsReadOnThePageInLightAndDark)
{
    struct Ink {
        QColor ink, ground;
    };
    // The drawn pixel that stands out most from the ground the widget is drawn on.
    const auto inkOf = [this](QWidget* w) {
        const QImage img = page->grab(QRect(w->mapTo(page.get(), QPoint()), w->size())).toImage();
        Ink out{QColor(), img.pixelColor(1, 1)};
        double best = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (const QColor c = img.pixelColor(x, y); AppTheme::contrast(c, out.ground) > best) {
                    best = AppTheme::contrast(c, out.ground);
                    out.ink = c;
                }
        return out;
    };
    fake.server.on("POST", fake.geminiPath(kFlash.toStdString()), fake.geminiPcm(4800, "audio/L16;codec=pcm;rate=24000"));
    testsupport::run(SettingsService::setGeminiApiKey(QStringLiteral("k")));
    testsupport::run(SettingsService::setCloudTtsVoice(QStringLiteral("gemini"), kFlash, QStringLiteral("Kore")));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        open(CloudTtsProvider::gemini);
        ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::ready);
        page->setVoiceListOpen(true);
        spin(50);
        auto* row = find<QPushButton>("cttsVoiceRow_Kore");
        ASSERT_TRUE(row);
        QLabel* chosen = nullptr;
        for (QLabel* l : row->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Kore"))
                chosen = l;
        ASSERT_TRUE(chosen);
        // The title stands white on the provider's colour in both appearances.
        EXPECT_EQ(inkOf(find<QLabel>("cttsTitle")).ink.name().toStdString(), "#ffffff");
        std::vector<Ink> drawn{inkOf(chosen), inkOf(find<QPushButton>("cttsChangeKey")), inkOf(find<QPushButton>("cttsViewLimits"))};
        find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("Breaking news"));
        testsupport::run(page->generate());
        ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::done);
        drawn.push_back(inkOf(find<QPushButton>("cttsPlayPreview")->findChild<QLabel*>()));
        drawn.push_back(inkOf(find<QPushButton>("cttsRedo")));
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Ink& d = drawn[i];
            SCOPED_TRACE(i);
            EXPECT_GE(AppTheme::contrast(d.ink, d.ground), 4.5) << d.ink.name().toStdString() << " on " << d.ground.name().toStdString();
        }
        page.reset();
    }
    AppTheme::apply(AppTheme::buildLight());
}

// ---- generation --------------------------------------------------------------------

TEST_F(CloudTtsPage, ThreePartsShowTheirProgressAndTheNewestFileIsHandedBack)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(0.5));
    open(CloudTtsProvider::groq);
    QStringList seen;
    QObject::connect(page.get(), &CloudTtsScreen::rebuilt, [&] {
        if (page->stage() != CloudTtsScreen::Stage::generating)
            return;
        const QString line = find<QLabel>("cttsStatus")->text() + QStringLiteral(" | ")
                             + (find<QLabel>("cttsPart")->isVisibleTo(page.get()) ? find<QLabel>("cttsPart")->text() : QString());
        if (seen.isEmpty() || seen.back() != line)
            seen << line;
    });
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(wordsOf(5000));
    testsupport::run(page->generate());
    ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::done);
    EXPECT_EQ(seen, (QStringList{"Generating voice... | ", "Generating voice... | Part 0 of 3",
                                 "Generating voice... | Part 1 of 3", "Generating voice... | Part 2 of 3",
                                 "Generating voice... | Part 3 of 3", "Joining parts... | Part 3 of 3"}));
    const QString first = *page->generatedFile();
    ASSERT_TRUE(QFile::exists(first));

    // The 1.5 s file may play out between two polls: the playing state is caught as the
    // screen shows it.
    bool shownPlaying = false;
    QObject::connect(page.get(), &CloudTtsScreen::rebuilt, [&] { shownPlaying = shownPlaying || page->generatedPlaying(); });
    find<QPushButton>("cttsPlayPreview")->click();
    ASSERT_TRUE(waitUntil([&] { return shownPlaying; }));
    find<QPushButton>("cttsRedo")->click();
    EXPECT_EQ(page->stage(), CloudTtsScreen::Stage::ready);
    EXPECT_FALSE(QFile::exists(first)); // the attempt turned down is not kept
    EXPECT_EQ(find<QPlainTextEdit>("cttsTextBox")->toPlainText(), wordsOf(5000));

    find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("Short"));
    testsupport::run(page->generate());
    ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::done);
    const QString second = *page->generatedFile();
    find<QPushButton>("cttsUse")->click();
    EXPECT_TRUE(page->isClosed());
    EXPECT_EQ(page->result(), second);
    EXPECT_TRUE(QFile::exists(second));
}

// The editor's voice-over panel opens the page as the application installs it, and the
// file chosen with "Use this voice" becomes the step's voice-over track.
TEST_F(CloudTtsPage, UseThisVoiceBecomesTheVoiceOverTrack)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(0.5));
    const auto installed = AudioPanelSeams::current().openCloudTts;
    AudioPanelSeams::current().openCloudTts = [](QWidget* context, CloudTtsProvider provider) {
        return CloudTtsScreen::open(context, provider);
    };
    Json body = {{"width", 1280}, {"height", 720}, {"isvideo", "false"}, {"input", Json::array()}};
    Json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    StepData step(source, TemplateModel::fromJson(source), QStringLiteral("1"));
    QWidget window;
    window.resize(900, 900);
    auto* vo = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, &window);
    vo->resize(380, 700);
    window.show();
    runReported(vo->openTts(), nullptr, "test");
    auto* chooser = window.findChild<BottomSheet*>(QStringLiteral("ttsSourceChooser"));
    ASSERT_TRUE(waitUntil([&] { return (chooser = window.findChild<BottomSheet*>(QStringLiteral("ttsSourceChooser"))); }));
    chooser->finish(1); // the WAV provider's row
    CloudTtsScreen* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shown = window.findChild<CloudTtsScreen*>();
        return shown && shown->stage() == CloudTtsScreen::Stage::ready && !shown->isLoading();
    }));
    shown->findChild<QPlainTextEdit*>(QStringLiteral("cttsTextBox"))->setPlainText(QStringLiteral("Breaking news"));
    testsupport::run(shown->generate());
    ASSERT_EQ(shown->stage(), CloudTtsScreen::Stage::done);
    const QString made = *shown->generatedFile();
    shown->findChild<QPushButton*>(QStringLiteral("cttsUse"))->click();
    EXPECT_TRUE(waitUntil([&] { return step.voiceOverPath == made; })) << step.voiceOverPath.value_or(QString()).toStdString();
    EXPECT_TRUE(QFile::exists(made));
    delete vo;
    AudioPanelSeams::current().openCloudTts = installed;
}

TEST_F(CloudTtsPage, AMinuteWaitIsShownAndADailyRefusalReturnsToReady)
{
    testsupport::run(SettingsService::setGeminiApiKey(QStringLiteral("k")));
    fake.server.on("GET", "/v1beta/models", FakeResponse::json({{"models", Json::array()}}));
    fake.server.on("POST", fake.geminiPath(kFlash.toStdString()), fake.geminiPcm(4800, "audio/L16;rate=24000"));
    testsupport::run(CloudRateLimiter::record(CloudTtsProvider::gemini, kFlash));
    testsupport::run(CloudRateLimiter::record(CloudTtsProvider::gemini, kFlash));
    open(CloudTtsProvider::gemini);
    QStringList waits;
    QObject::connect(page.get(), &CloudTtsScreen::rebuilt, [&] {
        auto* wait = find<QLabel>("cttsWait");
        if (page->stage() == CloudTtsScreen::Stage::generating && wait->isVisibleTo(page.get()) && !waits.contains(wait->text()))
            waits << wait->text();
    });
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("Hello"));
    testsupport::run(page->generate());
    EXPECT_EQ(page->stage(), CloudTtsScreen::Stage::done);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_TRUE(waits.front().startsWith(QStringLiteral("Waiting "))) << waits.front().toStdString();

    fake.server.clearRoutes();
    fake.server.on("POST", fake.geminiPath(kFlash.toStdString()), FakeResponse::text("slow", 429));
    page->redo();
    testsupport::run(page->generate());
    EXPECT_EQ(page->stage(), CloudTtsScreen::Stage::ready);
    EXPECT_TRUE(page->quotaBanner());
    EXPECT_TRUE(find<QWidget>("cttsQuotaBanner")->isVisibleTo(page.get()));
    ASSERT_NE(limitDialog(), nullptr);
    // The banner stays until the next run starts.
    fake.server.clearRoutes();
    fake.server.on("POST", fake.geminiPath(kFlash.toStdString()), fake.geminiPcm(4800, "audio/L16;rate=24000"));
    testsupport::run(page->generate());
    EXPECT_FALSE(page->quotaBanner());
}

TEST_F(CloudTtsPage, LeavingDuringARunSendsNoFurtherRequestAndKeepsNoFile)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    // The second answer is held until the page has been left, so that it is surely
    // still coming then.
    struct Held {
        std::atomic<int> asked{0};
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    auto held = std::make_shared<Held>();
    fake.server.onHandler("POST", fake.kGroqPath, [held, wav = fake.groqWav(0.5)](const testsupport::RecordedRequest&) {
        if (++held->asked == 2) {
            std::unique_lock lock(held->mutex);
            held->cv.wait_for(lock, std::chrono::seconds(20), [&] { return held->open; });
        }
        return wav;
    });
    auto answerTheSecond = [held] {
        std::lock_guard lock(held->mutex);
        held->open = true;
        held->cv.notify_all();
    };
    open(CloudTtsProvider::groq);
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(wordsOf(5000));
    const QStringList before = attemptFiles();
    bool finished = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto generating = page->generate();
        co_await generating;
        finished = true;
    };
    auto task = run();
    const bool secondAsked = waitUntil([&] { return held->asked.load() == 2; });
    page->leave();
    answerTheSecond();
    ASSERT_TRUE(secondAsked);
    ASSERT_TRUE(waitUntil([&] { return finished; }, 10000));
    spin(200);
    EXPECT_EQ(fake.server.requestsTo(fake.kGroqPath).size(), 2u);
    EXPECT_EQ(attemptFiles(), before);
    EXPECT_TRUE(QDir(AppDirs::cache()).entryList({QStringLiteral("ctts_*")}, QDir::Files).isEmpty());
    EXPECT_EQ(page->result(), std::nullopt);
}

// ---- the administrator's samples ---------------------------------------------------

class AdminTtsSamples : public CloudTtsPage {
protected:
    AdminTtsSamplesScreen* openAdmin()
    {
        admin = std::make_unique<AdminTtsSamplesScreen>();
        admin->resize(720, 1100);
        admin->show();
        EXPECT_TRUE(waitUntil([&] { return !admin->isLoading(); }));
        return admin.get();
    }
    void listed(const Json& samples)
    {
        fake.server.on("GET", "/v19/index.php/admin/tts_samples", FakeResponse::json({{"status", true}, {"samples", samples}}));
    }
    static Json sample(int id, const char* voice, const char* model = "canopylabs/orpheus-v1-english")
    {
        return {{"id", id}, {"provider", "groq"}, {"model", model}, {"voice", voice}, {"language", "en"}};
    }
    QString lastNotice() const { return Notice::current(admin.get()) ? Notice::current(admin.get())->text() : QString(); }
};

// The share of a button's picture painted in one colour (a few steps either way).
double shareInColour(QWidget* button, QRgb rgb)
{
    const QColor want(rgb);
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int hits = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            hits += std::abs(c.red() - want.red()) < 12 && std::abs(c.green() - want.green()) < 12 && std::abs(c.blue() - want.blue()) < 12;
        }
    return double(hits) / (shot.width() * shot.height());
}

TEST_F(AdminTtsSamples, WithoutAKeyOnlyTheProviderAndTheKeyShow)
{
    listed(Json::array());
    fake.server.on("GET", "/v1beta/models", FakeResponse::json({{"models", Json::array()}}));
    openAdmin();
    {
        // The chosen provider's chip is tinted in its colour; the other one is not filled.
        auto* chosen = admin->findChild<QPushButton*>(QStringLiteral("ttsSamplesProvider_gemini"));
        auto* other = admin->findChild<QPushButton*>(QStringLiteral("ttsSamplesProvider_groq"));
        ASSERT_TRUE(chosen && other);
        // The chip's own paint (alpha kept): what it lays over the page.
        const auto fill = [](QPushButton* chip) {
            return chip->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(chip->width() / 6, chip->height() / 2);
        };
        const QColor otherFill = fill(other);
        EXPECT_LT(otherFill.alpha(), 40) << "the chip not chosen is filled with " << otherFill.name(QColor::HexArgb).toStdString();
        const QColor chosenFill = fill(chosen);
        EXPECT_GT(chosenFill.alpha(), 10);
        EXPECT_GT(chosenFill.blue(), chosenFill.red() + 8) << "a tint of Google's blue: " << chosenFill.name(QColor::HexArgb).toStdString();
        // The title is in the provider's colour.
        auto* title = admin->findChild<QLabel*>(QStringLiteral("ttsSamplesTitle"));
        ASSERT_TRUE(title);
        const QImage titleShot = title->grab().toImage();
        int blue = 0;
        for (int y = 0; y < titleShot.height(); ++y)
            for (int x = 0; x < titleShot.width(); ++x) {
                const QColor c = titleShot.pixelColor(x, y);
                blue += c.blue() > 180 && c.red() < 90;
            }
        EXPECT_GT(blue, 20) << "the title in #1a73e8";
    }
    EXPECT_NE(admin->findChild<QPushButton*>(QStringLiteral("ttsSamplesProvider_groq")), nullptr);
    EXPECT_NE(admin->findChild<QLineEdit*>(QStringLiteral("ttsSamplesKey")), nullptr);
    EXPECT_EQ(admin->findChild<QPushButton*>(QStringLiteral("ttsSamplesUploadAll")), nullptr);
    testsupport::run(admin->switchProvider(CloudTtsProvider::groq));
    {
        // Typed as a user types: each key goes to the widget that has the focus.
        auto* field = admin->findChild<QLineEdit*>(QStringLiteral("ttsSamplesKey"));
        ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
        QApplication::setActiveWindow(admin.get());
        testsupport::clickOn(field);
        for (const char key : std::string(" gk ")) {
            ASSERT_TRUE(admin->focusWidget());
            QTest::keyClick(admin->focusWidget(), key);
        }
        EXPECT_EQ(field->text(), QStringLiteral(" gk "));
    }
    {
        auto* save = admin->findChild<QPushButton*>(QStringLiteral("ttsSamplesSaveKey"));
        ASSERT_TRUE(save && save->isEnabled());
        EXPECT_GT(shareInColour(save, 0xf55036), 0.4) << "Save key is not in the provider's colour";
    }
    testsupport::run(admin->saveKey());
    EXPECT_TRUE(admin->hasKey());
    EXPECT_NE(admin->findChild<QPushButton*>(QStringLiteral("ttsSamplesUploadAll")), nullptr);
    EXPECT_EQ(admin->langFor(CloudTtsCatalog::groqModels()[1]), QStringLiteral("ar"));
    admin->setModel(CloudTtsCatalog::groqModels()[1]);
    EXPECT_EQ(admin->currentSampleText(), CloudTtsCatalog::sampleSentence(QStringLiteral("ar")));
    EXPECT_EQ(admin->findChild<QComboBox*>(QStringLiteral("ttsSamplesLanguage")), nullptr);
}

TEST_F(AdminTtsSamples, TheBulkUploadSkipsUploadedVoicesAndStopsAtTheDailyLimit)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    listed(Json::array({sample(1, "austin")}));
    fake.server.on("POST", "/v19/index.php/admin/tts_sample_upload", FakeResponse::json({{"status", true}}));
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(0.3));
    openAdmin();
    testsupport::run(admin->switchProvider(CloudTtsProvider::groq));
    ASSERT_TRUE(admin->uploaded().contains(QStringLiteral("groq|canopylabs/orpheus-v1-english|austin|en")));
    {
        // The key and row buttons are drawn in Groq's orange, not the app's primary colour.
        for (const char* name : {"ttsSamplesChangeKey", "ttsSamplesPlay", "ttsSamplesUpload", "ttsSamplesDelete"}) {
            auto* button = admin->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_TRUE(button) << name;
            EXPECT_GT(shareInColour(button, 0xf55036), 0.4) << name << " is not in the provider's colour";
        }
    }

    // Female voices only; two succeed, the third is refused for the day.
    admin->setGender(VoiceGender::female);
    fake.server.onSequence("POST", fake.kGroqPath, {fake.groqWav(0.3), fake.groqWav(0.4), FakeResponse::text("no", 429)});
    testsupport::run(admin->uploadAll());
    const auto uploads = fake.server.requestsTo("/v19/index.php/admin/tts_sample_upload");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(lastNotice(), QStringLiteral("Limit reached after 2. Come back tomorrow to finish."));
    const auto part = [&](const std::string& name) {
        for (const auto& p : uploads.front().parts)
            if (p.name == name)
                return p;
        return testsupport::RecordedPart{};
    };
    EXPECT_EQ(part("provider").content, "groq");
    EXPECT_EQ(part("model").content, "canopylabs/orpheus-v1-english");
    EXPECT_EQ(part("language").content, "en");
    EXPECT_EQ(part("voice").content, "autumn");
    EXPECT_EQ(part("file").content.substr(0, 4), "RIFF");
    EXPECT_TRUE(QString::fromStdString(part("file").filename).endsWith(QStringLiteral(".wav"))) << part("file").filename;
    EXPECT_FALSE(admin->isBusy());
    EXPECT_TRUE(admin->uploaded().contains(QStringLiteral("groq|canopylabs/orpheus-v1-english|diana|en")));
    EXPECT_FALSE(admin->uploaded().contains(QStringLiteral("groq|canopylabs/orpheus-v1-english|hannah|en")));
}

TEST_F(AdminTtsSamples, ARefusedDeleteKeepsTheMarkAndAnUnlistedSampleClearsIt)
{
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    listed(Json::array({sample(5, "austin"), sample(6, "troy")}));
    fake.server.on("POST", "/v19/index.php/admin/tts_sample_delete",
                   FakeResponse::json({{"status", false}, {"message", "Sample is in use"}}));
    openAdmin();
    testsupport::run(admin->switchProvider(CloudTtsProvider::groq));
    const TtsVoice austin = CloudTtsCatalog::groqModels()[0].voices[0];
    testsupport::run(admin->remove(austin));
    EXPECT_TRUE(admin->uploaded().contains(admin->sampleKey(austin)));
    EXPECT_EQ(lastNotice(), QStringLiteral("Sample is in use"));
    const auto deletes = fake.server.requestsTo("/v19/index.php/admin/tts_sample_delete");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes.back().json().value("id", 0), 5);

    // A list that cannot be read says nothing about troy: the mark stays.
    const TtsVoice troy = CloudTtsCatalog::groqModels()[0].voices[5];
    fake.server.on("GET", "/v19/index.php/admin/tts_samples", FakeResponse::json({{"status", false}}));
    testsupport::run(admin->remove(troy));
    EXPECT_TRUE(admin->uploaded().contains(admin->sampleKey(troy)));
    EXPECT_EQ(lastNotice(), QStringLiteral("Delete failed."));

    // The backend no longer lists troy: the mark goes without a delete call.
    listed(Json::array({sample(5, "austin")}));
    testsupport::run(admin->remove(troy));
    EXPECT_FALSE(admin->uploaded().contains(admin->sampleKey(troy)));
    EXPECT_EQ(fake.server.requestsTo("/v19/index.php/admin/tts_sample_delete").size(), 1u);
}

// ---- pictures on a real X server ---------------------------------------------------

class CloudTtsShots : public AdminTtsSamples {
protected:
    void shot(QWidget* w, const QString& name)
    {
        w->move(0, 0);
        w->raise();
        if (page && limitDialog())
            limitDialog()->raise(); // the dialog stays over its page
        EXPECT_TRUE(testsupport::saveShot(w, QStringLiteral("ctts_") + name));
        EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("ctts_") + name));
    }
};

TEST_F(CloudTtsShots, KeySetupReadyLimitsGeneratingDoneAndTheAdminTab)
{
    signInPreferring("Hindi");
    open(CloudTtsProvider::gemini);
    shot(page.get(), QStringLiteral("key_gemini"));
    open(CloudTtsProvider::groq);
    shot(page.get(), QStringLiteral("key_groq"));

    testsupport::run(SettingsService::setGeminiApiKey(QStringLiteral("k")));
    testsupport::run(SettingsService::setCloudTtsSampleLang(QStringLiteral("hi")));
    fake.server.on("GET", "/v1beta/models", FakeResponse::json({{"models", Json::array()}}));
    open(CloudTtsProvider::gemini);
    page->setVoiceListOpen(true);
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("आज की मुख्य खबरें"));
    shot(page.get(), QStringLiteral("ready_hindi"));

    useUpDay(CloudTtsProvider::gemini, kFlash, 8);
    testsupport::run(page->generate());
    ASSERT_NE(limitDialog(), nullptr);
    shot(page.get(), QStringLiteral("limit_hindi"));
    limitDialog()->close();
    ASSERT_TRUE(waitUntil([&] { return limitDialog() == nullptr; }));
    AuthService::instance().resetForTesting();
    CloudRateLimiter::resetForTesting();
    testsupport::run(page->generate());
    ASSERT_NE(limitDialog(), nullptr);
    EXPECT_EQ(limitDialog()->findChild<QLabel*>(QStringLiteral("cttsLimitTitle"))->text(), QStringLiteral("Daily limit reached"));
    shot(page.get(), QStringLiteral("limit_english"));
    limitDialog()->close();
    ASSERT_TRUE(waitUntil([&] { return limitDialog() == nullptr; }));

    // Held in the third of three parts (the ring counts the join as a fourth step: 50 %).
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    FakeResponse slow = fake.groqWav(0.5);
    slow.stallAfterBytes = 100;
    slow.stallMs = 3000;
    fake.server.onSequence("POST", fake.kGroqPath, {fake.groqWav(0.5), fake.groqWav(0.5), slow});
    open(CloudTtsProvider::groq);
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(wordsOf(5000));
    bool finished = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto generating = page->generate();
        co_await generating;
        finished = true;
    };
    auto task = run();
    ASSERT_TRUE(waitUntil([&] { return fake.server.requestsTo(fake.kGroqPath).size() == 3u; }));
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("cttsPart")->text() == QStringLiteral("Part 2 of 3"); }));
    shot(page.get(), QStringLiteral("generating"));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 15000)); // the held answer is cut: back to ready
    ASSERT_TRUE(waitUntil([&] { return Notice::current(page.get()) == nullptr; }, 6000)); // its error notice ends

    fake.server.clearRoutes();
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(0.5));
    find<QPlainTextEdit>("cttsTextBox")->setPlainText(QStringLiteral("Breaking news from the city hall."));
    testsupport::run(page->generate());
    ASSERT_EQ(page->stage(), CloudTtsScreen::Stage::done);
    shot(page.get(), QStringLiteral("done"));

    // The samples as the administrator panel's "Voice Samples" tab shows them.
    page.reset();
    listed(Json::array({sample(1, "austin"), sample(2, "diana")}));
    signInPreferring("English", "admin");
    Navigator nav;
    nav.resize(1280, 1000);
    auto* panel = new AdminPanelScreen();
    nav.push(panel);
    nav.show();
    const auto& tabs = panel->tabs();
    const auto tab = std::find_if(tabs.begin(), tabs.end(), [](const auto& t) { return t.title == QStringLiteral("Voice Samples"); });
    ASSERT_NE(tab, tabs.end());
    panel->switchTab(int(tab - tabs.begin()));
    AdminTtsSamplesScreen* samplesTab = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (samplesTab = panel->findChild<AdminTtsSamplesScreen*>()) && !samplesTab->isLoading(); }));
    testsupport::run(samplesTab->switchProvider(CloudTtsProvider::groq));
    EXPECT_TRUE(samplesTab->uploaded().contains(QStringLiteral("groq|canopylabs/orpheus-v1-english|diana|en")));
    shot(&nav, QStringLiteral("admin_tab"));
}

} // namespace
} // namespace cloud_tts_page_test
