// The engine build of a live text box: the fill part of its style, the clamps at output
// resolution, its signatures, the lines it shows, the size fitted with the face the
// engine draws, and the locked texts a frame scene receives.
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/models/live/live_text.h"
#include "app/services/font_service.h"
#include "app/services/live/live_text_build.h"
#include "app/utils/pango_line_height.h"

namespace {

// The tests that measure glyphs open these files by absolute path, so they depend on both faces
// being installed at exactly these places.
const QString kDejaVuBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
const QString kRobotoBold = QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf");

// autoSize is turned off here so that build() leaves sizeFrac as the test set it. Tests of the
// fitted size switch it back on themselves.
LiveText buildText(QStringList items = {QStringLiteral("Breaking")})
{
    LiveText t(QStringLiteral("t1"), std::move(items), QStringLiteral("none"));
    t.autoSize = false;
    return t;
}

// The path carries a "file:" prefix, which the line signatures repeat and
// LiveTextBuild::fontFile() turns back into a plain path. The true flag says the face is bold by
// itself, so build() asks for no fake bold.
LiveFontSource buildFont()
{
    return {QStringLiteral("file:") + kDejaVuBold, true};
}

} // namespace

// Each row compares the whole dumped text, so key order and number form count as well as the
// values. With no fill and no picture the style shrinks to the mode alone, and the picture keys
// appear just when a picture is set.
TEST(LiveTextBuild, FillPartOfTheStyle)
{
    struct Row {
        const char* name;
        QString mode;
        double opacity;
        // An unset path and an empty one must give the same result, which is why the first two
        // rows differ in this field alone.
        std::optional<QString> picture;
        const char* expected;
    };
    // Opacity is limited to 0..1 and then becomes the alpha byte of both colours. For 0.5, 255 *
    // 0.5 = 127.5 rounds to 128, so 4291176488 (0xFFC62828) becomes 2160470056 (0x80C62828). At -3
    // the alpha byte is 0 and just the colour part, 12986408, remains. A picture raises mode 0 to
    // 3 but leaves a gradient at 2, so there the engine receives both the gradient and the
    // picture.
    const Row rows[] = {
        {"no fill", "none", 1, std::nullopt, R"({"fillMode":0})"},
        {"no fill, empty picture path", "none", 1, QString(), R"({"fillMode":0})"},
        {"half opacity: alpha 127.5 rounds up", "solid", 0.5, std::nullopt,
         R"({"fillMode":1,"fillColor":2160470056,"fillColor2":2154437530,"fillAngle":0.0,"fillRadius":0.0,"fillGroup":false})"},
        {"opacity above 1 keeps alpha 255", "gradient", 1.7, std::nullopt,
         R"({"fillMode":2,"fillColor":4291176488,"fillColor2":4285143962,"fillAngle":0.0,"fillRadius":0.0,"fillGroup":false})"},
        {"negative opacity: alpha 0", "solid", -3, std::nullopt,
         R"({"fillMode":1,"fillColor":12986408,"fillColor2":6953882,"fillAngle":0.0,"fillRadius":0.0,"fillGroup":false})"},
        {"picture alone", "none", 1, QString("/p/a.png"),
         R"({"fillMode":3,"fillColor":4291176488,"fillColor2":4285143962,"fillAngle":0.0,"fillRadius":0.0,"fillGroup":false,"fillImage":"/p/a.png","fillImageTile":false,"fillImageContain":false})"},
        {"gradient and picture send both", "gradient", 1, QString("/p/a.png"),
         R"({"fillMode":2,"fillColor":4291176488,"fillColor2":4285143962,"fillAngle":0.0,"fillRadius":0.0,"fillGroup":false,"fillImage":"/p/a.png","fillImageTile":false,"fillImageContain":false})"},
    };
    for (const Row& r : rows) {
        LiveText t = buildText();
        t.fillMode = r.mode;
        t.fillOpacity = r.opacity;
        t.fillImage = r.picture;
        EXPECT_EQ(LiveTextBuild::fillStyle(t).dump(), r.expected) << r.name;
    }
    // 0xFFC62828 at half opacity: only the alpha byte changes.
    LiveText half = buildText();
    half.fillMode = QStringLiteral("solid");
    half.fillOpacity = 0.5;
    // The value is read as 64 bits because a colour with a high alpha byte is above the range of a
    // signed 32-bit integer.
    EXPECT_EQ(LiveTextBuild::fillStyle(half)["fillColor"].get<std::int64_t>(), 0x80C62828);
}

