// The media panel's rules: where the preview lands in a new clip, how a studio result
// becomes trim information, the watermark map's round trip, reel and studio sizes, the
// fill colour of a frame, which files a project still names, and the add-file menu.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/project_model.h"
#include "app/models/template_input.h"
#include "app/models/video_file_item.h"
#include "app/services/live/live_frame_session.h"
#include "app/widgets/video_edit_panel/add_file_menu_sheet.h"
#include "app/widgets/video_edit_panel/media_panel_rules.h"

namespace {

// Checks the panel's rules as plain functions, with no window and no event loop. A test builds
// items, studio results or input boxes in memory, passes them to a static rule and compares the
// returned value or the item the rule changed. The paths are only text here: a rule may read a
// name or folder out of them, but no test puts a file there. Several tests reuse one item for
// consecutive calls, so the order of their steps matters.
VideoFileItem rulesItem(qint64 ms, bool image = false, const QString& path = QStringLiteral("/m/a.mp4"))
{
    return VideoFileItem(path, path.section('/', -1), ms, 10, image);
}

// The source path equals the default path of rulesItem, so item and result name the same clip.
// Passing {} for the kept segments stands for a result without a split.
StudioData rulesResult(double length, std::vector<StudioSegment> kept)
{
    StudioData s;
    s.fgPath = QStringLiteral("/m/a.mp4");
    s.fgDurationSec = length;
    s.fgSegments = std::move(kept);
    return s;
}

} // namespace

TEST(MediaPanelRules, ClipStartLandsTwoSecondsInOrJustBeforeTheEnd)
{
    // The expected start is the sum of the lengths before the index plus the smaller of 2 s and
    // the clip's length less 0.1 s. For 4000 and 1500 ms at index 1 that is 4 + min(2, 1.4) = 5.4.
    // With two clips and index 2 there is no clip to step into, so 3 + 3 = 6 stands alone.
    const struct {
        std::vector<qint64> lengthsMs;
        int index;
        double start;
    } cases[] = {
        {{4000, 10000}, 1, 6.0},   // after a 4 s photo, 2 s into a 10 s clip
        {{4000, 1500}, 1, 5.4},    // a 1.5 s clip: its start + 1.4
        {{10000}, 0, 2.0},
        {{3000, 3000}, 2, 6.0},    // past the end: the lengths before it only
        {{0}, 0, 2.0},             // no length counts as 4 s
    };
    for (const auto& c : cases) {
        std::vector<VideoFileItem> items;
        for (qint64 ms : c.lengthsMs)
            items.push_back(rulesItem(ms));
        // 4 + 1.4 need not be exactly 5.4 in binary, hence the comparison that tolerates a few
        // units in the last place.
        EXPECT_DOUBLE_EQ(MediaPanelRules::clipStartSec(items, c.index), c.start) << c.index;
    }
}

