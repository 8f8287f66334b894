// The ticker and band panel, the timestamp panel and the advertisements panel on a
// project of their own: what each control writes, the limits, the texts that follow the
// stored values, and what a cancelled chooser leaves alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>

#include "../editor/recording_bridge.h"
#include "app/config/app_theme.h"
#include "app/models/lband_item.h"
#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/editor_screen/lband_edit_panel.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/screens/editor_screen/scroll_edit_panel.h"
#include "app/screens/editor_screen/timestamp_edit_panel.h"
#include "app/utils/app_dirs.h"
#include "support/dark_look.h"
#include "support/demo_project.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

namespace {

using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

// A two-step project of one template size (template images are not needed here).
ProjectModel panelProject(int width, int height)
{
    std::vector<StepData> steps;
    for (int n = 1; n <= 2; ++n) {
        // The size goes into the JSON before the template model is read from it, so the step's raw
        // source and its parsed model agree.
        auto source = testsupport::demoTemplateSource(n, QString());
        source["json"]["width"] = width;
        source["json"]["height"] = height;
        steps.emplace_back(source, TemplateModel::fromJson(source), QString::number(9000 + n));
    }
    return ProjectModel(QStringLiteral("p1"), QStringLiteral("Panels"), {}, {}, std::move(steps), 45, true);
}

// A small PNG in the application's temporary folder (a picked file the store copies).
QString tempPng(const QString& name, QColor colour = Qt::red)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    // QImage::save does not create missing folders, so the folder has to exist first.
    QDir().mkpath(AppDirs::cache());
    const QString path = AppDirs::cache() + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Each test gets a new fixture object, so the counters start at 0. A test builds a project, hands
// the panel a context made from it, drives the panel's controls, and then checks the stored fields
// together with the number of reported changes.
class OverlayPanels : public ::testing::Test {
protected:
    // The seams are shared by the whole process. Tests fill them with lambdas that refer to their
    // own local variables, so they are reset on both sides of a test and no later panel can call
    // into a finished one.
    void SetUp() override { OverlayPanelSeams::reset(); }
    void TearDown() override
    {
        OverlayPanelSeams::reset();
        // Gives work still queued by the closed panels a chance to run while the fixture and its
        // counters exist.
        spin(10);
    }

    // The context holds a pointer to the project and references to it and to the fixture, not
    // copies. The project must therefore be declared before the panel in a test, so that it is
    // destroyed after it.
    OverlayPanelContext context(ProjectModel& project, int stepIndex = 0)
    {
        OverlayPanelContext c;
        c.project = &project;
        // The step is looked up again at each call, so a change in the steps vector leaves no
        // stale reference here; at() throws on an index outside it.
        c.step = [&project, stepIndex]() -> StepData& { return project.steps.at(size_t(stepIndex)); };
        // One count for each reported change. Tests compare it with the number of user actions,
        // which shows both missing reports and doubled ones.
        c.onChanged = [this] { ++changes; };
        c.onClose = [this] { ++closes; };
        return c;
    }

    // Finds a named part that belongs to the present state of the panel, or null when there is
    // none, which is how tests check that a control is absent. Look a part up again after an
    // action that may rebuild it, since an old pointer may then refer to a replaced widget.
    template <typename T = QWidget>
    static T* child(QWidget* in, const QString& name)
    {
        spin(1); // rebuilt parts leave the tree later
        for (T* w : in->findChildren<T*>(name))
            if (w->parent() && !w->isHidden())
                return w;
        return nullptr;
    }

    testsupport::IsolatedHome home;
    int changes = 0;
    int closes = 0;
};

// A canvas that keeps the last ad preview it was asked for.
class BandRecordingBridge : public editortest::RecordingBridge {
public:
    // Copies the request, so its values can be read after the call has returned, and counts it, so
    // a test can also show that no request came.
    void showLBandItem(const CanvasBandPreview& band) override
    {
        last = band;
        ++shown;
    }
    CanvasBandPreview last;
    int shown = 0;
};

} // namespace

// ---------------------------------------------------------------- ticker and band

TEST_F(OverlayPanels, TickerTextDrivesRemoveDirectionAndTheAutoLine)
{
    ProjectModel project = panelProject(1280, 720);
    ScrollEditPanel panel(context(project));
    auto* font = child<QToolButton>(&panel, QStringLiteral("scrollFontButton"));
    ASSERT_TRUE(font);
    // "Poppins" has seven letters, so the button shows six of them and two dots. Only the end is
    // compared, as other text may stand before the family.
    EXPECT_TRUE(font->text().endsWith(QStringLiteral("Poppin..")));
    EXPECT_FALSE(child(&panel, QStringLiteral("scrollRemoveButton")));

    QLineEdit* field = panel.tickerField();
    field->setText(QStringLiteral("عاجل: خبر"));
    // setText() does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand after each change of the text.
    emit field->textEdited(field->text());
    EXPECT_EQ(project.scrollText, QStringLiteral("عاجل: خبر"));
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(child(&panel, QStringLiteral("scrollRemoveButton")));
    // Opening the section makes the line with the automatic direction available; it stores nothing
    // and so is not in the count of three below.
    panel.toggleSection(ScrollEditPanel::Section::direction);
    auto* line = child<QLabel>(&panel, QStringLiteral("scrollAutoLine"));
    ASSERT_TRUE(line);
    // Text read from right to left has its beginning at its right end. Moving from left to right
    // brings that end into view first; Latin text needs the opposite direction, as checked below.
    EXPECT_EQ(line->text(), QStringLiteral("Auto → Left → Right for this text"));

    field->setText(QStringLiteral("Breaking"));
    emit field->textEdited(field->text());
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(child<QLabel>(&panel, QStringLiteral("scrollAutoLine"))->text(), QStringLiteral("Auto → Right → Left for this text"));

    field->clear();
    emit field->textEdited(QString());
    // Emptying the field leaves the optional without a value rather than holding an empty string;
    // the Remove button goes with it.
    EXPECT_FALSE(project.scrollText);
    EXPECT_FALSE(child(&panel, QStringLiteral("scrollRemoveButton")));
    // One change for each of the three edits.
    EXPECT_EQ(changes, 3);
}

