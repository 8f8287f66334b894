// Element styles and shape specs: one JSON form each, readers that never fail, and the
// signature that names a baked shape picture.

#include "app/models/live/elements/element_style.h"
#include "app/models/live/elements/shape_spec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The reader under test gets a parsed value, so the text passed here has to be valid JSON even
// when its content is deliberately wrong.
ElementStyle styleOf(const char* text)
{
    return ElementStyle::fromJson(Json::parse(text));
}

} // namespace

TEST(ElementStyleJson, EveryPartWritesTheGoldenTextAndReadsBackToIt)
{
    const std::string golden =
        R"({"fill":{"kind":"radial","stops":[[0.0,4278190080],[0.5,4291176488]],"cx":0.25,"cy":0.5,"radius":0.75},)"
        R"("stroke":{"color":4294967295,"width":3.0,"dash":[4.0,2.0],"cap":"round","join":"bevel","align":"centre"},)"
        R"("radius":[8.0,0.0,8.0,0.0],"shadow":{"color":2147483648,"blur":4.0,"dx":2.0,"dy":2.0},)"
        R"("glow":{"color":4294901760,"blur":12.0,"strength":0.8}})";
    // Comparing the dumped text, not just the fields, pins the key order and the number types as
    // well: colours stay integers, while lengths and positions are written as doubles, so 3 would
    // have to appear as 3.0.
    const ElementStyle s = ElementStyle::fromJson(Json::parse(golden));
    EXPECT_EQ(s.toJson().dump(), golden);
    ASSERT_TRUE(s.fill);
    ASSERT_TRUE(std::holds_alternative<RadialFill>(s.fill->value));
    // 0xFFC62828 is 4291176488 in decimal, the colour of the second stop in the golden text.
    EXPECT_EQ(std::get<RadialFill>(s.fill->value).stops.back().color, 0xFFC62828);
    ASSERT_TRUE(s.stroke);
    EXPECT_EQ(s.stroke->cap, LineCap::round);
    EXPECT_EQ(s.radius.topLeft, 8.0);
    EXPECT_FALSE(s.isEmpty());

    // The other fills, each in its one form.
    const char* fills[] = {
        R"({"kind":"solid","color":4291176488})",
        R"({"kind":"linear","stops":[[0.0,1],[1.0,2]],"angle":90.0})",
        R"({"kind":"image","asset":"/p/a.png","tile":true,"contain":true})",
        R"({"kind":"image","asset":"/p/a.png"})",
    };
    // The two image rows show that tile and contain are written when true and left out otherwise,
    // so a written false would break the last row.
    for (const char* f : fills) {
        auto fill = ElementFill::fromJson(Json::parse(f));
        ASSERT_TRUE(fill) << f;
        EXPECT_EQ(fill->toJson().dump(), f);
    }

    EXPECT_EQ(ElementStyle{}.toJson().dump(), "{}");
    EXPECT_TRUE(ElementStyle{}.isEmpty());
    // A corner radius alone, with no fill or stroke, already counts as style content.
    ElementStyle roundOnly;
    roundOnly.radius = CornerRadii::all(4);
    EXPECT_FALSE(roundOnly.isEmpty());
}

