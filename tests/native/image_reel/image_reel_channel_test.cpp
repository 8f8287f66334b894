// The image reel channel driven as the application drives it: starting, playing and
// stopping reels into a texture, and exporting reels to MP4 files.
#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../render/render_test_support.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_notifier.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "support/channel_client.h"
#include "support/test_paths.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::ChannelReply;
using testsupport::encodableMap;
using testsupport::spinUntil;
namespace fs = std::filesystem;

namespace {

EncodableValue list(std::initializer_list<EncodableValue> values) { return EncodableValue(EncodableList(values)); }

// Accepts either number type, since a time or fraction may come as a double or an int32. Anything
// else, a missing field included, gives -1.0, which lies below every real time and fraction, so a
// check against an expected value fails instead of crashing.
double asDouble(const EncodableValue& v)
{
    if (const auto* d = v.getIf<double>())
        return *d;
    if (const auto* i = v.getIf<int32_t>())
        return *i;
    return -1.0;
}

// GoogleTest builds a new fixture object for each test, so every test gets its own embedding,
// plugin registration and channel client, and state such as the playing reel starts afresh. The
// picture folder is static and shared by the whole suite, so a test must remove the files it
// writes there or a later count of leftovers goes wrong. The helpers build argument maps, send
// them through the client and poll the replies until a deadline.
class ImageReelChannel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new testsupport::TempDir;
        // The picture is written on the left of the &&, so all three are attempted even after one
        // has failed. The result is only kept here; SetUp turns it into a test failure.
        for (const char* colour : {"red", "blue", "green"})
            fixturesOk = rendertest::solidPng(*dir / (std::string(colour) + ".png"), 320, 180, colour)
                         && fixturesOk;
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against
        // missing pictures.
        ASSERT_TRUE(fixturesOk);
        ImageReelEnginePluginRegisterWithRegistrar(
            embedding.pluginRegistry()->registrarForPlugin("ImageReelEnginePlugin"));
    }

    // Turns colour names into the file paths of the suite's pictures. Existence is not checked,
    // and dir must already be set.
    static EncodableValue paths(std::initializer_list<const char*> colours)
    {
        EncodableList l;
        for (const char* c : colours)
            l.emplace_back((*dir / (std::string(c) + ".png")).string());
        return EncodableValue(l);
    }
    // Gives every picture the same duration, so the total is count times seconds: two colours at
    // 0.6 give 1.2 s. An empty colour list yields two empty lists, which is how the tests build a
    // reel without pictures.
    static EncodableMap reel(std::initializer_list<const char*> colours, double seconds, int w = 160,
                             int h = 90)
    {
        EncodableList durations(colours.size(), EncodableValue(seconds));
        return encodableMap({{"imagePaths", paths(colours)},
                             {"durationsSec", EncodableValue(durations)},
                             {"outW", EncodableValue(w)},
                             {"outH", EncodableValue(h)}});
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A refused
    // start, or a reply without an int64 id, therefore returns -1 and the caller has to check it.
    int64_t start(const EncodableMap& args)
    {
        ChannelReply r = client.call("start", EncodableValue(args));
        EXPECT_TRUE(r.ok) << r.code << " " << r.message;
        // Held in a named variable because the pointer taken next points into it.
        const EncodableValue textureId = r.field("textureId");
        const auto* id = textureId.getIf<int64_t>();
        return id ? *id : -1;
    }
    // Each call is a new round trip, so fields read through separate calls may belong to different
    // moments. Tests that compare several fields keep one reply.
    ChannelReply state() { return client.call("queryState"); }
    ChannelReply status() { return client.call("getExportStatus"); }
    // The centre pixel of the texture's newest frame, or -1s when it has none.
    std::array<int, 3> centre(int64_t id)
    {
        const QImage img = embedding.copyTextureFrame(id);
        if (img.isNull())
            return {-1, -1, -1};
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
        return {c.red(), c.green(), c.blue()};
    }
    // The channel is an index into centre's result: 0 for red, 2 for blue. While the texture has
    // no frame the value is -1, so the wait simply goes on until the deadline.
    bool showsFrames(int64_t id, int colourChannel)
    {
        return spinUntil([&] { return centre(id)[size_t(colourChannel)] > 200; }, 5000);
    }
    // Waits for "done", which is set after success, failure and cancellation alike, so the caller
    // must still read "success". The long default leaves room for real encoding.
    bool exportEnds(int ms = 120000)
    {
        return spinUntil([&] { return status().field("done") == EncodableValue(true); }, ms);
    }
    // Builds on the playback arguments and adds what only an export needs. The default size equals
    // that of the source pictures.
    EncodableMap exportJob(std::initializer_list<const char*> colours, double seconds,
                           const fs::path& out, int w = 320, int h = 180)
    {
        EncodableMap job = reel(colours, seconds, w, h);
        job[EncodableValue("fps")] = EncodableValue(30);
        job[EncodableValue("outputPath")] = EncodableValue(out.string());
        return job;
    }
    // Files left in the folder by exports (finished, partial or temporary).
    static std::vector<std::string> videoFiles()
    {
        std::vector<std::string> names;
        // Looks at the top level only and matches ".part-" anywhere in the name, so an unfinished
        // file counts whatever its extension.
        for (const auto& e : fs::directory_iterator(dir->path())) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".mp4" || name.find(".part-") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }

    static inline testsupport::TempDir* dir = nullptr;
    static inline bool fixturesOk = true;
    // Must stay declared before client: the client's initialiser takes the messenger from it, and
    // members are destroyed in reverse order, so the client goes first.
    engine_qt::Embedding embedding;
    testsupport::ChannelClient client{embedding.messenger(), tarnwick::kImageReelChannel};
};

