/*
 * Checks StudioData, which describes a clip with background, overlay and cut segments, and
 * TrackingEffectData, which describes a moving effect on a clip. Both are read from JSON with
 * defaults, written back, and also turned into a separate flat form for the engine. The cut
 * timeline tests work with two clocks: source time runs through the original clip, while composite
 * time counts only the kept segments joined end to end. Splitting takes a composite time and
 * changes the segment list, from which the kept duration and the mapping to source time are then
 * worked out.
 */
#include "app/models/studio_data.h"
#include "app/models/tracking_effect_data.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using modeltest::j;

namespace {

// The path has to be set, since a clip without one has a kept duration of 0 whatever its segments
// are. The default length of 20 seconds leaves room for the segments up to 14 used below.
StudioData withSegments(std::vector<StudioSegment> segs, double duration = 20)
{
    StudioData d;
    d.fgPath = "/clip.mp4";
    d.fgDurationSec = duration;
    d.fgSegments = std::move(segs);
    return d;
}

TEST(StudioData, EmptyMapReadsTheDefaults)
{
    const StudioData d = StudioData::fromJson(j("{}"));
    EXPECT_TRUE(d.bgIsImage);
    EXPECT_EQ(d.fgPath, "");
    EXPECT_FALSE(d.isConfigured());
    EXPECT_EQ(d.fgSourceFps, 30);
    EXPECT_EQ(d.chroma, StudioChroma{});
    // The three layers have the same position but different default scales: 1.0 for the
    // background, 0.5 for the foreground and 0.3 for the overlay.
    EXPECT_EQ(d.bgTransform, (StudioTransform{0.5, 0.5, 1.0, 0}));
    EXPECT_EQ(d.fgTransform, (StudioTransform{0.5, 0.5, 0.5, 0}));
    EXPECT_EQ(d.overlayTransform, (StudioTransform{0.5, 0.5, 0.3, 0}));
    EXPECT_FALSE(d.bgPath);
    EXPECT_FALSE(d.overlayPath);
}

// A background transform that is present but has no scale reads as 0.5, while one that is missing
// altogether gives 1.0. Writing a partial transform therefore changes the size of the layer.
TEST(StudioData, PresentTransformTakesTheReadDefaultScale)
{
    const StudioData d = StudioData::fromJson(j(R"({"bgTransform": {"posX": 0.2}})"));
    EXPECT_EQ(d.bgTransform, (StudioTransform{0.2, 0.5, 0.5, 0}));
}

TEST(StudioData, NullForegroundPathReadsEmpty)
{
    EXPECT_EQ(StudioData::fromJson(j(R"({"fgPath": null})")).fgPath, "");
}

// The crop keys are written as a group, and only when there is a real area. A width of 0 also
// drops the height of 100 and the raw flag; with a width of 640 all of them survive.
TEST(StudioData, CropIsWrittenOnlyWithAPositiveSize)
{
    StudioData d;
    d.fgCropW = 0;
    d.fgCropH = 100;
    d.fgCropRaw = true;
    const Json m = d.toJson();
    EXPECT_FALSE(m.contains("fgCropH"));
    EXPECT_FALSE(m.contains("fgCropRaw"));
    EXPECT_EQ(StudioData::fromJson(m).fgCropH, 0);

    d.fgCropW = 640;
    d.fgScaleMode = "fit";
    const StudioData back = StudioData::fromJson(d.toJson());
    EXPECT_EQ(back.fgCropW, 640);
    EXPECT_EQ(back.fgCropH, 100);
    EXPECT_TRUE(back.fgCropRaw);
    EXPECT_EQ(back.fgScaleMode, "fit");
    d.fgScaleMode = "manual";
    // "manual" is left out, while another mode such as "fit" is written.
    EXPECT_FALSE(d.toJson().contains("fgScaleMode"));
}

TEST(StudioData, WrittenKeysFollowTheFixedOrder)
{
    StudioData d;
    d.bgPath = "/bg.png";
    d.fgPath = "/fg.mp4";
    d.fgIsImage = true;
    d.trimOnly = true;
    d.fgSourceFit = true;
    d.overlayPath = "/ov.png";
    std::vector<std::string> keys;
    // The map needs a name here: items() refers to it, and before C++23 a temporary inside the
    // range-for expression would be gone before the loop ran.
    const Json written = d.toJson();
    for (const auto& [k, v] : written.items())
        keys.push_back(k);
    const std::vector<std::string> expected{"bgPath", "bgIsImage", "bgTransform", "fgPath", "fgDurationSec",
                                            "fgSourceFps", "fgRotationMeta", "fgIsImage", "fgVolumeDb", "fgTransform",
                                            "chroma", "fgSourceFit", "trimOnly", "fgSegments", "overlayPath",
                                            "overlayTransform"};
    EXPECT_EQ(keys, expected);
    // The duration is 0 here and must still be written as 0.0, since a whole number would change
    // the text of saved files.
    EXPECT_TRUE(d.toJson()["fgDurationSec"].is_number_float());
}

// Working state such as the edited flag, the keyed picture and the matte preview is not carried
// over, while the cuts are.
TEST(StudioData, CopyResetsWorkingFields)
{
    StudioData d = withSegments({{2, 5}});
    d.effectEdited = true;
    d.keyedPng = "/k.png";
    d.chroma.chromaMattePreview = true;
    const StudioData c = d.copy();
    EXPECT_FALSE(c.effectEdited);
    EXPECT_FALSE(c.keyedPng);
    EXPECT_FALSE(c.chroma.chromaMattePreview);
    EXPECT_EQ(c.fgSegments, d.fgSegments);
}

TEST(StudioData, WrongKindsFail)
{
    EXPECT_THROW(StudioData::fromJson(j(R"({"fgDurationSec": "12"})")), JsonReadError);
    EXPECT_THROW(StudioData::fromJson(j(R"({"fgSegments": [1]})")), JsonReadError);
    EXPECT_THROW(StudioData::fromJson(j(R"({"bgIsImage": 1})")), JsonReadError);
    EXPECT_THROW(StudioData::fromJson(j(R"({"chroma": []})")), JsonReadError);
}

// An empty list stands for the whole clip. The first split makes that explicit: cutting 12 seconds
// at 6 stores both halves, and from then on the list is no longer empty.
TEST(CutTimeline, WholeClipWithoutSegments)
{
    StudioData d = withSegments({}, 12);
    EXPECT_EQ(d.effectiveSegments(), (std::vector<StudioSegment>{{0, 12}}));
    EXPECT_DOUBLE_EQ(d.keptDurationSec(), 12);
    EXPECT_DOUBLE_EQ(d.mapToSource(3), 3);
    d.splitAtComposite(6);
    EXPECT_EQ(d.fgSegments, (std::vector<StudioSegment>{{0, 6}, {6, 12}}));
}

TEST(CutTimeline, TwoKeptSegments)
{
    const StudioData d = withSegments({{2, 5}, {10, 14}});
    EXPECT_DOUBLE_EQ(d.keptDurationSec(), 7);
    // The first segment covers composite 0 to 3, so composite 4 lies 1 second into the second one:
    // 10 + 1 = 11.
    EXPECT_DOUBLE_EQ(d.mapToSource(4), 11);
    // Times past the end stay at the end of the last segment, and a time that is not a number
    // lands there too.
    EXPECT_DOUBLE_EQ(d.mapToSource(9), 14);
    // A time exactly on the border belongs to the segment that starts there.
    EXPECT_EQ(d.segmentIndexAtComposite(3), 1);
    EXPECT_EQ(d.segmentIndexAtComposite(20), 1);
    EXPECT_DOUBLE_EQ(d.mapToSource(std::numeric_limits<double>::quiet_NaN()), 14);
}

// The time is a composite time, while the expected segments are in source time.
struct SplitCase {
    const char* name;
    double t;
    std::vector<StudioSegment> expected;
};

class SplitAtComposite : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtComposite, SplitsOnlyAwayFromEdges)
{
    StudioData d = withSegments({{2, 5}, {10, 14}});
    d.splitAtComposite(GetParam().t);
    EXPECT_EQ(d.fgSegments, GetParam().expected);
}

