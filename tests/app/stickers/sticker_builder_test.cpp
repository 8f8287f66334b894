// The text-sticker builder: the picture it writes (exact canvas size, transparent or
// opaque background, right-to-left text kept where "left" puts it), "Done" on blank
// text and on a picture that cannot be written, what an edited sticker keeps, the
// panels' presets and roundings, and the default font saved from the font picker.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <fstream>

#include "app/models/project_defaults_service.h"
#include "app/screens/sticker_text_builder/sticker_builder_state.h"
#include "app/screens/sticker_text_builder/sticker_text_builder_page.h"
#include "app/screens/sticker_text_builder/sticker_text_painter.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/notice.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Opaque pixels of a column range, to see where the text was drawn.
int firstOpaqueColumn(const QImage& img)
{
    // The outer loop runs over columns, so the first hit is the leftmost one whatever its row. The
    // threshold of 128 passes over faint antialiased edges.
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qAlpha(img.pixel(x, y)) > 128)
                return x;
    // No column qualified, which is why callers check for at least 0 before they trust the
    // position.
    return -1;
}

// The tests work on two levels: some use the builder state and the painter directly, without a
// window, and others open a page, call its coroutines and look at its result and the files under
// an isolated home. Seams stand in for dialogs and are shared by the process, so they are reset
// before and after a test.
class Builder : public ::testing::Test {
protected:
    void SetUp() override { StickerBuilderSeams::reset(); }
    void TearDown() override
    {
        // The page goes first, while the seams and folders it was opened with are still in place.
        page.reset();
        StickerBuilderSeams::reset();
        ProjectDefaultsService::setDataFolderForTesting(QString());
    }
    StickerTextBuilderPage& open(std::optional<StickerItem> editing = std::nullopt)
    {
        // Assigning destroys the page of an earlier open(), so a reference from that call must not
        // be used afterwards.
        page = std::make_unique<StickerTextBuilderPage>(std::move(editing));
        page->resize(1200, 700);
        return *page;
    }
    // Declared before the page and therefore destroyed after it.
    testsupport::IsolatedHome home;
    std::unique_ptr<StickerTextBuilderPage> page;
};

TEST_F(Builder, TransparentCanvasWritesExactlyTheCanvasWithClearCorners)
{
    StickerTextBuilderPage& p = open();
    p.setText(QStringLiteral("  Breaking\n"));
    p.show();
    run(p.onDone());
    ASSERT_TRUE(p.finished());
    const std::optional<StickerItem> s = p.result();
    ASSERT_TRUE(s && s->pngPath);
    // The blanks in front and the line break behind are trimmed from the stored text.
    EXPECT_EQ(s->text, QStringLiteral("Breaking"));
    EXPECT_EQ(s->canvasBgColor, 0u);
    // The expected name takes its third part from the name itself: for "sticker_42_77" the section
    // from index 2 is "77". This pins the prefix, the id and the extension, and leaves the last
    // part open.
    EXPECT_EQ(QFileInfo(*s->pngPath).fileName(),
              QStringLiteral("sticker_%1_%2").arg(s->id, QFileInfo(*s->pngPath).baseName().section(QLatin1Char('_'), 2)) + QStringLiteral(".png"));
    EXPECT_TRUE(s->pngPath->startsWith(AppDirs::files() + QStringLiteral("/sticker_png/")));
    const QImage png(*s->pngPath);
    // The page is 1200 by 700, so this size shows that the picture follows the canvas and not the
    // window.
    ASSERT_EQ(png.size(), QSize(800, 300));
    EXPECT_TRUE(png.hasAlphaChannel());
    for (QPoint corner : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 299), QPoint(799, 299), QPoint(20, 150)})
        EXPECT_EQ(qAlpha(png.pixel(corner)), 0) << corner.x() << "," << corner.y(); // no checkerboard, hint or badge
    EXPECT_GE(firstOpaqueColumn(png), 0); // the text is there
}

