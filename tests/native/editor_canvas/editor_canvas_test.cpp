// The editor_canvas channel through a method channel of the in-process embedding: the
// canvas texture read back with copyTextureFrame, layers, video pacing and the probe.
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "../render/render_test_support.h"
#include "support/channel_client.h"
#include "support/test_paths.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::ChannelReply;
using testsupport::spinUntil;
namespace fs = std::filesystem;

namespace {

// Whether a change of a video layer's time is a whole number of picture steps (a slow
// poll may miss a picture), each step counted in seconds and truncated to milliseconds.
bool stepsOf(int64_t diffMs, double stepMs)
{
    // Both times are truncated, so their difference can be off by nearly 1 ms. With a step of
    // 33.33, a difference of 67 rounds to 2 steps (66.67) and passes, while 50 is 16.67 from the
    // nearest step and fails. At least one step is required, which also refuses a time that went
    // backwards.
    const double steps = std::round(static_cast<double>(diffMs) / stepMs);
    return steps >= 1 && std::abs(static_cast<double>(diffMs) - steps * stepMs) <= 1.5;
}

struct Px {
    int r, g, b, a;
};

// Drives the plugin as an application would, by method calls, and judges the result from the
// pixels of the texture and the times the layers report.
class EditorCanvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The plugin has to be registered before the first call, since it is what answers on the
        // channel.
        EditorCanvasPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("EditorCanvasPlugin"));
        dir = tmp.path();
    }
    // Runs after every test of the fixture, including those that stopped the canvas themselves, so
    // stop must also be accepted when nothing is running.
    void TearDown() override { call("stop"); }

    ChannelReply call(const std::string& method, EncodableValue args = {}) { return client.call(method, std::move(args)); }
    bool callTrue(const std::string& method, EncodableValue args = {})
    {
        // Both parts matter: a call made without a canvas is answered normally, but with false.
        ChannelReply r = call(method, std::move(args));
        return r.ok && r.value == EncodableValue(true);
    }
    int64_t start(int w, int h)
    {
        ChannelReply r = call("start", EncodableValue(encodableMap({{"width", EncodableValue(w)}, {"height", EncodableValue(h)}})));
        EXPECT_TRUE(r.ok) << r.code << " " << r.message;
        const int64_t* id = r.value.getIf<int64_t>();
        // A reply without an id gives -1. The failed expectation above does not end the test, so
        // the callers go on with that value.
        return id ? *id : -1;
    }
    // Reads the texture named by textureId, so a test has to store the id from start there first.
    QImage frame() { return embedding.copyTextureFrame(textureId); }
    Px at(const QImage& image, int x, int y)
    {
        const QColor c = image.pixelColor(x, y);
        return {c.red(), c.green(), c.blue(), c.alpha()};
    }
    // Waits until the texture's picture satisfies the check.
    template <typename Check>
    bool waitForPicture(Check check, int ms = 20000)
    {
        // The picture is null until the canvas has delivered one, so a null picture means keep
        // waiting and not failure.
        return spinUntil([&] {
            const QImage image = frame();
            return !image.isNull() && check(image);
        }, ms);
    }
    // Every task posted before has run and been composed once this returns.
    void sync()
    {
        // The counter lives as long as the process, so the level keeps moving on from one test to
        // the next.
        static int n = 0;
        // Gives blue levels from 1 to 50 in turn: call 49 gives 50 and call 50 gives 1.
        // Neighbouring calls differ, so a picture composed before this call cannot be taken for
        // the new one. The levels stay low so that tests can tell this background from a bright
        // blue layer.
        const int level = 1 + (++n % 50);
        ASSERT_TRUE(callTrue("setBackground", EncodableValue(encodableMap({{"color", EncodableValue(int64_t(0xFF000000u | unsigned(level)))}}))));
        // The bottom right pixel has to show the background, so a test that uses sync must keep
        // its layers away from that corner. The call also replaces whatever background the test
        // had set.
        ASSERT_TRUE(waitForPicture([&](const QImage& i) { return at(i, i.width() - 1, i.height() - 1).b == level; }));
    }
    int64_t videoTime(const std::string& id)
    {
        ChannelReply r = call("videoTime", EncodableValue(encodableMap({{"id", EncodableValue(id)}})));
        const int64_t* t = r.value.getIf<int64_t>();
        // -2 stands for a reply that is not an integer, which keeps it apart from the -1 the
        // channel gives for an unknown id.
        return t ? *t : -2;
    }
    EncodableMap layer(const std::string& id, const fs::path& path, int x, int y, int w, int h, int z = 0,
                       const char* fit = "stretch")
    {
        return encodableMap({{"id", EncodableValue(id)}, {"path", EncodableValue(path.string())}, {"x", EncodableValue(x)},
                      {"y", EncodableValue(y)}, {"w", EncodableValue(w)}, {"h", EncodableValue(h)},
                      {"z", EncodableValue(z)}, {"fit", EncodableValue(fit)}});
    }
    fs::path png(const std::string& name, int w, int h, const std::string& colour)
    {
        const fs::path p = dir / name;
        EXPECT_TRUE(rendertest::solidPng(p, w, h, colour));
        return p;
    }
    // A clip of `pictures` flat grey pictures, picture k of luma 16 + 20k.
    fs::path greyClip(const std::string& name, int fps, int pictures)
    {
        const fs::path p = dir / name;
        // The geq filter computes each picture's luma from its number N, and a constant 128 in
        // both chroma planes keeps it grey. Quantiser 0 makes x264 lossless, so the levels survive
        // encoding: picture 9 has luma 16 + 180 = 196.
        EXPECT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i",
                                        "color=c=black:s=64x64:r=" + std::to_string(fps) + ",geq=lum='16+20*N':cb=128:cr=128",
                                        "-frames:v", std::to_string(pictures), "-c:v", "libx264", "-qp", "0",
                                        "-pix_fmt", "yuv420p", p.string()}));
        return p;
    }
    // The first `count` distinct times a video layer reports (fewer when `ms` runs out).
    std::vector<int64_t> watchTimes(const std::string& id, size_t count, int ms = 15000)
    {
        std::vector<int64_t> seen;
        EXPECT_TRUE(spinUntil([&] { return videoTime(id) >= 0; }, 10000)) << id << " shows no picture";
        spinUntil([&] {
            const int64_t t = videoTime(id);
            // Only the latest entry is compared, so a time that comes round again after a restart
            // is recorded again. That is what lets a test see the clip loop.
            if (t >= 0 && (seen.empty() || seen.back() != t))
                seen.push_back(t);
            return seen.size() >= count;
        }, ms);
        // Running out of time is not reported here; the caller has to check the size of the list.
        return seen;
    }

    // Members are destroyed in reverse order, so the client goes before the embedding whose
    // messenger it uses, and the directory goes last.
    testsupport::TempDir tmp;
    fs::path dir;
    engine_qt::Embedding embedding;
    testsupport::ChannelClient client{embedding.messenger(), tarnwick::kEditorCanvasChannel};
    int64_t textureId = -1;
};