// build() turns the box fractions into pixels of the output and writes them into engineStyle of
// the text it is given. Box sides become whole pixels, while the font size keeps its fraction.
TEST(LiveTextBuild, StyleClampsAtOutputResolution)
{
    struct Row {
        const char* name;
        double boxW, boxH, sizeFrac;
        int outW, outH;
        long w, h;
        double fontSize;
    };
    // The plain row is 0.5 * 1920 = 960, 0.1 * 1080 = 108 and 0.05 * 1080 = 54. The tiny row would
    // give 1.92 by 1.08 px with a 0.108 px font and is raised to 20, 12 and 8. The huge row is
    // held at 3840 by 2160, which is larger than its 1280 by 720 output. In the last row 128.512
    // rounds up to 129 and 72.432 down to 72, but 43.2 stays.
    const Row rows[] = {
        {"plain", 0.5, 0.1, 0.05, 1920, 1080, 960, 108, 54},
        {"tiny box and size", 0.001, 0.001, 0.0001, 1920, 1080, 20, 12, 8},
        {"huge box and size", 9, 9, 4, 1280, 720, 3840, 2160, 720},
        {"rounded to the nearest px", 0.1004, 0.1006, 0.06, 1280, 720, 129, 72, 43.2},
    };
    for (const Row& r : rows) {
        LiveText t = buildText();
        t.boxW = r.boxW;
        t.boxH = r.boxH;
        t.sizeFrac = r.sizeFrac;
        LiveTextBuild::build(t, buildFont(), r.outW, r.outH);
        EXPECT_EQ(t.engineStyle["w"].get<long>(), r.w) << r.name;
        EXPECT_EQ(t.engineStyle["h"].get<long>(), r.h) << r.name;
        EXPECT_NEAR(t.engineStyle["fontSize"].get<double>(), r.fontSize, 1e-9) << r.name;
    }
    LiveText t = buildText();
    LiveTextBuild::build(t, buildFont(), 1280, 720);
    // The keys are joined in the order they were written, so moving a key in the builder fails
    // this test even when its value is the same. fillMode stands last and alone because this text
    // has no fill.
    QStringList keys;
    for (const auto& [key, value] : t.engineStyle.items())
        keys << QString::fromStdString(key);
    EXPECT_EQ(keys.join(','), "fontPath,fakeBold,fontSize,color,align,multiline,w,h,lineHeight,strokeEnabled,strokeColor,"
                              "strokeWidth,shadowEnabled,shadowColor,shadowBlur,shadowDx,shadowDy,plateEnabled,plateColor,"
                              "plateRadius,fillMode");
    EXPECT_FALSE(t.engineStyle["fakeBold"].get<bool>()) << "the face is bold already";
    // The same text is built again with a source that is not bold. The flag of the source alone
    // decides fakeBold here, and the earlier engineStyle is replaced.
    LiveTextBuild::build(t, LiveFontSource{QStringLiteral("file:/f/Regular.ttf"), false}, 1280, 720);
    EXPECT_TRUE(t.engineStyle["fakeBold"].get<bool>());
}

