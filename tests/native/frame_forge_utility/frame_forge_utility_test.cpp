// The frame_forge channel's conversion and utility jobs with the library's real bodies,
// driven through a method channel of the in-process embedding. Clips are made with
// ffmpeg at test time and the outputs read back with ffprobe / ffmpeg.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/convert/convert_engine.h"
#include "core/image/qoi_codec.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "../render/render_test_support.h"
#include "support/channel_client.h"
#include "support/test_paths.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::ChannelReply;
namespace fs = std::filesystem;

namespace {

// Everything written to standard error (by any thread) while it exists.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, not just the C stream, so output from other threads and from
    // libraries that write to it directly is caught as well.
    explicit StderrCapture(fs::path file) : file(std::move(file))
    {
        // Text still buffered belongs to the time before the capture and must go to the old target
        // first.
        std::fflush(stderr);
        saved = dup(2);
        // The parameter of the same name has been moved from, so the path is taken from the
        // member. Truncating drops the text of an earlier capture into the same file.
        const int fd = open(this->file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // Descriptor 2 now refers to the file by itself, and the extra one would leak.
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text()
    {
        // Ends the capture before reading, so that buffered text has reached the file. Anything
        // written to standard error after this call goes to the real target again.
        restore();
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    // Runs at most once per capture: text() and the destructor both call it, and whichever comes
    // second finds saved at -1 and returns.
    void restore()
    {
        if (saved < 0)
            return;
        // Has to happen while descriptor 2 still points at the file, or the last buffered lines
        // would end up on the real standard error.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    fs::path file;
    int saved = -1;
};

// A 64 x 64 clip whose picture k is flat grey of luma 16 + 5k (lossless H.264).
bool greyClip(const fs::path& path, int fps, int pictures)
{
    // With no loss in encoding, the grey level identifies the picture exactly. The luma must stay
    // inside 8 bits: the longest clip used here has 40 pictures and ends at 16 + 5 x 39 = 211.
    return rendertest::ffmpeg({"-f", "lavfi", "-i",
                               "color=c=black:s=64x64:r=" + std::to_string(fps) + ",geq=lum='16+5*N':cb=128:cr=128",
                               "-frames:v", std::to_string(pictures), "-c:v", "libx264", "-qp", "0",
                               "-pix_fmt", "yuv420p", path.string()});
}

// Index k of the grey picture that reads as full-range grey `g` (see greyClip).
int greyIndex(int g)
{
    // Undoes the widening of the luma range 16..235 to 0..255, then divides by the step of 5.
    // Picture 15 has luma 91, which reads as 87, and 87 x 219 / 255 / 5 = 14.9 rounds to 15.
    // Neighbouring pictures lie almost 6 levels apart, so an error of 2 levels still gives the
    // right index.
    return static_cast<int>(std::lround(g * 219.0 / 255.0 / 5.0));
}

// The luma of one pixel of every picture of a video.
std::vector<int> lumaAt(const fs::path& video, int width, int height, int x, int y)
{
    // Decodes into a raw file beside the video, one byte per pixel and no header, so width and
    // height must be the video's real size. If ffmpeg fails the list is empty, which the callers'
    // size checks report.
    const fs::path raw = video.string() + ".gray";
    std::vector<int> out;
    if (!rendertest::ffmpeg({"-i", video.string(), "-f", "rawvideo", "-pix_fmt", "gray", raw.string()}))
        return out;
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height);
    // A trailing piece shorter than a whole picture makes the read fail and is not counted.
    while (in.read(reinterpret_cast<char*>(picture.data()), static_cast<std::streamsize>(picture.size())))
        out.push_back(picture[static_cast<size_t>(y) * width + x]);
    return out;
}

int32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is made unsigned before the shift, so a top byte of 0x80 or more does not shift
    // into the sign bit of an int.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

double number(const EncodableMap& m, const char* key)
{
    // A missing key throws, which fails the test. Doubles and 32-bit integers are both accepted,
    // so the checks do not depend on which of the two a reply uses. Any other type gives -1.
    const EncodableValue& v = m.at(EncodableValue(key));
    if (const auto* d = v.getIf<double>())
        return *d;
    if (const auto* i = v.getIf<int32_t>())
        return *i;
    return -1;
}

class FrameForgeUtility : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameForgePluginRegisterWithRegistrar(
            embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        dir = tmp.path();
    }

    ChannelReply call(const std::string& method, EncodableValue args = {}, int ms = 60000)
    {
        return client.call(method, std::move(args), ms);
    }

    // A "convertClip" map: the clip fitted or stretched into the whole canvas.
    EncodableMap convertJob(const fs::path& clip, const fs::path& out, int w, int h, int fps,
                            double seconds, bool parallel, EncodableMap fileExtra = {})
    {
        EncodableMap file = encodableMap({{"path", EncodableValue(clip.string())}, {"scaleMode", EncodableValue("fit")}});
        // Merged last, so an extra entry such as rotation is added, and one with an existing key
        // replaces the default.
        for (auto& [k, v] : fileExtra)
            file[k] = v;
        // The box is rounded down to even sides while the canvas is passed on as given: 1081 x
        // 1921 gives a box of 1080 x 1920.
        EncodableMap input = encodableMap({{"posX", EncodableValue(0)},
                                    {"posY", EncodableValue(0)},
                                    {"width", EncodableValue(w & ~1)},
                                    {"height", EncodableValue(h & ~1)},
                                    {"files", EncodableValue(EncodableList{EncodableValue(file)})}});
        return encodableMap({{"outputPath", EncodableValue(out.string())},
                      {"canvasWidth", EncodableValue(w)},
                      {"canvasHeight", EncodableValue(h)},
                      {"fps", EncodableValue(fps)},
                      {"durationSec", EncodableValue(seconds)},
                      {"hwAccel", EncodableValue(2)},
                      {"parallelEncode", EncodableValue(parallel)},
                      {"videoInputs", EncodableValue(EncodableList{EncodableValue(input)})}});
    }

    // Forty numbered pictures at 60 fps, about 0.67 s. The clip is made at the first request and
    // reused within the test.
    fs::path grey60()
    {
        const fs::path clip = dir / "grey60.mp4";
        if (!fs::exists(clip)) {
            EXPECT_TRUE(greyClip(clip, 60, 40));
        }
        return clip;
    }

    // A white full-HD clip of 0.2 s, six pictures. A longer job outlasts it, and its last picture
    // is held. The file is looked up by name alone, so a different content would need a different
    // name.
    fs::path hd(const char* name = "hd.mp4")
    {
        const fs::path clip = dir / name;
        if (!fs::exists(clip)) {
            EXPECT_TRUE(rendertest::solidClip(clip, 1920, 1080, "white", 0.2, 30));
        }
        return clip;
    }

    // Declared in the order they depend on each other: the client needs the embedding's messenger
    // when it is built. They are destroyed in reverse, with the temporary folder last.
    testsupport::TempDir tmp;
    fs::path dir;
    engine_qt::Embedding embedding;
    testsupport::ChannelClient client{embedding.messenger(), tarnwick::kFrameForgeChannel};
};

// ---- convertClip ------------------------------------------------------------------

class ConvertModes : public FrameForgeUtility, public ::testing::WithParamInterface<bool> {};

TEST_P(ConvertModes, OddCanvasGivesEvenOutputWithThePlannedFrameCount)
{
    const fs::path out = dir / "tall.mp4";
    // Half a second at 30 fps plans 15 frames, although the clip has just six pictures. The length
    // of the output follows the job, not the source.
    ChannelReply r = call("convertClip", EncodableValue(convertJob(hd(), out, 1081, 1921, 30, 0.5, GetParam())));
    ASSERT_TRUE(r.ok) << r.code << " " << r.message;
    const auto& values = r.value.get<EncodableMap>();
    EXPECT_EQ(number(values, "width"), 1080);
    EXPECT_EQ(number(values, "height"), 1920);
    EXPECT_EQ(number(values, "totalFrames"), 15);
    const rendertest::Probe p = rendertest::probe(out);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.pixFmt, "yuv420p");
    EXPECT_EQ(p.width, 1080);
    EXPECT_EQ(p.height, 1920);
    EXPECT_EQ(p.frames, 15);
}

// Output frame i shows the picture nearest to its time; the last one is held.
TEST_P(ConvertModes, PicturesAreChosenByTimeDroppedRepeatedAndHeld)
{
    // 60 fps into 30: every second picture; the clip (40 pictures) ends at frame 20.
    const fs::path out = dir / "from60.mp4";
    ASSERT_TRUE(call("convertClip", EncodableValue(convertJob(grey60(), out, 64, 64, 30, 1.0, GetParam()))).ok);
    std::vector<int> luma = lumaAt(out, 64, 64, 32, 32);
    ASSERT_EQ(luma.size(), 30u);
    // Frame 19 shows picture 38. Frame 20 would need picture 40, but the last one is 39, and it
    // stays up to frame 29.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(greyIndex(luma[i]), std::min(2 * i, 39)) << "frame " << i;

    // 24 fps into 30: pictures repeat.
    const fs::path clip24 = dir / "grey24.mp4";
    ASSERT_TRUE(greyClip(clip24, 24, 24));
    const fs::path out24 = dir / "from24.mp4";
    ASSERT_TRUE(call("convertClip", EncodableValue(convertJob(clip24, out24, 64, 64, 30, 0.5, GetParam()))).ok);
    luma = lumaAt(out24, 64, 64, 32, 32);
    ASSERT_EQ(luma.size(), 15u);
    // Each output frame moves on by 0.8 of a picture: frames 1, 2 and 3 fall at 0.8, 1.6 and 2.4
    // and show pictures 1, 2 and 2. No position lands exactly halfway between two pictures, so the
    // expected value does not hang on how ties are rounded.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(greyIndex(luma[i]), std::lround(i * 24.0 / 30.0)) << "frame " << i;

    // Starting at 0.25 s starts at picture 15.
    const fs::path split = dir / "split.mp4";
    // 0.25 s x 60 fps = picture 15. The six frames then take every second picture up to 25, well
    // before the clip ends.
    EncodableMap job = convertJob(grey60(), split, 64, 64, 30, 0.2, GetParam(),
                                  encodableMap({{"splitStartSec", EncodableValue(0.25)}}));
    ASSERT_TRUE(call("convertClip", EncodableValue(job)).ok);
    luma = lumaAt(split, 64, 64, 32, 32);
    ASSERT_EQ(luma.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(greyIndex(luma[i]), 15 + 2 * i) << "frame " << i;
}

TEST_P(ConvertModes, TurnedClipIsFittedByItsTurnedSize)
{
    const fs::path out = dir / "turned.mp4";
    EncodableMap job = convertJob(hd(), out, 1920, 1080, 30, 0.1, GetParam(),
                                  encodableMap({{"rotation", EncodableValue(90)}}));
    ASSERT_TRUE(call("convertClip", EncodableValue(job)).ok);
    const rendertest::DecodedVideo video = rendertest::decodeAll(out, 1920, 1080);
    ASSERT_EQ(video.frames.size(), 3u);
    // 1080 x 1920 fitted into 1920 x 1080: 607 x 1080 at x 656, black bars around it.
    for (int y : {4, 540, 1075}) {
        // The picture covers columns 656 to 1262. The samples at 650 and 1270 lie just outside and
        // those at 662 and 1256 just inside, which leaves a few pixels for blurred edges.
        for (auto [x, bright] : {std::pair{10, false}, {650, false}, {662, true}, {960, true}, {1256, true},
                                 {1270, false}, {1910, false}}) {
            const rendertest::Rgb c = video.at(2, x, y);
            // Two checks with a gap between their limits, so a half-bright pixel fails whichever
            // side was expected.
            EXPECT_EQ(c.g > 200, bright) << "x " << x << " y " << y << " g " << c.g;
            EXPECT_EQ(c.g < 30, !bright) << "x " << x << " y " << y << " g " << c.g;
        }
    }
}

TEST_P(ConvertModes, FailuresAnswerConvertFailedAndLeaveNoFile)
{
    // Each case spoils one thing. 0.01 s at 30 fps is 0.3 of a frame, which comes to 0 frames; the
    // other job has a valid length but no input.
    struct Case {
        const char* name;
        int fps;
        double seconds;
        bool withInput;
        const char* log;
    } const cases[] = {
        {"no frames", 30, 0.01, true, "[ConvertEngine] bad geometry W=64 H=64 frames=0"},
        {"no video input", 30, 1.0, false, "[ConvertEngine] no video input \xE2\x80\x94 nothing to convert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "never.mp4";
        EncodableMap job = convertJob(grey60(), out, 64, 64, c.fps, c.seconds, GetParam());
        if (!c.withInput)
            job.erase(EncodableValue("videoInputs"));
        // A fresh capture for each case, starting just before the call. It truncates the file, so
        // the message of the first case cannot satisfy the second.
        StderrCapture log(dir / "stderr.txt");
        ChannelReply r = call("convertClip", EncodableValue(job));
        EXPECT_EQ(r.code, "CONVERT_FAILED");
        EXPECT_EQ(r.message, "Native convert failed or was cancelled");
        // The reply's code and message are the same for both cases, so the log line is what tells
        // which check stopped the job.
        EXPECT_NE(log.text().find(c.log), std::string::npos) << c.log;
        EXPECT_FALSE(fs::exists(out));
    }

    // A write that fails (a full device) fails the run; the device itself stays.
    ChannelReply full = call("convertClip", EncodableValue(convertJob(grey60(), "/dev/full", 64, 64, 30, 0.5, GetParam())));
    EXPECT_EQ(full.code, "CONVERT_FAILED");
    EXPECT_TRUE(fs::exists("/dev/full"));
    // A clip that cannot be opened.
    ChannelReply missing = call("convertClip", EncodableValue(convertJob(dir / "absent.mp4", dir / "m.mp4", 64, 64, 30, 0.5, GetParam())));
    EXPECT_EQ(missing.code, "CONVERT_FAILED");
    EXPECT_FALSE(fs::exists(dir / "m.mp4"));
}

TEST_P(ConvertModes, CancelMidRunAnswersConvertFailedAndRemovesTheOutput)
{
    const fs::path out = dir / "cancelled.mp4";
    // 1800 frames of output, so the job is still running when the cancel arrives.
    auto pending = client.send("convertClip", EncodableValue(convertJob(hd(), out, 640, 360, 30, 60.0, GetParam())));
    auto progress = [&] {
        ChannelReply r = call("getProgress");
        const double* d = r.value.getIf<double>();
        return d ? *d : -1.0;
    };
    // Waits until about 18 frames are done, so that the output has been started and there is
    // something to clean up. If the job ends early the loop stops too, and the next line reports
    // it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return progress() > 0.01 || pending->done; }, 60000));
    ASSERT_FALSE(pending->done);
    EXPECT_TRUE(call("cancel").ok);
    // The cancel's own reply does not mean that the run is over. The file is looked for once the
    // conversion itself has answered.
    ASSERT_TRUE(testsupport::spinUntil([&] { return pending->done; }, 60000));
    EXPECT_EQ(pending->code, "CONVERT_FAILED");
    EXPECT_FALSE(fs::exists(out)) << "a cancelled conversion leaves no file";
}

// Runs each test of the group twice, with parallelEncode on and off, so both ways of encoding must
// give the same results.
INSTANTIATE_TEST_SUITE_P(Modes, ConvertModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Parallel" : "Sequential"; });

TEST_F(FrameForgeUtility, SoftwareDecodingWithANamedHardwareEncoderEncodesWithLibx264)
{
    const fs::path out = dir / "sw.mp4";
    EncodableMap job = convertJob(grey60(), out, 64, 64, 30, 0.2, true);
    // Names an encoder that conflicts with the job's hwAccel setting. The call must still succeed,
    // and the file itself shows which encoder was used.
    job[EncodableValue("videoEncoder")] = EncodableValue("h264_nvenc");
    ASSERT_TRUE(call("convertClip", EncodableValue(job)).ok);
    // libx264 signs its stream with its settings.
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(bytes.find("x264 - core"), std::string::npos);
}

TEST(ConvertEngineGeometry, FitRectCentresTheSourceAspect)
{
    using R = tarnwick::ConvertEngine::Rect;
    // Fractions are cut off, in the size and then in the offset. In the first row the width is
    // 1080 x 1080 / 1920 = 607.5, so 607, and x is (1920 - 607) / 2 = 656.5, so 656. In the second
    // the height is 405 and y is (1280 - 405) / 2 = 437.5, so 437. The third shows that the box's
    // own offset is kept. A source side of 0 has no aspect to fit, and the whole box comes back.
    struct Case {
        int x, y, w, h, sw, sh;
        bool fit;
        R want;
    } const cases[] = {
        {0, 0, 1920, 1080, 1080, 1920, true, {656, 0, 607, 1080}},  // pillarbox
        {0, 0, 720, 1280, 1920, 1080, true, {0, 437, 720, 405}},    // letterbox
        {10, 20, 100, 50, 200, 100, true, {10, 20, 100, 50}},       // same aspect
        {0, 0, 100, 100, 0, 50, true, {0, 0, 100, 100}},            // no source size
        {0, 0, 1920, 1080, 1080, 1920, false, {0, 0, 1920, 1080}},  // stretch
    };
    for (const Case& c : cases)
        EXPECT_EQ(tarnwick::ConvertEngine::fitRect(c.x, c.y, c.w, c.h, c.sw, c.sh, c.fit), c.want)
            << c.w << "x" << c.h << " from " << c.sw << "x" << c.sh;
}

// ---- Pictures ---------------------------------------------------------------------

TEST_F(FrameForgeUtility, ExtractFrameGivesTheFirstPictureAndNamesTheDecodeModeOnFailure)
{
    // 0.005 s lies within the first picture, which lasts 1/60 s, about 0.017.
    ChannelReply r = call("extractFrame", EncodableValue(encodableMap({{"videoPath", EncodableValue(grey60().string())},
                                                         {"timeSec", EncodableValue(0.005)},
                                                         {"forceSoftware", EncodableValue(1)}})));
    ASSERT_TRUE(r.ok) << r.code << " " << r.message;
    const auto& m = r.value.get<EncodableMap>();
    EXPECT_EQ(m.at(EncodableValue("width")), EncodableValue(64));
    EXPECT_EQ(m.at(EncodableValue("height")), EncodableValue(64));
    EXPECT_EQ(m.at(EncodableValue("rotation")), EncodableValue(0));
    // 40 pictures at 60 fps last 0.667 s. The tolerance is a little more than one picture.
    EXPECT_NEAR(m.at(EncodableValue("duration")).get<double>(), 40 / 60.0, 0.02);
    EXPECT_EQ(m.at(EncodableValue("sampleAspect")), EncodableValue(1.0));
    const auto& rgba = m.at(EncodableValue("rgba")).get<std::vector<uint8_t>>();
    ASSERT_EQ(rgba.size(), 64u * 64 * 4);
    EXPECT_LE(rgba[0], 2) << "picture 0 is black (picture 1 would read about 6)";

    // The same missing file is tried in both modes. The error differs just in its ending, which
    // tells a caller which mode was in use.
    for (auto [force, suffix] : {std::pair{1, " [software decode]"}, {0, " [hardware decode]"}}) {
        ChannelReply missing = call("extractFrame", EncodableValue(encodableMap({{"videoPath", EncodableValue((dir / "no.mp4").string())},
                                                                   {"forceSoftware", EncodableValue(force)}})));
        EXPECT_EQ(missing.code, "OPEN_FAIL");
        // The bytes E2 80 94 are a dash in UTF-8. The space after them is needed: a hex escape
        // takes in all hex digits that follow, so the "dec" of "decoder" would otherwise become
        // part of it.
        EXPECT_EQ(missing.message, std::string("file open failed \xE2\x80\x94 decoder could not read the file "
                                               "(path, permission, or unsupported codec)") + suffix);
    }
}

TEST_F(FrameForgeUtility, ExtractFramesScalesByTheLargerSideAndReadsOnFromTimeZero)
{
    const fs::path tiny = dir / "tiny.mkv";
    // Square pixels (the scale alone would keep the 1:1 picture by 1:3 pixels).
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=4x4:r=10:d=0.3,format=rgb24,scale=3:1:flags=neighbor,setsar=1", "-c:v", "ffv1",
                                    "-pix_fmt", "rgb24", tiny.string()}));
    // A PAL frame of 16:15 pixels comes out at the 4:3 it is seen at.
    const fs::path pal = dir / "pal.mp4";
    // 720 pixels of shape 16:15 are as wide as 768 square ones, and 768 x 576 is 4:3. With the
    // larger side at 256 the height becomes 192, not the 205 that the stored size would give.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=720x576:r=25:d=0.2,setsar=16/15", "-pix_fmt", "yuv420p",
                                    pal.string()}));
    // The larger side is brought down to maxSide and the other follows: 1920 x 1080 at 256 gives
    // 256 x 144. The 3 x 1 clip with a limit of 1 still comes out as 2 x 2, so no side shrinks to
    // nothing. A maxSide of 0 keeps the clip's own size.
    struct Case {
        fs::path clip;
        int maxSide;
        std::vector<double> times;
        int count, w, h;
    } const cases[] = {
        {hd(), 256, {0.1}, 1, 256, 144},
        {tiny, 1, {0}, 1, 2, 2},
        {pal, 256, {0}, 1, 256, 192},
        {grey60(), 0, {0, 0, 0}, 3, 64, 64},
    };
    // Overwritten by each case, so after the loop it holds the answer of the last one. The grey
    // clip with its three times must therefore stay at the end of the table.
    std::vector<uint8_t> firstThree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.filename().string());
        ChannelReply r = call("extractFrames", EncodableValue(encodableMap({{"videoPath", EncodableValue(c.clip.string())},
                                                              {"times", EncodableValue(c.times)},
                                                              {"maxSide", EncodableValue(c.maxSide)}})));
        ASSERT_TRUE(r.ok) << r.code << " " << r.message;
        const auto& bytes = r.value.get<std::vector<uint8_t>>();
        // The header is three 32-bit numbers: count, width and height. Its presence is asserted
        // before they are read.
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(le32(bytes, 0), c.count);
        EXPECT_EQ(le32(bytes, 4), c.w);
        EXPECT_EQ(le32(bytes, 8), c.h);
        // All pictures follow the header without gaps. For the grey clip that is 12 + 3 x 64 x 64
        // x 4 = 49164 bytes.
        EXPECT_EQ(bytes.size(), 12u + size_t(c.count) * c.w * c.h * 4);
        firstThree = bytes;
    }
    // Times 0, 0, 0 read on: pictures 0, 1 and 2 (grey levels 0, ~6, ~12).
    const size_t picture = 64 * 64 * 4;
    // Reads the first red byte of each picture. Picture 2 is 10 luma steps above black: 10 x 255 /
    // 219 = 11.6. The tolerance of 2 is less than half the distance between two pictures, so a
    // repeated or skipped one is noticed.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(firstThree[12 + k * picture], k * 5 * 255 / 219.0, 2) << "picture " << k;

    // A list is given, but it holds no number. That is answered like a missing list instead of
    // being read as time 0.
    ChannelReply none = call("extractFrames", EncodableValue(encodableMap({{"videoPath", EncodableValue(grey60().string())},
                                                             {"times", EncodableValue(EncodableList{EncodableValue("x")})}})));
    EXPECT_EQ(none.code, "INVALID");
    EXPECT_EQ(none.message, "no times");
}

