// Shapes as the engine gets them: pixels of baked pictures, their sizes and names, the
// reuse of a picture already baked and the order of one item's bakes.
#include "app/data/icon_font_glyphs.h"
#include "app/services/live/live_shape_bake_queue.h"
#include "app/services/live/live_shape_renderer.h"
#include "app/services/live/live_svg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFuture>
#include <QImage>
#include <QPromise>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

ShapeSpec shapeOf(ShapeKind kind, std::optional<ElementFill> fill = std::nullopt)
{
    ShapeSpec s;
    s.kind = kind;
    s.style.fill = fill;
    return s;
}

ElementFill solidOf(std::int64_t color)
{
    return ElementFill{SolidFill{color}};
}

ElementStroke strokeOf(std::int64_t color, double width, std::vector<double> dash = {})
{
    ElementStroke st;
    st.color = color;
    st.width = width;
    st.dash = std::move(dash);
    return st;
}

class ShapeBake : public ::testing::Test {
protected:
    // The baked picture; fails the test when the bake gives none.
    QImage baked(const ShapeSpec& spec, double w, double h, double s)
    {
        const std::optional<QString> path = testsupport::run(LiveShapeRenderer::bake(spec, w, h, s));
        EXPECT_TRUE(path.has_value());
        if (!path)
            return {};
        EXPECT_TRUE(path->startsWith(LiveShapeRenderer::bakeFolder()));
        return QImage(*path).convertToFormat(QImage::Format_ARGB32);
    }
    static QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y); }
    static bool opaque(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 200; }
    static bool clear(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) < 30; }

    testsupport::IsolatedHome home_;
};

TEST_F(ShapeBake, PillEndsAreSemicirclesAtAnyRadius)
{
    ShapeSpec pill = shapeOf(ShapeKind::rect, solidOf(0xFFF57C00));
    pill.style.radius = CornerRadii::all(999);
    const QImage img = baked(pill, 200, 50, 1);
    ASSERT_EQ(img.size(), QSize(200, 50));
    EXPECT_TRUE(clear(img, 3, 3));      // outside the end's circle of radius 25
    EXPECT_TRUE(clear(img, 196, 46));
    EXPECT_TRUE(opaque(img, 1, 25));    // the end reaches the box's edge at mid height
    EXPECT_TRUE(opaque(img, 25, 1));    // and the straight edge starts where the arc ends
    EXPECT_EQ(at(img, 100, 25), 0xFFF57C00);
}

TEST_F(ShapeBake, ArrowHeadIsTenPixelsLongAndSixPointTwoWide)
{
    ShapeSpec arrow = shapeOf(ShapeKind::arrow);
    arrow.style.stroke = strokeOf(0xFFFFFFFF, 1);
    // Inset 1.6 px: the line runs at y 20 from x 1.6 to the tip at 198.4; the head's base
    // is at x 188.4.
    const QImage img = baked(arrow, 200, 40, 1);
    EXPECT_TRUE(opaque(img, 196, 20));
    EXPECT_TRUE(opaque(img, 189, 24));   // 4.5 px off the line, the head is 5.5 wide there
    EXPECT_TRUE(opaque(img, 189, 15));
    EXPECT_TRUE(clear(img, 189, 26));    // 6.5 px off: outside
    EXPECT_TRUE(clear(img, 186, 24));    // before the base only the 1 px line
    EXPECT_TRUE(clear(img, 186, 16));
    EXPECT_GT(qAlpha(at(img, 100, 20)), 100);
}

TEST_F(ShapeBake, GlowLiesUnderShadowWhichLiesUnderTheShape)
{
    ShapeSpec spec = shapeOf(ShapeKind::rect, solidOf(0xFF0000FF));
    spec.style.glow = ElementGlow{0xFF00FF00, 30, 1.0};
    spec.style.shadow = ElementShadow{0xFFFF0000, 0, 20, 0};
    // Inset 30: the shape covers 30..170 x 30..70, its shadow 50..190.
    const QImage img = baked(spec, 200, 100, 1);
    EXPECT_EQ(at(img, 100, 50), 0xFF0000FF);
    EXPECT_EQ(at(img, 180, 50), 0xFFFF0000);   // the glow reaches here too, under the shadow
    const QRgb above = at(img, 100, 26);       // glow alone, outside the shadow
    EXPECT_GT(qGreen(above), 0);
    EXPECT_EQ(qRed(above), 0);
    EXPECT_EQ(qBlue(above), 0);
}

