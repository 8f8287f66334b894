// The clip source driven the way the engine drives it: a desk loop pulling 960 frames and
// a compose loop taking pictures, over clips made here with ffmpeg.
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_clip_share.h"
#include "live/sources/live_clip_frame_pool.h"
#include "live/sources/live_deblock_choice.h"
#include "live/sources/live_decoder_budget.h"
#include "core/util/heap_return.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwicklive;
using liveoutputtest::countOf;
using liveoutputtest::StderrCapture;

namespace {

constexpr int32_t kBlock = 960;
constexpr int kIndexBits = 10;
constexpr int kIndexBlock = 32;

// The picture number "index.mp4" carries in its blocks.
int pictureIndex(const LiveClipPicture& picture)
{
    const size_t stride = size_t(picture.strideY > 0 ? picture.strideY : picture.width);
    int index = 0;
    for (int bit = 0; bit < kIndexBits; ++bit)
        if (picture.y[stride * (kIndexBlock / 2) + size_t(bit * kIndexBlock + kIndexBlock / 2)] >= 128)
            index |= 1 << bit;
    return index;
}

// The planes of a decoded picture, as the shown-size conversion reads them.
LiveYuvPlanes planesOf(const LiveClipPicture& picture)
{
    LiveYuvPlanes planes;
    planes.y = picture.y;
    planes.u = picture.u;
    planes.v = picture.v;
    planes.strideY = picture.strideY;
    planes.strideUV = picture.strideUV;
    planes.width = picture.width;
    planes.height = picture.height;
    planes.matrix = picture.matrix;
    planes.fullRange = picture.fullRange;
    return planes;
}

class LiveClipSource : public testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir_ = new testsupport::TempDir();
        const auto clip = [](const std::string& name, const std::string& picture, double seconds, bool withSound,
                             const QStringList& coding) {
            QStringList args{"-f", "lavfi", "-i",
                             QString::fromStdString(picture + ":duration=" + std::to_string(seconds))};
            if (withSound)
                args << "-f" << "lavfi" << "-i"
                     << QString::fromStdString("sine=frequency=440:sample_rate=48000:duration=" +
                                               std::to_string(seconds));
            args << coding;
            if (withSound)
                args << "-c:a" << "aac" << "-shortest";
            args << QString::fromStdString(path(name));
            ASSERT_TRUE(testsupport::ffmpeg(args)) << name;
        };
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        clip("ten.mp4", "testsrc2=size=320x240:rate=30", 10.0, true, h264);
        clip("a.mp4", "testsrc2=size=160x120:rate=30", 1.0, true, h264);
        clip("b.mp4", "testsrc2=size=160x120:rate=30", 1.0, true, h264);
        clip("c.mp4", "testsrc2=size=160x120:rate=30", 1.0, true, h264);
        clip("silent.mp4", "testsrc2=size=160x120:rate=30", 2.0, false, h264);
        clip("hd.mp4", "testsrc2=size=1280x720:rate=30", 2.0, false, h264);
        clip("full.mkv", "testsrc2=size=160x120:rate=30", 1.0, false,
             {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"});
        clip("rgb.mkv", "testsrc2=size=160x120:rate=30", 1.0, false, {"-c:v", "png", "-pix_fmt", "rgb24"});
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48", "-frames:v", "1",
                                         QString::fromStdString(path("still.png"))}));
        // Ten silent seconds whose pictures carry their number (kIndexBits blocks, bit 0 on
        // the left), a key picture every two seconds.
        ASSERT_TRUE(testsupport::ffmpeg(
            {"-f", "lavfi", "-i",
             QString::fromLatin1("nullsrc=size=%1x64:rate=30:duration=10,format=yuv420p,"
                                 "geq=lum='if(mod(floor(N/pow(2,floor(X/%2))),2),235,16)':cb=128:cr=128")
                 .arg(kIndexBits * kIndexBlock)
                 .arg(kIndexBlock),
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-x264-params",
             "keyint=60:min-keyint=60:scenecut=0", QString::fromStdString(path("index.mp4"))}));
        // The same with its only key picture at the start.
        ASSERT_TRUE(testsupport::ffmpeg({"-i", QString::fromStdString(path("index.mp4")), "-c:v", "libx264", "-preset",
                                         "ultrafast", "-x264-params", "keyint=600:min-keyint=600:scenecut=0",
                                         QString::fromStdString(path("index_one_key.mp4"))}));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }

