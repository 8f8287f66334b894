/*
 * Encodes small clips with ffmpeg into a temporary directory and checks what the decoders make of
 * them: picture counts, time stamps, seeks, rotation, duration, colour and alpha. Sizes, rates and
 * lengths are chosen so that the expected values can be worked out by hand, for example 25
 * pictures from one second at 25 a second. The shared fixture drains a decoder through its RGBA or
 * its YUV call and returns the time stamps, which the tests compare with picture numbers.
 * Parameterised suites repeat the seek and pixel format checks, and the last test covers the
 * wrappers that choose a decoder themselves.
 */
#include "clip_maker.h"

#include "core/video/d3d11_zero_copy_decoder.h"
#include "core/video/ffmpeg_dec_wrapper.h"
#include "core/video/studio_auto_decoder.h"
#include "core/video/studio_prefetch_dec_wrapper.h"
#include "core/video/video_auto_decoder.h"
#include "core/video/video_decoder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using tarnwick::VideoDecoder;
using tarnwick::YuvColor;
using tarnwick::YuvMatrix;

namespace {

// Each test gets a fixture of its own and so its own directory, which lets clip names such as
// a.mp4 be used again without clashing.
class DecoderTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    std::string clip(const std::string& name) const { return (dir / name).string(); }

    // Decodes every remaining picture as RGBA; the time stamps in microseconds.
    static std::vector<int64_t> decodeAllRgba(VideoDecoder& d)
    {
        // Four bytes a pixel with no row padding, sized from the open decoder, so the clip must be
        // open before this is called.
        std::vector<uint8_t> rgba(static_cast<size_t>(d.width()) * d.height() * 4);
        std::vector<int64_t> pts;
        while (d.decodeFrameRgba(rgba.data()))
            pts.push_back(d.lastFramePtsUs());
        return pts;
    }

    // The YUV twin of decodeAllRgba: it reads only the time stamps and ignores the planes, so the
    // two lists can be compared directly.
    static std::vector<int64_t> decodeAllYuv(VideoDecoder& d)
    {
        std::vector<int64_t> pts;
        const uint8_t *y, *u, *v;
        int32_t ys, uvs;
        bool nv12;
        while (d.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12))
            pts.push_back(d.lastFramePtsUs());
        return pts;
    }
};

} // namespace

TEST_F(DecoderTest, OpenFailuresLeaveTheDecoderReusable)
{
    // One decoder object goes through both failures and then the good clip, so anything left over
    // from a failed open would show in the last one.
    VideoDecoder d;
    EXPECT_FALSE(d.open(clip("missing.mp4")));
    EXPECT_FALSE(d.isOpen());

    // A valid file that holds sound only: the container opens, and the failure has to come from
    // the search for a video stream.
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "sine=d=0.2", clip("sound.m4a")}));
    EXPECT_FALSE(d.open(clip("sound.m4a"))) << "no video stream";
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.lastFramePtsUs(), -1);

    ASSERT_TRUE(cliptest::testPattern(dir / "ok.mp4", "25", 0.2));
    EXPECT_TRUE(d.open(clip("ok.mp4")));
    EXPECT_TRUE(d.isOpen());
}