// ---- Channel rules --------------------------------------------------------------------

TEST_F(EditorCanvas, StartStopAndLayerMethodsWithoutACanvas)
{
    // Missing arguments are an error, unlike an empty map, which start accepts further down.
    ChannelReply noMap = call("start");
    EXPECT_EQ(noMap.code, "INVALID_ARGS");
    EXPECT_EQ(noMap.message, "params null");

    const EncodableMap anyLayer = encodableMap({{"id", EncodableValue("a")}});
    for (const char* method : {"setBackground", "setImageLayer", "setVideoLayer", "updateLayer", "removeLayer",
                               "clearLayers", "videoTime"})
        EXPECT_EQ(call(method, EncodableValue(anyLayer)).value, EncodableValue(false)) << method;

    // Covers zero, negative and overlong sides, and also 16000 x 16000, which comes to 256 million
    // pixels.
    for (auto [w, h] : {std::pair{0, 100}, {100, -5}, {-5, -5}, {100000, 100}, {100000, 100000}, {16000, 16000}}) {
        ChannelReply bad = call("start", EncodableValue(encodableMap({{"width", EncodableValue(w)}, {"height", EncodableValue(h)}})));
        EXPECT_EQ(bad.code, "INVALID_ARGS") << w << "x" << h;
        // A refused start must not leave a canvas behind, and a layer method answering false is
        // how that shows.
        EXPECT_EQ(call("setBackground").value, EncodableValue(false)) << "no canvas after " << w << "x" << h;
    }

    ChannelReply dflt = call("start", EncodableValue(EncodableMap{}));
    ASSERT_TRUE(dflt.ok) << dflt.code << " " << dflt.message;
    textureId = dflt.value.get<int64_t>();
    // An empty map gives the default size, which is read from the picture itself.
    ASSERT_TRUE(waitForPicture([](const QImage& i) { return i.width() == 1280 && i.height() == 720; }));

    const int64_t hd = start(1920, 1080);
    // Starting again at the same size keeps the running canvas and its id; another size replaces
    // both.
    EXPECT_EQ(start(1920, 1080), hd);
    const int64_t small = start(1280, 720);
    EXPECT_NE(small, hd);
    EXPECT_TRUE(embedding.copyTextureFrame(hd).isNull()) << "the replaced texture is gone";

    EXPECT_TRUE(callTrue("stop"));
    EXPECT_TRUE(embedding.copyTextureFrame(small).isNull());
    EXPECT_EQ(call("setImageLayer", EncodableValue(anyLayer)).value, EncodableValue(false));
    // An unknown method is told apart from a known one that fails: it is answered as not
    // implemented.
    EXPECT_TRUE(call("nosuchmethod").notImplemented);
}

