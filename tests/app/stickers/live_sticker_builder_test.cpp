// The text-sticker builder on the live road: the PNG is the canvas as drawn (its width
// follows the window within the ratio limits, the on-screen font limit included),
// checked against stored pictures for each effect on clear and solid canvases; an
// Arabic line keeps "left" at the left; an edited sticker keeps its id, place and size
// with the default timing; a failed capture and the cross write nothing and lose
// nothing; and the style panels' roundings and presets as the user drives them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <fstream>

#include "app/screens/sticker_text_builder/sticker_builder_canvas.h"
#include "app/screens/sticker_text_builder/sticker_builder_state.h"
#include "app/screens/sticker_text_builder/sticker_text_builder_page.h"
#include "app/screens/sticker_text_builder/sticker_text_painter.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/notice.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

using Road = StickerTextBuilderPage::Road;

// Checks the pictures the text-sticker builder makes, along two paths. Some tests open the page at
// a chosen drawn width, edit its text, run onDone and read the result and the PNG; others hand a
// builder state straight to the painter and examine the image. The pixel helpers measure where
// drawn text begins and how tall it is, so layout can be tested without exact pictures. Opening a
// page replaces the one before, so a reference from an earlier open must not be used again.
int liveOpaqueLeft(const QImage& img)
{
    // Columns form the outer loop, so the first hit is the leftmost one. Alpha of 128 or less
    // counts as clear, which leaves out faint smoothed edges.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qAlpha(img.pixel(x, y)) > 128)
                return x;
    // No pixel was opaque enough; callers must rule this out before treating the result as a
    // position.
    return -1;
}

// The tallest run of opaque rows: the drawn text's height in picture pixels.
int liveInkHeight(const QImage& img)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) {
                // The top is set once, at the first row with ink, while the bottom moves down with
                // each later one.
                if (top < 0)
                    top = y;
                bottom = y;
                // Leaves only the loop over x: one opaque pixel is enough for the row.
                break;
            }
    // Ink from row 10 to row 49 gives 40. Clear rows in between count too, and a picture without
    // ink gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

class LiveBuilder : public ::testing::Test {
protected:
    void SetUp() override { StickerBuilderSeams::reset(); }
    void TearDown() override
    {
        // The page goes first, so it is never alive while the seams are put back.
        page.reset();
        StickerBuilderSeams::reset();
    }
    // A page whose canvas is drawn `drawnWidth` pixels wide for its 800 x 300 canvas.
    StickerTextBuilderPage& open(std::optional<StickerItem> editing, int drawnWidth)
    {
        page = std::make_unique<StickerTextBuilderPage>(std::move(editing), nullptr, Road::live);
        page->show();
        StickerBuilderCanvas* c = page->canvasView();
        c->setMinimumSize(0, 0);
        // The margin is added on both sides, so 600 drawn pixels need a widget of 600 + 2 *
        // kMargin. The height of 2000 is ample, which leaves the width to decide the scale.
        c->setFixedSize(drawnWidth + 2 * StickerBuilderCanvas::kMargin, 2000);
        // The canvas takes its new size through the event loop, so the test waits until the drawn
        // width is within half a pixel of the one asked for.
        EXPECT_TRUE(waitUntil([&] { return std::abs(c->canvasRect().width() - drawnWidth) < 0.5; }));
        return *page;
    }
    QStringList pngs() const { return QDir(AppDirs::files() + QStringLiteral("/sticker_png")).entryList(QDir::Files); }

    testsupport::IsolatedHome home;
    std::unique_ptr<StickerTextBuilderPage> page;
};