TEST_F(ImageReelChannel, RefusedStartsLeaveThePlayingReelAndItsTexture)
{
    // Thirty seconds is long enough for the reel to be still playing after all the refused starts.
    const int64_t id = start(reel({"red"}, 30.0));
    ASSERT_GE(id, 0);
    ASSERT_TRUE(showsFrames(id, 0));

    EncodableMap twoForThree = reel({"red", "blue", "green"}, 1.0);
    // The list has three entries for three pictures, so the lengths agree and the refusal must
    // come from the string entry. It is reported with the same message as a length mismatch.
    twoForThree[EncodableValue("durationsSec")] = list({EncodableValue(1.0), EncodableValue("x"), EncodableValue(2)});
    EncodableMap noDurations = reel({"red"}, 1.0);
    noDurations.erase(EncodableValue("durationsSec"));
    EncodableMap empty = reel({}, 1.0);
    EncodableMap zeroWidth = reel({"blue"}, 1.0, 0, 90);
    // Breaks both limits: each side is over 65536, and the product, 10,000,000,000, is far over
    // 67,108,864 and would not fit in 32 bits.
    EncodableMap huge = reel({"blue"}, 1.0, 100000, 100000);
    struct Case {
        const char* what;
        EncodableValue args;
        const char* code;
        const char* message;
    } cases[] = {
        {"not a map", EncodableValue(3), "BAD_ARGS", "Expected map"},
        {"no durations", EncodableValue(noDurations), "BAD_ARGS", "imagePaths and durationsSec required"},
        {"a non-number duration", EncodableValue(twoForThree), "BAD_ARGS", "imagePaths/durationsSec mismatch or empty"},
        {"no pictures", EncodableValue(empty), "BAD_ARGS", "imagePaths/durationsSec mismatch or empty"},
        {"outW 0", EncodableValue(zeroWidth), "ENGINE_FAILED", "Engine start failed"},
        {"100000 x 100000", EncodableValue(huge), "BAD_ARGS",
         "The reel's picture must be 1 to 65536 pixels a side and at most 67108864 pixels, not 100000x100000"},
    };
    for (const Case& c : cases) {
        ChannelReply r = client.call("start", c.args);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    // Still the same reel: playing, on its texture, which keeps getting frames.
    EXPECT_EQ(state().field("isPlaying"), EncodableValue(true));
    // The refused reels had one second per picture, so a total of 30 shows that none of them
    // replaced the playing reel's data.
    EXPECT_NEAR(asDouble(state().field("totalDurationSec")), 30.0, 1e-9);
    // The view has the reel's own size, so (80, 45) is the centre. Two frames are awaited because
    // a single one could be a leftover from before the refusals.
    engine_qt::TextureView view(nullptr, &embedding);
    view.resize(160, 90);
    view.setTextureId(id);
    view.show();
    EXPECT_TRUE(spinUntil([&] { return view.framesShown() >= 2; }, 5000));
    EXPECT_GT(view.lastFrame().pixelColor(80, 45).red(), 200);
}

TEST_F(ImageReelChannel, EachStartRegistersANewTextureAndReleasesTheOld)
{
    EXPECT_TRUE(client.call("bogus").notImplemented);
    ChannelReply before = state();
    ASSERT_TRUE(before.ok);
    // Compares the whole map, so an extra key fails too: "renderFailed" must be absent before a
    // start.
    EXPECT_EQ(before.value, EncodableValue(encodableMap({{"currentTimeSec", EncodableValue(0.0)},
                                                         {"currentImageIndex", EncodableValue(0)},
                                                         {"isPlaying", EncodableValue(false)},
                                                         {"totalDurationSec", EncodableValue(0.0)}})));

    std::vector<int64_t> removed;
    // Connected before the first start so that no removal is missed.
    QObject::connect(embedding.textureNotifier(), &engine_qt::TextureNotifier::textureRemoved,
                     [&](qint64 id) { removed.push_back(id); });
    const int64_t first = start(reel({"red"}, 5.0));
    ASSERT_TRUE(showsFrames(first, 0));
    const int64_t second = start(reel({"blue"}, 5.0));
    EXPECT_NE(first, second);
    EXPECT_TRUE(showsFrames(second, 2));
    // Equality with a one-element list checks that the first texture was removed exactly once and
    // that the second is still registered.
    EXPECT_TRUE(spinUntil([&] { return removed == std::vector<int64_t>{first}; }, 3000));
    EXPECT_TRUE(embedding.copyTextureFrame(first).isNull());

    EXPECT_TRUE(client.call("stop").ok);
    EXPECT_TRUE(spinUntil([&] { return removed.size() == 2; }, 3000));
    ChannelReply after = state();
    EXPECT_EQ(after.field("isPlaying"), EncodableValue(false));
    EXPECT_NEAR(asDouble(after.field("totalDurationSec")), 5.0, 1e-9) << "the old total stays readable";
}

TEST_F(ImageReelChannel, PlaybackRunsToTheEndAndStops)
{
    const int64_t id = start(reel({"red", "blue"}, 0.6));
    ASSERT_GE(id, 0);
    ChannelReply s = state();
    EXPECT_EQ(s.field("isPlaying"), EncodableValue(true));
    EXPECT_NEAR(asDouble(s.field("totalDurationSec")), 1.2, 1e-9);
    // Taken from the reply already held, so the later clock value is compared with a known earlier
    // moment.
    const double t0 = asDouble(s.field("currentTimeSec"));
    EXPECT_TRUE(spinUntil([&] { return asDouble(state().field("currentTimeSec")) > t0; }, 5000)) << "the clock advances";

    ASSERT_TRUE(spinUntil([&] { return state().field("isPlaying") == EncodableValue(false); }, 5000));
    s = state();
    // The clock stops exactly at the total instead of running past it, and the index stays on the
    // last picture, 1, rather than moving on to 2.
    EXPECT_NEAR(asDouble(s.field("currentTimeSec")), 1.2, 1e-9);
    EXPECT_EQ(s.field("currentImageIndex"), EncodableValue(1));
    EXPECT_TRUE(s.field("renderFailed").isNull());
    EXPECT_TRUE(showsFrames(id, 2)) << "the last picture stays";

    // Resume at the end stays there; a seek back plays again from there.
    // (the render thread stops the clock again at its next frame)
    client.call("resume");
    ASSERT_TRUE(spinUntil([&] { return state().field("isPlaying") == EncodableValue(false); }, 5000));
    EXPECT_NEAR(asDouble(state().field("currentTimeSec")), 1.2, 1e-9);

    // Seeks are clamped to the reel: -1 becomes 0 and 99 becomes 1.2. The reel is stopped here, so
    // the times can be compared exactly. The 99 is sent as an integer, so that type is accepted as
    // well.
    client.call("seek", EncodableValue(encodableMap({{"timeSec", EncodableValue(-1.0)}})));
    EXPECT_NEAR(asDouble(state().field("currentTimeSec")), 0.0, 1e-9);
    client.call("seek", EncodableValue(encodableMap({{"timeSec", EncodableValue(99)}})));
    EXPECT_NEAR(asDouble(state().field("currentTimeSec")), 1.2, 1e-9);
    // Leaves 1.1 s to play, so the reel cannot reach its end before the next state is read.
    client.call("seek", EncodableValue(encodableMap({{"timeSec", EncodableValue(0.1)}})));
    client.call("resume");
    EXPECT_EQ(state().field("isPlaying"), EncodableValue(true));
    client.call("pause");
    const double paused = asDouble(state().field("currentTimeSec"));
    EXPECT_GE(paused, 0.1);
    // A clock still running would move by about 0.1 s in this time, which the exact comparison
    // below would catch.
    QThread::msleep(100);
    EXPECT_DOUBLE_EQ(asDouble(state().field("currentTimeSec")), paused);
    EXPECT_EQ(client.call("seek", EncodableValue(2)).code, "BAD_ARGS");
    EXPECT_EQ(client.call("setKeyframes", EncodableValue(2)).code, "BAD_ARGS");
    // Index 7 lies outside this two-picture reel, yet the call is expected to succeed; only an
    // argument that is not a map is refused.
    EXPECT_TRUE(client.call("setKeyframes", EncodableValue(encodableMap({{"imageIdx", EncodableValue(7)}}))).ok);
}

TEST_F(ImageReelChannel, RenderFailureIsReportedAndTheClockStillEnds)
{
    // Wider than any texture the renderer can make: the render thread cannot set up.
    testing::internal::CaptureStderr();
    // 40000 x 2 passes the size check, with sides under 65536 and only 80,000 pixels, so start
    // succeeds and returns a texture. The failure shows up later, through the state's
    // "renderFailed".
    const int64_t id = start(reel({"red"}, 0.3, 40000, 2));
    EXPECT_GE(id, 0);
    ASSERT_TRUE(spinUntil([&] { return state().field("isPlaying") == EncodableValue(false); }, 5000));
    ChannelReply s = state();
    // Ends the capture and drops the text, keeping the expected error output out of the test log.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.field("renderFailed"), EncodableValue(true));
    EXPECT_NEAR(asDouble(s.field("currentTimeSec")), 0.3, 1e-9);
}

TEST_F(ImageReelChannel, ExportWritesEveryFrameAndReportsAFraction)
{
    const fs::path out = dir->path() / "reel.mp4";
    EncodableMap job = exportJob({"red", "blue", "green"}, 2.0, out);
    // Entry i is the transition into picture i, so the first is "none" and the fade leads from red
    // to blue.
    job[EncodableValue("transitions")] = list({EncodableValue("none"), EncodableValue("fade"), EncodableValue("slideUp")});
    ASSERT_TRUE(client.call("exportStart", EncodableValue(job)).ok);
    double last = 0.0;
    // Each poll also checks that the fraction never falls and never passes 1.0, so progress is
    // verified throughout the export and not just at its end.
    ASSERT_TRUE(spinUntil([&] {
        ChannelReply s = status();
        const double p = asDouble(s.field("percent"));
        EXPECT_GE(p, last);
        EXPECT_LE(p, 1.0);
        last = p;
        return s.field("done") == EncodableValue(true);
    }, 120000));
    ChannelReply s = status();
    EXPECT_EQ(s.field("running"), EncodableValue(false));
    EXPECT_EQ(s.field("success"), EncodableValue(true));
    EXPECT_DOUBLE_EQ(asDouble(s.field("percent")), 1.0);
    EXPECT_EQ(s.field("error"), EncodableValue(""));

    const rendertest::Probe p = rendertest::probe(out);
    // Three pictures of 2 s at 30 frames per second make 180 frames.
    EXPECT_EQ(p.frames, 180);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.pixFmt, "yuv420p");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 180);
    // The fade into blue runs over the last half second of red.
    const rendertest::DecodedVideo v = rendertest::decodeAll(out, 320, 180);
    // Must be fatal: the pixel checks below index into the frames.
    ASSERT_EQ(v.frames.size(), 180u);
    // Frame 30 is at 1.0 s, before the fade starts at 1.5 s. Frame 61, at 2.03 s, is just past the
    // change to blue at 2.0 s.
    EXPECT_GT(v.at(30, 160, 90).r, 200);
    const rendertest::Rgb mid = v.at(52, 160, 90); // 1.733 s: about half-way
    EXPECT_NEAR(mid.r, 128, 40);
    EXPECT_NEAR(mid.b, 128, 40);
    EXPECT_GT(v.at(61, 160, 90).b, 200);
    EXPECT_EQ(videoFiles(), std::vector<std::string>{"reel.mp4"});
    // The folder is shared with the other tests, and the cancel test expects to find no video in
    // it.
    fs::remove(out);
}

