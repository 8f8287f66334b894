/*
 * Checks how text lines and template boxes are read from JSON, restored from a saved edit state
 * and written back. The box type decides which keys a restore accepts and a save writes, so a key
 * that matters to one type is ignored by another. A missing key often means a default and not
 * "leave as is", and the tests mark where that differs. Values of the wrong kind throw
 * JsonReadError.
 */
#include "app/models/template_input.h"
#include "app/models/text_data_item.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using modeltest::j;

namespace {

// Builds a box the way a template does, through fromJson, so it starts with the values a loaded
// template would give. The key "postions" is spelled as the reader expects it.
TemplateInput box(const char* type, double h = 40)
{
    Json m = Json::object();
    m["type"] = type;
    m["postions"] = Json::object({{"h", h}});
    return TemplateInput::fromJson(m);
}

// One row per spelling of a colour. The number holds alpha, red, green and blue from the highest
// byte down, and the written form is what saving gives back, which need not equal the input.
struct ColourCase {
    const char* name;
    const char* text;  // JSON value of "color", or nullptr for absent
    std::uint32_t argb;
    const char* written;
};
class TextColour : public ::testing::TestWithParam<ColourCase> {};
TEST_P(TextColour, ReadsAndWritesHex)
{
    Json m = Json::object();
    if (GetParam().text)
        m["color"] = Json::parse(GetParam().text);
    const TextDataItem t = TextDataItem::fromJson(m);
    EXPECT_EQ(t.color, GetParam().argb);
    EXPECT_EQ(t.toJson()["color"], GetParam().written);
}
// The first character is dropped whatever it is, and the rest is read as one hexadecimal number.
// Six digits therefore leave the alpha byte at 0: "#FF0000" becomes 0x00FF0000, fully transparent,
// and is written with eight digits. Absent, null and too short values give opaque white.
INSTANTIATE_TEST_SUITE_P(
    Table, TextColour,
    ::testing::Values(ColourCase{"absent", nullptr, 0xFFFFFFFFu, "#FFFFFFFF"},
                      ColourCase{"half_red", "\"#80FF0000\"", 0x80FF0000u, "#80FF0000"},
                      ColourCase{"six_digits_transparent", "\"#FF0000\"", 0x00FF0000u, "#00FF0000"},
                      ColourCase{"lower_case", "\"#ff00ff00\"", 0xFF00FF00u, "#FF00FF00"},
                      ColourCase{"any_first_character", "\"x000000FF\"", 0x000000FFu, "#000000FF"},
                      ColourCase{"too_short", "\"#\"", 0xFFFFFFFFu, "#FFFFFFFF"},
                      ColourCase{"null", "null", 0xFFFFFFFFu, "#FFFFFFFF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three separate failures: digits that are not hexadecimal, a number where text is expected, and
// twenty digits, which need 80 bits and overflow.
TEST(TextDataItem, BadColourTextFails)
{
    EXPECT_THROW(TextDataItem::fromJson(j(R"({"color": "#GG0000"})")), JsonReadError);
    EXPECT_THROW(TextDataItem::fromJson(j(R"({"color": 4294967295})")), JsonReadError);
    EXPECT_THROW(TextDataItem::fromJson(j(R"({"color": "#11111111111111111111"})")), JsonReadError);
}

TEST(TextDataItem, EmptyMapReadsTheDefaultLine)
{
    const TextDataItem t = TextDataItem::fromJson(j("{}"));
    EXPECT_EQ(t.text, "");
    EXPECT_TRUE(t.isBold);
    EXPECT_EQ(t.fontFamily, "Poppins");
    EXPECT_EQ(t.fontSize, 40.0);
    EXPECT_EQ(t.animation, "slideleft");
    EXPECT_EQ(t.duration, 3000);
    EXPECT_EQ(t.fontWeight, 700);
    EXPECT_EQ(t.textAlign, "center");
    // The weight follows isBold when it is not given: 700 for bold, 400 otherwise.
    EXPECT_EQ(TextDataItem::fromJson(j(R"({"isBold": false})")).fontWeight, 400);
    // Whole number fields refuse a decimal form even when its fraction is zero.
    EXPECT_THROW(TextDataItem::fromJson(j(R"({"duration": 3000.0})")), JsonReadError);
    EXPECT_THROW(TextDataItem::fromJson(j(R"({"fontWeight": 700.0})")), JsonReadError);
}

// The fields are first given unusual values, so a reset can be told from a value that was never
// touched. Alignment, stroke, the font flag and the animation time fall back to defaults when
// their keys are missing, but the stay time keeps its 1234.
TEST(EditState, TextBoxRestoredFromLinesOnlyKeepsTemplateStyleAndResetsTheRest)
{
    TemplateInput in = box("textinput");
    in.textAlign = "left";
    in.strokeEnabled = true;
    in.fontUserSet = true;
    in.animationTimeMs = 900;
    in.timing.stayTimeMs = 1234;
    in.restoreEditState(j(R"({"textItems": [{"text": "a"}]})"));
    ASSERT_EQ(in.textItems.size(), 1u);
    EXPECT_EQ(in.fontFamily, "Poppins");
    EXPECT_EQ(in.fontSize, 30.0);
    EXPECT_EQ(in.animation, "slideleft");
    EXPECT_EQ(in.fontWeight, 700);
    EXPECT_EQ(in.textAlign, "center");
    EXPECT_FALSE(in.strokeEnabled);
    EXPECT_FALSE(in.fontUserSet);
    EXPECT_EQ(in.animationTimeMs, 500);
    EXPECT_EQ(in.timing.stayTimeMs, 1234);
}

TEST(EditState, TextBoxStateRoundTrips)
{
    TemplateInput in = box("textinput");
    // The box reader is more lenient here than the line reader: a stay time of 2500.9 is cut to
    // 2500, and a colour may arrive as a decimal number. 4278190335 is 0xFF0000FF.
    in.restoreEditState(j(R"({"isBold": false, "stayTimeMs": 2500.9, "strokeColor": 4278190335.0, "animationTimeMs": 700})"));
    EXPECT_EQ(in.fontWeight, 400);
    EXPECT_EQ(in.timing.stayTimeMs, 2500);
    EXPECT_EQ(in.strokeColor, 0xFF0000FFu);
    const Json saved = in.saveEditState();
    EXPECT_EQ(saved["textItems"], Json::array());
    EXPECT_EQ(saved.begin().key(), "textItems");
    EXPECT_EQ((--saved.end()).key(), "fontUserSet");
    TemplateInput other = box("textinput");
    other.restoreEditState(saved);
    // Comparing two saves shows that a restore loses nothing a save writes.
    EXPECT_EQ(other.saveEditState(), saved);
}

TEST(EditState, VideoAndStickerBoxes)
{
    TemplateInput video = box("video");
    video.videoFiles.emplace_back("/a.mp4", "a", 1, 1, false);
    // The state has no file list, so the box keeps the file it had. The mute flag behaves
    // differently: when it is missing below, it goes back to false.
    video.restoreEditState(j(R"({"audioMuted": true})"));
    EXPECT_EQ(video.videoFiles.size(), 1u);
    EXPECT_TRUE(video.audioMuted);
    video.restoreEditState(j("{}"));
    EXPECT_FALSE(video.audioMuted);
    EXPECT_TRUE(video.saveEditState().contains("audioMuted"));

    TemplateInput sticker = box("sticker");
    sticker.audioMuted = true;
    // A sticker takes the file list but neither reads nor writes the mute flag, so its true
    // survives the false in the state.
    sticker.restoreEditState(j(R"({"videoFiles": [{"filePath": "/s.png"}], "audioMuted": false})"));
    EXPECT_EQ(sticker.videoFiles.size(), 1u);
    EXPECT_TRUE(sticker.audioMuted);
    EXPECT_FALSE(sticker.saveEditState().contains("audioMuted"));

    TemplateInput audio = box("audio");
    // An audio box ignores the list and saves an empty state.
    audio.restoreEditState(j(R"({"videoFiles": [{}]})"));
    EXPECT_TRUE(audio.videoFiles.empty());
    EXPECT_TRUE(audio.saveEditState().empty());
}

// Covers a wrong container, a wrong element inside a list, text in place of a number, and a weight
// with a fraction, which is refused although a fractional stay time is accepted.
TEST(EditState, MalformedStateFails)
{
    TemplateInput text = box("textinput");
    EXPECT_THROW(text.restoreEditState(j(R"({"textItems": {}})")), JsonReadError);
    EXPECT_THROW(text.restoreEditState(j(R"({"textItems": [1]})")), JsonReadError);
    EXPECT_THROW(text.restoreEditState(j(R"({"fontSize": "20"})")), JsonReadError);
    EXPECT_THROW(text.restoreEditState(j(R"({"fontWeight": 400.5})")), JsonReadError);
    TemplateInput video = box("video");
    EXPECT_THROW(video.restoreEditState(j(R"({"videoFiles": "x"})")), JsonReadError);
}

TEST(EditState, StudioQueries)
{
    TemplateInput in = box("video");
    EXPECT_FALSE(in.hasStudio());
    VideoFileItem item("/a.mp4", "a", 1, 1, false);
    item.studioData = StudioData{};
    in.videoFiles.push_back(item);
    // Having studio data is not the same as having a studio: an empty record is returned by
    // studio() but does not count until it holds something, here a foreground path.
    EXPECT_NE(in.studio(), nullptr);
    EXPECT_FALSE(in.hasStudio());
    // push_back stored a copy, so the change is made on the box's own item.
    in.videoFiles[0].studioData->fgPath = "/fg.mp4";
    EXPECT_TRUE(in.hasStudio());
    EXPECT_TRUE(in.hasStudioComposite());
    // With trimOnly set there is nothing to compose, even though the foreground path is still
    // there.
    in.videoFiles[0].studioData->trimOnly = true;
    EXPECT_FALSE(in.hasStudioComposite());
}

} // namespace