TEST_F(FrameForgeUtility, ProcessChromaFrameKeysTheGreenHalf)
{
    const fs::path png = dir / "keyed.png";
    // Two squares side by side make a picture 4 wide and 2 high: columns 0 and 1 are the key
    // colour, 2 and 3 are red.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "color=c=0x00FF00:s=2x2", "-f", "lavfi", "-i",
                                    "color=c=0xFF0000:s=2x2", "-filter_complex", "[0][1]hstack", "-frames:v", "1",
                                    png.string()}));
    ChannelReply r = call("processChromaFrame", EncodableValue(encodableMap({{"imagePath", EncodableValue(png.string())},
                                                               {"chromaColor", EncodableValue(int64_t(0xFF00FF00))}})));
    ASSERT_TRUE(r.ok) << r.code;
    const auto& bytes = r.value.get<std::vector<uint8_t>>();
    ASSERT_EQ(bytes.size(), 8u + 4 * 2 * 4);
    EXPECT_EQ(le32(bytes, 0), 4);
    EXPECT_EQ(le32(bytes, 4), 2);
    // Looks at the alpha bytes of the first row, behind the 8-byte header: 0 where the key colour
    // was, 255 where the red must stay solid.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(bytes[8 + x * 4 + 3], x < 2 ? 0 : 255) << "x " << x;

    // A path that does not exist and a call without any path get the same answer.
    for (const EncodableMap& args : {encodableMap({{"imagePath", EncodableValue((dir / "none.png").string())}}), EncodableMap{}}) {
        ChannelReply bad = call("processChromaFrame", EncodableValue(args));
        EXPECT_EQ(bad.code, "LOAD_FAIL");
        EXPECT_EQ(bad.message, "Cannot load image");
    }
}

