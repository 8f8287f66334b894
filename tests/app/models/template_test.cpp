/*
 * Feeds small JSON texts to TemplateModel and TemplateInput and checks the values that come out.
 * Most cases go through tpl(), which wraps a body in an outer object, because the model reads its
 * id, size and base address outside the "json" map and the rest inside it. Absent or unusable
 * values mostly fall back to defaults, while a wrong container type raises JsonReadError. The
 * accessors for graphics, addresses and inputs by type are then checked on the parsed model, so
 * they depend on those parsing rules.
 */
#include "app/models/template_model.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using modeltest::j;

namespace {

// The body is stored last, so it replaces a "json" key in the outer text. That outer text must be
// a JSON object for the key to be set. Without it the model sees nothing but the body.
TemplateModel tpl(const char* body, const char* outer = nullptr)
{
    Json src = outer ? Json::parse(outer) : Json::object();
    src["json"] = Json::parse(body);
    return TemplateModel::fromJson(src);
}

// The default size is the text "720", while the canvas falls back to the integers 1280 x 720.
TEST(TemplateModel, OnlyAnEmptyBody)
{
    const TemplateModel t = tpl("{}");
    EXPECT_EQ(t.id, "");
    EXPECT_EQ(t.name, "");
    EXPECT_EQ(t.size, "720");
    EXPECT_EQ(t.baseUrl, "");
    EXPECT_EQ(t.json.width, 1280);
    EXPECT_EQ(t.json.height, 720);
    EXPECT_TRUE(t.json.inputs.empty());
    EXPECT_FALSE(t.hasGfx());
    EXPECT_FALSE(t.json.isVideo);
    EXPECT_EQ(t.json.wipeInfo.videoTimeSec, 0);
}

TEST(TemplateModel, IdOfAnyKindInItsTextForm)
{
    EXPECT_EQ(tpl("{}", R"({"id": 412, "size": 1080})").id, "412");
    EXPECT_EQ(tpl("{}", R"({"id": 412, "size": 1080})").size, "1080");
}

struct SizeCase {
    const char* name;
    const char* body;
    int width;
    int height;
};
class CanvasSize : public ::testing::TestWithParam<SizeCase> {};
// A top-level width counts as an integer or as integer text. Anything else falls through to the
// canvas map, then to the default. So 1280.0 is passed over, canvas width 1080 is taken, and the
// height nobody gave becomes 720. Inside the canvas a real is accepted and cut: 1080.9 gives 1080.
TEST_P(CanvasSize, FromWidthHeightOrCanvas)
{
    const TemplateModel t = tpl(GetParam().body);
    EXPECT_EQ(t.json.width, GetParam().width);
    EXPECT_EQ(t.json.height, GetParam().height);
}
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasSize,
    ::testing::Values(SizeCase{"text_and_number", R"({"width": "1920", "height": 1080})", 1920, 1080},
                      SizeCase{"real_falls_through", R"({"width": 1280.0, "canvas": {"width": 1080}})", 1080, 720},
                      SizeCase{"real_text_falls_through", R"({"width": "1280.0", "canvas": {"width": 864}})", 864, 720},
                      SizeCase{"canvas_real_truncated", R"({"canvas": {"width": 1080.9, "height": 1350}})", 1080, 1350},
                      SizeCase{"canvas_not_a_map", R"({"canvas": 5})", 1280, 720},
                      SizeCase{"huge_text", R"({"width": "99999999999", "height": "x"})", 1280, 720}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateModel, CanvasSizeThatIsNotANumberFails)
{
    // Text is fine for a top-level width but not inside the canvas map, and 1e20 does not fit an
    // int. Both raise an error instead of giving the default.
    EXPECT_THROW(tpl(R"({"canvas": {"width": "1080"}})"), JsonReadError);
    EXPECT_THROW(tpl(R"({"canvas": {"height": 1e20}})"), JsonReadError);
}

TEST(TemplateModel, InputListChoice)
{
    // "input" wins over "inputs" even when it is shorter; null counts as absent. A present value
    // must be a list, and its entries must be maps.
    EXPECT_EQ(tpl(R"({"input": [{"type": "video"}], "inputs": [{}, {}]})").json.inputs.size(), 1u);
    EXPECT_EQ(tpl(R"({"input": null, "inputs": [{}, {}]})").json.inputs.size(), 2u);
    EXPECT_THROW(tpl(R"({"input": {}})"), JsonReadError);
    EXPECT_THROW(tpl(R"({"inputs": [1]})"), JsonReadError);
}

TEST(TemplateModel, IsVideoOnlyForTrue)
{
    EXPECT_TRUE(tpl(R"({"isvideo": true})").json.isVideo);
    EXPECT_TRUE(tpl(R"({"isvideo": "true"})").json.isVideo);
    EXPECT_FALSE(tpl(R"({"isvideo": "True"})").json.isVideo);
    EXPECT_FALSE(tpl(R"({"isvideo": 1})").json.isVideo);
    EXPECT_FALSE(tpl(R"({"isvideo": "yes"})").json.isVideo);
}

TEST(TemplateModel, GraphicsKind)
{
    // The ending is recognised despite capitals and the query after it, and the path comes back
    // unchanged. Chroma settings do not count for a still.
    const TemplateModel still = tpl(R"({"path": "gfx/Frame.PNG?v=2", "gfx_chroma": {"c": 1}})");
    EXPECT_TRUE(still.isStillGfx());
    EXPECT_EQ(still.gfxPath(), "gfx/Frame.PNG?v=2");
    EXPECT_FALSE(still.hasChromaGfx());

    // A gfx_mp4 value takes precedence over path, which turns the same kind of body into a video
    // with usable chroma settings.
    const TemplateModel video = tpl(R"({"path": "a.png", "gfx_mp4": "v.mp4", "gfx_chroma": {"c": 1}})");
    EXPECT_FALSE(video.isStillGfx());
    EXPECT_EQ(video.gfxPath(), "v.mp4");
    EXPECT_TRUE(video.hasChromaGfx());
    EXPECT_EQ(video.gfxChroma()->dump(), R"({"c":1})");

    // A template marked as video needs gfx_mp4; a path alone, even to a .mov, still counts as
    // missing.
    EXPECT_TRUE(tpl(R"({"isvideo": "true", "path": "a.mov"})").isGfxMissing());
    EXPECT_FALSE(tpl(R"({"isvideo": "false"})").isGfxMissing());
    EXPECT_FALSE(tpl(R"({"gfx_chroma": "x", "gfx_mp4": "v.mp4"})").hasChromaGfx());
}

TEST(TemplateModel, Urls)
{
    // Base and path are joined as they are, with no slash put in: a base ending in "x" and
    // "t/a.png" give "xt/a.png". Full addresses skip the base, and an empty img stays empty
    // instead of becoming the bare base.
    EXPECT_EQ(tpl(R"({"img": "t/a.png", "gfx_mp4": "g.mp4"})", R"({"base_url": "https://cdn.test/x"})").thumbnailUrl(),
              "https://cdn.test/xt/a.png");
    EXPECT_EQ(tpl(R"({"img": "https://other.test/a.png"})", R"({"base_url": "https://cdn.test/"})").thumbnailUrl(),
              "https://other.test/a.png");
    EXPECT_EQ(tpl(R"({"img": ""})", R"({"base_url": "https://cdn.test/"})").thumbnailUrl(), "");
    EXPECT_EQ(tpl(R"({"gfx_mp4": "g.mp4"})", R"({"base_url": "https://cdn.test/"})").gfxFrameUrl(),
              "https://cdn.test/g.mp4");
}

TEST(TemplateModel, BodyMustBeAMap)
{
    EXPECT_THROW(TemplateModel::fromJson(j("{}")), JsonReadError);
    EXPECT_THROW(TemplateModel::fromJson(j(R"({"json": "x"})")), JsonReadError);
    EXPECT_THROW(tpl(R"({"wipeinfo": 3})"), JsonReadError);
    EXPECT_EQ(tpl(R"({"wipeinfo": {"videotime": "7"}})").json.wipeInfo.videoTimeSec, 7);
}

TEST(TemplateInput, TypesAndDerivedStyle)
{
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"type": "Video"})")).type, InputType::unknown);
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"type": "textinput"})")).type, InputType::textInput);
    // Multiline text gets size 50 whatever its box height. Otherwise the size is three quarters of
    // the height, held between 12 and 200: 40 gives 30, 10 gives 7.5 and is raised to 12, 400
    // gives 300 and is cut to 200.
    const TemplateInput multi = TemplateInput::fromJson(j(R"({"texttype": "multiline", "postions": {"h": 10}})"));
    EXPECT_EQ(multi.fontSize, 50.0);
    EXPECT_EQ(multi.animation, "zoomin");
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"postions": {"h": 40}})")).fontSize, 30.0);
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"postions": {"h": 10}})")).fontSize, 12.0);
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"postions": {"h": 400}})")).fontSize, 200.0);
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"postions": {"h": 40}})")).animation, "slideleft");
}

