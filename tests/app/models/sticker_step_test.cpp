/*
 * Checks the JSON reading, writing and copying of StickerItem and StepData. Stickers are tested
 * alone first, then as part of a step, where a template defines the input boxes and the optional
 * inputStates map lays saved values over them by box index. Many tests go through fromJson and
 * toJson and look at which keys are present, because a value that isn't written falls back to its
 * default on the next read. Duplicating a step is tested apart, as it has to give new media ids
 * yet keep thumbnails held in memory.
 */
#include "app/models/step_data.h"
#include "app/models/sticker_item.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <set>

using modeltest::j;
using modeltest::templateSource;

namespace {

// An empty map is valid and gives a complete sticker. The canvas background of 0 has an alpha of
// zero, so by default it is fully transparent.
TEST(StickerItem, EmptyMapReadsTheDefaultTextSticker)
{
    const StickerItem s = StickerItem::fromJson(j("{}"));
    EXPECT_EQ(s.type, "text");
    EXPECT_EQ(s.textColor, 0xFFFFFFFFu);
    EXPECT_TRUE(s.isBold);
    EXPECT_EQ(s.textAlign, "center");
    EXPECT_EQ(s.fontFamily, "Roboto");
    EXPECT_EQ(s.fontSize, 48.0);
    EXPECT_EQ(s.posX, 0.5);
    EXPECT_EQ(s.scale, 0.2);
    EXPECT_EQ(s.displayMode, "default");
    EXPECT_EQ(s.inAnimation, "none");
    EXPECT_EQ(s.stickerCanvasW, 500);
    EXPECT_EQ(s.canvasBgColor, 0u);
}

// The writer gives only the timing keys that the mode uses: none for "default", delay and stay
// time for "once", and the repeat time as well for "loop".
TEST(StickerItem, TimingKeysDependOnTheDisplayMode)
{
    StickerItem s;
    EXPECT_FALSE(s.toJson().contains("inDelay"));
    EXPECT_FALSE(s.toJson().contains("repeatTime"));
    s.displayMode = "once";
    EXPECT_TRUE(s.toJson().contains("inDelay"));
    EXPECT_TRUE(s.toJson().contains("stayTime"));
    EXPECT_FALSE(s.toJson().contains("repeatTime"));
    s.displayMode = "loop";
    EXPECT_TRUE(s.toJson().contains("repeatTime"));
}

// A copy keeps no more of these fields than the writer puts out. Values that don't apply in the
// sticker's current state are absent from the map and come back as defaults, so the stay time of 9
// turns into 3.0. Code that needs such values after a copy has to set them again.
TEST(StickerItem, CopyResetsWhatTheWriterLeavesOut)
{
    StickerItem s;
    s.bgColor = 0xFF00FF00u;
    s.inAnimDuration = 1.2;
    s.stayTime = 9;
    s.canvasBgColor2 = 0xFF112233u;
    const Json m = s.toJson();
    EXPECT_FALSE(m.contains("bgColor"));
    EXPECT_FALSE(m.contains("inAnimDuration"));
    EXPECT_FALSE(m.contains("letterSpacing"));
    const StickerItem c = s.copyWith();
    EXPECT_EQ(c.bgColor, 0x80000000u);
    EXPECT_EQ(c.inAnimDuration, 0.5);
    EXPECT_EQ(c.stayTime, 3.0);
    EXPECT_EQ(c.canvasBgColor2, 0xFF000000u);
    EXPECT_EQ(c.letterSpacing, 0.0);
}

// Positions and scale are fractions of the frame. At a width of 1920, a scale of 0.2 gives 384
// pixels, and a posX of 0.25 puts the centre at 480, so the left edge is 480 - 192 = 288.
TEST(StickerItem, Geometry)
{
    StickerItem s;
    s.posX = 0.25;
    const double width = s.scale * 1920;
    EXPECT_DOUBLE_EQ(width, 384);
    EXPECT_DOUBLE_EQ(s.posX * 1920 - width / 2, 288);
    s.stickerCanvasW = 800;
    s.stickerCanvasH = 300;
    // The height follows the sticker canvas: 384 * 300 / 800 = 144.
    EXPECT_DOUBLE_EQ(s.liveHeightFor(width), 144);
    s.stickerCanvasW = 0;
    // A canvas width of 0 gives no ratio to divide by, so the sticker is treated as square and the
    // height equals the width.
    EXPECT_DOUBLE_EQ(s.liveHeightFor(width), 384);
}

TEST(StickerItem, WrongKindsFail)
{
    EXPECT_THROW(StickerItem::fromJson(j(R"({"fontSize": "48"})")), JsonReadError);
    EXPECT_THROW(StickerItem::fromJson(j(R"({"isBold": 1})")), JsonReadError);
    EXPECT_THROW(StickerItem::fromJson(j(R"({"text": 5})")), JsonReadError);
}

// Box 0 is a text input and box 1 a video. The inputStates keys in the tests below refer to these
// positions.
Json twoBoxStep()
{
    Json step = Json::object();
    step["templateSource"] = templateSource(j(R"([{"type": "textinput", "postions": {"h": 40}}, {"type": "video"}])"));
    return step;
}

TEST(StepData, WithoutInputStatesBoxesKeepTemplateDefaults)
{
    const StepData s = StepData::fromJson(twoBoxStep());
    EXPECT_EQ(s.inputs().size(), 2u);
    // This is the box's value when no state is laid over it. The next test replaces it with 22
    // through the state for "0".
    EXPECT_EQ(s.inputs()[0].fontSize, 30.0);
    EXPECT_EQ(s.templateId, "tpl");
    EXPECT_EQ(s.bgMusicVolume, 0.3);
    EXPECT_TRUE(s.logoVisible);
}

// The key is checked before its value. "2" is one past the last box, "-1" is negative and "a" is
// no number, so they are skipped, even though the 5 under "a" is no map. The same 5 under the
// valid index "1" is an error.
TEST(StepData, InputStateKeysThatAreNoIndexAreSkipped)
{
    Json step = twoBoxStep();
    step["inputStates"] = j(R"({"2": {"audioMuted": true}, "-1": {}, "a": 5, "1": {"audioMuted": true}, "0": {"fontSize": 22}})");
    const StepData s = StepData::fromJson(step);
    EXPECT_TRUE(s.inputs()[1].audioMuted);
    EXPECT_EQ(s.inputs()[0].fontSize, 22.0);
    step["inputStates"] = j(R"({"1": 5})");
    EXPECT_THROW(StepData::fromJson(step), JsonReadError);
    step["inputStates"] = j("[]");
    EXPECT_THROW(StepData::fromJson(step), JsonReadError);
}

// The volume belongs to a music file. With no path set, the 0.5 that was read is dropped on
// writing, and the next read gives the default of 0.3.
TEST(StepData, VolumeWithoutPathIsNotWritten)
{
    Json step = twoBoxStep();
    step["bgMusicVolume"] = 0.5;
    const Json out = StepData::fromJson(step).toJson();
    EXPECT_FALSE(out.contains("bgMusicVolume"));
    EXPECT_EQ(StepData::fromJson(out).bgMusicVolume, 0.3);
}

// Ids are held as text, so the number 3 reads as "3". An empty list is left out on writing, and a
// single string is not taken as a list of one.
TEST(StepData, HiddenIdsInTextForm)
{
    Json step = twoBoxStep();
    step["hiddenLbandIds"] = j(R"([3, "ad1"])");
    const StepData s = StepData::fromJson(step);
    EXPECT_EQ(s.hiddenLbandIds, (QStringList{"3", "ad1"}));
    step["hiddenLbandIds"] = Json::array();
    EXPECT_FALSE(StepData::fromJson(step).toJson().contains("hiddenLbandIds"));
    step["hiddenLbandIds"] = "ad1";
    EXPECT_THROW(StepData::fromJson(step), JsonReadError);
}

// Stickers under the older key are read and then written under the new one. When both keys are
// present the new one decides, even if its list is empty, so stickers that were removed don't
// return from the old key.
TEST(StepData, OlderStickerKey)
{
    Json step = twoBoxStep();
    step["stickerTexts"] = j(R"([{"text": "old"}])");
    StepData s = StepData::fromJson(step);
    ASSERT_EQ(s.stickers.size(), 1u);
    const Json out = s.toJson();
    EXPECT_TRUE(out.contains("stickers"));
    EXPECT_FALSE(out.contains("stickerTexts"));
    step["stickers"] = Json::array();
    EXPECT_TRUE(StepData::fromJson(step).stickers.empty());
}

// A templateId on the step comes before the template's own id. With neither, the id is empty and
// reading still succeeds.
TEST(StepData, TemplateIdFallsBackToTheTemplates)
{
    Json step = twoBoxStep();
    step["templateSource"].erase("id");
    EXPECT_EQ(StepData::fromJson(step).templateId, "");
    step["templateId"] = "abc";
    EXPECT_EQ(StepData::fromJson(step).templateId, "abc");
}

// The audio box in the middle is left out, but the sticker box after it keeps the key "2". Keys
// are box positions and must not be renumbered, or states would land on the wrong box when read.
TEST(StepData, AudioBoxesWriteNoState)
{
    Json step = Json::object();
    step["templateSource"] = templateSource(j(R"([{"type": "video"}, {"type": "audio"}, {"type": "sticker"}])"));
    const Json states = StepData::fromJson(step).toJson()["inputStates"];
    EXPECT_TRUE(states.contains("0"));
    EXPECT_FALSE(states.contains("1"));
    EXPECT_TRUE(states.contains("2"));
}

// The template goes back as it came, with the key "cat" and a width given as text, so parsing it
// must not tidy the stored form. The second check also fixes templateSource as the first key of a
// step.
TEST(StepData, TemplateSourceIsWrittenBackUnchanged)
{
    Json step = twoBoxStep();
    step["templateSource"]["cat"] = "weather";
    step["templateSource"]["json"]["width"] = "1280";
    const Json out = StepData::fromJson(step).toJson();
    EXPECT_EQ(out["templateSource"].dump(), step["templateSource"].dump());
    EXPECT_EQ(out.begin().key(), "templateSource");
}

TEST(StepData, DuplicatesGetFreshMediaIdsAndKeepThumbnails)
{
    Json step = twoBoxStep();
    step["inputStates"] = j(R"({"1": {"videoFiles": [{"id": "a_1", "filePath": "/x.mp4", "thumbnailPath": "/t/a_1.jpg"},
                                                    {"id": "b_2", "filePath": "/y.jpg", "isImage": true}]}})");
    StepData source = StepData::fromJson(step);
    // These bytes are set by hand because they live in memory and are not part of the JSON above.
    // A copy made through JSON alone would lose them.
    source.inputs()[1].videoFiles[0].thumbnail = QByteArray("thumb-bytes");
    source.inputs()[1].thumbOverride = QByteArray("override");

    // Two duplicates of one source show that new ids also differ from each other, and not just
    // from the source. Three steps with two media items each must give 6 distinct ids.
    const StepData d1 = source.duplicate();
    const StepData d2 = source.duplicate();
    std::set<QString> ids;
    for (const StepData* s : std::initializer_list<const StepData*>{&source, &d1, &d2})
        for (const auto& item : s->inputs()[1].videoFiles)
            ids.insert(item.id);
    EXPECT_EQ(ids.size(), 6u);
    // The path on disk is dropped because that file belongs to the source's item. The duplicate
    // keeps its picture through the bytes in memory.
    EXPECT_FALSE(d1.inputs()[1].videoFiles[0].thumbnailPath);
    EXPECT_EQ(d1.inputs()[1].videoFiles[0].thumbnail, QByteArray("thumb-bytes"));
    EXPECT_EQ(d1.inputs()[1].thumbOverride, QByteArray("override"));
    EXPECT_EQ(d1.inputs()[1].videoFiles[1].path, "/y.jpg");

    // The copy shares nothing with its source.
    StepData d3 = source.duplicate();
    d3.inputs()[1].videoFiles[0].path = "/changed.mp4";
    EXPECT_EQ(source.inputs()[1].videoFiles[0].path, "/x.mp4");
}

TEST(StepData, MalformedStepsFail)
{
    // The template source is the one key a step can't do without, and it has to be a map. The
    // other keys may be missing, but a value of the wrong kind fails.
    EXPECT_THROW(StepData::fromJson(j("{}")), JsonReadError);
    EXPECT_THROW(StepData::fromJson(j(R"({"templateSource": []})")), JsonReadError);
    Json step = twoBoxStep();
    step["logoVisible"] = "yes";
    EXPECT_THROW(StepData::fromJson(step), JsonReadError);
    step = twoBoxStep();
    step["bgSplitData"] = 3;
    EXPECT_THROW(StepData::fromJson(step), JsonReadError);
    step = twoBoxStep();
    step["stickers"] = j("[1]");
    EXPECT_THROW(StepData::fromJson(step), JsonReadError);
}

} // namespace