TEST(ElementStyleJson, ReadersNeverFailAndDropWhatDoesNotMatch)
{
    // A gradient needs two valid stops.
    EXPECT_FALSE(styleOf(R"({"fill":{"kind":"linear","stops":[[0.5,1]]}})").fill);
    // Each entry fails for its own reason: "a" is no numeric position, [0.5] has no colour and "x"
    // is no pair. No stop is left, so the whole fill is dropped.
    EXPECT_FALSE(styleOf(R"({"fill":{"kind":"radial","stops":[["a",1],[0.5],"x"]}})").fill);
    EXPECT_FALSE(styleOf(R"({"fill":{"kind":"image","asset":""}})").fill);
    EXPECT_FALSE(styleOf(R"({"fill":{"kind":"solid","color":"red"}})").fill);
    // A valid colour does not rescue an unknown kind; there is no fallback to a solid fill.
    EXPECT_FALSE(styleOf(R"({"fill":{"kind":"plaid","color":1}})").fill);

    // Stops clamped, the one without a numeric position skipped, ordered by position
    // with equal positions in their stored order.
    const auto stops = stopsFromJson(Json::parse(R"([[1.4,1],[-2,2],["t",3],[0.5,4],[0.5,5],[0.25,6.9]])"));
    // Position 1.4 is clamped to 1 and -2 to 0, so the first stored stop ends up last and the
    // second comes first. Colour 4 must stay ahead of 5 at position 0.5, which needs a sort that
    // keeps equal elements in order. Colour 6.9 loses its fraction and becomes 6.
    const std::vector<GradientStop> expected = {{0, 2}, {0.25, 6}, {0.5, 4}, {0.5, 5}, {1, 1}};
    EXPECT_EQ(stops, expected);
    EXPECT_TRUE(stopsFromJson(Json::parse(R"({"a":1})")).empty());

    // Strokes: width must be above 0; names match exactly.
    EXPECT_FALSE(styleOf(R"({"stroke":{"color":1,"width":0}})").stroke);
    EXPECT_FALSE(styleOf(R"({"stroke":{"color":1,"width":-2}})").stroke);
    // Bad parts are replaced one by one while the stroke itself survives: "ROUND" falls back to
    // butt, join 5 to miter, and the dash list loses just its "x", leaving 4 and 2.
    const auto stroke = styleOf(R"({"stroke":{"color":1,"width":2,"cap":"ROUND","dash":[4,"x",2],"join":5}})").stroke;
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->cap, LineCap::butt);
    EXPECT_EQ(stroke->join, LineJoin::miter);
    EXPECT_EQ(stroke->dash, (std::vector<double>{4, 2}));
    EXPECT_TRUE(styleOf(R"({"stroke":{"color":1,"width":2,"dash":"4 2"}})").stroke->dash.empty());

    // Radius forms.
    const std::pair<const char*, const char*> radii[] = {
        {R"({"radius":8})", R"({"radius":8.0})"},
        {R"({"radius":[8,8,8,8]})", R"({"radius":8.0})"},
        {R"({"radius":[8,0,8]})", R"({})"},
        {R"({"radius":[1,2,3,"4"]})", R"({})"},
        {R"({"radius":[1,2,3,4]})", R"({"radius":[1.0,2.0,3.0,4.0]})"},
    };
    // Four equal corners collapse to a single number. Unlike a dash list, a radius list is taken
    // whole or not at all: three entries, or one entry that is text, leave no radius, and a zero
    // radius is not written.
    for (const auto& [in, out] : radii)
        EXPECT_EQ(styleOf(in).toJson().dump(), out) << in;

    // Glow strength clamped; shadow defaults written in full.
    EXPECT_EQ(styleOf(R"({"glow":{"color":1,"strength":3}})").glow->strength, 1.0);
    // -16777216 is the signed 32-bit form of 0xFF000000. It is written back unsigned as 4294967296
    // - 16777216 = 4278190080.
    EXPECT_EQ(styleOf(R"({"shadow":{"color":-16777216}})").toJson().dump(),
              R"({"shadow":{"color":4278190080,"blur":4.0,"dx":2.0,"dy":2.0}})");
    // The colour is what makes a shadow; blur alone does not bring in a default colour.
    EXPECT_FALSE(styleOf(R"({"shadow":{"blur":3}})").shadow);

    // Anything but a map is the empty style.
    EXPECT_TRUE(ElementStyle::fromJson(Json::parse("[1,2]")).isEmpty());
    EXPECT_TRUE(ElementStyle::fromJson(Json()).isEmpty());
}

