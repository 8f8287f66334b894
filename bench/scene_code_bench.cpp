// Hostile texts at the length limits of the scene markup and vector art readers: parse
// time (median of several runs, the cache emptied before each) and the growth of the
// process's peak memory, each case in a fresh process, once with the regular-expression
// JIT on and once with QT_ENABLE_REGEXP_JIT=0; vector art also one painting at 256 x 256
// (after the peak was taken). Run by hand:
//   build/bin/scene_code_bench              every case, both ways, one line each
//   build/bin/scene_code_bench --case NAME  one case in this process
// The "paint/" cases paint drawings that cost the rasteriser much (zoomed view boxes,
// wide pens, long crossing segments) at 200 and 1,024 pixels: each is painted or
// refused with its reason, with the paint's time and the peak memory after it.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/services/live/live_svg.h"
#include "app/services/live/live_svg_raster.h"

namespace {

struct BenchCase {
    QString name;
    std::function<QString()> text;
    std::function<bool(const QString&)> parse; // true when the reader gave a result
    // One painting of the result: milliseconds, or a negative number for none.
    std::function<double(const QString&)> paint = [](const QString&) { return -1.0; };
    // The side painting at, for the line's "painted" or "refused: reason"; 0 for none.
    int paintSide = 0;
    bool aliased = false;
};

double benchThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

long benchPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// ---- vector art (51,200 units) -------------------------------------------------------

// `lead`, then `piece` repeated up to the limit, then `close` and a small tail shape.
QString svgAtLimit(const QString& lead, const QString& piece, const QString& close = {})
{
    const QString head = QStringLiteral(R"(<svg viewBox="0 0 100 100">)") + lead;
    const QString tail = close + QStringLiteral(R"(<rect x="40" y="40" width="20" height="20"/></svg>)");
    const qsizetype room = LiveSvg::kMaxTextUnits - head.size() - tail.size();
    return head + piece.repeated(room / piece.size()) + QString(room % piece.size(), u' ') + tail;
}

// A zig-zag polygon of as many vertices as fit (12,787), self-crossing at every edge.
QString svgPolygonAtLimit()
{
    const QString head = QStringLiteral(R"(<svg viewBox="0 0 9 9"><polygon points=")");
    const QString tail = QStringLiteral(R"("/></svg>)");
    QString points;
    for (int i = 0; head.size() + points.size() + 4 + tail.size() <= LiveSvg::kMaxTextUnits; ++i)
        points += QStringLiteral("%1 %2 ").arg(i % 10).arg((i * 7) % 10);
    return head + points + tail;
}

bool svgParses(const QString& text)
{
    LiveSvg::clearCache();
    return LiveSvg::parse(text) != nullptr;
}

// Whether the last painting was done (false: refused or stopped at its deadline).
bool svgLastPainted = false;

// One painting into side x side pixels, anti-aliased unless `aliased` (as bakes paint, twice over).
double svgPaintsAt(const QString& text, int side, bool aliased = false)
{
    const std::shared_ptr<const LiveSvg> drawing = LiveSvg::parse(text);
    if (!drawing)
        return -1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const auto start = std::chrono::steady_clock::now();
    svgLastPainted = drawing->draw(painter, QRectF(0, 0, side, side), std::nullopt, std::nullopt, !aliased);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// As the gallery's larger previews ask.
double svgPaints(const QString& text)
{
    return svgPaintsAt(text, 256);
}

// A stroked outline of 4,500 points (30 KB) crossing itself at every edge: at 1,024 pixels
// beyond the paint budget (refused at once), at 200 within it.
QString svgStrokedZigzag()
{
    QString d = QStringLiteral("M500 500");
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 22) % 1000;
    };
    for (int i = 1; i < 4500; ++i) {
        const int x = next();
        d += QStringLiteral(" L%1 %2").arg(x).arg(next());
    }
    return QStringLiteral(R"(<svg viewBox="0 0 1000 1000"><path d="%1 Z" fill="none" stroke="red" stroke-width="3"/></svg>)")
        .arg(d);
}