// All rows start from {2, 5} and {10, 14}. Composite 5 is 2 seconds into the second segment, so
// the cut falls at source 12. At 3.03 and 0.02 the cut would leave a sliver next to an edge, so
// nothing changes. Times past the end and NaN also leave the list alone.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitAtComposite,
    ::testing::Values(SplitCase{"inside_first", 1, {{2, 3}, {3, 5}, {10, 14}}},
                      SplitCase{"near_first_end", 3.03, {{2, 5}, {10, 14}}},
                      SplitCase{"inside_second", 5, {{2, 5}, {10, 12}, {12, 14}}},
                      SplitCase{"at_start", 0.02, {{2, 5}, {10, 14}}},
                      SplitCase{"past_end", 30, {{2, 5}, {10, 14}}},
                      SplitCase{"nan", std::numeric_limits<double>::quiet_NaN(), {{2, 5}, {10, 14}}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The list can't be emptied by deleting, because an empty list would mean the whole clip again.
// Indexes outside the list are ignored, so callers may pass -1.
TEST(CutTimeline, DeleteKeepsTheLastSegment)
{
    StudioData one = withSegments({}, 12);
    one.deleteSegmentByIndex(0);
    EXPECT_TRUE(one.fgSegments.empty());
    StudioData two = withSegments({{2, 5}, {10, 14}});
    two.deleteSegmentByIndex(5);
    two.deleteSegmentByIndex(-1);
    EXPECT_EQ(two.fgSegments.size(), 2u);
    two.deleteSegmentByIndex(0);
    EXPECT_EQ(two.fgSegments, (std::vector<StudioSegment>{{10, 14}}));
}

TEST(CutTimeline, KeptDuration)
{
    StudioData noPath = withSegments({{2, 5}});
    noPath.fgPath.clear();
    EXPECT_EQ(noPath.keptDurationSec(), 0);
    // A list whose segments have no length counts as no cut at all, so the full 8 seconds are
    // kept.
    EXPECT_DOUBLE_EQ(withSegments({{5, 5}}, 8).keptDurationSec(), 8);
    EXPECT_EQ(withSegments({}, 0).keptDurationSec(), 0);
    // A segment that ends before it starts has a length of 0, so it can't take time away from the
    // total.
    EXPECT_EQ((StudioSegment{5, 2}).duration(), 0);
}

// Results are even and at least 2: 101 goes up to 102, and 0.4, -7 and NaN all give 2. For 1e30
// the check is that the conversion to an integer doesn't wrap to a negative size.
TEST(StudioData, AlignEven)
{
    EXPECT_EQ(StudioData::alignEven(101), 102);
    EXPECT_EQ(StudioData::alignEven(0.4), 2);
    EXPECT_EQ(StudioData::alignEven(-7), 2);
    EXPECT_EQ(StudioData::alignEven(1279), 1280);
    EXPECT_EQ(StudioData::alignEven(std::numeric_limits<double>::quiet_NaN()), 2);
    EXPECT_GT(StudioData::alignEven(1e30), 0);
}

// Unlike the saved form, the engine form spells out what is missing: unset paths are empty
// strings, a crop width of 0 is written, and a clip without cuts gets one segment over its full
// length. The similarity is passed as chromaThreshold.
TEST(StudioData, EngineMapCarriesEffectiveSegmentsAndFlatKeys)
{
    StudioData d = withSegments({}, 12);
    d.chroma.similarity = 0.42;
    const Json m = d.toEngineMap();
    EXPECT_EQ(m["enabled"], true);
    EXPECT_EQ(m["bgPath"], "");
    EXPECT_EQ(m["overlayPath"], "");
    EXPECT_EQ(m["chromaThreshold"], 0.42);
    EXPECT_EQ(m["fgCropW"], 0);
    EXPECT_EQ(m["fgSegments"], j(R"([{"s": 0.0, "e": 12.0}])"));
    EXPECT_FALSE(m.contains("trimOnly"));
    EXPECT_FALSE(m.contains("fgVolumeDb"));
    EXPECT_EQ(m.begin().key(), "enabled");
    EXPECT_EQ((--m.end()).key(), "overlayRotationDeg");
}

TEST(StudioData, LiveThumbnailsLiveInTheDataFolder)
{
    const QString path = StudioData::liveThumbnailPath(1714550000123);
    // Only the end of the path is compared, because the data folder in front of it depends on the
    // machine.
    EXPECT_TRUE(path.endsWith("/files/live_scene_thumb/frame_1714550000123.jpg")) << path.toStdString();
}

TEST(TrackingEffect, EmptyMapReadsTheDefaults)
{
    const TrackingEffectData t = TrackingEffectData::fromJson(j("{}"));
    EXPECT_EQ(t, TrackingEffectData{});
    EXPECT_EQ(t.type, "blur");
    EXPECT_EQ(t.borderColor, 0xFFFF0000u);
    ASSERT_EQ(t.keyframes.size(), 1u);
    EXPECT_EQ(t.keyframes[0], (TrackingKeyframe{0, 0.3, 0.3, 0.3, 0.25, 0}));
    EXPECT_TRUE(t.activeWindows.empty());
}

// A missing key gives the one default keyframe, but a list that is there and empty is kept empty.
// Code that uses keyframes can't count on a first element.
TEST(TrackingEffect, EmptyKeyframeListStaysEmpty)
{
    EXPECT_TRUE(TrackingEffectData::fromJson(j(R"({"keyframes": []})")).keyframes.empty());
}

// Whole numbers in the windows are written as reals, so [1, 4] becomes [1.0,4.0]. The colour
// 4278190335 is 0xFF0000FF, which is too large for a signed 32-bit integer and must still come
// through unchanged.
TEST(TrackingEffect, RoundTripsWindowsAsReals)
{
    const TrackingEffectData t = TrackingEffectData::fromJson(
        j(R"({"type": "circle", "activeWindows": [[1, 4], [6, 9.5]], "borderColor": 4278190335, "keyframes": [{"x": 0.1}]})"));
    const Json m = t.toJson();
    EXPECT_EQ(m["activeWindows"].dump(), "[[1.0,4.0],[6.0,9.5]]");
    EXPECT_EQ(TrackingEffectData::fromJson(m), t);
    EXPECT_EQ(m.size(), 11u);
}

// For the engine, windows change from pairs into maps with the keys "s" and "e". The rotation set
// above doesn't appear as a key of its own at the top level.
TEST(TrackingEffect, EngineKeys)
{
    TrackingEffectData t;
    t.activeWindows = {{1, 4}, {6, 9}};
    t.rotation = 30;
    const Json k = t.toEngineKeys();
    EXPECT_EQ(k["trackingEnabled"], true);
    EXPECT_EQ(k["trackingWindows"], j(R"([{"s": 1.0, "e": 4.0}, {"s": 6.0, "e": 9.0}])"));
    EXPECT_FALSE(k.contains("rotation"));
    EXPECT_EQ(k["trackingKeyframes"][0].size(), 6u);
}

// A window needs two numbers. One bad entry fails the whole read and isn't skipped, so no window
// or keyframe is lost without notice.
TEST(TrackingEffect, MalformedWindowsAndKeyframesFail)
{
    EXPECT_THROW(TrackingEffectData::fromJson(j(R"({"activeWindows": [[1]]})")), JsonReadError);
    EXPECT_THROW(TrackingEffectData::fromJson(j(R"({"activeWindows": [[1, "x"]]})")), JsonReadError);
    EXPECT_THROW(TrackingEffectData::fromJson(j(R"({"activeWindows": [3]})")), JsonReadError);
    EXPECT_THROW(TrackingEffectData::fromJson(j(R"({"keyframes": [1]})")), JsonReadError);
    EXPECT_THROW(TrackingEffectData::fromJson(j(R"({"startSec": "0"})")), JsonReadError);
}

} // namespace
