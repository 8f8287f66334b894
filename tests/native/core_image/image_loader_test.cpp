/*
 * Exercises picture loading, the QOI copies kept of decoded pictures, and chroma keying, all on
 * real files in a temporary folder. Most loader tests first point the cache at a folder of their
 * own, then load a path several times and read ownerKind to learn where the pixels came from: for
 * a PNG, kOwnerStb means it was decoded and kOwnerHeap that a QOI copy was read. The cache folder
 * is set through a static call, so it is shared by the whole process and must be put back after
 * each test. The keying tests compare alpha with a colour distance computed here and check the
 * byte layout of the result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <sys/time.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <stb_image_write.h>

#include "../core_encode/media_process.h"
#include "core/image/chroma_key.h"
#include "core/image/image_loader.h"
#include "support/test_paths.h"

using tarnwick::ImageLoader;
using tarnwick::LoadedImage;

namespace {

// An image record that releases its pixels.
struct Loaded : LoadedImage {
    // Takes over the record: the destructor releases its pixels, so nothing else may release them.
    explicit Loaded(const LoadedImage& i) : LoadedImage(i) {}
    ~Loaded() { tarnwick::releaseLoadedImage(*this); }
    // Two copies would release the same pixels twice.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

// Returns void because ASSERT_TRUE needs a void function. A failure here ends the helper, not the
// calling test.
void writePng(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b,
              uint8_t a = 255) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4));
}

// Looks at the first pixel alone, which is enough for pictures of one colour. Alpha is left to the
// caller, and the null check comes first because the lines after it read the pixels.
void expectColour(const LoadedImage& img, uint8_t r, uint8_t g, uint8_t b, int tolerance = 0) {
    ASSERT_NE(img.pixels, nullptr);
    EXPECT_NEAR(img.pixels[0], r, tolerance);
    EXPECT_NEAR(img.pixels[1], g, tolerance);
    EXPECT_NEAR(img.pixels[2], b, tolerance);
}

// Keeps the loader's QOI copies in the test's folder "cache" while it lives.
struct QoiCacheIn {
    // Takes a TempDir that must be declared earlier in the test; locals are destroyed in reverse
    // order, so the setting is undone while that object still exists.
    explicit QoiCacheIn(const testsupport::TempDir& dir) : folder(dir / "cache") {
        ImageLoader::setQoiCacheFolderForTesting(folder.string());
    }
    ~QoiCacheIn() { ImageLoader::setQoiCacheFolderForTesting({}); }
    size_t copies() const {
        size_t n = 0;
        std::error_code ec;
        // The error_code forms don't throw. A cache folder that was never created sets ec, the
        // loop doesn't run and the count is 0.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            ++n;
        return n;
    }
    std::filesystem::path folder;
};

} // namespace

TEST(ImageLoader, QoiPathCutsOnlyTheFileName) {
    EXPECT_EQ(ImageLoader::qoiPathFor("/x/photo.png"), "/x/photo.qoi");
    EXPECT_EQ(ImageLoader::qoiPathFor("/x/a.b.jpg"), "/x/a.b.qoi");
    // The last dot here belongs to the folder, so nothing is cut and .qoi is appended.
    EXPECT_EQ(ImageLoader::qoiPathFor("/x/my.dir/photo"), "/x/my.dir/photo.qoi");
    EXPECT_EQ(ImageLoader::qoiPathFor("noext"), "noext.qoi");
    EXPECT_EQ(ImageLoader::qoiPathFor("rel.png"), "rel.qoi");
}

TEST(ImageLoader, DecodesPngKeepsItsQoiCopyInTheCacheAndReadsItNextTime) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    const std::string png = (dir / "photo.png").string();
    writePng(png, 5, 3, 200, 100, 50, 128);
    {
        // In a block of its own so that the first image is released before the second load.
        Loaded first(ImageLoader::loadImage(png));
        EXPECT_EQ(first.ownerKind, LoadedImage::kOwnerStb);
        EXPECT_EQ(first.width, 5);
        EXPECT_EQ(first.height, 3);
        expectColour(first, 200, 100, 50);
        EXPECT_EQ(first.pixels[3], 128);
    }
    // Nothing beside the user's picture: the copy lies in the private cache folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "photo.qoi"));
    const std::string copy = ImageLoader::cachedQoiPathFor(png);
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), cache.folder);
    ASSERT_TRUE(std::filesystem::exists(copy));
    // Exactly one entry also shows that no temporary file is left behind in the cache.
    EXPECT_EQ(cache.copies(), 1u);
    Loaded second(ImageLoader::loadImage(png));
    EXPECT_EQ(second.ownerKind, LoadedImage::kOwnerHeap); // from the QOI copy
    expectColour(second, 200, 100, 50);
    EXPECT_EQ(second.pixels[3], 128);
}

TEST(ImageLoader, ChangedSourceWithOldCopyDecodesTheNewPicture) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    const std::string png = (dir / "page.png").string();
    writePng(png, 4, 4, 255, 0, 0);
    { Loaded warm(ImageLoader::loadImage(png)); }
    ASSERT_TRUE(std::filesystem::exists(ImageLoader::cachedQoiPathFor(png)));

    // Same path and same dimensions as before, so neither of these can tell the loader that the
    // picture changed.
    writePng(png, 4, 4, 0, 0, 255);
    Loaded fresh(ImageLoader::loadImage(png));
    // kOwnerStb shows that the source was decoded and the red copy passed over.
    EXPECT_EQ(fresh.ownerKind, LoadedImage::kOwnerStb);
    expectColour(fresh, 0, 0, 255);
    // ...and the copy now follows the new source.
    Loaded again(ImageLoader::loadImage(png));
    EXPECT_EQ(again.ownerKind, LoadedImage::kOwnerHeap);
    expectColour(again, 0, 0, 255);
}

// A rewrite of the same byte size within the same file-time tick is still seen.
TEST(ImageLoader, SameSizeRewriteWithTheOldTimeIsStillSeen) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    // BMP is written uncompressed, so its byte size depends on the dimensions alone and the green
    // rewrite comes out as long as the red one. A PNG could change its size with the colours.
    const std::string bmp = (dir / "stamp.bmp").string();
    std::vector<uint8_t> px(6 * 2 * 3, 0);
    for (size_t i = 0; i < px.size(); i += 3)
        px[i] = 255;
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 6, 2, 3, px.data()));
    struct stat before {};
    ASSERT_EQ(stat(bmp.c_str(), &before), 0);
    { Loaded warm(ImageLoader::loadImage(bmp)); }

    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = 0;
        px[i + 1] = 255;
    }
    ASSERT_TRUE(stbi_write_bmp(bmp.c_str(), 6, 2, 3, px.data()));
    // Puts the old access and modification times back to the nanosecond. Size and modification
    // time then match the first file, so the loader has to notice the rewrite by something else;
    // utimensat itself moves the status change time forward.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, bmp.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(stat(bmp.c_str(), &after), 0);
    // Guards the premise: with a different size the test would no longer cover this case.
    ASSERT_EQ(after.st_size, before.st_size);

    Loaded img(ImageLoader::loadImage(bmp));
    expectColour(img, 0, 255, 0);
}

TEST(ImageLoader, SameStemDifferentExtensionsNeverShareAPicture) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    const std::string png = (dir / "a.png").string();
    const std::string jpg = (dir / "a.jpg").string();
    writePng(png, 8, 8, 255, 0, 0);
    std::vector<uint8_t> blue(8 * 8 * 3);
    for (size_t i = 0; i < blue.size(); i += 3)
        blue[i + 2] = 255;
    // JPEG is lossy, hence the wider tolerance of 8 for blue below.
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), 8, 8, 3, blue.data(), 95));

    // The first round decodes and the second can read copies, so a clash shows whether it happens
    // on writing or on reading. By file stem alone both pictures would map to a.qoi.
    for (int round = 0; round < 2; ++round) {
        Loaded a(ImageLoader::loadImage(png));
        expectColour(a, 255, 0, 0, 2);
        Loaded b(ImageLoader::loadImage(jpg));
        expectColour(b, 0, 0, 255, 8);
    }
}

TEST(ImageLoader, CopyStandsInForADeletedSourceAndCorruptCopyIsRewritten) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    const std::string png = (dir / "gfx_0001.png").string();
    writePng(png, 3, 3, 10, 20, 30);
    { Loaded warm(ImageLoader::loadImage(png)); }
    // Taken while the source exists, because a missing file gets an empty cache path.
    const std::filesystem::path qoi = ImageLoader::cachedQoiPathFor(png);

    // Corrupt copy: ignored, the source decodes and the copy is written again.
    { std::ofstream(qoi, std::ios::binary | std::ios::trunc) << "qoifgarbage"; }
    {
        Loaded img(ImageLoader::loadImage(png));
        EXPECT_EQ(img.ownerKind, LoadedImage::kOwnerStb);
        expectColour(img, 10, 20, 30);
    }
    // The garbage was 11 bytes long, so a size above 30 means the copy was written again.
    EXPECT_GT(std::filesystem::file_size(qoi), 30u);

    // Source gone (a folder converted to QOI): the copy beside it still loads.
    {
        const uint8_t px[3 * 3 * 4] = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20,
                                       30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255};
        // This copy goes beside the source, at qoiPathFor, and not into the cache folder.
        ASSERT_TRUE(ImageLoader::writeQoiSidecar(ImageLoader::qoiPathFor(png), px, 3, 3, png));
    }
    // Without the source its size and time are unknown, so no cache name can be formed, and the
    // copy beside it has to serve.
    std::filesystem::remove(png);
    Loaded img(ImageLoader::loadImage(png));
    EXPECT_EQ(img.ownerKind, LoadedImage::kOwnerHeap);
    expectColour(img, 10, 20, 30);
}

TEST(ImageLoader, WebpFallsBackToFFmpegAndLogsOnce) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    const std::string webpOdd = (dir / "odd.webp").string();
    const std::string webpWide = (dir / "wide.webp").string();
    // The widths pick the two ownership paths: 10 pixels make rows of 40 bytes, 16 pixels rows of
    // 64.
    ASSERT_TRUE(mediatest::makeLavfi("color=c=0x00ff00:s=10x6", webpOdd,
                                     {"-frames:v", "1", "-c:v", "libwebp", "-lossless", "1"}));
    ASSERT_TRUE(mediatest::makeLavfi("color=c=0x00ff00:s=16x4", webpWide,
                                     {"-frames:v", "1", "-c:v", "libwebp", "-lossless", "1"}));
    ::testing::internal::CaptureStderr();
    // Called directly first, past the normal choice of decoder; the two loads after it go through
    // loadImage and have to end up at FFmpeg by themselves.
    Loaded odd(ImageLoader::loadImageFFmpeg(webpOdd));
    Loaded viaLoad(ImageLoader::loadImage(webpWide));
    Loaded viaLoadAgainOther(ImageLoader::loadImage(webpOdd));
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(odd.width, 10);
    EXPECT_EQ(odd.ownerKind, LoadedImage::kOwnerHeap); // rows of 40 bytes are padded: copied
    expectColour(odd, 0, 255, 0, 3);
    EXPECT_EQ(viaLoad.width, 16);
    EXPECT_EQ(viaLoad.ownerKind, LoadedImage::kOwnerFFmpeg); // rows of 64 bytes: handed out
    expectColour(viaLoad, 0, 255, 0, 3);
    // A picture decoded by FFmpeg gets its copy in the cache as well, not beside the source.
    EXPECT_TRUE(std::filesystem::exists(ImageLoader::cachedQoiPathFor(webpWide)));
    EXPECT_FALSE(std::filesystem::exists(dir / "wide.qoi"));
    size_t count = 0;
    // The step past each hit is needed, or find would return the same position forever.
    for (size_t pos = 0; (pos = log.find("FFmpeg image loader OK", pos)) != std::string::npos; ++pos)
        ++count;
    // Three loads may log the message once at most. None passes too, so the result doesn't depend
    // on whether an earlier load in this process already logged it.
    EXPECT_LE(count, 1u) << log;
}

TEST(ImageLoader, MissingOrBrokenFilesGiveNoPixels) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    // The destructor of Loaded runs for these as well, so releaseLoadedImage has to accept records
    // without pixels.
    Loaded none(ImageLoader::loadImage(""));
    EXPECT_EQ(none.pixels, nullptr);
    Loaded missing(ImageLoader::loadImage((dir / "nope.png").string()));
    EXPECT_EQ(missing.pixels, nullptr);
    { std::ofstream(dir / "bad.png") << "not a picture"; }
    Loaded bad(ImageLoader::loadImage((dir / "bad.png").string()));
    EXPECT_EQ(bad.pixels, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.qoi"));
    // A failed load must not leave a copy, or later loads could find it. The count is also 0 if
    // the cache folder was never made.
    EXPECT_EQ(cache.copies(), 0u);
}

// A copy's name follows the picture's path, size and time of change: the same picture
// elsewhere, or the same file touched, gets a copy of its own.
TEST(ImageLoader, CachedCopyNamesFollowPathSizeAndTime) {
    testsupport::TempDir dir;
    QoiCacheIn cache(dir);
    std::filesystem::create_directories(dir / "my.dir");
    // A name without extension in a folder with a dot: cutting at the wrong dot would give my.qoi,
    // which is checked for at the end. The content is still PNG.
    const std::string a = (dir / "my.dir" / "photo").string();
    const std::string b = (dir / "photo.png").string();
    writePng(a, 2, 2, 1, 2, 3);
    writePng(b, 2, 2, 1, 2, 3);
    const std::string copyA = ImageLoader::cachedQoiPathFor(a);
    EXPECT_FALSE(copyA.empty());
    // Both files hold the same picture, so only the path and the time can set the names apart.
    EXPECT_NE(copyA, ImageLoader::cachedQoiPathFor(b));
    EXPECT_EQ(copyA, ImageLoader::cachedQoiPathFor(a));
    struct stat before {};
    ASSERT_EQ(stat(a.c_str(), &before), 0);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Only the modification time moves, by a whole minute, so even a coarse file clock shows the
    // change. The content stays the same.
    times[1].tv_sec -= 60;
    ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    EXPECT_NE(ImageLoader::cachedQoiPathFor(a), copyA);
    EXPECT_TRUE(ImageLoader::cachedQoiPathFor((dir / "missing.png").string()).empty());
    { Loaded one(ImageLoader::loadImage(a)); }
    EXPECT_FALSE(std::filesystem::exists(dir / "my.qoi"));
    EXPECT_FALSE(std::filesystem::exists(dir / "my.dir" / "photo.qoi"));
}

TEST(ImageLoader, ProbeSequenceExtension) {
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    // With no file present the answer is png. Files are then added from lowest to highest
    // priority, jpg, webp, png, so each new one has to win over those already there. Their content
    // is a single letter, so only their existence can count.
    EXPECT_EQ(ImageLoader::probeSequenceExtension(folder, "gfx_0001"), "png");
    { std::ofstream(dir / "gfx_0001.jpg") << "x"; }
    EXPECT_EQ(ImageLoader::probeSequenceExtension(folder, "gfx_0001"), "jpg");
    { std::ofstream(dir / "gfx_0001.webp") << "x"; }
    EXPECT_EQ(ImageLoader::probeSequenceExtension(folder, "gfx_0001"), "webp");
    { std::ofstream(dir / "gfx_0001.png") << "x"; }
    EXPECT_EQ(ImageLoader::probeSequenceExtension(folder, "gfx_0001"), "png");
}

TEST(ChromaKey, GreenKeyBandsByCbCrDistance) {
    const tarnwick::ChromaKeyParams green{0.0f, 1.0f, 0.0f, 0.3f, 0.05f};
    // Cr and Cb with the BT.601 weights, for channels from 0 to 1 and without the usual offset,
    // which would cancel out in the differences below.
    auto cr = [](double r, double g, double b) { return 0.5 * r - 0.418688 * g - 0.081312 * b; };
    auto cb = [](double r, double g, double b) { return -0.168736 * r - 0.331264 * g + 0.5 * b; };
    int inner = 0, outer = 0;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                // Distance from pure green in the Cr and Cb plane. Red lies at (0.919, 0.163) from
                // it, a distance of about 0.93, and so must stay opaque.
                const double d = std::hypot(cr(r / 255.0, g / 255.0, b / 255.0) - cr(0, 1, 0),
                                            cb(r / 255.0, g / 255.0, b / 255.0) - cb(0, 1, 0));
                const uint8_t a = tarnwick::chromaKeyAlpha(r, g, b, green);
                // Colours between 0.2395 and 0.2755 are left unchecked, so the test doesn't fix
                // the alpha in the band between transparent and opaque.
                if (d <= 0.2395) {
                    EXPECT_EQ(a, 0) << r << "," << g << "," << b;
                    ++inner;
                } else if (d >= 0.2755) {
                    EXPECT_EQ(a, 255) << r << "," << g << "," << b;
                    ++outer;
                }
            }
    // Without these counts the loop would pass even if no sampled colour fell into a band.
    EXPECT_GT(inner, 10);
    EXPECT_GT(outer, 10);
}

TEST(ChromaKey, KeysAPictureFileAndReportsItsSize) {
    testsupport::TempDir dir;
    const std::string png = (dir / "frame.png").string();
    // Green, red and near green with source alphas 255, 0 and 17. Each differs from the alpha
    // expected below, so an alpha carried over from the file would be noticed. Near green is only
    // about 0.02 from the key colour.
    std::vector<uint8_t> px = {0, 255, 0, 255, 255, 0, 0, 255, 0, 250, 5, 17};
    ASSERT_TRUE(stbi_write_png(png.c_str(), 3, 1, 4, px.data(), 12));
    const auto out = tarnwick::chromaKeyImage(png, {0.0f, 1.0f, 0.0f, 0.3f, 0.05f});
    // Width and height come first as two 32-bit integers, 8 bytes, then 3 * 1 * 4 = 12 bytes of
    // RGBA. Pixel n therefore has its alpha at 8 + 4 * n + 3.
    ASSERT_EQ(out.size(), 8u + 12u);
    int32_t w = 0, h = 0;
    std::memcpy(&w, out.data(), 4);
    std::memcpy(&h, out.data() + 4, 4);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(out[8 + 3], 0);       // pure green: transparent, alpha replaced
    EXPECT_EQ(out[8 + 4 + 3], 255); // red: opaque
    EXPECT_EQ(out[8 + 8 + 3], 0);   // near green
    EXPECT_EQ(out[8 + 4], 255);     // colours untouched
    // A failed load gives an empty result without even the size header, so callers must check for
    // empty before they read the size.
    EXPECT_TRUE(tarnwick::chromaKeyImage((dir / "none.png").string(), {}).empty());
    EXPECT_TRUE(tarnwick::chromaKeyImage("", {}).empty());
}
