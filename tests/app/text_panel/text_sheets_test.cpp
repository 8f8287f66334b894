// The text settings sheet (columns, the time dialog, the marked tile, choosing a tile)
// and the script sheet (Clear, Save untrimmed, Cancel, the first selection).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include "app/data/animation_data.h"
#include "app/models/template_input.h"
#include "app/widgets/number_prompt_dialog.h"
#include "app/widgets/script_sheet.h"
#include "app/widgets/text_animation_sheet.h"

#include "support/event_wait.h"

using testsupport::spin;

// Drives two sheets through their public methods and simulated clicks, then checks what they hand
// back. The animation sheet reports a chosen tile through its first callback, and writes a
// confirmed time straight into the TemplateInput it was given before calling the second. The
// script sheet reports nothing while open; its result is read from answer() after a button press.
// The animation tests share no state, since each builds its own box and sheet.
TEST(TextSettingsSheet, ColumnsFollowTheWidth)
{
    // These pairs fit width / 150 rounded down and held to 3..8: 449 gives 2 and is raised to 3,
    // 900 gives 6, and 1500 gives 10 and is cut to 8.
    const std::pair<int, int> cases[] = {{300, 3}, {449, 3}, {450, 3}, {600, 4}, {900, 6}, {1200, 8}, {1500, 8}, {100, 3}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(TextAnimationSheet::columnsFor(width), columns) << width;
}

TEST(TextSettingsSheet, TheCurrentAnimationMarksOneTile)
{
    TemplateInput box;
    struct Case {
        QString current;
        int marked; // -1: none
    };
    // An empty id stands for no animation and marks tile 0, while an unknown id such as "spin"
    // must mark nothing instead of falling back to tile 0.
    for (const Case& c : {Case{QStringLiteral("zoomin"), 9}, Case{QString(), 0}, Case{QStringLiteral("spin"), -1},
                          Case{QStringLiteral("fade"), 23}}) {
        TextAnimationSheet sheet(box, c.current, {}, {});
        ASSERT_EQ(sheet.tileCount(), 26);
        // Counting over all tiles catches a second mark, which checking only the expected index
        // would miss.
        int marked = 0;
        for (int i = 0; i < sheet.tileCount(); ++i)
            marked += sheet.isMarked(i) ? 1 : 0;
        EXPECT_EQ(marked, c.marked < 0 ? 0 : 1) << c.current.toStdString();
        if (c.marked >= 0) {
            EXPECT_TRUE(sheet.isMarked(c.marked)) << c.current.toStdString();
        }
    }
}

TEST(TextSettingsSheet, TilesGoBackThroughTheSelectionAndTimesIntoTheBox)
{
    TemplateInput box;
    // The three times start with different values, so a dialog that writes to the wrong one shows
    // up in the checks below.
    box.timing = {100, 2000};
    box.animationTimeMs = 500;
    std::vector<AnimationConfig> chosen;
    int changes = 0;
    TextAnimationSheet sheet(box, QStringLiteral("zoomin"), [&](const AnimationConfig& a) { chosen.push_back(a); },
                             [&] { ++changes; });
    sheet.show();
    sheet.chooseTile(0);
    sheet.chooseTile(1);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_TRUE(chosen[0].id.isEmpty());
    EXPECT_EQ(chosen[0].value, QStringLiteral("none"));
    EXPECT_EQ(chosen[1].id, QStringLiteral("slideleft"));
    EXPECT_EQ(chosen[1].previewAsset, QStringLiteral("assets/animationgif/output_slideright.gif"));
    // Choosing a tile goes through the first callback only; the change callback is kept for edits
    // of the box itself.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(sheet.movie(1) && sheet.movie(1)->isValid());
    EXPECT_EQ(sheet.movie(0), nullptr) << "None shows a mark";

    // The time dialog stays open for anything but a whole number of 0 or more.
    for (const char* refused : {"-5", "1.5", "", "abc"}) {
        NumberPromptDialog* dialog = sheet.openTimeDialog(TextAnimationSheet::StayTime);
        dialog->field()->setText(QString::fromLatin1(refused));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << refused;
        dialog->reject();
        spin(10);
    }
    // Four refused entries leave both the callback count and the stored time as they were.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box.timing.stayTimeMs, 2000);
    NumberPromptDialog* dialog = sheet.openTimeDialog(TextAnimationSheet::StayTime);
    dialog->field()->setText(QStringLiteral("0"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Zero is the lowest accepted value, and confirming it touches the stay time alone.
    EXPECT_EQ(box.timing.stayTimeMs, 0);
    EXPECT_EQ(box.timing.inTimeMs, 100);
    EXPECT_EQ(box.animationTimeMs, 500);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(sheet.timeChip(TextAnimationSheet::StayTime)->text().contains(QStringLiteral("0 ms")));
    // No upper limit.
    dialog = sheet.openTimeDialog(TextAnimationSheet::AnimationTime);
    // 86400000 ms is 24 hours, which still fits a 32-bit int.
    dialog->field()->setText(QStringLiteral("86400000"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(box.animationTimeMs, 86400000);
    // Cancel changes nothing.
    dialog = sheet.openTimeDialog(TextAnimationSheet::InTime);
    dialog->field()->setText(QStringLiteral("7"));
    dialog->reject();
    EXPECT_EQ(box.timing.inTimeMs, 100);
    // Two confirmed dialogs, stay time and animation time, make two calls; the rejected one adds
    // none.
    EXPECT_EQ(changes, 2);
}

TEST(ScriptSheetTest, AnswersOfTheButtons)
{
    struct Case {
        const char* name;
        QString initial;
        bool clearShown;
        QString typed;           // replaces the field when not empty
        const char* button;      // "save", "clear", "cancel"
        // Cancel gives nullopt, while Clear and an empty save give a present but empty string, so
        // a caller can tell "leave it" from "remove it".
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"save untrimmed", QStringLiteral("old"), true, QStringLiteral("  New script\n\n"), "save",
         QStringLiteral("  New script\n\n")},
        {"clear ignores the field", QStringLiteral("old"), true, QStringLiteral("typed"), "clear", QString()},
        {"cancel answers nothing", QStringLiteral("old"), true, QStringLiteral("typed"), "cancel", std::nullopt},
        {"empty save", QString(), false, QString(), "save", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptSheet sheet(c.initial, c.clearShown);
        EXPECT_EQ(sheet.clearButton() != nullptr, c.clearShown);
        // An empty typed value keeps the initial text in the field, which is how the last row
        // saves an empty script.
        if (!c.typed.isEmpty())
            sheet.field()->setPlainText(c.typed);
        // clearButton() is null when clearShown is false, so a "clear" row has to set clearShown
        // to true.
        QPushButton* b = QString::fromLatin1(c.button) == QLatin1String("save")    ? sheet.saveButton()
                         : QString::fromLatin1(c.button) == QLatin1String("clear") ? sheet.clearButton()
                                                                                   : sheet.cancelButton();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(sheet.answer(), c.answer);
        EXPECT_FALSE(sheet.isVisible());
    }
}

TEST(ScriptSheetTest, TheWholeScriptIsSelectedOnFirstFocusOnly)
{
    ScriptSheet sheet(QStringLiteral("Line one\nLine two"), true);
    sheet.show();
    // A widget gets keyboard focus only in an active window, so the window is activated before
    // setFocus().
    sheet.activateWindow();
    sheet.field()->setFocus();
    spin(50);
    // QTextCursor::selectedText() gives U+2029 between paragraphs where toPlainText() would give a
    // newline.
    EXPECT_EQ(sheet.field()->textCursor().selectedText(), QStringLiteral("Line one\u2029Line two"));
    // Pasting replaces it.
    QTest::keyClicks(sheet.field(), QStringLiteral("New"));
    EXPECT_EQ(sheet.field()->toPlainText(), QStringLiteral("New"));
    // A later focus keeps the cursor.
    sheet.saveButton()->setFocus();
    // Focus went to the Save button first, because calling setFocus() on a field that already has
    // it would bring no new focus event.
    sheet.field()->setFocus();
    spin(50);
    EXPECT_TRUE(sheet.field()->textCursor().selectedText().isEmpty());
}
