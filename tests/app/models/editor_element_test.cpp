/*
 * Pins the conversion between a template's loosely typed input map and an EditorElement, in both
 * directions. Tests parse literal JSON with j, pass it to fromTemplateInput with a list index, and
 * check the element's fields or the map that toTemplateInput writes back. The id and order follow
 * the index, so the same map read at another place gives another identity. Reading forgives letter
 * case, key spelling and numeric text, but a name or nested map of the wrong kind throws
 * JsonReadError.
 */
#include "app/models/editor_element.h"
#include "app/models/template_input.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using modeltest::j;

namespace {

// With nothing in the map, every checked field comes from a default or from the index. The id
// counts from 0 and the display name from 1, so index 0 gives "el_0" but "Element 1".
TEST(EditorElement, EmptyMapAtIndexZero)
{
    const EditorElement e = EditorElement::fromTemplateInput(j("{}"), 0);
    EXPECT_EQ(e.type, EditorElementType::sticker);
    EXPECT_EQ(e.id, "el_0");
    EXPECT_EQ(e.displayName, "Element 1");
    EXPECT_EQ(e.w, 200);
    EXPECT_EQ(e.h, 50);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.stayTimeMs, 3000);
    EXPECT_FALSE(e.required);
    EXPECT_EQ(e.order, 0);
}

struct TypeCase {
    const char* name;
    const char* type;
    EditorElementType expected;
};
class ElementTypes : public ::testing::TestWithParam<TypeCase> {};
TEST_P(ElementTypes, FromTheTypeName)
{
    // A null type in the table leaves the key out altogether, which is not the same as storing a
    // JSON null under it.
    Json m = Json::object();
    if (GetParam().type)
        m["type"] = GetParam().type;
    EXPECT_EQ(EditorElement::fromTemplateInput(m, 3).type, GetParam().expected);
}
// Letter case does not matter, and a type with no element kind of its own, such as "audio", falls
// back to sticker just as an absent one does.
INSTANTIATE_TEST_SUITE_P(Table, ElementTypes,
                         ::testing::Values(TypeCase{"textinput", "textinput", EditorElementType::text},
                                           TypeCase{"mixed_case_text", "TextInput", EditorElementType::text},
                                           TypeCase{"richtext", "richtext", EditorElementType::text},
                                           TypeCase{"video_upper", "VIDEO", EditorElementType::video},
                                           TypeCase{"audio", "audio", EditorElementType::sticker},
                                           TypeCase{"absent", nullptr, EditorElementType::sticker}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorElement, PositionsKeyIsReadAndPostionsWritten)
{
    // The y value is text on purpose and still reads as 20; h is left out and takes its default of
    // 50.
    const EditorElement e = EditorElement::fromTemplateInput(j(R"({"positions": {"x": 10, "y": "20", "w": 300}})"), 1);
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, 20);
    EXPECT_EQ(e.w, 300);
    const Json out = e.toTemplateInput();
    EXPECT_TRUE(out.contains("postions"));
    EXPECT_FALSE(out.contains("positions"));
    // Comparing the dumped text also fixes the key order and shows that positions are written as
    // reals, 10 becoming 10.0.
    EXPECT_EQ(out["postions"].dump(), R"({"x":10.0,"y":20.0,"w":300.0,"h":50.0})");
}

// The two spellings differ in strictness: "require" accepts true as a flag or as text, while
// "required" accepts only the flag.
TEST(EditorElement, RequiredFlag)
{
    EXPECT_TRUE(EditorElement::fromTemplateInput(j(R"({"require": true})"), 0).required);
    EXPECT_TRUE(EditorElement::fromTemplateInput(j(R"({"require": "true"})"), 0).required);
    EXPECT_TRUE(EditorElement::fromTemplateInput(j(R"({"required": true})"), 0).required);
    EXPECT_FALSE(EditorElement::fromTemplateInput(j(R"({"required": "true"})"), 0).required);
}

TEST(EditorElement, LenientNumbers)
{
    const EditorElement e = EditorElement::fromTemplateInput(
        j(R"({"fontweight": "bold", "fontsize": "32", "texttime": {"staytime": 2500.7}, "lineheight": true})"), 0);
    // The word "bold" maps to weight 800, font size text "32" is read as a number, and a stay time
    // of 2500.7 loses its fraction instead of being rounded up to 2501.
    EXPECT_EQ(e.fontWeight, 800);
    EXPECT_EQ(e.fontSize, 32);
    EXPECT_EQ(e.stayTimeMs, 2500);
    EXPECT_EQ(e.lineHeight, 1);
}

TEST(EditorElement, VideoWritesNoFontKeys)
{
    EditorElement e = EditorElement::fromTemplateInput(j(R"({"type": "video"})"), 0);
    // The font is set on the element itself, yet a video writes no font key, so reading the map
    // again yields the default Arial and "Cairo" is lost.
    e.fontFamily = "Cairo";
    const Json out = e.toTemplateInput();
    EXPECT_FALSE(out.contains("fontfamily"));
    EXPECT_EQ(EditorElement::fromTemplateInput(out, 0).fontFamily, "Arial");
}

TEST(EditorElement, RoundTripLosesCanvasOnlyFields)
{
    EditorElement e = EditorElement::fromTemplateInput(j(R"({"type": "textinput", "diplayname": "Title"})"), 2);
    e.rotation = 45;
    e.isItalic = true;
    e.previewImage = "p.png";
    const Json out = e.toTemplateInput();
    EXPECT_EQ(out.begin().key(), "type");
    // The flag is written as text, which the reader accepts under this spelling of the key.
    EXPECT_EQ(out["require"], "false");
    EXPECT_EQ(out["textbackground"], "#0000");
    EXPECT_EQ(out["inputlist"], Json::array());
    // Reading at index 5 an element made at index 2 shows that id and order are taken from the new
    // place. Rotation falls back to 0 because it does not survive the map, while italic, name and
    // preview image do.
    const EditorElement back = EditorElement::fromTemplateInput(out, 5);
    EXPECT_EQ(back.rotation, 0);
    EXPECT_EQ(back.id, "el_5");
    EXPECT_EQ(back.order, 5);
    EXPECT_TRUE(back.isItalic);
    EXPECT_EQ(back.displayName, "Title");
    EXPECT_EQ(back.previewImage, QString("p.png"));
    // The editor's template reader understands the written map.
    const TemplateInput in = TemplateInput::fromJson(out);
    EXPECT_EQ(in.type, InputType::textInput);
    EXPECT_EQ(in.displayName, "Title");
    EXPECT_EQ(in.timing.stayTimeMs, 3000);
}

TEST(EditorElement, MalformedNameOrMapsFail)
{
    // Unlike the numeric fields, these do not fall back to a default: a number as the name, text
    // as the positions or a list as the timing rejects the input.
    EXPECT_THROW(EditorElement::fromTemplateInput(j(R"({"diplayname": 5})"), 0), JsonReadError);
    EXPECT_THROW(EditorElement::fromTemplateInput(j(R"({"postions": "x"})"), 0), JsonReadError);
    EXPECT_THROW(EditorElement::fromTemplateInput(j(R"({"texttime": []})"), 0), JsonReadError);
}

TEST(EditorElement, CopyWith)
{
    const EditorElement e = EditorElement::fromTemplateInput(j(R"({"type": "video", "diplayname": "V"})"), 0);
    const EditorElement c = e.copyWith("el_9", 9);
    EXPECT_EQ(c.id, "el_9");
    EXPECT_EQ(c.order, 9);
    EXPECT_EQ(c.displayName, "V");
}

} // namespace