TEST_F(OverlayPanels, RemoveClosesTheOpenSectionAndKeepsTheStyle)
{
    ProjectModel project = panelProject(1280, 720);
    // Set before the panel is built, so the Remove button is there from the start.
    project.scrollText = QStringLiteral("Breaking");
    project.scrollBgColor = 0xFF0000FFu;
    ScrollEditPanel panel(context(project));
    panel.toggleSection(ScrollEditPanel::Section::height);
    EXPECT_EQ(panel.openSection(), ScrollEditPanel::Section::height);
    // One click clears the text, closes the section and empties the field, yet it is reported as a
    // single change. The colour stays, so a text typed later appears in the same style.
    child<QToolButton>(&panel, QStringLiteral("scrollRemoveButton"))->click();
    EXPECT_FALSE(project.scrollText);
    EXPECT_EQ(panel.openSection(), ScrollEditPanel::Section::none);
    EXPECT_TRUE(panel.tickerField()->text().isEmpty());
    EXPECT_EQ(project.scrollBgColor, 0xFF0000FFu);
    EXPECT_EQ(changes, 1);
    // Tabs and sections change nothing stored.
    panel.setActiveTab(1);
    panel.toggleSection(ScrollEditPanel::Section::speed);
    EXPECT_EQ(changes, 1);
}

TEST_F(OverlayPanels, SlidersFollowTheOutputAndTheStepHeights)
{
    struct Case {
        int width, height, yPosDivisions;
    };
    // The same numbers as the scale itself: steps of 5 at a height of 720, and the limit of 200
    // divisions at 1080.
    for (const Case& c : {Case{1080, 1080, 200}, Case{1280, 720, 144}}) {
        SCOPED_TRACE(c.height);
        ProjectModel project = panelProject(c.width, c.height);
        ScrollEditPanel panel(context(project));
        panel.toggleSection(ScrollEditPanel::Section::posY);
        auto* slider = child<QSlider>(&panel, QStringLiteral("scrollPosYSlider"));
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->maximum(), c.yPosDivisions);
        // Moving the slider from code also emits valueChanged, so the panel stores the new
        // position. The last step must give the full output height exactly.
        slider->setValue(slider->maximum());
        EXPECT_DOUBLE_EQ(project.scrollPosY, c.height);
    }
    // The band on a 720-high step with font 20: maximum 688, never placed → 344.
    ProjectModel project = panelProject(1280, 720);
    ScrollEditPanel panel(context(project));
    EXPECT_DOUBLE_EQ(panel.bandMaxPosY(), 688);
    // A band that was never placed is shown halfway down its range: 688 / 2 = 344. The label is
    // found although the ticker tab is the active one.
    EXPECT_EQ(child<QLabel>(&panel, QStringLiteral("exclusiveDistanceValue"))->text(), QStringLiteral("344"));
    // A stored size beyond the slider shows as stored; moving writes within 8..80.
    project.exclusiveFontSize = 100;
    // The project was changed from outside, so the panel has to be told to read it again. This
    // must not write the slider's limit back over the stored 100.
    panel.refresh();
    EXPECT_EQ(child<QLabel>(&panel, QStringLiteral("exclusiveFontSizeValue"))->text(), QStringLiteral("100"));
    auto* size = child<QSlider>(&panel, QStringLiteral("exclusiveFontSizeSlider"));
    EXPECT_EQ(size->value(), size->maximum());
    // The slider counts steps from the lower limit in units of one: 8 + 10 = 18. The first real
    // move replaces the oversized value.
    size->setValue(10);
    EXPECT_DOUBLE_EQ(project.exclusiveFontSize, 18);
}

TEST_F(OverlayPanels, ChoosersThatAreCancelledOrSameChangeNothing)
{
    ProjectModel project = panelProject(1280, 720);
    // Both answers start without a value, which stands for a cancelled chooser. The lambdas refer
    // to these variables, so assigning one changes what the next click receives without replacing
    // the seam.
    std::optional<QString> family;
    std::optional<QColor> colour;
    // A coroutine lambda reads its captures through the lambda object, so that object has to live
    // until the coroutine ends. The seam keeps it until the reset in TearDown.
    OverlayPanelSeams::current().pickFont = [&](QWidget*, QString) -> QCoro::Task<std::optional<QString>> { co_return family; };
    OverlayPanelSeams::current().pickColor = [&](QWidget*, QColor) -> QCoro::Task<std::optional<QColor>> { co_return colour; };
    ScrollEditPanel panel(context(project));
    // The button is looked up for each click, since a change may have rebuilt it. The chooser is a
    // coroutine, so events are run before anything is checked.
    auto click = [&](const QString& name) {
        child<QAbstractButton>(&panel, name)->click();
        spin(5);
    };
    click(QStringLiteral("scrollFontButton")); // cancelled
    family = QStringLiteral("Poppins");         // the family already set
    click(QStringLiteral("scrollFontButton"));
    click(QStringLiteral("scrollBgButton"));    // cancelled colour
    // Three clicks and no report: two cancelled choosers, and one that returned the family already
    // in use.
    EXPECT_EQ(changes, 0);
    family = QStringLiteral("Noto Sans");
    click(QStringLiteral("scrollFontButton"));
    EXPECT_EQ(project.scrollFontFamily, QStringLiteral("Noto Sans"));
    // A fully transparent colour is a real choice, although its stored value is 0. Only an
    // optional without a value means cancelled, so this one must be written and counted.
    colour = QColor(0, 0, 0, 0);
    click(QStringLiteral("scrollBgButton"));
    EXPECT_EQ(project.scrollBgColor, 0x00000000u);
    EXPECT_EQ(changes, 2);
}