TEST_F(ShapeBake, LineWithoutStrokeIsDrawnInTheFillColourWithRoundCaps)
{
    ShapeSpec line = shapeOf(ShapeKind::line, solidOf(0xFF00FF00));
    // An invisible glow only to inset the line, so its caps stay inside the picture.
    line.style.glow = ElementGlow{0x00000000, 20, 1.0};
    // s 2: 8 px wide, from (40, 50) to (160, 50).
    const QImage img = baked(line, 200, 100, 2);
    EXPECT_EQ(at(img, 100, 50), 0xFF00FF00);
    EXPECT_TRUE(opaque(img, 100, 46));
    EXPECT_TRUE(clear(img, 100, 45));
    EXPECT_TRUE(opaque(img, 37, 50));   // the round cap past the end point
    EXPECT_TRUE(opaque(img, 37, 47));
    EXPECT_TRUE(clear(img, 36, 46));
    // At a small scale the line keeps 2 px.
    const QImage small = baked(line, 200, 100, 0.25);
    EXPECT_TRUE(opaque(small, 100, 49) || opaque(small, 100, 50));
    EXPECT_TRUE(clear(small, 100, 47));
}

TEST_F(ShapeBake, ImageFillWithoutStrokeDrawsNothing)
{
    ShapeSpec spec = shapeOf(ShapeKind::rect, ElementFill{ImageFill{QStringLiteral("/no/such/picture.png")}});
    spec.style.shadow = ElementShadow{0xFF000000, 4, 3, 3};
    spec.style.glow = ElementGlow{0xFFFFFF00, 8, 1.0};
    const QImage img = baked(spec, 120, 80, 1);
    ASSERT_FALSE(img.isNull());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
    // With a stroke, the stroke is drawn (and the inside stays empty).
    spec.style.stroke = strokeOf(0xFFFFFFFF, 4);
    const QImage stroked = baked(spec, 120, 80, 1);
    EXPECT_TRUE(clear(stroked, 60, 40));
    EXPECT_TRUE(opaque(stroked, 60, 8));   // the top edge at the glow's inset of 8
}

TEST_F(ShapeBake, OddDashListsSwapDrawnAndSkippedOnEachRepeat)
{
    ShapeSpec line = shapeOf(ShapeKind::line);
    line.style.stroke = strokeOf(0xFFFFFFFF, 2, {10, 20, 30});
    // Inset 1: the line runs from x 1 at y 10. Draw 10, skip 20, draw 30, skip 10, draw 20,
    // skip 30, draw 10 ...
    const QImage img = baked(line, 300, 20, 1);
    struct Probe {
        int along;
        bool drawn;
    };
    for (const Probe p : {Probe{5, true}, Probe{20, false}, Probe{45, true}, Probe{65, false}, Probe{80, true},
                          Probe{105, false}, Probe{125, true}, Probe{145, false}}) {
        EXPECT_EQ(opaque(img, 1 + p.along, 10), p.drawn) << "at " << p.along;
    }
}

TEST(ShapeDashes, PatternRestartsOnEveryContourAndShortListsStaySolid)
{
    QPainterPath two;
    two.moveTo(0, 0);
    two.lineTo(25, 0);
    two.moveTo(0, 10);
    two.lineTo(25, 10);
    const QPainterPath cut = LiveShapeRenderer::dashed(two, {10, 10}, 1);
    const QList<QPolygonF> pieces = cut.toSubpathPolygons();
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(pieces[2].first(), QPointF(0, 10));
    EXPECT_EQ(pieces[3].first(), QPointF(20, 10));
    // A single length is not a pattern; lengths below a pixel become one.
    EXPECT_EQ(LiveShapeRenderer::dashed(two, {4}, 1), two);
    EXPECT_EQ(LiveShapeRenderer::dashed(two, {0.1, 0.1}, 1).toSubpathPolygons().size(), 2 * 13);
}

TEST(ShapeOutline, PolygonSidesAreClampedAndStarsAlternateRadii)
{
    ShapeSpec poly = shapeOf(ShapeKind::polygon);
    poly.sides = 20;
    EXPECT_EQ(LiveShapeRenderer::outline(poly, QRectF(0, 0, 100, 100), 1).toSubpathPolygons().first().size(), 13);
    ShapeSpec star = shapeOf(ShapeKind::star);
    star.sides = 5;
    star.inner = 0.5;
    const QPolygonF v = LiveShapeRenderer::outline(star, QRectF(0, 0, 100, 100), 1).toSubpathPolygons().first();
    ASSERT_EQ(v.size(), 11);
    EXPECT_NEAR(v[0].x(), 50, 1e-9);
    EXPECT_NEAR(v[0].y(), 0, 1e-9);
    EXPECT_NEAR(QLineF(QPointF(50, 50), v[1]).length(), 25, 1e-9);
}

