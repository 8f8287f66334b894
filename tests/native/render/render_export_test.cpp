// Exports of a tiny canvas through the render engine, checked picture by picture
// against the layer rules: solid-coloured layers make the expected colour of each
// sampled pixel exact up to the H.264 round trip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/render/render_engine.h"
#include "render_test_support.h"
#include "support/test_paths.h"

using namespace tarnwick;
using rendertest::Rgb;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 160;
constexpr int kH = 284;
constexpr int kFps = 10;
constexpr int kTolerance = 40;

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tol = kTolerance)
{
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol
        && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b
                                         << ") want (" << want.r << "," << want.g << "," << want.b << ")";
}

// An ffmpeg command whose inputs are all generated (lavfi) and whose last argument is the
// one file it writes: many cases make the same pictures and clips, so each command runs
// once per process into a shared folder and its file is copied to where a case asks.
bool ffmpegMadeOnce(const rendertest::Args& args)
{
    static testsupport::TempDir made;
    static std::map<std::string, fs::path> files;
    const fs::path out = args.back();
    std::string key = out.extension().string();
    for (size_t i = 0; i + 1 < args.size(); ++i)
        key += '\n' + args[i];
    auto found = files.find(key);
    if (found == files.end()) {
        const fs::path file = made.path() / (std::to_string(files.size()) + out.extension().string());
        rendertest::Args run(args.begin(), args.end() - 1);
        run.push_back(file.string());
        if (!rendertest::ffmpeg(run))
            return false;
        found = files.emplace(key, file).first;
    }
    std::error_code error;
    fs::copy_file(found->second, out, fs::copy_options::overwrite_existing, error);
    return !error;
}

bool solidPng(const fs::path& path, int w, int h, const std::string& colour)
{
    return ffmpegMadeOnce({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h),
                           "-frames:v", "1", path.string()});
}

bool solidClip(const fs::path& path, int w, int h, const std::string& colour, double seconds, int fps = 30)
{
    return ffmpegMadeOnce({"-f", "lavfi", "-i",
                           "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h) + ":r="
                               + std::to_string(fps) + ":d=" + std::to_string(seconds),
                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path.string()});
}

class RenderExport : public ::testing::Test {
protected:
    void SetUp() override { dir = tmp.path(); }

    fs::path png(const std::string& name, int w, int h, const std::string& colour)
    {
        fs::path p = dir / (name + ".png");
        EXPECT_TRUE(solidPng(p, w, h, colour)) << p;
        return p;
    }

    ExportStepParams baseJob(double seconds)
    {
        ExportStepParams j;
        j.outputPath = (dir / "out.mp4").string();
        j.canvasWidth = kW;
        j.canvasHeight = kH;
        j.fps = kFps;
        j.durationSec = seconds;
        j.hwAccel = 2;
        return j;
    }

    // A picture of the canvas size in one colour, shown for the seconds.
    VideoFileSpec stillFile(const std::string& name, const std::string& colour, double seconds)
    {
        VideoFileSpec still;
        still.path = png(name, kW, kH, colour).string();
        still.isImage = true;
        still.durationSec = seconds;
        return still;
    }

    static VideoFileSpec clipFile(const fs::path& clip, double seconds)
    {
        VideoFileSpec file;
        file.path = clip.string();
        file.durationSec = seconds;
        return file;
    }

    // A video input over the whole canvas playing the files one after the other.
    static VideoInputSpec canvasInput(std::vector<VideoFileSpec> files)
    {
        VideoInputSpec in;
        in.width = kW;
        in.height = kH;
        in.files = std::move(files);
        return in;
    }

    // Exports and decodes; fails the test when the run or the file is not right.
    rendertest::DecodedVideo exportAndDecode(const ExportStepParams& job, int w = kW, int h = kH)
    {
        RenderEngine engine;
        std::atomic<bool> cancel{false};
        auto result = engine.exportStep(job, nullptr, cancel, nullptr);
        EXPECT_FALSE(result.empty());
        rendertest::Probe p = rendertest::probe(job.outputPath);
        EXPECT_EQ(p.codec, "h264");
        EXPECT_EQ(p.pixFmt, "yuv420p");
        EXPECT_EQ(p.width, w);
        EXPECT_EQ(p.height, h);
        EXPECT_EQ(p.frames, std::llround(job.fps * job.durationSec));
        return rendertest::decodeAll(job.outputPath, w, h);
    }

    static size_t frameAt(double t) { return static_cast<size_t>(std::llround(t * kFps)); }

    // A white 40 x 40 dot shown all the time in the middle of the canvas, at (80, 142).
    StickerInputSpec centreDotSticker()
    {
        StickerInputSpec s;
        s.path = png("dot", 40, 40, "white").string();
        s.scale = 0.25;
        s.posX = 0.5;
        s.posY = 0.5;
        s.displayMode = "always";
        return s;
    }

    // A 120 x 60 text box at (20, 100).
    static TextInputSpec textBox()
    {
        TextInputSpec text;
        text.posX = 20;
        text.posY = 100;
        text.width = 120;
        text.height = 60;
        return text;
    }

    testsupport::TempDir tmp;
    fs::path dir;
};

TEST_F(RenderExport, FittedClipIsCentredAndOddCanvasDoesNotShear)
{
    fs::path clip = dir / "wide.mp4";
    ASSERT_TRUE(solidClip(clip, 320, 180, "red", 1.0));
    ExportStepParams job = baseJob(1.0);
    job.canvasWidth = kW + 1; // odd sizes are rounded down to even
    job.canvasHeight = kH + 1;
    VideoFileSpec file = clipFile(clip, 1.0);
    file.scaleMode = "fit";
    // A second, stretched box of a blue clip in the lower left corner.
    fs::path blue = dir / "blue.mp4";
    ASSERT_TRUE(solidClip(blue, 64, 48, "blue", 1.0));
    VideoInputSpec corner;
    corner.posX = 0;
    corner.posY = 244;
    corner.width = 40;
    corner.height = 40;
    VideoFileSpec bf;
    bf.path = blue.string();
    bf.durationSec = 1.0;
    corner.files = {bf};
    job.videoInputs = {canvasInput({file}), corner};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 10u);
    // 320 x 180 fitted into 160 x 284: 160 x 90 at y = 97.
    for (size_t f : {size_t(0), size_t(5), size_t(9)}) {
        EXPECT_TRUE(near(video.at(f, 80, 92), kBlack)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 100), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 5, 140), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 155, 183), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 191), kBlack)) << f;
        EXPECT_TRUE(near(video.at(f, 20, 264), kBlue)) << f;
        EXPECT_TRUE(near(video.at(f, 60, 264), kBlack)) << f;
    }
}

