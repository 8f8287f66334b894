// The text panel on one box, offscreen: typing, Enter and Shift+Enter, Split, the line
// list (edit, move, delete), commit on close, the live-frame limit, the notification
// order, the Recent and Stock tabs and the saved default font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include "app/models/project_defaults_service.h"
#include "app/models/template_input.h"
#include "app/services/recent_text_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/notice.h"
#include "app/widgets/text_edit_panel.h"
#include "app/widgets/text_style_tool_bar.h"
#include "app/widgets/text_suggestion_list.h"

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

QStringList lineTexts(const TemplateInput& box)
{
    QStringList out;
    for (const TextDataItem& item : box.textItems)
        out << item.text;
    return out;
}

TemplateInput textBox(QStringList lines = {})
{
    TemplateInput box;
    box.type = InputType::textInput;
    box.displayName = QStringLiteral("Headline");
    box.fontUserSet = true; // the saved default font stays out of these tests
    for (const QString& l : lines) {
        TextDataItem item;
        item.text = l;
        box.textItems.push_back(item);
    }
    return box;
}

// A panel on a box with counters of its notifications.
struct PanelRig {
    explicit PanelRig(TemplateInput& box, TextEditPanelOptions options = {})
    {
        options.onDraftChanged = [this](const QString& text, std::optional<int> edit) {
            events << QStringLiteral("draft:%1:%2").arg(text).arg(edit ? *edit : -1);
        };
        options.onItemDeleted = [this](int n) { events << QStringLiteral("deleted:%1").arg(n); };
        panel = new TextEditPanel(box, [this, &box] { events << QStringLiteral("changed:") + box.joinedText; }, options);
        panel->resize(460, 640);
        panel->show();
        spin(30);
        events.clear();
    }
    ~PanelRig() { delete panel; }
    void type(const QString& text) { QTest::keyClicks(panel->field(), text); }

    TextEditPanel* panel = nullptr;
    QStringList events;
};

class TextPanel : public ::testing::Test {
protected:
    void SetUp() override { RecentTextService::resetForTesting(); }
    void TearDown() override
    {
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 5000);
        RecentTextService::resetForTesting();
    }
    testsupport::IsolatedHome home;
};

} // namespace

TEST_F(TextPanel, EnterAddsALineAndShiftEnterBreaksIt)
{
    struct Case {
        const char* name;
        QString textType;
        bool shift;
        QStringList lines;   // after typing "Vote" + Enter + "Now"
        QString field;
    };
    const Case cases[] = {
        {"enter submits", QStringLiteral("single"), false, {QStringLiteral("Vote")}, QStringLiteral("Now")},
        {"shift+enter breaks", QStringLiteral("single"), true, {}, QStringLiteral("Vote\nNow")},
        {"multiline keeps enter", QStringLiteral("multiline"), false, {}, QStringLiteral("Vote\nNow")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateInput box = textBox();
        box.textType = c.textType;
        PanelRig rig(box);
        rig.panel->field()->setFocus();
        rig.type(QStringLiteral("Vote"));
        QTest::keyClick(rig.panel->field(), Qt::Key_Return, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        rig.type(QStringLiteral("Now"));
        EXPECT_EQ(lineTexts(box), c.lines);
        EXPECT_EQ(rig.panel->field()->toPlainText(), c.field);
        EXPECT_EQ(box.currentEditingText, c.field);
    }
    // The keypad's Enter submits too; a field of blanks adds nothing and notifies nobody.
    TemplateInput box = textBox();
    PanelRig rig(box);
    rig.type(QStringLiteral("   "));
    rig.events.clear();
    QTest::keyClick(rig.panel->field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(box.textItems.empty());
    EXPECT_TRUE(rig.events.isEmpty());
    rig.panel->field()->clear();
    rig.type(QStringLiteral("Keypad"));
    QTest::keyClick(rig.panel->field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(lineTexts(box), QStringList{QStringLiteral("Keypad")});
}

TEST_F(TextPanel, PastedLinesShowSplitWhichAddsEachInOrder)
{
    TemplateInput box = textBox();
    PanelRig rig(box);
    EXPECT_FALSE(rig.panel->splitButton()->isVisibleTo(rig.panel));
    QApplication::clipboard()->setText(QStringLiteral("First line\r\n  Second line  \n\nThird line"));
    rig.panel->field()->setFocus();
    rig.panel->field()->paste();
    EXPECT_TRUE(rig.panel->splitButton()->isVisibleTo(rig.panel));
    EXPECT_EQ(rig.panel->typedLines(), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line"),
                                                     QStringLiteral("Third line")}));
    QTest::mouseClick(rig.panel->splitButton(), Qt::LeftButton);
    EXPECT_EQ(lineTexts(box), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line"),
                                           QStringLiteral("Third line")}));
    EXPECT_TRUE(rig.panel->field()->toPlainText().isEmpty());
    EXPECT_EQ(rig.panel->tabBar()->tabText(0), QStringLiteral("Text (3)"));
    // The Add button keeps the breaks: one line of three.
    rig.panel->field()->setPlainText(QStringLiteral("a\nb\nc"));
    QTest::mouseClick(rig.panel->addButton(), Qt::LeftButton);
    ASSERT_EQ(box.textItems.size(), 4u);
    EXPECT_EQ(box.textItems.back().text, QStringLiteral("a\nb\nc"));
    // One typed line hides the mark.
    rig.type(QStringLiteral("single"));
    EXPECT_FALSE(rig.panel->splitButton()->isVisibleTo(rig.panel));
    // Split lines are not remembered among the recent texts.
    spin(100);
    const QStringList recents = run(RecentTextService::getRecents());
    EXPECT_FALSE(recents.contains(QStringLiteral("First line")));
    EXPECT_TRUE(recents.contains(QStringLiteral("a\nb\nc")));
}

