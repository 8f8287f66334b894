// System voices through libespeak-ng: listing, speaking aloud and files, checked
// through the WAV files they write.

#include "app/services/tts_service.h"
#include "app/utils/app_dirs.h"

#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ChunkCall = std::tuple<int, int, bool>;

// Sentences of plain English, `chars` long.
QString prose(int chars)
{
    QString text;
    const QString sentence = QStringLiteral("The council met on Tuesday to discuss the new bridge. ");
    // The sentence has 54 characters, so 8000 takes 149 copies, 8046 characters, and the cut below
    // ends in the middle of a word.
    while (text.size() < chars)
        text += sentence;
    return text.left(chars);
}

// The defaults are zero, so a failed probe or an unreadable file fails the lower bounds the tests
// set instead of passing unnoticed.
struct WavFacts {
    QString codec;
    int rate = 0;
    int channels = 0;
    double duration = 0;
    qint64 dataBytes = 0;
    int peak = 0;
};

WavFacts probeWav(const QString& path)
{
    WavFacts f;
    // Keys are left out of the output, so a value is known only by its position: the three stream
    // fields, then the duration of the format.
    const QStringList fields = testsupport::ffprobe({"-select_streams", "a:0", "-show_entries",
                                                     "stream=codec_name,sample_rate,channels:format=duration", "-of",
                                                     "default=noprint_wrappers=1:nokey=1", path})
                                   .split(u'\n');
    if (fields.size() >= 4) {
        f.codec = fields[0];
        f.rate = fields[1].toInt();
        f.channels = fields[2].toInt();
        f.duration = fields[3].toDouble();
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray all = file.readAll();
        // Everything after a 44-byte header counts as samples, which holds for a plain PCM header
        // without extra chunks.
        f.dataBytes = all.size() - 44;
        // The i + 1 bound keeps an odd last byte from being read as half a sample.
        for (qsizetype i = 44; i + 1 < all.size(); i += 2)
            f.peak = std::max(f.peak, std::abs(int(qFromLittleEndian<qint16>(all.constData() + i))));
    }
    return f;
}

// Finished files match the pattern too, so a good run leaves exactly its own file and a failed one
// leaves an empty list.
QStringList leftovers()
{
    QStringList found;
    for (const QString& folder : {AppDirs::files(), AppDirs::cache()})
        for (const QString& name : QDir(folder).entryList({"tts_*"}, QDir::Files))
            found << name;
    return found;
}

class SystemVoices : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The hook and the voice are set through static calls, so they are put back for the next
        // test; -1 makes no chunk fail.
        TtsService::setFailingChunkForTesting(-1);
        testsupport::run(TtsService::setVoice({}));
    }
    testsupport::IsolatedHome home;
};

TEST_F(SystemVoices, ListsEnglishVoicesAndIsAvailable)
{
    EXPECT_TRUE(testsupport::run(TtsService::isAvailable()));
    const QStringList languages = testsupport::run(TtsService::getLanguages());
    EXPECT_TRUE(languages.contains(QStringLiteral("en-us")));
    EXPECT_TRUE(std::is_sorted(languages.begin(), languages.end()));
    // The underscore and capitals are deliberate: the lookup must still find en-us.
    const auto voices = testsupport::run(TtsService::getVoicesForLanguage(QStringLiteral("en_US")));
    ASSERT_FALSE(voices.empty());
    for (const auto& v : voices)
        EXPECT_EQ(v.locale, QStringLiteral("en-us")) << v.name.toStdString();
    testsupport::run(TtsService::setLanguage(QStringLiteral("en-us")));
    EXPECT_EQ(testsupport::run(TtsService::diagnose()), std::nullopt);
    testsupport::run(TtsService::setLanguage(QStringLiteral("xx-nowhere")));
    EXPECT_EQ(testsupport::run(TtsService::diagnose()), TtsProblem::languageMissing);
    testsupport::run(TtsService::setLanguage(QString()));
}

