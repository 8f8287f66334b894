// Picture sizes from headers and small decodes for thumbnails, HEIC included.
#include <QProcess>

#include <gtest/gtest.h>

#include "app/utils/picture_reader.h"
#include "support/test_paths.h"

namespace {

// Makes real PNG, JPEG and HEIC files with command-line tools and checks the size read from their
// headers and the scaled decode. It needs ffmpeg and heif-enc on the path; a tool that cannot
// start, crashes, exits with an error or runs over 60 s makes the helper return false, and the
// test stops there.
bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(PictureReader, SizesAndThumbnailsOfJpegAndHeic)
{
    testsupport::TempDir temp;
    const QString dir = QString::fromStdString(temp.path().string());
    const QString png = dir + "/wide.png", jpg = dir + "/big.jpg", heic = dir + "/photo.heic";
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=640x360", "-frames:v", "1", png}));
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1200x800", "-frames:v", "1", jpg}));
    // The HEIC is encoded from the PNG, so the PNG has to be made first.
    ASSERT_TRUE(runTool("heif-enc", {"-o", heic, png}));

    struct Case { QString path; QSize size, thumb; };
    // Thumbnails fit inside 256x128 and keep their shape. Height is the limit here: 1200 x 128/800
    // = 192, and 640 x 128/360 = 227.6, which is why the width may be off by one.
    for (const Case& c : {Case{jpg, {1200, 800}, {192, 128}}, Case{heic, {640, 360}, {228, 128}},
                          Case{png, {640, 360}, {228, 128}}}) {
        EXPECT_EQ(pictureSizeFromHeader(c.path), c.size) << c.path.toStdString();
        const QImage small = decodePictureScaled(c.path, {256, 128});
        EXPECT_EQ(small.height(), c.thumb.height()) << c.path.toStdString();
        EXPECT_NEAR(small.width(), c.thumb.width(), 1) << c.path.toStdString();
    }
    // A small picture is never enlarged; an unreadable one gives nothing.
    EXPECT_EQ(decodePictureScaled(png, {2000, 2000}).size(), QSize(640, 360));
    EXPECT_FALSE(pictureSizeFromHeader(dir + "/missing.heic").isValid());
    EXPECT_TRUE(decodePictureScaled(dir + "/missing.jpg", {256, 128}).isNull());
}

} // namespace