TEST_F(ShapeBake, IconsDrawRealGlyphsOfTheInstalledFont)
{
    ASSERT_FALSE(iconFontFamily().isEmpty()) << "fonts-material-design-icons-iconfont is missing";
    struct Case {
        const char* name;
        std::int64_t stored;
    };
    QList<QImage> pictures;
    for (const Case c : {Case{"Star", 0xE5F9}, Case{"Play", 0xE4CB}, Case{"Heart", 0xE25B}}) {
        SCOPED_TRACE(c.name);
        ShapeSpec icon = shapeOf(ShapeKind::icon, solidOf(0xFFFF0000));
        icon.icon = c.stored;
        QFont font(iconFontFamily());
        EXPECT_TRUE(QFontMetricsF(font).inFontUcs4(*iconFontCodePoint(c.stored)));
        const QImage img = baked(icon, 100, 100, 1);
        // A missing glyph draws a hollow box; these three are solid in the middle.
        EXPECT_EQ(at(img, 50, 52), 0xFFFF0000);
        EXPECT_TRUE(clear(img, 2, 2));
        pictures.push_back(img);
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
}

TEST_F(ShapeBake, VectorWithSolidFillIsDrawnInThatOneColour)
{
    ShapeSpec art = shapeOf(ShapeKind::svg);
    art.svg = QStringLiteral("<svg viewBox='0 0 100 100'><rect x='0' y='0' width='50' height='100' fill='#ff0000'/>"
                             "<rect x='50' y='0' width='50' height='100' fill='#0000ff'/></svg>");
    const QImage own = baked(art, 100, 100, 1);
    EXPECT_EQ(at(own, 25, 50), 0xFFFF0000);
    EXPECT_EQ(at(own, 75, 50), 0xFF0000FF);
    art.style.fill = solidOf(0xFF00FF00);
    const QImage tinted = baked(art, 100, 100, 1);
    EXPECT_EQ(at(tinted, 25, 50), 0xFF00FF00);
    EXPECT_EQ(at(tinted, 75, 50), 0xFF00FF00);
}

TEST_F(ShapeBake, SizesAreCappedAndEmptySizesBakeNothing)
{
    struct Case {
        double w, h;
        QSize picture;
        double scale;
    };
    for (const Case c : {Case{4000, 100, {2048, 51}, 0.512}, Case{3000, 1, {2048, 2}, 2048.0 / 3000}, Case{300, 200, {300, 200}, 1}}) {
        const auto plan = LiveShapeRenderer::bakePlan(ShapeSpec::defaultShape(), c.w, c.h, 1);
        ASSERT_TRUE(plan);
        EXPECT_EQ(QSize(plan->width, plan->height), c.picture);
        EXPECT_DOUBLE_EQ(plan->scale, c.scale);
        EXPECT_TRUE(plan->fileName.startsWith(QStringLiteral("shape_")));
        EXPECT_TRUE(plan->fileName.endsWith(QStringLiteral("_%1.png").arg(plan->key.size())));
    }
    EXPECT_EQ(baked(ShapeSpec::defaultShape(), 4000, 100, 1).size(), QSize(2048, 51));
    for (const auto& [w, h] : {std::pair{0.0, 50.0}, std::pair{50.0, -1.0}})
        EXPECT_FALSE(testsupport::run(LiveShapeRenderer::bake(ShapeSpec::defaultShape(), w, h, 1)));
    EXPECT_EQ(QDir(LiveShapeRenderer::bakeFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ShapeBake, SameKeyReusesThePictureUntouchedAndNamesAreStable)
{
    const ShapeSpec spec = ShapeSpec::defaultShape();
    const auto first = testsupport::run(LiveShapeRenderer::bake(spec, 300, 100, 1));
    ASSERT_TRUE(first);
    // Equal keys give equal names in every run: FNV-1a of the key, fixed here.
    const auto plan = LiveShapeRenderer::bakePlan(spec, 300, 100, 1);
    EXPECT_EQ(QFileInfo(*first).fileName(), plan->fileName);
    {
        QFile f(*first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("marker");
    }
    const auto second = testsupport::run(LiveShapeRenderer::bake(spec, 300, 100, 1));
    EXPECT_EQ(second, first);
    QFile f(*first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("marker"));
    // Another scale is another picture.
    EXPECT_NE(testsupport::run(LiveShapeRenderer::bake(spec, 300, 100, 0.5)), first);
}

TEST_F(ShapeBake, HostileVectorAtTheLengthLimitStillBakes)
{
    QString points;
    for (int i = 0; points.size() < LiveSvg::kMaxTextUnits - 200; ++i)
        points += QStringLiteral("%1,%2 ").arg(i % 97).arg((i * 37) % 89);
    ShapeSpec art = shapeOf(ShapeKind::svg);
    art.svg = QStringLiteral("<svg viewBox='0 0 100 100'><polygon fill='#ffffff' points='%1'/></svg>").arg(points);
    ASSERT_LE(art.svg.size(), LiveSvg::kMaxTextUnits);
    ASSERT_TRUE(LiveSvg::parse(art.svg));
    const QImage img = baked(art, 512, 512, 1);
    EXPECT_EQ(img.size(), QSize(512, 512));
}

// A vector too costly to paint at its size gives no picture, and the bakes beside it
// still give theirs; a bake cancelled before it paints, or of an item that went, gives
// nothing and writes nothing.
TEST_F(ShapeBake, ARefusedBakeLeavesTheOtherBakesRunning)
{
    // Long wide strokes crossing each other all over the picture.
    QString d = QStringLiteral("M500 500");
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 12) % 1000;
    };
    for (int i = 1; i < 4500; ++i) {
        const int x = next();
        d += QStringLiteral(" L%1 %2").arg(x).arg(next());
    }
    ShapeSpec costly = shapeOf(ShapeKind::svg);
    costly.svg = QStringLiteral(R"(<svg viewBox="0 0 1000 1000"><path d="%1" fill="none" stroke="red" stroke-width="30"/></svg>)").arg(d);
    ASSERT_TRUE(LiveSvg::parse(costly.svg));
    ShapeSpec circle = shapeOf(ShapeKind::svg);
    circle.svg = QStringLiteral(R"(<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#ff0000"/></svg>)");
    const ShapeSpec box = shapeOf(ShapeKind::rect, solidOf(0xFF00FF00));

    LiveShapeBakeQueue queue;
    auto refused = queue.bake(QStringLiteral("costly"), costly, 1024, 1024, 1);
    auto plain = queue.bake(QStringLiteral("box"), box, 300, 200, 1);
    auto vector = queue.bake(QStringLiteral("circle"), circle, 256, 256, 1);
    ShapeSpec later = circle;
    later.svg.replace(QStringLiteral("#ff0000"), QStringLiteral("#0000ff"));
    auto gone = queue.bake(QStringLiteral("gone"), later, 128, 128, 1);
    queue.forget(QStringLiteral("gone"));
    const std::optional<QString> plainPath = testsupport::run(std::move(plain));
    const std::optional<QString> vectorPath = testsupport::run(std::move(vector));
    ASSERT_TRUE(plainPath && vectorPath);
    EXPECT_TRUE(opaque(QImage(*vectorPath), 128, 128));
    EXPECT_EQ(testsupport::run(std::move(refused)), std::nullopt);
    // The screen that asked learns why; a picture that was drawn has no reason.
    EXPECT_TRUE(LiveShapeRenderer::bakeRefusal(costly, 1024, 1024, 1).startsWith(
        QStringLiteral("This vector is too detailed to paint at ")))
        << LiveShapeRenderer::bakeRefusal(costly, 1024, 1024, 1).toStdString();
    EXPECT_TRUE(LiveShapeRenderer::bakeRefusal(circle, 256, 256, 1).isEmpty());
    EXPECT_EQ(testsupport::run(std::move(gone)), std::nullopt);

    auto cancelled = std::make_shared<std::atomic<bool>>(true);
    later.svg.replace(QStringLiteral("#0000ff"), QStringLiteral("#00ffff"));
    EXPECT_EQ(testsupport::run(LiveShapeRenderer::bake(later, 64, 64, 1, cancelled)), std::nullopt);
    const std::optional<LiveShapeBakePlan> plan = LiveShapeRenderer::bakePlan(later, 64, 64, 1);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(QFileInfo::exists(QDir(LiveShapeRenderer::bakeFolder()).filePath(plan->fileName)));
}

TEST(ShapeBakeQueue, AnOlderBakeFinishingLastIsDropped)
{
    QList<QPromise<std::optional<QString>>*> gates;
    LiveShapeBakeQueue queue([&gates](ShapeSpec, double, double, double, LiveShapeBakeCancel) -> QCoro::Task<std::optional<QString>> {
        auto* gate = new QPromise<std::optional<QString>>;
        gate->start();
        gates.push_back(gate);
        QFuture<std::optional<QString>> done = gate->future();
        std::optional<QString> path = co_await done;
        co_return path;
    });
    auto older = queue.bake(QStringLiteral("a"), ShapeSpec::defaultShape(), 10, 10, 1);
    auto newer = queue.bake(QStringLiteral("a"), ShapeSpec::defaultShape(), 20, 10, 1);
    auto other = queue.bake(QStringLiteral("b"), ShapeSpec::defaultShape(), 20, 10, 1);
    ASSERT_EQ(gates.size(), 3);
    for (int i : {1, 2, 0}) {
        gates[i]->addResult(QStringLiteral("p%1").arg(i));
        gates[i]->finish();
    }
    EXPECT_EQ(testsupport::run(std::move(newer)), QStringLiteral("p1"));
    EXPECT_EQ(testsupport::run(std::move(other)), QStringLiteral("p2"));
    EXPECT_EQ(testsupport::run(std::move(older)), std::nullopt);
    qDeleteAll(gates);
}

} // namespace