// ---- Pictures -----------------------------------------------------------------------

TEST_F(EditorCanvas, BackgroundOrderFitCoverAndSkippedLayers)
{
    textureId = start(600, 400);
    // The colour's alpha byte is 0, yet the canvas must come out opaque, so the check below
    // expects alpha 255.
    ASSERT_TRUE(callTrue("setBackground", EncodableValue(encodableMap({{"color", EncodableValue(0x00112233)}}))));
    ASSERT_TRUE(waitForPicture([&](const QImage& i) {
        const Px p = at(i, 10, 10);
        return p.r == 0x11 && p.g == 0x22 && p.b == 0x33 && p.a == 255;
    }));

    // Equal z: "gfx" is drawn before "input_1"; a higher z comes last whatever its id.
    ASSERT_TRUE(callTrue("setImageLayer", EncodableValue(layer("gfx", png("red.png", 8, 8, "red"), 0, 0, 100, 100, 300))));
    // Spans x 50 to 150 and so overlaps gfx, which spans 0 to 100; a_top spans 140 to 160. Each
    // sample below lies where one particular layer has to win.
    ASSERT_TRUE(callTrue("setImageLayer", EncodableValue(layer("input_1", png("blue.png", 8, 8, "blue"), 50, 0, 100, 100, 300))));
    ASSERT_TRUE(callTrue("setImageLayer", EncodableValue(layer("a_top", png("lime.png", 8, 8, "lime"), 140, 0, 20, 20, 301))));
    // Image layers are set by posted tasks, so the picture is read only once a later background
    // change has appeared in it.
    sync();
    QImage image = frame();
    EXPECT_GT(at(image, 25, 50).r, 200);  // gfx alone
    EXPECT_GT(at(image, 75, 50).b, 200);  // input_1 over gfx
    EXPECT_GT(at(image, 145, 10).g, 200); // a_top over input_1
    ASSERT_TRUE(callTrue("clearLayers"));

    // A 1600 x 900 picture whose first quarter is red and the rest blue.
    const fs::path wide = dir / "wide.png";
    // 400 red columns beside 1200 blue ones make the 1600 x 900 picture. The colour border shows
    // where the picture was placed and how far it was scaled.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=400x900", "-f", "lavfi", "-i",
                                    "color=c=blue:s=1200x900", "-filter_complex", "[0][1]hstack", "-frames:v", "1",
                                    wide.string()}));
    ASSERT_TRUE(callTrue("setImageLayer", EncodableValue(layer("pic", wide, 0, 0, 400, 400, 0, "cover"))));
    sync();
    image = frame();
    // "cover": 711 x 400 at x -155 (the quarter line at x 22.75), clipped at x 400.
    EXPECT_GT(at(image, 20, 200).r, 200);
    // The samples at x 20 and 26 lie on either side of the border but a little away from it, where
    // scaling may blend the two colours.
    EXPECT_GT(at(image, 26, 200).b, 200);
    EXPECT_GT(at(image, 398, 200).b, 200);
    EXPECT_LT(at(image, 402, 200).b, 100) << "drawn beyond its rectangle";

    // "fit": 400 x 225 at y 87 (the quarter line at x 100).
    ASSERT_TRUE(callTrue("updateLayer", EncodableValue(encodableMap({{"id", EncodableValue("pic")}, {"fit", EncodableValue("fit")}}))));
    // The update named only the id and the fit, so the picture's path and rectangle must have been
    // kept for the checks below to hold.
    sync();
    image = frame();
    EXPECT_LT(at(image, 200, 85).b, 100);
    // Scaled by 400 / 1600 = 0.25, the picture is 225 high and leaves 87.5 rows free above and
    // below. Rows 89 and 310 are therefore inside, and rows 85 and 314 outside.
    EXPECT_GT(at(image, 200, 89).b, 200);
    EXPECT_GT(at(image, 200, 310).b, 200);
    EXPECT_LT(at(image, 200, 314).b, 100);
    EXPECT_GT(at(image, 98, 200).r, 200);
    EXPECT_GT(at(image, 102, 200).b, 200);

    // Skipped: alpha 0, then width 0; an unknown id changes nothing.
    for (const EncodableMap& change : {encodableMap({{"alpha", EncodableValue(0.0)}}),
                                       encodableMap({{"alpha", EncodableValue(1.0)}, {"w", EncodableValue(0)}})}) {
        // The loop variable is const, so the id is added to a copy.
        EncodableMap args = change;
        args[EncodableValue("id")] = EncodableValue("pic");
        ASSERT_TRUE(callTrue("updateLayer", EncodableValue(args)));
        sync();
        // The second change puts alpha back to 1, so there only the width of 0 can be what hides
        // the layer.
        EXPECT_LT(at(frame(), 200, 200).b, 100);
    }
    // Updating an unknown id is accepted with true. The picture must stay hidden, since a width
    // applied to the wrong layer would bring it back.
    ASSERT_TRUE(callTrue("updateLayer", EncodableValue(encodableMap({{"id", EncodableValue("nobody")}, {"w", EncodableValue(400)}}))));
    sync();
    EXPECT_LT(at(frame(), 200, 200).b, 100);
}