// PAL SD stored at 720x576 with pixels 16:15 wide is a 4:3 picture: fitted into the
// 160 x 284 canvas it is 160 x 120 at y = 82 (as if square pixels, 5:4: 160 x 128 at 78).
TEST_F(RenderExport, AFittedClipWithWidePixelsKeepsTheShapeItWasShotAt)
{
    const fs::path clip = dir / "pal.mp4";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=720x576:r=10:d=1", "-vf", "setsar=16/15",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()}));
    ExportStepParams job = baseJob(1.0);
    VideoFileSpec file = clipFile(clip, 1.0);
    file.scaleMode = "fit";
    job.videoInputs = {canvasInput({file})};
    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 10u);
    for (size_t f : {size_t(0), size_t(9)}) {
        EXPECT_TRUE(near(video.at(f, 80, 79), kBlack)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 85), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 199), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 205), kBlack)) << f;
    }
}

TEST_F(RenderExport, ClipOfTheCanvasSizeKeepsItsOrientationUnderOverlays)
{
    // Blue top 100 rows over red: copied into the canvas without a shader draw.
    fs::path clip = dir / "canvas.mp4";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x284:r=10:d=1", "-vf",
                                    "drawbox=x=0:y=0:w=160:h=100:color=blue:t=fill", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip.string()}));
    ExportStepParams job = baseJob(1.0);
    job.videoInputs = {canvasInput({clipFile(clip, 1.0)})};
    job.stickerInputs = {centreDotSticker()};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 10u);
    for (size_t f : {size_t(0), size_t(9)}) {
        EXPECT_TRUE(near(video.at(f, 80, 40), kBlue)) << f;
        EXPECT_TRUE(near(video.at(f, 20, 200), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 142), kWhite)) << f;
    }
}

// A clip the layers cannot go under as it is (full range) is converted into the canvas
// and the layers drawn over it; a clip that ends before its time keeps its last picture
// under the layers. Either way the file and the caller's pictures show clip and layer.
TEST_F(RenderExport, ClipThatCannotGoUnderOrEndsEarlyStillShowsUnderTheLayers)
{
    struct Case {
        const char* name;
        const char* range;
        double clipSeconds;
        // A clip of half the canvas size is scaled under the layers on the CPU canvas;
        // full range, it cannot be, which shows only once decoded: the export starts
        // again on GL.
        bool half = false;
    };
    for (const Case& c : {Case{"full-range clip", "pc", 1.0}, Case{"clip ending at half time", "tv", 0.5},
                          Case{"full-range clip of half the canvas size", "pc", 1.0, true}}) {
        const fs::path clip = dir / (std::string(c.range) + (c.half ? "_half" : "") + "_red.mp4");
        ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", std::string("color=c=red:s=") + (c.half ? "80x142" : "160x284")
                                            + ":r=10:d=" + std::to_string(c.clipSeconds),
                                        "-vf", std::string("scale=out_range=") + c.range + ",format=yuv420p", "-c:v",
                                        "libx264", "-preset", "ultrafast", "-color_range", c.range, clip.string()}))
            << c.name;
        ExportStepParams job = baseJob(1.0);
        job.videoInputs = {canvasInput({clipFile(clip, 1.0)})};
        job.stickerInputs = {centreDotSticker()};
        job.previewInterval = 3;

        RenderEngine engine;
        std::atomic<bool> cancel{false};
        std::vector<uint8_t> last;
        auto picture = [&](const uint8_t* rgba, int w, int h) { last.assign(rgba, rgba + size_t(w) * h * 4); };
        ::testing::internal::CaptureStderr();
        const auto result = engine.exportStep(job, nullptr, cancel, picture);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(result.empty()) << c.name << ": " << engine.failureReason();
        EXPECT_EQ(log.find("Starting again on GL") != std::string::npos, c.half) << c.name;
        ASSERT_EQ(last.size(), size_t(kW) * kH * 4) << c.name;
        auto shown = [&](int x, int y) {
            const uint8_t* p = &last[(size_t(y) * kW + x) * 4];
            return Rgb{p[0], p[1], p[2]};
        };
        EXPECT_TRUE(near(shown(20, 40), kRed)) << c.name << ": clip in the caller's picture";
        EXPECT_TRUE(near(shown(80, 142), kWhite)) << c.name << ": layer in the caller's picture";
        const auto video = rendertest::decodeAll(job.outputPath, kW, kH);
        ASSERT_EQ(video.frames.size(), 10u) << c.name;
        for (size_t f : {size_t(0), size_t(9)}) {
            EXPECT_TRUE(near(video.at(f, 20, 40), kRed)) << c.name << " frame " << f;
            EXPECT_TRUE(near(video.at(f, 80, 142), kWhite)) << c.name << " frame " << f;
        }
    }
}

TEST_F(RenderExport, LbandCycleSqueezesContentAndShowsTheBand)
{
    ExportStepParams job = baseJob(2.0);
    job.videoInputs = {canvasInput({stillFile("content", "lime", 2.0)})};
    job.lbandImagePaths = {png("band", kW, 40, "red").string()};
    job.lbandW = 0;
    job.lbandH = 40;
    job.lbandRepeatSec = 0.5;
    job.lbandStaySec = 0.5;

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 20u);
    for (double t : {0.2, 1.2}) { // gap: the content fills the canvas
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 20), kGreen)) << t;
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 270), kGreen)) << t;
    }
    for (double t : {0.7, 1.7}) { // stay: content squeezed above a 40-pixel band
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 20), kGreen)) << t;
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 238), kGreen)) << t;
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 250), kRed)) << t;
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 280), kRed)) << t;
    }
}

