// The ad size guide: the starting row and shape per project size, the chips, and the
// recommended picture size of each shape.
#include "editor_test_support.h"

#include <QComboBox>

#include "app/models/project_type_config.h"
#include "app/widgets/ad_size_guide_sheet.h"
#include "support/dark_look.h"
#include "support/real_input.h"

using namespace editortest;

namespace {

// Builds the ad size guide for several project sizes and checks what a user would see. The project
// size picks a row, the row decides whether the L-shape and its chips are offered, and row and
// shape together give the recommended size and description. The tests then change that state
// through the chip or the shape list and read it back from the sheet. Some steps also save a
// screenshot or check that the texts are readable.
TEST(AdSizeGuide, StartingRowShapeAndRecommendation)
{
    struct Case {
        int w, h;
        const char* rowKey;
        bool lShape;
        const char* recommended;
        const char* shot;
    };
    // The last case matches no row: 1920 × 1080 starts on the square row, without chips, although
    // its ratio is 16:9. A null shot means no picture is saved.
    const Case cases[] = {
        {1280, 720, "1280x720", true, "Recommended size:  1280 × 720 px", "ad_guide_lshape"},
        {1080, 1080, "1080x1080", false, "Recommended size:  1080 × 216 px", "ad_guide_square"},
        {720, 1280, "720x1280", false, "Recommended size:  720 × 256 px", nullptr},
        {1920, 1080, "1080x1080", false, "Recommended size:  1080 × 216 px", "ad_guide_unknown_size"},
    };
    for (const Case& c : cases) {
        AdSizeGuideSheet sheet(c.w, c.h);
        sheet.show();
        EXPECT_EQ(sheet.row().labelText(), QLatin1String(c.rowKey)) << c.w << "x" << c.h;
        EXPECT_EQ(sheet.lShape(), c.lShape) << c.w << "x" << c.h;
        EXPECT_EQ(sheet.chipsShown(), c.lShape) << c.w << "x" << c.h;
        EXPECT_EQ(sheet.recommendedText(), QString::fromUtf8(c.recommended)) << c.w << "x" << c.h;
        // The list must agree with the row: its current entry carries the row's label as data.
        EXPECT_EQ(sheet.findChild<QComboBox*>(QStringLiteral("ad-guide-shape"))->currentData().toString(),
                  QLatin1String(c.rowKey));
        if (c.shot) {
            EXPECT_TRUE(saveShot(&sheet, QString::fromLatin1(c.shot)));
        }
    }
}

TEST(AdSizeGuide, LandscapeTexts)
{
    AdSizeGuideSheet sheet(1280, 720);
    sheet.show();
    EXPECT_TRUE(sheet.description().contains(QStringLiteral("left 256px column")));
    EXPECT_TRUE(sheet.description().contains(QStringLiteral("bottom 144px strip")));

    // The banner chip, as the user taps it.
    sheet.findChild<QPushButton*>(QStringLiteral("ad-guide-chip-banner"))->click();
    spin(10);
    // The chips stay because they belong to the landscape row; just the chosen shape has changed
    // from L to banner.
    EXPECT_FALSE(sheet.lShape());
    EXPECT_TRUE(sheet.chipsShown());
    EXPECT_EQ(sheet.recommendedText(), QStringLiteral("Recommended size:  1280 × 144 px"));
    EXPECT_EQ(sheet.description(), QStringLiteral("A full-width strip across the bottom. Make it 1280px wide; height up "
                                                  "to 144px (taller images are scaled down to fit)."));
    EXPECT_TRUE(saveShot(&sheet, QStringLiteral("ad_guide_banner")));
}

TEST(AdSizeGuide, ChoosingLandscapeOnASquareProjectSwitchesToLShape)
{
    // This sheet is never shown, so chipsShown() has to answer without the window being visible.
    AdSizeGuideSheet sheet(1080, 1080);
    auto* shapes = sheet.findChild<QComboBox*>(QStringLiteral("ad-guide-shape"));
    ASSERT_EQ(shapes->count(), 4);
    EXPECT_EQ(shapes->itemText(1), QStringLiteral("Landscape · 16:9   (1280×720)"));
    // Changing the index from code emits the same currentIndexChanged signal as a user's choice,
    // so the sheet reacts to it.
    shapes->setCurrentIndex(1);
    EXPECT_EQ(sheet.row().labelText(), QStringLiteral("1280x720"));
    EXPECT_TRUE(sheet.lShape());
    EXPECT_TRUE(sheet.chipsShown());
}

TEST(AdSizeGuide, RatioLabels)
{
    for (const ProjectTypeConfig& row : ProjectTypeConfig::all())
        EXPECT_FALSE(AdSizeGuideSheet::ratioLabel(row).contains(QLatin1Char('x'))) << row.label;
    // A size outside the known rows gets its plain dimensions as label, joined by the
    // multiplication sign and not the letter x.
    const ProjectTypeConfig odd{"640x480", 640, 480, 0, 96, 0, 0};
    EXPECT_EQ(AdSizeGuideSheet::ratioLabel(odd), QStringLiteral("640×480"));
}

// The guide in the app's light and dark appearance, before and after a tap on the other
// chip: every text, the marked chip's and the dimmed line's included, reads on its ground.
TEST(AdSizeGuide, ReadsInBothAppearances)
{
    const auto look = [](const QString& appearance) {
        AdSizeGuideSheet sheet(1280, 720);
        sheet.show();
        testsupport::expectReadable(&sheet, QStringLiteral("ad_guide_%1_lshape").arg(appearance));
        QPushButton* banner = sheet.findChild<QPushButton*>(QStringLiteral("ad-guide-chip-banner"));
        ASSERT_NE(banner, nullptr);
        testsupport::clickOn(banner);
        spin(10);
        EXPECT_FALSE(sheet.lShape());
        testsupport::expectReadable(&sheet, QStringLiteral("ad_guide_%1_banner").arg(appearance));
    };
    {
        SCOPED_TRACE("light");
        look(QStringLiteral("light"));
    }
    {
        SCOPED_TRACE("dark");
        // Lives to the end of this block, so the sheet built inside look() is created and checked
        // while the dark appearance is on.
        testsupport::DarkAppearance dark;
        look(QStringLiteral("dark"));
    }
}

} // namespace