TEST_F(DecoderTest, DeliversEveryPictureIncludingTheLastHeldInTheCodec)
{
    ASSERT_TRUE(cliptest::testPattern(dir / "a.mp4", "25", 1.0));
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("a.mp4")));
    EXPECT_EQ(d.width(), 64);
    EXPECT_EQ(d.height(), 48);
    EXPECT_DOUBLE_EQ(d.fps(), 25.0);
    EXPECT_NEAR(d.durationSec(), 1.0, 0.05);
    EXPECT_EQ(d.rotationDeg(), 0);
    EXPECT_FALSE(d.usingHardware()) << "no VAAPI device on this machine";
    EXPECT_EQ(d.lastFramePtsUs(), -1);

    auto pts = decodeAllRgba(d);
    // Pictures 0 to 24 are 40,000 microseconds apart, so the last is at 24 * 40,000 = 960,000.
    // With B-frames the codec still holds pictures when the file runs out, and a decoder that did
    // not drain it would return fewer than 25.
    ASSERT_EQ(pts.size(), 25u);
    EXPECT_EQ(pts.front(), 0);
    EXPECT_EQ(pts.back(), 960000);
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end()));
    // Sorted order alone would let equal neighbours through, so repeats are looked for separately.
    EXPECT_EQ(std::adjacent_find(pts.begin(), pts.end()), pts.end()) << "no picture twice";

    // Past the end: false, and again false, until a seek.
    std::vector<uint8_t> rgba(64 * 48 * 4);
    EXPECT_FALSE(d.decodeFrameRgba(rgba.data()));
    EXPECT_FALSE(d.decodeFrameRgba(rgba.data()));
    // The seek has to clear the end state as well as the position. The last time stamp goes back
    // to -1 until another picture is decoded.
    ASSERT_TRUE(d.seek(0.0));
    EXPECT_EQ(d.lastFramePtsUs(), -1);
    auto again = decodeAllYuv(d);
    EXPECT_EQ(again, pts) << "the YUV path gives the same pictures";
}

namespace {

struct SeekCase {
    std::string name;
    double time;
};

class SeekTest : public DecoderTest, public ::testing::WithParamInterface<SeekCase> {};

} // namespace

// 29.97 frames a second with key frames every 10 pictures and B-frames: a seek lands on
// the first picture at or after the time.
TEST_P(SeekTest, NextPictureIsTheFirstAtOrAfterTheTime)
{
    // 1.5 s at 30000/1001 gives 45 pictures: number 44 is at 1.468 s, and number 45 would be at
    // 1.5015 s, past the end.
    ASSERT_TRUE(cliptest::testPattern(dir / "ntsc.mp4", "30000/1001", 1.5));
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("ntsc.mp4")));
    EXPECT_NEAR(d.fps(), 29.97, 0.001);

    const double frame = 1001.0 / 30000.0;
    std::vector<uint8_t> rgba(64 * 48 * 4);
    // Decoding one picture first means the seek starts from a decoder that already holds state,
    // not from a freshly opened one.
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data())); // somewhere in the middle first
    ASSERT_TRUE(d.seek(GetParam().time));
    EXPECT_EQ(d.lastFramePtsUs(), -1);
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));
    const double got = d.lastFramePtsUs() / 1e6;
    if (GetParam().time <= 0.0) {
        EXPECT_EQ(d.lastFramePtsUs(), 0);
    } else {
        // Stamps are whole microseconds, so the exact time may be cut: picture 10 is at
        // 333,666.67, and a stamp of 333,666 is still the right picture.
        EXPECT_GE(got, GetParam().time - 1e-6);
        // Less than one picture length later means no picture was passed over. For 0.5 s the
        // answer is picture 15 at 0.5005 s, since picture 14 is at 0.467 s.
        EXPECT_LT(got, GetParam().time + frame);
    }
    // Pictures go on in order from there up to the last one.
    const int64_t first = d.lastFramePtsUs();
    auto rest = decodeAllRgba(d);
    if (!rest.empty()) {
        EXPECT_GT(rest.front(), first);
    }
    // In the last_picture case nothing follows the seek, so the picture already decoded has to be
    // number 44 itself.
    EXPECT_NEAR((rest.empty() ? first : rest.back()) / 1e6, 44 * frame, 1e-3);
}

// The cases take the start, a time exactly on key picture 10, two times between pictures (1.3 s
// leads to picture 39 at 1.3013 s) and the very last picture.
INSTANTIATE_TEST_SUITE_P(Decoder, SeekTest,
                         ::testing::Values(SeekCase{"start", 0.0}, SeekCase{"key_frame", 10 * 1001.0 / 30000.0},
                                           SeekCase{"between_keys", 0.5}, SeekCase{"late", 1.3},
                                           SeekCase{"last_picture", 44 * 1001.0 / 30000.0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DecoderTest, SeekPastTheEndGivesNoPicture)
{
    ASSERT_TRUE(cliptest::testPattern(dir / "a.mp4", "25", 0.4));
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("a.mp4")));
    // A seek past the end succeeds; the missing picture shows only at the next decode. The clip's
    // ten pictures end at 360,000 microseconds.
    ASSERT_TRUE(d.seek(5.0));
    std::vector<uint8_t> rgba(64 * 48 * 4);
    EXPECT_FALSE(d.decodeFrameRgba(rgba.data()));
    // The decoder is still usable afterwards: 0.2 s is exactly picture 5, at 5 * 40,000 = 200,000.
    ASSERT_TRUE(d.seek(0.2));
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));
    EXPECT_EQ(d.lastFramePtsUs(), 200000);
}

