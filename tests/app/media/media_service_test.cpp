// Thumbnails, upright copies of turned photos, the crop table, guarded deletes and the
// items a pick builds, on real files and the real frame extraction of the plug-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>

#include "app/models/video_file_item.h"
#include "app/utils/app_dirs.h"
#include "app/services/frame_forge_service.h"
#include "app/services/media_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "media_fixtures.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
namespace fx = mediafixtures;

namespace {

// The result of loadFromData is dropped: bytes that cannot be decoded leave a null image of size
// 0x0, so a failed decode shows up as a wrong size in the caller's check.
QImage decoded(const QByteArray& bytes)
{
    QImage img;
    img.loadFromData(bytes);
    return img;
}

// An image that pngOf cannot encode becomes an empty array, which then fails in whatever check
// uses it.
QByteArray png(const QImage& img)
{
    return MediaService::pngOf(img).value_or(QByteArray());
}

// A new fixture is built for each test. The home is declared before the embedding, so the isolated
// folders are in place before the engine starts and outlive it at teardown.
class MediaServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registration belongs to this test's own embedding, so it has to be repeated for each
        // test before a clip's frames are asked for.
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    }
    QString path(const QString& name) const { return home.path(name.toStdString()); }
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
};

TEST_F(MediaServiceTest, ThumbnailSizes)
{
    struct Case {
        QSize source;
        bool photo;
        QSize thumb;
    };
    // Worked sizes: a 4000x3000 photo is scaled by 300/4000, which gives 225 lines, and a 100x50
    // one is enlarged three times to 300x150. The same 4000x3000 picture downsampled by 256/4000
    // gives 256x192.
    const Case cases[] = {
        {{4000, 3000}, true, {300, 225}},  // photos are scaled to 300 wide, up or down
        {{100, 50}, true, {300, 150}},
        {{4000, 3000}, false, {256, 192}}, // downsampling keeps 256 on the longer side
        {{100, 50}, false, {100, 50}},     // and never enlarges
        {{300, 300}, false, {256, 256}},
    };
    for (const auto& c : cases) {
        QImage img(c.source, QImage::Format_RGB32);
        img.fill(Qt::green);
        std::optional<QByteArray> thumb;
        // The two functions take different input: extractThumbnail reads a file, so the photo is
        // saved first, while downsampleImageBytes gets the encoded bytes directly.
        if (c.photo) {
            ASSERT_TRUE(img.save(path("p.png")));
            thumb = run(MediaService::extractThumbnail(path("p.png"), true));
        } else {
            thumb = run(MediaService::downsampleImageBytes(png(img)));
        }
        ASSERT_TRUE(thumb);
        EXPECT_EQ(decoded(*thumb).size(), c.thumb) << c.source.width() << "x" << c.source.height();
    }
    // Bytes that are no picture, a missing photo and a missing clip all give an empty result; none
    // of them may throw, since that would end the test here.
    EXPECT_FALSE(run(MediaService::downsampleImageBytes("not a picture")));
    EXPECT_FALSE(run(MediaService::extractThumbnail(path("missing.png"), true)));
    EXPECT_FALSE(run(MediaService::extractThumbnail(path("missing.mp4"), false)));
}

TEST_F(MediaServiceTest, RotateKeepsBytesForZeroAndTurnsClockwise)
{
    const QByteArray thumb = png(fx::halves(160, 90));
    // Compared byte for byte: with no turn the input comes back as it is, without being decoded
    // and encoded again.
    EXPECT_EQ(run(MediaService::rotateThumbnail(thumb, 0)), thumb);
    // A quarter turn swaps 160x90 to 90x160 in either direction, so the size alone cannot tell
    // clockwise from counterclockwise; the check on the picture's content settles it.
    const QImage quarter = decoded(run(MediaService::rotateThumbnail(thumb, 90)));
    EXPECT_EQ(quarter.size(), QSize(90, 160));
    EXPECT_TRUE(fx::upright(quarter));
    EXPECT_EQ(decoded(run(MediaService::rotateThumbnail(thumb, 180))).size(), QSize(160, 90));
    // Unreadable bytes are handed back unchanged. cropThumbnail differs here: it returns no value
    // for the same input.
    EXPECT_EQ(run(MediaService::rotateThumbnail("junk", 90)), QByteArray("junk"));
}