TEST_F(Builder, SolidAndGradientBackgroundsAreOpaque)
{
    for (auto mode : {StickerBuilderState::CanvasMode::solid, StickerBuilderState::CanvasMode::gradient}) {
        StickerBuilderState st;
        st.text = QStringLiteral("A");
        // No colour is set here, so choosing the mode has to supply an opaque one by itself.
        st.setCanvasMode(mode);
        const QImage img = StickerTextPainter::render(st);
        ASSERT_EQ(img.size(), QSize(800, 300));
        for (QPoint corner : {QPoint(0, 0), QPoint(799, 299)})
            EXPECT_EQ(qAlpha(img.pixel(corner)), 255);
    }
    StickerBuilderState gradient;
    // The text stays unset, so no glyph is expected over the sampled column.
    gradient.setCanvasMode(StickerBuilderState::CanvasMode::gradient);
    const QImage img = StickerTextPainter::render(gradient);
    EXPECT_EQ(img.pixelColor(400, 0).rgb(), QColor(0xFF1A237Eu).rgb()); // first use: dark blue to black, top down
    // Blue starts at 126 and falls over 300 rows, so the last row is close to 0 but need not reach
    // it exactly.
    EXPECT_LT(img.pixelColor(400, 299).blue(), 8);
}

TEST_F(Builder, HebrewTurnsTheFieldRightToLeftWhileLeftStaysLeft)
{
    StickerBuilderState st;
    st.textAlign = QStringLiteral("left");
    // One letter at this size is narrow against 800 px, so its first column clearly tells the left
    // side from the right.
    st.fontSize = 60;
    st.text = QString::fromUtf8("ש");
    QImage img(800, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill the column scan could hit garbage.
    img.fill(Qt::transparent);
    QPainter painter(&img);
    const StickerTextPainter::Drawn drawn = StickerTextPainter::paint(painter, st, QSizeF(800, 300), 1.0);
    // An image takes one active painter at a time, so this one must end before another is opened
    // on it below.
    painter.end();
    EXPECT_TRUE(drawn.rightToLeft);
    const int left = firstOpaqueColumn(img);
    EXPECT_GE(left, 0);
    // If "left" were taken as the starting side of right-to-left text, the letter would sit near
    // column 799.
    EXPECT_LT(left, 100); // at the left edge of the field, not at its right
    st.text = QStringLiteral("abc");
    // This draws over the Hebrew letter without clearing, which is fine because just the reported
    // direction is checked.
    QPainter again(&img);
    EXPECT_FALSE(StickerTextPainter::paint(again, st, QSizeF(800, 300), 1.0).rightToLeft);
}

TEST_F(Builder, BlankDoneAnswersNothingAndAFailedPictureKeepsThePageOpen)
{
    StickerTextBuilderPage& blank = open();
    blank.setText(QStringLiteral("  \n "));
    run(blank.onDone());
    // Finished without a result is how blank text differs from a failed save, where the page is
    // not finished.
    EXPECT_TRUE(blank.finished());
    EXPECT_FALSE(blank.result());

    // A file where the picture folder should be: the picture cannot be written.
    QDir().mkpath(AppDirs::files());
    // The parent folder is made first because a stream does not create folders. The plain file
    // then occupies the name the picture folder needs.
    std::ofstream((AppDirs::files() + QStringLiteral("/sticker_png")).toStdString()) << "x";
    // This destroys the page behind the earlier reference.
    StickerTextBuilderPage& p = open();
    p.setText(QStringLiteral("Hello"));
    p.show();
    run(p.onDone());
    // Staying open keeps the typed text at hand after the failure.
    EXPECT_FALSE(p.finished());
    EXPECT_FALSE(p.result());
    ASSERT_TRUE(Notice::current(&p));
    EXPECT_TRUE(Notice::current(&p)->text().contains(QStringLiteral("could not be saved")));
}

TEST_F(Builder, AnEditedStickerKeepsItsPlaceTimingAndAnimations)
{
    StickerItem loop;
    loop.id = QStringLiteral("42");
    loop.text = QStringLiteral("Old");
    loop.displayMode = QStringLiteral("loop");
    loop.stayTime = 2;
    loop.repeatTime = 6;
    loop.inAnimation = QStringLiteral("fade");
    loop.posX = 0.3;
    loop.scale = 0.4;
    loop.canvasBgColor = 0x00123456u; // no alpha, no gradient: opens in None
    StickerBuilderState st = StickerBuilderState::from(loop);
    EXPECT_EQ(st.canvasMode(), StickerBuilderState::CanvasMode::none);
    // The last argument is the sticker being edited. Place, timing and animations come from it,
    // while the text, picture path and canvas come from the builder.
    const StickerItem out = st.toSticker(loop.id, QStringLiteral("New"), QStringLiteral("/x.png"), loop);
    EXPECT_EQ(out.id, QStringLiteral("42"));
    EXPECT_EQ(out.text, QStringLiteral("New"));
    EXPECT_EQ(out.displayMode, QStringLiteral("loop"));
    EXPECT_EQ(out.stayTime, 2);
    EXPECT_EQ(out.repeatTime, 6);
    EXPECT_EQ(out.inAnimation, QStringLiteral("fade"));
    EXPECT_EQ(out.posX, 0.3);
    EXPECT_EQ(out.scale, 0.4);
    // None writes a plain 0, so the colour bits left in 0x00123456 are not carried on.
    EXPECT_EQ(out.canvasBgColor, 0u);

    StickerItem gradient = loop;
    // The flag decides before the colour does, so a colour without alpha still opens as a
    // gradient.
    gradient.canvasBgGradient = true;
    EXPECT_EQ(StickerBuilderState::from(gradient).canvasMode(), StickerBuilderState::CanvasMode::gradient);
    // With no sticker to take over from, the mode and scale fall back to those of a new one.
    const StickerItem fresh = StickerBuilderState().toSticker(QStringLiteral("1"), QStringLiteral("T"), std::nullopt, std::nullopt);
    EXPECT_EQ(fresh.displayMode, QStringLiteral("default"));
    EXPECT_EQ(fresh.scale, 0.2);
}

TEST_F(Builder, PresetsAndRoundings)
{
    StickerBuilderState st;
    st.shadowEnabled = true;
    st.shadowBlur = 9;
    st.shadowOffsetX = 7;
    st.outlineWidth = 4;
    // A preset flips the switches and sets the values it cares about; other numbers stay as the
    // user left them.
    st.applyPreset(StickerBuilderState::Preset::clean);
    EXPECT_FALSE(st.shadowEnabled || st.outlineEnabled || st.is3D);
    EXPECT_EQ(st.shadowBlur, 9); // kept for the next time the shadow is on
    EXPECT_EQ(st.outlineWidth, 4);
    st.applyPreset(StickerBuilderState::Preset::neon);
    EXPECT_EQ(st.outlineColor, 0xFF00FFFFu);
    EXPECT_EQ(st.shadowColor, 0xFF00FFFFu);
    EXPECT_EQ(st.shadowBlur, 12);
    // Neon replaced the blur of 9 with 12 but has no say in the offset.
    EXPECT_EQ(st.shadowOffsetX, 7);
    st.applyPreset(StickerBuilderState::Preset::pop3d);
    EXPECT_TRUE(st.is3D && !st.outlineEnabled && !st.shadowEnabled);
    EXPECT_EQ(st.threeDDepth, 5);

    // The setters round differently: the offset to a whole number (3.6 to 4), the letter spacing
    // to one decimal (1.26 to 1.3), and the font size not at all.
    st.setShadowOffsetX(3.6);
    st.setLetterSpacing(1.26);
    st.setFontSize(57.3);
    EXPECT_EQ(st.shadowOffsetX, 4);
    EXPECT_DOUBLE_EQ(st.letterSpacing, 1.3);
    EXPECT_EQ(st.fontSize, 57.3);

    // The depth may be stored above 5, but the number of drawn layers stops there.
    st.threeDDepth = 9;
    EXPECT_EQ(st.threeDLayers(), 5);
    StickerBuilderState solid;
    solid.setCanvasMode(StickerBuilderState::CanvasMode::solid);
    EXPECT_EQ(solid.canvasBgColor, 0xFF1A1A2Eu);
    // Going through None and back must not leave the solid mode with a transparent colour.
    solid.setCanvasMode(StickerBuilderState::CanvasMode::none);
    solid.setCanvasMode(StickerBuilderState::CanvasMode::solid);
    EXPECT_EQ(solid.canvasBgColor, 0xFF1A1A2Eu);
}

TEST_F(Builder, AnEditedStickerOpensOnItsOwnCanvasChoiceAndFont)
{
    struct Case {
        std::uint32_t colour;
        bool gradient;
        StickerBuilderState::CanvasMode mode;
    };
    // The gradient flag is looked at first, then the alpha byte: 0x40 is faint but still solid,
    // while 0x00 means None whatever the other three bytes say.
    const std::vector<Case> cases = {
        {0x40FFFFFFu, false, StickerBuilderState::CanvasMode::solid},
        {0xFF000000u, false, StickerBuilderState::CanvasMode::solid},
        {0x00FF0000u, false, StickerBuilderState::CanvasMode::none},
        {0x00FFFFFFu, false, StickerBuilderState::CanvasMode::none},
        {0x00FF0000u, true, StickerBuilderState::CanvasMode::gradient},
        {0x40FFFFFFu, true, StickerBuilderState::CanvasMode::gradient},
    };
    for (const Case& c : cases) {
        StickerItem sticker;
        sticker.canvasBgColor = c.colour;
        sticker.canvasBgGradient = c.gradient;
        EXPECT_EQ(StickerBuilderState::from(sticker).canvasMode(), c.mode) << std::hex << c.colour << " " << c.gradient;
    }
    EXPECT_EQ(StickerBuilderState::from(std::nullopt).canvasMode(), StickerBuilderState::CanvasMode::none);

    // The project's default font is asked for new stickers only.
    ASSERT_TRUE(run(ProjectDefaultsService::saveFont(QStringLiteral("Noto Serif"), 400, false, true)).ok());
    StickerItem edited;
    edited.text = QStringLiteral("Breaking");
    edited.fontFamily = QStringLiteral("DejaVu Sans");
    edited.isBold = false;
    // Opened before the fresh page, so once that one shows the saved font, this one has had at
    // least as long to be wrongly changed.
    StickerTextBuilderPage& kept = open(edited);
    // A local page, because a second open() would destroy the edited one.
    StickerTextBuilderPage fresh(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return fresh.state().fontFamily == QStringLiteral("Noto Serif"); }, 5000));
    EXPECT_TRUE(fresh.state().isItalic);
    EXPECT_EQ(kept.state().fontFamily, QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(kept.state().isItalic);
    EXPECT_EQ(kept.state().text, QStringLiteral("Breaking"));
}