// A decoder behind its clock skips to the next key frame without decoding on the way, or
// stays where it is when none comes soon enough.
TEST_F(DecoderTest, SeekToKeyFromLandsOnTheNextKeyFrameOrLeavesTheDecoderAlone)
{
    ASSERT_TRUE(cliptest::testPattern(dir / "ntsc.mp4", "30000/1001", 1.5));
    const double frame = 1001.0 / 30000.0;
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("ntsc.mp4")));
    std::vector<uint8_t> rgba(64 * 48 * 4);
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));

    // Key pictures 10 and 20 are at 0.334 s and 0.667 s, so the first one from 0.5 s on is picture
    // 20, well inside the 3 s allowed.
    ASSERT_TRUE(d.seekToKeyFrom(0.5, 3.0)) << "key frames every 10 pictures";
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));
    EXPECT_NEAR(d.lastFramePtsUs() / 1e6, 20 * frame, 1e-3);
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));
    EXPECT_NEAR(d.lastFramePtsUs() / 1e6, 21 * frame, 1e-3) << "and on in order";

    // The search reaches to 0.72 + 0.1 = 0.82 s, but picture 30 is at 1.001 s. The refusal must
    // not move the decoder, so picture 22 follows 21.
    EXPECT_FALSE(d.seekToKeyFrom(0.72, 0.1)) << "the next key frame (picture 30) is further";
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));
    EXPECT_NEAR(d.lastFramePtsUs() / 1e6, 22 * frame, 1e-3) << "left alone";

    // The last key picture is number 40 at 1.335 s, before 1.4 s. Reading to the end of the file
    // in search of another must not lose the pictures still to come.
    EXPECT_FALSE(d.seekToKeyFrom(1.4, 3.0)) << "no key frame after the last one";
    const auto rest = decodeAllRgba(d);
    ASSERT_FALSE(rest.empty());
    EXPECT_NEAR(rest.back() / 1e6, 44 * frame, 1e-3);
}

TEST_F(DecoderTest, RotationFromDisplayMatrixAndTag)
{
    // The mp4 muxer turns the tag into a display matrix of -90 degrees (a phone clip).
    ASSERT_TRUE(cliptest::testPattern(dir / "plain.mp4", "25", 0.2));
    // Stream copy changes only the metadata and leaves the pictures as they were, so the coded
    // size stays 64 x 48 and rotation is purely a reported value.
    ASSERT_TRUE(cliptest::ffmpeg({"-i", clip("plain.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=270",
                                  clip("phone.mp4")}));
    // Matroska keeps a plain "rotate" tag and no matrix.
    ASSERT_TRUE(cliptest::ffmpeg({"-i", clip("plain.mp4"), "-c", "copy", "-metadata:s:v:0", "ROTATE=-90",
                                  clip("tagged.mkv")}));
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("phone.mp4")));
    EXPECT_EQ(d.rotationDeg(), 90);
    EXPECT_EQ(d.width(), 64) << "coded size kept";
    EXPECT_EQ(d.height(), 48);
    ASSERT_TRUE(d.open(clip("tagged.mkv")));
    // The tag's -90 is brought into the range of a full turn: -90 + 360 = 270.
    EXPECT_EQ(d.rotationDeg(), 270);
    // Opening an unrotated clip with the same decoder shows that the 270 of the clip before is not
    // carried over.
    ASSERT_TRUE(d.open(clip("plain.mp4")));
    EXPECT_EQ(d.rotationDeg(), 0);
}

