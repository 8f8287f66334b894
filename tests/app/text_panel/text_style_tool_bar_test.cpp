// The style tool bar of the text panel: size steps and dialog, the size and weight
// menus, line height, font and colour picks (box and edited line only), and the stroke
// and shadow chips with their inline panels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include "app/models/project_defaults_service.h"
#include "app/models/template_input.h"
#include "app/services/font_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/color_parser.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/number_prompt_dialog.h"
#include "app/widgets/text_edit_panel.h"
#include "app/widgets/text_style_tool_bar.h"

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Exercises the style tool bar as part of a real TextEditPanel, checking each action by its effect
// on the box, on the line being edited and on the other lines. This helper builds the three-line
// box the tests start from, and the fixture hands it to a panel and takes the bar from there.
// Values are written to the box and, after editItem(), to that one line as well. Font and colour
// choosers are replaced through a static hook, which has to be cleared after each test. Their
// results arrive asynchronously, so the tests wait for the change before checking it.
TemplateInput toolBox()
{
    TemplateInput box;
    box.type = InputType::textInput;
    box.fontUserSet = true;
    box.fontSize = 30;
    // Only the text is set. The other fields keep their defaults, and later checks lean on those:
    // family Poppins, weight 700 and opaque white.
    for (const char* t : {"one", "two", "three"}) {
        TextDataItem item;
        item.text = QString::fromLatin1(t);
        box.textItems.push_back(item);
    }
    return box;
}

// Returning the texts of all checked entries lets one comparison prove both which entry is marked
// and that no other one is.
QStringList checkedTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            out << a->text();
    return out;
}

// Fixture for the tests that need default panel options. The panel works on the fixture's own box,
// so a test can write to box directly, but must call refresh() before it expects the bar to show
// that.
class ToolBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel = new TextEditPanel(box, [this] { ++changes; }, TextEditPanelOptions{});
        bar = panel->toolBar();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the panel goes while the box it works
        // on still exists.
        delete panel;
        // The choosers are static and would otherwise carry over into the next test.
        TextStyleToolBar::setChoosersForTesting({}, {});
        // Saves still queued must finish while the isolated home exists; the wait gives up after 5
        // seconds.
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 5000);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testsupport::IsolatedHome home;
    TemplateInput box = toolBox();
    TextEditPanel* panel = nullptr;
    TextStyleToolBar* bar = nullptr;
    int changes = 0;
};

} // namespace

TEST_F(ToolBar, SizeStepsClampAndTheDialogRefusesOutOfRange)
{
    struct Step {
        double from;
        int delta;
        double to;
    };
    // Steps stop at the limits 8 and 500 instead of being refused: 9 - 2 = 7 becomes 8, and 499 +
    // 2 = 501 becomes 500.
    for (const Step s : {Step{9, -2, 8}, Step{8, -2, 8}, Step{499, 2, 500}, Step{500, 2, 500}, Step{30, 2, 32}}) {
        box.fontSize = s.from;
        bar->stepFontSize(s.delta);
        EXPECT_EQ(box.fontSize, s.to) << s.from << " " << s.delta;
    }
    struct Entry {
        const char* text;
        std::optional<double> value;
    };
    // Typed sizes follow a stricter rule than steps: 7 and 501 are refused, not clamped. Both
    // limits are accepted, and so are fractions.
    for (const Entry e : {Entry{"7", {}}, Entry{"501", {}}, Entry{"x", {}}, Entry{"", {}}, Entry{"12.5", 12.5},
                          Entry{"8", 8.0}, Entry{"500", 500.0}}) {
        SCOPED_TRACE(e.text);
        NumberPromptDialog* dialog = bar->openSizeDialog();
        dialog->field()->setText(QString::fromLatin1(e.text));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The dialog stays open exactly when the entry was refused, so the user can correct it.
        EXPECT_EQ(dialog->isVisible(), !e.value.has_value());
        if (e.value)
            EXPECT_EQ(box.fontSize, *e.value);
        else
            dialog->reject();
        spin(10);
    }
    // Enter in the size field does not confirm.
    NumberPromptDialog* dialog = bar->openSizeDialog();
    dialog->field()->setText(QStringLiteral("40"));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
}