protected:
    // One desk block: 960 frames pulled, as the desk thread does every 20 ms.
    std::vector<float> pull(LiveMediaSourceWin& source)
    {
        std::vector<float> block(kBlock * 2, 1.0f);
        source.pullAudio(block.data(), kBlock);
        return block;
    }
    // Paced desk and compose loop until done() holds (or about 15 s went by).
    bool play(LiveMediaSourceWin& source, const std::function<bool()>& done, int periodMs = 20)
    {
        LiveClipPicture picture;
        for (int i = 0; i < 15000 / std::max(periodMs, 1); ++i) {
            if (done())
                return true;
            pull(source);
            source.currentPicture(picture);
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        }
        return done();
    }
    // Waits (pulling nothing) until the log holds the text.
    static bool logShows(const StderrCapture& log, const std::string& text)
    {
        return liveoutputtest::waitUntil([&] { return log.text().find(text) != std::string::npos; }, 10000);
    }

    static testsupport::TempDir* dir_;
    testsupport::TempDir logDir_;
};

testsupport::TempDir* LiveClipSource::dir_ = nullptr;

} // namespace

TEST_F(LiveClipSource, EmptyPlaylistDoesNotRun)
{
    LiveMediaSourceWin source;
    EXPECT_FALSE(source.open({}, false));
    EXPECT_FALSE(source.running());
    LiveClipPicture picture;
    EXPECT_FALSE(source.currentPicture(picture));
    const auto block = pull(source);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
}

TEST_F(LiveClipSource, SeeksOpenJumpGenerationsAtTheFractionOfTheClip)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("ten.mp4")}, false));
    ASSERT_TRUE(play(source, [&] { return source.positionMs() >= 200; }));
    EXPECT_EQ(source.durationMs(), 10000);

    struct Case {
        double fraction;
        const char* line;
        int64_t positionMs;
    };
    const Case cases[] = {
        {0.5, "[LiveSrc] clip 0 gen 2 from 5.00s (jump)\n", 5000},
        {1.7, "[LiveSrc] clip 0 gen 3 from 10.0", 10000},
        {-1.0, "[LiveSrc] clip 0 gen 4 from 0.00s (jump)\n", 0},
    };
    for (const Case& c : cases) {
        source.seek(c.fraction);
        ASSERT_TRUE(logShows(log, c.line)) << c.line;
        pull(source);
        EXPECT_NEAR(static_cast<double>(source.positionMs()), static_cast<double>(c.positionMs), 25.0) << c.line;
    }
    // The clock moves on from the last seek by the sound handed out.
    ASSERT_TRUE(play(source, [&] { return source.positionMs() >= 500; }));
    EXPECT_FALSE(source.ended);
    source.stop();
    EXPECT_EQ(countOf(log.text(), "(jump)"), 4); // the first open is a jump as well
}

TEST_F(LiveClipSource, SelectClipClampsToThePlaylist)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("a.mp4"), path("b.mp4"), path("c.mp4")}, false));
    ASSERT_TRUE(logShows(log, "clip 0 gen 1 from 0.00s (jump)"));
    const std::pair<int32_t, const char*> cases[] = {{99, "clip 2 gen"}, {-5, "clip 0 gen"}};
    for (const auto& [index, expected] : cases) {
        source.selectClip(index);
        ASSERT_TRUE(play(source, [&, expected = expected] {
            return source.clipInfo() == (index > 0 ? 2 : 0) &&
                   std::regex_search(log.text(), std::regex(std::string(expected) + " [0-9]+ from 0.00s \\(jump\\)"));
        }));
    }
    EXPECT_EQ(source.clipCount(), 3);
}

TEST_F(LiveClipSource, LoopingPlaylistFollowsOnWithoutJumps)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("a.mp4"), path("b.mp4")}, true));
    std::vector<int32_t> clips;
    ASSERT_TRUE(play(source, [&] {
        const int32_t clip = source.clipInfo();
        if (clips.empty() || clips.back() != clip)
            clips.push_back(clip);
        return clips.size() >= 3;
    }));
    EXPECT_EQ(clips, (std::vector<int32_t>{0, 1, 0}));
    const std::string text = log.text();
    EXPECT_NE(text.find("[LiveSrc] clip 1 gen 2 from 0.00s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[LiveSrc] clip 0 gen 3 from 0.00s\n"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "(jump)"), 1);
    EXPECT_FALSE(source.ended);
}

TEST_F(LiveClipSource, ALoopingClipsSoundEndsWhereItsTrackDoesNotAfterTheEncodersPadding)
{
    // The one-second clip's AAC track decodes 128 samples past the 1.000 s its container
    // gives; played, they would hold its last picture over them at every loop.
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("a.mp4")}, true));
    ASSERT_TRUE(play(source, [&] { return log.text().find("[LiveSrc] clip 0 gen 2 from 0.00s") != std::string::npos; }));
    EXPECT_EQ(source.durationMs(), 1000);
}

