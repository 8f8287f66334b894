// Pictures picked for the image reel reach the native reel engine as the user sees
// them: a HEIC and an EXIF-turned JPEG become upright copies in the picked folder.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "../media/media_fixtures.h"
#include "app/models/video_file_item.h"
#include "app/services/media_service.h"
#include "plugins/image_reel/reel_picture_decoder.h"
#include "support/run_task.h"

namespace {

// The item the picker's intake makes of one picked file.
VideoFileItem intakeOf(const QString& picked)
{
    const std::vector<VideoFileItem> items = testsupport::run(MediaService::itemsForPickedFiles({picked}));
    return items.empty() ? VideoFileItem() : items.front();
}

// The picture as the reel engine decodes it.
QImage engineDecode(const QString& path)
{
    tarnwick::ReelDecodedPicture decoded;
    if (!tarnwick::decodeReelPicture(path.toStdString(), decoded))
        return {};
    return QImage(decoded.rgba.data(), decoded.width, decoded.height, decoded.width * 4, QImage::Format_RGBA8888)
        .copy();
}

TEST(ReelPickedPictures, TurnedPhotosReachTheEngineUpright)
{
    testsupport::IsolatedHome home;
    const QImage stored = mediafixtures::halves(96, 64); // turned a quarter clockwise when shown
    const QString jpeg = home.path("Pictures/turned.jpg"), heic = home.path("Pictures/turned.heic");
    testsupport::writeFile(jpeg, mediafixtures::jpegWithOrientation(stored, 6));
    ASSERT_TRUE(mediafixtures::writeHeic(stored, heic, heif_orientation_rotate_90_cw));

    for (const QString& picked : {jpeg, heic}) {
        SCOPED_TRACE(picked.toStdString());
        const VideoFileItem item = intakeOf(picked);
        EXPECT_TRUE(item.isImage);
        EXPECT_EQ(item.name, QFileInfo(picked).fileName());
        EXPECT_EQ(QFileInfo(item.path).absolutePath().toStdString(), QDir(MediaService::pickedDir()).absolutePath().toStdString());
        EXPECT_EQ(item.fileSize, QFileInfo(item.path).size());
        const QImage drawn = engineDecode(item.path);
        EXPECT_EQ(drawn.size(), QSize(64, 96));
        EXPECT_TRUE(mediafixtures::upright(drawn));
    }
    // A picture that needs no turn is used where it lies.
    const QString plain = home.path("Pictures/plain.png");
    ASSERT_TRUE(stored.save(plain));
    EXPECT_EQ(intakeOf(plain).path.toStdString(), plain.toStdString());
}

} // namespace