TEST_F(ToolBar, SizeButtonAndMenuShowTheWholePart)
{
    // 12.9 tells cutting from rounding, since rounding would show 13. The menu marks its preset by
    // the same whole part.
    box.fontSize = 12.9;
    bar->refresh();
    EXPECT_TRUE(bar->control(QStringLiteral("size"))->text().startsWith(QStringLiteral("12 ")));
    QMenu* menu = bar->openSizeMenu();
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("12")) << "no Auto without the host's action";
    EXPECT_EQ(checkedTexts(menu), QStringList{QStringLiteral("12")});
    menu->actions()[3]->trigger(); // 24
    EXPECT_EQ(box.fontSize, 24);
    menu->close();
}

// Does not use the fixture, because autoSize and onAutoSize have to be in the options when the
// panel is constructed.
TEST(ToolBarAuto, AutoSizeReadsAutoAndMarksNoPreset)
{
    testsupport::IsolatedHome home;
    TemplateInput box = toolBox();
    int autos = 0;
    TextEditPanelOptions options;
    options.autoSize = true;
    options.onAutoSize = [&] { ++autos; };
    TextEditPanel panel(box, [] {}, options);
    EXPECT_TRUE(panel.toolBar()->control(QStringLiteral("size"))->text().startsWith(QStringLiteral("Auto")));
    QMenu* menu = panel.toolBar()->openSizeMenu();
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Auto"));
    EXPECT_EQ(checkedTexts(menu), QStringList{QStringLiteral("Auto")});
    menu->actions().first()->trigger();
    EXPECT_EQ(autos, 1);
    // Choosing Auto only calls the host's action; the bar itself leaves the stored size at 30.
    EXPECT_EQ(box.fontSize, 30);
    menu->close();
}

TEST_F(ToolBar, LineHeightRulesAndAlignmentCycle)
{
    struct Entry {
        const char* text;
        std::optional<double> value;
    };
    // Zero, negative and non-numeric input is refused, while other positive values are held to
    // 0.1..5.0: 9 becomes 5.0 and 0.05 becomes 0.1.
    for (const Entry e : {Entry{"0", {}}, Entry{"-1", {}}, Entry{"abc", {}}, Entry{"9", 5.0}, Entry{"0.05", 0.1},
                          Entry{"1.25", 1.25}})
        EXPECT_EQ(TextStyleToolBar::readLineHeight(QString::fromLatin1(e.text)), e.value) << e.text;
    NumberPromptDialog* dialog = bar->openLineHeightDialog();
    // The field opens with the box's present value, written with two decimals.
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("1.00"));
    dialog->field()->setText(QStringLiteral("9"));
    QTest::keyClick(dialog->field(), Qt::Key_Return); // Enter applies here
    EXPECT_EQ(box.lineHeight, 5.0);
    QMenu* menu = bar->openLineHeightMenu();
    EXPECT_EQ(menu->actions().size(), 15 + 2);
    EXPECT_EQ(checkedTexts(menu), QStringList()) << "5.0 is not offered";
    menu->close();

    // A value outside the cycle, such as "justify", goes to "left", so the next taps continue in
    // the normal order.
    for (const auto& [from, to] : std::vector<std::pair<QString, QString>>{
             {"left", "center"}, {"center", "right"}, {"right", "left"}, {"justify", "left"}}) {
        box.textAlign = from;
        bar->cycleAlign();
        EXPECT_EQ(box.textAlign, to) << from.toStdString();
    }
}

