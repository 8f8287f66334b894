// Cloud synthesis, previews and the model list against a fake speech service on
// 127.0.0.1, and the server sample catalogue's downloads.

#include "app/config/env.h"
#include "app/services/cloud_rate_limiter.h"
#include "app/services/cloud_tts_service.h"
#include "app/services/settings_service.h"
#include "app/services/tts_sample_catalog.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

#include "support/fake_speech_service.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("sk-secret-4242");
const QString kOrpheus = QStringLiteral("canopylabs/orpheus-v1-english");
const QString kFlash = QStringLiteral("gemini-2.5-flash-preview-tts");

QStringList capturedLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog << text; }

QString words(int chars)
{
    QString t;
    while (t.size() < chars)
        t += QStringLiteral("word ");
    return t.left(chars);
}

QStringList leftovers()
{
    QStringList found;
    for (const QString& folder : {AppDirs::files(), AppDirs::cache()})
        found << QDir(folder).entryList({"ctts_*"}, QDir::Files);
    return found;
}

class CloudSpeech : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudRateLimiter::resetForTesting();
        CloudRateLimiter::setClockForTesting([this] { return now; });
        CloudTtsService::setSleepForTesting([this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
            now += ms;
            co_return;
        });
        testsupport::run(SettingsService::setGroqApiKey(kKey));
        testsupport::run(SettingsService::setGeminiApiKey(kKey));
        capturedLog.clear();
        previous = qInstallMessageHandler(captureLog);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        for (const QString& line : capturedLog)
            EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
        CloudRateLimiter::setClockForTesting({});
        CloudTtsService::setSleepForTesting({});
        CloudTtsService::setDeadlinesForTesting(std::chrono::seconds(90), std::chrono::seconds(30));
    }
    CloudTtsResult groq(const QString& text, std::vector<double>* progress = nullptr,
                        std::vector<std::tuple<int, int, bool>>* chunks = nullptr, CloudTtsService::CancelFn cancel = {})
    {
        return testsupport::run(CloudTtsService::synthesize(
            CloudTtsProvider::groq, kOrpheus, QStringLiteral("troy"), text, std::nullopt,
            [&](int d, int n, bool j) {
                if (chunks)
                    chunks->emplace_back(d, n, j);
            },
            [&](double f) {
                if (progress)
                    progress->push_back(f);
            },
            {}, std::move(cancel)));
    }

    testsupport::IsolatedHome home;
    testsupport::FakeSpeechService fake;
    std::chrono::steady_clock::time_point now{std::chrono::hours(500)};
    QtMessageHandler previous = nullptr;
};

TEST_F(CloudSpeech, ThreeGroqChunksJoinIntoOneWav)
{
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(1.0, 41));
    std::vector<double> progress;
    std::vector<std::tuple<int, int, bool>> chunks;
    const CloudTtsResult r = groq(words(5000), &progress, &chunks);
    ASSERT_TRUE(r.ok()) << r.error.value_or(QString()).toStdString();
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(std::get<2>(chunks.back()), true);
    const double seconds =
        testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", *r.path}).toDouble();
    EXPECT_NEAR(seconds, 3.0, 0.1);
    ASSERT_TRUE(r.rateInfo);
    EXPECT_EQ(r.rateInfo->remainingRequests, 41);
    EXPECT_EQ(r.rateInfo->resetRequests, QStringLiteral("2m59.56s"));
    const auto sent = fake.server.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + kKey.toStdString());
    const std::string& b = sent[0].body; // the keys in this order
    EXPECT_EQ(b.rfind(R"({"model":"canopylabs/orpheus-v1-english","voice":"troy","input":"word)", 0), 0u) << b.substr(0, 80);
    EXPECT_NE(b.find(R"(,"response_format":"wav"})"), std::string::npos);
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(*r.path).fileName()});
}

TEST_F(CloudSpeech, OneChunkIsCopiedAsSent)
{
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(0.5));
    std::vector<double> progress;
    std::vector<std::tuple<int, int, bool>> chunks;
    const CloudTtsResult r = groq(QStringLiteral("Short text."), &progress, &chunks);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(progress, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(chunks, (std::vector<std::tuple<int, int, bool>>{{0, 1, false}, {1, 1, false}}));
    QFile f(*r.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), fake.wav(0.5)); // no ffmpeg run re-wrote it
}