TEST_F(TextPanel, TheEditedLineFollowsMovesAndDeletes)
{
    TemplateInput box = textBox({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    box.textItems[1].fontSize = 64; // line B's own style
    PanelRig rig(box);
    QTest::mouseClick(rig.panel->lineRow(1)->findChild<QToolButton*>(QStringLiteral("lineEdit")), Qt::LeftButton);
    ASSERT_EQ(rig.panel->editIndex(), 1);
    EXPECT_EQ(rig.panel->field()->toPlainText(), QStringLiteral("B"));
    EXPECT_EQ(box.fontSize, 64) << "the line's style comes into the box";
    EXPECT_EQ(rig.panel->field()->placeholderText(), QStringLiteral("Editing line 2..."));
    // Up: B is now first and still under edit; the next submit writes into it.
    QTest::mouseClick(rig.panel->lineRow(1)->findChild<QToolButton*>(QStringLiteral("lineUp")), Qt::LeftButton);
    EXPECT_EQ(lineTexts(box), (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(rig.panel->editIndex(), 0);
    rig.panel->field()->setPlainText(QStringLiteral("B2"));
    rig.panel->submit();
    EXPECT_EQ(lineTexts(box), (QStringList{QStringLiteral("B2"), QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_FALSE(rig.panel->editIndex());
    // The first line's up and the last line's down do nothing.
    EXPECT_FALSE(rig.panel->lineRow(0)->findChild<QToolButton*>(QStringLiteral("lineUp"))->isEnabled());
    rig.panel->moveItem(2, 3);
    EXPECT_EQ(lineTexts(box).last(), QStringLiteral("C"));

    // Deleting a line above the edited one keeps the same line under edit.
    rig.panel->editItem(2); // C
    rig.events.clear();
    QTest::mouseClick(rig.panel->lineRow(0)->findChild<QToolButton*>(QStringLiteral("lineDelete")), Qt::LeftButton);
    EXPECT_EQ(rig.panel->editIndex(), 1);
    EXPECT_EQ(box.textItems[1].text, QStringLiteral("C"));
    EXPECT_EQ(rig.events.first(), QStringLiteral("deleted:2")) << "the old count minus one";
    // Deleting the edited line empties the field and goes back to adding.
    rig.panel->deleteItem(1);
    EXPECT_FALSE(rig.panel->editIndex());
    EXPECT_TRUE(rig.panel->field()->toPlainText().isEmpty());
    EXPECT_TRUE(box.currentEditingText.isEmpty());
    EXPECT_EQ(lineTexts(box), QStringList{QStringLiteral("A")});
}

TEST_F(TextPanel, SwitchingLinesStoresTheFieldIntoTheLineLeft)
{
    TemplateInput box = textBox({QStringLiteral("A"), QStringLiteral("B")});
    PanelRig rig(box);
    rig.panel->editItem(0);
    rig.panel->field()->setPlainText(QStringLiteral("A changed"));
    rig.panel->editItem(1);
    EXPECT_EQ(box.textItems[0].text, QStringLiteral("A changed"));
    rig.panel->field()->clear();
    rig.panel->editItem(0);
    EXPECT_EQ(box.textItems[1].text, QStringLiteral("B")) << "an empty field leaves the line alone";
}

TEST_F(TextPanel, ClosingCommitsTheDraftAndNotifiesOnce)
{
    struct Case {
        const char* name;
        QString field;
        std::optional<int> edit;
        QStringList lines;
        int changes;
    };
    const Case cases[] = {
        {"draft added", QStringLiteral("  Late news "), std::nullopt, {QStringLiteral("A"), QStringLiteral("Late news")}, 1},
        {"edited line stored", QStringLiteral("A2"), 0, {QStringLiteral("A2")}, 1},
        {"blank field", QStringLiteral("   "), std::nullopt, {QStringLiteral("A")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateInput box = textBox({QStringLiteral("A")});
        int changes = 0;
        auto* panel = new TextEditPanel(box, [&] { ++changes; }, TextEditPanelOptions{});
        if (c.edit)
            panel->editItem(*c.edit);
        panel->field()->setPlainText(c.field);
        changes = 0;
        delete panel;
        EXPECT_EQ(lineTexts(box), c.lines);
        EXPECT_EQ(changes, c.changes);
        EXPECT_TRUE(c.changes == 0 || box.currentEditingText.isEmpty());
        EXPECT_FALSE(box.editIdle);
    }
}

TEST_F(TextPanel, ALiveFrameBoxTakesTenLines)
{
    TemplateInput box = textBox();
    for (int i = 0; i < 8; ++i)
        box.textItems.push_back(textBox({QStringLiteral("L%1").arg(i)}).textItems[0]);
    TextEditPanelOptions options;
    options.liveFrameEditing = true;
    PanelRig rig(box, options);
    // A split of five adds the first two and says so.
    rig.panel->field()->setPlainText(QStringLiteral("n1\nn2\nn3\nn4\nn5"));
    rig.panel->split();
    EXPECT_EQ(box.textItems.size(), 10u);
    EXPECT_EQ(box.textItems[9].text, QStringLiteral("n2"));
    ASSERT_TRUE(Notice::current(rig.panel));
    EXPECT_EQ(Notice::current(rig.panel)->text(), QStringLiteral("Added 2 lines. Maximum 10 lines per box."));
    // The 11th line is refused with its message, and nothing changes.
    rig.type(QStringLiteral("eleventh"));
    rig.events.clear();
    rig.panel->submit();
    EXPECT_EQ(box.textItems.size(), 10u);
    EXPECT_EQ(Notice::current(rig.panel)->text(), QStringLiteral("Maximum 10 lines per box."));
    EXPECT_TRUE(rig.events.isEmpty());
    // Editing an existing line still works.
    rig.panel->editItem(2);
    rig.panel->field()->setPlainText(QStringLiteral("third"));
    rig.panel->submit();
    EXPECT_EQ(box.textItems[2].text, QStringLiteral("third"));
    // Closing with a draft in the full box drops it.
    rig.panel->field()->setPlainText(QStringLiteral("dropped"));
    rig.panel->closePanel();
    EXPECT_EQ(box.textItems.size(), 10u);
}

TEST_F(TextPanel, NotificationsComeInOrder)
{
    TemplateInput box = textBox({QStringLiteral("A")});
    PanelRig rig(box);
    // Typing the first character: the idle flag falls silently, then draft and change.
    rig.type(QStringLiteral("B"));
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("draft:B:-1"), QStringLiteral("changed:A")}));
    EXPECT_FALSE(box.editIdle);
    // Erasing it: the idle flag rises with a notification of its own, then the typing one.
    rig.events.clear();
    QTest::keyClick(rig.panel->field(), Qt::Key_Backspace);
    EXPECT_TRUE(box.editIdle);
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("draft::-1"), QStringLiteral("changed:A"),
                                       QStringLiteral("draft::-1"), QStringLiteral("changed:A")}));
    // Submitting: the joined text is up to date before the callbacks run, and the
    // emptied field raises the idle flag with a second notification.
    rig.type(QStringLiteral("B"));
    rig.events.clear();
    rig.panel->submit();
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("draft::-1"), QStringLiteral("changed:A\nB"),
                                       QStringLiteral("draft::-1"), QStringLiteral("changed:A\nB")}));
    EXPECT_EQ(box.joinedText, QStringLiteral("A\nB"));
    EXPECT_TRUE(box.editIdle);
    // Deleting: the deleted callback first.
    rig.events.clear();
    rig.panel->deleteItem(0);
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("deleted:1"), QStringLiteral("draft::-1"), QStringLiteral("changed:B")}));
}