// Two texts that look the same must give the same signature for each line, and any visible change
// must give another. The fill angle is chosen to show whether doubles are written with all the
// digits needed to tell them apart.
TEST(LiveTextBuild, EqualLooksGiveEqualSignatures)
{
    LiveText a = buildText({QStringLiteral("One"), QStringLiteral("  "), QStringLiteral("Two")});
    a.plateEnabled = true;
    a.fillMode = QStringLiteral("gradient");
    a.fillAngle = 0.1 + 0.2;   // 0.30000000000000004 must not read as 0.3
    // The copy is taken before either text is built, so both signature lists are computed
    // separately and their equality is not just a copied result.
    LiveText b = a.copy();
    LiveTextBuild::build(a, buildFont(), 1920, 1080);
    LiveTextBuild::build(b, buildFont(), 1920, 1080);
    // The blank item yields no line, so index 0 below is "One" and index 1 is "Two". The assert
    // stops the test before those indexes are used on a list of another length.
    ASSERT_EQ(a.engineLines, (QStringList{"One", "Two"}));
    EXPECT_EQ(a.engineLineSignatures, b.engineLineSignatures);
    EXPECT_TRUE(a.engineLineSignatures[0].startsWith("One|file:"));
    // The tail is the fill part: mode 2 for gradient, both colours with alpha 255, the angle with
    // all its digits, the radius, and the group flag.
    EXPECT_TRUE(a.engineLineSignatures[0].endsWith("|2,4291176488,4285143962,0.30000000000000004,0,false"))
        << a.engineLineSignatures[0].toStdString();

    // Each change is applied alone to a new copy, so a failure names the one field that is absent
    // from the signature. Some are as small as possible on purpose: 1e-12 on the radius, the angle
    // 0.3 against 0.30000000000000004, and white lowered by one in its blue byte.
    const std::vector<std::pair<const char*, std::function<void(LiveText&)>>> changes = {
        {"angle", [](LiveText& t) { t.fillAngle = 0.3; }},
        {"plate radius", [](LiveText& t) { t.plateRadius += 1e-12; }},
        {"line height", [](LiveText& t) { t.lineHeight = 1.3; }},
        {"shadow", [](LiveText& t) { t.shadowEnabled = true; }},
        {"colour", [](LiveText& t) { t.color = 0xFFFFFFFE; }},
    };
    for (const auto& [name, change] : changes) {
        LiveText c = b.copy();
        change(c);
        LiveTextBuild::build(c, buildFont(), 1920, 1080);
        // The second line is compared because the style has to be part of every line's signature,
        // not just the first one's.
        EXPECT_NE(c.engineLineSignatures[1], b.engineLineSignatures[1]) << name;
    }
    // Numbers in a signature use their shortest exact form, so a whole number has no ".0", unlike
    // the same value in the dumped JSON.
    EXPECT_EQ(LiveTextBuild::sigNumber(43.2), "43.2");
    EXPECT_EQ(LiveTextBuild::sigNumber(2), "2");
}

// previewLines() decides which lines reach the engine. The kind of box comes first, then a draft
// that is not blank, then the stored items.
TEST(LiveTextBuild, LinesTheEngineShows)
{
    // This placeholder stands for a box that has no words but must still be drawn. An ordinary box
    // without words gets an empty list instead.
    const QString zws = LiveTextBuild::kBlankLine;
    struct Row {
        const char* name;
        QStringList items;
        bool imageBox;
        bool cell;
        QString draft;
        QStringList expected;
    };
    // Trimming differs by source: the draft loses its outer spaces but keeps its inner line break
    // and stays one entry, while a stored item such as " a " is passed on unchanged. A draft of
    // spaces alone falls back to the items, so clearing the editor does not blank the preview.
    const Row rows[] = {
        {"picture box ignores its items", {"a", "b"}, true, false, "", {zws}},
        {"blank table cell keeps its plate", {" ", ""}, false, true, "", {zws}},
        {"table cell with words", {"Seats"}, false, true, "", {"Seats"}},
        {"draft replaces the items, trimmed", {"old"}, false, false, "  new\nline ", {"new\nline"}},
        {"blank draft is no draft", {"old"}, false, false, "   ", {"old"}},
        {"blank items dropped, others untrimmed", {" a ", "", "  ", "b"}, false, false, "", {" a ", "b"}},
        {"all blank: no engine item", {" ", ""}, false, false, "", {}},
    };
    for (const Row& r : rows) {
        LiveText t = buildText(r.items);
        t.imageBox = r.imageBox;
        // Having a table id is what makes a text count as a cell; no other field is needed for the
        // blank-cell rule.
        if (r.cell)
            t.tableId = QStringLiteral("tb_1");
        EXPECT_EQ(LiveTextBuild::previewLines(t, r.draft), r.expected) << r.name;
    }
}

