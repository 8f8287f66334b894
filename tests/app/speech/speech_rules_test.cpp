// Chunking, the system voice scales, the cloud catalogue and the request limiter.

#include "app/services/cloud_rate_limiter.h"
#include "app/services/cloud_tts_catalog.h"
#include "app/services/pcm_wav.h"
#include "app/services/settings_service.h"
#include "app/services/speech_chunker.h"
#include "app/services/tts_service.h"

#include "support/isolated_home.h"
#include "support/run_task.h"

#include <QDate>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pins the speech code to exact numbers: where long text is cut, how rate and pitch are scaled,
// how a WAV header is laid out, how cloud voices are ordered and when a cloud request is refused.
// The chunk cases are functions of the limit, so one table serves each tested limit. The limiter
// tests work on static state that outlives a test, so their fixture resets it and supplies a clock
// moved by hand, while the calendar day is shifted through the settings service.
QString repeated(QChar c, int n) { return QString(n, c); }

struct ChunkCase {
    const char* name;
    std::function<QString(int limit)> text;
    // Sizes count UTF-16 units, as QString does, so an emoji outside the basic plane adds 2.
    std::function<std::vector<int>(int limit)> lengths;
};

std::vector<int> lengthsOf(const QStringList& chunks)
{
    std::vector<int> out;
    for (const QString& c : chunks)
        out.push_back(int(c.size()));
    return out;
}

class SpeechChunks : public ::testing::TestWithParam<int> {};

// The cases fix a preference: a sentence end beats a later comma, a comma beats a later bare
// blank, and text without separators is cut at the limit itself.
TEST_P(SpeechChunks, CutsAtTheBestPlaceNearTheLimit)
{
    const int L = GetParam();
    // The winning separators sit just past half the limit. With L = 2000 the line break follows
    // 1250 letters, and the 2001 characters become 1250 and 750 because the break itself is
    // dropped.
    const int half = L / 2;
    // With L = 2000 the full stop follows 1010 letters, so the first chunk is 1011 long. The dot
    // in 1.5 is at index 1993, still inside the limit, but a digit follows it. The second chunk is
    // 980 + 3 + 100 = 1083, without the blank after the stop. In the emoji case a cut at 2000
    // would split the surrogate pair, so the chunks are 1999 and 2 + 10 = 12.
    const std::vector<ChunkCase> cases{
        {"blank", [](int) { return QStringLiteral("  \n\t \n "); }, [](int) { return std::vector<int>{}; }},
        {"exactly the limit", [](int l) { return repeated(u'a', l); }, [](int l) { return std::vector<int>{l}; }},
        {"limit + 1 with a line break near the middle",
         [&](int l) { return repeated(u'a', half + 250) + u'\n' + repeated(u'b', l - half - 250); },
         [&](int l) { return std::vector<int>{half + 250, l - half - 250}; }},
        {"a full stop before a digit is no cut; one before a blank is",
         [&](int l) { return repeated(u'a', half + 10) + QStringLiteral(". ") + repeated(u'b', l - half - 20) + QStringLiteral("1.5")
                             + repeated(u'c', 100); },
         [&](int l) { return std::vector<int>{half + 11, l - half - 20 + 3 + 100}; }},
        {"a comma counts only before a blank, and before a bare blank",
         [&](int l) { return repeated(u'a', half + 30) + QStringLiteral(", ") + repeated(u'b', l - half - 60) + QStringLiteral(" x,y")
                             + repeated(u'c', 100); },
         [&](int l) { return std::vector<int>{half + 31, l - half - 60 + 4 + 100}; }},
        {"a danda ends a sentence",
         [&](int l) { return repeated(u'a', half + 5) + QChar(0x0964) + u' ' + repeated(u'b', l - half - 20) + QStringLiteral(", ")
                             + repeated(u'c', 50); },
         [&](int l) { return std::vector<int>{half + 6, l - half - 20 + 2 + 50}; }},
        {"a sentence end as the last character is no match", [](int l) { return repeated(u'a', l) + u'.'; },
         [](int l) { return std::vector<int>{l, 1}; }},
        {"8000 characters without separators", [](int) { return repeated(u'z', 8000); },
         [](int l) {
             // Full chunks come first and the rest last: a limit of 3000 gives 3000, 3000 and
             // 2000.
             std::vector<int> out;
             for (int left = 8000; left > 0; left -= l)
                 out.push_back(std::min(left, l));
             return out;
         }},
        {"an emoji across the limit stays whole",
         [](int l) { return repeated(u'a', l - 1) + QString::fromUtf8("😀") + repeated(u'b', 10); },
         [](int l) { return std::vector<int>{l - 1, 12}; }},
    };
    for (const ChunkCase& c : cases) {
        const QString text = c.text(L);
        const QStringList chunks = SpeechChunker::split(text, L);
        EXPECT_EQ(lengthsOf(chunks), c.lengths(L)) << c.name;
        if (!chunks.isEmpty()) {
            // Lengths alone would miss lost or swapped letters, so the joined chunks must match
            // the source. Whitespace is taken out of both sides because a cut drops the blank or
            // line break it falls on.
            EXPECT_EQ(chunks.join(QString()).remove(u' ').remove(u'\n'), text.simplified().remove(u' ')) << c.name;
        }
    }
}