TEST_F(RenderExport, GraphicsSequenceLogoAndTimeStampFollowTheirRules)
{
    ExportStepParams job = baseJob(2.0);
    job.videoInputs = {canvasInput({stillFile("backdrop", "blue", 2.0)})};
    // Three full-canvas graphics pictures with a black hole the luma key cuts out.
    fs::path seq = dir / "gfx";
    fs::create_directories(seq);
    const char* colours[] = {"red", "lime", "white"};
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "gfx_%04d.png", i + 1);
        ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i",
                                        std::string("color=c=") + colours[i] + ":s=160x284", "-vf",
                                        "drawbox=x=60:y=120:w=40:h=40:color=black:t=fill", "-frames:v", "1",
                                        (seq / name).string()}));
    }
    job.gfxPngDir = seq.string();
    job.gfxTotalFrames = 3;
    job.gfxLoopDurationSec = 1.5;
    job.logoPath = png("logo", 100, 50, "yellow").string(); // 40 x 20 centred at (20, 20)
    job.logoScale = 0.25;
    job.logoPosX = 0.125;
    job.logoPosY = 20.0 / kH;
    TimestampSegmentSpec stamp;
    stamp.pngPath = png("stamp", 30, 10, "white").string();
    stamp.startSec = 0.5;
    stamp.endSec = 1.0;
    stamp.posX = 0.5;
    stamp.posY = 250.0 / kH;
    job.timestampSegments = {stamp};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 20u);
    const std::map<double, Rgb> gfx = {{0.2, kRed}, {0.7, kGreen}, {1.2, kWhite}, {1.7, kRed}};
    const Rgb yellow{255, 255, 0};
    for (const auto& [t, colour] : gfx) {
        const size_t f = frameAt(t);
        EXPECT_TRUE(near(video.at(f, 130, 60), colour)) << t;
        EXPECT_TRUE(near(video.at(f, 80, 140), kBlue)) << t; // keyed hole shows the clip layer
        EXPECT_TRUE(near(video.at(f, 20, 20), yellow)) << t;  // logo above the graphics
        const bool stampShown = t >= 0.5 && t < 1.0;
        EXPECT_TRUE(near(video.at(f, 80, 250), stampShown ? kWhite : colour)) << t;
    }
}

TEST_F(RenderExport, AnimatedLogoSequenceShowsThePictureOfItsTime)
{
    ExportStepParams job = baseJob(2.0);
    job.videoInputs = {canvasInput({stillFile("backdrop", "blue", 2.0)})};
    fs::path seq = dir / "logo";
    fs::create_directories(seq);
    ASSERT_TRUE(solidPng(seq / "logo_0001.png", 100, 50, "red"));
    ASSERT_TRUE(solidPng(seq / "logo_0002.png", 100, 50, "white"));
    job.logoPngDir = seq.string();
    job.logoTotalFrames = 2;
    job.logoLoopDurationSec = 1.0;
    job.logoScale = 0.25; // 40 x 20 centred at (20, 20)
    job.logoPosX = 0.125;
    job.logoPosY = 20.0 / kH;

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 20u);
    const std::map<double, Rgb> logo = {{0.2, kRed}, {0.7, kWhite}, {1.2, kRed}, {1.7, kWhite}};
    for (const auto& [t, colour] : logo) {
        EXPECT_TRUE(near(video.at(frameAt(t), 20, 20), colour)) << t;
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 140), kBlue)) << t; // the logo stays in its box
    }
}

TEST_F(RenderExport, TrackingBoxFollowsItsKeyframes)
{
    ExportStepParams job = baseJob(2.0);
    VideoFileSpec still = stillFile("plate", "blue", 2.0);
    still.tracking.enabled = true;
    still.tracking.type = "circle"; // an outline
    still.tracking.shape = "rect";
    still.tracking.startSec = 0.0;
    still.tracking.endSec = 10.0;
    still.tracking.borderColor = 0xFFFF0000u;
    still.tracking.borderWidth = 3.0;
    TrackingKeyframeSpec a, b;
    a.timeSec = 0.0;
    a.x = 0.0;
    a.y = 0.25;
    a.w = 0.5;
    a.h = 0.5;
    b = a;
    b.timeSec = 2.0;
    b.x = 0.5; // slides right by half the box over 2 s
    still.tracking.keyframes = {a, b};
    job.videoInputs = {canvasInput({still})};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 20u);
    // At t = 1 the box spans x 40..120, y 71..213.
    const size_t f = frameAt(1.0);
    EXPECT_TRUE(near(video.at(f, 80, 73), kRed));
    EXPECT_TRUE(near(video.at(f, 80, 142), kBlue));
    EXPECT_TRUE(near(video.at(f, 80, 30), kBlue));
    EXPECT_TRUE(near(video.at(frameAt(0.0), 40, 73), kRed));
    EXPECT_TRUE(near(video.at(frameAt(0.0), 130, 73), kBlue));
}

TEST_F(RenderExport, GraphicsClipExclusiveBandAndTemplateSticker)
{
    ExportStepParams job = baseJob(1.5);
    fs::path gfx = dir / "gfx.mp4"; // red, lime, white for 0.5 s each, a black hole in the middle
    ASSERT_TRUE(rendertest::ffmpeg(
        {"-f", "lavfi", "-i", "color=c=red:s=160x284:r=30:d=0.5", "-f", "lavfi", "-i",
         "color=c=lime:s=160x284:r=30:d=0.5", "-f", "lavfi", "-i", "color=c=white:s=160x284:r=30:d=0.5",
         "-filter_complex",
         "[0:v][1:v][2:v]concat=n=3:v=1,drawbox=x=60:y=120:w=40:h=40:color=black:t=fill[v]", "-map", "[v]",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", gfx.string()}));
    job.gfxClipPath = gfx.string();
    job.exclusivePngPath = png("excl", 40, 20, "white").string();
    job.exclusiveBgColor = 0x80FF0000u; // half-transparent red
    job.exclusivePosY = 30;             // rows 234..253
    job.exclusiveSpeed = 100;
    StickerInputSpec tpl;
    tpl.path = png("tpl", 40, 40, "yellow").string();
    tpl.scale = 0.25;
    tpl.posX = 0.5;
    tpl.posY = 140.0 / kH; // exactly the graphics' hole (60..100 x 120..160)
    tpl.displayMode = "once";
    tpl.inDelay = 0.5;
    tpl.stayTime = 0.5;
    job.templateStickerInputs = {tpl};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 15u);
    const Rgb yellow{255, 255, 0};
    const std::map<double, Rgb> layer = {{0.2, kRed}, {0.7, kGreen}, {1.2, kWhite}};
    for (const auto& [t, colour] : layer) {
        const size_t f = frameAt(t);
        EXPECT_TRUE(near(video.at(f, 130, 30), colour)) << t;
        // The template sticker lies under the graphics and shows through their keyed
        // hole while it is on (0.5 to 1.0 s).
        EXPECT_TRUE(near(video.at(f, 80, 140), t > 0.5 && t < 1.0 ? yellow : kBlack)) << t;
        // The band's picture moves 100 px/s; its half-transparent red ground lies over
        // the graphics.
        const int x = static_cast<int>(160 - std::fmod(t * 100, 200.0));
        EXPECT_TRUE(near(video.at(f, x + 10, 243), kWhite)) << t;
        const Rgb ground{(255 + colour.r) / 2, colour.g / 2, colour.b / 2};
        EXPECT_TRUE(near(video.at(f, x > 40 ? x - 20 : x + 60, 243), ground, 50)) << t;
    }
}

TEST_F(RenderExport, TextPagesFollowEachOtherWithTheirTransition)
{
    ExportStepParams job = baseJob(2.0);
    TextInputSpec text = textBox();
    text.stayTimeSec = 0.5;
    text.fadeDurationSec = 0.2;
    text.animation = "none";
    text.pngPaths = {png("p0", 120, 60, "red").string(), png("p1", 120, 60, "lime").string(),
                     png("p2", 120, 60, "blue").string()};
    job.textInputs = {text};
    TextInputSpec faded = text;
    faded.posY = 200;
    faded.animation = "fade";
    job.textInputs.push_back(faded);

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 20u);
    const std::map<double, Rgb> pages = {{0.2, kRed}, {0.7, kGreen}, {1.2, kBlue}, {1.7, kRed}};
    for (const auto& [t, colour] : pages) {
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 130), colour)) << t;
        EXPECT_TRUE(near(video.at(frameAt(t), 10, 130), kBlack)) << t;
    }
    // Half way through the fade from the first page to the second (t = 0.6, k = 0.5):
    // the old page at alpha 0.5, the new one at alpha 0.5 over it.
    EXPECT_TRUE(near(video.at(frameAt(0.6), 80, 230), Rgb{64, 128, 0}, 25));
    EXPECT_TRUE(near(video.at(frameAt(0.7), 80, 230), kGreen));
    EXPECT_TRUE(near(video.at(frameAt(0.1), 80, 230), kRed)); // first page: no transition
}