TEST(MediaPanelRules, StudioResultBecomesSplitTrimsOrWholeClip)
{
    // Holds the kept segments that go in, then the split, the number of trims and the length
    // expected on the item. A hole of 0.03 s joins its neighbours into one range, 0 to 8, and the
    // length stays 10000. A hole of 2 s gives two trims and the length becomes their sum, 3 + 3 s
    // = 6000 ms. Ends within 0.04 s of the clip's edges count as the whole clip.
    struct Case {
        const char* name;
        std::vector<StudioSegment> kept;
        std::optional<VideoSplitData> split;
        size_t trims;
        qint64 durationMs;
    } cases[] = {
        {"touching parts", {{0, 3}, {3.03, 8}}, VideoSplitData{0, 8}, 0, 10000},
        {"gap", {{0, 3}, {5, 8}}, std::nullopt, 2, 6000},
        {"nearly whole", {{0.04, 9.96}}, std::nullopt, 0, 10000},
        {"no split", {}, std::nullopt, 0, 10000},
    };
    for (const Case& c : cases) {
        VideoFileItem item = rulesItem(10000);
        // The item starts with an old split and an old composite, so the cases that expect none
        // prove that the rule clears them and does not merely leave them unset.
        item.splitData = VideoSplitData{1, 2};
        item.studioData = rulesResult(10, {});
        MediaPanelRules::applySplitResult(item, rulesResult(10, c.kept));
        EXPECT_EQ(item.splitData, c.split) << c.name;
        // A missing list and an empty one both count as 0 trims.
        EXPECT_EQ(item.trimSegments ? item.trimSegments->size() : 0u, c.trims) << c.name;
        EXPECT_EQ(item.durationMs, c.durationMs) << c.name;
        EXPECT_FALSE(item.studioData) << c.name << ": a split is never kept as a composite";
    }
    VideoFileItem picture = rulesItem(4000, true, QStringLiteral("/m/p.png"));
    // For a clip these segments would be a gap and give two trims; a picture has no time to cut,
    // so it gets neither form.
    MediaPanelRules::applySplitResult(picture, rulesResult(4, {{0, 1}, {2, 3}}));
    EXPECT_FALSE(picture.splitData);
    EXPECT_FALSE(picture.trimSegments);
}

TEST(MediaPanelRules, SplitResultCarriesEffectWatermarkCropAndSnapshotOnlyWhenGiven)
{
    // The same item goes through two results. The first must leave effect and watermark in place,
    // because the second then has to remove them.
    VideoFileItem item = rulesItem(10000);
    item.trackingEffect = TrackingEffectData{};
    item.watermarkPngPath = QStringLiteral("/w.png");
    item.cropData = CropData{1, 2, 3, 4};
    // The crop is treated differently from effect and watermark: a result without a crop size
    // clears the item's {1, 2, 3, 4}, although nothing was marked as edited.
    StudioData untouched = rulesResult(10, {});
    untouched.fgScaleMode = QStringLiteral("nonsense");
    EXPECT_FALSE(MediaPanelRules::applySplitResult(item, untouched));
    EXPECT_TRUE(item.trackingEffect);
    EXPECT_EQ(item.watermarkPngPath, QStringLiteral("/w.png"));
    EXPECT_FALSE(item.cropData);
    EXPECT_EQ(item.cropMode, CropMode::manual) << "an unknown mode name leaves the mode";

    StudioData edited = rulesResult(10, {});
    // The flag tells "removed" from "not touched": an empty effect or watermark deletes the item's
    // own only when its flag is set.
    edited.effectEdited = true; // with no effect: the effect goes
    edited.wmEdited = true;     // with no map: the watermark goes
    // Only the size is given, so the crop starts at 0, 0 and becomes {0, 0, 100, 50}.
    edited.fgCropW = 100;
    edited.fgCropH = 50;
    edited.fgCropRaw = true;
    edited.fgScaleMode = QStringLiteral("fit");
    edited.thumbBytes = QByteArray("jpeg");
    EXPECT_TRUE(MediaPanelRules::applySplitResult(item, edited));
    EXPECT_FALSE(item.trackingEffect);
    EXPECT_FALSE(item.watermarkPngPath);
    EXPECT_EQ(item.cropData, (CropData{0, 0, 100, 50}));
    EXPECT_TRUE(item.cropIsRawSpace);
    EXPECT_EQ(item.cropMode, CropMode::fit);
    EXPECT_EQ(item.thumbnail, QByteArray("jpeg"));
    EXPECT_TRUE(item.thumbnailPreCropped);
}