TEST_F(LiveBuilder, ThePictureIsTheCanvasAsDrawnWithinTheRatioLimits)
{
    EXPECT_DOUBLE_EQ(StickerTextBuilderPage::captureRatio(800, 600), 800.0 / 600);
    EXPECT_DOUBLE_EQ(StickerTextBuilderPage::captureRatio(800, 150), 4.0);
    EXPECT_DOUBLE_EQ(StickerTextBuilderPage::captureRatio(800, 4000), 0.5);
    const struct {
        int drawn;
        int pngWidth;
    } cases[] = {{600, 800}, {150, 600}};
    // Drawn 600 wide, the ratio of 4/3 gives the full 800 pixels. Drawn 150 wide, the limit of 4
    // gives only 600, so the picture is smaller than the canvas.
    for (const auto& c : cases) {
        StickerTextBuilderPage& p = open(std::nullopt, c.drawn);
        p.setText(QStringLiteral("Live"));
        run(p.onDone());
        ASSERT_TRUE(p.finished() && p.result() && p.result()->pngPath) << c.drawn;
        const QImage png(*p.result()->pngPath);
        EXPECT_EQ(png.width(), c.pngWidth) << c.drawn;
        // The canvas shape is kept: 300 rows for 800 columns and 225 for 600, with one row allowed
        // for rounding.
        EXPECT_NEAR(png.height(), c.pngWidth * 300 / 800, 1) << c.drawn;
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
    }

    // Font 200 on a 500-wide canvas drawn 1000 wide: 200 screen pixels at most, so the
    // picture's text is smaller than 200 canvas pixels.
    StickerItem big;
    big.id = QStringLiteral("big");
    big.text = QStringLiteral("H");
    big.fontSize = 200;
    big.stickerCanvasW = 500;
    big.stickerCanvasH = 500;
    StickerBuilderState st = StickerBuilderState::from(big);
    // The canvas is drawn at twice its size, where font 200 would need 400 screen pixels. Held at
    // 200 and captured at ratio 0.5, the text comes out at about 100 picture pixels.
    const QImage drawnBig = StickerTextPainter::renderAsDrawn(st, QSizeF(1000, 1000), 0.5);
    ASSERT_EQ(drawnBig.width(), 500);
    const QImage canvasSize = StickerTextPainter::render(st);
    // The expected proportion is about one half; 0.7 leaves room for rounding while still failing
    // if the limit were not applied.
    EXPECT_LT(liveInkHeight(drawnBig), liveInkHeight(canvasSize) * 0.7);
    // An empty picture has height 0 and would pass the check above.
    EXPECT_GT(liveInkHeight(drawnBig), 0);
}

TEST_F(LiveBuilder, EachEffectMatchesItsStoredPicture)
{
    // A picture's name and the change that turns the common state into that look; the name is also
    // part of the stored file's name.
    struct Look {
        const char* name;
        std::function<void(StickerBuilderState&)> set;
    };
    const Look looks[] = {
        {"plain", [](StickerBuilderState&) {}},
        {"outline", [](StickerBuilderState& s) { s.outlineEnabled = true; s.outlineWidth = 4; }},
        {"shadow", [](StickerBuilderState& s) { s.shadowEnabled = true; s.shadowOffsetX = 6; s.shadowOffsetY = 6; s.shadowBlur = 6; s.shadowColor = 0xFF000000u; }},
        {"depth12", [](StickerBuilderState& s) { s.is3D = true; s.threeDDepth = 12; s.threeDColor = 0xFF2040A0u; }},
        {"gradient", [](StickerBuilderState& s) { s.gradientEnabled = true; }},
        {"textbox", [](StickerBuilderState& s) { s.bgEnabled = true; s.bgColor = 0xFF204020u; s.bgPadding = 12; s.bgRadius = 8; }},
    };
    const bool update = qEnvironmentVariableIsSet("TARNWICK_UPDATE_GOLDEN");
    // Six looks on two canvases make twelve stored pictures.
    for (bool solid : {false, true}) {
        for (const Look& look : looks) {
            StickerBuilderState st;
            st.fontFamily = QStringLiteral("Roboto");
            st.fontSize = 96;
            st.text = QStringLiteral("Vote 24");
            st.textColor = 0xFFFFC107u; // seen on both canvases
            if (solid)
                st.setCanvasMode(StickerBuilderState::CanvasMode::solid);
            look.set(st);
            // 600 x 225 at ratio 4/3 gives 800 x 300. Both pictures are brought to the same
            // format, so their pixels compare like for like.
            const QImage got = StickerTextPainter::renderAsDrawn(st, QSizeF(600, 225), 800.0 / 600)
                                   .convertToFormat(QImage::Format_ARGB32);
            const QString name = QStringLiteral("%1_%2.png").arg(QString::fromLatin1(look.name), solid ? "solid" : "clear");
            // The stored pictures; TARNWICK_UPDATE_GOLDEN=1 writes them anew.
            const QString path = QString::fromStdString((testsupport::sourceDir() / "tests/fixtures/stickers/golden").string()) + u'/' + name;
            // In this mode the picture is saved and then read back as the expected one, so the
            // comparison below is with itself and proves nothing about earlier pictures.
            if (update)
                got.save(path);
            const QImage want = QImage(path).convertToFormat(QImage::Format_ARGB32);
            // A missing or unreadable file loads as a null image, so this stops the test before
            // any pixel is read.
            ASSERT_FALSE(want.isNull()) << name.toStdString();
            ASSERT_EQ(got.size(), want.size()) << name.toStdString();
            ASSERT_EQ(got.size(), QSize(800, 300));
            int off = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                    // A difference of up to 24 in a channel is accepted, which absorbs small
                    // changes in edge smoothing. A pixel counts once, however many of its channels
                    // differ.
                    if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 || std::abs(qBlue(a) - qBlue(b)) > 24
                        || std::abs(qAlpha(a) - qAlpha(b)) > 24)
                        ++off;
                }
            // 800 * 300 / 500 is 480, so fewer than 480 pixels, 0.2 percent of the picture, may
            // differ.
            EXPECT_LT(off, got.width() * got.height() / 500) << name.toStdString() << ": " << off << " pixels differ";
            // Nothing painted in the corners: clear on a clear canvas, the colour on a solid one.
            EXPECT_EQ(qAlpha(got.pixel(2, 2)), solid ? 255 : 0) << name.toStdString();
            EXPECT_EQ(qAlpha(got.pixel(797, 297)), solid ? 255 : 0) << name.toStdString();
        }
    }
}