TEST_F(RenderExport, TextOverAShortGraphicsClipKeepsTheTemplateLoop)
{
    // A 2 s graphics clip under a 4 s step: the text enters once at 0.5 s and stays; the
    // clip's own turn at 2 s must not hide it or play its entry again.
    ExportStepParams job = baseJob(4.0);
    const fs::path gfx = dir / "gfx2s.mp4";
    ASSERT_TRUE(solidClip(gfx, kW, kH, "black", 2.0));
    job.gfxClipPath = gfx.string();
    job.gfxLoopDurationSec = 10;
    TextInputSpec text = textBox();
    text.inTimeSec = 0.5;
    text.stayTimeSec = 3.0;
    text.fadeDurationSec = 0.5;
    text.animation = "fade";
    const std::string page = png("headline", 120, 60, "red").string();
    text.pngPaths = {page, page};
    job.textInputs = {text};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 40u);
    EXPECT_TRUE(near(video.at(frameAt(0.2), 80, 130), kBlack));
    for (double t : {1.0, 1.9, 2.1, 2.3, 2.5, 3.5})
        EXPECT_TRUE(near(video.at(frameAt(t), 80, 130), kRed)) << t;
}

TEST_F(RenderExport, TickerMovesAcrossItsBar)
{
    ExportStepParams job = baseJob(1.5);
    job.scrollPngPath = png("ticker", 40, 20, "white").string();
    job.scrollHeight = 20;
    job.scrollPosY = 0;
    job.scrollSpeed = 100;
    job.scrollBgColor = 0xFF0000FFu;

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 15u);
    const int row = kH - 10;
    // t = 0.5: x = 160 - 50 = 110; t = 1.0: x = 60.
    EXPECT_TRUE(near(video.at(frameAt(0.5), 130, row), kWhite));
    EXPECT_TRUE(near(video.at(frameAt(0.5), 100, row), kBlue));
    EXPECT_TRUE(near(video.at(frameAt(0.5), 155, row), kBlue));
    EXPECT_TRUE(near(video.at(frameAt(1.0), 80, row), kWhite));
    EXPECT_TRUE(near(video.at(frameAt(1.0), 50, row), kBlue));
    EXPECT_TRUE(near(video.at(frameAt(1.0), 110, row), kBlue));
    EXPECT_TRUE(near(video.at(frameAt(1.0), 80, row - 15), kBlack)); // above the bar
}

TEST_F(RenderExport, StickerModesDecideWhenEachShows)
{
    ExportStepParams job = baseJob(1.5);
    auto sticker = [&](const char* name, const char* colour, double posX, const char* mode) {
        StickerInputSpec s;
        s.path = png(name, 100, 100, colour).string();
        s.posX = posX;
        s.posY = 0.5;
        s.scale = 0.25; // 40 x 40
        s.displayMode = mode;
        s.inDelay = 0.5;
        s.stayTime = mode == std::string("loop") ? 0.3 : 0.5;
        s.repeatTime = 1.0;
        return s;
    };
    job.stickerInputs = {sticker("once", "red", 0.2, "once"), sticker("loop", "lime", 0.5, "loop"),
                         sticker("static", "blue", 0.8, "static")};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 15u);
    struct Expect {
        double t;
        bool once, loop;
    };
    for (const Expect& e : {Expect{0.2, false, true}, Expect{0.7, true, false}, Expect{1.1, false, true},
                            Expect{1.4, false, false}}) {
        const size_t f = frameAt(e.t);
        EXPECT_TRUE(near(video.at(f, 32, 142), e.once ? kRed : kBlack)) << e.t;
        EXPECT_TRUE(near(video.at(f, 80, 142), e.loop ? kGreen : kBlack)) << e.t;
        EXPECT_TRUE(near(video.at(f, 128, 142), kBlue)) << e.t;
    }
}