TEST_F(EditorCanvas, KeyedVideoShowsTheBackgroundAndAnImageReplacesAVideo)
{
    textureId = start(200, 100);
    const fs::path clip = dir / "greenred.mp4";
    // Two 64-pixel squares side by side, green on the left and red on the right. Stretched to 200
    // wide they meet at x 100, so the samples at x 50 and 150 fall in the middle of each.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=0x00FF00:s=64x64:r=25:d=1", "-f", "lavfi", "-i",
                                    "color=c=red:s=64x64:r=25:d=1", "-filter_complex", "[0][1]hstack", "-c:v",
                                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()}));
    ASSERT_TRUE(callTrue("setBackground", EncodableValue(encodableMap({{"color", EncodableValue(int64_t(0xFF0000FF))}}))));
    // The key colour is the clip's own green, so the left half should become transparent and let
    // the blue background through.
    EncodableMap keyed = layer("k", clip, 0, 0, 200, 100);
    keyed[EncodableValue("keyMode")] = EncodableValue(1);
    keyed[EncodableValue("keyColor")] = EncodableValue(int64_t(0xFF00FF00));
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(keyed)));
    // Green half keyed out (blue background through it), red half kept.
    ASSERT_TRUE(waitForPicture([&](const QImage& i) {
        const Px left = at(i, 50, 50), right = at(i, 150, 50);
        return left.b > 200 && left.g < 60 && right.r > 200 && right.b < 60;
    })) << "keyed video";

    ASSERT_TRUE(callTrue("setImageLayer", EncodableValue(layer("k", png("white.png", 4, 4, "white"), 0, 0, 200, 100))));
    // A high green value at both samples can come only from the white image: the blue background
    // and the red half of the video have almost none.
    ASSERT_TRUE(waitForPicture([&](const QImage& i) { return at(i, 50, 50).g > 240 && at(i, 150, 50).g > 240; }));
    const int64_t stopped = videoTime("k");
    // The condition never holds, so this simply lets 200 ms pass, which is five pictures of the 25
    // fps clip had it kept playing.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(videoTime("k"), stopped) << "an image layer plays no video";
}

// ---- Video --------------------------------------------------------------------------