TEST_F(TextPanel, RecentTabPicksAndRemovesByValue)
{
    run(RecentTextService::addRecent(QStringLiteral("Older")));
    run(RecentTextService::addRecent(QStringLiteral("Newest")));
    TemplateInput box = textBox({QStringLiteral("A")});
    PanelRig rig(box);
    ASSERT_TRUE(waitUntil([&] { return rig.panel->recents().size() == 2; }, 5000));
    EXPECT_EQ(rig.panel->tabBar()->tabText(1), QStringLiteral("Recent (2)"));
    rig.panel->selectTab(TextEditPanel::RecentTab);
    // A pick replaces the draft and adds no line; the tab stays.
    rig.type(QStringLiteral("draft"));
    rig.panel->pickRecent(1);
    EXPECT_EQ(rig.panel->field()->toPlainText(), QStringLiteral("Older"));
    EXPECT_EQ(box.currentEditingText, QStringLiteral("Older"));
    EXPECT_EQ(box.textItems.size(), 1u);
    EXPECT_EQ(rig.panel->tabBar()->currentIndex(), int(TextEditPanel::RecentTab));
    // Another panel adds a text meanwhile; the cross on "Newest" still removes "Newest".
    run(RecentTextService::addRecent(QStringLiteral("From elsewhere")));
    QTest::mouseClick(rig.panel->recentList()->row(0)->findChild<QToolButton*>(QStringLiteral("suggestionTrailing")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !rig.panel->recents().contains(QStringLiteral("Newest")); }, 5000));
    EXPECT_EQ(rig.panel->recents(), (QStringList{QStringLiteral("From elsewhere"), QStringLiteral("Older")}));
    EXPECT_EQ(rig.panel->tabBar()->tabText(1), QStringLiteral("Recent (2)"));
    // Submitting a known text keeps the list as it is.
    rig.panel->field()->setPlainText(QStringLiteral("Older"));
    rig.panel->submit();
    spin(100);
    EXPECT_EQ(run(RecentTextService::getRecents()), (QStringList{QStringLiteral("From elsewhere"), QStringLiteral("Older")}));
}