TEST_F(OverlayPanels, PicturesAreKeptUnderTheirPrefixes)
{
    ProjectModel project = panelProject(1280, 720);
    const QString picked = tempPng(QStringLiteral("ticker_logo.png"));
    OverlayPanelSeams::current().pickMedia = [&](QWidget*, PickerMode, bool) -> QCoro::Task<std::vector<VideoFileItem>> {
        co_return std::vector<VideoFileItem>{testsupport::demoItem(picked, 0, true)};
    };
    ScrollEditPanel panel(context(project));
    child<QPushButton>(&panel, QStringLiteral("scrollAddImage"))->click();
    // The picture is stored by a coroutine that may finish after the click returns, so the test
    // waits for the path before it reads it.
    ASSERT_TRUE(waitUntil([&] { return project.scrollImagePath.has_value(); }));
    EXPECT_TRUE(QFileInfo(*project.scrollImagePath).fileName().startsWith(QStringLiteral("scroll_")));
    // The stored path leads to a copy among the application's files, not to the picked file in the
    // temporary folder.
    EXPECT_TRUE(project.scrollImagePath->startsWith(AppDirs::files() + QStringLiteral("/picked_images/")));
    EXPECT_TRUE(child(&panel, QStringLiteral("scrollImageChange")));
    panel.setActiveTab(1);
    child<QPushButton>(&panel, QStringLiteral("exclusiveAddImage"))->click();
    ASSERT_TRUE(waitUntil([&] { return project.exclusiveImagePath.has_value(); }));
    EXPECT_TRUE(QFileInfo(*project.exclusiveImagePath).fileName().startsWith(QStringLiteral("exclusive_")));
    EXPECT_EQ(changes, 2);
}

// ---------------------------------------------------------------- timestamp

TEST_F(OverlayPanels, StampNudgeAndSizeStopAtTheirBounds)
{
    ProjectModel project = panelProject(1280, 720);
    TimestampEditPanel panel(context(project), {}, {});
    // Both positions start less than one nudge from their limits: 0.975 + 0.01 = 0.985 is cut to
    // 0.98, and 0.025 - 0.01 = 0.015 is raised to 0.02.
    project.timestampPosX = 0.975;
    project.timestampPosY = 0.025;
    panel.nudge(0.01, 0);
    panel.nudge(0, -0.01);
    EXPECT_DOUBLE_EQ(project.timestampPosX, 0.98);
    EXPECT_DOUBLE_EQ(project.timestampPosY, 0.02);
    // The size is held within 10..120 in the same way, approached here from one unit inside each
    // end.
    project.timestampFontSize = 119;
    panel.stepSize(+1);
    EXPECT_DOUBLE_EQ(project.timestampFontSize, 120);
    project.timestampFontSize = 11;
    panel.stepSize(-1);
    EXPECT_DOUBLE_EQ(project.timestampFontSize, 10);
    // Each of the four calls changed a value, even though it was cut at the limit, so each one is
    // reported.
    EXPECT_EQ(changes, 4);
}

TEST_F(OverlayPanels, CustomMomentFromTheDateThenTheTimePicker)
{
    ProjectModel project = panelProject(1280, 720);
    project.timestampSource = QStringLiteral("custom");
    // The moment is built from local time, as are the expected values below, so the result does
    // not depend on the time zone of the machine.
    project.timestampCustomEpochMs = QDateTime(QDate(2024, 3, 5), QTime(10, 15), Qt::LocalTime).toMSecsSinceEpoch();
    // Without a value a picker counts as dismissed. The test fills in the date first and the time
    // later, which walks through the three outcomes of one dialog sequence.
    std::optional<QDate> date;
    std::optional<QTime> time;
    QDate first, last;
    // Besides answering, this records the range offered to the user, which is checked after the
    // first call.
    OverlayPanelSeams::current().pickDate = [&](QWidget*, QDate, QDate f, QDate l) -> QCoro::Task<std::optional<QDate>> {
        first = f;
        last = l;
        co_return date;
    };
    OverlayPanelSeams::current().pickTime = [&](QWidget*, QTime) -> QCoro::Task<std::optional<QTime>> { co_return time; };
    TimestampEditPanel panel(context(project), {}, {});

    // Without a date the whole action ends: nothing is stored and nothing is reported.
    panel.pickCustomDateTime(); // the date picker dismissed
    spin(5);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(first, QDate(2000, 1, 1));
    EXPECT_EQ(last, QDate(2100, 1, 1));

    date = QDate(2025, 12, 24);
    panel.pickCustomDateTime(); // only the time picker dismissed: the base hour and minute
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    // The new date is joined to the time stored before, 10:15, so dismissing the second picker
    // does not lose the date already chosen.
    EXPECT_EQ(*project.timestampCustomEpochMs, QDateTime(QDate(2025, 12, 24), QTime(10, 15), Qt::LocalTime).toMSecsSinceEpoch());

    time = QTime(18, 5);
    panel.pickCustomDateTime();
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(project.timestampSource, QStringLiteral("custom"));
    // Both pickers answered, so 18:05 replaces the earlier 10:15 on the same date.
    EXPECT_EQ(*project.timestampCustomEpochMs, QDateTime(QDate(2025, 12, 24), QTime(18, 5), Qt::LocalTime).toMSecsSinceEpoch());
}

