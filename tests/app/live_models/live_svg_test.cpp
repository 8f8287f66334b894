// The SVG subset reader and painter: colours, transforms, path data and the root box as
// tables; pixels probed at a few points of drawings in an image; the cache; hostile texts
// at the length limit checked for their results; the inputs the fuzzer once found.

#include "app/services/live/live_svg.h"
#include "app/services/live/live_svg_raster.h"
#include "app/utils/cpu_deadline.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "tests/support/test_paths.h"

namespace {

class LiveSvgTest : public ::testing::Test {
protected:
    void SetUp() override { LiveSvg::clearCache(); }
    void TearDown() override { LiveSvg::clearCache(); }
};

QString svgDoc(const QString& body, const QString& rootAttrs = QStringLiteral(R"(viewBox="0 0 100 100")"))
{
    return QStringLiteral("<svg ") + rootAttrs + QStringLiteral(">") + body + QStringLiteral("</svg>");
}

std::shared_ptr<const LiveSvg> readSvg(const QString& text)
{
    return LiveSvg::parse(text);
}

// The fill of the one rectangle of a drawing with `fillValue` as its fill.
std::optional<QRgb> rectFill(const QString& fillValue, const QString& groupFill = {})
{
    QString rect = QStringLiteral(R"(<rect width="10" height="10" fill="%1"/>)").arg(fillValue);
    if (!groupFill.isEmpty())
        rect = QStringLiteral(R"(<g fill="%1">%2</g>)").arg(groupFill, rect);
    const auto drawing = readSvg(svgDoc(rect));
    if (!drawing)
        return 0x12345678; // a value no case expects
    return drawing->items().front().fill;
}

QImage paintSvg(const LiveSvg& drawing, QSize size, QRectF box = {}, std::optional<LiveSvgPaint> paint = {},
                std::optional<QRgb> tint = {})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawing.draw(p, box.isNull() ? QRectF(QPointF(0, 0), QSizeF(size)) : box, paint, tint);
    return image;
}

QPointF svgLastPoint(const QPainterPath& path)
{
    const QPainterPath::Element e = path.elementAt(path.elementCount() - 1);
    return {e.x, e.y};
}

bool svgNear(QPointF a, QPointF b, double eps = 1e-6)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

} // namespace