TEST_F(TextPanel, EmptyRecentsAndStockPicks)
{
    TemplateInput box = textBox({QStringLiteral("A"), QStringLiteral("B")});
    PanelRig rig(box);
    spin(50);
    EXPECT_EQ(rig.panel->tabBar()->tabText(1), QStringLiteral("Recent (0)"));
    rig.panel->selectTab(TextEditPanel::RecentTab);
    EXPECT_TRUE(rig.panel->recentList()->emptyNote()->isVisibleTo(rig.panel));
    EXPECT_EQ(rig.panel->recentList()->emptyNote()->text(),
              QStringLiteral("No recent texts yet.\nTexts you add will appear here."));
    ASSERT_EQ(TextEditPanel::stockTexts().size(), 29);
    EXPECT_EQ(TextEditPanel::stockTexts().last(), QStringLiteral("Wait for it..."));
    // While line 2 is edited, a stock text goes into the field for that line.
    rig.panel->editItem(1);
    rig.panel->selectTab(TextEditPanel::StockTab);
    QTest::mouseClick(rig.panel->stockList()->row(22), Qt::LeftButton);
    EXPECT_EQ(rig.panel->tabBar()->currentIndex(), int(TextEditPanel::TextTab));
    EXPECT_EQ(rig.panel->field()->toPlainText(), QStringLiteral("Breaking News"));
    EXPECT_TRUE(rig.panel->field()->hasFocus() || !rig.panel->isActiveWindow());
    rig.panel->submit();
    EXPECT_EQ(lineTexts(box), (QStringList{QStringLiteral("A"), QStringLiteral("Breaking News")}));
}

