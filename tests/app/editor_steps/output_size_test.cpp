// The output size on an open editor: the one-time prompt (its start option, a choice,
// Escape), the size it stores for the next project, and the lock chip or drop-down of
// the top bar.
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/models/project_defaults_service.h"
#include "app/screens/editor_screen/project_size_picker_dialog.h"
#include "app/screens/editor_screen/resolution_selector.h"
#include "steps_test_support.h"

using namespace stepstest;

namespace {

// Works with projects whose size is not locked yet: opening one brings up the size prompt without
// further action from the test.
class OutputSizePrompt : public EditorFixture {
protected:
    // Gives null if the prompt has not come up within 5 seconds, so callers assert it first.
    ProjectSizePickerDialog* prompt()
    {
        waitUntil([] { return findDialog(QStringLiteral("projectSizePickerDialog")) != nullptr; }, 5000);
        return findDialog<ProjectSizePickerDialog>(QStringLiteral("projectSizePickerDialog"));
    }
    ProjectModel unlocked()
    {
        ProjectModel p = demo();
        // demo() comes with the size locked, which would keep the prompt away.
        p.sizeLocked = false;
        return p;
    }
};

TEST_F(OutputSizePrompt, StartsOnTheCurrentSizeAndLocksTheChoice)
{
    struct Case {
        QString choose; // "" presses Escape
        // The overrides expected after the choice; nullopt means that the project follows the
        // template's size.
        std::optional<int> width, height;
    };
    // Best differs from the 1280×720 template, so it is kept as an override. HD equals the
    // template's size, so choosing it, or leaving it with Escape, clears the overrides. Best runs
    // first and leaves a stored size, which must be gone after HD.
    const Case cases[] = {
        {QStringLiteral("Best"), 1920, 1080},
        {QStringLiteral("HD"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt}, // Escape keeps the start option
    };
    for (const Case& c : cases) {
        ProjectModel project = unlocked();
        project.overrideWidth = 1280; // the template's own size: the start option is "HD"
        project.overrideHeight = 720;
        EditorScreen* editor = open(project);
        ProjectSizePickerDialog* dialog = prompt();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selected().label, QStringLiteral("HD"));
        // The selector may still change the size while the prompt is open.
        EXPECT_NE(editor->findChild<ResolutionSelector*>()->dropDown(), nullptr);
        if (c.choose.isEmpty()) {
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack and the dialog needs no keyboard focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &escape);
        } else {
            dialog->row(c.choose)->click();
            button(dialog, QStringLiteral("Use This Size"))->click();
        }
        // The lock is set in all three cases; Escape counts as accepting the start option, not as
        // putting the question off.
        ASSERT_TRUE(waitUntil([&] { return editor->project().sizeLocked; }));
        EXPECT_EQ(editor->project().overrideWidth, c.width) << c.choose.toStdString();
        EXPECT_EQ(editor->project().overrideHeight, c.height);
        // The size for the next project is looked up by the template's size. It has a value only
        // when the choice differs from that size.
        const auto stored = run(ProjectDefaultsService::getLastOutputResolution(QStringLiteral("1280x720")));
        EXPECT_EQ(stored.value.has_value(), c.width.has_value());
        ASSERT_TRUE(waitUntil([&] { return editor->findChild<ResolutionSelector*>()->lockChip() != nullptr; }));
        // The chip shows the size in effect: without overrides that is the template's 1280×720,
        // not an empty label.
        EXPECT_EQ(editor->findChild<ResolutionSelector*>()->lockChip()->text(),
                  c.width ? QStringLiteral("🔒 1920×1080") : QStringLiteral("🔒 1280×720"));
        // The old page leaves before the next case opens its own editor and prompt.
        nav->pop();
        spin(10);
    }
}

// A page that leaves (the driver dialog closes it, say) takes its open prompt along.
TEST_F(OutputSizePrompt, GoesWithThePage)
{
    open(unlocked());
    // The prompt must be up before the page is popped; otherwise its absence afterwards would
    // prove nothing.
    ASSERT_NE(prompt(), nullptr);
    nav->pop();
    EXPECT_TRUE(waitUntil([] { return findDialog(QStringLiteral("projectSizePickerDialog")) == nullptr; }, 2000));
}