TEST_F(DecoderTest, DurationFromPacketsWhenTheFileGivesNone)
{
    // A raw H.264 stream gives neither a duration nor a frame count.
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=1", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-f", "h264", clip("raw.h264")}));
    for (const char* name : {"raw.h264"}) {
        VideoDecoder d;
        ASSERT_TRUE(d.open(clip(name))) << name;
        EXPECT_NEAR(d.durationSec(), 1.0, 0.05) << name;
        // Finding the duration takes a pass over the packets, so a decoder that did not go back to
        // the start would deliver fewer than 25 pictures.
        EXPECT_EQ(decodeAllRgba(d).size(), 25u) << name << ": the scan rewinds to the start";
    }
}

TEST_F(DecoderTest, PictureOfAnotherSizeMidStreamIsScaled)
{
    // Two raw streams back to back: 64 x 48, then 32 x 24.
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.2", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-f", "h264", clip("a.h264")}));
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=32x24:r=25:d=0.2", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-f", "h264", clip("b.h264")}));
    {
        // The inner scope closes the output, and so flushes it, before the decoder opens the
        // joined file.
        std::ofstream out(clip("ab.h264"), std::ios::binary);
        for (const char* part : {"a.h264", "b.h264"}) {
            std::ifstream in(clip(part), std::ios::binary);
            out << in.rdbuf();
        }
    }
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("ab.h264")));
    // Whichever size the stream information settled on, every picture comes out in it.
    ASSERT_TRUE(d.width() == 64 || d.width() == 32) << d.width();
    // Each part is 0.2 s at 25 a second, so 5 + 5 pictures are expected and none is lost at the
    // change of size.
    EXPECT_EQ(decodeAllRgba(d).size(), 10u);
    ASSERT_TRUE(d.seek(0.0));
    const uint8_t *y, *u, *v;
    int32_t ys, uvs;
    bool nv12;
    int count = 0;
    while (d.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12)) {
        // Rows may be padded, so the strides are only bounded from below: the full width for luma
        // and half of it for each chroma plane.
        EXPECT_GE(ys, d.width());
        EXPECT_GE(uvs, d.width() / 2);
        ++count;
    }
    EXPECT_EQ(count, 10);
}

namespace {

// One clip encoding together with the matrix and range the decoder must report for its planes.
struct FormatCase {
    std::string name;
    std::vector<std::string> encode; // output options
    std::string file;
    YuvColor color;                  // what the planes are reported as
};

class FormatTest : public DecoderTest, public ::testing::WithParamInterface<FormatCase> {};

// RGB of 8-bit Y'CbCr with the reported matrix and range.
void toRgb(int Y, int U, int V, const YuvColor& c, double rgb[3])
{
    // BT.601 weights are the default, replaced below for the other two matrices. The green weight
    // follows from them, since the three add up to 1.
    double kr = 0.299, kb = 0.114;
    if (c.matrix == YuvMatrix::Bt709)
        kr = 0.2126, kb = 0.0722;
    if (c.matrix == YuvMatrix::Bt2020)
        kr = 0.2627, kb = 0.0593;
    const double kg = 1 - kr - kb;
    // Limited luma runs from 16 to 235, so 16 becomes 0 and 235 becomes 1; limited chroma spans
    // 224 steps around 128. Full range uses all 255 steps for both.
    const double y = c.fullRange ? Y / 255.0 : (Y - 16) / 219.0;
    const double cb = c.fullRange ? (U - 128) / 255.0 : (U - 128) / 224.0;
    const double cr = c.fullRange ? (V - 128) / 255.0 : (V - 128) / 224.0;
    rgb[0] = 255 * (y + 2 * (1 - kr) * cr);
    // Green has no chroma plane of its own: it is luma less the shares of blue and red, divided by
    // the green weight.
    rgb[1] = 255 * (y - 2 * kb * (1 - kb) / kg * cb - 2 * kr * (1 - kr) / kg * cr);
    rgb[2] = 255 * (y + 2 * (1 - kb) * cb);
}

} // namespace

