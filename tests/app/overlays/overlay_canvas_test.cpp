// The preview overlay: bar periods and travel, the stamp's entries, turns and drag
// limits, the logo handle, and widths that match the pictures the export draws.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/config/reseller_registry.h"
#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/screens/editor_screen/logo_overlay_canvas.h"
#include "app/models/global_logo_state.h"
#include "app/services/text_renderer.h"
#include "app/services/timestamp_renderer.h"
#include "support/event_wait.h"
#include "support/run_task.h"

namespace {

using testsupport::run;
using testsupport::spin;

// Fonts are named outright so that text widths do not hang on the project's defaults. There are no
// steps; what a step would show is set through the flags in the rig's inputs.
ProjectModel overlayProject()
{
    ProjectModel p(QStringLiteral("p"), QStringLiteral("p"), {}, {}, {}, 45, true);
    p.scrollFontFamily = QStringLiteral("Noto Sans");
    p.exclusiveFontFamily = QStringLiteral("Noto Sans");
    p.timestampFontFamily = QStringLiteral("Noto Sans");
    return p;
}

// An overlay of 640 x 360 over a 1280 x 720 template (k = 0.5).
struct OverlayRig {
    QWidget host;
    // Owned by the host widget, which deletes it as its child.
    LogoOverlayCanvas* overlay = new LogoOverlayCanvas(&host);
    ProjectModel project = overlayProject();
    LogoOverlayCanvas::Inputs in;

    OverlayRig()
    {
        host.resize(640, 360);
        overlay->resize(640, 360);
        // The overlay gets a pointer to the project, so some tests change the project and query
        // the overlay without calling apply() again. Changes to the inputs themselves, or to a
        // running animation, are followed by apply().
        in.project = &project;
        in.templateWidth = 1280;
        in.templateHeight = 720;
        in.tickerOnStep = in.bandOnStep = in.timestampOnStep = true;
    }
    void apply() { overlay->setInputs(in); }
};

} // namespace

TEST(LogoOverlay, TickerPeriodFollowsSpeedAndLengthAndKeepsItsPhase)
{
    OverlayRig rig;
    rig.project.scrollText = QStringLiteral("Breaking news from the council");
    rig.project.scrollSpeed = 600;
    rig.apply();
    EXPECT_DOUBLE_EQ(rig.overlay->k(), 0.5);
    ASSERT_TRUE(rig.overlay->tickerAnimated());
    // The text travels the overlay's width plus its own length. Speed is in template pixels per
    // second, so it is scaled by k: 600 gives 300 screen pixels per second. A 260 pixel text would
    // take (640 + 260) / 300 = 3 s. The result is held between 2 and 300 s.
    const double expected = std::clamp((640 + rig.overlay->tickerLength()) / (0.5 * 600), 2.0, 300.0);
    EXPECT_NEAR(rig.overlay->tickerPeriodSec(), expected, 1e-9);

    spin(200); // let it run a little
    const double phase = rig.overlay->tickerPhase();
    // Going from 600 to 599 alters a 3 s period by about 0.005 s, far below the limit, so the old
    // period is still expected.
    rig.project.scrollSpeed = 599; // a change under 0.3 s leaves the running bar alone
    rig.apply();
    EXPECT_NEAR(rig.overlay->tickerPeriodSec(), expected, 1e-9);
    rig.project.scrollSpeed = 60; // a big change keeps the phase
    rig.apply();
    EXPECT_NEAR(rig.overlay->tickerPeriodSec(), std::clamp((640 + rig.overlay->tickerLength()) / 30.0, 2.0, 300.0), 1e-9);
    // The phase was read before both updates, so the tolerance covers the time that passed
    // between. A restart at 0 would make the text jump on screen.
    EXPECT_NEAR(rig.overlay->tickerPhase(), phase, 0.05);

    rig.project.scrollText.reset(); // emptied: the animation goes; typed again: a new one at 0
    rig.apply();
    EXPECT_FALSE(rig.overlay->tickerAnimated());
    rig.project.scrollText = QStringLiteral("Again");
    rig.apply();
    EXPECT_TRUE(rig.overlay->tickerAnimated());
    EXPECT_LT(rig.overlay->tickerPhase(), 0.01);
}