TEST_F(CloudSpeech, FailuresLeaveNoFilesAndTellTheUser)
{
    // The second of three answering 429: the third is never sent.
    fake.server.onSequence("POST", fake.kGroqPath,
                           {fake.groqWav(0.5), testsupport::FakeResponse::text("slow down", 429), fake.groqWav(0.5)});
    CloudTtsResult r = groq(words(5000));
    EXPECT_EQ(r.error, QStringLiteral("Free limit reached for now. Check your usage and try later."));
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(fake.server.requestCount(), 2u);
    EXPECT_EQ(leftovers(), QStringList{});

    const std::vector<std::pair<int, QString>> statuses{
        {400, "Request failed. Check your API key, or try another voice."},
        {401, "Invalid API key. Check the key and try again."},
        {403, "Invalid API key. Check the key and try again."},
        {404, "This model is not available for your key. Pick another model."},
        {413, "The text is too long. Shorten it and try again."},
        {500, "The service is busy right now. Please try again."},
        {503, "The service is busy right now. Please try again."},
        {418, "Could not generate voice. Try again."},
    };
    for (const auto& [status, text] : statuses) {
        fake.server.clearRoutes();
        fake.server.on("POST", fake.kGroqPath, testsupport::FakeResponse::text("no", status));
        r = groq(QStringLiteral("Hello."));
        EXPECT_EQ(r.error, text) << status;
        EXPECT_FALSE(r.limitReached) << status;
    }
    // An error page with status 200 is not a voice.
    fake.server.clearRoutes();
    fake.server.on("POST", fake.kGroqPath, testsupport::FakeResponse::text("<html>oops</html>", 200, "text/html"));
    EXPECT_EQ(groq(QStringLiteral("Hello.")).error, QStringLiteral("Could not generate voice. Try again."));

    // A stalled answer and one dribbling a byte every 0.25 s (never idle for as long as
    // the deadline) meet our own deadline.
    CloudTtsService::setDeadlinesForTesting(std::chrono::milliseconds(700), std::chrono::milliseconds(700));
    testsupport::FakeResponse stalled = fake.groqWav(0.5);
    stalled.delayMs = 2000;
    testsupport::FakeResponse dribbling = testsupport::FakeResponse::bytes("RIFF....WAVEfmt ........", "audio/wav");
    dribbling.chunkBytes = 1;
    dribbling.chunkPauseMs = 250;
    for (const auto& answer : {stalled, dribbling}) {
        fake.server.clearRoutes();
        fake.server.on("POST", fake.kGroqPath, answer);
        EXPECT_EQ(groq(QStringLiteral("Hello.")).error,
                  QStringLiteral("The request timed out. Check your connection and try again."));
    }
    EXPECT_EQ(leftovers(), QStringList{});
    CloudTtsService::setDeadlinesForTesting(std::chrono::milliseconds(1500), std::chrono::milliseconds(1500));

    // A cancel before chunk 2 sends nothing more.
    fake.server.clearRoutes();
    fake.server.clearRequests();
    fake.server.on("POST", fake.kGroqPath, fake.groqWav(0.5));
    r = groq(words(5000), nullptr, nullptr, [&] { return fake.server.requestCount() >= 1; });
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(fake.server.requestCount(), 1u);
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(CloudSpeech, GeminiRatesStylesPreviewsAndModels)
{
    const std::vector<std::pair<std::string, quint32>> mimes{
        {"audio/L16;codec=pcm;rate=16000", 16000}, {"audio/L16;codec=pcm", 24000}, {"audio/L16;rate=0", 24000}, {"", 24000}};
    for (const auto& [mime, rate] : mimes) {
        fake.server.clearRoutes();
        fake.server.on("POST", fake.geminiPath(kFlash.toStdString()), fake.geminiPcm(3200, mime));
        const CloudTtsResult r = testsupport::run(CloudTtsService::synthesize(
            CloudTtsProvider::gemini, kFlash, QStringLiteral("Kore"), QStringLiteral("Hello there."),
            QStringLiteral("  calm ")));
        ASSERT_TRUE(r.ok()) << mime;
        QFile f(*r.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        ASSERT_EQ(wav.size(), 44 + 3200);
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), rate) << mime;
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), rate * 2) << mime;
    }
    const auto body = fake.server.requests().back().json();
    EXPECT_EQ(body["contents"][0]["parts"][0]["text"], "calm: Hello there.");
    EXPECT_EQ(body["generationConfig"]["speechConfig"]["voiceConfig"]["prebuiltVoiceConfig"]["voiceName"], "Kore");
    EXPECT_EQ(fake.server.requests().back().header("x-goog-api-key"), kKey.toStdString());

    // A cached preview is served even with the day's allowance used up.
    fake.server.clearRoutes();
    fake.server.on("POST", fake.geminiPath(kFlash.toStdString()), fake.geminiPcm(800, "audio/L16;rate=24000"));
    now += std::chrono::minutes(5);
    const CloudTtsResult first =
        testsupport::run(CloudTtsService::previewVoice(kFlash, CloudTtsProvider::gemini, std::nullopt, QStringLiteral("Puck")));
    ASSERT_TRUE(first.ok());
    for (int i = 0; i < 8; ++i)
        testsupport::run(CloudRateLimiter::record(CloudTtsProvider::gemini, kFlash));
    const size_t before = fake.server.requestCount();
    const CloudTtsResult again =
        testsupport::run(CloudTtsService::previewVoice(kFlash, CloudTtsProvider::gemini, std::nullopt, QStringLiteral("Puck")));
    EXPECT_EQ(again.path, first.path);
    EXPECT_EQ(fake.server.requestCount(), before);

    // The model list keeps "tts" models without "pro".
    fake.server.on("GET", "/v1beta/models",
                   testsupport::FakeResponse::json({{"models",
                                                     {{{"name", "models/gemini-x-flash-tts"}, {"displayName", "X Flash"}},
                                                      {{"name", "models/gemini-x-pro-tts"}},
                                                      {{"name", "models/gemini-x-flash"}},
                                                      {{"name", "models/other-tts"}}}}}));
    const auto models = testsupport::run(CloudTtsService::fetchGeminiModels());
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].displayName, QStringLiteral("X Flash")); // plain text order
    EXPECT_EQ(models[0].id, QStringLiteral("gemini-x-flash-tts"));
    EXPECT_EQ(models[1].displayName, QStringLiteral("other-tts"));
    EXPECT_EQ(fake.server.requestsTo("/v1beta/models").back().param("pageSize"), "1000");
}