TEST_F(OverlayPanels, StampMenusAndTypeSwitches)
{
    // "yy.MM" is not one of the offered patterns, so the sample of the first entry, dd/MM/yyyy, is
    // used. A known pattern gives its own sample.
    EXPECT_EQ(TimestampEditPanel::sampleFor(TimestampEditPanel::dateFormats(), QStringLiteral("yy.MM")), QStringLiteral("18/06/2026"));
    EXPECT_EQ(TimestampEditPanel::sampleFor(TimestampEditPanel::timeFormats(), QStringLiteral("HH:mm")), QStringLiteral("16:30"));
    ProjectModel project = panelProject(1280, 720);
    project.timestampCustomText = QStringLiteral("LIVE");
    project.timestampDateFormat = QStringLiteral("yy.MM"); // not in the menu: kept until picked
    QStringList corners;
    TimestampEditPanel panel(context(project), [&](const QString& c) { corners << c; }, {});
    // Goes from custom to time and back. The text field and its label exist for the custom type
    // alone, but the stored text has to survive while they are gone.
    panel.setType(QStringLiteral("custom"));
    EXPECT_TRUE(child(&panel, QStringLiteral("timestampCustomText")));
    ASSERT_TRUE(child<QLabel>(&panel, QStringLiteral("timestampCustomTextLabel")));
    EXPECT_EQ(child<QLabel>(&panel, QStringLiteral("timestampCustomTextLabel"))->text(), QStringLiteral("Custom text"));
    panel.setType(QStringLiteral("time"));
    EXPECT_FALSE(child(&panel, QStringLiteral("timestampCustomText")));
    EXPECT_FALSE(child(&panel, QStringLiteral("timestampCustomTextLabel")));
    panel.setType(QStringLiteral("custom"));
    EXPECT_EQ(child<QLineEdit>(&panel, QStringLiteral("timestampCustomText"))->text(), QStringLiteral("LIVE"));
    // Neither building the panel nor changing the type may replace the unknown pattern with the
    // sample shown in its place.
    EXPECT_EQ(project.timestampDateFormat, QStringLiteral("yy.MM"));
    child<QPushButton>(&panel, QStringLiteral("timestampReset"))->click();
    child<QPushButton>(&panel, QStringLiteral("timestampCorner_tr"))->click();
    // Reset goes through the same callback as the corner chips and asks for "bl", the bottom-left
    // default; the tr chip passes on its own name.
    EXPECT_EQ(corners, QStringList({QStringLiteral("bl"), QStringLiteral("tr")}));
    EXPECT_EQ(changes, 3); // the type changes; corners go to the editor
}

// A format menu shows the stored pattern's sample; its list names every entry with its
// pattern, 38 pixels high, and a click on one stores that pattern.
TEST_F(OverlayPanels, StampFormatMenusShowTheStoredSampleAndStoreTheClickedPattern)
{
    ProjectModel project = panelProject(1280, 720);
    project.timestampType = QStringLiteral("both");
    project.timestampDateFormat = QStringLiteral("yy.MM"); // not in the menu
    project.timestampTimeFormat = QStringLiteral("HH:mm");
    TimestampEditPanel panel(context(project), {}, {});
    // Real mouse input needs a shown panel with a settled layout, so it is sized, shown and given
    // time before the first click.
    panel.resize(360, 900);
    panel.show();
    spin(20);
    auto* date = child<QPushButton>(&panel, QStringLiteral("timestampDateFormat"));
    ASSERT_TRUE(date);
    // The button shows the first entry's sample, although the stored pattern is a different one
    // that the menu lacks.
    EXPECT_EQ(date->text(), QStringLiteral("18/06/2026  ▾"));
    EXPECT_EQ(date->toolTip(), QStringLiteral("Date format"));
    EXPECT_EQ(child<QPushButton>(&panel, QStringLiteral("timestampTimeFormat"))->text(), QStringLiteral("16:30  ▾"));

    testsupport::clickOn(date);
    QMenu* menu = nullptr;
    // The menu is looked up under the panel until it is visible; its entries can be clicked by
    // position only after that.
    ASSERT_TRUE(waitUntil([&] {
        menu = panel.findChild<QMenu*>(QStringLiteral("timestampDateFormatMenu"));
        return menu && menu->isVisible();
    }));
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({QStringLiteral("18/06/2026   (dd/MM/yyyy)"), QStringLiteral("18-06-2026   (dd-MM-yyyy)"),
                                  QStringLiteral("06/18/2026   (MM/dd/yyyy)"), QStringLiteral("18 Jun 2026   (dd MMM yyyy)"),
                                  QStringLiteral("Jun 18, 2026   (MMM dd, yyyy)"), QStringLiteral("18 June 2026   (dd MMMM yyyy)"),
                                  QStringLiteral("Thu, 18 Jun   (EEE, dd MMM)")}));
    EXPECT_EQ(project.timestampDateFormat, QStringLiteral("yy.MM")) << "kept until one is picked";
    // Counted from 0, entry 5 is "18 June 2026   (dd MMMM yyyy)".
    QAction* longDate = menu->actions().at(5);
    EXPECT_EQ(menu->actionGeometry(longDate).height(), 38);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(longDate).center());
    // The choice is awaited through the change counter, after which the pattern is stored and the
    // button is looked up anew.
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(project.timestampDateFormat, QStringLiteral("dd MMMM yyyy"));
    EXPECT_EQ(child<QPushButton>(&panel, QStringLiteral("timestampDateFormat"))->text(), QStringLiteral("18 June 2026  ▾"));
}

// While the alternation slider is held, its value shows over it as "<seconds>s"; the
// stored period follows the handle.
TEST_F(OverlayPanels, TheHeldAlternationSliderShowsItsValue)
{
    ProjectModel project = panelProject(1280, 720);
    project.timestampType = QStringLiteral("both");
    // 3 seconds lies away from both drag targets, so each stop really moves the handle.
    project.timestampAlternateSec = 3;
    TimestampEditPanel panel(context(project), {}, {});
    panel.resize(360, 900);
    panel.show();
    spin(20);
    auto* slider = child<QSlider>(&panel, QStringLiteral("timestampAlternate"));
    ASSERT_TRUE(slider);
    QStringList shown;
    // The callback runs at each stop while the handle is still held. If no tooltip is visible it
    // records an empty string, so a missing value shows up in the comparison of the two lists.
    ASSERT_TRUE(testsupport::dragSliderThrough(slider, {9, 18}, [&] {
        spin(5);
        shown << (QToolTip::isVisible() ? QToolTip::text() : QString());
    }));
    // The scale starts at 1 second and has half-second steps: 1 + 9 x 0.5 = 5.5 and 1 + 18 x 0.5 =
    // 10.
    EXPECT_EQ(shown, QStringList({QStringLiteral("5.5s"), QStringLiteral("10.0s")}));
    EXPECT_DOUBLE_EQ(project.timestampAlternateSec, 10.0);
    EXPECT_EQ(child<QLabel>(&panel, QStringLiteral("timestampAlternateLabel"))->text(), QStringLiteral("Alternate every 10.0s"));
    // A tooltip may take a moment to disappear, so its end is awaited rather than checked at once.
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); })) << "the value goes with the release";
}