// With autoSize on, build() fits the font to the box height, returns the size in pixels and also
// stores it in the text as sizeFrac. The leading blank item shows that the measured characters
// come from the first line with words, and the accent makes the measured glyphs tall.
TEST(LiveTextBuild, AutoSizeFillsTheBoxWithTheEnginesFace)
{
    LiveText t = buildText({QStringLiteral("  "), QStringLiteral("Élection 2026")});
    t.autoSize = true;
    t.boxH = 0.16;
    const std::optional<double> px = LiveTextBuild::build(t, buildFont(), 1920, 1080);
    ASSERT_TRUE(px);
    // The first three characters of the first non-blank line, laid out at the fitted
    // size, are as tall as the box (172.8 px).
    EXPECT_NEAR(pangoLineHeight(kDejaVuBold, {}, QStringLiteral("Éle"), *px), 172.8, 1.0);
    // The stored fraction and the engine's pixel size must describe the same fitted size: dividing
    // by the output height of 1080 gives the one from the other.
    EXPECT_NEAR(t.sizeFrac, *px / 1080, 1e-12);
    EXPECT_NEAR(t.engineStyle["fontSize"].get<double>(), *px, 1e-9);

    // Fitted sizes stay inside 0.01..0.95 of the height.
    LiveText tall = t.copy();
    tall.boxH = 3;
    LiveTextBuild::build(tall, buildFont(), 1920, 1080);
    EXPECT_LE(tall.sizeFrac, 0.95);
    LiveText flat = t.copy();
    // This box is 0.0001 * 1080 = 0.108 px high, so the lower limit of 0.01, which is 10.8 px, has
    // to take over.
    flat.boxH = 0.0001;
    LiveTextBuild::build(flat, buildFont(), 1920, 1080);
    EXPECT_GE(flat.sizeFrac, 0.01);
    // A multi-line text keeps its size.
    LiveText multi = t.copy();
    multi.multiline = true;
    // The copy still has autoSize on, so it is multiline that stops the fit here. The result is
    // then empty and sizeFrac must come back exactly as set, hence the comparison without a
    // tolerance.
    multi.sizeFrac = 0.05;
    EXPECT_FALSE(LiveTextBuild::build(multi, buildFont(), 1920, 1080));
    EXPECT_EQ(multi.sizeFrac, 0.05);
}

TEST(LiveTextBuild, AFaceWhoseTypoMetricsDifferFitsLargerThanTheToolkitWould)
{
    LiveText t = buildText({QStringLiteral("Ag")});
    const double pango = LiveTextBuild::autoFontPx(t, t.items, 172.8, 1080, kRobotoBold);
    const int id = QFontDatabase::addApplicationFont(kRobotoBold);
    // addApplicationFont() returns -1 when it cannot load the file. Without this assert the family
    // list would be empty and Qt would measure some default face instead.
    ASSERT_GE(id, 0);
    QFont face(QFontDatabase::applicationFontFamilies(id).value(0));
    face.setPixelSize(100);
    face.setBold(true);
    // Line height grows in proportion to the pixel size, so one measurement at 100 px is enough to
    // scale to the wanted height.
    const double qt = 172.8 * 100 / QFontMetricsF(face).height();
    // The font is registered for the whole process, so it is removed as soon as the height is
    // known and before the checks, leaving other tests unaffected.
    QFontDatabase::removeApplicationFont(id);
    EXPECT_GT(pango / qt, 1.09);
    EXPECT_LT(pango / qt, 1.15);
}

