// The collapsed waveform drawn on an offscreen picture and read back pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

#include "app/widgets/audio_editor_sheet/collapsed_waveform_painter.h"

namespace {

constexpr int kProbeW = 400;
constexpr int kProbeH = 100;

// 10 s at 40 px/s in a 400 x 100 view: one 40-pixel slot per peak, no cursor in view.
CollapsedWaveformPainter tenSeconds(std::vector<double> peaks)
{
    CollapsedWaveformPainter p;
    p.peaks = std::move(peaks);
    p.duration = 10;
    p.cursor = -100;
    p.accentColor = QColor(0, 255, 0);
    p.pixelsPerSecond = 40;
    p.viewWidth = kProbeW;
    return p;
}

QImage drawn(const CollapsedWaveformPainter& painter)
{
    QImage img(kProbeW, kProbeH, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    painter.paint(p, QSizeF(kProbeW, kProbeH));
    return img;
}

bool blackAt(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(0, 0, 0); }
int greenAt(const QImage& img, int x, int y) { return qGreen(img.pixel(x, y)); }
bool redAt(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120;
}

} // namespace

TEST(CollapsedWaveformPainter, NothingIsDrawnWithoutPeaksOrLength)
{
    CollapsedWaveformPainter empty = tenSeconds({});
    empty.cursor = 5;
    CollapsedWaveformPainter zero = tenSeconds(std::vector<double>(10, 1.0));
    zero.duration = 0;
    zero.cursor = 0;
    for (const auto* p : {&empty, &zero}) {
        const QImage img = drawn(*p);
        for (int y = 0; y < kProbeH; y += 3)
            for (int x = 0; x < kProbeW; x += 3)
                ASSERT_TRUE(blackAt(img, x, y)) << x << "," << y;
    }
}

TEST(CollapsedWaveformPainter, BarHeightsFollowThePeaksAndTheSelectionBrightensItsBars)
{
    std::vector<double> peaks(10, 1.0);
    peaks[3] = 0; // a silent slot still draws a bar 2 high
    CollapsedWaveformPainter p = tenSeconds(peaks);
    p.selectedStart = 5;
    p.selectedEnd = 10;
    const QImage img = drawn(p);

    // A full peak reaches 0.38 x H above and below the centre: 12..88 of 100.
    const int bar0 = 20;
    EXPECT_GT(greenAt(img, bar0, 14), 60);
    EXPECT_GT(greenAt(img, bar0, 86), 60);
    EXPECT_TRUE(blackAt(img, bar0, 10));
    EXPECT_TRUE(blackAt(img, bar0, 90));

    const int silent = 3 * 40 + 20;
    EXPECT_GT(greenAt(img, silent, 49), 60);
    EXPECT_TRUE(blackAt(img, silent, 46));
    EXPECT_TRUE(blackAt(img, silent, 53));

    // Outside the selected part bars are dimmed (alpha 100); inside they are the accent.
    const int inside = 7 * 40 + 20;
    EXPECT_GT(greenAt(img, inside, 30), 240);
    EXPECT_LT(greenAt(img, bar0, 30), 120);
}

TEST(CollapsedWaveformPainter, SeamsAreCulledTwoPixelsOutsideTheView)
{
    struct Case { double x; bool drawn; };
    for (const Case c : {Case{-1, true}, Case{-3, false}, Case{kProbeW + 1, true}, Case{kProbeW + 3, false}}) {
        CollapsedWaveformPainter p = tenSeconds(std::vector<double>(10, 0.3));
        p.seams = {c.x / p.pixelsPerSecond};
        const QImage img = drawn(p);
        // The top diamond reaches 5 px to each side of the seam at y = 6.
        const int probeX = c.x < 0 ? 1 : kProbeW - 2;
        EXPECT_EQ(redAt(img, probeX, 6), c.drawn) << "seam at x " << c.x;
    }
    CollapsedWaveformPainter mid = tenSeconds(std::vector<double>(10, 0.3));
    mid.seams = {5};
    const QImage img = drawn(mid);
    EXPECT_TRUE(redAt(img, 200, 2));  // the diamond on the top edge
    EXPECT_TRUE(redAt(img, 200, 50)); // the line over the full height
    EXPECT_TRUE(redAt(img, 200, 97)); // the diamond on the bottom edge
    EXPECT_GT(qRed(img.pixel(203, 30)), 0); // the glow beside the line
}

TEST(CollapsedWaveformPainter, TheCursorStaysDrawnUntilTenPixelsOutAndGrowsWhileDragged)
{
    CollapsedWaveformPainter p = tenSeconds(std::vector<double>(10, 0.2));
    p.cursor = 5;
    const QImage resting = drawn(p);
    EXPECT_EQ(resting.pixel(200, 50), qRgb(255, 255, 255));
    p.draggingCursor = true;
    const QImage dragged = drawn(p);
    // The dots grow from 4.5 to 6 across.
    EXPECT_LT(greenAt(resting, 204, 7), 200);
    EXPECT_GT(greenAt(dragged, 204, 7), 200);

    // Scrolled so no grid line falls on the left edge: a cursor 9 px outside still shows
    // its glow there; one 11 px outside is not drawn at all.
    p.draggingCursor = false;
    p.scrollOffset = 20;
    p.cursor = (20 - 9.0) / p.pixelsPerSecond;
    EXPECT_GT(qRed(drawn(p).pixel(0, 30)), 3);
    p.cursor = (20 - 11.0) / p.pixelsPerSecond;
    EXPECT_EQ(qRed(drawn(p).pixel(0, 30)), 0);
}

TEST(CollapsedWaveformPainter, RepaintsWhenAValueOrAListChanges)
{
    const CollapsedWaveformPainter a = tenSeconds(std::vector<double>(10, 0.5));
    CollapsedWaveformPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.peaks[0] = 0.9; // the same list, changed in place: not a new picture
    EXPECT_FALSE(b.shouldRepaint(a));
    b.listsVersion = a.listsVersion + 1;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.scrollOffset = 1;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.draggingCursor = true;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.pixelsPerSecond = 20; // zooming out at scroll 0 still repaints
    EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(CollapsedWaveformPainter, OnlyTheSlotsInViewAreDrawn)
{
    CollapsedWaveformPainter p = tenSeconds(std::vector<double>(5000, 0.5));
    p.pixelsPerSecond = 150; // 1500 px of audio, 0.3 px per slot
    p.scrollOffset = 600;
    const auto [first, last] = p.visibleSlots();
    EXPECT_EQ(first, 1999);
    EXPECT_EQ(last, 3335);
    EXPECT_DOUBLE_EQ(tenSeconds(std::vector<double>(10, 0.5)).gridStep(), 1);
    p.duration = 45;
    EXPECT_DOUBLE_EQ(p.gridStep(), 5);
    p.duration = 300;
    EXPECT_DOUBLE_EQ(p.gridStep(), 10);
}