// The chosen stamp type, time source and Bold stand apart from the chips beside them in
// both appearances: filled in the theme's chosen-chip colour, the others not.
TEST_F(OverlayPanels, TheChosenStampChipsAreDrawnApartFromTheOthers)
{
    // The theme is shared by the whole process, so the one in force is kept here and applied again
    // after the loop.
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is applied before the panel is built, so its widgets take their colours from
        // the appearance under test.
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        ProjectModel project = panelProject(1280, 720);
        project.timestampType = QStringLiteral("both");
        project.timestampSource = QStringLiteral("current");
        project.timestampBold = false;
        TimestampEditPanel panel(context(project), {}, {});
        panel.resize(360, 900);
        panel.show();
        spin(20);
        // Type and Bold are changed by clicks from "both" and off. The colours must follow the new
        // choice, not just the state in which the panel was opened.
        testsupport::clickOn(child<QPushButton>(&panel, QStringLiteral("timestampType_date")));
        testsupport::clickOn(child<QPushButton>(&panel, QStringLiteral("timestampBold")));
        // Stops here if a click missed its chip, because the colour shares below would then be
        // measured against the wrong choice.
        ASSERT_EQ(project.timestampType, QStringLiteral("date"));
        ASSERT_TRUE(project.timestampBold);
        spin(20);

        const QColor chosenFill = AppTheme::current().colors.secondaryContainer;
        const struct {
            const char* chip;
            bool chosen;
        } chips[] = {
            {"timestampType_date", true},     {"timestampType_time", false},    {"timestampType_both", false},
            {"timestampType_all", false},     {"timestampSourceCurrent", true}, {"timestampSourceCustom", false},
            {"timestampBold", true},          {"timestampCorner_tl", false},
        };
        for (const auto& c : chips) {
            QWidget* chip = child(&panel, QString::fromLatin1(c.chip));
            ASSERT_TRUE(chip) << c.chip;
            // The share is the part of the chip drawn in the chosen colour. The label and the
            // edges take up some of it, so more than half counts as filled, while under 5 percent
            // counts as not filled.
            const double share = testsupport::shareDrawnIn(chip, chosenFill);
            if (c.chosen)
                EXPECT_GT(share, 0.5) << c.chip;
            else
                EXPECT_LT(share, 0.05) << c.chip;
        }
    }
    AppTheme::apply(before);
}

// The active tab of the ticker panel stands out from the other in both appearances:
// drawn in the theme's primary colour, the other not; a click moves it.
TEST_F(OverlayPanels, TheActiveTickerTabIsDrawnApartInBothAppearances)
{
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        ProjectModel project = panelProject(1280, 720);
        ScrollEditPanel panel(context(project));
        panel.resize(480, 700);
        panel.show();
        spin(20);
        auto* tabs = child<QTabBar>(&panel, QStringLiteral("scrollTabs"));
        ASSERT_TRUE(tabs);
        const QColor primary = AppTheme::current().colors.primary;
        // Returns the part of one tab's pixels that are close to the primary colour. It is
        // measured from a fresh picture at each call, so the same lambda serves before and after
        // the click.
        const auto shareOfTab = [&](int index) {
            const QImage drawn = tabs->grab(tabs->tabRect(index)).toImage();
            int inPrimary = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    // The comparison is worked out before +=, so each pixel adds 1 or 0. The three
                    // channel differences together may reach 24: 8 in each channel still counts, 9
                    // in each makes 27 and does not.
                    inPrimary += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green())
                                     + std::abs(c.blue() - primary.blue()) <= 24;
                }
            return double(inPrimary) / double(drawn.width() * drawn.height());
        };
        // The tab need not be filled with the colour, so a few percent is enough here, against the
        // 0.5 asked of the stamp chips.
        EXPECT_GT(shareOfTab(0), 0.03) << "Scroll is active when the panel opens";
        EXPECT_LT(shareOfTab(1), 0.005);
        testsupport::clickOn(tabs, tabs->tabRect(1).center());
        ASSERT_EQ(panel.activeTab(), 1);
        spin(10);
        EXPECT_LT(shareOfTab(0), 0.005);
        EXPECT_GT(shareOfTab(1), 0.03);
        // The counter runs on through both appearances, so this covers all tab clicks made so far.
        EXPECT_EQ(changes, 0) << "switching tabs changes nothing stored";
    }
    AppTheme::apply(before);
}