TEST(MediaPanelRules, SplitEditorOpensOnTheItem)
{
    VideoFileItem clip = rulesItem(0);
    // The editor opens with these two trims as its kept segments, so an earlier cut can be edited
    // further.
    clip.trimSegments = std::vector<VideoSplitData>{{1, 2}, {3, 4}};
    clip.cropMode = CropMode::stretch;
    const StudioData fresh = MediaPanelRules::splitEditorComposite(clip);
    EXPECT_EQ(fresh.fgDurationSec, 5.0) << "a clip without a length opens as 5 s";
    EXPECT_EQ(fresh.fgSegments.size(), 2u);
    EXPECT_FALSE(fresh.chroma.enabled);
    EXPECT_EQ(fresh.fgTransform.scale, 1.0);
    EXPECT_EQ(fresh.fgScaleMode, QStringLiteral("stretch"));
    EXPECT_TRUE(fresh.fgSourceFit);

    // A plain trim takes the crop made since in the crop screen.
    clip.studioData = fresh;
    // The stored composite says "stretch" and has no crop, while the item now says manual with
    // {10, 20, 30, 40}. The checks below can pass only if the item's values win over the stored
    // ones.
    clip.studioData->trimOnly = true;
    clip.cropData = CropData{10, 20, 30, 40};
    clip.cropMode = CropMode::manual;
    const StudioData again = MediaPanelRules::splitEditorComposite(clip);
    EXPECT_EQ(again.fgCropX, 10);
    EXPECT_EQ(again.fgCropH, 40);
    EXPECT_EQ(again.fgScaleMode, QStringLiteral("manual"));

    // A box without a size falls back to a portrait canvas; odd sides go up to the next even
    // number.
    EXPECT_EQ(MediaPanelRules::studioOutputSize(0, 0), QSize(1080, 1920));
    EXPECT_EQ(MediaPanelRules::studioOutputSize(1081, 1921), QSize(1082, 1922));
}

TEST(MediaPanelRules, WatermarkMapRoundTripsAllSeventeenKeysAndClears)
{
    VideoFileItem item = rulesItem(1000);
    // Without a watermark there is no map at all, not an empty one.
    EXPECT_FALSE(MediaPanelRules::watermarkMapOf(item));
    // From here on one field is set for each of the seventeen keys; a new key needs its field here
    // and the count below raised.
    item.watermarkPngPath = QStringLiteral("/wm.png");
    item.watermarkPosX = 0.1;
    item.watermarkPosY = 0.9;
    item.watermarkScale = 0.3;
    item.watermarkOpacity = 0.7;
    item.watermarkBehavior = 1;
    item.watermarkScrollSpeed = 120;
    item.watermarkType = 2;
    item.watermarkText = QStringLiteral("NEWS");
    item.watermarkTextStyle = 2;
    item.watermarkTextColor = 0xFF112233u;
    item.watermarkBgColor = 0x80445566u;
    item.watermarkFontSize = 31.5;
    item.watermarkTextMultiline = true;
    item.watermarkPhotoLayout = 3;
    item.watermarkImagePath = QStringLiteral("/photo.jpg");
    item.watermarkEffectiveW = 640;
    const Json map = *MediaPanelRules::watermarkMapOf(item);
    EXPECT_EQ(map.size(), 17u);

    VideoFileItem copy = rulesItem(1000);
    MediaPanelRules::applyWatermarkMap(copy, map);
    // Comparing the whole JSON also catches a change to a field outside the watermark. The two
    // items have ids of their own, so the copy's id is put in first.
    EXPECT_EQ(copy.toJson(), [&] {
        Json j = item.toJson();
        j["id"] = copy.id.toStdString();
        return j;
    }());

    // Integers where reals are expected are taken as numbers.
    Json whole = map;
    // The JSON library keeps 1 and 1.0 as different number types, so a reader that accepts only
    // reals would miss these values.
    whole["posX"] = 1;
    whole["fontSize"] = 20;
    MediaPanelRules::applyWatermarkMap(copy, whole);
    EXPECT_EQ(copy.watermarkPosX, 1.0);
    EXPECT_EQ(copy.watermarkFontSize, 20.0);

    Json noPicture = map;
    // The picture's path decides: without it the paths, the text and the effective width are
    // cleared.
    noPicture.erase("pngPath");
    MediaPanelRules::applyWatermarkMap(copy, noPicture);
    EXPECT_FALSE(copy.watermarkPngPath);
    EXPECT_FALSE(copy.watermarkImagePath);
    EXPECT_TRUE(copy.watermarkText.isEmpty());
    EXPECT_EQ(copy.watermarkEffectiveW, 0);
    EXPECT_EQ(copy.watermarkScale, 0.3) << "the other fields keep their values";
}