TEST_F(MediaServiceTest, CropThroughRotationTable)
{
    struct Case {
        CropData crop;
        // A raw crop is measured in the stored, unturned frame, and its thumbnail is unturned too,
        // so the rotation does not move the rectangle in this calculation.
        bool raw;
        int rotation;
        QRectF expected; // in a 1920x1080 (or turned 1080x1920) thumbnail of full size
    };
    const CropData c{0, 0, 100, 50};
    // How a crop x, y, w, h of the 1920x1080 frame moves: at 90 it starts at 1080-y-h, x, so
    // 1080-0-50 = 1030 and 0, with the sides swapped to 50x100. At 180 it starts at 1920-100 =
    // 1820 and 1080-50 = 1030. At 270 it starts at y, 1920-x-w, so 0 and 1820.
    const Case cases[] = {
        {c, false, 0, {0, 0, 100, 50}},
        {c, true, 90, {0, 0, 100, 50}},
        {c, false, 90, {1030, 0, 50, 100}},
        {c, false, 180, {1820, 1030, 100, 50}},
        {c, false, 270, {0, 1820, 50, 100}},
        {{10, 20, 0, 0}, false, 0, {10, 20, 1, 1}}, // a crop of width 0 still keeps one pixel
    };
    for (const auto& k : cases) {
        // Only a crop that is not raw sees a turned thumbnail, and only quarter turns swap its
        // sides; at 180 the thumbnail keeps 1920x1080.
        const bool turned = !k.raw && (k.rotation == 90 || k.rotation == 270);
        const int tw = turned ? 1080 : 1920, th = turned ? 1920 : 1080;
        EXPECT_EQ(MediaService::cropInThumbnail(k.crop, 1920, 1080, k.raw, k.rotation, tw, th), k.expected)
            << k.raw << " " << k.rotation;
    }
    // Scaled into a small thumbnail; a raw crop of a turned clip is turned afterwards.
    const QByteArray thumb = png(fx::halves(192, 108));
    // The thumbnail is a tenth of the source (192 for 1920), so 960x540 becomes 96x54.
    const auto plain = run(MediaService::cropThumbnail(thumb, {0, 0, 960, 540}, 1920, 1080, false, 0));
    ASSERT_TRUE(plain);
    EXPECT_EQ(decoded(*plain).size(), QSize(96, 54));
    // The same 96x54 piece is cut from the unturned thumbnail first and then turned by 90, which
    // leaves 54x96.
    const auto raw = run(MediaService::cropThumbnail(thumb, {0, 0, 960, 540}, 1920, 1080, true, 90));
    ASSERT_TRUE(raw);
    EXPECT_EQ(decoded(*raw).size(), QSize(54, 96));
    // A crop of width 0 must still give a picture that can be decoded, at least one pixel wide.
    const auto thin = run(MediaService::cropThumbnail(thumb, {0, 0, 0, 540}, 1920, 1080, false, 0));
    ASSERT_TRUE(thin);
    EXPECT_GE(decoded(*thin).width(), 1);
    EXPECT_FALSE(run(MediaService::cropThumbnail("junk", c, 1920, 1080, false, 0)));
}

TEST_F(MediaServiceTest, TurnedPhotosGetUprightCopies)
{
    // A JPEG with EXIF orientation 6 and a HEIC with the same turn, both stored sideways.
    const QByteArray jpeg = fx::jpegWithOrientation(fx::halves(64, 32), 6);
    ASSERT_TRUE(testsupport::writeFile(path("in/turned.jpg"), jpeg));
    ASSERT_TRUE(fx::writeHeic(fx::halves(64, 32), path("in/phone.heic"), heif_orientation_rotate_90_cw));
    // The HEIC was written straight to disk, so its bytes are read back now for the later check
    // that the pick leaves the original alone.
    const QByteArray heic = testsupport::readFile(path("in/phone.heic"));
    ASSERT_TRUE(testsupport::writeFile(path("in/plain.jpg"), fx::jpegWithOrientation(fx::halves(64, 32), 1)));

    // The items come back in the order of the paths; the indexes below depend on that.
    const auto items = run(MediaService::itemsForPickedFiles(
        {path("in/turned.jpg"), path("in/phone.heic"), path("in/plain.jpg")}));
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const auto& item = items[size_t(i)];
        SCOPED_TRACE(item.name.toStdString());
        EXPECT_TRUE(item.isImage);
        // A photo has no length of its own and gets 4000 ms, the same default as a clip that
        // cannot be read.
        EXPECT_EQ(item.durationMs, 4000);
        EXPECT_TRUE(item.path.startsWith(MediaService::pickedDir() + "/")) << item.path.toStdString();
        EXPECT_TRUE(item.path.endsWith(".jpg"));
        // The size is that of the upright copy, not of the picked original.
        EXPECT_EQ(item.fileSize, QFileInfo(item.path).size());
        QImage copy(item.path);
        EXPECT_EQ(copy.size(), QSize(32, 64));
        EXPECT_TRUE(fx::upright(copy));
        ASSERT_TRUE(item.thumbnail);
        const QImage thumb = decoded(*item.thumbnail);
        // The upright copy is 32x64; scaled to 300 wide it grows by 9.375, which makes it 600
        // high.
        EXPECT_EQ(thumb.size(), QSize(300, 600));
        EXPECT_TRUE(fx::upright(thumb));
    }
    // The name remains that of the picked file even where the path points to a copy, so the HEIC
    // keeps its name although its copy ends in .jpg.
    EXPECT_EQ(items[0].name, "turned.jpg");
    EXPECT_EQ(items[1].name, "phone.heic");
    // The originals stay as they were; an upright JPEG is used where it lies.
    EXPECT_EQ(testsupport::readFile(path("in/turned.jpg")), jpeg);
    EXPECT_EQ(testsupport::readFile(path("in/phone.heic")), heic);
    EXPECT_EQ(items[2].path, path("in/plain.jpg"));
}