TEST_F(EditorCanvas, VideoLayersArePacedLoopedAndHeld)
{
    textureId = start(96, 64); // the right-hand strip shows the background for sync()
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(layer("v", greyClip("loop25.mp4", 25, 10), 0, 0, 64, 64))));
    // An id that was never set answers -1, while a removed layer, checked further down, keeps its
    // last time.
    EXPECT_EQ(videoTime("never"), -1);

    // 25 fps: 40 ms a picture. The first pass shows the first picture at 40 ms and the
    // tenth at 400 (summed in seconds, truncated); the next picture is the first again,
    // at 0, so later passes end at 360.
    std::vector<int64_t> times = watchTimes("v", 14);
    // One pass has ten different times, so a list of 14 has to include at least one restart.
    ASSERT_EQ(times.size(), 14u);
    int restarts = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] < times[i - 1]) {
            // A step backwards marks the restart. The time before it is 400 at the end of the
            // first pass, within 1 ms for truncation, or 360 at the end of a later one.
            EXPECT_TRUE(times[i - 1] == 360 || std::abs(times[i - 1] - 400) <= 1) << times[i - 1];
            // A poll has 40 ms to catch the first picture of the new pass, and its time has to be
            // exactly 0.
            EXPECT_EQ(times[i], 0);
            ++restarts;
        } else {
            EXPECT_TRUE(stepsOf(times[i] - times[i - 1], 40.0)) << times[i - 1] << " -> " << times[i];
        }
    }
    EXPECT_GE(restarts, 1);

    // Invisible: stands still; visible again: goes on.
    ASSERT_TRUE(callTrue("updateLayer", EncodableValue(encodableMap({{"id", EncodableValue("v")}, {"visible", EncodableValue(false)}}))));
    // The change has to be in effect before the time is read, or one more picture could still be
    // shown after that.
    sync();
    const int64_t hidden = videoTime("v");
    spinUntil([] { return false; }, 250);
    EXPECT_EQ(videoTime("v"), hidden);
    ASSERT_TRUE(callTrue("updateLayer", EncodableValue(encodableMap({{"id", EncodableValue("v")}, {"visible", EncodableValue(true)}}))));
    EXPECT_TRUE(spinUntil([&] { return videoTime("v") != hidden; }, 5000));

    // The same path again keeps playing; a new path starts from its own beginning.
    const fs::path longClip = greyClip("long25.mp4", 25, 50);
    // Fifty pictures last 2 s, long enough for the steps below to finish before the clip loops and
    // its time falls back.
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(layer("v", longClip, 0, 0, 64, 64))));
    sync();
    ASSERT_TRUE(spinUntil([&] { return videoTime("v") <= 120; }, 5000)) << "the new clip starts";
    // Waiting until 280 ms puts the clip clearly past its start, so that a restart caused by
    // setting the same path again would show as a smaller time.
    ASSERT_TRUE(spinUntil([&] { return videoTime("v") >= 280; }, 10000));
    const int64_t before = videoTime("v");
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(layer("v", longClip, 0, 0, 64, 64))));
    sync();
    EXPECT_GE(videoTime("v"), before);
    // (A 3 s clip: carrying the old time on, it would not read 200 or less within 2.5 s.)
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(layer("v", greyClip("other.mp4", 25, 75), 0, 0, 64, 64))));
    EXPECT_TRUE(spinUntil([&] { return videoTime("v") <= 200; }, 2500)) << "the new clip counts from its start";

    // Removing or clearing keeps the last time.
    ASSERT_TRUE(callTrue("removeLayer", EncodableValue(encodableMap({{"id", EncodableValue("v")}}))));
    // Without this a picture still on its way could change the time after it was read.
    sync();
    const int64_t removed = videoTime("v");
    EXPECT_GE(removed, 0);
    spinUntil([] { return false; }, 150);
    EXPECT_EQ(videoTime("v"), removed);

    // Not looping: the last picture (luma 16 + 20 * 9) stays and time stops at 400.
    EncodableMap once = layer("once", dir / "loop25.mp4", 0, 0, 64, 64);
    // The clip made at the top of this test is used again, this time without looping.
    once[EncodableValue("loop")] = EncodableValue(false);
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(once)));
    // Adding 0.04 ten times may end just below 0.4, which truncates to 399 and not 400, so both
    // are accepted.
    ASSERT_TRUE(spinUntil([&] { return videoTime("once") >= 399; }, 10000));
    const int64_t end = videoTime("once");
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(videoTime("once"), end);
    // Luma 196 in limited range becomes (196 - 16) * 255 / 219 = 209.6, cut to 209. The picture
    // before it would give 186, so the tolerance of 3 tells them apart.
    const int lastGrey = static_cast<int>((16 + 20 * 9 - 16) * 255 / 219.0);
    EXPECT_NEAR(at(frame(), 32, 32).r, lastGrey, 3);
    ASSERT_TRUE(callTrue("clearLayers"));
    sync();
    // Clearing all layers keeps the reported time, just as removing a single one does.
    EXPECT_EQ(videoTime("once"), end);
}