TEST_F(CloudSpeech, SampleDownloadsAreCheckedAndNeverTorn)
{
    auto& catalog = TtsSampleCatalog::instance();
    TtsSampleCatalog::setDownloadDeadlineForTesting(std::chrono::milliseconds(1500));
    const std::string base = fake.server.baseUrl();
    fake.server.on("GET", "/s/ok.MP3", testsupport::FakeResponse::bytes(fake.wav(0.2)));
    fake.server.on("GET", "/s/empty.wav", testsupport::FakeResponse::bytes(""));
    testsupport::FakeResponse stalled = testsupport::FakeResponse::bytes(fake.wav(0.2));
    stalled.stallAfterBytes = 10;
    stalled.stallMs = 4000;
    fake.server.on("GET", "/s/stalled.wav", stalled);
    fake.server.on("GET", "/s/huge.wav", testsupport::FakeResponse::bytes(std::string(21 * 1024 * 1024, 'x')));

    const auto local = testsupport::run(catalog.localSample(QString::fromStdString(base + "/s/ok.MP3?x=1")));
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->endsWith(QStringLiteral(".mp3")));
    EXPECT_GT(QFileInfo(*local).size(), 0);
    const size_t before = fake.server.requestCount();
    EXPECT_EQ(testsupport::run(catalog.localSample(QString::fromStdString(base + "/s/ok.MP3?x=1"))), local);
    EXPECT_EQ(fake.server.requestCount(), before); // reused without the network

    for (const std::string& refused : {base + "/s/missing.wav", base + "/s/empty.wav", base + "/s/stalled.wav",
                                       base + "/s/huge.wav", std::string("file:///etc/passwd")})
        EXPECT_EQ(testsupport::run(catalog.localSample(QString::fromStdString(refused))), std::nullopt) << refused;
    const QStringList written = QDir(AppDirs::files() + QStringLiteral("/cache/tts_server_samples")).entryList(QDir::Files);
    EXPECT_EQ(written, QStringList{QFileInfo(*local).fileName()});
}