TEST_F(LiveBuilder, ArabicRunsRightToLeftWithLeftAtTheLeft)
{
    StickerBuilderState st;
    st.fontFamily = QStringLiteral("Noto Sans Arabic");
    st.textAlign = QStringLiteral("left");
    st.fontSize = 72;
    st.text = QString::fromUtf8("مرحبا بكم");
    const QImage img = StickerTextPainter::renderAsDrawn(st, QSizeF(600, 225), 800.0 / 600);
    const int left = liveOpaqueLeft(img);
    // Rules out -1, which would pass the next check although nothing was drawn.
    ASSERT_GE(left, 0);
    // 160 is the first fifth of the 800-pixel picture.
    EXPECT_LT(left, 160) << "at the left of the field, not its right";
    st.textAlign = QStringLiteral("right");
    // The same text must start more than 100 pixels further right, so the alignment really moves
    // it and right-to-left text does not swap the two sides.
    EXPECT_GT(liveOpaqueLeft(StickerTextPainter::renderAsDrawn(st, QSizeF(600, 225), 800.0 / 600)), left + 100);
}

TEST_F(LiveBuilder, AnEditedStickerKeepsIdPlaceAndSizeWithTheDefaultTiming)
{
    StickerItem old;
    old.id = QStringLiteral("777");
    old.text = QStringLiteral("Old");
    old.posX = 0.3;
    old.posY = 0.8;
    old.scale = 0.45;
    // This and the following fields are given values unlike the defaults, so a value carried over
    // from the old sticker would show in the checks below.
    old.displayMode = QStringLiteral("loop");
    old.inDelay = 2;
    old.stayTime = 4;
    old.repeatTime = 9;
    old.inAnimation = QStringLiteral("fadeIn");
    old.outAnimDuration = 1.5;
    StickerTextBuilderPage& p = open(old, 600);
    p.setText(QStringLiteral("New"));
    run(p.onDone());
    ASSERT_TRUE(p.result());
    const StickerItem s = *p.result();
    EXPECT_EQ(s.id, "777");
    EXPECT_EQ(s.text, "New");
    // Compared exactly, since these values are meant to pass through unchanged and not to be
    // computed again.
    EXPECT_EQ(std::tuple(s.posX, s.posY, s.scale), std::tuple(0.3, 0.8, 0.45));
    // The display mode is compared with a newly made item, so the test follows that default; the
    // times are pinned as numbers.
    const StickerItem fresh;
    EXPECT_EQ(std::tuple(s.displayMode, s.inDelay, s.stayTime, s.repeatTime), std::tuple(fresh.displayMode, 0.0, 3.0, 5.0));
    EXPECT_EQ(std::tuple(s.inAnimation, s.outAnimation, s.inAnimDuration, s.outAnimDuration),
              std::tuple(QStringLiteral("none"), QStringLiteral("none"), 0.5, 0.5));
    // The file name carries the kept id, which ties the new picture to the edited sticker.
    EXPECT_TRUE(s.pngPath && s.pngPath->contains(QStringLiteral("sticker_777_")));
}