// GoogleTest needs a distinct name for each parameter, so kChunkChars must differ from the two
// literal limits.
INSTANTIATE_TEST_SUITE_P(Limits, SpeechChunks, ::testing::Values(TtsService::kChunkChars, 3000, 2000),
                         [](const auto& info) { return "L" + std::to_string(info.param); });

TEST(SystemVoiceScales, RateAndPitchMapPiecewiseAndClamp)
{
    // Two straight lines meet at 0.5: 80 to 175, then 175 to 450. Halves round up, so 0.25 gives
    // 80 + 47.5 = 127.5, hence 128, and 0.75 gives 312.5, hence 313.
    const std::vector<std::pair<double, int>> rates{{-1, 80}, {0, 80}, {0.25, 128}, {0.5, 175}, {0.75, 313}, {1, 450}, {3, 450}};
    for (const auto& [rate, wpm] : rates)
        EXPECT_EQ(TtsService::wordsPerMinute(rate), wpm) << rate;
    // The slope halves at 1: 0.75 gives 25 and 1.5 gives 75. Input below 0.5 or above 2 stays at
    // the end values.
    const std::vector<std::pair<double, int>> pitches{{0, 0}, {0.5, 0}, {0.75, 25}, {1, 50}, {1.5, 75}, {2, 100}, {9, 100}};
    for (const auto& [pitch, value] : pitches)
        EXPECT_EQ(TtsService::pitchValue(pitch), value) << pitch;
}

TEST(PcmWavHeader, DescribesSixteenBitMono)
{
    const QByteArray wav = PcmWav::wrap(QByteArray(10, 'x'), 16000);
    ASSERT_EQ(wav.size(), 54);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 54 - 8 = 46.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 46u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    // Bytes per second are 16000 samples of 2 bytes in one channel.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 32000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 10u);
}

QStringList voiceIds(const std::vector<TtsVoice>& voices)
{
    QStringList ids;
    for (const auto& v : voices)
        ids << v.id;
    return ids;
}