TEST_F(LiveClipSource, StillPictureLastsFourSecondsAndStaysAfterTheEnd)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("still.png")}, false));
    LiveClipPicture picture;
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.currentPicture(picture); }, 10000));
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    ASSERT_NE(picture.rgba, nullptr);
    EXPECT_GE(picture.rgba[0], 250); // red
    EXPECT_LE(picture.rgba[1], 5);
    EXPECT_EQ(source.durationMs(), 4000);

    // A still has no sound: its clock runs by exactly what is pulled, up to its end.
    for (int i = 0; i < 220; ++i) // 4.4 s
        pull(source);
    EXPECT_EQ(source.positionMs(), 4000);
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { pull(source); return source.ended.load(); }, 5000));
    EXPECT_FALSE(source.currentPicture(picture)); // nothing new: the last picture stays
    EXPECT_GE(picture.rgba[0], 250);

    // Looping switched on after the end starts the playlist again at once.
    source.setLoop(true);
    ASSERT_TRUE(logShows(log, "[LiveSrc] clip 0 gen 2 from 0.00s (jump)\n"));
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { pull(source); return !source.ended.load(); }, 5000));
    EXPECT_LT(source.positionMs(), 100);
}

TEST_F(LiveClipSource, SilentClipAdvancesByExactlyTheFramesPulled)
{
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("silent.mp4")}, false));
    LiveClipPicture picture;
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.currentPicture(picture); }, 10000));
    for (int i = 0; i < 10; ++i) {
        const auto block = pull(source);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
    }
    // 10 x 960 frames = 200 ms; the millisecond figure is truncated from the sum of 20 ms steps.
    EXPECT_NEAR(static_cast<double>(source.positionMs()), 200.0, 1.0);
    for (int i = 0; i < 200; ++i) // 4 s of a 2 s clip
        pull(source);
    EXPECT_EQ(source.positionMs(), source.durationMs());
    EXPECT_NEAR(static_cast<double>(source.durationMs()), 2000.0, 40.0);
}

TEST_F(LiveClipSource, PausedSeekShowsTheNewFirstPictureOnceWithSilence)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("ten.mp4")}, false));
    ASSERT_TRUE(play(source, [&] { return source.positionMs() >= 100; }));
    source.paused = true;
    source.seek(0.5);
    ASSERT_TRUE(logShows(log, "from 5.00s (jump)"));
    LiveClipPicture picture;
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.currentPicture(picture); }, 10000));
    EXPECT_TRUE(picture.yuv);
    EXPECT_EQ(picture.width, 320);
    for (int i = 0; i < 10; ++i) {
        const auto block = pull(source);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
        EXPECT_FALSE(source.currentPicture(picture)) << "only the first picture while paused";
    }
    EXPECT_EQ(source.positionMs(), 5000);
    source.paused = false;
    ASSERT_TRUE(play(source, [&] { return source.positionMs() >= 5100; }));
}

// While a playing playback runs short of pictures, those nobody watches move (cued on their
// first picture, or left and lingering for another engine) decode no further; once none
// runs short they fill their queues as before, and one taken over plays on at once.
TEST_F(LiveClipSource, UnseenPlaybacksDecodeNoFurtherWhileAPlayingOneRunsShort)
{
    // Stands for a playing playback on screen whose decoder is behind its clock.
    struct ShortPlayback {
        bool noted = false;
        ShortPlayback() { LiveMediaSourceWin::noteRunningShort(true, noted); }
        ~ShortPlayback() { LiveMediaSourceWin::noteRunningShort(false, noted); }
    };
    auto behind = std::make_unique<ShortPlayback>();
    LiveMediaSourceWin cued;
    cued.paused = true;
    ASSERT_TRUE(cued.open({path("ten.mp4")}, false));
    auto left = std::make_shared<LiveMediaSourceWin>();
    ASSERT_TRUE(left->open({path("ten.mp4")}, false));
    LiveClipShare::process().linger(left, false);
    EXPECT_TRUE(left->lingering.load());
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { return cued.pictureQueued(); }, 10000)) << "the cued one's first picture";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(cued.picturesQueued(), 1u) << "cued: its first picture only";
    EXPECT_LE(left->picturesQueued(), 1u) << "lingering: nothing past what it had";

    uint64_t reader = 0;
    const int owner = 0;
    ASSERT_EQ(LiveClipShare::process().takeOver({path("ten.mp4")}, false, &owner, true, reader), left);
    EXPECT_FALSE(left->lingering.load());
    EXPECT_TRUE(liveoutputtest::waitUntil([&] { return left->picturesQueued() >= 5; }, 10000))
        << "taken over, it decodes again";
    behind.reset();
    EXPECT_TRUE(liveoutputtest::waitUntil([&] { return cued.picturesQueued() >= 10; }, 10000))
        << "none short: the cued one fills its queue";
    LiveClipShare::process().leave(left.get(), reader);
    left->stop();
}

