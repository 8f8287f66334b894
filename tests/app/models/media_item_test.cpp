/*
 * Pins how VideoFileItem is read from JSON, written back and shown as text, with a short check of
 * CropData at the end. A sparse map fills up with defaults, while a value of the wrong kind throws
 * JsonReadError. Some keys are written only when another field makes them matter, so tests look
 * for absent keys and then read the map again to see what survives. The playing length prefers
 * trim segments, then the split range, then the source duration.
 */
#include "app/models/video_file_item.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <set>

using modeltest::j;

namespace {

TEST(VideoFileItem, OnlyAPathReadsAsAClipWithDefaults)
{
    const VideoFileItem v = VideoFileItem::fromJson(j(R"({"filePath": "/a/clip.mp4"})"));
    // The map has no id, so one is made while reading.
    EXPECT_FALSE(v.id.isEmpty());
    EXPECT_EQ(v.path, "/a/clip.mp4");
    EXPECT_EQ(v.name, "");
    EXPECT_EQ(v.durationMs, 0);
    // A stored duration of 0 does not give a clip of zero length: the playing length falls back to
    // 4 seconds.
    EXPECT_DOUBLE_EQ(v.effectiveDurationSec(), 4.0);
    EXPECT_EQ(v.fileSize, 0);
    EXPECT_EQ(v.cropMode, CropMode::manual);
    EXPECT_EQ(v.volumeDb, 0.0);
    EXPECT_FALSE(v.watermarkPngPath);
    EXPECT_EQ(v.watermarkScale, 0.2);
    EXPECT_EQ(v.watermarkBgColor, 0x88000000u);
}

TEST(VideoFileItem, NewIdsAreUniqueAndCounted)
{
    std::set<QString> ids;
    for (int i = 0; i < 100; ++i)
        ids.insert(VideoFileItem::generateNewId());
    // The set drops duplicates, so a size of 100 proves that ids made in quick succession differ,
    // even if several fall within one clock tick.
    EXPECT_EQ(ids.size(), 100u);
    const QString id = VideoFileItem::generateNewId();
    EXPECT_TRUE(id.contains('_'));
    // The part before the underscore is a time in microseconds. A count in milliseconds would be
    // about a thousand times smaller and fail this bound.
    EXPECT_GT(id.section('_', 0, 0).toLongLong(), 1600000000000000LL); // microseconds
}

TEST(VideoFileItem, UnknownCropModeReadsManual)
{
    // An unknown mode name falls back to manual instead of failing, unlike a value of the wrong
    // JSON kind.
    EXPECT_EQ(VideoFileItem::fromJson(j(R"({"cropMode": "zoom"})")).cropMode, CropMode::manual);
    EXPECT_EQ(VideoFileItem::fromJson(j(R"({"cropMode": "fit"})")).cropMode, CropMode::fit);
}

// Tracking and watermark settings are written independently, so having one must not bring in the
// keys of the other.
TEST(VideoFileItem, TrackingWithoutWatermarkAndWatermarkWithoutTracking)
{
    VideoFileItem a("/c.mp4", "c.mp4", 1000, 10, false);
    a.trackingEffect = TrackingEffectData{};
    Json m = a.toJson();
    EXPECT_TRUE(m.contains("trackingEffect"));
    EXPECT_FALSE(m.contains("watermarkPosX"));
    EXPECT_TRUE(VideoFileItem::fromJson(m).trackingEffect.has_value());

    VideoFileItem b("/c.mp4", "c.mp4", 1000, 10, false);
    b.watermarkPngPath = "/wm.png";
    b.watermarkOpacity = 0.7;
    m = b.toJson();
    EXPECT_FALSE(m.contains("trackingEffect"));
    EXPECT_FALSE(m.contains("watermarkImagePath"));
    EXPECT_EQ(VideoFileItem::fromJson(m).watermarkOpacity, 0.7);

    // Only the path is cleared; the item still holds 0.7 in memory. Without a path the opacity is
    // not written, so reading back gives the default 0.5.
    b.watermarkPngPath.reset();
    EXPECT_FALSE(b.toJson().contains("watermarkOpacity"));
    EXPECT_EQ(VideoFileItem::fromJson(b.toJson()).watermarkOpacity, 0.5);
}

TEST(VideoFileItem, PlayingLength)
{
    VideoFileItem v("/c.mp4", "c", 42000, 1, false);
    EXPECT_DOUBLE_EQ(v.effectiveDurationSec(), 42.0);
    // A range that starts and ends at 10.0 would last 0 seconds, so the length is raised to the
    // minimum of 0.1.
    v.splitData = VideoSplitData{10.0, 10.0};
    EXPECT_DOUBLE_EQ(v.effectiveDurationSec(), 0.1);
    // Segments win over the split set above, and the minimum applies to each one: 3.0 for the
    // first plus 0.1 for the second, whose real length is 0.05, makes 3.1 and not 3.05.
    v.trimSegments = std::vector<VideoSplitData>{{2.0, 5.0}, {7.0, 7.05}};
    EXPECT_NEAR(v.effectiveDurationSec(), 3.1, 1e-9);
    // An empty list counts as no segments, so the split range decides again and the key is not
    // written.
    v.trimSegments = std::vector<VideoSplitData>{};
    EXPECT_DOUBLE_EQ(v.effectiveDurationSec(), 0.1);
    EXPECT_FALSE(v.toJson().contains("trimSegments"));
}

struct SizeCase {
    const char* name;
    std::int64_t bytes;
    const char* text;
};
class FormattedSize : public ::testing::TestWithParam<SizeCase> {};
TEST_P(FormattedSize, Text)
{
    VideoFileItem v("/x", "x", 0, GetParam().bytes, false);
    EXPECT_EQ(v.formattedSize(), GetParam().text);
}
// Units step by 1024. Kilobytes are rounded to whole numbers, 1536 / 1024 = 1.5 giving 2, while
// megabytes and gigabytes keep one decimal.
INSTANTIATE_TEST_SUITE_P(Table, FormattedSize,
                         ::testing::Values(SizeCase{"bytes", 1023, "1023 B"}, SizeCase{"one_kb", 1024, "1 KB"},
                                           SizeCase{"kb_rounds_half_up", 1536, "2 KB"},
                                           SizeCase{"one_mb", 1048576, "1.0 MB"},
                                           SizeCase{"gb", 1610612736, "1.5 GB"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DurationCase {
    const char* name;
    std::int64_t ms;
    const char* text;
};
class FormattedDuration : public ::testing::TestWithParam<DurationCase> {};
TEST_P(FormattedDuration, Text)
{
    VideoFileItem v("/x", "x", GetParam().ms, 0, false);
    EXPECT_EQ(v.formattedDuration(), GetParam().text);
}
// Milliseconds are rounded to the nearest second before being split up, which is why 499 and 500
// differ. The hour part appears only from 3600 seconds on: 3723 seconds is 1 hour, 2 minutes and 3
// seconds.
INSTANTIATE_TEST_SUITE_P(Table, FormattedDuration,
                         ::testing::Values(DurationCase{"below_half", 499, "0:00"}, DurationCase{"half", 500, "0:01"},
                                           DurationCase{"minutes", 750000, "12:30"},
                                           DurationCase{"hour", 3600000, "1:00:00"},
                                           DurationCase{"hms", 3723000, "1:02:03"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoFileItem, ImageNames)
{
    EXPECT_FALSE(VideoFileItem::isImageFile("clip.MP4"));
    EXPECT_TRUE(VideoFileItem::isImageFile("photo.JPEG"));
    EXPECT_TRUE(VideoFileItem::isImageFile("scan.Heic"));
    // A name without a dot is treated as if it were all extension, so "png" counts as an image and
    // "photo" does not. Otherwise only the part after the last dot matters, in any letter case.
    EXPECT_TRUE(VideoFileItem::isImageFile("png"));
    EXPECT_FALSE(VideoFileItem::isImageFile("photo"));
    EXPECT_FALSE(VideoFileItem::isImageFile("archive.png.zip"));
}

TEST(VideoFileItem, ThumbnailBytesOnlyWithoutAThumbnailFile)
{
    VideoFileItem v("/x.jpg", "x.jpg", 0, 0, true);
    // The explicit length sets the array to exactly these four bytes, which become eight base64
    // characters with two of padding.
    v.thumbnail = QByteArray("\x89PNG", 4);
    EXPECT_EQ(v.toJson()["thumbnail"], "iVBORw==");
    EXPECT_EQ(VideoFileItem::fromJson(v.toJson()).thumbnail, v.thumbnail);
    v.thumbnailPath = "/thumbs/x.jpg";
    // Once a thumbnail file is named, the bytes are left out of the map although the item still
    // holds them.
    EXPECT_FALSE(v.toJson().contains("thumbnail"));
    // A thumbnail stored as anything but text is ignored.
    EXPECT_FALSE(VideoFileItem::fromJson(j(R"({"thumbnail": 5})")).thumbnail);
}

TEST(VideoFileItem, MalformedValuesFail)
{
    // The duration must be stored as an integer, so even a whole-valued real fails. The cases
    // below cover wrong kinds inside nested maps and lists, bad base64 text and a document whose
    // root is not a map.
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"durationMs": 1000.0})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"cropData": {"x": 1.5}})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"isImage": "true"})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"trimSegments": {}})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"trimSegments": [3]})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"thumbnail": "not*base64"})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"studioData": "x"})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j(R"({"sourceWidth": 1e12})")), JsonReadError);
    EXPECT_THROW(VideoFileItem::fromJson(j("[]")), JsonReadError);
}

TEST(CropData, TextFormAndRoundTrip)
{
    const CropData c = CropData::fromJson(j(R"({"x": 1, "y": 2, "width": 30, "height": 40})"));
    EXPECT_EQ(c.toString(), "CropData(1, 2, 30x40)");
    // The dumped text fixes the key order and shows that the values stay integers.
    EXPECT_EQ(c.toJson().dump(), R"({"x":1,"y":2,"width":30,"height":40})");
}

} // namespace