TEST_F(Builder, AFontPickedWithoutWeightIsSavedByTheBoldFlag)
{
    StickerBuilderSeams::current().pickFont = [](QWidget*, QString) -> QCoro::Task<std::optional<FontPickResult>> {
        co_return FontPickResult{QStringLiteral("Noto Sans"), std::nullopt, std::nullopt, std::nullopt};
    };
    StickerTextBuilderPage& p = open();
    // Let the stored-font read of a new sticker arrive first (bold by default).
    ASSERT_TRUE(waitUntil([&] { return p.state().fontFamily == QStringLiteral("Poppins"); }, 5000));
    // This flag is what the saved weight is derived from. Waiting for the first read also keeps it
    // from arriving late and replacing the picked font.
    ASSERT_TRUE(p.state().isBold);
    run(p.pickFont());
    EXPECT_EQ(p.state().fontFamily, QStringLiteral("Noto Sans"));
    std::optional<Json> saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The store is asked again on each poll, so the test does not depend on the save being
            // finished when pickFont() returns. waitFor() runs an event loop until the reply is
            // there.
            const auto reply = QCoro::waitFor(ProjectDefaultsService::getFont());
            // The default value keeps a missing key from throwing, so an early reply without a
            // family just means another poll.
            if (reply.value && reply.value->value("fontFamily", std::string()) == "Noto Sans")
                saved = reply.value;
            return saved.has_value();
        },
        5000));
    // No weight was picked, so bold is saved as 800.
    EXPECT_EQ((*saved)["fontWeight"], 800);
    EXPECT_EQ((*saved)["isBold"], true);
}

} // namespace