TEST_F(MediaServiceTest, ClipItemsAndTurnedClipThumbnails)
{
    // 160x90, red left and blue right, stored with a quarter turn for display. The
    // thumbnail stands as ffmpeg itself shows the clip (its automatic turn).
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "color=red:s=80x90:d=1,pad=160:90:0:0:blue", "-pix_fmt", "yuv420p",
                            path("flat.mp4")}));
    // The stream is copied, so the pixels stay 160x90 and only the container says that they are to
    // be turned.
    ASSERT_TRUE(fx::ffmpeg({"-i", path("flat.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", path("turned.mp4")}));
    ASSERT_TRUE(fx::ffmpeg({"-i", path("turned.mp4"), "-frames:v", "1", path("shown.png")}));
    const QImage shown(path("shown.png"));
    // Proves that the turn was really stored: without it ffmpeg would have written 160x90 and the
    // comparison below would mean nothing.
    ASSERT_EQ(shown.size(), QSize(90, 160));
    const auto thumb = run(MediaService::extractThumbnail(path("turned.mp4"), false));
    ASSERT_TRUE(thumb);
    const QImage t = decoded(*thumb);
    ASSERT_EQ(t.size(), QSize(90, 160));
    // Rows 40 and 120 lie on either side of the middle at 80, one in each colour. Comparing with
    // ffmpeg's own picture avoids fixing a direction of turn in the test.
    for (int y : {40, 120})
        EXPECT_EQ(fx::reddish(t.pixel(45, y)), fx::reddish(shown.pixel(45, y))) << y;

    ASSERT_TRUE(testsupport::writeFile(path("audio/Cache/junk.mp4"), "not a clip"));
    const auto items = run(MediaService::itemsForPickedFiles({path("turned.mp4"), path("audio/Cache/junk.mp4")}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, path("turned.mp4"));
    EXPECT_FALSE(items[0].isImage);
    EXPECT_NEAR(double(items[0].durationMs), 1000, 100);
    EXPECT_TRUE(items[0].thumbnail);
    // A file under a cache folder is copied; a clip that cannot be read gets the defaults.
    EXPECT_TRUE(items[1].path.startsWith(MediaService::pickedDir() + "/"));
    // A number and an underscore go before the stored name, so only the ending can be foretold.
    EXPECT_TRUE(items[1].path.endsWith("_junk.mp4"));
    EXPECT_EQ(items[1].durationMs, 4000);
    EXPECT_FALSE(items[1].thumbnail);
    EXPECT_NE(items[0].id, items[1].id);

    // A file that does not exist cannot be copied or used, and the error reaches the caller
    // instead of giving an item with defaults.
    EXPECT_THROW(run(MediaService::itemsForPickedFiles({path("gone/clip.mp4")})), std::system_error);
}

TEST_F(MediaServiceTest, APalClipsThumbnailsAreSeenAtFourToThree)
{
    // 720 x 576 stored, pixels 16:15 wide: seen 768 x 576 (4:3), as ffmpeg's own scale to
    // the display aspect shows it; a red left half stays the left half.
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "color=red:s=360x576:d=1,pad=720:576:0:0:blue,setsar=16/15",
                            "-pix_fmt", "yuv420p", path("pal.mp4")}));
    const auto thumb = run(MediaService::extractThumbnail(path("pal.mp4"), false));
    ASSERT_TRUE(thumb);
    const QImage t = decoded(*thumb);
    // 768x576 divided by 3 is 256x192. If the pixel shape were ignored, 720x576 would come out
    // about 205 lines high.
    EXPECT_EQ(t.size(), QSize(256, 192));
    // The colours meet at half the width, column 128 of 256; the two samples stand 8 pixels to
    // either side, clear of the blur at the edge.
    EXPECT_TRUE(fx::reddish(t.pixel(120, 96)));
    EXPECT_FALSE(fx::reddish(t.pixel(136, 96)));
    // The studio's filmstrip frames too.
    const auto strip = run(FrameForgeService::extractFrames({0.0, 0.5}, path("pal.mp4")));
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_EQ(QSize(strip[0].width, strip[0].height), QSize(256, 192));
}