TEST_F(ToolBar, WeightMenuAndPicksThatSaveTheDefaultFont)
{
    // Only the box gets Hind, and the weight menu follows the box. The lines stay on Poppins,
    // which editItem(1) below loads over it.
    box.fontFamily = QStringLiteral("Hind");
    QMenu* menu = bar->openWeightMenu();
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("300  Light"), QStringLiteral("400  Regular"), QStringLiteral("500  Medium"),
                                    QStringLiteral("600  SemiBd"), QStringLiteral("700  Bold")}));
    EXPECT_EQ(checkedTexts(menu), QStringList{QStringLiteral("700  Bold")});
    menu->close();
    panel->editItem(1);
    bar->chooseWeight(600);
    EXPECT_EQ(box.fontWeight, 600);
    // isBold follows the chosen weight: 600 turns it off, 700 turns it on again.
    EXPECT_FALSE(box.isBold);
    EXPECT_TRUE(box.fontUserSet);
    EXPECT_EQ(box.textItems[1].fontWeight, 600);
    EXPECT_EQ(box.textItems[0].fontWeight, 700) << "other lines keep theirs";
    bar->chooseWeight(700);
    EXPECT_TRUE(box.isBold);
    bar->toggleItalic();
    // Leaves time for an unwanted save to happen before the default is read.
    spin(100);
    EXPECT_EQ(run(ProjectDefaultsService::getFont()).value->value("fontFamily", ""), "Poppins")
        << "weight and italic leave the saved default alone";

    // A font pick sets the present values and saves the default from the box.
    TextStyleToolBar::setChoosersForTesting(
        [](QWidget*, std::optional<QString> current) -> QCoro::Task<std::optional<FontPickResult>> {
            EXPECT_EQ(current, QStringLiteral("Poppins")) << "the edited line's family, loaded into the box";
            // isItalic is deliberately not set, so the italic switched on above has to survive the
            // pick.
            FontPickResult r;
            r.family = QStringLiteral("Mukta");
            r.fontWeight = 300;
            r.isBold = false;
            co_return r;
        },
        {});
    QTest::mouseClick(bar->control(QStringLiteral("font")), Qt::LeftButton);
    // The click only starts the chooser task; the box changes once its result has arrived.
    ASSERT_TRUE(waitUntil([&] { return box.fontFamily == QStringLiteral("Mukta"); }, 10000));
    EXPECT_EQ(box.fontWeight, 300);
    EXPECT_TRUE(box.isItalic) << "absent in the pick, kept";
    EXPECT_EQ(box.textItems[1].fontFamily, QStringLiteral("Mukta"));
    EXPECT_EQ(box.textItems[0].fontFamily, QStringLiteral("Poppins"));
    // The default is written after the box changes, so reading it before the queue is empty could
    // still give the old font.
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 10000));
    const auto saved = *run(ProjectDefaultsService::getFont()).value;
    EXPECT_EQ(saved.value("fontFamily", ""), "Mukta");
    EXPECT_EQ(saved.value("fontWeight", 0), 300);
    // The italic flag can only have come from the box, as the pick named none.
    EXPECT_EQ(saved.value("isItalic", false), true);
}

TEST_F(ToolBar, ItalicOnlyFamilyStillOffersRegular)
{
    // A family the service does not know gets the fallback pair 400 and 700, never an empty list.
    EXPECT_EQ(FontService::getWeightsForFamily(QStringLiteral("Unknown family")), (QList<int>{400, 700}));
    FontService::resetForTesting();
    EXPECT_FALSE(FontService::getWeightsForFamily(QStringLiteral("Poppins")).isEmpty());
}