TEST_F(LiveClipSource, SoundPullsCarryTheClipsTone)
{
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("ten.mp4")}, false));
    double energy = 0.0;
    ASSERT_TRUE(play(source, [&] {
        return source.positionMs() >= 1000;
    }));
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (float s : pull(source))
            energy += static_cast<double>(s) * s;
    }
    EXPECT_GT(energy / (5.0 * kBlock * 2), 0.001); // an eighth-scale sine, not silence
}

// A clock that runs ahead of decoding, as a busy machine leaves it: a decoder late for
// eight pictures in a row, or more than a second behind, moves on to the first key picture
// past the clock (nothing decoded on the way), or, with none in the next three seconds, to
// the clock plus half a second; the late pictures before are dropped, none shown (the
// decoder had waited for room in its queue: no window was left without a picture); and a
// second jump waits two seconds, so a decoder that falls a second behind again right after
// one catches up by dropping.
TEST_F(LiveClipSource, ADecoderBehindItsClockDropsLatePicturesAndJumpsAheadOfIt)
{
    struct Step {
        double ahead;    // seconds the clock is moved on at once
        bool clockRuns;  // the picture checked: the first one as the clock runs on from there
                         // (else the one shown at the clock as it stands)
        int fewest;
        int most;
        // Pictures 11 to 33 are shown at the clock as it stands (late by more than two
        // intervals at 1.2 s; 1 to 10 were queued before the clock moved).
        bool lateShown = true;
    };
    struct Case {
        const char* name;
        const char* clip;
        std::vector<Step> steps;
    };
    // At 30 pictures a second the key pictures are 60 (2 s) and 120 (4 s); 3.0 + 0.5 s is
    // picture 105; 1.5 s on from 4 s is picture 165.
    const std::vector<Case> cases = {
        {"behind by less than a second", "index.mp4", {{1.2, true, 59, 61, false}}},
        {"more than a second behind", "index.mp4", {{3.0, true, 119, 121}}},
        {"more than a second behind, no key picture near", "index_one_key.mp4", {{3.0, true, 104, 108}}},
        {"a second jump within two seconds", "index.mp4", {{3.0, true, 119, 121}, {1.5, false, 163, 167}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveMediaSourceWin source;
        ASSERT_TRUE(source.open({path(c.clip)}, false));
        LiveClipPicture picture;
        ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.currentPicture(picture); }, 10000));
        ASSERT_EQ(pictureIndex(picture), 0);
        // The read-ahead queue fills, then the decoder waits for room.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int shown = 0;
        // The newest picture due at the clock as it stands: taken until none came for 200 ms.
        const auto settle = [&] {
            for (int quiet = 0; quiet < 20;) {
                if (source.currentPicture(picture)) {
                    shown = pictureIndex(picture);
                    quiet = 0;
                } else {
                    ++quiet;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        for (const Step& step : c.steps) {
            std::vector<float> lump(size_t(step.ahead * 48000) * 2);
            source.pullAudio(lump.data(), int32_t(step.ahead * 48000));
            // Pictures fall due between pulls as the last pull's length of time goes by: one
            // frame more holds the clock where the lump left it.
            source.pullAudio(lump.data(), 1);
            settle();
            if (!step.lateShown) {
                EXPECT_TRUE(shown <= 10 || shown >= 34) << "a late picture shown: " << shown;
            }
            int checked = shown;
            if (step.clockRuns) {
                const int before = shown;
                for (int i = 0; i < 200 && shown == before; ++i) {
                    pull(source);
                    if (source.currentPicture(picture))
                        shown = pictureIndex(picture);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                checked = shown;
            }
            EXPECT_GE(checked, step.fewest) << "the clock moved on by " << step.ahead << " s";
            EXPECT_LE(checked, step.most) << "the clock moved on by " << step.ahead << " s";
        }
    }
}

TEST_F(LiveClipSource, GenerationsContinueAfterStopAndOpen)
{
    StderrCapture log(logDir_ / "log.txt");
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("a.mp4")}, false));
    ASSERT_TRUE(logShows(log, "clip 0 gen 1 from"));
    source.stop();
    EXPECT_FALSE(source.running());
    EXPECT_EQ(source.positionMs(), 0);
    ASSERT_TRUE(source.open({path("a.mp4")}, false));
    ASSERT_TRUE(logShows(log, "clip 0 gen 2 from 0.00s (jump)"));
    LiveClipPicture picture;
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.currentPicture(picture); }, 10000));
}