// The ticker panel's toggles, open section and choices show which are on in both
// appearances, filled in the theme's chosen-chip colour, the others not.
TEST_F(OverlayPanels, TheTickerPanelsChosenTogglesAndChoicesAreDrawnApart)
{
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        ProjectModel project = panelProject(1280, 720);
        // Ticker and band get opposite values for bold and italic. A button that took its look
        // from the other one's fields would fail below.
        project.scrollBold = true;
        project.scrollItalic = false;
        project.scrollDirection = QStringLiteral("auto");
        project.exclusiveBold = false;
        project.exclusiveItalic = true;
        project.exclusiveDirection = QStringLiteral("auto");
        ScrollEditPanel panel(context(project));
        panel.resize(480, 700);
        panel.show();
        spin(20);
        const QColor chosenFill = AppTheme::current().colors.secondaryContainer;
        // The ASSERT inside leaves this lambda and not the test, so the remaining controls are
        // still checked when one of them is missing.
        const auto expectLook = [&](const char* name, bool chosen) {
            QWidget* w = child(&panel, QString::fromLatin1(name));
            ASSERT_TRUE(w) << name;
            const double share = testsupport::shareDrawnIn(w, chosenFill);
            if (chosen)
                EXPECT_GT(share, 0.3) << name;
            else
                EXPECT_LT(share, 0.05) << name;
        };
        testsupport::clickOn(child<QToolButton>(&panel, QStringLiteral("scrollDirectionButton")));
        ASSERT_TRUE(waitUntil([&] { // the section opens with a short animation
            QWidget* chip = child(&panel, QStringLiteral("scrollDirection_auto"));
            // Until the chip has its full preferred height it is still squeezed by the opening
            // section, and a share measured then would not describe the finished look.
            return chip && chip->height() >= chip->sizeHint().height();
        }));
        expectLook("scrollBoldButton", true);
        expectLook("scrollItalicButton", false);
        expectLook("scrollDirectionButton", true); // its section is open
        expectLook("scrollSpeedButton", false);
        // "auto" was stored before the panel opened, so this checks the look of a choice nobody
        // has clicked. The band's direction below is checked after a click.
        expectLook("scrollDirection_auto", true);
        expectLook("scrollDirection_rtl", false);
        expectLook("scrollDirection_ltr", false);

        auto* tabs = child<QTabBar>(&panel, QStringLiteral("scrollTabs"));
        testsupport::clickOn(tabs, tabs->tabRect(1).center());
        spin(10);
        // Moves the band's direction from auto to ltr, so the old choice has to lose its fill as
        // well as the new one gain it.
        testsupport::clickOn(child<QPushButton>(&panel, QStringLiteral("exclusiveDirection_ltr")));
        ASSERT_EQ(project.exclusiveDirection, QStringLiteral("ltr"));
        spin(10);
        expectLook("exclusiveBold", false);
        expectLook("exclusiveItalic", true);
        expectLook("exclusiveDirection_auto", false);
        expectLook("exclusiveDirection_rtl", false);
        expectLook("exclusiveDirection_ltr", true);
    }
    AppTheme::apply(before);
}

// ---------------------------------------------------------------- advertisements

TEST_F(OverlayPanels, AddedAdsNumberOnFromTheListAndKeepTheirCopies)
{
    ProjectModel project = panelProject(1280, 720);
    // Three ads are already in the list, so the numbers in the new ids must go on from 3.
    for (int i = 0; i < 3; ++i) {
        LBandItem ad;
        ad.id = QStringLiteral("old_%1").arg(i);
        ad.type = QStringLiteral("lband");
        project.lbandItems.push_back(ad);
    }
    LBandEditPanel panel(context(project), {}, 256, 144);
    // The middle file does not exist. It has to be skipped without stopping the file after it and
    // without using up a number.
    const std::vector<VideoFileItem> picked = {testsupport::demoItem(tempPng(QStringLiteral("picked_a.png")), 0, true),
                                               testsupport::demoItem(QStringLiteral("/no/such/ad.png"), 0, true),
                                               testsupport::demoItem(tempPng(QStringLiteral("picked_b.png")), 0, true)};
    // The time is passed in rather than read from the clock, which makes the ids predictable.
    // run() takes the coroutine to its end before the list is checked.
    run(panel.onMediaSelected(picked, QStringLiteral("banner"), 1700000000123));
    // Stops the test if the size is wrong, since the lines below index entries 3 and 4 directly.
    ASSERT_EQ(project.lbandItems.size(), 5u);
    EXPECT_EQ(project.lbandItems[3].id, QStringLiteral("1700000000123_3"));
    EXPECT_EQ(project.lbandItems[4].id, QStringLiteral("1700000000123_4"));
    for (size_t i = 3; i < 5; ++i) {
        const LBandItem& ad = project.lbandItems[i];
        EXPECT_EQ(ad.type, QStringLiteral("banner"));
        EXPECT_TRUE(QFileInfo(ad.filePath).fileName().startsWith(QStringLiteral("ad_")));
        EXPECT_EQ(ad.repeatTimeSec, 5);
        EXPECT_EQ(ad.stayTimeSec, 3);
        EXPECT_TRUE(ad.stretchWidth);
    }
    // Adding several files at once is one change, not one for each file.
    EXPECT_EQ(changes, 1);
}

// A banner's "Stretch" chip and the banner position in "Ad settings" show which is on,
// in both appearances, and follow a click.
TEST_F(OverlayPanels, StretchAndBannerPositionShowWhichIsOn)
{
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        ProjectModel project = panelProject(1280, 720);
        // Both settings are stored before the panel opens, and the ad starts unstretched, so the
        // first look comes from stored values and the second from a click.
        project.lbandType = QStringLiteral("banner");
        project.lbandBannerPos = QStringLiteral("bottom");
        LBandItem ad;
        ad.id = QStringLiteral("ad_1");
        ad.name = QStringLiteral("Sponsor");
        ad.filePath = tempPng(QStringLiteral("sponsor.png"));
        ad.type = QStringLiteral("banner");
        ad.stretchWidth = false;
        project.lbandItems.push_back(ad);
        LBandEditPanel panel(context(project), {}, 256, 144);
        panel.resize(480, 700);
        panel.show();
        spin(20);
        const QColor chosenFill = AppTheme::current().colors.secondaryContainer;
        QWidget* stretch = child(&panel, QStringLiteral("adStretch0"));
        ASSERT_TRUE(stretch);
        EXPECT_LT(testsupport::shareDrawnIn(stretch, chosenFill), 0.05) << "stretching is off";
        testsupport::clickOn(stretch);
        ASSERT_TRUE(project.lbandItems[0].stretchWidth);
        // The chip is looked up again, because the panel may have replaced it after the click.
        EXPECT_GT(testsupport::shareDrawnIn(child(&panel, QStringLiteral("adStretch0")), chosenFill), 0.3) << "stretching is on";

        testsupport::clickOn(child(&panel, QStringLiteral("adSettingsButton")));
        QDialog* settings = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            settings = panel.findChild<QDialog*>(QStringLiteral("adSettingsDialog"));
            return settings && settings->isVisible();
        }));
        // Rebuilding the dialog can leave more than one widget of a name for a while, so only a
        // visible one is measured. A missing choice gives -1, which fails the check for the chosen
        // position instead of drawing a null widget.
        const auto positionShare = [&](const char* name) {
            QWidget* choice = nullptr;
            for (QWidget* w : settings->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisible())
                    choice = w;
            return choice ? testsupport::shareDrawnIn(choice, chosenFill) : -1.0;
        };
        EXPECT_GT(positionShare("adBannerPos_bottom"), 0.3);
        EXPECT_LT(positionShare("adBannerPos_top"), 0.05);
        // The dialog is closed and its pending work run before the panel and the project it refers
        // to go out of scope.
        settings->done(0);
        spin(10);
    }
    AppTheme::apply(before);
}