TEST_F(SystemVoices, OneChunkFileWithAnUnknownVoice)
{
    testsupport::run(TtsService::setVoice({QStringLiteral("No Such Voice"), QStringLiteral("en-us")}));
    std::vector<ChunkCall> chunks;
    std::vector<double> progress;
    const auto path = testsupport::run(TtsService::synthesizeToFile(
        QStringLiteral("  Good evening. Here is the news.  "),
        [&](int d, int n, bool j) { chunks.emplace_back(d, n, j); }, [&](double f) { progress.push_back(f); }));
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith(QStringLiteral("tts_")));
    // The calls carry chunks done, the total and whether joining has begun. A single chunk needs
    // no join, so no call has the flag set.
    EXPECT_EQ(chunks, (std::vector<ChunkCall>{{0, 1, false}, {1, 1, false}}));
    EXPECT_EQ(progress, (std::vector<double>{0.0, 1.0}));
    const WavFacts wav = probeWav(*path);
    EXPECT_EQ(wav.rate, 22050);
    EXPECT_GT(wav.duration, 1.0);
    EXPECT_GT(wav.peak, 1000); // speech, not silence
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(*path).fileName()});
}

TEST_F(SystemVoices, ThreeChunksJoinIntoOneWav)
{
    testsupport::run(TtsService::setSpeechRate(1.0)); // shorter audio, same chunking
    std::vector<ChunkCall> chunks;
    std::vector<double> progress;
    const auto path = testsupport::run(TtsService::synthesizeToFile(
        prose(8000), [&](int d, int n, bool j) { chunks.emplace_back(d, n, j); },
        [&](double f) { progress.push_back(f); }));
    // Restored before the ASSERT, which would leave the test early and keep the fast rate.
    testsupport::run(TtsService::setSpeechRate(0.5));
    ASSERT_TRUE(path);
    EXPECT_EQ(chunks, (std::vector<ChunkCall>{{0, 3, false}, {1, 3, false}, {2, 3, false}, {3, 3, false}, {3, 3, true}}));
    // Three chunks and the join make four steps of 0.25, so 1.0 is reached only after joining.
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    const WavFacts wav = probeWav(*path);
    EXPECT_EQ(wav.codec, QStringLiteral("pcm_s16le"));
    EXPECT_EQ(wav.rate, 22050);
    EXPECT_EQ(wav.channels, 1);
    // 22050 samples of 2 bytes are 44100 bytes a second. A header still holding the length of one
    // part would give a duration too short for the data.
    EXPECT_NEAR(wav.duration, wav.dataBytes / 44100.0, 0.01);
    EXPECT_GT(wav.duration, 60.0);
    EXPECT_GT(wav.peak, 1000);
    EXPECT_EQ(leftovers(), QStringList{QFileInfo(*path).fileName()});
}

TEST_F(SystemVoices, FailedOrStoppedRunsLeaveNothing)
{
    // The index counts from 0, so the second chunk fails after the first has succeeded, and the
    // first one's audio must be removed as well.
    TtsService::setFailingChunkForTesting(1);
    std::vector<ChunkCall> chunks;
    EXPECT_EQ(testsupport::run(TtsService::synthesizeToFile(prose(8000), [&](int d, int n, bool j) {
                  chunks.emplace_back(d, n, j);
              })),
              std::nullopt);
    EXPECT_EQ(chunks, (std::vector<ChunkCall>{{0, 3, false}, {1, 3, false}})); // the third is never spoken
    EXPECT_EQ(leftovers(), QStringList{});

    // With the hook off, the empty result below can come only from the stop.
    TtsService::setFailingChunkForTesting(-1);
    EXPECT_EQ(testsupport::run(TtsService::synthesizeToFile(prose(8000), [&](int d, int, bool) {
                  if (d == 1)
                      auto stopped = TtsService::stop(); // the screen closing mid-run
              })),
              std::nullopt);
    EXPECT_EQ(leftovers(), QStringList{});
    // Blank text splits into no chunks, so there is nothing to write and no path.
    EXPECT_EQ(testsupport::run(TtsService::synthesizeToFile(QStringLiteral(" \n\t "))), std::nullopt);
}

TEST_F(SystemVoices, SpeakingEndsOnceWithoutASoundCard)
{
    int completions = 0;
    TtsService::setOnComplete([&] { ++completions; });
    testsupport::run(TtsService::setPitch(1.5));
    testsupport::run(TtsService::speak(QStringLiteral("Breaking news.")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return completions > 0; }, 20000));
    // The event loop keeps running after the first completion, so that a second one would have
    // time to arrive and be counted.
    testsupport::spin(500);
    EXPECT_EQ(completions, 1);
    // The callback refers to a local counter and must be gone before the test returns. The checks
    // above are EXPECTs, so a failure still reaches this line.
    TtsService::setOnComplete({});
}

} // namespace