std::vector<BenchCase> svgBenchCases()
{
    auto svgCase = [](const char* name, std::function<QString()> text) {
        return BenchCase{QString::fromLatin1(name), std::move(text), svgParses, svgPaints};
    };
    return {
        svgCase("svg/polygon_12787", svgPolygonAtLimit),
        svgCase("svg/compact_arcs",
                [] {
                    return svgAtLimit(QStringLiteral("<path d=\"M0 0"), QStringLiteral("a1 1 0 0110 10"),
                                      QStringLiteral("\"/>"));
                }),
        svgCase("svg/circles_one_path",
                [] {
                    return svgAtLimit(QStringLiteral("<path d=\""), QStringLiteral("M5 5a2 2 0 1 0 1 0"),
                                      QStringLiteral("\"/>"));
                }),
        svgCase("svg/deep_groups", [] { return svgAtLimit({}, QStringLiteral("<g>")); }),
        svgCase("svg/unclosed_quotes",
                [] { return svgAtLimit(QStringLiteral("<g "), QStringLiteral("a=\"b='"), QStringLiteral(">")); }),
        svgCase("svg/comment_openings", [] { return svgAtLimit({}, QStringLiteral("<!--"), QStringLiteral(">")); }),
        svgCase("svg/unclosed_openings", [] { return svgAtLimit({}, QStringLiteral("<g "), QStringLiteral(">")); }),
        svgCase("svg/many_attributes",
                [] { return svgAtLimit(QStringLiteral("<g "), QStringLiteral("x=\"1\" "), QStringLiteral(">")); }),
        svgCase("svg/long_transform",
                [] {
                    return svgAtLimit(QStringLiteral("<g transform=\""), QStringLiteral("rotate(1 2 3)"),
                                      QStringLiteral("\">"));
                }),
        svgCase("svg/many_lines", [] { return svgAtLimit({}, QStringLiteral("<line x2=\"9\"/>")); }),
        BenchCase{QStringLiteral("svg/stroked_zigzag_4500_at_1024"), svgStrokedZigzag, svgParses,
                  [](const QString& text) { return svgPaintsAt(text, 1024); }},
        BenchCase{QStringLiteral("svg/stroked_zigzag_4500_at_200"), svgStrokedZigzag, svgParses,
                  [](const QString& text) { return svgPaintsAt(text, 200); }},
        svgCase("svg/many_signs",
                [] { return svgAtLimit(QStringLiteral("<g opacity=\""), QStringLiteral("-."), QStringLiteral("\">")); }),
    };
}

// ---- what vector art costs to paint ------------------------------------------------

// A stroked path through `points` pseudo-random points in 0..`range` (each a long
// segment crossing the others), shown through `viewBox` with pens `pen` wide.
QString svgCrossing(int points, int range, const QString& viewBox, double pen)
{
    QString d = QStringLiteral("M%1 %1").arg(range / 2);
    uint32_t state = 11;
    auto next = [&state, range] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 12) % (range + 1);
    };
    for (int i = 1; i < points; ++i) {
        const int x = next();
        d += QStringLiteral(" L%1 %2").arg(x).arg(next());
    }
    return QStringLiteral(R"(<svg viewBox="%1"><path d="%2" fill="none" stroke="red" stroke-width="%3"/></svg>)")
        .arg(viewBox, d)
        .arg(pen);
}

// As many crossing segments as the length limit takes, filled and stroked.
QString svgCrossingAtLimit()
{
    QString text = svgCrossing(2, 100, QStringLiteral("0 0 100 100"), 9);
    for (int points = 1000;; points += 500) {
        QString more = svgCrossing(points, 100, QStringLiteral("0 0 100 100"), 9);
        more.replace(QStringLiteral(R"(fill="none")"), QStringLiteral(R"(fill="blue")"));
        if (more.size() > LiveSvg::kMaxTextUnits)
            return text;
        text = more;
    }
}