TEST_F(LiveClipSource, ColourPathFollowsThePixelFormat)
{
    struct Case {
        const char* file;
        const char* line;
        bool yuv;
    };
    const Case cases[] = {
        {"a.mp4", "[LiveSrc] picture 160x120 yuv420p -> GPU colour (BT.601, studio range)", true},
        {"full.mkv", "[LiveSrc] picture 160x120 yuvj420p -> GPU colour (BT.601, full range)", true},
        {"rgb.mkv", "[LiveSrc] picture 160x120 rgb24 -> CPU colour (BT.601, full range)", false},
    };
    for (const Case& c : cases) {
        StderrCapture log(logDir_ / "log.txt");
        LiveMediaSourceWin source;
        ASSERT_TRUE(source.open({path(c.file)}, false));
        LiveClipPicture picture;
        ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.currentPicture(picture); }, 10000)) << c.file;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
        EXPECT_EQ(picture.yuv, c.yuv) << c.file;
        if (c.yuv) {
            ASSERT_NE(picture.y, nullptr);
            ASSERT_NE(picture.u, nullptr);
            ASSERT_NE(picture.v, nullptr);
            EXPECT_EQ(picture.rgba, nullptr);
            EXPECT_EQ(picture.fullRange, std::string(c.file) == "full.mkv");
        } else {
            ASSERT_NE(picture.rgba, nullptr);
            EXPECT_EQ(picture.rgba[3], 255);
        }
    }
}

// A clip path is a file path: neither a URL nor one of FFmpeg's file-joining protocols.
TEST_F(LiveClipSource, PathsThatAreNotFilesNeverOpen)
{
    httplib::Server server;
    std::atomic<int> requests{0};
    server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        requests += 1;
        res.set_content("x", "video/mp4");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string paths[] = {
        "concat:" + path("a.mp4") + "|" + path("b.mp4"),
        "http://127.0.0.1:" + std::to_string(port) + "/x.mp4",
        "subfile,,start,0,end,0,,:" + path("a.mp4"),
    };
    for (const std::string& p : paths) {
        StderrCapture log(logDir_ / "log.txt");
        LiveMediaSourceWin source;
        ASSERT_TRUE(source.open({p}, false));
        ASSERT_TRUE(liveoutputtest::waitUntil([&] { return source.ended.load(); }, 10000)) << p;
        EXPECT_NE(log.text().find("[LiveSrc] clip 0 open failed"), std::string::npos) << p;
        EXPECT_NE(log.text().find("[LiveSrc] no clip could be opened\n"), std::string::npos) << p;
        LiveClipPicture picture;
        EXPECT_FALSE(source.currentPicture(picture));
    }
    server.stop();
    serving.join();
    EXPECT_EQ(requests.load(), 0);
}

