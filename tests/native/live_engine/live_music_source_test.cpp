// Background music pulled the way the desk does, over files made here with ffmpeg.
#include "live/sources/live_music_source_win.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwicklive;
using liveoutputtest::countOf;
using liveoutputtest::StderrCapture;
using liveoutputtest::waitUntil;

namespace {

constexpr int32_t kMusicBlock = 960;

class LiveMusicSource : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir_ = new testsupport::TempDir();
        const auto sine = [](const std::string& name, const std::string& options, const QStringList& coding) {
            ASSERT_TRUE(testsupport::ffmpeg(QStringList{"-f", "lavfi", "-i", QString::fromStdString("sine=" + options)} +
                                            coding + QStringList{QString::fromStdString(path(name))}))
                << name;
        };
        sine("mono44.wav", "frequency=440:sample_rate=44100:duration=1", {"-ac", "1", "-c:a", "pcm_s16le"});
        // 480 samples: a tenth of a 20 ms desk block... and exactly one 100 Hz period.
        sine("tiny.wav", "frequency=100:sample_rate=48000", {"-frames:a", "1", "-af", "atrim=end_sample=480",
                                                             "-ac", "1", "-c:a", "pcm_s16le"});
        sine("short.wav", "frequency=440:sample_rate=48000:duration=0.2", {"-ac", "2", "-c:a", "pcm_s16le"});
        sine("nothing.flac", "sample_rate=48000", {"-t", "0", "-c:a", "flac"});
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }

protected:
    static std::vector<float> pull(LiveMusicSourceWin& source)
    {
        std::vector<float> block(kMusicBlock * 2, 7.0f);
        source.pullAudio(block.data(), kMusicBlock);
        return block;
    }
    // Pulls like the desk (960 frames every 20 ms) for the given number of blocks.
    static std::vector<float> play(LiveMusicSourceWin& source, int blocks)
    {
        std::vector<float> all;
        for (int i = 0; i < blocks; ++i) {
            const auto block = pull(source);
            all.insert(all.end(), block.begin(), block.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return all;
    }
    static bool silent(const std::vector<float>& samples)
    {
        return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
    }
    static testsupport::TempDir* dir_;
    testsupport::TempDir logDir_;
};

testsupport::TempDir* LiveMusicSource::dir_ = nullptr;

// CPU seconds this process has used so far (user and system, all threads).
double processCpuSeconds()
{
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

TEST_F(LiveMusicSource, MonoFortyFourKilohertzComesOutAsStereoAtFortyEight)
{
    LiveMusicSourceWin source("m", path("mono44.wav"), 1.0, false);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitUntil([&] { return source.ready.load(); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let it read ahead
    const auto all = play(source, 75); // 1.5 s of pulls for a 1 s file
    size_t sounding = 0;
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        ASSERT_EQ(all[i], all[i + 1]) << "left and right differ at frame " << i / 2;
        if (all[i] != 0.0f)
            ++sounding;
    }
    EXPECT_NEAR(static_cast<double>(sounding), 48000.0, 300.0);
    EXPECT_TRUE(source.ended.load());
    EXPECT_TRUE(silent(pull(source)));
}

TEST_F(LiveMusicSource, FileShorterThanABlockLoopsWithoutAGap)
{
    LiveMusicSourceWin source("m", path("tiny.wav"), 1.0, true);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitUntil([&] { return source.ready.load(); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto all = play(source, 10);
    // Every frame repeats 480 frames later: the loop joins without a gap or a click.
    for (size_t i = 0; i + 960 < all.size(); ++i)
        ASSERT_EQ(all[i], all[i + 960]) << "at float " << i;
    EXPECT_FALSE(silent(all));
    EXPECT_FALSE(source.ended.load());
}

TEST_F(LiveMusicSource, GainJustBelowOnePassesSamplesUnchanged)
{
    LiveMusicSourceWin full("a", path("short.wav"), 1.0, false);
    LiveMusicSourceWin almost("b", path("short.wav"), 0.9995, false);
    LiveMusicSourceWin half("c", path("short.wav"), 0.5, false);
    for (auto* s : {&full, &almost, &half})
        ASSERT_TRUE(s->start());
    // Ended: all 0.2 s decoded.
    ASSERT_TRUE(waitUntil([&] { return full.ended && almost.ended && half.ended; }, 5000));
    for (int i = 0; i < 5; ++i) {
        const auto a = pull(full), b = pull(almost), c = pull(half);
        ASSERT_EQ(a, b);
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_EQ(c[k], a[k] * 0.5f);
    }
}

TEST_F(LiveMusicSource, LoopSwitchedOnAfterTheEndPlaysAgain)
{
    LiveMusicSourceWin source("m", path("short.wav"), 1.0, false);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitUntil([&] { pull(source); return source.ended.load(); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!silent(pull(source))) {
    }
    source.loop = true;
    EXPECT_TRUE(waitUntil([&] { return !silent(pull(source)); }, 2000));
    EXPECT_FALSE(source.ended.load());
}

TEST_F(LiveMusicSource, MissingFileFailsOnceAndStaysSilent)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMusicSourceWin source("m", path("missing.mp3"), 1.0, true);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitUntil([&] { return source.failed.load(); }, 5000));
    EXPECT_TRUE(silent(pull(source)));
    EXPECT_FALSE(source.ready.load());
    source.stop();
    EXPECT_EQ(countOf(log.text(), "[LiveMusic] open failed: "), 1);
}

TEST_F(LiveMusicSource, FileThatNeverDecodesDoesNotSpin)
{
    LiveMusicSourceWin source("m", path("nothing.flac"), 1.0, true);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waitUntil([&] { return source.ready.load() || source.failed.load(); }, 5000));
    ASSERT_TRUE(source.ready.load());
    // A thread that spins shows in a second: it takes far more than a fifth of a core.
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double used = processCpuSeconds() - before;
    EXPECT_LT(used, 0.2) << "the decode thread kept a core busy";
    EXPECT_TRUE(silent(pull(source)));
    source.stop();
}
