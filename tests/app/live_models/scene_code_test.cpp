// Scene markup: the writer's forms, the reader's passes, counts, defaults and limits on
// hostile text, a round trip per tag, and the design guide against its golden files.

#include "app/models/live/elements/icon_choices.h"
#include "app/models/live/elements/scene_code.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_variable.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

// Starts with no windows and with a custom rectangle list that is present but empty. Tests that
// need boxes assign their own.
LiveScene codeScene()
{
    LiveScene scene(QStringLiteral("s"), QStringLiteral("S"), SceneLayout::full, LiveScene::Windows{});
    scene.customRects = std::vector<SceneRect>{};
    return scene;
}

// The position and size are fractions of the canvas. On 1920 x 1080 they come to 192, 216, 960 and
// 108, the rectangle codeTagOf passes to the writer.
LiveText codeText(const QString& id, const QStringList& lines)
{
    LiveText t(id, lines, QStringLiteral("none"));
    t.x = 0.1;
    t.y = 0.2;
    t.boxW = 0.5;
    t.boxH = 0.1;
    return t;
}

// A shape travels as a text element: the image box flag is set, the only line is empty, and the
// shape itself is stored as JSON.
LiveText codeShape(const QString& id, const ShapeSpec& spec)
{
    LiveText t = codeText(id, {QString()});
    t.imageBox = true;
    t.shape = spec.toJson();
    return t;
}

// The one tag line of a scene holding the given texts.
QString codeTagOf(const LiveText& t)
{
    // The writer takes its pixels from this rectangle, passed separately from the text. It has to
    // match the fractions in codeText, or the tags would describe another box.
    const ElementRect rect{192, 216, 960, 108};
    return SceneCode::textCode(t, rect, CanvasSpace::landscape());
}