TEST_F(LiveBuilder, AFailedCaptureKeepsThePageAndTheCrossWritesNothing)
{
    StickerItem old;
    old.id = QStringLiteral("9");
    old.text = QStringLiteral("Kept");
    StickerTextBuilderPage& p = open(old, 600);
    p.setText(QStringLiteral("Changed"));
    p.canvasView()->hide(); // not on screen: nothing to capture
    run(p.onDone());
    // The page must stay open after a failed capture, so that the user can try again.
    EXPECT_FALSE(p.finished());
    // The notice may be attached to the window or to the page itself; either is accepted.
    ASSERT_TRUE(Notice::current(p.window()) || Notice::current(&p));
    EXPECT_EQ(p.state().text, "Changed") << "the work stays";
    EXPECT_TRUE(pngs().isEmpty());

    // With the canvas back on screen a capture could succeed, so the missing PNG below is due to
    // the way the page was closed.
    p.canvasView()->show();
    p.closeWithoutResult();
    EXPECT_TRUE(p.finished());
    EXPECT_FALSE(p.result()) << "the cross keeps the edited sticker as it was";
    EXPECT_TRUE(pngs().isEmpty());
}

TEST_F(LiveBuilder, PanelRoundingsAndPresets)
{
    StickerTextBuilderPage& p = open(std::nullopt, 600);
    // A reference to the page's own state, so the changes below reach the panels without going
    // through their controls.
    StickerBuilderState& st = p.state();
    st.setLetterSpacing(3.14);
    EXPECT_DOUBLE_EQ(st.letterSpacing, 3.1);
    st.setOutlineWidth(2.26);
    EXPECT_DOUBLE_EQ(st.outlineWidth, 2.3);
    st.setFontSize(47.6);
    p.setActiveTab(StickerTextBuilderPage::fontTab);
    auto* size = p.findChild<QWidget*>(QStringLiteral("builderSlider_Size"));
    ASSERT_TRUE(size);
    // Only the label rounds: the state keeps 47.6 while the slider's text shows 48.
    EXPECT_EQ(st.fontSize, 47.6);
    EXPECT_EQ(size->findChild<QLabel*>(QStringLiteral("value"))->text(), "48");

    st.applyPreset(StickerBuilderState::Preset::neon);
    st.applyPreset(StickerBuilderState::Preset::outlined);
    // The colour checked is the one Neon set; Outlined, applied after it, must not reset it.
    EXPECT_EQ(st.shadowColor, 0xFF00FFFFu) << "Outlined leaves the shadow colour it does not use";

    st.setCanvasMode(StickerBuilderState::CanvasMode::solid);
    st.canvasBgColor = 0xFF334455u;
    // Turning the canvas off must keep the chosen colour, because the next call relies on it.
    st.setCanvasMode(StickerBuilderState::CanvasMode::none);
    st.setCanvasMode(StickerBuilderState::CanvasMode::solid);
    EXPECT_EQ(st.canvasBgColor, 0xFF334455u) << "None then Solid brings the colour back";

    // Set before the tab is opened, so that the panel is built with the gradient chips in it.
    st.gradientEnabled = true;
    p.setActiveTab(StickerTextBuilderPage::colorTab);
    ASSERT_TRUE(waitUntil([&] { return p.findChild<QPushButton*>(QStringLiteral("builderGradientChip_3")) != nullptr; }));
    p.findChild<QPushButton*>(QStringLiteral("builderGradientChip_3"))->click();
    // The chip is looked up again on each try, because the panel may be rebuilt after a click and
    // an older pointer would then be left dangling.
    ASSERT_TRUE(waitUntil([&] {
        auto* chip = p.findChild<QPushButton*>(QStringLiteral("builderGradientChip_3"));
        return chip && chip->property("active").toBool() && chip->isVisible();
    }));
    // Swapping changes the order of the two colours, so they no longer equal the preset and its
    // chip must lose the active mark.
    p.findChild<QPushButton*>(QStringLiteral("builderSwap"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* chip = p.findChild<QPushButton*>(QStringLiteral("builderGradientChip_3"));
        return chip && chip->isVisible() && !chip->property("active").toBool();
    })) << "swapped colours are no longer preset 3";
}

} // namespace