TEST(CloudCatalog, TablesLanguagesAndVoiceOrder)
{
    EXPECT_EQ(CloudTtsCatalog::geminiVoices().size(), 30u);
    EXPECT_EQ(CloudTtsCatalog::languageNames().size(), 20u);
    EXPECT_EQ(CloudTtsCatalog::langKey(QStringLiteral("en-US")), QStringLiteral("en"));
    EXPECT_EQ(CloudTtsCatalog::langKey(QStringLiteral("en_us")), QStringLiteral("en"));
    EXPECT_EQ(CloudTtsCatalog::sampleSentence(QStringLiteral("pt_BR")),
              QStringLiteral("Olá, esta é uma amostra da minha voz. Como soa?"));
    EXPECT_EQ(CloudTtsCatalog::sampleSentence(QStringLiteral("xx")),
              QStringLiteral("Hello, this is a sample of my voice. How does it sound?"));

    const TtsModel& gemini = CloudTtsCatalog::geminiModels().front();
    const QStringList hindi = voiceIds(CloudTtsCatalog::sortedVoices(gemini, VoiceGender::all, QStringLiteral("hi-IN")));
    ASSERT_EQ(hindi.size(), 30);
    EXPECT_EQ(hindi.mid(0, 7), (QStringList{"Kore", "Charon", "Puck", "Leda", "Orus", "Aoede", "Zephyr"}));
    // Alphabetical order restarts after the seven leading voices: six run from Achird to Umbriel,
    // then Achernar opens another run, so this is not one sorted list.
    EXPECT_EQ(hindi.mid(7, 7), (QStringList{"Achird", "Callirrhoe", "Enceladus", "Fenrir", "Sulafat", "Umbriel", "Achernar"}));
    EXPECT_EQ(hindi.back(), QStringLiteral("Zubenelgenubi"));

    const TtsModel& orpheus = CloudTtsCatalog::groqModels().front();
    const QStringList women = voiceIds(CloudTtsCatalog::sortedVoices(orpheus, VoiceGender::female, std::nullopt));
    EXPECT_EQ(women, (QStringList{"autumn", "diana", "hannah"}));
    EXPECT_EQ(voiceIds(CloudTtsCatalog::sortedVoices(orpheus, VoiceGender::female, QStringLiteral("en"))), women);
    EXPECT_EQ(orpheus.voices.front().id, QStringLiteral("austin")); // the model's own list is untouched
}

class CloudLimiter : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudRateLimiter::resetForTesting();
        CloudRateLimiter::setClockForTesting([this] { return now; });
    }
    void TearDown() override
    {
        // The injected clock captures this fixture, so it must be removed before the fixture is
        // destroyed.
        CloudRateLimiter::setClockForTesting({});
        SettingsService::setTodayForTesting({});
    }
    testsupport::IsolatedHome home;
    // The clock lambda reads this member at each call, so adding to it moves the limiter's time
    // without waiting.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    const QString flash = QStringLiteral("gemini-2.5-flash-preview-tts");
    const QString orpheus = QStringLiteral("canopylabs/orpheus-v1-english");
};

TEST_F(CloudLimiter, MinuteWindowOnTheInjectedClock)
{
    using namespace std::chrono_literals;
    const auto groq = CloudTtsProvider::groq;
    EXPECT_EQ(CloudRateLimiter::secondsUntilMinuteSlot(groq, orpheus), 0);
    // 29 requests fill the minute exactly, as the cap checked further down is 29.
    for (int i = 0; i < 29; ++i)
        testsupport::run(CloudRateLimiter::record(groq, orpheus));
    EXPECT_EQ(CloudRateLimiter::minuteCount(groq, orpheus), 29);
    EXPECT_FALSE(CloudRateLimiter::minuteSlotFree(groq, orpheus));
    now += 15s;
    EXPECT_EQ(CloudRateLimiter::secondsUntilMinuteSlot(groq, orpheus), 45);
    now += 60s; // 75 s old, not yet pruned
    // Ask this before minuteSlotFree, while the old entries are still held. Their remaining time
    // would be 60 - 75 = -15, yet the answer expected is 1.
    EXPECT_EQ(CloudRateLimiter::secondsUntilMinuteSlot(groq, orpheus), 1);
    EXPECT_TRUE(CloudRateLimiter::minuteSlotFree(groq, orpheus));
    EXPECT_EQ(CloudRateLimiter::minuteCount(groq, orpheus), 0);

    EXPECT_EQ(CloudRateLimiter::rpmCap(CloudTtsProvider::gemini, flash), 2);
    EXPECT_EQ(CloudRateLimiter::rpdCap(CloudTtsProvider::gemini, flash), 8);
    EXPECT_EQ(CloudRateLimiter::rpmCap(groq, orpheus), 29);
    EXPECT_EQ(CloudRateLimiter::rpdCap(groq, orpheus), 998);
    // A cap of 0 means no slot is free even before the first request. The second name shows that
    // letter case does not matter.
    for (const char* pro : {"gemini-2.5-pro-preview-tts", "Gemini-Pro-TTS"}) {
        EXPECT_EQ(CloudRateLimiter::rpmCap(CloudTtsProvider::gemini, QString::fromLatin1(pro)), 0) << pro;
        EXPECT_FALSE(CloudRateLimiter::minuteSlotFree(CloudTtsProvider::gemini, QString::fromLatin1(pro))) << pro;
    }
}