TEST_F(RenderExport, PartsOfOneClipShareADecoderAndEachShowsItsOwnTime)
{
    // Red for the first 4 s, blue after: a part cut at 4 s must open on blue.
    fs::path clip = dir / "two.mp4";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=4", "-f", "lavfi", "-i",
                                    "color=c=blue:s=64x48:r=10:d=4", "-filter_complex",
                                    "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-g", "40", "-pix_fmt", "yuv420p",
                                    clip.string()}));
    ExportStepParams job = baseJob(2.0);
    VideoFileSpec first = clipFile(clip, 1.0);
    VideoFileSpec second = first;
    second.splitStartSec = 4.0;
    second.watermark.enabled = true;
    second.watermark.pngPath = png("mark", 40, 40, "white").string();
    second.watermark.scale = 0.25; // 40 x 40 in the middle of the box
    second.watermark.opacity = 1.0;
    job.videoInputs = {canvasInput({first, second})};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 20u);
    for (size_t f = 0; f < 10; ++f) {
        EXPECT_TRUE(near(video.at(f, 20, 20), kRed)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 142), kRed)) << f; // no watermark on the first part
    }
    for (size_t f = 10; f < 20; ++f) {
        EXPECT_TRUE(near(video.at(f, 20, 20), kBlue)) << f;
        EXPECT_TRUE(near(video.at(f, 80, 142), kWhite)) << f;
    }
}

TEST_F(RenderExport, StudioCompositeKeysTheForegroundOverItsBackground)
{
    fs::path fg = dir / "fg.mp4"; // a green screen with a red square in the middle
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=lime:s=160x160:r=10:d=1", "-vf",
                                    "drawbox=x=40:y=40:w=80:h=80:color=red:t=fill", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", fg.string()}));
    ExportStepParams job = baseJob(1.0);
    VideoInputSpec in;
    in.width = kW;
    in.height = kH;
    in.studio.enabled = true;
    in.studio.bgPath = png("bg", kW, kH, "blue").string();
    in.studio.bgIsImage = true;
    in.studio.bgScale = 1.0;
    in.studio.fgPath = fg.string();
    in.studio.fgIsImage = false;
    in.studio.fgScale = 1.0; // 160 x 160 centred: rows 62..221
    in.studio.chromaEnabled = true;
    job.videoInputs = {in};

    auto video = exportAndDecode(job);
    ASSERT_EQ(video.frames.size(), 10u);
    for (size_t f : {size_t(0), size_t(9)}) {
        EXPECT_TRUE(near(video.at(f, 80, 142), kRed)) << f;   // the kept subject
        EXPECT_TRUE(near(video.at(f, 10, 142), kBlue)) << f;  // keyed green shows the background
        EXPECT_TRUE(near(video.at(f, 80, 20), kBlue)) << f;   // outside the foreground
    }
}

