/*
 * Checks the QOI encoder and decoder against each other, against bytes worked out by hand and
 * against FFmpeg. Generated pixels are encoded, decoded and compared byte for byte, with the
 * channel count also converted both ways. Damaged headers and impossible descriptions must give
 * null, or 0 when writing a file. The buffers that the codec returns belong to the caller and are
 * released with free().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "../core_encode/media_process.h"
#include "core/image/file_bytes.h"
#include "core/image/qoi_codec.h"
#include "support/test_paths.h"

using tarnwick::QoiDesc;
using tarnwick::qoiDecode;
using tarnwick::qoiEncode;

namespace {

// The codec's buffers are released with free(), so unique_ptr's default delete would not match.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using HeapBytes = std::unique_ptr<uint8_t, FreeDeleter>;

// Runs of one colour, small steps, large jumps, alpha changes and repeats of earlier
// colours: every chunk kind of the format shows up.
std::vector<uint8_t> mixedPixels(uint32_t w, uint32_t h, int channels, uint32_t seed) {
    // mt19937 gives the same sequence for a seed on every platform, so a failing picture can be
    // reproduced.
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
    uint8_t c[4] = {10, 200, 30, 255};
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        switch (rng() % 6) {
        case 0: break;                                                  // run
        case 1: c[0] += 1; c[2] -= 1; break;                            // diff
        case 2: c[1] += 20; c[0] += 23; c[2] += 17; break;              // luma
        case 3: c[0] = rng(); c[1] = rng(); c[2] = rng(); break;        // rgb
        case 4: c[3] = static_cast<uint8_t>(rng()); break;              // rgba
        case 5: c[0] = 10; c[1] = 200; c[2] = 30; c[3] = 255; break;    // index
        }
        // Only the first `channels` bytes are stored. For an RGB picture the alpha step therefore
        // changes nothing visible and simply repeats the previous pixel.
        std::memcpy(&px[i * channels], c, static_cast<size_t>(channels));
    }
    return px;
}

struct RoundTrip {
    const char* label;
    uint32_t width;
    uint32_t height;
    int channels;
};

class QoiRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

} // namespace

TEST_P(QoiRoundTrip, DecodesToTheSamePixels) {
    const auto& c = GetParam();
    // The seed mixes width and height, so each size in the list gets its own pixels: 7 x 5 gives
    // 222, 13 x 3 gives 406.
    const auto pixels = mixedPixels(c.width, c.height, c.channels, c.width * 31 + c.height);
    QoiDesc desc{c.width, c.height, static_cast<uint8_t>(c.channels), 0};
    int len = 0;
    HeapBytes encoded(qoiEncode(pixels.data(), desc, &len));
    ASSERT_TRUE(encoded);
    // 22 bytes is the 14-byte header plus the 8-byte end marker, so a longer result must hold
    // pixel chunks.
    ASSERT_GT(len, 22);
    EXPECT_EQ(std::memcmp(encoded.get(), "qoif", 4), 0);

    QoiDesc back;
    // Passing 0 as the wanted channels keeps the count from the header, so the result can be
    // compared with the input in one go.
    HeapBytes decoded(qoiDecode(encoded.get(), len, &back, 0));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.channels, c.channels);
    EXPECT_EQ(std::memcmp(decoded.get(), pixels.data(), pixels.size()), 0);

    // Asking for 4 channels from an RGB picture gives opaque alpha, and 3 from RGBA drops it.
    const int other = c.channels == 4 ? 3 : 4;
    HeapBytes converted(qoiDecode(encoded.get(), len, &back, other));
    ASSERT_TRUE(converted);
    // The two buffers have different strides, so pixels are compared one by one. Colour must come
    // through unchanged in both directions, not multiplied by the dropped alpha.
    for (size_t i = 0; i < static_cast<size_t>(c.width) * c.height; ++i) {
        ASSERT_EQ(std::memcmp(converted.get() + i * other, pixels.data() + i * c.channels, 3), 0);
        if (other == 4) {
            ASSERT_EQ(converted.get()[i * 4 + 3], 255);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, QoiRoundTrip,
    ::testing::Values(RoundTrip{"OnePixelRgba", 1, 1, 4}, RoundTrip{"OddRgba", 7, 5, 4},
                      RoundTrip{"OddRgb", 13, 3, 3}, RoundTrip{"OneRowRgba", 301, 1, 4},
                      RoundTrip{"OneColumnRgb", 1, 257, 3}, RoundTrip{"WideRgba", 129, 65, 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(QoiCodec, LongRunOfOnePixelSplitsIntoRunChunks) {
    // QOI starts from a previous pixel of (0,0,0,255), so a picture of that colour begins with a
    // run and needs no colour chunk first.
    std::vector<uint8_t> px(200 * 4, 0);
    for (size_t i = 0; i < 200; ++i)
        px[i * 4 + 3] = 255; // all equal to the start pixel (0,0,0,255)
    QoiDesc desc{200, 1, 4, 0};
    int len = 0;
    HeapBytes encoded(qoiEncode(px.data(), desc, &len));
    ASSERT_TRUE(encoded);
    // 200 = 62 + 62 + 62 + 14: four run chunks between header and end marker.
    ASSERT_EQ(len, 14 + 4 + 8);
    // A run chunk stores its length minus one in the low six bits: 61 means 62 pixels, and the
    // last chunk's 13 means 14. Runs stop at 62 because 0xfe and 0xff are the tags of full-colour
    // chunks.
    EXPECT_EQ(encoded.get()[14], 0xc0 | 61);
    EXPECT_EQ(encoded.get()[17], 0xc0 | 13);
    const uint8_t end[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(encoded.get() + len - 8, end, 8), 0);
}

TEST(QoiCodec, RefusesBadInput) {
    std::vector<uint8_t> px(16, 1);
    int len = 0;
    // Each call breaks one thing: no pixels, zero width, five channels, then a colour space other
    // than 0 or 1.
    EXPECT_EQ(qoiEncode(nullptr, QoiDesc{2, 2, 4, 0}, &len), nullptr);
    EXPECT_EQ(qoiEncode(px.data(), QoiDesc{0, 2, 4, 0}, &len), nullptr);
    EXPECT_EQ(qoiEncode(px.data(), QoiDesc{2, 2, 5, 0}, &len), nullptr);
    EXPECT_EQ(qoiEncode(px.data(), QoiDesc{2, 2, 4, 2}, &len), nullptr);
    // 20,000 x 20,000 is refused before anything is read or allocated.
    EXPECT_EQ(qoiEncode(px.data(), QoiDesc{20000, 20000, 4, 0}, &len), nullptr);
    // Still the initial 0, so a refused encode reports no length.
    EXPECT_EQ(len, 0);

    HeapBytes good(qoiEncode(px.data(), QoiDesc{2, 2, 4, 0}, &len));
    ASSERT_TRUE(good);
    QoiDesc d;
    EXPECT_EQ(qoiDecode(good.get(), 21, &d, 4), nullptr);     // shorter than 22 bytes
    EXPECT_EQ(qoiDecode(good.get(), len, &d, 2), nullptr);    // wanted channels
    // Each damage is done to a copy and undone before the next, so only one field is wrong at a
    // time.
    std::vector<uint8_t> bad(good.get(), good.get() + len);
    bad[0] = 'x';
    EXPECT_EQ(qoiDecode(bad.data(), len, &d, 4), nullptr);    // magic
    bad[0] = 'q';
    bad[12] = 7;
    EXPECT_EQ(qoiDecode(bad.data(), len, &d, 4), nullptr);    // channels
    bad[12] = 4;
    // Bytes 4 to 7 hold the width, highest byte first, so this makes 0x7f7f0002, or 2,139,029,506.
    bad[4] = bad[5] = 0x7f;                                   // width 2 billion+
    EXPECT_EQ(qoiDecode(bad.data(), len, &d, 4), nullptr);

    // A header promising more pixels than the data holds decodes without overrunning.
    std::vector<uint8_t> big(good.get(), good.get() + len);
    // Now 100 x 2 = 200 pixels are claimed. The four real ones take six chunk bytes (one RGBA
    // chunk and a run of three), and six bytes could describe up to 6 * 62 = 372 as runs. The
    // claim is thus plausible, and the decoder has to cope with running out of data midway.
    big[7] = 100; // width 100
    HeapBytes padded(qoiDecode(big.data(), static_cast<int>(big.size()), &d, 4));
    ASSERT_TRUE(padded);
    EXPECT_EQ(d.width, 100u);
}

// Our files and FFmpeg's QOI codec must read each other (the format is shared with other
// tools through "convertToQoi").
TEST(QoiCodec, InteroperatesWithFFmpeg) {
    testsupport::TempDir dir;
    const auto pixels = mixedPixels(33, 17, 4, 99);
    const std::string ours = (dir / "ours.qoi").string();
    ASSERT_GT(tarnwick::qoiWriteFile(ours, pixels.data(), QoiDesc{33, 17, 4, 0}), 0);
    const std::string raw = (dir / "ours.rgba").string();
    // Raw RGBA has no header, so the file must equal the source pixels exactly, its length of 33 *
    // 17 * 4 = 2,244 bytes included.
    auto r = mediatest::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", ours, "-f",
                                    "rawvideo", "-pix_fmt", "rgba", raw});
    ASSERT_EQ(r.exitCode, 0);
    std::vector<uint8_t> ffmpegPixels;
    ASSERT_TRUE(tarnwick::readFileBytes(raw, ffmpegPixels));
    EXPECT_EQ(ffmpegPixels, pixels);

    const std::string theirs = (dir / "theirs.qoi").string();
    // testsrc2 never ends by itself, so "-frames:v 1" stops it after one picture.
    ASSERT_TRUE(mediatest::makeLavfi("testsrc2=s=31x9", theirs, {"-frames:v", "1", "-pix_fmt", "rgba"}));
    const std::string theirsRaw = (dir / "theirs.rgba").string();
    // FFmpeg's own decoding of its file serves as the reference for ours.
    r = mediatest::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", theirs, "-f",
                               "rawvideo", "-pix_fmt", "rgba", theirsRaw});
    ASSERT_EQ(r.exitCode, 0);
    std::vector<uint8_t> bytes, expected;
    ASSERT_TRUE(tarnwick::readFileBytes(theirs, bytes));
    ASSERT_TRUE(tarnwick::readFileBytes(theirsRaw, expected));
    QoiDesc d;
    HeapBytes decoded(qoiDecode(bytes.data(), static_cast<int>(bytes.size()), &d, 4));
    ASSERT_TRUE(decoded);
    // Compared first so that memcmp cannot read beyond the decoded buffer.
    ASSERT_EQ(d.width * d.height * 4, expected.size());
    EXPECT_EQ(std::memcmp(decoded.get(), expected.data(), expected.size()), 0);
}

TEST(QoiCodec, WriteFileFailsForUnwritableTarget) {
    testsupport::TempDir dir;
    std::vector<uint8_t> px(4 * 4 * 4, 9);
    // The parent directory does not exist, so the file cannot be opened and the result is 0.
    EXPECT_EQ(tarnwick::qoiWriteFile((dir / "missing" / "x.qoi").string(), px.data(),
                                     QoiDesc{4, 4, 4, 0}),
              0);
    // Here the directory is fine but the description is not, and the refusal must leave no empty
    // file behind.
    EXPECT_EQ(tarnwick::qoiWriteFile((dir / "z.qoi").string(), px.data(), QoiDesc{0, 4, 4, 0}), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "z.qoi"));
}
