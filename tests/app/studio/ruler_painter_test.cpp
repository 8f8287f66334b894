// The clip timeline ruler, probed through the picture it paints, and its repaint test.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/screens/studio_editor/ruler_painter.h"
#include "support/golden_image.h"

namespace {

constexpr int kRulerW = 1000;
constexpr int kRulerH = 20;

QImage paintRuler(const RulerPainter& r)
{
    QImage img(kRulerW, kRulerH, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    r.paint(p, QRectF(0, 0, kRulerW, kRulerH));
    return img;
}

// The brightest red value in columns x-1..x+1 of row y.
int rulerBrightest(const QImage& img, double x, int y)
{
    int best = 0;
    for (int c = int(std::floor(x)) - 1; c <= int(std::floor(x)) + 1; ++c)
        if (c >= 0 && c < img.width())
            best = std::max(best, qRed(img.pixel(c, y)));
    return best;
}

// Whether anything is drawn in the label band (rows 14..19) within 8 px of x.
bool rulerLabelAt(const QImage& img, double x)
{
    for (int y = 14; y < kRulerH; ++y)
        for (int c = int(x) - 8; c <= int(x) + 8; ++c)
            if (c >= 0 && c < img.width() && qRed(img.pixel(c, y)) > 90)
                return true;
    return false;
}

} // namespace

TEST(ClipRuler, TicksLabelsAndThePlayedPart)
{
    const QImage img = paintRuler(RulerPainter{2.25, 10, 100, 400});
    const auto xOf = [](double t) { return 400 + (t - 2.25) * 100; };
    for (double t = 0; t <= 8.0; t += 0.5) {
        const bool whole = std::abs(t - std::round(t)) < 1e-9;
        EXPECT_GT(rulerBrightest(img, xOf(t), 3), 46) << t;                    // brighter than the band
        EXPECT_EQ(rulerBrightest(img, xOf(t), 10) > 60, whole) << t;           // whole ticks are 12 long
        EXPECT_EQ(rulerLabelAt(img, xOf(t)), whole) << t;
    }
    // Half ticks are fainter than whole ones.
    EXPECT_LT(rulerBrightest(img, xOf(3.5), 3), rulerBrightest(img, xOf(4), 3));
    // Played part: x(0) = 175 to the playhead at 400, white at 0.18.
    EXPECT_NEAR(qRed(img.pixel(300, 10)), 46, 2);
    EXPECT_NEAR(qRed(img.pixel(176, 10)), 46, 2);
    EXPECT_EQ(qRed(img.pixel(170, 10)), 0);
    EXPECT_EQ(qRed(img.pixel(402, 10)), 0);
    EXPECT_EQ(qRed(img.pixel(990, 3)), 0);   // 8.5 s lies beyond the edge

    struct End {
        double duration;
        double lastTick;
        bool lastWhole;
    };
    for (const End& e : {End{7.3, 7.0, true}, End{7.5, 7.5, false}, End{0, 0, true}}) {
        const QImage end = paintRuler(RulerPainter{0, e.duration, 100, 100});
        const auto x = [](double t) { return 100 + t * 100; };
        EXPECT_GT(rulerBrightest(end, x(e.lastTick), 3), 40) << e.duration;
        EXPECT_EQ(rulerBrightest(end, x(e.lastTick), 10) > 40, e.lastWhole) << e.duration;
        EXPECT_EQ(rulerBrightest(end, x(e.lastTick + 0.5), 3), 0) << e.duration;
        EXPECT_EQ(qRed(end.pixel(50, 10)), 0) << "nothing played at time 0";
        if (e.duration == 0) {
            EXPECT_TRUE(rulerLabelAt(end, x(0)));
            for (int c = 120; c < kRulerW; ++c)
                ASSERT_EQ(qRed(end.pixel(c, 16)), 0) << c;
        }
    }
}

// The whole ruler against stored pictures: 28 rows so the labels that hang below the
// ruler's 20 show whole (the screens let the lanes drawn later cover them).
TEST(ClipRuler, PicturesMatchTheStoredOnes)
{
    struct Shot {
        const char* name;
        RulerPainter ruler;
    };
    for (const Shot& s : {Shot{"ruler_t2.25_d10", {2.25, 10, 100, 400}}, Shot{"ruler_length0", {0, 0, 100, 400}},
                          Shot{"ruler_end7.3", {6, 7.3, 100, 400}}, Shot{"ruler_end7.5", {6, 7.5, 100, 400}}}) {
        QImage img(kRulerW, 28, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        s.ruler.paint(p, QRectF(0, 0, kRulerW, kRulerH));
        p.end();
        EXPECT_LT(testsupport::goldenImageDifference("tests/app/studio/golden", QString::fromLatin1(s.name), img), 0.5)
            << s.name;
    }
}

TEST(ClipRuler, RepaintsOnlyWhenSomethingChanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const RulerPainter base{1, 10, 63, 400};
    struct Case {
        RulerPainter next;
        bool repaint;
    };
    RulerPainter recoloured = base;
    recoloured.color = 0xFF00FF00u;
    for (const Case& c : {Case{base, false}, Case{{1.5, 10, 63, 400}, true}, Case{{1, 11, 63, 400}, true},
                          Case{{1, 10, 64, 400}, true}, Case{{1, 10, 63, 401}, true}, Case{{nan, 10, 63, 400}, true},
                          Case{recoloured, true}})
        EXPECT_EQ(c.next.shouldRepaint(base), c.repaint);
    const RulerPainter withNan{nan, 10, 63, 400};
    EXPECT_TRUE(withNan.shouldRepaint(withNan));
}