// Each row: the label in semibold 14 with an amber star after a recommended one, and
// the size under it, smaller and dimmed. A click anywhere on the row selects it.
TEST_F(OutputSizePrompt, RowsShowLabelStarAndADimmedSize)
{
    open(unlocked());
    ProjectSizePickerDialog* dialog = prompt();
    ASSERT_NE(dialog, nullptr);
    // The row positions are compared below, so the layout gets a moment to settle.
    spin(30);
    struct Case {
        QString label, dimensions;
        bool star;
    };
    const Case cases[] = {{QStringLiteral("Low"), QStringLiteral("854 × 480"), false},
                          {QStringLiteral("HD"), QStringLiteral("1280 × 720"), false},
                          {QStringLiteral("Best"), QStringLiteral("1920 × 1080"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        QPushButton* row = dialog->row(c.label);
        ASSERT_NE(row, nullptr);
        auto* label = row->findChild<QLabel*>(QStringLiteral("sizeLabel"));
        auto* dims = row->findChild<QLabel*>(QStringLiteral("sizeDimensions"));
        auto* star = row->findChild<QLabel*>(QStringLiteral("sizeStar"));
        // The star is left out of this check because a row that is not recommended has none.
        ASSERT_TRUE(label && dims);
        // Fonts and colours from a style sheet reach a widget when it is polished; read earlier,
        // they could still be the defaults.
        label->ensurePolished();
        dims->ensurePolished();
        EXPECT_EQ(label->text(), c.label);
        EXPECT_EQ(label->font().pixelSize(), 14);
        EXPECT_EQ(label->font().weight(), QFont::DemiBold);
        EXPECT_EQ(dims->text(), c.dimensions);
        EXPECT_EQ(dims->font().pixelSize(), 12);
        EXPECT_GT(dims->geometry().top(), label->geometry().top());
        const QColor ink = label->palette().color(QPalette::WindowText);
        const QColor dim = dims->palette().color(QPalette::WindowText);
        EXPECT_NE(dim, ink);
        ASSERT_EQ(star != nullptr, c.star);
        if (star) {
            star->ensurePolished();
            const QColor amber = star->palette().color(QPalette::WindowText);
            // Qt counts saturation from 0 to 255 and hue in degrees. At least 200 rules out pale
            // tones, and 30 to 50 lies between orange and yellow, which is at 60.
            EXPECT_GE(amber.hsvSaturation(), 200) << amber.name().toStdString();
            EXPECT_GE(amber.hsvHue(), 30) << amber.name().toStdString();
            EXPECT_LE(amber.hsvHue(), 50) << amber.name().toStdString();
        }
        // The click goes to where the size text sits, not to the middle of the row, to show that
        // the label does not swallow it.
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, dims->geometry().center());
        EXPECT_EQ(dialog->selected().label, c.label);
    }
}

TEST_F(OutputSizePrompt, ALockedProjectIsNotAskedAndShowsTheChip)
{
    ProjectModel project = demo(); // locked
    project.overrideWidth = 1920;
    project.overrideHeight = 1080;
    EditorScreen* editor = open(project);
    // There is nothing to wait for when no prompt is expected, so a fixed time passes in which a
    // wrong one could appear.
    spin(200);
    EXPECT_EQ(findDialog(QStringLiteral("projectSizePickerDialog")), nullptr);
    auto* selector = editor->findChild<ResolutionSelector*>();
    ASSERT_NE(selector->lockChip(), nullptr);
    EXPECT_EQ(selector->lockChip()->toolTip(), QStringLiteral("Output size locked for this project"));
    // Chip and drop-down exclude each other: a locked size can be read here but not changed.
    EXPECT_EQ(selector->dropDown(), nullptr);
}

TEST_F(OutputSizePrompt, ATemplateSizeWithoutOptionsIsOnlyLocked)
{
    ProjectModel project = unlocked();
    // The size stands both in the parsed template and in its source map. Both are changed, in each
    // step, so that they agree on 1000×1000.
    for (StepData& step : project.steps) {
        step.template_.json.width = 1000;
        step.template_.json.height = 1000;
        step.templateSource["json"]["width"] = 1000;
        step.templateSource["json"]["height"] = 1000;
    }
    EditorScreen* editor = open(project);
    // With no options to offer for this size, the project is locked without a question. No
    // override is written, and the selector shows neither chip nor drop-down.
    ASSERT_TRUE(waitUntil([&] { return editor->project().sizeLocked; }));
    EXPECT_EQ(findDialog(QStringLiteral("projectSizePickerDialog")), nullptr);
    EXPECT_FALSE(editor->project().overrideWidth);
    auto* selector = editor->findChild<ResolutionSelector*>();
    EXPECT_EQ(selector->lockChip(), nullptr);
    EXPECT_EQ(selector->dropDown(), nullptr);
}

TEST_F(OutputSizePrompt, TheSelectorWritesItsChoice)
{
    EditorScreen* editor = open(unlocked());
    // The selector is used while the prompt is still open and unanswered, which is why the project
    // stays unlocked to the end.
    ASSERT_NE(prompt(), nullptr);
    auto* selector = editor->findChild<ResolutionSelector*>();
    ASSERT_NE(selector->dropDown(), nullptr);
    EXPECT_EQ(selector->dropDown()->text(), QStringLiteral("HD 1280x720 ▾"));
    // Trimming drops any padding around an entry. The check marks the size in use and the star the
    // recommended one.
    QStringList entries;
    for (QAction* a : selector->menu()->actions())
        entries << a->text().trimmed();
    EXPECT_EQ(entries, (QStringList{"Low (854x480)", "✓ HD (1280x720)", "Best (1920x1080)  ★"}));
    selector->choose({QStringLiteral("Low"), 854, 480, false});
    ASSERT_TRUE(waitUntil([&] { return editor->project().overrideWidth == 854; }));
    EXPECT_EQ(editor->project().overrideHeight, 480);
    EXPECT_FALSE(editor->project().sizeLocked); // only the prompt locks
    // The selector is looked up anew on each try and checked for null, so the wait does not depend
    // on the old widget surviving the change.
    ASSERT_TRUE(waitUntil([&] {
        auto* s = editor->findChild<ResolutionSelector*>();
        return s && s->dropDown() && s->dropDown()->text() == QStringLiteral("Low 854x480 ▾");
    }));
}

} // namespace