// The input holds short template maps, one full record under "full" and one entry that is not a
// map. Anything that is not a list gives no texts at all.
TEST(LiveTextBuild, LockedTextsOfAFrameScene)
{
    EXPECT_TRUE(LiveTextBuild::lockedTextsFrom(Json::object()).empty());
    EXPECT_TRUE(LiveTextBuild::lockedTextsFrom(Json("texts")).empty());

    const Json list = Json::parse(R"([
        {},
        "not a map",
        {"items": ["Anna", 7], "textType": "multiline", "textAlign": "left", "textColor": "#FF0000",
         "stayMs": 4500, "inTimeMs": 800, "fontFamily": "Lato", "x": 0.5},
        {"full": {"id": "orig", "items": ["Full"], "locked": false, "sizeFrac": 0.2}},
        {"textAlign": "right", "stayMs": 0.5, "sizeFrac": "big"}
    ])");
    const std::vector<LiveText> texts = LiveTextBuild::lockedTextsFrom(list);
    // The string entry is dropped, so the five entries give four texts and the later ones move up:
    // the multiline map is texts[1] and the full record texts[2].
    ASSERT_EQ(texts.size(), 4u);
    const LiveText& compact = texts[0];
    EXPECT_TRUE(compact.locked);
    EXPECT_EQ(compact.fontFamily, "Poppins");
    EXPECT_EQ(compact.x, 0.1);
    EXPECT_EQ(compact.y, 0.1);
    EXPECT_EQ(compact.boxW, 0.6);
    EXPECT_EQ(compact.boxH, 0.16);
    // With no stayMs the text stays 3 seconds. The last entry's 0.5 ms gives the same 3, while
    // 4500 ms becomes 4.5 s.
    EXPECT_EQ(compact.staySec, 3);
    EXPECT_EQ(compact.animation, "slideleft");
    EXPECT_EQ(compact.align, 1);
    EXPECT_EQ(compact.color, 0xFFFFFFFF);
    EXPECT_FALSE(compact.multiline);

    const LiveText& anna = texts[1];
    EXPECT_EQ(anna.items, (QStringList{"Anna", "7"}));
    EXPECT_TRUE(anna.multiline);
    // The animation follows the text type: a multiline entry zooms in, whereas the entry without a
    // type slides left.
    EXPECT_EQ(anna.animation, "zoomin");
    EXPECT_EQ(anna.align, 0);
    // The six-digit colour has no alpha, so the reader adds a full one.
    EXPECT_EQ(anna.color, 0xFFFF0000);
    EXPECT_EQ(anna.staySec, 4.5);
    EXPECT_EQ(anna.inTimeMs, 800);
    EXPECT_EQ(anna.x, 0.5);

    const LiveText& full = texts[2];
    EXPECT_EQ(full.items, QStringList{"Full"});
    EXPECT_FALSE(full.locked) << "a full record keeps its own fields";
    EXPECT_EQ(full.sizeFrac, 0.2);

    EXPECT_EQ(texts[3].align, 2);
    EXPECT_EQ(texts[3].staySec, 3);
    // LiveText::fromJson() throws for the same wrong-typed sizeFrac, so this reader is the more
    // forgiving of the two.
    EXPECT_EQ(texts[3].sizeFrac, 0.06) << "a wrong-typed value reads as absent";

    QSet<QString> ids;
    for (std::size_t n = 0; n < texts.size(); ++n) {
        EXPECT_TRUE(texts[n].id.startsWith("tpl_")) << texts[n].id.toStdString();
        // The number at the end of the id is the position in the result, not in the input: the
        // last entry is input 4 but ends in _3. The full record gets a new id too, so its stored
        // "orig" does not survive.
        EXPECT_TRUE(texts[n].id.endsWith(QStringLiteral("_%1").arg(n))) << texts[n].id.toStdString();
        ids.insert(texts[n].id);
    }
    EXPECT_EQ(ids.size(), 4);
}

// The family list is resolved through the installed fonts and takes its first name here. The
// result must be a "file:" source with the bold flag set, and fontFile() must lead back to a file
// that exists.
TEST(LiveTextBuild, AFamilyWithoutAFileOfOursTakesTheFaceFontconfigMatches)
{
    const LiveFontSource dejavu = FontService::liveFontSource(QStringLiteral("DejaVu Sans, Arial"));
    EXPECT_TRUE(dejavu.path.startsWith("file:/")) << dejavu.path.toStdString();
    EXPECT_TRUE(dejavu.path.endsWith("DejaVuSans-Bold.ttf")) << dejavu.path.toStdString();
    EXPECT_TRUE(dejavu.bold);
    EXPECT_TRUE(QFileInfo(LiveTextBuild::fontFile(dejavu)).isFile());
}