TEST_F(MediaServiceTest, CopiesNamesAndGuardedDeletes)
{
    // The space and both brackets each become an underscore, hence the two in a row before the 1;
    // the dot of the extension stays.
    EXPECT_EQ(MediaService::storedName(1700000000000, "my clip (1).mov"), "1700000000000_my_clip__1_.mov");
    struct Usable {
        const char* path;
        bool usable;
    };
    // A folder named cache, in either case and with either kind of slash, rules a path out, but
    // .cache does not. The com.app folder is refused under /data and accepted under /home/u.
    const Usable table[] = {
        {"/home/u/Videos/a.mp4", true},         {"/home/u/.cache/picked_videos/a.mp4", true},
        {"/home/u/Cache/a.mp4", false},         {"/data/com.app/files/a.mp4", false},
        {"/home/u/com.app/a.mp4", true},        {"C:\\x\\cache\\a.mp4", false},
    };
    for (const auto& u : table)
        EXPECT_EQ(MediaService::isDirectlyUsable(u.path), u.usable) << u.path;

    // Two copies of one name never share a file, whatever the clock says.
    ASSERT_TRUE(testsupport::writeFile(path("a/same.mp4"), "first"));
    ASSERT_TRUE(testsupport::writeFile(path("b/same.mp4"), "second"));
    const QString one = MediaService::copyToAppStorage(path("a/same.mp4"), "same.mp4");
    const QString two = MediaService::copyToAppStorage(path("b/same.mp4"), "same.mp4");
    EXPECT_NE(one, two);
    EXPECT_EQ(testsupport::readFile(one), "first");
    EXPECT_EQ(testsupport::readFile(two), "second");
    // A path already in app storage comes back as it is, without a second copy.
    EXPECT_EQ(MediaService::copyToAppStorage(one, "same.mp4"), one);

    // Only files that resolve inside the picked folder are deleted.
    const QString files = AppDirs::files();
    // The path below begins with the picked folder but leads out of it through "..", so a plain
    // comparison of prefixes would delete this file. The case needs the picked folder to lie
    // directly under AppDirs::files().
    ASSERT_TRUE(testsupport::writeFile(files + "/x", "keep"));
    run(MediaService::deleteAppVideo(MediaService::pickedDir() + "/../x"));
    EXPECT_TRUE(QFile::exists(files + "/x"));
    ASSERT_TRUE(testsupport::writeFile(path("outside.mp4"), "keep"));
    run(MediaService::deleteAppVideo(path("outside.mp4")));
    EXPECT_TRUE(QFile::exists(path("outside.mp4")));
    run(MediaService::deleteAppVideo(one));
    EXPECT_FALSE(QFile::exists(one));
    // Deleting a file that is not there must pass quietly; an exception would fail the test.
    run(MediaService::deleteAppVideo(MediaService::pickedDir() + "/never-there.mp4"));

    EXPECT_EQ(run(MediaService::getMediaDurationSec("content://media/1")), 0.0);
    EXPECT_TRUE(MediaService::takeUnsupportedMtsFiles().isEmpty());
    // The copy was deleted above, so this asks for a path without a file.
    EXPECT_FALSE(run(MediaService::saveVideoToGalleryCompat(one)));
    EXPECT_EQ(MediaService::parentDir("/a/b.mp4"), QString("/a"));
    // A file directly under the root yields no parent at all, not "/".
    EXPECT_FALSE(MediaService::parentDir("/b.mp4"));
    EXPECT_EQ(MediaService::mediaExtensions(true, true).size(), 9);
    EXPECT_EQ(MediaService::mediaExtensions(false, false).first(), "mp4");
}

} // namespace