// "Ad settings" is rebuilt after every change; the rows it had before leave the dialog
// instead of staying drawn (and clickable) under the new ones.
TEST_F(OverlayPanels, AdSettingsKeepsOneSetOfRowsAfterAChange)
{
    ProjectModel project = panelProject(720, 1280);
    LBandItem ad;
    ad.id = QStringLiteral("ad_1");
    ad.name = QStringLiteral("Sponsor");
    ad.filePath = tempPng(QStringLiteral("sponsor_rows.png"));
    ad.type = QStringLiteral("banner");
    project.lbandItems.push_back(ad);
    LBandEditPanel panel(context(project), {}, 0, 256);
    panel.resize(480, 700);
    panel.show();
    spin(20);
    testsupport::clickOn(child(&panel, QStringLiteral("adSettingsButton")));
    QDialog* settings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settings = panel.findChild<QDialog*>(QStringLiteral("adSettingsDialog"));
        return settings && settings->isVisible();
    }));
    // Unlike child(), this also counts hidden widgets, so rows left behind by an earlier build are
    // noticed even when they cannot be seen.
    const auto count = [&](const char* name) {
        return settings->findChildren<QWidget*>(QString::fromLatin1(name)).size();
    };
    ASSERT_EQ(count("adAllGap"), 1);
    // Turning on per-ad times rebuilds the rows, and it also changes which rows there are.
    testsupport::clickOn(settings->findChild<QWidget*>(QStringLiteral("adAdvancedSwitch")));
    ASSERT_TRUE(project.lbandAdvanced);
    spin(20);
    // One of each means that the old rows are gone and the new ones are present; leftovers would
    // make it two.
    EXPECT_EQ(count("adAdvancedSwitch"), 1);
    EXPECT_EQ(count("adStepSwitch"), 1);
    EXPECT_EQ(count("adAllGap"), 0) << "the shared Gap/Show row goes with per-ad times";
    EXPECT_EQ(settings->height(), settings->sizeHint().height()) << "the dialog takes the height of its rows";
    // A second rebuild, started from a control that was itself created by the first one.
    testsupport::clickOn(settings->findChild<QWidget*>(QStringLiteral("adBannerPos_top")));
    EXPECT_EQ(project.lbandBannerPos, QStringLiteral("top"));
    spin(20);
    EXPECT_EQ(count("adBannerPos_top"), 1);
    settings->done(0);
    spin(10);
}