TEST_F(RenderExport, ADeviceGivenAsTheOutputIsRefusedAndLeftAlone)
{
    if (!fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ExportStepParams job = baseJob(1.0);
    job.outputPath = "/dev/full";
    job.textInputs.push_back(TextInputSpec{});
    RenderEngine engine;
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(engine.exportStep(job, nullptr, cancel, nullptr).empty());
    EXPECT_NE(engine.failureReason().find("not a plain file"), std::string::npos) << engine.failureReason();
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device given as the output is never replaced";
}

TEST_F(RenderExport, LiveStudioPreviewDrawsOnlyWhenAskedAtTheLastScrubTime)
{
    ExportStepParams job = baseJob(10.0);
    job.studioLive = true;
    RenderEngine engine;
    std::atomic<bool> stop{false};
    std::atomic<int> pictures{0};
    std::thread runner([&] {
        engine.previewStep(job, 30, [&](const uint8_t*, int, int) { ++pictures; }, stop);
    });
    auto waitFor = [&](auto pred) {
        for (int i = 0; i < 500 && !pred(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pred();
    };
    EXPECT_TRUE(waitFor([&] { return pictures.load() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(pictures.load(), 1) << "nothing new is drawn without an update";
    for (double scrub : {1.0, 2.0, 3.0}) {
        StudioPreviewUpdate u;
        u.scrubSec = scrub;
        engine.updateStudioPreview(u);
    }
    EXPECT_TRUE(waitFor([&] { return engine.previewTime() == 3.0; }));
    // The updates' picture is waited for (a loaded machine draws slowly); then no more come.
    EXPECT_TRUE(waitFor([&] { return pictures.load() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_GE(pictures.load(), 2);
    EXPECT_LE(pictures.load(), 3);
    const int settled = pictures.load();
    engine.requestPreviewGrab();
    EXPECT_TRUE(waitFor([&] { return pictures.load() > settled; }));
    stop.store(true);
    runner.join();
}

TEST_F(RenderExport, PreviewWithSoundFollowsTheAudioClockToTheEnd)
{
    fs::path tone = dir / "tone.wav";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", tone.string()}));
    setenv("TARNWICK_AUDIO_BACKEND", "null", 1); // the null clock: no device needed
    ExportStepParams job = baseJob(1.0);
    AudioSourceSpec sound;
    sound.path = tone.string();
    job.audioSources = {sound};
    RenderEngine engine;
    std::atomic<bool> stop{false};
    std::vector<double> times;
    const auto start = std::chrono::steady_clock::now();
    engine.previewStep(job, 15, [&](const uint8_t*, int, int) { times.push_back(engine.previewTime()); }, stop);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("TARNWICK_AUDIO_BACKEND");
    ASSERT_GE(times.size(), 5u);
    EXPECT_LE(times.size(), 20u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i], times[i - 1]);
    EXPECT_LT(times.back(), 1.0);
    EXPECT_GT(took, 0.8) << "paced by the sound clock, not run flat out";
    EXPECT_LT(took, 5.0);
}

TEST_F(RenderExport, TooShortJobAndCancelGiveNoResultAndNoFile)
{
    RenderEngine engine;
    std::atomic<bool> cancel{false};
    // The live-studio flag of a preview does not keep an export running.
    ExportStepParams live = baseJob(0.3);
    live.studioLive = true;
    live.outputPath = (dir / "live.mp4").string();
    EXPECT_FALSE(engine.exportStep(live, nullptr, cancel, nullptr).empty());
    EXPECT_EQ(rendertest::probe(live.outputPath).frames, 3);

    ExportStepParams tiny = baseJob(0.01);
    tiny.outputPath = (dir / "tiny.mp4").string();
    tiny.fps = 30;
    EXPECT_TRUE(engine.exportStep(tiny, nullptr, cancel, nullptr).empty());
    EXPECT_FALSE(fs::exists(tiny.outputPath));

    fs::path clip = dir / "long.mp4";
    ASSERT_TRUE(solidClip(clip, 64, 48, "red", 20.0, 10));
    ExportStepParams job = baseJob(20.0);
    job.videoInputs = {canvasInput({clipFile(clip, 20.0)})};
    double lastProgress = 0;
    auto progress = [&](double f) {
        lastProgress = f;
        if (f > 0.1)
            cancel.store(true);
    };
    EXPECT_TRUE(engine.exportStep(job, progress, cancel, nullptr).empty());
    EXPECT_GT(lastProgress, 0.1);
    EXPECT_LT(lastProgress, 0.5);
    EXPECT_FALSE(fs::exists(job.outputPath));
}

TEST_F(RenderExport, PreviewSeekDrawsOnePictureAtThatTime)
{
    ExportStepParams job = baseJob(2.0);
    TextInputSpec text;
    text.posX = 0;
    text.posY = 0;
    text.width = kW;
    text.height = kH;
    text.stayTimeSec = 1.0;
    text.animation = "none";
    text.pngPaths = {png("a", kW, kH, "red").string(), png("b", kW, kH, "blue").string()};
    job.textInputs = {text};
    job.previewSeekSec = 1.5;
    RenderEngine engine;
    std::atomic<bool> stop{false};
    int pictures = 0;
    Rgb centre;
    engine.previewStep(job, 15,
                       [&](const uint8_t* px, int w, int h) {
                           ++pictures;
                           EXPECT_EQ(w, kW);
                           EXPECT_EQ(h, kH);
                           const uint8_t* p = px + (static_cast<size_t>(h / 2) * w + w / 2) * 4;
                           centre = {p[0], p[1], p[2]};
                       },
                       stop);
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(near(centre, kBlue, 2));
    EXPECT_DOUBLE_EQ(engine.previewTime(), 1.5);
}

} // namespace

namespace {

// The 4:2:0 planes of every picture of a video file, as stored.
struct YuvFrames {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames;
    int y(size_t f, int x, int row) const { return frames[f][size_t(row) * width + x]; }
    int u(size_t f, int cx, int cy) const { return frames[f][size_t(width) * height + size_t(cy) * (width / 2) + cx]; }
    int v(size_t f, int cx, int cy) const
    {
        return frames[f][size_t(width) * height * 5 / 4 + size_t(cy) * (width / 2) + cx];
    }
};

YuvFrames decodeYuv(const fs::path& video, int w, int h)
{
    YuvFrames out{w, h, {}};
    const fs::path raw = video.string() + ".yuv";
    if (!rendertest::ffmpeg({"-i", video.string(), "-f", "rawvideo", "-pix_fmt", "yuv420p", raw.string()}))
        return out;
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> buf(size_t(w) * h * 3 / 2);
    while (in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size())))
        out.frames.push_back(buf);
    return out;
}

} // namespace

// The picture an export writes, checked on the stored planes at known places: layer
// geometry to the pixel, BT.601 limited-range levels, a half-transparent layer's blend,
// and the clip's chroma kept sharp at a colour edge (no blending into the neighbouring
// chroma sample). A change that makes the export faster must not move any of these.
// Pictures shown to the caller need the clip in the canvas, so with one every second
// frame the clip is drawn into the canvas, and in between the layers alone are drawn and
// laid over the clip's planes: both ways must give the same picture. A clip in either
// matrix comes out in the export's own (BT.601). Layers that are all pictures shown
// texel for pixel are composed without GL; one scaled layer more (away from the checked
// places) sends the same picture through the GL canvas.
struct ClipMatrix {
    const char* name;
    const char* scaleMatrix;
    const char* colorspace;
    bool scaledLayer = false;
};

class ExportPicture : public RenderExport, public ::testing::WithParamInterface<ClipMatrix> {};

TEST_P(ExportPicture, KeepsGeometryLevelsAndSharpChroma)
{
    constexpr int W = 320, H = 180;
    const fs::path clip = dir / "edge.mp4";
    ASSERT_TRUE(ffmpegMadeOnce({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=10:d=1,drawbox=x=160:w=160:h=180:c=blue:t=fill",
                                    "-vf", std::string("scale=out_color_matrix=") + GetParam().scaleMatrix + ":out_range=tv,format=yuv420p",
                                    "-c:v", "libx264", "-qp", "0", "-colorspace", GetParam().colorspace, "-color_range", "tv",
                                    clip.string()}));
    ExportStepParams job = baseJob(1.0);
    job.canvasWidth = W;
    job.canvasHeight = H;
    VideoInputSpec in;
    in.width = W;
    in.height = H;
    in.files = {clipFile(clip, 1.0)};
    job.videoInputs = {in};
    StickerInputSpec third; // white, rows 120..159, whole width
    third.path = png("third", W, 40, "white").string();
    third.scale = (W + 0.5) / W;
    third.posX = (W / 2 + 0.25) / W;
    third.posY = (140 + 0.25) / H;
    third.displayMode = "always";
    job.stickerInputs = {third};
    job.logoPath = png("logo", 40, 40, "lime").string(); // (270, 10) to (309, 49)
    job.logoScale = 40.5 / W;
    job.logoPosX = 290.25 / W;
    job.logoPosY = 30.25 / H;
    StickerInputSpec shade = third; // black at alpha 128, (20, 20) to (59, 39)
    shade.path = (dir / "shade.png").string();
    ASSERT_TRUE(ffmpegMadeOnce({"-f", "lavfi", "-i", "color=c=black@0.5:s=40x20,format=rgba", "-frames:v", "1",
                                    shade.path}));
    shade.scale = 40.5 / W;
    shade.posX = 40.25 / W;
    shade.posY = 30.25 / H;
    job.stickerInputs.push_back(shade);
    if (GetParam().scaledLayer) {
        StickerInputSpec dot = third; // 10 x 10 shown 20 x 20 around (200, 100)
        dot.path = png("dot", 10, 10, "yellow").string();
        dot.scale = 20.5 / W;
        dot.posX = 200.25 / W;
        dot.posY = 100.25 / H;
        job.stickerInputs.push_back(dot);
    }
    job.previewInterval = 2;

    RenderEngine engine;
    std::atomic<bool> cancel{false};
    int shown = 0;
    std::vector<uint8_t> last;
    auto picture = [&](const uint8_t* rgba, int w, int h) {
        ++shown;
        last.assign(rgba, rgba + size_t(w) * h * 4);
    };
    ASSERT_FALSE(engine.exportStep(job, nullptr, cancel, picture).empty()) << engine.failureReason();
    EXPECT_EQ(shown, 5);
    // The caller's picture (rows top first) shows the clip and the layers together.
    ASSERT_EQ(last.size(), size_t(W) * H * 4);
    auto rgbAt = [&](int x, int y) {
        const uint8_t* p = &last[(size_t(y) * W + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    auto near = [](std::vector<int> a, std::vector<int> b) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 6)
                return false;
        return true;
    };
    EXPECT_PRED2(near, rgbAt(80, 60), (std::vector<int>{255, 0, 0})) << "clip";
    EXPECT_PRED2(near, rgbAt(100, 140), (std::vector<int>{255, 255, 255})) << "third";
    EXPECT_PRED2(near, rgbAt(30, 25), (std::vector<int>{127, 0, 0})) << "shade";
    const YuvFrames out = decodeYuv(job.outputPath, W, H);
    ASSERT_EQ(out.frames.size(), 10u);

    struct Spot {
        const char* what;
        int x, y, luma;
    };
    const Spot spots[] = {
        {"red clip", 80, 60, 81},         {"blue clip", 240, 60, 41},
        {"row above the third", 100, 119, 81}, {"third's first row", 100, 120, 235},
        {"third's last row", 100, 159, 235},   {"row below the third", 100, 160, 81},
        {"logo's top-left", 270, 10, 145},     {"left of the logo", 269, 10, 41},
        {"logo's bottom-right", 309, 49, 145}, {"right of the logo", 310, 49, 41},
        {"below the logo", 309, 50, 41},
        {"half-black shade on red", 30, 25, 48}, {"left of the shade", 19, 25, 81},
    };
    for (size_t f = 0; f < out.frames.size(); ++f) {
        for (const Spot& s : spots)
            EXPECT_NEAR(out.y(f, s.x, s.y), s.luma, 3) << s.what << " in frame " << f;
        // The chroma samples on either side of the red|blue edge (column 160) keep the
        // clip's own values.
        EXPECT_NEAR(out.u(f, 79, 30), 90, 3) << "red side of the edge";
        EXPECT_NEAR(out.v(f, 79, 30), 240, 3) << "red side of the edge";
        EXPECT_NEAR(out.u(f, 80, 30), 240, 3) << "blue side of the edge";
        EXPECT_NEAR(out.v(f, 80, 30), 110, 3) << "blue side of the edge";
        EXPECT_NEAR(out.u(f, 50, 70), 128, 3) << "white third has no colour";
        EXPECT_NEAR(out.u(f, 15, 12), 109, 3) << "shade halves the red's colour";
        EXPECT_NEAR(out.v(f, 15, 12), 184, 3) << "shade halves the red's colour";
    }
}

INSTANTIATE_TEST_SUITE_P(ClipMatrices, ExportPicture,
                         ::testing::Values(ClipMatrix{"bt601", "bt601", "smpte170m"}, ClipMatrix{"bt709", "bt709", "bt709"},
                                           ClipMatrix{"bt601_gl", "bt601", "smpte170m", true}),
                         [](const ::testing::TestParamInfo<ClipMatrix>& info) { return std::string(info.param.name); });

// ---- Half-transparent layers over a clip against ffmpeg's overlay ------------------------

namespace {

// The PSNR of a file against another over all their pictures in RGB, as they are shown
// (planes outside RGB count as the colour they show), from the psnr filter's per-picture
// mean squared errors, or -1 when ffmpeg could not compare them.
double psnrOfFiles(const fs::path& ours, const fs::path& theirs, const fs::path& stats)
{
    if (!rendertest::ffmpeg({"-i", ours.string(), "-i", theirs.string(), "-lavfi",
                             "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=" + stats.string(), "-f",
                             "null", "-"}))
        return -1;
    std::ifstream in(stats);
    std::string line;
    double sum = 0;
    int n = 0;
    while (std::getline(in, line)) {
        const size_t at = line.find("mse_avg:");
        if (at == std::string::npos)
            continue;
        sum += std::atof(line.c_str() + at + 8);
        ++n;
    }
    if (n == 0)
        return -1;
    const double mse = sum / n;
    return mse <= 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

// A lower third of red at 70 % opacity and a logo ring at 75 % over a clip, laid over the
// clip's own planes, on the CPU canvas and on the GL canvas, with the clip tagged BT.709
// or untagged: the whole file matches the ffmpeg command that overlays the same pictures
// at the same places on the same clip in RGB. The clip's colours are turned round the
// hue circle and its lower rows hold a saturated cyan and green: colours whose red comes
// out below zero, which a blend done straight on the planes lets eat into the layer's red.
TEST_F(RenderExport, HalfTransparentLayersOverAClipMatchFfmpegOverlay)
{
    constexpr int W = 320, H = 180, fps = 25, bitrate = 2000000;
    constexpr double seconds = 1.6;
    // Rows 0..119 a test pattern turning once round the hue circle; rows 120..179 the
    // planes of a cyan (left) and a green (right) outside RGB.
    const std::string flat = "color=c=black:s=320x60:r=25:d=1.6,format=yuv420p,geq=lum='if(lt(X/SW,160),81,106)'"
                             ":cb='if(lt(X/SW,160),166,54)':cr='if(lt(X/SW,160),16,34)'";
    const std::string pattern = "testsrc2=s=160x60:r=25:d=1.6,hue=H=2*PI*t/1.6,scale=320:120:flags=neighbor,format=yuv420p";
    const fs::path third = dir / "third.png", ring = dir / "ring.png";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=0xFF0000@0.7:s=240x60,format=rgba", "-frames:v", "1",
                                    third.string()}));
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=0xE02020:s=60x60,format=rgba", "-vf",
                                    "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(between(hypot(floor(X/2)*2-28.5,floor(Y/2)*2-28.5),18,29),191,0)'",
                                    "-frames:v", "1", ring.string()}));
    const int thirdAlpha = [&] {
        const auto px = rendertest::firstPictureRgba(third, 240, 60);
        return px.empty() ? -1 : int(px[3]);
    }();
    ASSERT_GT(thirdAlpha, 170);
    // Places in whole pixels (even, as the command's 4:2:0 overlay puts them); a quarter
    // pixel above, so the engine's truncation lands on them.
    const int thirdX = 40, thirdY = 100, ringX = 250, ringY = 10;
    const auto at = [](int pixel, int side) { return (pixel + 0.25) / side; };

    struct Case {
        const char* name;
        bool cpu; // a cropped sticker is drawn by the shader: the whole step goes to GL
        bool tagged;
        // The clip at half size stretched over the canvas and a second clip scaled into a
        // box at (20, 20), 80 x 60: both scaled into the planes under the layers.
        bool scaled = false;
    };
    const fs::path box = dir / "box.mp4";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=40x30:r=25:d=1.6,gblur=sigma=1.5", "-vf",
                                    "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264", "-qp",
                                    "0", "-colorspace", "bt709", "-color_range", "tv", box.string()}));
    // Pictures of the clips and of the command's results, which the canvases share: decoded once.
    std::map<std::string, rendertest::DecodedVideo> decoded;
    const auto decodedOnce = [&decoded](const fs::path& video, int width, int height) -> const rendertest::DecodedVideo& {
        auto it = decoded.find(video.string());
        if (it == decoded.end())
            it = decoded.emplace(video.string(), rendertest::decodeAll(video, width, height)).first;
        return it->second;
    };
    for (const Case c : {Case{"CPU canvas, BT.709 clip", true, true}, Case{"GL canvas, BT.709 clip", false, true},
                         Case{"CPU canvas, untagged clip", true, false},
                         Case{"GL canvas, scaled BT.709 clip and a boxed one", false, true, true},
                         Case{"CPU canvas, scaled BT.709 clip and a boxed one", true, true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::string(c.tagged ? "709" : "none") + (c.scaled ? "_scaled" : "");
        const fs::path clip = dir / ("clip_" + tag + ".mp4");
        if (!fs::exists(clip)) {
            rendertest::Args args = {"-f", "lavfi", "-i", pattern, "-f", "lavfi", "-i", flat, "-filter_complex",
                                     c.scaled ? "[0:v][1:v]vstack,scale=160:90:flags=neighbor,gblur=sigma=1.5" : "[0:v][1:v]vstack",
                                     "-c:v", "libx264", "-preset", "veryfast", "-qp", "0"};
            if (c.tagged)
                args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                         "-color_range", "tv"});
            args.push_back(clip.string());
            ASSERT_TRUE(rendertest::ffmpeg(args));
        }
        const fs::path reference = dir / ("command_" + tag + ".mp4");
        // Scaled as the scale filter does by default (bicubic), on the planes.
        const std::string under = c.scaled ? "[0:v]scale=320:180:flags=bicubic[bg];[3:v]scale=80:60:flags=bicubic[box];"
                                             "[bg][box]overlay=20:20:shortest=1,format=gbrp[clip];"
                                           : "[0:v]format=gbrp[clip];";
        // The command's picture depends on the clip only: the CPU and the GL canvas share it.
        if (!fs::exists(reference)) {
            ASSERT_TRUE(rendertest::ffmpeg(
            {"-i", clip.string(), "-loop", "1", "-i", third.string(), "-loop", "1", "-i", ring.string(), "-i", box.string(),
             "-filter_complex",
             "sws_flags=neighbor;" + under + "[clip][1:v]overlay=" + std::to_string(thirdX) + ":" + std::to_string(thirdY)
                 + ":format=rgb:shortest=1[t];[t][2:v]overlay=" + std::to_string(ringX) + ":" + std::to_string(ringY)
                 + ":format=rgb:shortest=1,format=yuv420p[out]",
             "-map", "[out]", "-t", std::to_string(seconds), "-c:v", "libx264", "-preset", "fast", "-b:v",
             std::to_string(bitrate), "-g", std::to_string(fps), "-pix_fmt", "yuv420p", "-colorspace", "smpte170m",
             "-color_range", "tv", reference.string()}));
        }

        ExportStepParams job = baseJob(seconds);
        job.outputPath = (dir / (std::string(c.cpu ? "cpu_" : "gl_") + tag + ".mp4")).string();
        job.canvasWidth = W;
        job.canvasHeight = H;
        job.fps = fps;
        job.videoBitrate = bitrate;
        job.hwAccel = c.tagged ? 2 : 0;
        VideoInputSpec in;
        in.width = W;
        in.height = H;
        in.files = {clipFile(clip, seconds)};
        job.videoInputs = {in};
        if (c.scaled) {
            VideoInputSpec boxed;
            boxed.posX = boxed.posY = 20;
            boxed.width = 80;
            boxed.height = 60;
            boxed.files = {clipFile(box, seconds)};
            job.videoInputs.push_back(boxed);
        }
        StickerInputSpec s;
        s.path = third.string();
        s.posX = at(thirdX + 120, W);
        s.posY = at(thirdY + 30, H);
        s.scale = (240 + 0.5) / W;
        s.displayMode = "always";
        if (!c.cpu) {
            s.cropW = 240;
            s.cropH = 60;
        }
        job.stickerInputs = {s};
        job.logoPath = ring.string();
        job.logoScale = (60 + 0.5) / W;
        job.logoPosX = at(ringX + 30, W);
        job.logoPosY = at(ringY + 30, H);

        ::testing::internal::CaptureStderr();
        RenderEngine engine;
        std::atomic<bool> cancel{false};
        const auto result = engine.exportStep(job, nullptr, cancel, nullptr);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(result.empty()) << engine.failureReason();
        EXPECT_EQ(log.find("Layers composed on the CPU over the clip (no GL)") != std::string::npos, c.cpu) << log;
        const double psnr = psnrOfFiles(job.outputPath, reference, dir / "psnr.log");
        EXPECT_GE(psnr, 45.0);
        std::fprintf(stderr, "[%s] PSNR against the ffmpeg overlay in RGB: %.2f dB\n", c.name, psnr);

        // Over the cyan and the green, straight alpha on the colour the clip shows (as
        // ffmpeg reads it), to within two steps.
        const auto ours = rendertest::decodeAll(job.outputPath, W, H);
        const int half = c.scaled ? 2 : 1;
        const auto& shown = decodedOnce(clip, W / half, H / half);
        ASSERT_EQ(ours.frames.size(), shown.frames.size());
        const double a = thirdAlpha / 255.0;
        for (const auto& [x, y] : {std::pair{100, 150}, std::pair{220, 150}}) {
            const Rgb under = shown.at(10, x / half, y / half);
            const Rgb want{int(std::lround(255 * a + (1 - a) * under.r)), int(std::lround((1 - a) * under.g)),
                           int(std::lround((1 - a) * under.b))};
            EXPECT_TRUE(near(ours.at(10, x, y), want, 2)) << "at " << x << "," << y << " over (" << under.r << ","
                                                           << under.g << "," << under.b << ")";
        }
        const auto& theirs = decodedOnce(reference, W, H);
        EXPECT_TRUE(near(ours.at(10, 303, 40), theirs.at(10, 303, 40), 12)) << "on the ring";
    }
}