TEST(LogoOverlay, BarsTravelByDirectionAndScript)
{
    struct Case {
        const char* text;
        const char* direction;
        bool leftToRight;
    };
    // "auto" goes by the script: Arabic moves left to right, Latin right to left. A named
    // direction overrides that and means the movement, not the reading order, so Hebrew with "rtl"
    // moves right to left.
    const Case cases[] = {
        {"عاجل", "auto", true}, {"Breaking", "auto", false}, {"Breaking", "ltr", true}, {"עברית", "rtl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProjectModel p = overlayProject();
        p.scrollText = QString::fromUtf8(c.text);
        p.scrollDirection = QString::fromLatin1(c.direction);
        EXPECT_EQ(p.scrollMovesLeftToRight(), c.leftToRight);
    }
    using Motion = LogoOverlayCanvas::BarMotion;
    // The content enters fully from one edge and leaves fully past the other.
    EXPECT_DOUBLE_EQ(Motion::xAt(0, 640, 500, false), 640);
    // A 500 pixel text in a 640 pixel bar runs from 640 to -500, a path of 1140 pixels, which is
    // the same width plus length that sets the period. The other direction swaps the two ends.
    EXPECT_DOUBLE_EQ(Motion::xAt(1, 640, 500, false), -500);
    EXPECT_DOUBLE_EQ(Motion::xAt(0, 640, 500, true), -500);
    EXPECT_DOUBLE_EQ(Motion::xAt(1, 640, 500, true), 640);
}

TEST(LogoOverlay, TheBandSitsByItsStoredOrCentredPosition)
{
    OverlayRig rig;
    rig.project.exclusiveText = QStringLiteral("Exclusive");
    rig.project.exclusiveFontSize = 20;
    rig.apply();
    // Never placed: centred, 344 template pixels above the bottom → 172 on screen.
    const QRectF bar = rig.overlay->bandBar();
    EXPECT_DOUBLE_EQ(bar.height(), 16);
    EXPECT_DOUBLE_EQ(360 - bar.bottom(), 172);
    rig.project.scrollText = QStringLiteral("t");
    rig.project.scrollHeight = 45;
    rig.project.scrollPosY = 100;
    // Template measures are halved on screen: 100 above the bottom becomes 50, and a height of 45
    // becomes 22.5. No apply() comes before this, so the bar is worked out from the project's
    // present values.
    EXPECT_DOUBLE_EQ(rig.overlay->tickerBar().bottom(), 360 - 50);
    EXPECT_DOUBLE_EQ(rig.overlay->tickerBar().height(), 22.5);
}

TEST(LogoOverlay, StampEntriesTurnByTheWallClock)
{
    OverlayRig rig;
    rig.project.timestampEnabled = true;
    rig.project.timestampType = QStringLiteral("all");
    rig.project.timestampAlternateSec = 0; // 3 s
    rig.project.timestampTimeFormat = QStringLiteral("HH:mm");
    rig.project.timestampDateFormat = QStringLiteral("dd/MM/yyyy");
    // A fixed custom moment still turns by the wall clock.
    rig.project.timestampSource = QStringLiteral("custom");
    // Built in local time, so 10:15 is expected in whichever time zone the test runs.
    rig.project.timestampCustomEpochMs = QDateTime(QDate(2024, 3, 5), QTime(10, 15)).toMSecsSinceEpoch();
    rig.apply();
    EXPECT_TRUE(rig.overlay->clockRunning());
    // The long long factor keeps 3,000,000,000 from overflowing a 32-bit int. The period number is
    // 1,000,000, which is even, so the first of the two entries shows; 3000 ms later it is odd and
    // the date shows, and after 6000 ms the time is back.
    const qint64 t0 = 3000 * 1000000LL; // a multiple of the period
    EXPECT_EQ(rig.overlay->stampEntries(t0), QStringList({QStringLiteral("10:15"), QStringLiteral("05/03/2024")}));
    EXPECT_EQ(rig.overlay->stampShown(t0), QStringLiteral("10:15"));
    EXPECT_EQ(rig.overlay->stampShown(t0 + 3000), QStringLiteral("05/03/2024"));
    EXPECT_EQ(rig.overlay->stampShown(t0 + 6000), QStringLiteral("10:15"));
    rig.project.timestampType = QStringLiteral("custom");
    // No custom text has been set, so the placeholder "Text" is the single entry.
    EXPECT_EQ(rig.overlay->stampEntries(t0), QStringList({QStringLiteral("Text")}));
    // The stamp is still enabled in the project; being off on this step is enough to stop the
    // clock.
    rig.in.timestampOnStep = false;
    rig.apply();
    EXPECT_FALSE(rig.overlay->clockRunning());
}

TEST(LogoOverlay, AStampDraggedPastTheRightEdgeStopsAt098)
{
    OverlayRig rig;
    rig.project.timestampEnabled = true;
    rig.in.timestampEditing = true;
    std::vector<std::pair<double, double>> moves, drops;
    rig.in.onTimestampMove = [&](double x, double y) { moves.emplace_back(x, y); };
    rig.in.onTimestampDrop = [&](double x, double y) { drops.emplace_back(x, y); };
    rig.apply();
    // The offset is far larger than the overlay in both directions. Positions are fractions of its
    // size, and each axis is limited by itself: x stops at 0.98 and y at 0.02.
    rig.overlay->stampMove(QPointF(5000, -5000));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_DOUBLE_EQ(moves[0].first, 0.98);
    EXPECT_DOUBLE_EQ(moves[0].second, 0.02);
    // The release reports the limited position from the last move, not the raw offset.
    rig.overlay->stampRelease();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_DOUBLE_EQ(drops[0].first, 0.98);
    // Outside the panel the stamp takes no drags.
    rig.in.timestampEditing = false;
    rig.apply();
    rig.overlay->stampMove(QPointF(-100, 0));
    EXPECT_EQ(moves.size(), 1u);
}

TEST(LogoOverlay, TheLogoIsTappedOutsideEditingAndDraggedWithinItsMargins)
{
    GlobalLogoState& logo = GlobalLogoState::instance();
    // The logo state is shared by the whole process, so it is cleared first in case an earlier
    // test left a logo behind.
    logo.resetInMemory();
    logo.logoPath = QStringLiteral("/nowhere/logo.png");
    OverlayRig rig;
    rig.in.showLogo = true;
    int taps = 0;
    std::vector<std::pair<double, double>> drags, drops;
    rig.in.onLogoTap = [&] { ++taps; };
    rig.in.onLogoDrag = [&](double x, double y) { drags.emplace_back(x, y); };
    rig.in.onLogoDrop = [&](double x, double y) { drops.emplace_back(x, y); };
    rig.apply();
    rig.overlay->logoPress();
    // The argument tells whether the press turned into a drag. Without one, outside editing, the
    // release counts as a tap and no drop is reported.
    rig.overlay->logoRelease(false);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(drops.empty());

    rig.in.logoEditing = true;
    rig.apply();
    rig.overlay->logoPress();
    rig.overlay->logoMove(QPointF(10000, 0));
    rig.overlay->logoRelease(true);
    // Where the whole logo has to stay inside, its centre stops half a logo width from the edge:
    // 0.15 / 2 = 0.075, so at 0.925.
    ASSERT_EQ(drops.size(), 1u);
    // Other editions stop at 0.98; the brand edition keeps the whole logo inside (scale 0.15).
    EXPECT_DOUBLE_EQ(drops[0].first, ResellerRegistry::isBrisquel() ? 1 - 0.075 : 0.98);
    // Still 1: a drag that ends while editing is a drop and must not open the logo as a tap would.
    EXPECT_EQ(taps, 1);
    logo.resetInMemory();
}

// While the logo is edited the overlay draws the picture in its own shape: a logo twice
// as wide as high (its stored shape 2) at 15 % of the canvas width.
TEST(LogoOverlay, TheEditedLogoKeepsItsShape)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide_logo.png"));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(path));
    GlobalLogoState& logo = GlobalLogoState::instance();
    logo.resetInMemory();
    logo.logoPath = path;
    logo.logoIsImage = true;
    // Set by hand to match the 200 x 100 picture, because the state is filled directly here and
    // not by the logo panel.
    logo.logoAspectRatio = 2.0;
    OverlayRig rig;
    rig.in.showLogo = true;
    rig.in.logoEditing = true;
    // With the other layers off, every blue pixel found below must belong to the logo.
    rig.in.tickerOnStep = rig.in.bandOnStep = rig.in.timestampOnStep = false;
    rig.apply();
    QImage drawn(640, 360, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&drawn);
        rig.overlay->paintFrame(painter, 0);
    }
    // Grows into the smallest rectangle around all clearly blue pixels. The colour limits leave
    // out faint, blended edge pixels, which is one reason the size checks allow a small
    // difference.
    QRect blue;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (const QRgb c = drawn.pixel(x, y); qBlue(c) > 200 && qRed(c) < 40 && qGreen(c) < 40)
                blue |= QRect(x, y, 1, 1);
    // Must stop the test here: an empty rectangle has height 0, and the shape check below divides
    // by it.
    ASSERT_FALSE(blue.isEmpty()) << "the logo was not drawn";
    // 15 % of 640 is 96 pixels, so with shape 2 the height should be close to 48.
    EXPECT_NEAR(blue.width(), 640 * 0.15, 2);
    EXPECT_NEAR(double(blue.width()) / blue.height(), 2.0, 0.1) << blue.width() << " x " << blue.height();
    logo.resetInMemory();
}