TEST_F(EditorCanvas, ClipsBeyondOneHundredTwentyPicturesASecondArePacedAtThirty)
{
    textureId = start(64, 64);
    // 48 pictures at 240 a second last only 0.2 s, but shown at 30 a second they take 1.6 s. Eight
    // times can thus be collected before the clip starts again, which matters because stepsOf
    // refuses a step backwards.
    ASSERT_TRUE(callTrue("setVideoLayer", EncodableValue(layer("fast", greyClip("fast.mp4", 240, 48), 0, 0, 64, 64))));
    const std::vector<int64_t> times = watchTimes("fast", 8);
    ASSERT_EQ(times.size(), 8u);
    // At the clip's own rate the times would be about 4 ms apart, which rounds to no step at all
    // and fails.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_TRUE(stepsOf(times[i] - times[i - 1], 1000.0 / 30)) << times[i - 1] << " -> " << times[i];
}

// ---- Probe --------------------------------------------------------------------------

EncodableMap probeMap(const ChannelReply& r)
{
    return r.value.get<EncodableMap>();
}

TEST_F(EditorCanvas, ProbeGraphicsOnLlvmpipeAndOnSoftpipe)
{
    ChannelReply r = call("probeGraphics");
    ASSERT_TRUE(r.ok);
    const EncodableMap m = probeMap(r);
    // Llvmpipe also draws on the CPU, yet it counts as usable, and the reason is empty when the
    // probe succeeds.
    EXPECT_EQ(m.at(EncodableValue("ok")), EncodableValue(true));
    EXPECT_EQ(m.at(EncodableValue("reason")), EncodableValue(""));
    // A result of 0 from rfind with position 0 means the name starts with that text, whatever
    // version details follow.
    EXPECT_EQ(m.at(EncodableValue("glRenderer")).get<std::string>().rfind("llvmpipe", 0), 0u);
    EXPECT_EQ(m.at(EncodableValue("adapters")), EncodableValue(EncodableList{}));

    // Mesa's reference rasteriser, in a process of its own (the driver is chosen once).
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Mesa reads this variable when it picks its driver, so it has to be in the child's
    // environment before the child starts.
    env.insert("GALLIUM_DRIVER", "softpipe");
    child.setProcessEnvironment(env);
    child.start(QString::fromStdString(testsupport::builtProgram(PROBE_CHILD)), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    // The lines are compared by position, so their number is checked first; the child's error
    // output explains a short answer.
    ASSERT_GE(lines.size(), 5) << child.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], "ok=0");
    EXPECT_EQ(lines[1], "reason=software_renderer");
    // The label alone is 7 characters, so a longer line means that a vendor was really reported.
    // The version label below has 8.
    EXPECT_TRUE(lines[2].startsWith("vendor=") && lines[2].size() > 7);
    EXPECT_TRUE(lines[3].startsWith("renderer=softpipe")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("version=") && lines[4].size() > 8);
}

// ---- On screen ----------------------------------------------------------------------