QString readFixture(const char* name)
{
    // A failed open is only an EXPECT, because ASSERT macros cannot be used in a function that
    // returns a value. The caller then gets an empty text and its comparison fails too.
    QFile f(QString::fromStdString((testsupport::sourceDir() / "tests/fixtures/live_models" / name).string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Compares exact strings, so attribute order, spacing and the style properties left out are all
// part of what is fixed here.
TEST(SceneCodeWriter, FormsTable)
{
    EXPECT_EQ(SceneCode::exportCode(codeScene(), {}, false),
              QStringLiteral("<tk-scene version=\"1\" width=\"1920\" height=\"1080\" background=\"#000000\">\n</tk-scene>"));
    // Colours are held with alpha in the top byte but written with alpha last, so 0x80FF0000
    // becomes #ff000080. A fully opaque colour drops the alpha digits.
    EXPECT_EQ(SceneCode::hex(0x80FF0000), QStringLiteral("#ff000080"));
    EXPECT_EQ(SceneCode::hex(0xFF00FF00), QStringLiteral("#00ff00"));

    struct NumberRow {
        double value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero, so -0.5 gives -1 and 2.5 gives 3. A value that rounds to zero
    // loses its minus sign, large values are written without an exponent, and trailing zeros are
    // cut, so 0.5 at two decimals stays 0.5.
    const NumberRow numbers[] = {{-0.5, 0, "-1"}, {-0.4, 0, "0"}, {2.5, 0, "3"}, {1e12, 0, "1000000000000"},
                                 {0.45, 2, "0.45"}, {0.5, 2, "0.5"}, {1, 2, "1"}, {-0.001, 2, "0"}};
    for (const NumberRow& row : numbers)
        EXPECT_EQ(SceneCode::n(row.value, row.decimals), QString::fromLatin1(row.text)) << row.value;

    // One item with a newline is written with a br, unlike the two items of the next text, which
    // become two p tags. The plate's opacity of 0.5 turns into the alpha digits 80, its radius of
    // 0.25 times the height of 108 gives 27px, and only the first font family is kept, trimmed.
    LiveText plate = codeText(QStringLiteral("p"), {QStringLiteral("A\nB")});
    plate.fillMode = QStringLiteral("solid");
    plate.fillColor = 0xFFFF0000;
    plate.fillOpacity = 0.5;
    plate.fillRadius = 0.25;
    plate.variable = QStringLiteral("headline");
    plate.fontFamily = QStringLiteral(" Noto Sans , Arial");
    LiveText twoLines = codeText(QStringLiteral("q"), {QStringLiteral("A"), QStringLiteral("B")});
    twoLines.fillMode = QStringLiteral("gradient");
    // A stored angle of 0 runs left to right, which CSS calls 90deg, so the writer has to turn it
    // by a quarter.
    twoLines.fillAngle = 0;
    twoLines.variable = QStringLiteral("ticker");
    twoLines.varIndex = 2;
    twoLines.animation = QStringLiteral("fade");
    twoLines.multiline = true;

    // Nothing but the kind is set, so the expected sides of 5 and inner radius of 0.45 are the
    // defaults of ShapeSpec. A polygon writes its sides but no inner value.
    ShapeSpec star;
    star.kind = ShapeKind::star;
    ShapeSpec polygon;
    polygon.kind = ShapeKind::polygon;
    polygon.sides = 7;
    // A radial fill is written as one plain colour, that of its first stop, #112233.
    polygon.style.fill = ElementFill{RadialFill{{{0, 0xFF112233}, {1, 0xFF445566}}}};
    // A dash list with a single number gives no stroke-dasharray; the line below, with 12 and 8,
    // does get one.
    polygon.style.stroke = ElementStroke{0xFFFFFFFF, 3, {12}};
    ShapeSpec line;
    line.kind = ShapeKind::line;
    line.style.stroke = ElementStroke{0xFF000000, 2, {12, 8}};
    // Four different corners are reduced to the first, so this line is written with 5px.
    line.style.radius = CornerRadii{5, 1, 1, 1};
    ShapeSpec icon;
    icon.kind = ShapeKind::icon;
    icon.icon = 0x1234;
    icon.style.fill = ElementFill{SolidFill{0xFFFFFFFF}};
    // The fields are colour, blur, x and y, while the tag lists x, y, blur and colour. The x
    // offset of -0.5 is rounded to -1px. The opacity in the glow below does not appear in the tag.
    icon.style.shadow = ElementShadow{0x99000000, 12, -0.5, 6};
    icon.style.glow = ElementGlow{0xFFFBC02D, 24, 0.8};
    ShapeSpec image;
    // An image fill has no form in the markup and is written as none. The kind was left at its
    // default, which the tag shows as rect.
    image.style.fill = ElementFill{ImageFill{QStringLiteral("a.png")}};

    struct Row {
        LiveText text;
        const char* tag;
    };
    const Row rows[] = {
        {plate,
         R"(<tk-text data-variable="headline" style="left: 192px; top: 216px; width: 960px; height: 108px; font-family: Noto Sans; )"
         R"(font-size: 65px; color: #ffffff; text-align: center; background: #ff000080; border-radius: 27px;">A<br>B</tk-text>)"},
        {twoLines,
         R"(<tk-text animation="fade" multiline data-variable="ticker" data-line="2" style="left: 192px; top: 216px; width: 960px; )"
         R"(height: 108px; font-family: Poppins; font-size: 65px; color: #ffffff; text-align: center; )"
         R"(background: linear-gradient(90deg, #c62828, #6a1b9a);"><p>A</p><p>B</p></tk-text>)"},
        {codeShape(QStringLiteral("s"), star),
         R"(<tk-shape kind="star" sides="5" inner="0.45" style="left: 192px; top: 216px; width: 960px; height: 108px; fill: none;"/>)"},
        {codeShape(QStringLiteral("g"), polygon),
         R"(<tk-shape kind="polygon" sides="7" style="left: 192px; top: 216px; width: 960px; height: 108px; fill: #112233; )"
         R"(stroke: #ffffff; stroke-width: 3px;"/>)"},
        {codeShape(QStringLiteral("l"), line),
         R"(<tk-shape kind="line" style="left: 192px; top: 216px; width: 960px; height: 108px; fill: none; stroke: #000000; )"
         R"(stroke-width: 2px; stroke-dasharray: 12 8; border-radius: 5px;"/>)"},
        {codeShape(QStringLiteral("i"), icon),
         R"(<tk-icon name="Star" style="left: 192px; top: 216px; width: 960px; height: 108px; color: #ffffff; )"
         R"(shadow: -1px 6px 12px #00000099; glow: 24px #fbc02d;"/>)"},
        {codeShape(QStringLiteral("m"), image),
         R"(<tk-shape kind="rect" style="left: 192px; top: 216px; width: 960px; height: 108px; fill: none;"/>)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(codeTagOf(row.text), QString::fromUtf8(row.tag)) << row.tag;

    // Boxes: a 3D studio writes "studio"; an empty box writes its kept look only.
    LiveScene scene = codeScene();
    LiveSource studio(LiveSourceType::studio);
    // The second window has no source, so its tag can only draw on the look saved for that
    // position.
    scene.windows = {studio, std::nullopt};
    LiveSource look(LiveSourceType::camera);
    look.boxRotDeg = -4;
    look.alpha = 0.5;
    look.srcFit = 1;
    look.refl = LiveReflection{};
    look.refl->target = 0;
    // Looks are keyed by the window index counted from 0, as text, while box ids in the markup
    // count from 1. Key "1" therefore belongs to box-2, and the reflection target 0 is written as
    // box-1.
    scene.boxLooks["1"] = look.toJson();
    // The third argument is style text worked out by the caller. It goes first in the style
    // attribute, with rotation, opacity and fit after it.
    EXPECT_EQ(SceneCode::boxCode(scene, 0, QStringLiteral("g;")), QStringLiteral("<tk-box id=\"box-1\" source=\"studio\" style=\"g;\"/>"));
    EXPECT_EQ(SceneCode::boxCode(scene, 1, QStringLiteral("g;")),
              QStringLiteral("<tk-box id=\"box-2\" source=\"empty\" reflection=\"strength: 0.45; fade: 0.6; softness: 0; "
                             "offset-x: 0; offset-y: 0\" reflect-on=\"box-1\" style=\"g; rotate: -4deg; opacity: 0.5; "
                             "object-fit: contain;\"/>"));
}

// Exports one scene holding each kind of element and parses the text again. Elements must come
// back in the same order, since the checks below pick them by index.
TEST(SceneCodeWriter, RoundTripPerTag)
{
    LiveScene scene = codeScene();
    scene.bgColor = 0xFF0A1220;
    // Quotes, an ampersand, something that looks like a tag and an entity already spelled out must
    // all survive. The literal "&lt;" has to return as those four characters, not as a less-than
    // sign.
    LiveText words = codeText(QStringLiteral("w"), {QStringLiteral("He said \"hi\" & <b> &lt;"), QStringLiteral("Line 2")});
    words.animation = QStringLiteral("slideup");
    words.variable = QStringLiteral("headline");
    words.varIndex = 1;
    words.fillMode = QStringLiteral("gradient");
    words.fillAngle = 90;
    words.fillRadius = 0.2;
    words.align = 2;
    ShapeSpec star;
    star.kind = ShapeKind::star;
    star.sides = 7;
    star.inner = 0.3;
    // The second stop is half transparent, so the alpha of each stop has to survive as well as its
    // colour.
    star.style.fill = ElementFill{LinearFill{{{0, 0xFF112233}, {1, 0x80445566}}, 45}};
    star.style.stroke = ElementStroke{0xFFFFFFFF, 3, {12, 8}};
    star.style.radius = CornerRadii::all(6);
    star.style.shadow = ElementShadow{0x99000000, 12, 6, 6};
    star.style.glow = ElementGlow{0xFFFBC02D, 24, 0.8};
    ShapeSpec icon;
    icon.kind = ShapeKind::icon;
    // The lookup returns an optional that is read without a check, so the name must stay in the
    // icon choices.
    icon.icon = *iconCodeOf(u"Vote");
    icon.style.fill = ElementFill{SolidFill{0xFFFF1744}};
    ShapeSpec vector;
    vector.kind = ShapeKind::svg;
    vector.svg = QStringLiteral("<svg viewBox=\"0 0 10 10\"><path d=\"M0 0 L10 10\"/></svg>");
    // An image box without shape JSON. It holds no picture of its own, only the variable that is
    // to supply one.
    LiveText photo = codeText(QStringLiteral("p"), {QString()});
    photo.imageBox = true;
    photo.variable = QStringLiteral("reporter_photo");
    scene.texts = {words, codeShape(QStringLiteral("s"), star), codeShape(QStringLiteral("i"), icon),
                   codeShape(QStringLiteral("v"), vector), photo};
    LiveSource web(LiveSourceType::browser);
    // The ampersand must be escaped inside the attribute and restored on reading.
    web.browserUrl = QStringLiteral("https://example.org/a?b=1&c=2");
    web.fitBlur = true;
    web.aboveFrame = true;
    web.refl = LiveReflection{};
    web.refl->dx = 0.012;
    scene.windows = {web};
    // A quarter of 1920 x 1080 is 480 and 270, and half is 960 and 540: the rectangle expected
    // from the parsed box at the end.
    scene.customRects = std::vector<SceneRect>{SceneRect{0.25, 0.25, 0.5, 0.5}};
    const std::vector<GlobalLayer> globals{{QStringLiteral("logo"), true, {1680, 40, 180, 180}, false}};

    const QString code = SceneCode::exportCode(scene, globals, false);
    const SceneCodeResult r = SceneCode::parse(code, false);
    EXPECT_EQ(r.ignored, 0) << code.toStdString();
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.background, 0xFF0A1220);
    // The sizes are asserted because the checks below index straight into both lists.
    ASSERT_EQ(r.texts.size(), 5u) << code.toStdString();
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.graphics.at(QStringLiteral("logo")), (ElementRect{1680, 40, 180, 180}));

    const LiveText& t = r.texts[0];
    EXPECT_EQ(t.items, words.items);
    EXPECT_EQ(t.animation, QStringLiteral("slideup"));
    EXPECT_EQ(t.variable, QStringLiteral("headline"));
    EXPECT_EQ(t.varIndex, 1);
    EXPECT_EQ(t.fillMode, QStringLiteral("gradient"));
    EXPECT_EQ(t.fillAngle, 90);
    EXPECT_EQ(t.fillColor, words.fillColor);
    EXPECT_EQ(t.fillColor2, words.fillColor2);
    // The radius passes through pixels: 0.2 of 108 is 21.6, and a rounded 22 reads back as about
    // 0.2037. The tolerance leaves room for that.
    EXPECT_NEAR(t.fillRadius, 0.2, 0.005);
    EXPECT_EQ(t.align, 2);
    EXPECT_DOUBLE_EQ(t.x, 0.1);
    EXPECT_DOUBLE_EQ(t.boxW, 0.5);
    // Ids do not travel in the markup. The reader makes new ones, and the 0 is the position of the
    // element among those built.
    EXPECT_TRUE(t.id.startsWith(QStringLiteral("txt_")) && t.id.endsWith(QStringLiteral("_0_code")));
    EXPECT_EQ(ShapeSpec::fromJson(*r.texts[1].shape), star);
    EXPECT_EQ(ShapeSpec::fromJson(*r.texts[2].shape), icon);
    EXPECT_EQ(ShapeSpec::fromJson(*r.texts[3].shape).svg, vector.svg);
    EXPECT_TRUE(r.texts[4].imageBox);
    EXPECT_EQ(r.texts[4].variable, QStringLiteral("reporter_photo"));

    const SceneCodeBox& b = r.boxes[0];
    EXPECT_EQ(b.id, QStringLiteral("box-1"));
    EXPECT_EQ(b.source, QStringLiteral("web"));
    EXPECT_EQ(b.url, web.browserUrl);
    // The source's aboveFrame setting comes back under the name aboveOverlay.
    EXPECT_TRUE(b.fitBlur && b.aboveOverlay);
    EXPECT_EQ(b.reflection->dx, 0.012);
    EXPECT_EQ(b.rect, (ElementRect{480, 270, 960, 540}));
}

// Each row gives a markup and the four counts it must produce: texts, boxes, ignored tags and
// skipped tags. A check function looks at the values where the counts alone say too little.
TEST(SceneCodeReader, EdgeCasesTable)
{
    using Check = std::function<void(const SceneCodeResult&)>;
    // It has a size but no left or top, so the reader has to choose the position itself.
    const QString text600 = QStringLiteral("<tk-text style=\"width: 600px; height: 120px\">Hi</tk-text>");
    struct Row {
        const char* name;
        QString markup;
        int texts;
        int boxes;
        int ignored;
        int skipped;
        Check check;
    };
    // Some rows rest on arithmetic. A box 100 wide pushed far left stops at -92, which leaves 8 px
    // on the canvas. The svg tags in the vector rows take 5 + 6 = 11 units, so 51200 - 11 spaces
    // reach the limit exactly and one more goes over it. In the surrogate row, 499 letters and
    // half an emoji would make 500, so the cut falls back to 499. When a graphic is given twice,
    // the rectangle of the later tag is kept.
    const Row rows[] = {
        {"empty", QString(), 0, 0, 0, 0, [](const SceneCodeResult& r) { EXPECT_FALSE(r.background); }},
        {"comment, script, style hide tags",
         QStringLiteral("<!-- <tk-text style=\"width:9px;height:9px\">a</tk-text> --><SCRIPT type=x><tk-box></script >"
                        "<style>\n<tk-box style=\"width:9px;height:9px\"/></style>"),
         0, 0, 0, 0, nullptr},
        {"foreign tags count, p and br do not",
         QStringLiteral("<div><span>x</span></div><p>a<br/>b</p><svg><path/></svg><tk-vector></tk-vector>"), 0, 0, 3 + 1, 0,
         nullptr},
        {"tags inside a vector are not counted",
         QStringLiteral("<tk-vector style=\"width:50px;height:50px\"><svg><path d=\"M0 0 L1 1\"/><g/></svg></tk-vector>"), 1, 0,
         0, 0, nullptr},
        {"second scene tag gives the background",
         QStringLiteral("<tk-scene background=\"nope\"><tk-scene background=\"#0a1220\">"), 0, 0, 0, 0,
         [](const SceneCodeResult& r) { EXPECT_EQ(r.background, 0xFF0A1220); }},
        {"centred 600 x 120", text600, 1, 0, 0, 0,
         [](const SceneCodeResult& r) {
             // Without left and top the box is centred: (1920 - 600) / 2 = 660 and (1080 - 120) /
             // 2 = 480.
             EXPECT_DOUBLE_EQ(r.texts[0].x, 660.0 / 1920);
             EXPECT_DOUBLE_EQ(r.texts[0].y, 480.0 / 1080);
         }},
        {"width 1.5 not built", QStringLiteral("<tk-text style=\"width: 1.5px; height: 120px\">Hi</tk-text>"), 0, 0, 1, 0, nullptr},
        {"left -5000 keeps 8 px",
         QStringLiteral("<tk-text style=\"left: -5000px; top: 0; width: 100px; height: 50px\">Hi</tk-text>"), 1, 0, 0, 0,
         [](const SceneCodeResult& r) { EXPECT_DOUBLE_EQ(r.texts[0].x, -92.0 / 1920); }},
        {"blank content ignored", QStringLiteral("<tk-text style=\"width:90px;height:90px\">   </tk-text>"), 0, 0, 1, 0, nullptr},
        {"blank content with variable",
         QStringLiteral("<tk-text data-variable=\"Reporter Name!\" style=\"width:90px;height:90px\">  </tk-text>"), 1, 0, 0, 0,
         [](const SceneCodeResult& r) {
             // A blank text is normally ignored, but a variable keeps it alive with one empty
             // line. The variable name is brought to lower case with an underscore for the space
             // and without the exclamation mark.
             EXPECT_EQ(r.texts[0].items, QStringList{QString()});
             EXPECT_EQ(r.texts[0].variable, QStringLiteral("reporter_name"));
         }},
        {"three underscores: no variable", QStringLiteral("<tk-image data-variable=\"___\" style=\"width:9px;height:9px\"/>"), 0,
         0, 0, 1, nullptr},
        {"line of 700 keeps 500",
         QStringLiteral("<tk-text style=\"width:90px;height:90px\">") + QString(700, QLatin1Char('x')) + QStringLiteral("</tk-text>"),
         1, 0, 0, 0, [](const SceneCodeResult& r) { EXPECT_EQ(r.texts[0].items[0].size(), 500); }},
        {"cut backs off a surrogate pair",
         QStringLiteral("<tk-text style=\"width:90px;height:90px\">") + QString(499, QLatin1Char('x')) + QStringLiteral("😀😀</tk-text>"),
         1, 0, 0, 0, [](const SceneCodeResult& r) { EXPECT_EQ(r.texts[0].items[0], QString(499, QLatin1Char('x'))); }},
        {"br makes multiline", QStringLiteral("<tk-text style=\"width:90px;height:90px\">A<br/>B</tk-text>"), 1, 0, 0, 0,
         [](const SceneCodeResult& r) {
             // A br stays inside one item as a newline and switches multiline on, although the tag
             // does not carry that attribute.
             EXPECT_EQ(r.texts[0].items, QStringList{QStringLiteral("A\nB")});
             EXPECT_TRUE(r.texts[0].multiline);
         }},
        {"font size, align and family",
         QStringLiteral("<tk-text style=\"width:90px;height:90px;font-size:2px;text-align:END;font-family:'Noto Sans', Arial\">"
                        "a</tk-text><tk-text style=\"width:90px;height:90px;font-size:1000px;font-family:")
             + QString(61, QLatin1Char('f')) + QStringLiteral("\">b</tk-text>"),
         2, 0, 0, 0,
         [](const SceneCodeResult& r) {
             // Sizes are limited to 8 to 400 px and stored as a fraction of the canvas height. Of
             // a family list the first name is kept without its quotes; a name of 61 characters is
             // refused and Poppins used instead.
             EXPECT_DOUBLE_EQ(r.texts[0].sizeFrac, 8.0 / 1080);
             EXPECT_EQ(r.texts[0].align, 2);
             EXPECT_EQ(r.texts[0].fontFamily, QStringLiteral("Noto Sans"));
             EXPECT_DOUBLE_EQ(r.texts[1].sizeFrac, 400.0 / 1080);
             EXPECT_EQ(r.texts[1].fontFamily, QStringLiteral("Poppins"));
         }},
        {"shape kinds",
         QStringLiteral("<tk-shape kind=\"Hexagon\" style=\"width:9px;height:9px\"/><tk-shape kind=pentagon style='width:9px;height:9px'/>"
                        "<tk-shape kind=\"star\" sides=\"40\" style=\"width:9px;height:9px\"/><tk-shape kind=\"blob\" style=\"width:9px;height:9px\"/>"),
         3, 0, 1, 0,
         [](const SceneCodeResult& r) {
             // Hexagon and pentagon are not kinds of their own but polygons with 6 and 5 sides.
             // The star's 40 sides are cut to 12, and the unknown kind counts as ignored.
             EXPECT_EQ(ShapeSpec::fromJson(*r.texts[0].shape).sides, 6);
             EXPECT_EQ(ShapeSpec::fromJson(*r.texts[0].shape).kind, ShapeKind::polygon);
             EXPECT_EQ(ShapeSpec::fromJson(*r.texts[1].shape).sides, 5);
             EXPECT_EQ(ShapeSpec::fromJson(*r.texts[2].shape).sides, 12);
             // Taking everything after the second underscore skips the part of the id that varies
             // and leaves the position and the suffix.
             EXPECT_EQ(r.texts[2].id.section(QLatin1Char('_'), 2), QStringLiteral("2_shp"));
         }},
        {"icon name any case", QStringLiteral("<tk-icon name=\" trend UP \" style=\"width:9px;height:9px\"/><tk-icon name=\"Nope\" style=\"width:9px;height:9px\"/>"),
         1, 0, 1, 0,
         [](const SceneCodeResult& r) { EXPECT_EQ(ShapeSpec::fromJson(*r.texts[0].shape).icon, 0xE67F); }},
        {"vector over 51,200 units",
         QStringLiteral("<tk-vector style=\"width:9px;height:9px\"><svg>") + QString(51200 - 11 + 1, QLatin1Char(' '))
             + QStringLiteral("</svg></tk-vector>"),
         0, 0, 1, 0, nullptr},
        {"vector of exactly 51,200 units",
         QStringLiteral("<tk-vector style=\"width:9px;height:9px\"><svg>") + QString(51200 - 11, QLatin1Char(' '))
             + QStringLiteral("</svg></tk-vector>"),
         1, 0, 0, 0, nullptr},
        {"unclosed text reads as single",
         QStringLiteral("<tk-text style=\"width:9px;height:9px\">a<tk-text data-variable=\"slug\" style=\"width:9px;height:9px\">"), 1,
         0, 1, 0, [](const SceneCodeResult& r) { EXPECT_EQ(r.texts[0].variable, QStringLiteral("slug")); }},
        {"urls",
         QStringLiteral("<tk-box source=\" Browser \" url=\"ftp://x\" style=\"width:9px;height:9px\"/>"
                        "<tk-box source=\"camera\" url=\"https://x\" style=\"width:9px;height:9px\"/>"
                        "<tk-box source=\"web\" url=\" http://ok \" style=\"width:9px;height:9px\"/>"),
         0, 3, 0, 0,
         [](const SceneCodeResult& r) {
             // The source is trimmed and matched in any case, and "browser" is another word for
             // web. An address is kept only on a web box and only with a web scheme, so the ftp
             // one and the camera's are dropped while their boxes are still built.
             EXPECT_EQ(r.boxes[0].source, QStringLiteral("web"));
             EXPECT_FALSE(r.boxes[0].url);
             EXPECT_FALSE(r.boxes[1].url);
             EXPECT_EQ(r.boxes[2].url, QStringLiteral("http://ok"));
         }},
        {"reflection strength 2",
         QStringLiteral("<tk-box source=studio reflection=\"strength: 2\" onclick=\"x\" style=\"width:9px;height:9px\"/>"), 0, 1, 0,
         0,
         [](const SceneCodeResult& r) {
             // The writer can put "studio" in a tag, but the reader turns it into an empty box.
             // Strength 2 is cut to 1, and the parts of the reflection not given take their
             // defaults of 0.6 and 0.
             EXPECT_EQ(r.boxes[0].source, QStringLiteral("empty"));
             EXPECT_EQ(r.boxes[0].reflection->strength, 1);
             EXPECT_EQ(r.boxes[0].reflection->fade, 0.6);
             EXPECT_EQ(r.boxes[0].reflection->blur, 0);
         }},
        {"graphics",
         QStringLiteral("<tk-graphic name=\"LOGO\" style=\"width:9px;height:9px\"/><tk-graphic name=\"logo\" style=\"left:20px;top:20px;width:10px;height:10px\"/>"
                        "<tk-graphic name=\"ads\" style=\"width:9px;height:9px\"/><tk-overlay/><tk-table/><tk-sticker/><tk-weird/>"),
         0, 0, 1, 4,
         [](const SceneCodeResult& r) { EXPECT_EQ(r.graphics.at(QStringLiteral("logo")), (ElementRect{20, 20, 10, 10})); }},
        {"gradients and shadows",
         QStringLiteral("<tk-text style=\"width:90px;height:90px;background:linear-gradient(to right, red, blue)\">a</tk-text>"
                        "<tk-text style=\"width:90px;height:90px;background:linear-gradient(red)\">b</tk-text>"
                        "<tk-shape style=\"width:9px;height:9px;shadow:None;glow:24px\"/>"
                        "<tk-shape style=\"width:9px;height:9px;shadow:none;box-shadow:0 10px 20px;glow:24px gold\"/>"
                        "<tk-shape style=\"width:9px;height:9px;box-shadow:0 10px 20px\"/>"),
         5, 0, 0, 0,
         [](const SceneCodeResult& r) {
             // "to right" reads as angle 0, the counterpart of the 90deg the writer produces. A
             // gradient with only one colour leaves the text without a plate but still builds it.
             EXPECT_EQ(r.texts[0].fillMode, QStringLiteral("gradient"));
             EXPECT_EQ(r.texts[0].fillAngle, 0);
             EXPECT_EQ(r.texts[0].fillColor, 0xFFFF0000);
             EXPECT_EQ(r.texts[0].fillColor2, 0xFF0000FF);
             EXPECT_EQ(r.texts[1].fillMode, QStringLiteral("none"));
             // "None" with a capital does not switch the shadow off; the element gets the default
             // one. A glow with only a size takes its colour and opacity from the defaults.
             const ShapeSpec a = ShapeSpec::fromJson(*r.texts[2].shape);
             EXPECT_EQ(a.style.shadow, (ElementShadow{0x99000000, 12, 6, 6}));
             EXPECT_EQ(a.style.glow, (ElementGlow{0xFFFBC02D, 24, 0.8}));
             // Here the lower-case none does switch it off, and it also outranks the box-shadow
             // given beside it.
             const ShapeSpec b = ShapeSpec::fromJson(*r.texts[3].shape);
             EXPECT_FALSE(b.style.shadow);
             EXPECT_EQ(b.style.glow->color, 0xFFFFD700);
             // The three lengths are x, y and blur, so they land as blur 20, x 0 and y 10. The
             // colour, which was not given, is the default.
             EXPECT_EQ(ShapeSpec::fromJson(*r.texts[4].shape).style.shadow, (ElementShadow{0x99000000, 20, 0, 10}));
             EXPECT_EQ(a.style.fill, (ElementFill{SolidFill{0xFFC62828}}));
         }},
        {"colours", QStringLiteral("<tk-text style=\"width:9px;height:9px;color:rgba(255,0,0,0.5)\">a</tk-text>"
                                   "<tk-text style=\"width:9px;height:9px;color:teal\">b</tk-text>"
                                   "<tk-text style=\"width:9px;height:9px;color:#abcd\">c</tk-text>"),
         3, 0, 0, 0,
         [](const SceneCodeResult& r) {
             // An opacity of 0.5 becomes the alpha byte 0x80. Teal is not among the names the
             // reader knows, so that text stays white. In the short form each digit is doubled and
             // the last is the alpha, so #abcd gives 0xDDAABBCC.
             EXPECT_EQ(r.texts[0].color, 0x80FF0000);
             EXPECT_EQ(r.texts[1].color, 0xFFFFFFFF);
             EXPECT_EQ(r.texts[2].color, 0xDDAABBCC);
         }},
    };
    for (const Row& row : rows) {
        const SceneCodeResult r = SceneCode::parse(row.markup, false);
        EXPECT_EQ(static_cast<int>(r.texts.size()), row.texts) << row.name;
        EXPECT_EQ(static_cast<int>(r.boxes.size()), row.boxes) << row.name;
        EXPECT_EQ(r.ignored, row.ignored) << row.name;
        EXPECT_EQ(r.skipped, row.skipped) << row.name;
        // The checks index into the lists without looking at their size, so they run only when
        // both counts are right. A wrong count then shows as a plain failure and not as a read
        // past the end.
        if (row.check && static_cast<int>(r.texts.size()) == row.texts && static_cast<int>(r.boxes.size()) == row.boxes)
            row.check(r);
    }
}

// Builds texts at the very edge of the size limit and expects a usable result from each, however
// broken the tags in them are.
TEST(SceneCodeReader, LimitsAndHostileText)
{
    const QString tail = QStringLiteral("<tk-box id=\"tail\" style=\"width:90px;height:90px\"/>");
    // Repeats the filler while another whole copy still fits beside the tail, fills the gap with
    // spaces and adds the tail. The result is exactly kMaxMarkup units long, with a valid box as
    // its last tag.
    const auto padded = [&](const QString& filler) {
        QString s;
        while (s.size() + filler.size() + tail.size() <= SceneCode::kMaxMarkup)
            s += filler;
        s += QString(SceneCode::kMaxMarkup - s.size() - tail.size(), QLatin1Char(' '));
        return s + tail;
    };
    // The full limit is read; one unit more gives the fixed result.
    const QString full = padded(QStringLiteral(" "));
    ASSERT_EQ(full.size(), SceneCode::kMaxMarkup);
    EXPECT_EQ(SceneCode::parse(full, false).boxes.size(), 1u);
    const SceneCodeResult over = SceneCode::parse(full + QLatin1Char(' '), false);
    // A text over the limit is refused as a whole: nothing is built, not even from the part that
    // would fit, and the refusal counts as one ignored tag.
    EXPECT_EQ(over.ignored, 1);
    EXPECT_EQ(over.added(), 0);

    // Each hostile family at the limit still finds the element at its end.
    const char* const families[] = {"<tk-text></tk-x>", "<tk-text>", "<TK-VECTOR>", "<tk-text><p>", "<p>", "<tk-",
                                    "<tk-scene>", "<script>", "<style>", "<!--", "<x", "</tk-text", "-->", "<br"};
    for (const char* family : families) {
        const SceneCodeResult r = SceneCode::parse(padded(QString::fromLatin1(family)), false);
        // Asserted, because the next line reads the first box.
        ASSERT_EQ(r.boxes.size(), 1u) << family;
        EXPECT_EQ(r.boxes[0].id, QStringLiteral("tail")) << family;
    }
    // Unclosed quotes: the one tag runs to the end and takes the tail's style.
    const SceneCodeResult quotes = SceneCode::parse(padded(QStringLiteral("<tk-box a='")), false);
    EXPECT_EQ(quotes.boxes.size(), 1u);
    // The tail gives only a size, so the box is centred: (1920 - 90) / 2 = 915 and (1080 - 90) / 2
    // = 495.
    EXPECT_EQ(quotes.boxes[0].rect, (ElementRect{915, 495, 90, 90}));
    // A missing ">": one giant opening that swallows the tail and builds nothing.
    const SceneCodeResult open = SceneCode::parse(padded(QStringLiteral("<tk-text ")), false);
    EXPECT_EQ(open.added(), 0);
    EXPECT_EQ(open.ignored, 1);
    // A comment that never ends hides nothing.
    EXPECT_EQ(SceneCode::parse(QStringLiteral("<!--") + tail, false).boxes.size(), 1u);

    // Nested gradients and a long unclosed plate value inside one element.
    QString nested = QStringLiteral("<tk-text style=\"width:90px;height:90px;background:");
    // The 200 units held back leave room for the last repetition and the closing text. Without
    // them the markup could pass the limit and be refused before any gradient is read.
    while (nested.size() < SceneCode::kMaxMarkup - 200)
        nested += QStringLiteral("linear-gradient(");
    nested += QStringLiteral("red, blue)\">x</tk-text>");
    // Only the text element itself is required; what becomes of its background is left open.
    EXPECT_EQ(SceneCode::parse(nested, false).texts.size(), 1u);

    // The 200th element is the last built; later tags, graphics included, count ignored.
    QString many;
    // There are 205 boxes, a graphic and an overlay, 207 tags in all. The first 200 are built, and
    // the other 5 + 1 + 1 make the 7 ignored.
    for (int i = 0; i < 205; ++i)
        many += QStringLiteral("<tk-box style=\"width:9px;height:9px\"/>");
    many += QStringLiteral("<tk-graphic name=\"logo\" style=\"width:9px;height:9px\"/><tk-overlay/>");
    const SceneCodeResult capped = SceneCode::parse(many, false);
    EXPECT_EQ(capped.added(), 200);
    EXPECT_EQ(capped.ignored, 7);
    EXPECT_TRUE(capped.graphics.empty());
}

// Runs each saved input through the parser and checks only what must hold for any text: the
// element limit and finite numbers.
TEST(SceneCodeReader, ReplaysSavedParserInputs)
{
    const std::filesystem::path dir = testsupport::sourceDir() / "tests/fixtures/parsers";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no saved inputs";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // rfind with position 0 can only match at the start, so this tests for the prefix and
        // passes over files with other names.
        if (entry.path().filename().string().rfind("scene_code", 0) != 0)
            continue;
        QFile f(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Both orientations are tried, because positions and font sizes are divided by the canvas
        // size, which differs between them.
        for (const bool portrait : {false, true}) {
            // The bytes need not be valid UTF-8; fromUtf8 puts replacement characters where they
            // are not.
            const SceneCodeResult r = SceneCode::parse(QString::fromUtf8(bytes), portrait);
            EXPECT_LE(r.added(), SceneCode::kMaxElements) << entry.path();
            for (const LiveText& t : r.texts)
                EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.sizeFrac)) << entry.path();
        }
    }
}