TEST_F(LiveSvgTest, ColoursInsideADrawingFollowTheColourRule)
{
    struct Case {
        const char* value;
        std::optional<QRgb> expected;
    };
    const Case cases[] = {
        {"#abc", 0xFFAABBCC},
        {"#abcd", 0xDDAABBCC},
        {"#11223344", 0x44112233},
        {"#12345", 0xFF000000},
        {"#GG0000", 0xFF000000},      // not hex: black
        {"#gg000080", 0x00000000},    // not hex, eight digits: transparent
        {"rgba(255,0,0,0.5)", 0x80FF0000},
        {"rgb(300,-5,0)", 0xFFFF0000},
        {"rgb(1,2)", 0xFF000000},
        {"rgb(100%,0%,0%)", 0xFF640000}, // percent signs are not read
        {"rgba(0,0,255,200)", 0xC80000FF},
        {"url(#g)", 0xFF888888},
        {"teal", 0xFF000000},
        {"  Navy ", 0xFF000080},
        {"currentColor", 0xFF000000},
        {"none", std::nullopt},
        {"transparent", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rectFill(QString::fromUtf8(c.value)), c.expected) << c.value;
    // "inherit" takes the group's colour, also when that is none.
    EXPECT_EQ(rectFill(QStringLiteral("inherit"), QStringLiteral("red")), 0xFFFF0000u);
    EXPECT_EQ(rectFill(QStringLiteral("inherit"), QStringLiteral("none")), std::nullopt);
    // A group's fill reaches its children; an unquoted value is no attribute.
    const auto unquoted = readSvg(svgDoc(QStringLiteral(R"(<g fill="red"><rect width="5" height="5" fill=blue/></g>)")));
    ASSERT_TRUE(unquoted);
    EXPECT_EQ(unquoted->items().front().fill, 0xFFFF0000u);
    // A style declaration replaces the attribute of the same name.
    const auto styled = readSvg(svgDoc(
        QStringLiteral(R"(<rect width="5" height="5" fill="green" style=" FILL : #0000ff ; stroke:red;x"/>)")));
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->items().front().fill, 0xFF0000FFu);
    EXPECT_EQ(styled->items().front().stroke, 0xFFFF0000u);
}

TEST_F(LiveSvgTest, ParseColorReadsMarkupValues)
{
    struct Case {
        const char* value;
        std::optional<QRgb> expected;
    };
    const Case cases[] = {
        {"  RED ", 0xFFFF0000},  {"", std::nullopt},        {"   ", std::nullopt},
        {"url(#g)", std::nullopt}, {"teal", std::nullopt},   {"currentColor", 0xFF000000},
        {"none", std::nullopt},  {"inherit", std::nullopt}, {"#ff000080", 0x80FF0000},
        {"#FFF", 0xFFFFFFFF},    {"rgb(1,2,3)", 0xFF010203}, {"rgb(1e999,0,0)", 0xFFFF0000},
        {"grey", 0xFF808080},    {"#12345", 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveSvg::parseColor(QString::fromUtf8(c.value)), c.expected) << c.value;
}

TEST_F(LiveSvgTest, TransformListsMoveOutlinesIntoRootUnits)
{
    struct Case {
        const char* transform;
        QPointF from;
        QPointF to;
    };
    const Case cases[] = {
        {"rotate(90 50 50)", {60, 50}, {50, 60}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"matrix(1 0 0 1 5)", {3, 4}, {3, 4}}, // five numbers: ignored
        {"matrix(1,0,0,1,5,6)", {3, 4}, {8, 10}},
        {"skewX(30)", {3, 4}, {3, 4}},
        {"translate(10)", {3, 4}, {13, 4}},
        {"translate(10, -2)", {3, 4}, {13, 2}},
        {"scale(2)", {3, 4}, {6, 8}},
        {"scale(2 3)", {3, 4}, {6, 12}},
        {"translate(10) scale(2)", {3, 4}, {16, 8}}, // scales first
        {"Translate(10)", {3, 4}, {3, 4}},            // names are exact
        {"translate(10", {3, 4}, {3, 4}},             // never closed
    };
    for (const Case& c : cases) {
        const auto drawing = readSvg(svgDoc(QStringLiteral(R"(<line x1="%1" y1="%2" x2="0" y2="0" transform="%3"/>)")
                                                .arg(c.from.x())
                                                .arg(c.from.y())
                                                .arg(QString::fromUtf8(c.transform))));
        ASSERT_TRUE(drawing) << c.transform;
        const QPainterPath::Element e = drawing->items().front().path.elementAt(0);
        EXPECT_TRUE(svgNear({e.x, e.y}, c.to)) << c.transform << " gave " << e.x << "," << e.y;
    }
    // Group transforms apply outside in; stroke widths grow with the x unit vector.
    const auto nested = readSvg(svgDoc(QStringLiteral(
        R"svg(<g transform="translate(10)"><g transform="scale(2)"><line x1="1" y1="1" stroke="red" stroke-width="3"/></g></g>)svg")));
    ASSERT_TRUE(nested);
    const QPainterPath::Element e = nested->items().front().path.elementAt(0);
    EXPECT_TRUE(svgNear({e.x, e.y}, {12, 2}));
    EXPECT_DOUBLE_EQ(nested->items().front().strokeWidth, 6.0);
}

TEST_F(LiveSvgTest, PathDataCommandsRepetitionAndFailures)
{
    struct Case {
        const char* d;
        bool readable;
        int elements;    // -1: not checked
        QPointF last;    // the last point of the outline (when elements > 0)
    };
    const Case cases[] = {
        {"M0 0 L10", false, 0, {}},               // a number missing
        {"M0 0 L10 0 L10 10 Z 5 5", true, 4, {0, 0}}, // trailing numbers after Z end it
        {"10 10", true, 0, {}},                   // no command: empty outline
        {"", true, 0, {}},
        {"M10 10 20 20", true, 2, {20, 20}},      // implicit line after a move
        {"m10 10 5 5", true, 2, {15, 15}},        // relative line after a relative move
        {"M0 0h10v10H0z", true, 5, {0, 0}},
        {"M10-5", true, 1, {10, -5}},
        {"M1.5.5", true, 1, {1.5, 0.5}},
        {"M0 0 X", false, 0, {}},                 // repeated line meets a letter
        {"M 1e2,2E1", true, 1, {100, 20}},
        {"M0 0 A0 5 0 0 1 10 0", true, 2, {10, 0}}, // zero radius: a straight line
        {"M0 0 A5 5 0 0 1 0 0", true, 1, {0, 0}},   // equal end points: nothing
        {"M0 0 a10 10 0 0110 10", true, -1, {10, 10}}, // compact flags
        {"M0 0 A-5 -5 0 0 1 10 0", true, -1, {10, 0}},  // negative radii act as positive
        {"M0 0 A1 1 0 0 1", false, 0, {}},        // end point missing
        {"M0 0 A1 1 0 0", false, 0, {}},          // flag missing at the end
        {"M0 0 L 1e999 0", false, 0, {}},         // not finite
        {"M0 0 L 2e9 0", false, 0, {}},           // beyond the coordinate range
    };
    for (const Case& c : cases) {
        // A good rectangle beside the path never rescues a failing one.
        const auto drawing = readSvg(svgDoc(
            QStringLiteral(R"(<rect width="5" height="5"/><path d="%1"/>)").arg(QString::fromUtf8(c.d))));
        EXPECT_EQ(bool(drawing), c.readable) << c.d;
        if (!drawing)
            continue;
        ASSERT_EQ(drawing->items().size(), 2u) << c.d;
        const QPainterPath& path = drawing->items().back().path;
        if (c.elements >= 0) {
            EXPECT_EQ(path.elementCount(), c.elements) << c.d;
        }
        if (path.elementCount() > 0) {
            EXPECT_TRUE(svgNear(svgLastPoint(path), c.last, 1e-9)) << c.d;
        }
    }
    // Radii too small grow to a half circle; sweep 1 runs clockwise on screen (upwards).
    const auto arc = readSvg(svgDoc(QStringLiteral(R"(<path d="M0 0 A1 1 0 0 1 10 0"/>)")));
    ASSERT_TRUE(arc);
    const QRectF arcBox = arc->items().front().path.boundingRect();
    EXPECT_NEAR(arcBox.top(), -5, 1e-3);
    EXPECT_NEAR(arcBox.bottom(), 0, 1e-9);
    EXPECT_NEAR(arcBox.width(), 10, 1e-9);
    // The large arc of a circle of radius 5 through (0,0) and (5,5) passes far below.
    const auto large = readSvg(svgDoc(QStringLiteral(R"(<path d="M0 0 A5 5 0 1 0 5 5"/>)")));
    ASSERT_TRUE(large);
    EXPECT_NEAR(large->items().front().path.boundingRect().bottom(), 10, 1e-3);
    // S reflects the last cubic control point; T the last quadratic one.
    const auto smooth = readSvg(svgDoc(QStringLiteral(R"(<path d="M0 0 C 0 10 10 10 10 0 S 20 -10 20 0"/>)")));
    ASSERT_TRUE(smooth);
    const QPainterPath::Element reflected = smooth->items().front().path.elementAt(4);
    EXPECT_TRUE(svgNear({reflected.x, reflected.y}, {10, -10}));
    const auto quad = readSvg(svgDoc(QStringLiteral(R"(<path d="M0 0 Q 5 10 10 0 T 20 0"/>)")));
    ASSERT_TRUE(quad);
    EXPECT_NEAR(quad->items().front().path.boundingRect().top(), -5, 1e-9);
    // After a line the reflection is the current point itself.
    const auto plainS = readSvg(svgDoc(QStringLiteral(R"(<path d="M0 0 L10 0 S 20 0 20 0"/>)")));
    ASSERT_TRUE(plainS);
    const QPainterPath::Element first = plainS->items().front().path.elementAt(2);
    EXPECT_TRUE(svgNear({first.x, first.y}, {10, 0}));
}

TEST_F(LiveSvgTest, RootBoxFromViewBoxSizeOrOutlines)
{
    struct Case {
        const char* text;
        QRectF box;
    };
    const Case cases[] = {
        {R"(<svg viewBox="0 0 100 50"><rect width="1" height="1"/></svg>)", {0, 0, 100, 50}},
        {R"(<svg viewBox="-10,5 20 40"><rect width="1" height="1"/></svg>)", {-10, 5, 20, 40}},
        {R"(<svg viewBox="10 10 100" width="20" height="30"><rect width="1" height="1"/></svg>)", {0, 0, 20, 30}},
        {R"(<svg viewBox="0 0 -5 5" width="100%" height="50px"><rect width="1" height="1"/></svg>)", {0, 0, 100, 50}},
        {R"(<svg><circle cx="50" cy="50" r="10"/></svg>)", {40, 40, 20, 20}},
        {R"(<svg width="0" height="5"><circle cx="50" cy="50" r="10"/></svg>)", {40, 40, 20, 20}},
        // The first svg with a box wins; a nested one neither scales nor moves its content.
        {R"(<svg viewBox="0 0 100 100"><svg viewBox="0 0 10 10"><rect width="5" height="5"/></svg></svg>)",
         {0, 0, 100, 100}},
        {R"(<svg><svg viewBox="0 0 10 10"><rect x="1" width="50" height="5"/></svg></svg>)", {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        const auto drawing = readSvg(QString::fromUtf8(c.text));
        ASSERT_TRUE(drawing) << c.text;
        EXPECT_EQ(drawing->viewBox(), c.box) << c.text;
    }
    const auto nested = readSvg(QString::fromUtf8(cases[7].text));
    EXPECT_EQ(nested->items().front().path.boundingRect(), QRectF(1, 0, 50, 5));
}

TEST_F(LiveSvgTest, ElementsSkippedGroupsAndEmptyResults)
{
    // Texts that give none.
    const char* none[] = {
        "",
        "no tags at all",
        R"(<svg viewBox="0 0 10 10"></svg>)",
        R"(<svg><defs><rect width="5" height="5"/></defs></svg>)",
        R"(<svg><defs><defs></defs><rect width="5" height="5"/></defs></svg>)", // depth counted
        R"(<svg><!-- <rect width="5" height="5"/> --></svg>)",
        R"(<svg><![CDATA[ <rect width="5" height="5"/> ]]></svg>)",
        R"(<svg><path/><rect width="0" height="5"/><circle r="-1"/><ellipse rx="1"/><polygon points="1 2 3"/></svg>)",
        R"(<svg><image href="http://example.invalid/a.png" width="5" height="5"/><use href="#a"/></svg>)",
        R"(<svg><foreignObject><rect width="5" height="5"/></foreignObject></svg>)",
        R"(<svg><text>hi<rect width="5" height="5"/></text></svg>)",
    };
    for (const char* text : none)
        EXPECT_FALSE(readSvg(QString::fromUtf8(text))) << text;

    // Texts that keep their elements.
    struct Kept {
        const char* text;
        size_t items;
    };
    const Kept kept[] = {
        {R"(<svg><defs/><rect width="5" height="5"/></svg>)", 1},        // self-closing skip
        {R"(<svg><defs></DEFS><RECT WIDTH="5" HEIGHT="5"/></svg>)", 1},  // any case
        {R"(<?xml version="1.0"?><!DOCTYPE svg><svg><path d=""/></svg>)", 1},
        {R"(<svg><polyline points="0,0 10,10 20"/><line/></svg>)", 2},
        {R"(<svg><rect width="5" height="5" fill="none"/></svg>)", 1},
    };
    for (const Kept& k : kept) {
        const auto drawing = readSvg(QString::fromUtf8(k.text));
        ASSERT_TRUE(drawing) << k.text;
        EXPECT_EQ(drawing->items().size(), k.items) << k.text;
    }

    // A stray closing group changes nothing; a self-closing group pushes nothing; an
    // element's own attributes reach no later element.
    const auto groups = readSvg(svgDoc(QStringLiteral(
        R"(</g></g><g fill="red"/><rect width="5" height="5"/><circle cx="5" cy="5" r="5" fill="blue"/>)"
        R"(<rect width="5" height="5"/>)")));
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->items().size(), 3u);
    EXPECT_EQ(groups->items()[0].fill, 0xFF000000u);
    EXPECT_EQ(groups->items()[2].fill, 0xFF000000u);

    // Rectangle corners: rx alone sets both, each at most half the side.
    const auto rounded = readSvg(svgDoc(QStringLiteral(R"(<rect width="10" height="4" rx="3"/>)")));
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->items().front().path.boundingRect(), QRectF(0, 0, 10, 4));
    EXPECT_FALSE(rounded->items().front().path.contains(QPointF(0.2, 0.2)));

    // Fill rules: non-zero unless even-odd is asked for.
    const auto rules = readSvg(svgDoc(QStringLiteral(R"(<g fill-rule="evenodd"><rect width="5" height="5"/></g>)"
                                                     R"(<rect width="5" height="5" fill-rule="nonzero"/>)")));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->items()[0].path.fillRule(), Qt::OddEvenFill);
    EXPECT_EQ(rules->items()[1].path.fillRule(), Qt::WindingFill);
}

TEST_F(LiveSvgTest, OpacityAndTintReachThePixels)
{
    const QString rect = QStringLiteral(R"(<rect x="10" y="10" width="80" height="80"/>)");
    struct Case {
        QString text;
        std::optional<QRgb> tint;
        int alpha;
    };
    const Case cases[] = {
        {svgDoc(QStringLiteral(R"(<g opacity="0.5"><g opacity="0.5">%1</g></g>)").arg(rect)), {}, 64},
        {svgDoc(QStringLiteral(R"(<g fill-opacity="0.5"><g fill-opacity="0.5">%1</g></g>)").arg(rect)), {}, 128},
        {svgDoc(QStringLiteral(R"(<g fill="#00ff00">%1</g>)").arg(rect)), 0x80FF0000, 128},
        {svgDoc(QStringLiteral(R"(<g fill="#00ff0080">%1</g>)").arg(rect)), 0x80FF0000, 64},
        {svgDoc(QStringLiteral(R"(<g fill="none">%1</g>)").arg(rect)), {}, 0},
    };
    for (const Case& c : cases) {
        const auto drawing = readSvg(c.text);
        ASSERT_TRUE(drawing) << qPrintable(c.text);
        const QImage image = paintSvg(*drawing, {100, 100}, {}, {}, c.tint);
        EXPECT_EQ(qAlpha(image.pixel(50, 50)), c.alpha) << qPrintable(c.text);
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << qPrintable(c.text);
        if (c.tint && c.alpha > 0) {
            EXPECT_GE(qRed(image.pixel(50, 50)), 250);
            EXPECT_EQ(qGreen(image.pixel(50, 50)), 0);
        }
    }
}

TEST_F(LiveSvgTest, GeometryReachesThePixels)
{
    // rotate(90 50 50): a bar right of the centre turns to below it.
    const auto rotated = readSvg(svgDoc(
        QStringLiteral(R"svg(<rect x="50" y="40" width="50" height="20" fill="red" transform="rotate(90 50 50)"/>)svg")));
    ASSERT_TRUE(rotated);
    QImage image = paintSvg(*rotated, {100, 100});
    EXPECT_EQ(image.pixel(50, 80), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(image.pixel(80, 50)), 0);

    // An arc with rx 0 is the straight line between its end points.
    const auto flat = readSvg(
        svgDoc(QStringLiteral(R"(<path d="M10 50 A0 30 0 0 1 90 50" fill="none" stroke="#0000ff" stroke-width="4"/>)")));
    ASSERT_TRUE(flat);
    image = paintSvg(*flat, {100, 100});
    EXPECT_EQ(image.pixel(50, 50), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(image.pixel(50, 25)), 0);
    // The same arc with a radius bulges up (sweep 1) and leaves the middle empty.
    const auto round = readSvg(
        svgDoc(QStringLiteral(R"(<path d="M10 50 A40 40 0 0 1 90 50" fill="none" stroke="#0000ff" stroke-width="4"/>)")));
    ASSERT_TRUE(round);
    image = paintSvg(*round, {100, 100});
    EXPECT_EQ(image.pixel(50, 10), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);

    // A square view box in a box twice as wide as high: centred with equal margins.
    const auto square = readSvg(svgDoc(QStringLiteral(R"(<rect width="100" height="100"/>)")));
    ASSERT_TRUE(square);
    image = paintSvg(*square, {200, 100});
    EXPECT_EQ(qAlpha(image.pixel(48, 50)), 0);
    EXPECT_EQ(qAlpha(image.pixel(52, 50)), 255);
    EXPECT_EQ(qAlpha(image.pixel(147, 50)), 255);
    EXPECT_EQ(qAlpha(image.pixel(152, 50)), 0);

    // Strokes scale with the fit: width 2 in a 10-unit view box drawn at 100 px is 20 px.
    const auto stroke = readSvg(svgDoc(
        QStringLiteral(R"(<line x1="0" y1="5" x2="10" y2="5" stroke="red" stroke-width="2"/>)"),
        QStringLiteral(R"(viewBox="0 0 10 10")")));
    ASSERT_TRUE(stroke);
    image = paintSvg(*stroke, {100, 100});
    EXPECT_EQ(image.pixel(50, 41), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(image.pixel(50, 38)), 0);
}

TEST_F(LiveSvgTest, OverridePaintsEverythingInItsColourAndBlur)
{
    const auto drawing = readSvg(svgDoc(QStringLiteral(
        R"(<rect x="30" y="30" width="40" height="40" fill="red" stroke="#00ff00" stroke-width="2" opacity="0.5"/>)")));
    ASSERT_TRUE(drawing);
    const QImage sharp = paintSvg(*drawing, {100, 100}, {}, LiveSvgPaint{0xFF0000FF, 0}, 0xFFFF0000);
    EXPECT_EQ(sharp.pixel(50, 50), 0xFF0000FFu); // the override wins over the tint and opacity
    EXPECT_EQ(sharp.pixel(30, 50), 0xFF0000FFu); // the stroke too
    EXPECT_EQ(qAlpha(sharp.pixel(25, 50)), 0);

    const QImage blurred = paintSvg(*drawing, {100, 100}, {}, LiveSvgPaint{0xFF0000FF, 4}, {});
    EXPECT_EQ(qAlpha(blurred.pixel(50, 50)), 255);
    EXPECT_GT(qAlpha(blurred.pixel(25, 50)), 0);   // spread beyond the edge
    EXPECT_LT(qAlpha(blurred.pixel(29, 50)), 255); // and softened at it
    EXPECT_EQ(qAlpha(blurred.pixel(5, 5)), 0);
    EXPECT_EQ(qBlue(blurred.pixel(50, 50)), 255);

    // The blur follows the canvas: a translated canvas moves the blurred copy along, and
    // the canvas is left as it was found.
    QImage moved(100, 100, QImage::Format_ARGB32);
    moved.fill(Qt::transparent);
    QPainter p(&moved);
    p.translate(20, 0);
    p.setBrush(Qt::green);
    drawing->draw(p, QRectF(0, 0, 100, 100), LiveSvgPaint{0xFF0000FF, 4});
    EXPECT_EQ(p.transform(), QTransform::fromTranslate(20, 0));
    EXPECT_EQ(p.brush().color(), QColor(Qt::green));
    EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
    p.end();
    EXPECT_EQ(qAlpha(moved.pixel(70, 50)), 255);
    EXPECT_GT(qAlpha(moved.pixel(45, 50)), 0);
    EXPECT_EQ(qAlpha(moved.pixel(30, 50)), 0);
}

TEST_F(LiveSvgTest, CacheHandsOutOneObjectAndEmptiesWhole)
{
    const QString first = svgDoc(QStringLiteral(R"(<rect width="1" height="1"/>)"));
    const auto a = LiveSvg::parse(first);
    ASSERT_TRUE(a);
    EXPECT_EQ(LiveSvg::parse(first), a);
    // Failures are cached too.
    EXPECT_FALSE(LiveSvg::parse(QStringLiteral("<path/>")));
    EXPECT_EQ(LiveSvg::cachedCount(), 2);
    for (int i = 2; i < 65; ++i)
        LiveSvg::parse(svgDoc(QStringLiteral(R"(<rect width="%1" height="1"/>)").arg(i)));
    EXPECT_EQ(LiveSvg::cachedCount(), 65);
    EXPECT_EQ(LiveSvg::parse(first), a);
    // The 66th distinct text empties the cache before it is stored.
    LiveSvg::parse(QStringLiteral("the 66th text"));
    EXPECT_EQ(LiveSvg::cachedCount(), 1);
    const auto again = LiveSvg::parse(first);
    ASSERT_TRUE(again);
    EXPECT_NE(again, a);
    EXPECT_EQ(again->items().front().path.boundingRect(), a->items().front().path.boundingRect());
}

TEST_F(LiveSvgTest, HostileTextsAtTheLengthLimit)
{
    const QString head = QStringLiteral(R"(<svg viewBox="0 0 100 100">)");
    const QString tail = QStringLiteral(R"(<rect x="40" y="40" width="20" height="20" fill="#ff0000"/></svg>)");
    // Fills the text up to exactly the limit with a repeated piece, then the tail element.
    auto atLimit = [&](const QString& lead, const QString& piece, const QString& close = {}) {
        QString text = head + lead;
        const qsizetype room = LiveSvg::kMaxTextUnits - text.size() - close.size() - tail.size();
        text += piece.repeated(room / piece.size());
        text += QString(room % piece.size(), u' ');
        text += close + tail;
        EXPECT_EQ(text.size(), LiveSvg::kMaxTextUnits);
        return text;
    };
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"unclosed quotes in one tag", atLimit(QStringLiteral("<g "), QStringLiteral("a=\""), QStringLiteral(">"))},
        {"mixed unclosed quotes", atLimit(QStringLiteral("<g "), QStringLiteral("a='b=\""), QStringLiteral(">"))},
        {"comment openings without end", atLimit({}, QStringLiteral("<!--"), QStringLiteral(">"))},
        {"declaration openings", atLimit({}, QStringLiteral("<?<!"), QStringLiteral("?>"))},
        {"unclosed openings", atLimit({}, QStringLiteral("<g "), QStringLiteral(">"))},
        {"openings without names", atLimit({}, QStringLiteral("< /"), {})},
        {"deep groups", atLimit({}, QStringLiteral("<g>"), {})},
        {"skipped depth", atLimit({}, QStringLiteral("<defs>"), QStringLiteral("</defs>").repeated(3935))},
        {"long transform", atLimit(QStringLiteral("<g transform=\""), QStringLiteral("scale(1)"), QStringLiteral("\">"))},
        {"unclosed transform", atLimit(QStringLiteral("<g transform=\""), QStringLiteral("a("), QStringLiteral("\">"))},
        {"many attributes", atLimit(QStringLiteral("<g "), QStringLiteral("x=\"1\" "), QStringLiteral(">"))},
        {"long style", atLimit(QStringLiteral("<g style=\""), QStringLiteral("a:b;"), QStringLiteral("\">"))},
        {"long path", atLimit(QStringLiteral("<path d=\"M0 0"), QStringLiteral("a1 1 0 0110 10"), QStringLiteral("\"/>"))},
        {"many signs", atLimit(QStringLiteral("<g stroke-width=\""), QStringLiteral("-"), QStringLiteral("1\">"))},
    };
    for (const Case& c : cases) {
        const auto drawing = LiveSvg::parse(c.text);
        ASSERT_TRUE(drawing) << c.name;
        // The tail rectangle is still found, and painted.
        const LiveSvgItem& last = drawing->items().back();
        EXPECT_EQ(last.path.boundingRect(), QRectF(40, 40, 20, 20)) << c.name;
        EXPECT_EQ(last.fill, 0xFFFF0000u) << c.name;
        const QImage image = paintSvg(*drawing, {16, 16});
        EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255) << c.name;
    }
    // One unit more is never read.
    EXPECT_FALSE(LiveSvg::parse(cases[0].text + QLatin1Char(' ')));

    // A polygon of 12,800 vertices is 51,200 units of points alone: refused whole; the
    // largest that fits is read with its last vertex.
    auto polygon = [&](int vertices) {
        QString points;
        for (int i = 0; i < vertices; ++i)
            points += QStringLiteral("%1 %2 ").arg(i % 10).arg((i / 10) % 10);
        return QStringLiteral(R"(<svg viewBox="0 0 9 9"><polygon points=")") + points + QStringLiteral(R"("/></svg>)");
    };
    EXPECT_FALSE(LiveSvg::parse(polygon(12800)));
    const int vertices = 12787;
    const QString fits = polygon(vertices);
    ASSERT_GE(fits.size(), LiveSvg::kMaxTextUnits - 4);
    ASSERT_LE(fits.size(), LiveSvg::kMaxTextUnits);
    const auto poly = LiveSvg::parse(fits);
    ASSERT_TRUE(poly);
    const QPainterPath& outline = poly->items().front().path;
    EXPECT_EQ(outline.elementCount(), vertices + 1); // the closing line back to the start
    const QPainterPath::Element lastVertex = outline.elementAt(vertices - 1);
    EXPECT_EQ(QPointF(lastVertex.x, lastVertex.y), QPointF((vertices - 1) % 10, ((vertices - 1) / 10) % 10));
    const QImage image = paintSvg(*poly, {18, 18});
    EXPECT_GT(qAlpha(image.pixel(1, 1)) + qAlpha(image.pixel(9, 9)) + qAlpha(image.pixel(16, 16)), 0);
}

// A number past the coordinate range in any place of geometry makes the whole drawing none,
// even beside a good rectangle: the 2D library would drop the point without a word.
TEST_F(LiveSvgTest, HugeNumbersInEveryCoordinatePositionMakeTheDrawingNone)
{
    const char* const places[] = {
        R"svg(<path d="M%1 0 L0 10 Z"/>)svg", R"svg(<path d="M0 %1 L0 10 Z"/>)svg", R"svg(<path d="M0 0 L%1 0 L0 10 Z"/>)svg",
        R"svg(<path d="M0 0 L0 %1 Z"/>)svg", R"svg(<path d="M0 0 H%1"/>)svg", R"svg(<path d="M0 0 V%1"/>)svg",
        R"svg(<path d="M0 0 C%1 0 5 5 10 0"/>)svg", R"svg(<path d="M0 0 C0 %1 5 5 10 0"/>)svg",
        R"svg(<path d="M0 0 C0 0 %1 5 10 0"/>)svg", R"svg(<path d="M0 0 C0 0 5 %1 10 0"/>)svg",
        R"svg(<path d="M0 0 C0 0 5 5 %1 0"/>)svg", R"svg(<path d="M0 0 C0 0 5 5 10 %1"/>)svg",
        R"svg(<path d="M0 0 Q%1 5 10 0"/>)svg", R"svg(<path d="M0 0 Q5 5 10 %1"/>)svg", R"svg(<path d="M0 0 S%1 5 10 0"/>)svg",
        R"svg(<path d="M0 0 T%1 0"/>)svg", R"svg(<path d="M0 0 A%1 5 0 0 1 10 0"/>)svg", R"svg(<path d="M0 0 A5 %1 0 0 1 10 0"/>)svg",
        R"svg(<path d="M0 0 A5 5 %1 0 1 10 0"/>)svg", R"svg(<path d="M0 0 A5 5 0 0 1 %1 0"/>)svg",
        R"svg(<path d="M0 0 A5 5 0 0 1 10 %1"/>)svg", R"svg(<path d="m0 0 l%1 0 l0 10 z"/>)svg",
        R"svg(<rect x="%1" width="5" height="5"/>)svg", R"svg(<rect y="%1" width="5" height="5"/>)svg",
        R"svg(<rect width="%1" height="5"/>)svg", R"svg(<rect width="5" height="%1"/>)svg",
        R"svg(<rect width="5" height="5" rx="%1"/>)svg", R"svg(<rect width="5" height="5" ry="%1"/>)svg",
        R"svg(<circle cx="%1" cy="5" r="5"/>)svg", R"svg(<circle cx="5" cy="%1" r="5"/>)svg", R"svg(<circle cx="5" cy="5" r="%1"/>)svg",
        R"svg(<ellipse cx="%1" cy="5" rx="5" ry="5"/>)svg", R"svg(<ellipse cx="5" cy="5" rx="%1" ry="5"/>)svg",
        R"svg(<ellipse cx="5" cy="5" rx="5" ry="%1"/>)svg", R"svg(<line x1="%1" y1="0" x2="5" y2="5"/>)svg",
        R"svg(<line x1="0" y1="%1" x2="5" y2="5"/>)svg", R"svg(<line x1="0" y1="0" x2="%1" y2="5"/>)svg",
        R"svg(<line x1="0" y1="0" x2="5" y2="%1"/>)svg", R"svg(<polyline points="%1 0 5 5"/>)svg",
        R"svg(<polygon points="0 0 5 %1 10 0"/>)svg", R"svg(<rect width="5" height="5" stroke="red" stroke-width="%1"/>)svg",
        R"svg(<rect width="5" height="5" transform="translate(%1 0)"/>)svg",
        R"svg(<rect width="5" height="5" transform="translate(0 %1)"/>)svg",
        R"svg(<rect width="5" height="5" transform="scale(%1)"/>)svg",
        R"svg(<rect width="5" height="5" transform="rotate(45 %1 0)"/>)svg",
        R"svg(<rect width="5" height="5" transform="matrix(1 0 0 1 %1 0)"/>)svg",
        R"svg(<rect width="5" height="5" transform="matrix(%1 0 0 1 0 0)"/>)svg",
        R"svg(<g transform="translate(%1)"><rect width="5" height="5"/></g>)svg",
    };
    const QString rootPlaces[] = {QStringLiteral(R"(viewBox="%1 0 100 100")"), QStringLiteral(R"(viewBox="0 %1 100 100")"),
                                  QStringLiteral(R"(viewBox="0 0 %1 100")"), QStringLiteral(R"(viewBox="0 0 100 %1")"),
                                  QStringLiteral(R"(width="%1" height="100")"), QStringLiteral(R"(width="100" height="%1")")};
    const QString good = QStringLiteral(R"(<rect width="10" height="10"/>)");
    for (const char* huge : {"1e300", "1e308", "-1e300"}) {
        const QString value = QString::fromLatin1(huge);
        for (const char* place : places) {
            const QString body = good + QString::fromUtf8(place).arg(value);
            EXPECT_FALSE(readSvg(svgDoc(body))) << place << " " << huge;
        }
        for (const QString& root : rootPlaces) {
            if (value.startsWith(u'-') && (root.contains(u"0 0 %1") || root.contains(u"100 %1") || root.contains(u"width")))
                continue; // a negative size is no box at all: the outlines give it
            EXPECT_FALSE(readSvg(svgDoc(good, root.arg(value)))) << qPrintable(root) << " " << huge;
        }
    }
    // The issue's own text: a rectangle and a path with one far point.
    EXPECT_FALSE(readSvg(svgDoc(QStringLiteral(R"(<rect width="5" height="5"/><path d="M0 0 L1e300 0 L0 10 Z"/>)"))));
    // At the range's edge a drawing still reads.
    EXPECT_TRUE(readSvg(svgDoc(good + QStringLiteral(R"(<path d="M0 0 L1e9 0 L0 10 Z"/>)"))));
}

// One stroked, self-intersecting outline of 4,500 points (30 KB), which once took 25 s of
// CPU at 1,024 pixels: refused there with its reason, painted as a thumbnail.
QString zigzagSvg(int points)
{
    QString d = QStringLiteral("M500 500");
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 22); // 0..1023
    };
    for (int i = 1; i < points; ++i)
        d += QStringLiteral(" L%1 %2").arg(next() % 1000).arg(next() % 1000);
    return QStringLiteral(R"(<svg viewBox="0 0 1000 1000"><path d="%1 Z" fill="none" stroke="red" stroke-width="3"/></svg>)")
        .arg(d);
}

TEST_F(LiveSvgTest, ADrawingBeyondThePaintBudgetIsRefusedWithItsReason)
{
    const auto zigzag = readSvg(zigzagSvg(4500));
    ASSERT_TRUE(zigzag);
    EXPECT_EQ(zigzag->vertexCount(), 4501); // and the closing line
    EXPECT_EQ(zigzag->paintRefusal(1024), QStringLiteral("This vector is too detailed to paint at %1 pixels.")
                                              .arg(QLocale().toString(1024)));
    QImage big(1024, 1024, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        EXPECT_FALSE(zigzag->draw(p, QRectF(0, 0, 1024, 1024)));
        // The device size counts, not the box's own units.
        p.scale(8, 8);
        EXPECT_FALSE(zigzag->draw(p, QRectF(0, 0, 128, 128)));
    }
    EXPECT_EQ(big, [] {
        QImage blank(1024, 1024, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }());

    // A thumbnail is within the budget and shows the stroke.
    EXPECT_TRUE(zigzag->paintRefusal(100).isEmpty());
    QImage thumb(100, 100, QImage::Format_ARGB32);
    thumb.fill(Qt::transparent);
    {
        QPainter p(&thumb);
        EXPECT_TRUE(zigzag->draw(p, QRectF(0, 0, 100, 100)));
    }
    int inked = 0;
    for (int y = 0; y < 100; y += 2)
        for (int x = 0; x < 100; x += 2)
            inked += qAlpha(thumb.pixel(x, y)) > 0;
    EXPECT_GT(inked, 100);
}

// The cost follows the outlines on the device, not their points: a few long strokes
// zoomed far past the raster, or a pen as wide as the picture, cost what the raster
// covers. These once took seconds to minutes at 1,024 pixels.
TEST_F(LiveSvgTest, ZoomedAndWidePenDrawingsCostWhatTheRasterCovers)
{
    struct Case {
        const char* name;
        QString viewBox;
        double pen;
    };
    const Case cases[] = {
        {"zoomed view box", QStringLiteral("45 45 10 10"), 3},
        {"zoomed further", QStringLiteral("49.9 49.9 0.2 0.2"), 0.05},
        {"pen wider than the picture", QStringLiteral("0 0 100 100"), 150},
    };
    for (const Case& c : cases) {
        QString d = QStringLiteral("M0 0");
        for (int i = 1; i < 100; ++i)
            d += QStringLiteral(" L%1 %2").arg((i * 37) % 101).arg((i * 61) % 103);
        const auto art = readSvg(QStringLiteral(R"(<svg viewBox="%1"><path d="%2" fill="none" stroke="red" stroke-width="%3"/></svg>)")
                                     .arg(c.viewBox, d)
                                     .arg(c.pen));
        ASSERT_TRUE(art) << c.name;
        EXPECT_TRUE(art->paintRefusal(1024).isEmpty()) << c.name;
    }
}

// What the line stroker is handed for pens of a pixel or thinner, seen as the paint
// hands it over: the calls, the lines and the pixels of each line inside the clip,
// which is what the stroker steps.
struct ThinPenWork {
    int calls = 0;
    qint64 lines = 0;
    double pixels = 0;

    void take(const QPainterPath& path, const QRectF& clip)
    {
        ++calls;
        for (int i = 1; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (!e.isLineTo())
                continue;
            ++lines;
            const QPainterPath::Element f = path.elementAt(i - 1);
            pixels += steppedInside(QPointF(f.x, f.y), QPointF(e.x, e.y), clip);
        }
    }
    // The pixels a line steps inside the clip: its longer extent there, and one.
    static double steppedInside(QPointF a, QPointF b, const QRectF& clip)
    {
        double t0 = 0, t1 = 1;
        const double d[2] = {b.x() - a.x(), b.y() - a.y()};
        const double lo[2] = {clip.left(), clip.top()};
        const double hi[2] = {clip.right(), clip.bottom()};
        const double p0[2] = {a.x(), a.y()};
        for (int k = 0; k < 2; ++k) {
            if (d[k] == 0) {
                if (p0[k] < lo[k] || p0[k] > hi[k])
                    return 0;
                continue;
            }
            double u = (lo[k] - p0[k]) / d[k], v = (hi[k] - p0[k]) / d[k];
            if (u > v)
                std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
        }
        if (t0 > t1)
            return 0;
        return std::max(std::abs(d[0]), std::abs(d[1])) * (t1 - t0) + 1;
    }
};

// `curves` cubic curves of a pen under a device pixel at 1,024 pixels, each reaching
// across much of the picture, in one path or each in a path of its own.
QString thinCurvesSvg(int curves, bool ownPaths)
{
    uint32_t state = 5;
    auto digit = [&state] {
        state = state * 1664525u + 1013904223u;
        return QString::number(int(state >> 24) % 10);
    };
    auto curve = [&] {
        QStringList c;
        for (int k = 0; k < 6; ++k)
            c << digit();
        return c.join(QLatin1Char(' '));
    };
    QString body;
    if (ownPaths) {
        for (int i = 0; i < curves; ++i)
            body += QStringLiteral(R"(<path d="M%1 %2C%3"/>)").arg(digit(), digit(), curve());
    } else {
        QString d = QStringLiteral("M5 5C") + curve();
        for (int i = 1; i < curves; ++i)
            d += QLatin1Char(' ') + curve();
        body = QStringLiteral(R"(<path d="%1"/>)").arg(d);
    }
    return QStringLiteral(R"(<svg viewBox="0 0 10 10"><g fill="none" stroke="#000" stroke-width=".009">%1</g></svg>)")
        .arg(body);
}

// What a thin pen costs is what the painter does for it: the drawing is painted, the
// calls, the lines the stroker is handed and the pixels it steps are counted, and the
// plan's cost covers that work (and does not overstate it much). Thin
// lines were once costed by their length but the whole path was handed over again for
// every band of rows, some thirty times the work the budget had counted.
TEST_F(LiveSvgTest, AThinPenCostsTheWorkItsPaintDoes)
{
    struct Case {
        const char* name;
        QString svg;
    };
    const Case cases[] = {
        {"3,400 curves in one path", thinCurvesSvg(3400, false)},
        {"1,500 curves each a path", thinCurvesSvg(1500, true)},
        {"one short line", svgDoc(R"(<path d="M10 10 L12 11" stroke="#000" stroke-width=".05"/>)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto art = readSvg(c.svg);
        ASSERT_TRUE(art);
        const double side = 1024;
        const QTransform fit = QTransform::fromScale(side / art->viewBox().width(), side / art->viewBox().height());
        const LiveSvgRaster plan = LiveSvgRaster::plan(art->items(), fit, QRect(0, 0, 1024, 1024),
                                                       [](QRgb x) { return x; }, LiveSvg::kPaintBudget);
        ThinPenWork handed;
        LiveSvgRaster::setStrokeObserverForTesting(
            [&handed](const QPainterPath& lines, const QRectF& clip) { handed.take(lines, clip); });
        QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            EXPECT_TRUE(plan.paint(p, CpuDeadline(600'000)));
        }
        LiveSvgRaster::setStrokeObserverForTesting({});
        ASSERT_GT(handed.lines, 0);
        EXPECT_GT(qAlpha(image.pixel(image.rect().center())) + qAlpha(image.pixel(204, 204)) + handed.pixels, 0);
        const double work = handed.calls * LiveSvgRaster::kThinCallCost + double(handed.lines) * LiveSvgRaster::kThinLineCost +
                            handed.pixels * LiveSvgRaster::kThinPixelCost;
        std::printf("%s: %d calls, %lld lines, %.0f pixels stepped: work %.3g, cost %.3g\n", c.name, handed.calls,
                    static_cast<long long>(handed.lines), handed.pixels, work, plan.cost());
        EXPECT_LE(work, plan.cost() * (1 + 1e-9));
        EXPECT_GE(work, plan.cost() / 2);
        EXPECT_TRUE(art->paintRefusal(1024).isEmpty());
    }
}

// Outlines are cut to the raster and painted in bands of rows: inside the box the pixels
// are those the 2D library paints for the same outlines in one go, also for outlines
// reaching far outside, curves, both fill rules and see-through colours.
TEST_F(LiveSvgTest, BandsAndCutOutlinesPaintWhatTheLibraryPaints)
{
    struct Case {
        const char* name;
        QString svg;
    };
    QString crossing = QStringLiteral("M50 50");
    for (int i = 1; i < 60; ++i)
        crossing += QStringLiteral(" L%1 %2").arg((i * 37) % 101).arg((i * 61) % 103);
    const Case cases[] = {
        {"zoomed strokes reaching outside",
         QStringLiteral(R"(<svg viewBox="30 30 40 40"><path d="%1" fill="none" stroke="#ff0000" stroke-opacity="0.5" stroke-width="2"/></svg>)")
             .arg(crossing)},
        {"even-odd star, filled and stroked",
         QStringLiteral(R"(<svg viewBox="0 0 100 100"><path d="M50 0 L80 100 L0 35 L100 35 L20 100 Z" fill-rule="evenodd" fill="#2040c0" stroke="#ffcc00" stroke-width="4"/></svg>)")},
        {"non-zero star", QStringLiteral(R"(<svg viewBox="0 0 100 100"><path d="M50 0 L80 100 L0 35 L100 35 L20 100 Z" fill="#c02040"/></svg>)")},
        {"circles past the edges",
         QStringLiteral(R"(<svg viewBox="0 0 100 100"><circle cx="0" cy="50" r="45" fill="#00ff00" fill-opacity="0.5"/><circle cx="90" cy="90" r="30" fill="none" stroke="#000" stroke-width="7"/></svg>)")},
        {"thin lines", QStringLiteral(R"(<svg viewBox="0 0 100 100"><path d="%1" fill="none" stroke="#000" stroke-width="0.3"/></svg>)")
                           .arg(crossing)},
    };
    for (const Case& c : cases) {
        const auto art = readSvg(c.svg);
        ASSERT_TRUE(art) << c.name;
        const QRectF box(3, 5, 250, 250);
        QImage ours(256, 256, QImage::Format_ARGB32_Premultiplied);
        ours.fill(Qt::transparent);
        {
            QPainter p(&ours);
            ASSERT_TRUE(art->draw(p, box)) << c.name;
        }
        QImage theirs(256, 256, QImage::Format_ARGB32_Premultiplied);
        theirs.fill(Qt::transparent);
        {
            QPainter p(&theirs);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF vb = art->viewBox();
            const double k = std::min(box.width() / vb.width(), box.height() / vb.height());
            p.translate(box.left() + (box.width() - vb.width() * k) / 2 - vb.left() * k,
                        box.top() + (box.height() - vb.height() * k) / 2 - vb.top() * k);
            p.scale(k, k);
            for (const LiveSvgItem& item : art->items()) {
                if (item.fill)
                    p.fillPath(item.path, QColor::fromRgba(*item.fill));
                if (item.stroke)
                    p.strokePath(item.path, QPen(QColor::fromRgba(*item.stroke), item.strokeWidth, Qt::SolidLine,
                                                 Qt::RoundCap, Qt::RoundJoin));
            }
        }
        int inked = 0, off = 0;
        for (int y = 7; y < 253; ++y)
            for (int x = 5; x < 251; ++x) {
                const QRgb a = ours.pixel(x, y);
                const QRgb b = theirs.pixel(x, y);
                inked += qAlpha(b) > 0;
                const int diff = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                           std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                off += diff > 40;
            }
        EXPECT_GT(inked, 500) << c.name;
        // Edge pixels round apart a little (the library flattens curves its own way).
        EXPECT_LT(off, inked / 100 + 10) << c.name;
    }
}

// Every input the fuzzer flagged (crash, broken rule or time-out) is read and painted
// again, and its drawing keeps the rules.
TEST_F(LiveSvgTest, FuzzFindingsReplay)
{
    const QDir dir(QString::fromStdString((testsupport::sourceDir() / "tests/fixtures/parsers").string()));
    const QStringList files = dir.entryList({QStringLiteral("live_svg_*")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        // As the fuzz target reads its input: the first byte picks UTF-8 or raw UTF-16.
        const QByteArray bytes = file.readAll();
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(name);
        const QByteArray rest = bytes.mid(1);
        const QString text = (bytes[0] & 1) ? QString(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2)
                                            : QString::fromUtf8(rest);
        const auto drawing = LiveSvg::parse(text);
        if (!drawing)
            continue;
        ASSERT_FALSE(drawing->items().empty()) << qPrintable(name);
        for (const LiveSvgItem& item : drawing->items()) {
            EXPECT_TRUE(std::isfinite(item.strokeWidth)) << qPrintable(name);
            for (int i = 0; i < item.path.elementCount(); ++i) {
                const QPainterPath::Element e = item.path.elementAt(i);
                EXPECT_LE(std::abs(e.x), LiveSvg::kMaxCoordinate) << qPrintable(name);
                EXPECT_LE(std::abs(e.y), LiveSvg::kMaxCoordinate) << qPrintable(name);
            }
        }
        paintSvg(*drawing, {96, 96}, {}, LiveSvgPaint{0x80FF0000, 3}, {});
        paintSvg(*drawing, {96, 96}, {}, {}, 0x80FF0000);
    }
}

TEST_F(LiveSvgTest, SceneCodeToolPaintsAnSvgFileToPng)
{
    const testsupport::TempDir dir;
    const QString input = QString::fromStdString((dir / "art.svg").string());
    const QString output = QString::fromStdString((dir / "art.png").string());
    QFile svgFile(input);
    ASSERT_TRUE(svgFile.open(QIODevice::WriteOnly));
    svgFile.write(R"(<svg viewBox="0 0 10 10"><rect x="5" width="5" height="10" fill="#00ff0080"/></svg>)");
    svgFile.close();
    const QString tool = QString::fromStdString(testsupport::builtProgram(SCENE_CODE_TOOL));

    QProcess run;
    run.start(tool, {QStringLiteral("svg"), input, output, QStringLiteral("40x20"), QStringLiteral("--tint"),
                     QStringLiteral("0x80FF0000")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    const QImage png(output);
    ASSERT_EQ(png.size(), QSize(40, 20));
    EXPECT_EQ(qAlpha(png.pixel(15, 10)), 0); // transparent ground
    EXPECT_EQ(qAlpha(png.pixel(25, 10)), 64);
    EXPECT_GE(qRed(png.pixel(25, 10)), 250);

    // A paint stopped at its deadline is refused with its reason, and writes nothing.
    const QString stopped = QString::fromStdString((dir / "stopped.png").string());
    run.start(tool, {QStringLiteral("svg"), input, stopped, QStringLiteral("40"), QStringLiteral("--deadline"),
                     QStringLiteral("0")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError())
                    .contains(QStringLiteral("scene_code svg: %1: This vector took too long to paint at 40 pixels.\n")
                                  .arg(input)));
    EXPECT_FALSE(QFile::exists(stopped));

    // Unreadable art and a bad command line fail without writing.
    const QString bad = QString::fromStdString((dir / "bad.svg").string());
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write(R"(<svg><path d="M0 0 L10"/></svg>)");
    badFile.close();
    const QString badPng = QString::fromStdString((dir / "bad.png").string());
    run.start(tool, {QStringLiteral("svg"), bad, badPng, QStringLiteral("32")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(badPng));
    run.start(tool, {QStringLiteral("svg"), input, badPng, QStringLiteral("0")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(badPng));
}