// A solid (200, 50, 50) clip in many pixel formats: the YUV planes are 8-bit 4:2:0 and,
// converted with the reported matrix and range, give the colour back; so does RGBA.
TEST_P(FormatTest, PlanesAre8Bit420AndKeepTheColour)
{
    const auto& c = GetParam();
    std::vector<std::string> args = {"-f", "lavfi", "-i", "color=c=0xC83232:s=64x48:r=25:d=0.2"};
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    args.push_back(clip(c.file));
    ASSERT_TRUE(cliptest::ffmpeg(args));

    VideoDecoder d;
    ASSERT_TRUE(d.open(clip(c.file)));
    const uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    int32_t ys = 0, uvs = 0;
    // Starts as true so that the check below proves the call wrote false, and was not just left
    // with the initial value.
    bool nv12 = true;
    ASSERT_TRUE(d.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12));
    EXPECT_FALSE(nv12);
    ASSERT_NE(v, nullptr);
    EXPECT_GE(ys, 64);
    EXPECT_GE(uvs, 32);
    EXPECT_EQ(d.yuvColor(), c.color) << "matrix " << int(d.yuvColor().matrix) << " full "
                                     << d.yuvColor().fullRange;
    // Centre of the picture; chroma planes are half size.
    const int Y = y[24 * ys + 32], U = u[12 * uvs + 16], V = v[12 * uvs + 16];
    // Also the last row and column of the chroma planes exist and hold the colour.
    EXPECT_NEAR(u[23 * uvs + 31], U, 3);
    // Converting with the reported colour ties the report to the planes: a right matrix with
    // wrongly scaled planes, or the reverse, misses the target.
    double rgb[3];
    toRgb(Y, U, V, d.yuvColor(), rgb);
    EXPECT_NEAR(rgb[0], 200, 8) << Y << "," << U << "," << V;
    EXPECT_NEAR(rgb[1], 50, 8);
    EXPECT_NEAR(rgb[2], 50, 8);

    std::vector<uint8_t> rgba(64 * 48 * 4);
    // This decodes the clip's second picture, which has the same colour as the first because the
    // whole clip is solid.
    ASSERT_TRUE(d.decodeFrameRgba(rgba.data()));
    const uint8_t* p = &rgba[(24 * 64 + 32) * 4];
    EXPECT_NEAR(p[0], 200, 8);
    EXPECT_NEAR(p[1], 50, 8);
    EXPECT_NEAR(p[2], 50, 8);
    EXPECT_EQ(p[3], 255);
}

// The list covers higher bit depth, denser chroma, tagged and full-range clips. RGB input must be
// converted and reported as full-range BT.601. In nv21 the chroma bytes are interleaved with V
// first, so swapped planes would turn the red clip blue.
INSTANTIATE_TEST_SUITE_P(
    Decoder, FormatTest,
    ::testing::Values(
        FormatCase{"yuv420p", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "a.mp4", {YuvMatrix::Bt601, false}},
        FormatCase{"yuv420p10", {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}, "a.mp4", {YuvMatrix::Bt601, false}},
        FormatCase{"yuv422p", {"-c:v", "libx264", "-pix_fmt", "yuv422p"}, "a.mp4", {YuvMatrix::Bt601, false}},
        FormatCase{"yuv422p10", {"-c:v", "libx264", "-pix_fmt", "yuv422p10le"}, "a.mp4", {YuvMatrix::Bt601, false}},
        FormatCase{"yuv444p", {"-c:v", "libx264", "-pix_fmt", "yuv444p"}, "a.mp4", {YuvMatrix::Bt601, false}},
        FormatCase{"bt709_tagged",
                   {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
                    "-color_trc", "bt709", "-vf", "scale=out_color_matrix=bt709"},
                   "a.mp4",
                   {YuvMatrix::Bt709, false}},
        FormatCase{"full_range_h264",
                   {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-color_range", "pc", "-vf", "scale=out_range=full"},
                   "a.mp4",
                   {YuvMatrix::Bt601, true}},
        FormatCase{"full_range_jpeg", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}, "a.avi", {YuvMatrix::Bt601, true}},
        FormatCase{"rgb_ffv1", {"-c:v", "ffv1", "-pix_fmt", "gbrp"}, "a.mkv", {YuvMatrix::Bt601, true}},
        FormatCase{"nv21_raw", {"-c:v", "rawvideo", "-pix_fmt", "nv21"}, "a.nut", {YuvMatrix::Bt601, false}}),
    [](const auto& info) { return info.param.name; });