TEST(ShapeSpecJson, KindsWriteTheirOwnKeys)
{
    // Each row is an input and the text it must be rewritten to. Keys that the kind does not use
    // vanish, as sides does for a rect. Numbers are pulled into range: 40 sides become 12, 1
    // becomes 3, and inner 0.01 becomes 0.2. A diagonal of 1 is not true, so it is not written,
    // and icon 58836.9 is cut to 58836.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind":"star","sides":7,"inner":0.5,"diagonal":true,"icon":5,"svg":"<svg/>"})",
         R"({"kind":"star","sides":7,"inner":0.5,"style":{}})"},
        {R"({"kind":"polygon","sides":40,"inner":0.5})", R"({"kind":"polygon","sides":12,"style":{}})"},
        {R"({"kind":"rect","diagonal":true,"sides":40})", R"({"kind":"rect","style":{}})"},
        {R"({"kind":"arrow","diagonal":true})", R"({"kind":"arrow","diagonal":true,"style":{}})"},
        {R"({"kind":"line","diagonal":1})", R"({"kind":"line","style":{}})"},
        {R"({"kind":"icon","icon":58836.9})", R"({"kind":"icon","icon":58836,"style":{}})"},
        {R"({"kind":"svg","svg":"<svg/>"})", R"({"kind":"svg","svg":"<svg/>","style":{}})"},
        {R"({"kind":"hexagon"})", R"({"kind":"rect","style":{}})"},
        {R"({"kind":"star","sides":1,"inner":0.01})", R"({"kind":"star","sides":3,"inner":0.2,"style":{}})"},
        {R"({"kind":"ellipse","style":{"fill":{"kind":"solid","color":255}}})",
         R"({"kind":"ellipse","style":{"fill":{"kind":"solid","color":255}}})"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ShapeSpec::fromJson(Json::parse(in)).toJson().dump(), out) << in;

    // Only a missing map gives the red default.
    EXPECT_EQ(ShapeSpec::fromJson(Json()).toJson().dump(),
              R"({"kind":"rect","style":{"fill":{"kind":"solid","color":4291176488}}})");
    // An unknown kind becomes a rect without the red fill. A rect does not write sides or inner,
    // so their defaults can only be checked on the fields.
    const ShapeSpec unknown = ShapeSpec::fromJson(Json::parse(R"({"kind":"hexagon"})"));
    EXPECT_EQ(unknown.sides, 5);
    EXPECT_EQ(unknown.inner, 0.45);
    EXPECT_TRUE(unknown.style.isEmpty());

    Json longSvg = Json::object();
    longSvg["kind"] = "svg";
    // One character over the limit loses the whole text; it is not shortened to fit. Exactly the
    // limit, tried next, is kept in full.
    longSvg["svg"] = std::string(ShapeSpec::kMaxSvgChars + 1, 'a');
    EXPECT_TRUE(ShapeSpec::fromJson(longSvg).svg.isEmpty());
    longSvg["svg"] = std::string(ShapeSpec::kMaxSvgChars, 'a');
    EXPECT_EQ(ShapeSpec::fromJson(longSvg).svg.size(), ShapeSpec::kMaxSvgChars);
}

TEST(ShapeSpecOps, CopyWithAndSignature)
{
    const ShapeSpec icon = ShapeSpec::fromJson(Json::parse(R"({"kind":"icon","icon":58836})"));
    EXPECT_EQ(icon.copyWith(), icon);
    // The copy keeps the icon code although a star does not write it, so switching back to icon
    // gives the first JSON again. The texts are compared there because the copy still carries 6
    // sides.
    const ShapeSpec star = icon.copyWith(ShapeKind::star, 6);
    EXPECT_EQ(star.kind, ShapeKind::star);
    EXPECT_EQ(star.sides, 6);
    EXPECT_EQ(star.icon, 58836);
    EXPECT_EQ(star.copyWith(ShapeKind::icon).toJson(), icon.toJson());

    // Keys in another order, integers for doubles: the same shape, the same key.
    const ShapeSpec a = ShapeSpec::fromJson(Json::parse(
        R"({"kind":"star","sides":6,"inner":0.5,"style":{"stroke":{"color":1,"width":2},"fill":{"kind":"solid","color":2}}})"));
    const ShapeSpec b = ShapeSpec::fromJson(Json::parse(
        R"({"style":{"fill":{"color":2,"kind":"solid"},"stroke":{"width":2.0,"color":1}},"inner":0.5,"sides":6,"kind":"star"})"));
    EXPECT_EQ(a.signature(200, 100), b.signature(200, 100));
    // The signature is the rewritten JSON followed by both sizes, each behind a bar. Since it
    // starts from the normal form and not from the input text, changing any written key changes
    // this string too.
    EXPECT_EQ(a.signature(200, 100),
              QStringLiteral(R"({"kind":"star","sides":6,"inner":0.5,"style":{"fill":{"kind":"solid","color":2},)"
                             R"("stroke":{"color":1,"width":2.0}}}|200|100)"));
    EXPECT_NE(a.signature(200, 100), a.signature(100, 200));
    // Passing nullopt leaves the kind alone, so the sides going from 6 to 7 are the only
    // difference between the two signatures.
    EXPECT_NE(a.signature(200, 100), a.copyWith(std::nullopt, 7).signature(200, 100));
}