TEST_F(ImageReelChannel, CancelBusyAndFailedExportsLeaveNoFile)
{
    const fs::path out = dir->path() / "long.mp4";
    // 120 s at 30 frames per second is 3600 frames, so the export is still busy when the second
    // request arrives and when it is cancelled.
    ASSERT_TRUE(client.call("exportStart", EncodableValue(exportJob({"red", "blue"}, 60.0, out))).ok);
    ASSERT_TRUE(spinUntil([&] { return asDouble(status().field("percent")) > 0.01; }, 60000));

    ChannelReply busy = client.call("exportStart", EncodableValue(exportJob({"red"}, 1.0, dir->path() / "other.mp4")));
    EXPECT_EQ(busy.code, "BUSY");
    EXPECT_EQ(busy.message, "Another export already running");
    // Read after the refusal, so any rise from here shows that the refused request did not halt
    // the running job.
    const double before = asDouble(status().field("percent"));
    EXPECT_TRUE(spinUntil([&] { return asDouble(status().field("percent")) > before; }, 30000))
        << "the running export goes on";
    EXPECT_EQ(status().field("running"), EncodableValue(true));

    EXPECT_TRUE(client.call("cancelExport").ok);
    // Cancelling is checked through the status: the job ends as done, without success and with its
    // fraction short of 1.
    ASSERT_TRUE(exportEnds());
    ChannelReply s = status();
    EXPECT_EQ(s.field("success"), EncodableValue(false));
    EXPECT_EQ(s.field("error"), EncodableValue(""));
    EXPECT_LT(asDouble(s.field("percent")), 1.0);
    EXPECT_TRUE(videoFiles().empty());

    // A folder that cannot be written, a picture that vanished, and no pictures at all.
    std::FILE* f = std::fopen((dir->path() / "plain.txt").c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    EncodableMap noPictures = exportJob({}, 1.0, dir->path() / "empty.mp4");
    EncodableMap vanished = exportJob({"red", "blue"}, 1.0, dir->path() / "vanished.mp4");
    // Keeps two paths for two durations, so the lists still match and the export fails on the
    // missing file alone.
    vanished[EncodableValue("imagePaths")] = list({paths({"red"}).get<EncodableList>()[0],
                                                   EncodableValue((dir->path() / "gone.png").string())});
    struct Case {
        const char* what;
        EncodableMap job;
    } failures[] = {
        {"unwritable folder", exportJob({"red"}, 1.0, dir->path() / "plain.txt" / "out.mp4")},
        {"vanished picture", vanished},
        {"no pictures", noPictures},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : failures) {
        // All three jobs are accepted, even the one without pictures that "start" would refuse;
        // the failure appears only in the status. Each pass also shows that a new export can begin
        // once the previous one has ended.
        ASSERT_TRUE(client.call("exportStart", EncodableValue(c.job)).ok) << c.what;
        ASSERT_TRUE(exportEnds()) << c.what;
        s = status();
        EXPECT_EQ(s.field("success"), EncodableValue(false)) << c.what;
        EXPECT_EQ(s.field("error"), EncodableValue("Render or encoder failure")) << c.what;
    }
    testing::internal::GetCapturedStderr();
    fs::remove(dir->path() / "plain.txt");
    EXPECT_TRUE(videoFiles().empty());
}

TEST_F(ImageReelChannel, ExportArgumentsAreChecked)
{
    EncodableMap noPath = exportJob({"red"}, 1.0, "");
    EncodableMap noPaths = exportJob({"red"}, 1.0, dir->path() / "x.mp4");
    noPaths.erase(EncodableValue("imagePaths"));
    struct Case {
        EncodableValue args;
        const char* message;
    } cases[] = {
        {EncodableValue("x"), "Expected map"},
        {EncodableValue(noPaths), "imagePaths + durationsSec required"},
        {EncodableValue(noPath), "outputPath required"},
    };
    for (const Case& c : cases) {
        ChannelReply r = client.call("exportStart", c.args);
        EXPECT_EQ(r.code, "BAD_ARGS");
        EXPECT_EQ(r.message, c.message);
    }
    // Refused arguments leave the status as it is before any export: "done" stays false, so a
    // refusal cannot be mistaken for a finished job.
    ChannelReply s = status();
    EXPECT_EQ(s.value, EncodableValue(encodableMap({{"running", EncodableValue(false)},
                                                    {"percent", EncodableValue(0.0)},
                                                    {"done", EncodableValue(false)},
                                                    {"success", EncodableValue(false)},
                                                    {"error", EncodableValue("")}})));
}

// A window showing the reel half-way through a fade; its picture is written to
// test-output/image_reel/reel_window_fade.png (and the whole screen when on X).
TEST_F(ImageReelChannel, WindowShowsTheReelMidFade)
{
    EncodableMap args = reel({"red", "blue"}, 2.0, 320, 180);
    args[EncodableValue("transitions")] = list({EncodableValue("none"), EncodableValue("fade")});
    // Longer than the fade that results. An even mix is expected at 1.5 s, which fits a fade from
    // 1.0 to 2.0 s; one over the full 2.0 s would already be three quarters blue there.
    args[EncodableValue("transitionDurSec")] = EncodableValue(2.0);
    const int64_t id = start(args);
    // Paused before the seek so that the clock stays at 1.5 s and the mix does not change while it
    // is measured.
    client.call("pause");
    client.call("seek", EncodableValue(encodableMap({{"timeSec", EncodableValue(1.5)}})));

    QWidget window;
    window.setWindowTitle("Image reel");
    window.resize(480, 270);
    // Declared after its parent window so that it is destroyed first. In the other order the
    // window would delete a child that lives on the stack.
    engine_qt::TextureView view(&window, &embedding);
    view.setGeometry(0, 0, 480, 270);
    view.setTextureId(id);
    window.show();
    ASSERT_TRUE(spinUntil([&] {
        // Coordinates are those of the 320 x 180 frame, not of the 480 x 270 widget. Requiring
        // both colours skips earlier frames that are still plain red.
        const QImage& f = view.lastFrame();
        return !f.isNull() && f.pixelColor(160, 90).blue() > 100 && f.pixelColor(160, 90).red() > 100;
    }, 5000));
    const QColor c = view.lastFrame().pixelColor(160, 90);
    EXPECT_NEAR(c.red(), 128, 8);
    EXPECT_NEAR(c.blue(), 128, 8);

    const fs::path outDir = testsupport::buildDir() / "test-output" / "image_reel";
    fs::create_directories(outDir);
    // The condition is never true, so this is a plain 200 ms wait that gives the window time to
    // appear before it is captured.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((outDir / "reel_window_fade.png").string())));
    // Uses ImageMagick's "import" to capture the root window, so with DISPLAY set that tool must
    // be installed or the test fails.
    if (std::getenv("DISPLAY")) {
        EXPECT_TRUE(rendertest::run({"import", "-window", "root", (outDir / "reel_screen_fade.png").string()}));
    }
}

} // namespace
