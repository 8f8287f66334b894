// The new-project size choice: columns by width, the proportional frames, labels of
// unknown rows, and a tap that opens the template picker for the row and comes back.
#include <gtest/gtest.h>

#include <QTest>

#include "app/models/project_type_config.h"
#include "app/screens/new_project_screen.h"
#include "app/screens/template_picker_screen.h"
#include "template_editor_test_support.h"

using namespace tpltest;

TEST(NewProject, ColumnsFramesAndLabels)
{
    struct Row {
        int width;
        int columns;
    };
    // The widths stand on both sides of the limits: 599 and 600 where three columns begin, 899 and
    // 900 where four do.
    for (const Row& row : {Row{599, 2}, Row{600, 3}, Row{899, 3}, Row{900, 4}})
        EXPECT_EQ(SizeCardGrid::columnsFor(row.width), row.columns) << row.width;

    // The longer side becomes 80 and the other follows in proportion: 720 * 80 / 1280 = 45.
    EXPECT_EQ(ProjectSizeLook::frameSize(720, 1280), QSizeF(45, 80));
    EXPECT_EQ(ProjectSizeLook::frameSize(1080, 1080), QSizeF(80, 80));
    EXPECT_EQ(ProjectSizeLook::frameSize(1280, 720), QSizeF(80, 45));

    const auto rows = ProjectTypeConfig::all();
    QStringList labels;
    for (const ProjectTypeConfig& r : rows)
        labels << ProjectSizeLook::of(r).label + QLatin1Char(' ') + ProjectSizeLook::of(r).ratio;
    // The order counts too: it is the order in which the configured sizes are listed.
    EXPECT_EQ(labels, (QStringList{"Square Post 1:1", "Landscape 16:9", "Portrait / Reel 9:16", "Vertical HD 4:5"}));
    // A size without a look of its own shows its id as both label and ratio, and gets the free
    // icon.
    const ProjectTypeConfig odd{"640x480", 640, 480, 0, 0, 0, 0};
    EXPECT_EQ(ProjectSizeLook::of(odd).label, "640x480");
    EXPECT_EQ(ProjectSizeLook::of(odd).ratio, "640x480");
    EXPECT_EQ(ProjectSizeLook::of(odd).icon, ProjectSizeLook::Icon::free);
}

TEST(NewProject, GridLaysOutCardsAndATapOpensThePicker)
{
    EditorHarness h;
    auto* screen = new NewProjectScreen;
    h.nav->push(screen);
    h.window.resize(1000, 800);
    h.nav->resize(1000, 800);
    // Lets the new size pass through the layouts before the grid is measured.
    QCoreApplication::processEvents();
    SizeCardGrid* grid = screen->grid();
    // Four columns begin at 900, so a narrower grid would make the next check fail for the wrong
    // reason.
    ASSERT_GE(grid->width(), 900);
    EXPECT_EQ(grid->columns(), 4);
    QWidget* landscape = grid->findChild<QWidget*>(QStringLiteral("sizeCard_1280x720"));
    ASSERT_TRUE(landscape);
    // The card's sides are whole pixels, so the ratio can miss 0.85 by a little.
    EXPECT_NEAR(landscape->width() / double(landscape->height()), 0.85, 0.01);

    QTest::mouseClick(landscape, Qt::LeftButton, {}, landscape->rect().center());
    auto* picker = qobject_cast<TemplatePickerScreen*>(h.nav->currentPage());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->size().width, 1280);
    EXPECT_EQ(picker->size().height, 720);
    EXPECT_FALSE(picker->pickMode());

    h.nav->pop();
    QCoreApplication::processEvents();
    // The same screen is back, not a new one, so the grid pointer is still good.
    EXPECT_EQ(h.nav->currentPage(), screen);
    EXPECT_EQ(grid->columns(), 4);
}

TEST(NewProject, PickModeHandsBackTheBlankSource)
{
    EditorHarness h;
    auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(720, 1280), true);
    QVariant result;
    // The page's result is handed over when the page leaves; an invalid value means that has not
    // happened yet, which the wait below relies on.
    QObject::connect(h.nav, &Navigator::pageLeft, [&result](QWidget*, QVariant r) { result = r; });
    h.nav->push(picker);
    picker->startBlank();
    ASSERT_TRUE(waitUntil([&] { return result.isValid(); }));
    const Json source = Json::parse(result.toByteArray().toStdString());
    EXPECT_EQ(source["name"], "Blank Project");
    // The height is text in the project's JSON; a number 1280 would not compare equal.
    EXPECT_EQ(source["json"]["height"], "1280");
}
