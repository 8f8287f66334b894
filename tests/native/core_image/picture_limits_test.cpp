// Pictures whose header claims a huge or empty picture are refused before decoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <stb_image_write.h>

#include "core/image/chroma_key.h"
#include "core/image/image_loader.h"
#include "core/image/picture_limits.h"
#include "core/image/qoi_codec.h"
#include "support/test_paths.h"

using tarnwick::ImageLoader;
using tarnwick::LoadedImage;
using tarnwick::PictureLimits;

namespace {

using Bytes = std::vector<uint8_t>;

void putBigEndian32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

uint32_t crc32Of(const uint8_t* p, size_t n) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
}

// A small real grey PNG whose header then claims width x height (its checksum fixed up).
// One channel keeps the claim under stb_image's own limit of 2^30 bytes, so the claim
// reaches our limits.
Bytes pngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> px(16 * 4, 0x80);
    Bytes b;
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<const uint8_t*>(data);
            static_cast<Bytes*>(out)->insert(static_cast<Bytes*>(out)->end(), bytes, bytes + size);
        },
        &b, 16, 4, 1, px.data(), 16);
    // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
    putBigEndian32(b, 16, width);
    putBigEndian32(b, 20, height);
    putBigEndian32(b, 29, crc32Of(b.data() + 12, 17));
    return b;
}

// A QOI header and end marker with no pixel data, claiming width x height.
Bytes qoiHeaderClaiming(uint32_t width, uint32_t height) {
    Bytes b = {'q', 'o', 'i', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    putBigEndian32(b, 4, width);
    putBigEndian32(b, 8, height);
    return b;
}

// A 24-bit BMP of 1 x `height` pixels (BITMAPINFOHEADER, rows padded to 4 bytes).
Bytes bmpOfHeight(int32_t height) {
    Bytes b(54 + 62, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, uint32_t(height));
    b[26] = 1;  // planes
    b[28] = 24; // bits per pixel
    std::memset(b.data() + 54, 0x7f, b.size() - 54);
    return b;
}

// A small PNG with one more image-data chunk that claims 1.6 GB where four bytes follow.
Bytes pngWithAChunkPastTheEnd() {
    Bytes b = pngClaiming(16, 4);
    b.resize(b.size() - 12); // drop IEND
    const Bytes forged = {0x63, 0xF8, 0xCF, 0xC0, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0xF8};
    b.insert(b.end(), forged.begin(), forged.end());
    return b;
}

struct RefusedCase {
    const char* name;
    const char* file;
    Bytes bytes;
    const char* logged;
};

TEST(PictureLimits, ForgedHeadersAreRefusedBeforeDecodingAndLeaveNoCopy) {
    const RefusedCase cases[] = {
        {"png side above the texture limit", "wide.png", pngClaiming(20000, 16000), "side above 16384"},
        {"png beyond the pixel cap", "square.png", pngClaiming(16384, 16384), "pixels in all"},
        {"qoi claiming 1.55 GB", "bomb.qoi", qoiHeaderClaiming(19700, 19700), "side above 16384"},
        {"bmp of height 0", "flat.bmp", bmpOfHeight(0), "has no pixels"},
        {"png chunk claiming more than the file", "cut.png", pngWithAChunkPastTheEnd(), "runs past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const auto path = dir / c.file;
        writeFile(path, c.bytes);
        ::testing::internal::CaptureStderr();
        LoadedImage image = ImageLoader::loadImage(path.string());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.pixels, nullptr);
        tarnwick::releaseLoadedImage(image);
        EXPECT_NE(log.find(std::string("Picture refused")), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "a copy was written beside the refused picture";
    }
    EXPECT_EQ(qoiHeaderClaiming(19700, 19700).size(), 22u);
}

TEST(PictureLimits, QoiDataMustBeAbleToDescribeEveryPixel) {
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using Decoded = std::unique_ptr<uint8_t, FreeDeleter>;
    tarnwick::QoiDesc desc;
    const Bytes header = qoiHeaderClaiming(1000, 1000);
    EXPECT_TRUE(tarnwick::qoiReadHeader(header.data(), int(header.size()), &desc));
    EXPECT_EQ(Decoded(tarnwick::qoiDecode(header.data(), int(header.size()), &desc, 4)), nullptr);
    // One run chunk describes at most 62 pixels.
    Bytes run = qoiHeaderClaiming(62, 1);
    run.insert(run.begin() + 14, uint8_t(0xc0 | 61));
    EXPECT_NE(Decoded(tarnwick::qoiDecode(run.data(), int(run.size()), &desc, 4)), nullptr);
    run[7] = 63;
    EXPECT_EQ(Decoded(tarnwick::qoiDecode(run.data(), int(run.size()), &desc, 4)), nullptr);
}

TEST(PictureLimits, PixelCapIsASettingAndChromaKeyHonoursIt) {
    testsupport::TempDir dir;
    const auto png = (dir / "small.png").string();
    writeFile(png, pngClaiming(16, 4)); // the real size: 64 pixels
    PictureLimits::setMaxPixels(63);
    ::testing::internal::CaptureStderr();
    LoadedImage refused = ImageLoader::loadImage(png);
    const auto keyed = tarnwick::chromaKeyImage(png, tarnwick::ChromaKeyParams{0, 1, 0, 0.3f, 0.05f});
    const std::string log = ::testing::internal::GetCapturedStderr();
    PictureLimits::setMaxPixels(0); // back to the default
    EXPECT_EQ(refused.pixels, nullptr);
    EXPECT_TRUE(keyed.empty());
    EXPECT_NE(log.find("more than 63 pixels in all"), std::string::npos) << log;
    EXPECT_EQ(PictureLimits::maxPixels(), PictureLimits::kDefaultMaxPixels);

    LoadedImage loaded = ImageLoader::loadImage(png);
    EXPECT_NE(loaded.pixels, nullptr);
    EXPECT_EQ(loaded.width, 16);
    tarnwick::releaseLoadedImage(loaded);
}

} // namespace