TEST(TemplateInput, LenientNumbersAndNames)
{
    // Numbers may come as text, and times lose their fraction: 2999.9 becomes 2999. A boolean is
    // no number, so w stays 0.
    const TemplateInput in = TemplateInput::fromJson(j(
        R"({"texttime": {"intime": "1500", "staytime": 2999.9}, "postions": {"x": "12.5", "w": true}, "displayname": "B"})"));
    EXPECT_EQ(in.timing.inTimeMs, 1500);
    EXPECT_EQ(in.timing.stayTimeMs, 2999);
    EXPECT_EQ(in.position.x, 12.5);
    EXPECT_EQ(in.position.w, 0);
    EXPECT_EQ(in.displayName, "B");
    EXPECT_EQ(in.textColor, "#ffffff");
    EXPECT_EQ(in.textType, "single");
    // Both spellings of the key are read, and "diplayname" wins when both are present.
    EXPECT_EQ(TemplateInput::fromJson(j(R"({"diplayname": "A", "displayname": "B"})")).displayName, "A");
    EXPECT_THROW(TemplateInput::fromJson(j(R"({"postions": [1]})")), JsonReadError);
    EXPECT_THROW(TemplateInput::fromJson(j(R"({"texttime": "1"})")), JsonReadError);
}

TEST(TemplateJson, InputsByType)
{
    const TemplateModel t = tpl(R"({"input": [{"type": "textinput"}, {"type": "video"}, {"type": "sticker"}, {"type": "video"}]})");
    EXPECT_EQ(t.json.textInputs().size(), 1u);
    EXPECT_EQ(t.json.videoInputs().size(), 2u);
    EXPECT_EQ(t.json.stickerInputs().size(), 1u);
}

} // namespace