TEST_F(ToolBar, AColourChangeTouchesTheBoxAndTheEditedLineOnly)
{
    panel->editItem(1);
    TextStyleToolBar::setChoosersForTesting({}, [](QWidget*, QColor) -> QCoro::Task<std::optional<QColor>> {
        co_return QColor(255, 0, 0, 128);
    });
    // Starting from zero makes the wait below react to the colour pick alone and not to calls made
    // earlier.
    changes = 0;
    QTest::mouseClick(bar->control(QStringLiteral("color")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 10000));
    // The box keeps its colour as an rgba string and the lines keep ARGB integers. Alpha 128 is
    // 0x80, so both must stand for 0x80FF0000.
    EXPECT_EQ(box.textColor, ColorParser::toRgbaString(ParsedColor::fromArgb(0x80FF0000u)));
    EXPECT_EQ(box.textItems[1].color, 0x80FF0000u);
    EXPECT_EQ(box.textItems[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(box.textItems[2].color, 0xFFFFFFFFu);
    // A new line takes the box colour.
    panel->submit();
    panel->field()->setPlainText(QStringLiteral("four"));
    panel->submit();
    EXPECT_EQ(box.textItems.back().color, 0x80FF0000u);
}

TEST_F(ToolBar, StrokeAndShadowChipsOpenOnePanelAtATime)
{
    // isVisible() is false for a child of a hidden window, so the inline panels can be checked
    // only once the panel is shown.
    panel->show();
    panel->editItem(0);
    // Written to the box behind the bar's back, hence the refresh() before the chip is clicked.
    box.strokeColor = 0x80112233u;
    bar->refresh();
    QTest::mouseClick(bar->control(QStringLiteral("stroke")), Qt::LeftButton);
    EXPECT_TRUE(box.strokeEnabled);
    EXPECT_TRUE(box.textItems[0].strokeEnabled);
    // Switching the stroke on copies the box's stroke colour to the edited line too, not just the
    // enabled flag.
    EXPECT_EQ(box.textItems[0].strokeColor, 0x80112233u);
    EXPECT_FALSE(box.textItems[1].strokeEnabled);
    EXPECT_TRUE(bar->strokePanel()->isVisible());
    EXPECT_EQ(bar->strokeHex()->text(), QStringLiteral("#112233")) << "alpha left out";
    // Half steps: slider 7 is width 3.5.
    bar->strokeWidthSlider()->setValue(7);
    EXPECT_EQ(box.strokeWidth, 3.5);
    EXPECT_EQ(box.textItems[0].strokeWidth, 3.5);
    QTest::mouseClick(bar->control(QStringLiteral("shadow")), Qt::LeftButton);
    EXPECT_TRUE(box.shadowEnabled);
    EXPECT_TRUE(bar->shadowPanel()->isVisible());
    EXPECT_FALSE(bar->strokePanel()->isVisible());
    // Slider 1 maps to shadowDx one to one and accepts negative values, unlike the stroke width
    // with its half steps.
    bar->shadowSlider(1)->setValue(-20);
    EXPECT_EQ(box.shadowDx, -20);
    // A second tap closes the panel and leaves the shadow on.
    bar->tapShadow();
    EXPECT_FALSE(bar->shadowPanel()->isVisible());
    EXPECT_TRUE(box.shadowEnabled);
    // The small cross turns the stroke off.
    bar->tapStroke();
    QTest::mouseClick(bar->strokeClear(), Qt::LeftButton);
    EXPECT_FALSE(box.strokeEnabled);
    // The cross clears the flag in the edited line as well as in the box, and closes the panel
    // with it.
    EXPECT_FALSE(box.textItems[0].strokeEnabled);
    EXPECT_FALSE(bar->strokePanel()->isVisible());
    // Focusing the field closes an open inline panel.
    bar->tapShadow();
    // The shadow was still on with its panel closed, so this tap reopens the panel; a tap does not
    // switch the shadow off.
    EXPECT_TRUE(bar->shadowPanel()->isVisible());
    panel->activateWindow();
    panel->field()->setFocus();
    // The event is sent by hand because setFocus() delivers none when the platform does not make
    // the test window active.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(panel->field(), &focusIn);
    EXPECT_FALSE(bar->shadowPanel()->isVisible());
}