TEST_F(OverlayPanels, AChosenTypeStaysWhenThePickerIsClosedEmpty)
{
    ProjectModel project = panelProject(1280, 720);
    // The type question is answered with "banner", and the file chooser that follows returns an
    // empty list, as when it is closed without a pick.
    OverlayPanelSeams::current().askBandType = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("banner");
    };
    OverlayPanelSeams::current().pickMedia = [](QWidget*, PickerMode, bool) -> QCoro::Task<std::vector<VideoFileItem>> {
        co_return std::vector<VideoFileItem>{};
    };
    LBandEditPanel panel(context(project), {}, 256, 144);
    panel.addImage();
    spin(10);
    // The answer to the first question is kept even though no file follows. As no ad was added, no
    // change is reported.
    EXPECT_EQ(project.lbandType, QStringLiteral("banner"));
    EXPECT_TRUE(project.lbandItems.empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(OverlayPanels, AdTimesStopAtTheirBounds)
{
    ProjectModel project = panelProject(1280, 720);
    project.lbandItems.resize(2);
    LBandEditPanel panel(context(project), {}, 256, 144);
    struct Case {
        const char* what;
        std::function<void()> act;
        // A pointer to a member lets each case name the field it affects, so a single loop can
        // check both times.
        double LBandItem::*field;
        double expected;
    };
    // The limits differ by control. On a card, Show goes down to 0.5 and Gap to 0; the settings
    // for all ads stop at 1. The upper end is 999 throughout.
    const Case cases[] = {
        {"card Show", [&] { panel.setItemStay(0, 0.2); }, &LBandItem::stayTimeSec, 0.5},
        {"card Gap", [&] { panel.setItemGap(0, -1); }, &LBandItem::repeatTimeSec, 0},
        {"card Show high", [&] { panel.setItemStay(0, 5000); }, &LBandItem::stayTimeSec, 999},
        {"all Show", [&] { panel.setStayTimeAll(0); }, &LBandItem::stayTimeSec, 1},
        {"all Gap", [&] { panel.setRepeatTimeAll(0.5); }, &LBandItem::repeatTimeSec, 1},
        {"all Gap high", [&] { panel.setRepeatTimeAll(5000); }, &LBandItem::repeatTimeSec, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_DOUBLE_EQ(project.lbandItems[0].*c.field, c.expected);
    }
    // The last case above set the gap for all ads, so the second ad must hold the cut value as
    // well.
    EXPECT_DOUBLE_EQ(project.lbandItems[1].repeatTimeSec, 999); // "all" reaches every ad
}

TEST_F(OverlayPanels, PreviewsAskTheCanvasForTheAdAndCountDown)
{
    ProjectModel project = panelProject(1280, 720);
    LBandItem lband;
    lband.id = QStringLiteral("a");
    lband.filePath = tempPng(QStringLiteral("ad_l.png"));
    lband.type = QStringLiteral("lband");
    lband.stretchWidth = false;
    lband.stayTimeSec = 1.2; // counted down in real time: whole seconds shown, rounded up
    // The banner is a copy with a different id and type. Differences between the two previews
    // therefore come from the type and not from other fields.
    LBandItem banner = lband;
    banner.id = QStringLiteral("b");
    banner.type = QStringLiteral("banner");
    project.lbandItems = {lband, banner};
    project.lbandBannerPos = QStringLiteral("top");
    BandRecordingBridge bridge;
    LBandEditPanel panel(context(project), [&]() -> CanvasBridge* { return &bridge; }, 256, 144);
    panel.previewItem(0);
    // The ad itself has stretching off, so the true value is put in by the panel.
    EXPECT_TRUE(bridge.last.stretch); // an L-band always stretches
    EXPECT_EQ(bridge.last.lbandW, 256);
    EXPECT_EQ(bridge.last.lbandH, 144);
    // The banner position is stored as top, but it applies to banners and must not reach an
    // L-band's preview.
    EXPECT_FALSE(bridge.last.bannerTop);
    EXPECT_EQ(bridge.last.durationMs, 1200);
    EXPECT_TRUE(bridge.last.imageUrl.startsWith(QStringLiteral("file://")));
    EXPECT_EQ(panel.previewedId(), QStringLiteral("a"));
    // 1.2 s is rounded up to 2, so the count does not show 0 while the ad is still on screen.
    EXPECT_EQ(panel.secondsLeft(), 2);
    // Starts while the first preview is still counting down; the new request simply takes its
    // place.
    panel.previewItem(1);
    EXPECT_FALSE(bridge.last.stretch); // a banner passes its own
    EXPECT_EQ(bridge.last.lbandW, 0);
    EXPECT_TRUE(bridge.last.bannerTop);
    EXPECT_EQ(changes, 0);
    // The preview ends by itself once its 1.2 s are over. The longer limit leaves room for a slow
    // machine.
    ASSERT_TRUE(waitUntil([&] { return !panel.previewedId(); }, 6000));

    // Without a band height there is no preview at all.
    LBandEditPanel flat(context(project), [&]() -> CanvasBridge* { return &bridge; }, 0, 0);
    // The bridge is shared with the first panel and has already counted its previews, so the count
    // is compared with its present value and not with 0.
    const int before = bridge.shown;
    flat.previewItem(0);
    EXPECT_EQ(bridge.shown, before);
    EXPECT_FALSE(child(&flat, QStringLiteral("adPreview0")));
}

TEST_F(OverlayPanels, ABannerOnlySizeTurnsEveryAdIntoABannerOnOpening)
{
    ProjectModel project = panelProject(1080, 1080);
    project.lbandItems.resize(2);
    project.lbandItems[0].type = QStringLiteral("lband");
    // A band width of 0 leaves no room for an L-band, so building the panel is enough to turn the
    // project and its ads into banners.
    LBandEditPanel panel(context(project), {}, 0, 216);
    EXPECT_EQ(project.lbandType, QStringLiteral("banner"));
    for (const LBandItem& ad : project.lbandItems)
        EXPECT_EQ(ad.type, QStringLiteral("banner"));
    // This adjustment on opening is not something the user did, so it is not reported as a change.
    EXPECT_EQ(changes, 0);
    // With one type possible, the cards offer no choice of type.
    EXPECT_FALSE(child(&panel, QStringLiteral("adType0")));
}

TEST_F(OverlayPanels, HiddenAdsNoticeAndDeleteLeavesHiddenIds)
{
    ProjectModel project = panelProject(1280, 720);
    project.lbandItems.resize(3);
    for (int i = 0; i < 3; ++i)
        project.lbandItems[size_t(i)].id = QStringLiteral("id%1").arg(i);
    LBandEditPanel panel(context(project), {}, 256, 144);
    panel.toggleHidden(0);
    EXPECT_EQ(panel.infoText(), QStringLiteral("1 ad is hidden in this step — it still runs in other steps."));
    panel.toggleHidden(2);
    EXPECT_EQ(panel.infoText(), QStringLiteral("2 ads are hidden in this step — they still run in other steps."));
    // Deleting an ad leaves its id in the step's hidden list. The notice counts hidden ads that
    // are still in the project, so it goes from two to one, for id2.
    panel.removeItem(0);
    EXPECT_TRUE(project.steps[0].hiddenLbandIds.contains(QStringLiteral("id0")));
    EXPECT_EQ(panel.infoText(), QStringLiteral("1 ad is hidden in this step — it still runs in other steps."));
    project.steps[0].lbandVisible = false;
    panel.refresh();
    // The step's own switch comes before the count: one ad is still hidden, but the notice speaks
    // of all ads being off.
    EXPECT_EQ(panel.infoText(), QStringLiteral("Ads are off for this step. Turn on to show them again."));
    panel.swapItems(0, -1); // "Move up" on the first ad does nothing
    EXPECT_EQ(project.lbandItems[0].id, QStringLiteral("id1"));
    // After the deletion the list holds id1 and id2, so a valid swap puts id2 first.
    panel.swapItems(0, 1);
    EXPECT_EQ(project.lbandItems[0].id, QStringLiteral("id2"));
}