TEST_F(FrameForgeUtility, ConvertToQoiReplacesEightBitPngsAndKeepsTheOthers)
{
    const fs::path folder = dir / "pictures";
    fs::create_directories(folder);
    // The reference is made outside the folder to be converted, because the conversion removes the
    // PNG it replaces and the pixels are compared later.
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=40x30,format=rgba", "-frames:v", "1",
                                    (dir / "a_reference.png").string()}));
    fs::copy_file(dir / "a_reference.png", folder / "a.png");
    // The upper-case extension checks that the match ignores case.
    ASSERT_TRUE(rendertest::solidPng(folder / "b.PNG", 8, 8, "blue"));
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the conversion starts.
    std::ofstream(folder / "broken.png") << "not a picture";
    ASSERT_TRUE(rendertest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=16x16", "-frames:v", "1", "-pix_fmt", "rgb48be",
                                    (folder / "deep.png").string()}));
    std::ofstream(folder / "notes.txt") << "left alone";

    ChannelReply r = call("convertToQoi", EncodableValue(encodableMap({{"directory", EncodableValue(folder.string())}})));
    ASSERT_TRUE(r.ok) << r.code;
    const auto& m = r.value.get<EncodableMap>();
    // a.png and b.PNG are converted; the broken and the 16-bit picture count as failed. The text
    // file appears in neither number.
    EXPECT_EQ(m.at(EncodableValue("converted")), EncodableValue(2));
    EXPECT_EQ(m.at(EncodableValue("failed")), EncodableValue(2));
    EXPECT_FALSE(fs::exists(folder / "a.png"));
    EXPECT_FALSE(fs::exists(folder / "b.PNG"));
    EXPECT_TRUE(fs::exists(folder / "b.qoi"));
    EXPECT_TRUE(fs::exists(folder / "broken.png"));
    EXPECT_TRUE(fs::exists(folder / "deep.png")) << "a 16-bit original is never replaced by an 8-bit copy";
    EXPECT_FALSE(fs::exists(folder / "deep.qoi"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));

    // The QOI holds exactly the PNG's pixels.
    int w = 0, h = 0, n = 0;
    // Asks for four channels whatever the file holds, to match the four that the QOI decoder is
    // asked for below. The file's own channel count goes to n.
    stbi_uc* png = stbi_load((dir / "a_reference.png").c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(png);
    std::ifstream in(folder / "a.qoi", std::ios::binary);
    std::vector<char> qoi((std::istreambuf_iterator<char>(in)), {});
    tarnwick::QoiDesc desc;
    uint8_t* decoded = tarnwick::qoiDecode(qoi.data(), int(qoi.size()), &desc, 4);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(int(desc.width), w);
    EXPECT_EQ(int(desc.height), h);
    EXPECT_EQ(std::memcmp(decoded, png, size_t(w) * h * 4), 0);
    // The two buffers come from different libraries, so each is released in its own way.
    std::free(decoded);
    stbi_image_free(png);

    // An empty folder name and an argument that is not a map are both turned down before any
    // folder is searched.
    for (const EncodableValue& args : {EncodableValue(encodableMap({{"directory", EncodableValue("")}})), EncodableValue(1)}) {
        ChannelReply bad = call("convertToQoi", args);
        EXPECT_EQ(bad.code, "INVALID_ARGS");
    }
}