// The overlay's text widths, back in template pixels, match the export's pictures.
TEST(LogoOverlay, WidthsMatchTheExportPicturesInThreeScripts)
{
    struct Case {
        const char* family;
        const char* text;
    };
    const Case cases[] = {
        {"Noto Sans", "Breaking: council votes on the new budget"},
        {"Noto Naskh Arabic", "عاجل: المجلس يصوت على الميزانية الجديدة"},
        {"Noto Sans Devanagari", "ताज़ा ख़बर: परिषद ने नए बजट पर मतदान किया"},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        OverlayRig rig;
        rig.project.scrollFontFamily = QString::fromUtf8(c.family);
        rig.project.scrollText = QString::fromUtf8(c.text);
        rig.project.scrollFontSize = 40;
        rig.project.scrollBold = false;
        // Ticker and stamp share font and text, so each script is checked through both renderers.
        rig.project.timestampFontFamily = rig.project.scrollFontFamily;
        rig.project.timestampType = QStringLiteral("custom");
        rig.project.timestampCustomText = rig.project.scrollText.value();
        rig.project.timestampEnabled = true;
        rig.apply();
        const double k = rig.overlay->k();

        // The strip renderer takes a style and not the project, so each value that affects the
        // width has to be repeated here; a difference would make the widths disagree for no real
        // reason.
        ScrollTextStyle style;
        style.fontFamily = rig.project.scrollFontFamily;
        style.fontSize = rig.project.scrollFontSize;
        style.bold = false;
        style.stripHeight = rig.project.scrollHeight;
        style.text = *rig.project.scrollText;
        const QImage strip = TextRenderer::renderScrollImage(style);
        // The strip pads the text by half the font size and 4 pixels on each side.
        EXPECT_NEAR(rig.overlay->tickerLength() / k, strip.width() - style.fontSize - 8, 1.0);

        // The picture and the box below read the clock separately. That does no harm because the
        // stamp shows custom text, which stays the same whatever the time.
        const auto segments = run(TimestampRenderer::buildSegments(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("ts"),
                                                                   folder.path(), rig.project, 0, 1.0, 1.0));
        ASSERT_FALSE(segments.isEmpty());
        const QImage stamp(segments.front().pngPath);
        const QRectF box = rig.overlay->stampBox(QDateTime::currentMSecsSinceEpoch());
        // Both sides are now in template pixels; one pixel is allowed for rounding to whole image
        // sizes.
        EXPECT_NEAR(box.width() / k, stamp.width(), 1.0);
        EXPECT_NEAR(box.height() / k, stamp.height(), 1.0);
    }
}