TEST(MediaPanelRules, ReelOutputSizes)
{
    // A side is rounded to a whole pixel, then down to a multiple of 16, and is at least 16. 1080
    // becomes 67 × 16 = 1072. 1087.6 rounds to 1088 = 68 × 16 and stays, where cutting the
    // fraction first would give 1072. 4096 × 2304 comes down to 3840 × 2160.
    const struct {
        double w, h;
        QSize out;
    } cases[] = {{1920, 1080, {1920, 1072}}, {4096, 2304, {3840, 2160}}, {10, 10, {16, 16}}, {1087.6, 1919.4, {1088, 1904}}};
    for (const auto& c : cases)
        EXPECT_EQ(MediaPanelRules::reelOutputSize(c.w, c.h), c.out) << c.w << "x" << c.h;
}

TEST(MediaPanelRules, FillColourOfAFrameAndNamedFiles)
{
    std::vector<TemplateInput> inputs(3);
    EXPECT_FALSE(LiveFrameSession::fillColourFromInputs(inputs));
    // The colour is read from the file name. Blue sits in the earlier box, so it wins over Green;
    // box 0 stays empty to show that boxes without files are passed over.
    inputs[1].videoFiles.push_back(rulesItem(4000, true, QStringLiteral("/f/live_frames/fill_Blue_2.png")));
    inputs[2].videoFiles.push_back(rulesItem(4000, true, QStringLiteral("/f/live_frames/fill_Green_1.png")));
    EXPECT_EQ(LiveFrameSession::fillColourFromInputs(inputs), 0xFF0000FFu) << "the first match wins";
    EXPECT_TRUE(MediaPanelRules::hasFill(inputs[1]));
    EXPECT_FALSE(MediaPanelRules::hasFill(inputs[0]));
}

TEST(MediaPanelRules, AddFileMenuEntries)
{
    using Menu = AddFileMenuSheet;
    // Puts the enabled state into the text, so one comparison covers wording, order and state.
    // Subtitles are left out and are checked separately.
    const auto titles = [](const std::vector<Menu::Entry>& entries) {
        QStringList out;
        for (const auto& e : entries)
            out << e.title + (e.enabled ? QString() : QStringLiteral(" [off]"));
        return out;
    };
    EXPECT_EQ(titles(Menu::entriesFor({.liveFrame = true})), (QStringList{"Add videos", "Fill colour"}));
    EXPECT_EQ(titles(Menu::entriesFor({.liveFrame = false, .canUseStudio = true, .hasStudio = false,
                                       .hasSavedParts = true, .savedPartCount = 3})),
              (QStringList{"Add videos", "Quick pick", "Image slider", "Virtual studio", "Pick from saved part (3)"}));
    const auto busy = Menu::entriesFor({.liveFrame = false, .canUseStudio = false});
    EXPECT_EQ(titles(busy), (QStringList{"Add videos", "Quick pick", "Image slider", "Virtual studio [off]",
                                         "Pick from saved part [off]"}));
    // Index 3 is the studio entry in the normal menu; a new entry before it shifts this index and
    // the one below.
    EXPECT_EQ(busy[3].subtitle, QStringLiteral("Remove all videos from this box first, then add Studio"));
    EXPECT_EQ(Menu::entriesFor({.hasStudio = true})[3].title, QStringLiteral("Virtual studio ✓"));
}