// `curves` cubic curves of pens under a device pixel at 1,024 (one digit a number, so the
// most curves the length limit takes), each reaching across much of the picture: in one
// path, or each curve a path of its own.
QString svgThinCurves(int curves, bool ownPaths)
{
    uint32_t state = 5;
    auto digit = [&state] {
        state = state * 1664525u + 1013904223u;
        return QString::number(int(state >> 24) % 10);
    };
    auto curve = [&] {
        QString c;
        for (int k = 0; k < 6; ++k)
            c += QLatin1Char(' ') + digit();
        return c;
    };
    QString body;
    if (ownPaths) {
        for (int i = 0; i < curves; ++i)
            body += QStringLiteral(R"(<path d="M%1 %2C%3"/>)").arg(digit(), digit(), curve().mid(1));
    } else {
        QString d = QStringLiteral("M5 5C") + curve().mid(1);
        for (int i = 1; i < curves; ++i)
            d += curve();
        body = QStringLiteral(R"(<path d="%1"/>)").arg(d);
    }
    return QStringLiteral(R"(<svg viewBox="0 0 10 10"><g fill="none" stroke="#000" stroke-width=".009">%1</g></svg>)")
        .arg(body);
}

// As many long straight lines of a pen under a device pixel at 1,024 as the length limit
// takes (one digit a number): the most pixels a thin pen can ask of the line stroker.
QString svgThinLinesAtLimit()
{
    uint32_t state = 9;
    auto digit = [&state] {
        state = state * 1664525u + 1013904223u;
        return QString::number(int(state >> 24) % 10);
    };
    const QString head = QStringLiteral(R"(<svg viewBox="0 0 10 10"><path fill="none" stroke="#000" stroke-width=".009" d="M0 0L)");
    const QString tail = QStringLiteral(R"("/></svg>)");
    QString d = digit() + QLatin1Char(' ') + digit();
    while (head.size() + d.size() + tail.size() + 4 <= LiveSvg::kMaxTextUnits)
        d += QLatin1Char(' ') + digit() + QLatin1Char(' ') + digit();
    return head + d + tail;
}

std::vector<BenchCase> svgPaintCases()
{
    struct Drawing {
        const char* name;
        std::function<QString()> text;
    };
    const std::vector<Drawing> drawings = {
        {"zoomed_100", [] { return svgCrossing(100, 100, QStringLiteral("45 45 10 10"), 3); }},
        {"zoomed_300", [] { return svgCrossing(300, 100, QStringLiteral("45 45 10 10"), 3); }},
        {"wide_pen_100", [] { return svgCrossing(100, 100, QStringLiteral("0 0 100 100"), 40); }},
        {"crossing_970", [] { return svgCrossing(970, 100, QStringLiteral("0 0 100 100"), 3); }},
        {"crossing_970_zoomed", [] { return svgCrossing(970, 100, QStringLiteral("40 40 20 20"), 3); }},
        {"zigzag_4500", svgStrokedZigzag},
        {"crossing_4500_pen_30", [] { return svgCrossing(4500, 1000, QStringLiteral("0 0 1000 1000"), 30); }},
        {"crossing_at_limit", svgCrossingAtLimit},
        {"thin_curves_3400", [] { return svgThinCurves(3400, false); }},
        {"thin_curves_4200", [] { return svgThinCurves(4200, false); }},
        {"thin_paths_1500", [] { return svgThinCurves(1500, true); }},
        {"thin_crossing_4500", [] { return svgCrossing(4500, 1000, QStringLiteral("0 0 1000 1000"), 0.9); }},
        {"thin_lines_at_limit", svgThinLinesAtLimit},
    };
    std::vector<BenchCase> cases;
    for (const Drawing& d : drawings) {
        for (const int side : {200, 1024})
            cases.push_back(BenchCase{QStringLiteral("paint/%1@%2").arg(QLatin1String(d.name)).arg(side), d.text,
                                      svgParses, [side](const QString& text) { return svgPaintsAt(text, side); },
                                      side});
        // As a bake of 1,024 pixels paints: 2,048 without anti-aliasing.
        cases.push_back(BenchCase{QStringLiteral("paint/%1@2048_aliased").arg(QLatin1String(d.name)), d.text, svgParses,
                                  [](const QString& text) { return svgPaintsAt(text, 2048, true); }, 2048, true});
    }
    return cases;
}

// ---- every group of cases ------------------------------------------------------------

std::vector<BenchCase> allBenchCases()
{
    std::vector<BenchCase> cases;
    for (const auto& group : {svgBenchCases, svgPaintCases})
        for (BenchCase& c : group())
            cases.push_back(std::move(c));
    return cases;
}

int runOneCase(const BenchCase& c)
{
    const QString text = c.text();
    const long before = benchPeakKiB();
    std::vector<double> ms;
    bool result = false;
    for (int run = 0; run < 9; ++run) {
        const auto start = std::chrono::steady_clock::now();
        result = c.parse(text);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // A cache hit of the same text: one hash of the text and one lookup.
    LiveSvg::parse(text);
    const auto hitStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        LiveSvg::parse(text);
    const double hitUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - hitStart).count() / 1000;
    const long peak = benchPeakKiB() - before;
    const double paintMs = c.paint(text);
    const long paintPeak = benchPeakKiB() - before;
    QString painted;
    if (c.paintSide > 0) {
        const std::shared_ptr<const LiveSvg> drawing = LiveSvg::parse(text);
        const QString refusal = drawing ? drawing->paintRefusal(c.paintSide, !c.aliased) : QString();
        const auto planStart = std::chrono::steady_clock::now();
        const double cost = drawing ? LiveSvgRaster::plan(drawing->items(), QTransform::fromScale(c.paintSide / drawing->viewBox().width(), c.paintSide / drawing->viewBox().height()) * QTransform::fromTranslate(-drawing->viewBox().left() * c.paintSide / drawing->viewBox().width(), -drawing->viewBox().top() * c.paintSide / drawing->viewBox().height()), QRect(0, 0, c.paintSide, c.paintSide), [](QRgb x) { return x; }, 1e18, !c.aliased).cost() : 0;
        const double planMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - planStart).count();
        // What the budget lets through, painted to its end: CPU time of this thread.
        double fullCpuMs = -1;
        if (drawing && refusal.isEmpty()) {
            const QRect raster(0, 0, c.paintSide, c.paintSide);
            const QTransform fit = QTransform::fromScale(c.paintSide / drawing->viewBox().width(), c.paintSide / drawing->viewBox().height()) * QTransform::fromTranslate(-drawing->viewBox().left() * c.paintSide / drawing->viewBox().width(), -drawing->viewBox().top() * c.paintSide / drawing->viewBox().height());
            QImage layer(c.paintSide, c.paintSide, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            const double cpuStart = benchThreadCpuMs();
            const LiveSvgRaster plan = LiveSvgRaster::plan(drawing->items(), fit, raster, [](QRgb x) { return x; }, LiveSvg::kPaintBudget, !c.aliased);
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing, !c.aliased);
            plan.paint(lp, CpuDeadline(3'600'000));
            lp.end();
            fullCpuMs = benchThreadCpuMs() - cpuStart;
        }
        painted = QStringLiteral("  peak with paint +%1 KiB  cost %3 (planned in %4 ms)  %2%5")
                      .arg(paintPeak)
                      .arg(svgLastPainted ? QStringLiteral("painted")
                                          : refusal.isEmpty() ? QStringLiteral("stopped at the deadline")
                                                              : QStringLiteral("refused: ") + refusal)
                      .arg(cost, 0, 'g', 3)
                      .arg(planMs, 0, 'f', 1)
                      .arg(fullCpuMs < 0 ? QString()
                                         : QStringLiteral("  (to its end without a deadline: %1 ms CPU)")
                                               .arg(fullCpuMs, 0, 'f', 1));
    }
    std::printf("%-26s %6lld units  %s  parse %8.3f ms (median of 9, max %8.3f)  cached %6.2f us  peak +%5ld KiB"
                "  paint %s%s\n",
                qPrintable(c.name), static_cast<long long>(text.size()), result ? "read   " : "refused", ms[ms.size() / 2],
                ms.back(), hitUs, peak,
                paintMs < 0 ? "-" : qPrintable(QStringLiteral("%1 ms").arg(paintMs, 0, 'f', 1)), qPrintable(painted));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<BenchCase> cases = allBenchCases();
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--case")) {
        const QString name = QString::fromLocal8Bit(argv[2]);
        for (const BenchCase& c : cases)
            if (c.name == name)
                return runOneCase(c);
        std::fprintf(stderr, "no case %s\n", argv[2]);
        return 2;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: scene_code_bench [--case NAME]\n");
        return 2;
    }
    for (const bool jit : {true, false}) {
        std::printf("regular-expression JIT %s\n", jit ? "on" : "off (QT_ENABLE_REGEXP_JIT=0)");
        std::fflush(stdout);
        for (const BenchCase& c : cases) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (jit)
                env.remove(QStringLiteral("QT_ENABLE_REGEXP_JIT"));
            else
                env.insert(QStringLiteral("QT_ENABLE_REGEXP_JIT"), QStringLiteral("0"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), c.name});
            child.waitForFinished(-1);
        }
    }
    return 0;
}