TEST_F(DecoderTest, Vp9AlphaKeepsItsAlpha)
{
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:s=64x48:r=25:d=0.4,format=yuva420p",
                                  "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-deadline", "realtime",
                                  clip("alpha.webm")}));
    VideoDecoder d;
    ASSERT_TRUE(d.open(clip("alpha.webm")));
    std::vector<uint8_t> rgba(64 * 48 * 4);
    int count = 0;
    while (d.decodeFrameRgba(rgba.data())) {
        ++count;
        EXPECT_NEAR(rgba[(24 * 64 + 32) * 4 + 3], 128, 6);
        // Red stays above 200 at half alpha, so the colour is not multiplied by alpha, which would
        // have brought it down to about 128.
        EXPECT_GT(rgba[(24 * 64 + 32) * 4 + 0], 200);
    }
    EXPECT_EQ(count, 10);
    ASSERT_TRUE(d.seek(0.0));
    const uint8_t *y, *u, *v;
    int32_t ys, uvs;
    bool nv12;
    // The YUV planes have no place for alpha, but a clip that carries it must still decode this
    // way.
    EXPECT_TRUE(d.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12));
}

TEST_F(DecoderTest, AutomaticDecodersFallBackToTheCpu)
{
    ASSERT_TRUE(cliptest::testPattern(dir / "a.mp4", "25", 0.4));

    tarnwick::D3d11ZeroCopyDecoder gpu;
    EXPECT_FALSE(tarnwick::D3d11ZeroCopyDecoder::available());
    EXPECT_FALSE(gpu.open(clip("a.mp4")));
    EXPECT_FALSE(gpu.isOpen());
    uint32_t texture = 0;
    // Asking a decoder that never opened for a texture is refused and not an error the caller must
    // avoid.
    EXPECT_FALSE(gpu.frameOes(0.0, 0.0, false, &texture));

    tarnwick::VideoAutoDecoder exportDecoder;
    // Before any open the wrapper has no picture and no size: its time is -1 and its width 0.
    EXPECT_FALSE(exportDecoder.isOpen());
    EXPECT_EQ(exportDecoder.lastFramePts(), -1);
    EXPECT_EQ(exportDecoder.width(), 0);
    exportDecoder.setAllowZeroCopy(true);
    ASSERT_TRUE(exportDecoder.open(clip("a.mp4")));
    // Zero copy was allowed but cannot be had here, so the cast shows which decoder was chosen
    // instead. The count of 10 then proves that it delivers the whole clip.
    EXPECT_NE(dynamic_cast<tarnwick::FFmpegDecWrapper*>(exportDecoder.inner()), nullptr);
    EXPECT_FALSE(exportDecoder.supportsOES());
    std::vector<uint8_t> rgba(64 * 48 * 4);
    int count = 0;
    while (exportDecoder.decodeFrameRgba(rgba.data()))
        ++count;
    EXPECT_EQ(count, 10);

    tarnwick::StudioAutoDecoder studio;
    studio.setAllowZeroCopy(true);
    studio.setHwAccelOff(true);
    ASSERT_TRUE(studio.open(clip("a.mp4")));
    EXPECT_NE(dynamic_cast<tarnwick::StudioPrefetchDecWrapper*>(studio.inner()), nullptr);
    EXPECT_EQ(studio.width(), 64);
    const uint8_t *y, *u, *v;
    int32_t ys, uvs;
    bool nv12;
    count = 0;
    while (studio.decodeFrameYuv(&y, &u, &v, &ys, &uvs, &nv12))
        ++count;
    EXPECT_EQ(count, 10);
    // A failed open also lets go of the clip that was open before, so the decoder ends up closed
    // and not on the old file.
    EXPECT_FALSE(studio.open(clip("missing.mp4")));
    EXPECT_FALSE(studio.isOpen());
}