TEST_F(CloudSpeech, SampleCatalogueFollowsTheBackendList)
{
    using Json = nlohmann::ordered_json;
    auto& catalog = TtsSampleCatalog::instance();
    catalog.resetForTesting();
    Env::setOverrides(QString::fromStdString(fake.server.baseUrl()), QStringLiteral("s"));
    QDir().mkpath(AppDirs::files());
    ASSERT_TRUE(testsupport::run(AtomicJsonFile::write(
        TtsSampleCatalog::cacheFile(),
        Json::array({{{"url", "http://h/a.wav"}, {"provider", "gemini"}, {"model", "m"}, {"voice", "Kore"}, {"language", "en"}}}))));

    // A refused reply keeps the disk copy.
    fake.server.on("GET", "/v19/index.php/tts_samples", testsupport::FakeResponse::json({{"status", false}}));
    testsupport::run(catalog.ensureLoaded());
    EXPECT_EQ(catalog.urlFor("gemini", "m", "Kore", "en"), QStringLiteral("http://h/a.wav"));

    const Json samples = Json::array({
        {{"url", "http://h/1.wav"}, {"provider", "gemini"}, {"model", "m"}, {"voice", "Kore"}, {"language", "en"}},
        {{"url", "http://h/2.wav"}, {"provider", "gemini"}, {"model", "m"}, {"voice", "Puck"}, {"language", "hi"}},
        {{"url", "http://h/3.wav"}, {"provider", "gemini"}, {"model", "m"}, {"voice", "Kore"}, {"language", "en"}},
        {{"url", ""}, {"provider", "gemini"}, {"model", "m"}, {"voice", "Orus"}, {"language", "en"}},
        {{"provider", "gemini"}, {"model", "m"}, {"voice", "Leda"}, {"language", "en"}},
        "not an object",
        {{"url", "http://h/4.wav"}, {"provider", "gemini"}, {"model", "m"}, {"voice", "A|B"}, {"language", "en"}},
        {{"url", "http://h/5.wav"}, {"provider", "groq"}, {"model", 7}, {"voice", "troy"}, {"language", "en"}},
    });
    fake.server.clearRoutes();
    fake.server.on("GET", "/v19/index.php/tts_samples", testsupport::FakeResponse::json({{"status", true}, {"samples", samples}}));
    testsupport::run(catalog.refresh());
    EXPECT_EQ(catalog.urlFor("gemini", "m", "Kore", "en"), QStringLiteral("http://h/3.wav")); // the later wins
    EXPECT_EQ(catalog.languagesFor("gemini", "m"), (QStringList{"en", "hi"}));
    EXPECT_EQ(catalog.voiceIdsFor("gemini", "m", "en"), QStringList{"Kore"}); // "A|B" only through urlFor
    EXPECT_EQ(catalog.urlFor("gemini", "m", "A|B", "en"), QStringLiteral("http://h/4.wav"));
    EXPECT_EQ(catalog.urlFor("gemini", "m", "Orus", "en"), std::nullopt);
    EXPECT_EQ(catalog.urlFor("groq", "7", "troy", "en"), QStringLiteral("http://h/5.wav"));
    EXPECT_FALSE(catalog.hasSamplesFor("gemini", "other"));
    EXPECT_EQ(testsupport::run(AtomicJsonFile::read(TtsSampleCatalog::cacheFile())), samples);
    EXPECT_EQ(TtsSampleCatalog::extensionFor("http://h/x.MP3?x=1"), QStringLiteral("mp3"));
    EXPECT_EQ(TtsSampleCatalog::extensionFor("http://h/x.flac"), QStringLiteral("wav"));

    // An empty list empties the catalogue and the file.
    fake.server.clearRoutes();
    fake.server.on("GET", "/v19/index.php/tts_samples", testsupport::FakeResponse::json({{"status", true}, {"samples", Json::array()}}));
    testsupport::run(catalog.refresh());
    EXPECT_FALSE(catalog.hasSamplesFor("gemini", "m"));
    QFile file(TtsSampleCatalog::cacheFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), "[]");
    Env::setOverrides(std::nullopt, std::nullopt);
}

} // namespace
