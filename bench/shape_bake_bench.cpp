// Bake time of shapes at 2048 px: simple kinds, and the hostile vectors at the length
// limit (a 12,800-vertex polygon, 4,000 circles, 4,000 cubics), filled and stroked.
// Each line: painting alone and the whole bake (painting, PNG, write), in ms. By hand:
//   build/bin/shape_bake_bench
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "app/services/live/live_shape_renderer.h"
#include "app/services/live/live_svg.h"

namespace {

// One row of the table in main. The name is a string literal, so the bare pointer stays valid; the
// kind inside the spec decides whether the row needs parsed art.
struct ShapeBenchCase {
    const char* name;
    ShapeSpec spec;
};

// Shadow and glow are set for stroked and unstroked shapes alike, so a filled and a stroked row of
// one kind differ only in the stroke.
ShapeSpec benchSimple(ShapeKind kind, bool stroked)
{
    ShapeSpec s;
    s.kind = kind;
    s.sides = 12;
    s.style.fill = ElementFill{SolidFill{0xFFC62828}};
    s.style.radius = CornerRadii::all(40);
    s.style.shadow = ElementShadow{0x99000000, 24, 12, 12};
    s.style.glow = ElementGlow{0xFFFBC02D, 40, 0.8};
    if (stroked)
        s.style.stroke = ElementStroke{0xFFFFFFFF, 16, {24, 16}};
    return s;
}

// Paint sits on the enclosing group and the body inherits it, so the same geometry serves both the
// filled and the stroked row. Bodies must use single-quoted attributes and carry no paint of their
// own.
ShapeSpec benchVector(const QString& body, bool stroked)
{
    ShapeSpec s;
    s.kind = ShapeKind::svg;
    const QString paint = stroked ? QStringLiteral("fill='none' stroke='#ffffff' stroke-width='2'") : QStringLiteral("fill='#ffffff'");
    s.svg = QStringLiteral("<svg viewBox='0 0 1000 1000'><g %1>%2</g></svg>").arg(paint, body);
    return s;
}

QString benchPolygon()
{
    QString points;
    QRandomGenerator rng(7);
    // The 300 units held back leave room for the element and the wrapper benchVector adds; one
    // pair adds at most 8 units, so the overshoot stays small.
    while (points.size() < LiveSvg::kMaxTextUnits - 300)
        points += QStringLiteral("%1,%2 ").arg(rng.bounded(1000)).arg(rng.bounded(1000));
    return QStringLiteral("<polygon points='%1'/>").arg(points);
}

QString benchCircles()
{
    QString d;
    QRandomGenerator rng(8);
    // Whichever bound is reached first ends the loop; a circle takes at most 36 units.
    for (int i = 0; i < 4000 && d.size() < LiveSvg::kMaxTextUnits - 400; ++i) {
        // x stops at 989 because each circle starts at its leftmost point and reaches 8 to the
        // right: 989 + 8 = 997, still inside the 1000-wide view box.
        const int x = rng.bounded(990), y = rng.bounded(1000);
        d += QStringLiteral("M%1 %2a4 4 0 1 0 8 0a4 4 0 1 0-8 0").arg(x).arg(y);
    }
    return QStringLiteral("<path d='%1'/>").arg(d);
}

QString benchCubics()
{
    QString d = QStringLiteral("M0 0");
    QRandomGenerator rng(9);
    for (int i = 0; i < 4000 && d.size() < LiveSvg::kMaxTextUnits - 400; ++i)
        d += QStringLiteral("C%1 %2 %3 %4 %5 %6").arg(rng.bounded(100)).arg(rng.bounded(100)).arg(rng.bounded(100)).arg(rng.bounded(100))
                 .arg(rng.bounded(100)).arg(rng.bounded(100));
    // Coordinates of at most two digits fit more curves into the limit; the scale spreads 0..99
    // over 0..990. It widens the pen too, from 2 to 20 view box units.
    return QStringLiteral("<path transform='scale(10)' d='%1'/>").arg(d);
}

// Runs the work once, so a figure is a single sample and includes any first-use cost.
double benchMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Receives the baked files and is deleted with them when main returns.
    QTemporaryDir folder;
    const QString polygon = benchPolygon(), circles = benchCircles(), cubics = benchCubics();
    const QList<ShapeBenchCase> cases = {
        {"rect filled (shadow, glow)", benchSimple(ShapeKind::rect, false)},
        {"rect stroked, dashed", benchSimple(ShapeKind::rect, true)},
        {"star filled", benchSimple(ShapeKind::star, false)},
        {"polygon 12 stroked", benchSimple(ShapeKind::polygon, true)},
        {"vector polygon filled", benchVector(polygon, false)},
        {"vector polygon stroked", benchVector(polygon, true)},
        {"vector circles filled", benchVector(circles, false)},
        {"vector circles stroked", benchVector(circles, true)},
        {"vector cubics filled", benchVector(cubics, false)},
        {"vector cubics stroked", benchVector(cubics, true)},
    };
    std::printf("%-30s %10s %10s  (2048 x 2048)\n", "case", "paint ms", "bake ms");
    for (const ShapeBenchCase& c : cases) {
        // Parsed outside both timed sections, so neither figure includes reading the markup.
        const std::shared_ptr<const LiveSvg> art = c.spec.kind == ShapeKind::svg ? LiveSvg::parse(c.spec.svg) : nullptr;
        if (c.spec.kind == ShapeKind::svg && !art) {
            std::printf("%-30s unreadable (%lld chars)\n", c.name, static_cast<long long>(c.spec.svg.size()));
            continue;
        }
        // Allocating and clearing the image counts towards the paint time. The painter is declared
        // after the image so that it is destroyed first.
        const double paint = benchMs([&] {
            QImage img(2048, 2048, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            LiveShapeRenderer::paintParsed(p, c.spec, 2048, 2048, 1, art.get());
        });
        const auto plan = LiveShapeRenderer::bakePlan(c.spec, 2048, 2048, 1);
        const double bake = benchMs([&] { LiveShapeRenderer::bakeNow(c.spec, *plan, folder.path(), art); });
        std::printf("%-30s %10.1f %10.1f\n", c.name, paint, bake);
    }
    return 0;
}