// ---- Sound, probe and self-tests ----------------------------------------------------

TEST_F(FrameForgeUtility, MixAudioWithoutSourcesAnswersTheMixersFalse)
{
    const fs::path out = dir / "mix.m4a";
    ChannelReply r = call("mixAudio", EncodableValue(encodableMap({{"outputPath", EncodableValue(out.string())},
                                                     {"durationSec", EncodableValue(1.0)}})));
    ASSERT_TRUE(r.ok) << "a failed mix is a success reply";
    // The call succeeds and the value carries the outcome, so a caller has to look at the value:
    // ok alone does not mean that a mix was written.
    EXPECT_EQ(r.value, EncodableValue(false));
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(FrameForgeUtility, ProbeAndSelfTestsOnThisMachine)
{
    // No display-class PCI device and no hardware encoder here.
    ChannelReply hw = call("detectHardware");
    ASSERT_TRUE(hw.ok);
    const auto& m = hw.value.get<EncodableMap>();
    EXPECT_EQ(m.at(EncodableValue("adapters")), EncodableValue(EncodableList{}));
    EXPECT_EQ(m.at(EncodableValue("encoders")), EncodableValue(EncodableList{}));

    ChannelReply gl = call("testGL");
    ASSERT_TRUE(gl.ok) << gl.code;
    const auto& g = gl.value.get<EncodableMap>();
    EXPECT_EQ(g.at(EncodableValue("pixelTestOk")), EncodableValue(true));
    // The test pixel must come back as opaque red, checked channel by channel, so swapped red and
    // blue would show up.
    for (auto [key, want] : {std::pair{"r", 255}, {"g", 0}, {"b", 0}, {"a", 255}})
        EXPECT_EQ(g.at(EncodableValue(key)), EncodableValue(want)) << key;

    const fs::path out = dir / "selftest.mp4";
    ChannelReply enc = call("testEncode", EncodableValue(encodableMap({{"outputPath", EncodableValue(out.string())}})));
    ASSERT_TRUE(enc.ok) << enc.code;
    const auto& e = enc.value.get<EncodableMap>();
    EXPECT_EQ(e.at(EncodableValue("encoder")), EncodableValue("libx264"));
    EXPECT_EQ(e.at(EncodableValue("frames")), EncodableValue(90));
    // The reported frame count is checked against the file itself, so a run that counts frames
    // without writing them does not pass.
    EXPECT_EQ(rendertest::probe(out).frames, 90);

    // A plain number instead of a map holds no path, and is refused with a message naming what is
    // missing.
    ChannelReply noPath = call("testEncode", EncodableValue(1));
    EXPECT_EQ(noPath.code, "INVALID_ARGS");
    EXPECT_EQ(noPath.message, "outputPath required");
}

} // namespace