// Two guides are compared in full with stored files, so any change to their wording needs the
// matching file changed too. The checks after that name the pieces that depend on orientation or
// variables.
TEST(SceneCodeGuide, GoldenGuidesAndVaryingPieces)
{
    LiveVariables none;
    for (const LiveVariable& v : LiveVariables::fresh().items)
        none.items.push_back(v);
    // An election field in the list must not show up among the listed fields; the guide is checked
    // below for not containing this name.
    none.items.push_back(LiveVariable(QStringLiteral("el_party_1"), LiveVarType::singleLine, false, {QStringLiteral("x")}));
    const QString landscape = SceneCode::aiGuide(false, none);
    EXPECT_EQ(landscape, readFixture("scene_guide_landscape.md"));

    LiveVariables own = LiveVariables::fresh();
    // The values test how examples are shown. The bar in "a|b" would split a table cell and
    // becomes a slash, the empty value is passed over, and the list stops after three, so "e" is
    // missing.
    own.items.push_back(LiveVariable(QStringLiteral("desk_note"), LiveVarType::singleLine, false,
                                     {QStringLiteral("a|b"), QString(), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
    const QString portrait = SceneCode::aiGuide(true, own);
    EXPECT_EQ(portrait, readFixture("scene_guide_portrait_own.md"));

    // The numbers follow the canvas. The two heights add up to its full height, 670 + 410 = 1080
    // here and 1190 + 730 = 1920 in portrait. The width is the canvas width less 280, and the left
    // edge is the canvas width less 240.
    EXPECT_TRUE(landscape.contains(QStringLiteral("height: 670px;")) && landscape.contains(QStringLiteral("height: 410px;"))
                && landscape.contains(QStringLiteral("width: 1640px;")) && landscape.contains(QStringLiteral("left: 1680px;")));
    EXPECT_TRUE(portrait.contains(QStringLiteral("height: 1190px;")) && portrait.contains(QStringLiteral("height: 730px;"))
                && portrait.contains(QStringLiteral("width: 800px;")) && portrait.contains(QStringLiteral("left: 840px;")));
    EXPECT_TRUE(landscape.contains(QStringLiteral("\n### 4.2 Election board fields\n")));
    // The desk's own field adds a section before this one, which moves the election fields from
    // 4.2 to 4.3.
    EXPECT_TRUE(portrait.contains(QStringLiteral("\n### 4.3 Election board fields\n")));
    EXPECT_TRUE(portrait.contains(QStringLiteral("| `desk_note` | text, one line | a/b / c / d |")));
    EXPECT_FALSE(landscape.contains(QStringLiteral("el_party_1")));
    // The guide must use plain newlines only, so that it equals the stored file on every platform.
    EXPECT_FALSE(landscape.contains(QLatin1Char('\r')));
    EXPECT_TRUE(landscape.endsWith(QStringLiteral("block.\n")));

    // Without standing fields: all 29 descriptions with empty kinds.
    const QString bare = SceneCode::aiGuide(false, LiveVariables{});
    EXPECT_TRUE(bare.contains(QStringLiteral("| `slug` | | A few words naming the story.")));
    EXPECT_TRUE(bare.contains(QStringLiteral("| `byte_name_3` | | Name of the person speaking in byte_3. |")));
}