TEST(EditorCanvasWindow, TextureViewShowsAnImageOverALoopingVideo)
{
    // This test does not use the fixture, so it registers the plugin itself and has to call stop
    // at its end.
    testsupport::TempDir tmp;
    engine_qt::Embedding embedding;
    EditorCanvasPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("EditorCanvasPlugin"));
    testsupport::ChannelClient client{embedding.messenger(), tarnwick::kEditorCanvasChannel};
    const fs::path clip = tmp / "clip.mp4", logo = tmp / "logo.png";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=2", "-c:v", "libx264", "-preset",
                                    "ultrafast", "-pix_fmt", "yuv420p", clip.string()}));
    // The white frame is 4 pixels thick and 10 pixels in from the edge, which leaves the middle of
    // the logo plain red.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=0xC02020:s=300x80,drawbox=x=10:y=10:w=280:h=60:color=white:t=4",
                                    "-frames:v", "1", logo.string()}));
    ChannelReply started = client.call("start", EncodableValue(encodableMap({{"width", EncodableValue(640)}, {"height", EncodableValue(360)}})));
    ASSERT_TRUE(started.ok);
    const int64_t id = started.value.get<int64_t>();
    auto place = [](const char* id, const fs::path& p, int x, int y, int w, int h, int z, const char* fit) {
        return EncodableValue(encodableMap({{"id", EncodableValue(id)}, {"path", EncodableValue(p.string())},
                                     {"x", EncodableValue(x)}, {"y", EncodableValue(y)}, {"w", EncodableValue(w)},
                                     {"h", EncodableValue(h)}, {"z", EncodableValue(z)}, {"fit", EncodableValue(fit)}}));
    };
    ASSERT_TRUE(client.call("setVideoLayer", place("input_1", clip, 0, 0, 640, 360, 0, "cover")).ok);
    ASSERT_TRUE(client.call("setImageLayer", place("gfx", logo, 170, 260, 300, 80, 10, "fit")).ok);

    engine_qt::TextureView view(nullptr, &embedding);
    view.setWindowTitle("Editor canvas");
    view.resize(640, 360);
    view.move(0, 0);
    view.setTextureId(id);
    view.show();
    // Waiting for more than ten pictures shows that the view keeps being updated by the playing
    // video and did not just paint once.
    ASSERT_TRUE(spinUntil([&] { return view.framesShown() > 10; }));
    const QImage shown = view.lastFrame();
    ASSERT_EQ(shown.width(), 640);
    // The logo covers x 170 to 470 and y 260 to 340, so (320, 300) is its centre, inside the white
    // frame. Red there shows the image drawn above the video.
    const QColor logoRed = shown.pixelColor(320, 300);
    EXPECT_GT(logoRed.red(), 150);
    EXPECT_LT(logoRed.green(), 80);
    shown.save(QString::fromStdString((testsupport::buildDir() / "editor_canvas_texture.png").string()));

    // A screenshot of the root window needs an X server, so other platforms skip it. The result of
    // the import command is ignored, and a machine without that tool still passes.
    if (QGuiApplication::platformName() == "xcb") {
        spinUntil([] { return false; }, 500);
        const QString shot = QString::fromStdString((testsupport::buildDir() / "editor_canvas_window.png").string());
        QProcess::execute("import", {"-window", "root", shot});
        std::fprintf(stderr, "screenshot: %s\n", shot.toStdString().c_str());
    }
    EXPECT_TRUE(client.call("stop").ok);
}

} // namespace

// ---- Without GL -----------------------------------------------------------------------

// A canvas whose GL cannot start answers CANVAS_FAILED and leaves no texture registered.
// Run again in a process of its own that finds no EGL driver at all.
TEST(EditorCanvasWithoutGl, FailedStartLeavesNoTexture)
{
    // The same test plays two parts. With the variable set it is the child that meets the missing
    // driver; without it, it is the parent that starts the child and judges it.
    if (qEnvironmentVariableIsSet("TARNWICK_TEST_EDITOR_CANVAS_NO_GL")) {
        engine_qt::Embedding embedding;
        EditorCanvasPluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("EditorCanvasPlugin"));
        testsupport::ChannelClient client{embedding.messenger(), tarnwick::kEditorCanvasChannel};
        const ChannelReply r =
            client.call("start", EncodableValue(encodableMap({{"width", EncodableValue(640)}, {"height", EncodableValue(360)}})));
        EXPECT_EQ(r.code, "CANVAS_FAILED") << r.message;
        // Texture ids count up from 1 in a new embedding: none of them is left registered.
        for (int64_t id = 1; id <= 4; ++id)
            EXPECT_FALSE(embedding.textureRegistrar()->markTextureFrameAvailable(id)) << id;
        // Stop has to work after a failed start too, when there is no canvas to end.
        EXPECT_TRUE(client.call("stop").ok);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This sends the child into the branch above; without it the child would start a child of its
    // own, and so on.
    env.insert("TARNWICK_TEST_EDITOR_CANVAS_NO_GL", "1");
    // The EGL loader reads its list of drivers from this variable, and a path that does not exist
    // leaves it with none.
    env.insert("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/no_egl_vendor.json");
    child.setProcessEnvironment(env);
    // The test program starts itself, and the filter limits the child to this one test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=EditorCanvasWithoutGl.FailedStartLeavesNoTexture"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    // The exit code alone is not enough: a filter that matches no test, for example after a
    // rename, also exits with 0. The text proves that one test really ran.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