TEST_F(CloudLimiter, DailyBudgetMessages)
{
    const auto gemini = CloudTtsProvider::gemini;
    const auto check = [&](CloudTtsProvider p, const QString& model, int needed) {
        return testsupport::run(CloudRateLimiter::checkBudget(p, model, needed));
    };
    // Needing exactly what is left is allowed; one more is refused.
    EXPECT_TRUE(check(gemini, flash, 8).ok);
    EXPECT_EQ(check(gemini, flash, 9).message,
              QStringLiteral("Not enough of today's free limit left (8 of 8). Shorten the text and try again."));
    EXPECT_EQ(check(gemini, QStringLiteral("gemini-Pro-tts"), 1).message,
              QStringLiteral("This model is not on the free tier. Pick a Flash TTS model."));

    // Two requests recorded at once are both counted.
    {
        // Both tasks exist before either is waited for, so a count read by both before one writes
        // would end at 1 instead of 2.
        auto a = CloudRateLimiter::record(gemini, flash);
        auto b = CloudRateLimiter::record(gemini, flash);
        testsupport::run(std::move(a));
        testsupport::run(std::move(b));
    }
    EXPECT_EQ(testsupport::run(CloudRateLimiter::dailyCount(gemini, flash)), 2);
    // 2 + 6 reaches the cap of 8, which changes the message from not enough left to used up.
    for (int i = 0; i < 6; ++i)
        testsupport::run(CloudRateLimiter::record(gemini, flash));
    const RateCheck usedUp = check(gemini, flash, 1);
    EXPECT_FALSE(usedUp.ok);
    EXPECT_EQ(usedUp.message, QStringLiteral("Today's free limit is used up (8/day). It resets after midnight (US "
                                             "Pacific). Try Groq, or add billing."));

    // The next local day starts from 0.
    SettingsService::setTodayForTesting(QDate::currentDate().addDays(1));
    EXPECT_EQ(testsupport::run(CloudRateLimiter::dailyCount(gemini, flash)), 0);

    // groq: 998 a day allowed, the 999th refused.
    const QString key = QStringLiteral("tts_daily_") + CloudRateLimiter::key(CloudTtsProvider::groq, orpheus);
    // The stored value is a day stamp and a count, so seeding it saves 997 record calls. The stamp
    // is taken after the day was moved, otherwise the count would belong to another day. Then 997
    // + 1 fits 998, and after one record 998 + 1 does not.
    testsupport::run(SettingsService::write(key, SettingsService::todayStamp() + QStringLiteral("|997")));
    EXPECT_TRUE(check(CloudTtsProvider::groq, orpheus, 1).ok);
    testsupport::run(CloudRateLimiter::record(CloudTtsProvider::groq, orpheus));
    EXPECT_FALSE(check(CloudTtsProvider::groq, orpheus, 1).ok);
}

} // namespace