// The parts readers ask for come converted with the pictures decoded after the ask, as the
// compose thread would convert them itself, once per distinct part; a withdrawn ask is no
// longer converted.
TEST_F(LiveClipSource, AskedPartsComeConvertedWithTheNextPictures)
{
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("ten.mp4")}, true));
    const LiveShownPart half = liveShownPart(320, 240, 0.0, 0.0, 1.0, 1.0, 160, 120);
    const LiveShownPart corner = liveShownPart(320, 240, 0.5, 0.5, 0.5, 0.5, 61, 45);
    const int program = 0, preview = 0, third = 0;
    source.askShownPart(&program, half);
    source.askShownPart(&preview, corner);
    source.askShownPart(&third, half);
    // Pictures decoded before the asks may still be queued: a converted one comes soon.
    LiveClipPicture picture;
    const auto next = [&](bool converted) {
        for (int i = 0; i < 500; ++i) {
            pull(source);
            if (source.currentPicture(picture) && picture.shown && picture.shown->empty() != converted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(next(true));
    ASSERT_TRUE(picture.yuv);
    ASSERT_EQ(picture.shown->size(), 2u) << "one conversion per distinct part";
    LivePlaneScaler scaler;
    const LiveYuvPlanes planes = planesOf(picture);
    for (const LiveShownRgba& shown : *picture.shown) {
        EXPECT_TRUE(shown.part == half || shown.part == corner);
        std::vector<uint8_t> own(size_t(shown.part.outWidth) * shown.part.outHeight * 4);
        ASSERT_TRUE(scaler.convert(planes, shown.part, own.data()));
        EXPECT_EQ(own, shown.rgba) << shown.part.outWidth << "x" << shown.part.outHeight;
    }

    // Withdrawn by all: the pictures decoded from then on come without conversions.
    for (const int* reader : {&program, &preview, &third})
        source.askShownPart(reader, LiveShownPart{});
    ASSERT_TRUE(next(false));
    source.stop();
}

TEST_F(LiveClipSource, PicturesDecodedIntoFramesGivenBackCarryTheirOwnPartsAndAHeldOneStaysAsItWas)
{
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({path("ten.mp4")}, true));
    const int reader = 0;
    const LiveShownPart half = liveShownPart(320, 240, 0.0, 0.0, 1.0, 1.0, 160, 120);
    source.askShownPart(&reader, half);
    LiveClipPicture held;
    std::vector<uint8_t> heldY;
    std::vector<const uint8_t*> seenY;
    LivePlaneScaler scaler;
    LiveClipPicture picture;
    for (int i = 0; i < 1000 && seenY.size() < 40; ++i) {
        pull(source);
        if (!source.currentPicture(picture)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        ASSERT_TRUE(picture.yuv);
        seenY.push_back(picture.y);
        if (seenY.size() == 5) {
            // Kept past the next pictures, as a window of the outgoing scene keeps one.
            held = picture;
            heldY.assign(picture.y, picture.y + size_t(picture.width) * picture.height);
        }
        // Written again into a frame given back: the parts are this picture's own.
        if (picture.shown && !picture.shown->empty()) {
            const LiveYuvPlanes planes = planesOf(picture);
            ASSERT_EQ(picture.shown->size(), 1u);
            const LiveShownRgba& shown = picture.shown->front();
            ASSERT_TRUE(shown.part == half);
            std::vector<uint8_t> own(size_t(half.outWidth) * half.outHeight * 4);
            ASSERT_TRUE(scaler.convert(planes, half, own.data()));
            ASSERT_EQ(own, shown.rgba) << "picture " << seenY.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(seenY.size(), 40u);
    ASSERT_TRUE(held.keep);
    EXPECT_TRUE(std::equal(heldY.begin(), heldY.end(), held.y)) << "a picture still held is never written into";
    EXPECT_EQ(std::count(seenY.begin() + 5, seenY.end(), held.y), 0) << "nor handed out again while held";
    source.stop();
}

// Scene changes open and close decoders on threads of their own again and again: what the
// closed ones freed goes back to the system, so the process neither keeps it nor grows per
// change (the allocator kept it in the arenas of the decoders' threads).
TEST_F(LiveClipSource, DecodersOpenedAndClosedSceneAfterSceneGiveTheirMemoryBack)
{
    const auto residentMb = [] {
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(f);
        }
        return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    };
    double playing = 0.0;
    // One scene: four windows playing the clip for a third of a second, then closed.
    const auto scene = [&] {
        std::vector<std::unique_ptr<LiveMediaSourceWin>> windows;
        for (int i = 0; i < 4; ++i) {
            windows.push_back(std::make_unique<LiveMediaSourceWin>());
            ASSERT_TRUE(windows.back()->open({path("hd.mp4")}, true));
        }
        LiveClipPicture picture;
        for (int step = 0; step < 15; ++step) {
            for (auto& window : windows) {
                pull(*window);
                window->currentPicture(picture);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        picture = {};
        playing = std::max(playing, residentMb());
        const int64_t trims = tarnwick::HeapReturn::process().trims();
        windows.clear();
        ASSERT_TRUE(liveoutputtest::waitUntil([&] { return tarnwick::HeapReturn::process().trims() > trims; }, 5000));
    };
    tarnwick::HeapReturn::trimAll();
    const double before = residentMb();
    for (int i = 0; i < 2; ++i)
        scene();
    const double settled = residentMb();
    for (int i = 0; i < 8; ++i)
        scene();
    const double after = residentMb();
    const double decoders = playing - before;
    ASSERT_GT(decoders, 8.0) << "the four decoders took " << decoders << " MB";
    EXPECT_LT(after - before, decoders / 2) << "resident " << before << " MB before the first scene, "
                                            << playing << " MB while playing, " << after << " MB after them";
    EXPECT_LT(after, settled + 16.0) << "resident " << settled << " MB after two scenes, " << after
                                    << " MB after eight more";
}

TEST(LiveClipFramePool, AFrameLetGoComesBackWithItsBuffersAndNothingElse)
{
    auto pool = std::make_shared<LiveClipFramePool>();
    LiveClipFrame frame = pool->take();
    frame.y.assign(640, 7);
    frame.shown.push_back({LiveShownPart{0, 0, 4, 4, 2, 2}, std::vector<uint8_t>(16, 9)});
    frame.generation = 5;
    frame.pts = 2.5;
    const uint8_t* planeY = frame.y.data();
    std::shared_ptr<const LiveClipFrame> shared = pool->share(std::move(frame));
    std::shared_ptr<const LiveClipFrame> reader = shared;
    shared.reset();
    EXPECT_EQ(pool->idle(), 0u) << "not while a reader holds it";
    reader.reset();
    ASSERT_EQ(pool->idle(), 1u);
    LiveClipFrame again = pool->take();
    EXPECT_EQ(again.y.data(), planeY) << "the same buffer, its size kept";
    EXPECT_EQ(again.y.size(), 640u);
    ASSERT_EQ(again.shown.size(), 1u);
    EXPECT_EQ(again.shown.front().rgba.size(), 16u);
    EXPECT_EQ(again.generation, 0);
    EXPECT_EQ(again.pts, 0.0);
    EXPECT_TRUE(pool->take().y.empty()) << "an empty pool gives a new frame";

    // No more than kKept wait; a frame outliving its pool is freed.
    std::vector<std::shared_ptr<const LiveClipFrame>> many;
    for (size_t i = 0; i < LiveClipFramePool::kKept + 3; ++i) {
        LiveClipFrame f;
        f.y.assign(64, 1);
        many.push_back(pool->share(std::move(f)));
    }
    many.clear();
    EXPECT_EQ(pool->idle(), LiveClipFramePool::kKept);
    std::shared_ptr<const LiveClipFrame> late = pool->share(std::move(again));
    pool.reset();
    late.reset();
}

TEST(LiveDecoderBudget, ThreadsFollowEachClipsNeedWithinTheProcessCpus)
{
    const double light = liveDecodeNeed(1280, 720, 30.0, 3e6);
    const double normal = liveDecodeNeed(1920, 1080, 30.0, 8e6);
    const double heavy = liveDecodeNeed(1920, 1080, 30.0, 20e6);
    EXPECT_NEAR(normal, 1.0, 1e-9);
    EXPECT_GT(heavy, 1.5 * normal) << "the bits a picture carries weigh in";
    EXPECT_GT(liveDecodeNeed(1920, 1080, 60.0, 8e6), normal) << "and the pictures a second";
    struct Case {
        const char* what;
        int32_t cpus;
        double need, total;
        int32_t threads;
    } cases[] = {
        {"one clip alone takes the cores it can fill", 4, normal, normal, 4},
        {"the heavy clip alone on a big machine", 32, heavy, heavy, 7},
        {"a small clip alone", 8, liveDecodeNeed(320, 180, 30.0, 0.5e6), liveDecodeNeed(320, 180, 30.0, 0.5e6), 1},
        {"four even clips on two cores", 2, normal, 4 * normal, 1},
        {"four even clips on eight cores", 8, normal, 4 * normal, 2},
        {"the heavy clip among five light ones on four cores", 4, heavy, heavy + 5 * light, 2},
        {"a light one beside it", 4, light, heavy + 5 * light, 1},
        {"the heavy clip on two cores with one light one", 2, heavy, heavy + light, 2},
        {"the heavy clip among three even ones on two cores: never one thread", 2, heavy, heavy + 3 * normal, 2},
        {"an even one beside it", 2, normal, heavy + 3 * normal, 1},
        {"the heavy clip on one core", 1, heavy, heavy, 1},
        {"no CPU reported", 0, normal, normal, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveDecoderThreads(c.cpus, c.need, c.total), c.threads) << c.what;
    EXPECT_GE(liveProcessCpus(), 1);
}

// Pictures fed to a loop filter choice in runs of the same time: where it changed (the
// picture's number from 1, and whether the filter went off).
struct DeblockRun {
    int32_t pictures;
    double ms;
    bool reduced = true;
    int32_t late = 0; // of them dropped as late
};

std::vector<std::pair<int32_t, bool>> deblockChanges(LiveDeblockChoice& choice, const std::vector<DeblockRun>& runs)
{
    std::vector<std::pair<int32_t, bool>> changes;
    int32_t n = 0;
    for (const DeblockRun& r : runs)
        for (int32_t i = 0; i < r.pictures; ++i) {
            ++n;
            if (i < r.late) {
                if (choice.noteLate(r.ms))
                    changes.emplace_back(n, choice.skip());
                continue;
            }
            if (choice.notePicture(r.ms, 1000.0 / 30.0, r.reduced))
                changes.emplace_back(n, choice.skip());
        }
    return changes;
}

TEST(LiveDeblockChoice, FilterGoesOnlyWhileDecodingWouldFallBehindAndComesBackWithRoom)
{
    using Changes = std::vector<std::pair<int32_t, bool>>;
    struct Case {
        const char* what;
        std::vector<DeblockRun> runs;
        Changes changes;
    } cases[] = {
        {"a decoder with room keeps the filter", {{300, 20.0}}, {}},
        {"just under the threshold keeps it", {{300, 28.0}}, {}},
        {"near the interval: off at the end of the first window", {{300, 30.0}}, {{30, true}}},
        {"a picture shown at full size keeps it however slow", {{300, 40.0, false}}, {}},
        {"pictures dropped late turn it off whatever the times", {{30, 12.0, true, 2}}, {{30, true}}},
        {"one late picture in a window does not", {{60, 12.0, true, 1}}, {}},
        {"off, then the machine frees up: tried again after the hold", {{30, 30.0}, {300, 12.0}}, {{30, true}, {330, false}}},
        {"without the filter just under the threshold: stays off, no flipping", {{30, 30.0}, {600, 25.0}}, {{30, true}}},
        {"off, then shown at full size: on at once", {{30, 30.0}, {5, 24.0}, {1, 24.0, false}}, {{30, true}, {36, false}}},
        {"a late picture in the hold's last window keeps it off",
         {{30, 30.0}, {270, 10.0}, {30, 10.0, true, 1}},
         {{30, true}}},
        {"a try that falls behind at once ends after a few pictures and doubles the hold",
         {{30, 30.0}, {300, 12.0}, {30, 31.0}, {600, 12.0}},
         {{30, true}, {330, false}, {338, true}, {938, false}}},
        {"a try's first late picture ends it there",
         {{30, 30.0}, {300, 12.0}, {30, 20.0, true, 1}, {600, 12.0}},
         {{30, true}, {330, false}, {331, true}, {931, false}}},
        {"a try just under the threshold goes on", {{30, 30.0}, {300, 12.0}, {300, 26.0}}, {{30, true}, {330, false}}},
        {"past a try's first window, a slow window ends it at its end",
         {{30, 30.0}, {300, 12.0}, {30, 12.0}, {30, 30.0}},
         {{30, true}, {330, false}, {390, true}}},
        {"a try that lasted starts the hold afresh",
         {{30, 30.0}, {300, 12.0}, {150, 12.0}, {30, 31.0}, {300, 12.0}},
         {{30, true}, {330, false}, {510, true}, {810, false}}},
    };
    for (const Case& c : cases) {
        LiveDeblockChoice choice;
        EXPECT_EQ(deblockChanges(choice, c.runs), c.changes) << c.what;
    }
}

TEST(LiveDeblockChoice, SaysWhyAndWhatTheFilterCostIt)
{
    LiveDeblockChoice choice;
    deblockChanges(choice, {{30, 30.0}});
    EXPECT_EQ(choice.reason(), "decoding takes 30.0 ms a picture against 33.3 ms");
    deblockChanges(choice, {{30, 24.0}});
    EXPECT_NEAR(choice.filterShare(), 0.25, 1e-9) << "30 ms with the filter, 24 ms without";
    deblockChanges(choice, {{270, 12.0}});
    EXPECT_FALSE(choice.skip());
    EXPECT_EQ(choice.reason(), "tried again after 300 pictures without it, at 12.0 ms a picture against 33.3 ms");
    choice.reset();
    deblockChanges(choice, {{30, 10.0, true, 3}});
    EXPECT_EQ(choice.reason(), "3 of 30 pictures decoded too late");
}

TEST(LiveDecoderBudget, NeedsOfDecodersAddUpAsTheyOpenAndClose)
{
    const int a = 0, b = 0;
    const double before = liveTotalDecodeNeed();
    EXPECT_NEAR(liveNoteDecodeNeed(&a, 2.0), before + 2.0, 1e-9);
    EXPECT_NEAR(liveNoteDecodeNeed(&b, 0.5), before + 2.5, 1e-9);
    EXPECT_NEAR(liveNoteDecodeNeed(&a, 1.0), before + 1.5, 1e-9) << "a decoder's new clip replaces its need";
    liveForgetDecodeNeed(&a);
    liveForgetDecodeNeed(&b);
    EXPECT_NEAR(liveTotalDecodeNeed(), before, 1e-9);
}