// Each stock text is cut to the width its row has, and cut again when the panel is
// resized: whole in a wide panel, ended by an ellipsis in a narrow one, and whole again.
TEST_F(TextPanel, StockTextsAreCutToTheirRowsWidth)
{
    TemplateInput box = textBox();
    PanelRig rig(box);
    rig.panel->selectTab(TextEditPanel::StockTab);
    const int longest = 16; // "Check the link in description"
    ASSERT_EQ(TextEditPanel::stockTexts()[longest], QStringLiteral("Check the link in description"));
    const auto shown = [&](int row) { return rig.panel->stockList()->row(row)->findChild<QLabel*>(QStringLiteral("suggestionText")); };
    const auto fits = [](QLabel* label) {
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    struct Width {
        int panel;
        bool whole;
    };
    for (const Width w : {Width{720, true}, Width{230, false}, Width{720, true}}) {
        SCOPED_TRACE(w.panel);
        rig.panel->resize(w.panel, 640);
        spin(50);
        QLabel* label = shown(longest);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(fits(label)) << label->text().toStdString() << " in " << label->contentsRect().width();
        if (w.whole) {
            EXPECT_EQ(label->text(), TextEditPanel::stockTexts()[longest]);
            EXPECT_EQ(shown(0)->text(), QStringLiteral("Subscribe for more!"));
        } else {
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            EXPECT_TRUE(TextEditPanel::stockTexts()[longest].startsWith(label->text().chopped(1)));
            // The row still uses its width: more than a few letters stay.
            EXPECT_GE(label->text().size(), 8);
        }
    }
}

TEST_F(TextPanel, ABoxWhoseFontWasNeverChosenTakesTheSavedDefault)
{
    ASSERT_TRUE(run(ProjectDefaultsService::saveFont(QStringLiteral("Mukta"), 500, false, true)).ok());
    TemplateInput box = textBox({QStringLiteral("A"), QStringLiteral("B")});
    box.fontUserSet = false;
    int changes = 0;
    auto* panel = new TextEditPanel(box, [&] { ++changes; }, TextEditPanelOptions{});
    ASSERT_TRUE(waitUntil([&] { return box.fontFamily == QStringLiteral("Mukta"); }, 5000));
    EXPECT_EQ(box.fontWeight, 500);
    EXPECT_TRUE(box.isItalic);
    EXPECT_FALSE(box.isBold);
    for (const TextDataItem& item : box.textItems)
        EXPECT_EQ(item.fontFamily, QStringLiteral("Mukta"));
    EXPECT_FALSE(box.fontUserSet);
    EXPECT_GE(changes, 1);
    delete panel;
    // A box whose font the user chose keeps it.
    TemplateInput chosen = textBox({QStringLiteral("A")});
    chosen.fontFamily = QStringLiteral("Hind");
    chosen.fontUserSet = true;
    TextEditPanel kept(chosen, [] {}, TextEditPanelOptions{});
    spin(200);
    EXPECT_EQ(chosen.fontFamily, QStringLiteral("Hind"));
}
