// The projects page against a real project store and live store in a fresh home:
// listing and filters, select mode, deleting (one, swiped, several, failing), renaming,
// duplicating with the sheet, the upload log, live refusals, damaged projects and a
// listing failure.
#include "project_list_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "app/screens/live_studio/live_stream_screen.h"
#include "app/services/settings_service.h"
#include "app/services/upload_log_service.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/name_prompt_dialog.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/tap_area.h"
#include "support/shown_text.h"

using namespace projectlist;

namespace {

// An empty list stands for a null card, for a card without that button and for an empty menu
// alike. Visibility is not looked at, so a button that is merely hidden would still give its
// entries. A button that is found must have a menu attached, since the menu is used without a
// check.
QStringList menuTexts(QWidget* card, const char* menuName)
{
    QStringList texts;
    if (auto* button = card ? card->findChild<QToolButton*>(QLatin1String(menuName)) : nullptr)
        for (QAction* a : button->menu()->actions())
            texts << a->text();
    return texts;
}

// The names come back sorted, so comparing them says which cards are shown and nothing about their
// order on the screen: "liveCard_" sorts before "projectCard_" wherever the cards stand.
QStringList shownCards(ProjectListPage* page)
{
    QCoreApplication::processEvents(); // cards added to a shown list appear on the next turn
    QStringList names;
    // isVisibleTo(page) asks whether a card would show if the page did, so cards hidden by a
    // filter drop out even when the window itself is not on the screen.
    for (SwipeCard* c : page->findChildren<SwipeCard*>())
        if (c->isVisibleTo(page) && c->parent())
            names << c->objectName();
    names.sort();
    return names;
}

// Null means either that the bar has no such button or that it is hidden, so one call serves to
// click a button and to prove it is gone. The button is looked up again on each call, so no
// pointer is kept across a change of the bar.
QPushButton* barButton(ProjectListPage* page, const char* name)
{
    QCoreApplication::processEvents();
    auto* b = page->topBar()->findChild<QPushButton*>(QLatin1String(name));
    return b && b->isVisibleTo(page) ? b : nullptr;
}

// Plays a whole left-button drag on the card, where a negative dx goes left. It begins 40 pixels
// inside the right edge at half height: on a card 400 wide, dx = -60 presses at x = 360 and
// releases at x = 300. What the card does afterwards, such as springing back or asking, is left
// for the caller to wait for.
void dragCard(SwipeCard* card, int dx)
{
    const QPoint start(card->width() - 40, card->height() / 2);
    // sendEvent delivers at once and straight to the card, so a child widget lying under the point
    // does not take the press instead.
    auto send = [card](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, card->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(card, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Multiplying before dividing keeps the integer steps even and makes the last one land on dx
    // exactly: -60 gives -6, -12 and so on to -60. Dividing first would lose the remainder.
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, start + QPoint(dx * step / 10, 2), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, 2), Qt::NoButton);
}

class ProjectListPageTest : public ProjectListFixture {};

TEST_F(ProjectListPageTest, ListsEditorThenLiveAndFiltersWithChips)
{
    // The last argument is the project's age, so "200" at 60 is newer than "100" at 3600 although
    // it is saved later and has the higher id.
    save(listProject("100", "Older", {listTemplate({"video"})}, 3600));
    save(listProject("200", "Newer", {listTemplate({"video"})}, 60));
    ProjectModel frame = listProject("300", "A live frame", {listTemplate({})});
    frame.liveFrame = true;
    save(frame);
    const LiveProject live = storeLive("Evening show", 3);
    ProjectListPage* page = openPage();

    ASSERT_EQ(page->view(), ProjectListPage::View::list);
    ASSERT_EQ(page->projects().size(), 2u); // the live frame is not listed
    // The newest project comes first.
    EXPECT_EQ(page->projects()[0].id, QStringLiteral("200"));
    // This order is the sorting done by shownCards. It proves that both kinds are shown under
    // "all", not that live cards stand on top.
    EXPECT_EQ(shownCards(page), (QStringList{"liveCard_" + live.id, "projectCard_100", "projectCard_200"}));
    EXPECT_EQ(menuTexts(page->card("200"), "projectMenu"), (QStringList{"Rename", "Duplicate", "Delete"}));
    EXPECT_EQ(menuTexts(page->card(live.id), "liveMenu"), (QStringList{"Rename", "Duplicate", "Delete"}));

    barButton(page, "chip_live")->click();
    EXPECT_EQ(shownCards(page), (QStringList{"liveCard_" + live.id}));
    EXPECT_EQ(barButton(page, "selectButton"), nullptr); // no "Select" for live projects
    barButton(page, "chip_live")->click();               // the current chip keeps its filter
    EXPECT_EQ(page->filter(), QStringLiteral("live"));
    barButton(page, "chip_editor")->click();
    EXPECT_EQ(shownCards(page), (QStringList{"projectCard_100", "projectCard_200"}));
    ASSERT_NE(barButton(page, "selectButton"), nullptr);

    // A reload keeps the filter; opening a live project pushes the studio and reloads
    // when it closes.
    barButton(page, "chip_all")->click();
    // The counter is connected after openPage has done its first load, so it starts at zero and
    // counts reloads from here on.
    int loads = 0;
    QObject::connect(page, &ProjectListPage::loaded, page, [&loads] { ++loads; });
    QTest::mouseClick(page->card(live.id), Qt::LeftButton, {}, QPoint(300, 30));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveStreamScreen*>(nav->currentPage()) != nullptr; }));
    EXPECT_EQ(qobject_cast<LiveStreamScreen*>(nav->currentPage())->projectId(), live.id);
    // Back asks first; leaving closes the studio.
    auto* studio = qobject_cast<LiveStreamScreen*>(nav->currentPage());
    // This pop does not take the studio away by itself: it brings up the question, and the page
    // comes back once that is answered.
    nav->pop();
    LiveDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The question is a card inside an overlay on the studio's window, not a dialog window of
        // its own, so it is reached through the topmost overlay. The cast is assigned inside the
        // condition, so a successful wait leaves question set for the click below.
        ZqOverlay* overlay = ZqOverlay::topOf(studio->window());
        return overlay && (question = qobject_cast<LiveDialog*>(overlay->card())) != nullptr;
    }));
    // The last action is the one that leaves; the reload awaited next happens after it.
    QTest::mouseClick(question->actions().back(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
    EXPECT_EQ(page->filter(), QStringLiteral("all"));
}

TEST_F(ProjectListPageTest, EmptyStoreShowsTheEmptyViewWithoutChips)
{
    ProjectListPage* page = openPage();
    EXPECT_EQ(page->view(), ProjectListPage::View::empty);
    EXPECT_FALSE(page->topBar()->isVisibleTo(page));
    QStringList lines;
    // Taking just the visible labels matters, because a text sitting in another, hidden view of
    // the page must not count as shown.
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(page) && !l->text().isEmpty())
            lines << l->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("No projects yet"))) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Tap + to create your first project"))) << lines.join(" | ").toStdString();
}

// A project made on a screen pushed over the page (a new project started from the panel's
// create button goes straight to the editor) is listed when the page shows again.
TEST_F(ProjectListPageTest, ShowingAgainListsProjectsMadeMeanwhile)
{
    ProjectListPage* page = openPage();
    ASSERT_EQ(page->view(), ProjectListPage::View::empty);
    auto* editor = new QLabel(QStringLiteral("editor"));
    nav->push(editor);
    // The project is saved after the page is really hidden, so its card can come from the page
    // being shown again and not from a load that was still going on.
    ASSERT_TRUE(waitUntil([&] { return !page->isVisible(); }));
    save(listProject("500", "Made in the editor", {listTemplate({"video"})}));
    nav->pop();
    ASSERT_TRUE(waitUntil([&] { return page->view() == ProjectListPage::View::list; }));
    EXPECT_EQ(shownCards(page), (QStringList{"projectCard_500"}));
}

// One page is taken through the whole life of a selection: long press, taps, all, none, a single
// tick, and at last a store with no editor project. Each part starts from the state the part
// before it left, so the parts cannot be reordered freely.
TEST_F(ProjectListPageTest, SelectionRules)
{
    for (const char* id : {"1", "2", "3"})
        save(listProject(id, QStringLiteral("P") + id, {listTemplate({})}));
    const LiveProject live = storeLive("Show", 1);
    ProjectListPage* page = openPage();

    // A long press selects the project and turns select mode on.
    SwipeCard* two = page->card("2");
    // The press is sent without a release. The hold time passes while waitUntil runs, and that
    // turns the press into a long press.
    QTest::mousePress(two, Qt::LeftButton, {}, QPoint(200, 20));
    ASSERT_TRUE(waitUntil([&] { return page->selectMode(); }, 10000));
    EXPECT_EQ(page->selectedIds(), QStringList{"2"});
    EXPECT_EQ(barButton(page, "chip_all"), nullptr); // no chips in select mode
    // Since menuTexts ignores visibility, the empty lists say that the cards have no filled menu
    // in select mode, not just that the menu button is hidden.
    EXPECT_EQ(menuTexts(page->card("1"), "projectMenu"), QStringList());
    EXPECT_EQ(menuTexts(page->card(live.id), "liveMenu"), QStringList());

    // Taps toggle, in the order chosen; live cards do nothing.
    QTest::mouseClick(page->card("3"), Qt::LeftButton, {}, QPoint(300, 30));
    // Outside select mode this same click opens the studio. Here it must neither select the live
    // project nor push a screen, which the next two checks cover.
    QTest::mouseClick(page->card(live.id), Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_EQ(page->selectedIds(), (QStringList{"2", "3"}));
    EXPECT_EQ(nav->currentPage(), page);
    EXPECT_TRUE(page->card("3")->isSelected());
    EXPECT_EQ(page->topBar()->findChild<QLabel*>("selectedCount")->text(), QStringLiteral("2 selected"));

    // "Select All" picks every editor project; again, it empties the selection and
    // stays in select mode with Delete disabled.
    barButton(page, "selectAllButton")->click();
    // Four cards are listed but three ids are selected, as the live project does not count among
    // "all".
    EXPECT_EQ(page->selectedIds().size(), 3);
    EXPECT_EQ(barButton(page, "selectAllButton")->text(), QStringLiteral("Deselect All"));
    barButton(page, "selectAllButton")->click();
    EXPECT_TRUE(page->selectMode());
    EXPECT_TRUE(page->selectedIds().isEmpty());
    EXPECT_FALSE(barButton(page, "deleteSelectedButton")->isEnabled());

    // Ticking then unticking the only selected project leaves select mode.
    page->card("1")->findChild<QCheckBox*>("selectTick")->click();
    EXPECT_EQ(page->selectedIds(), QStringList{"1"});
    page->card("1")->findChild<QCheckBox*>("selectTick")->click();
    EXPECT_FALSE(page->selectMode());
    ASSERT_NE(barButton(page, "chip_all"), nullptr);

    // Only live projects: select mode reads "0 selected" with "Deselect All".
    for (const char* id : {"1", "2", "3"})
        run(ProjectService::deleteProject(id));
    reload(page);
    page->toggleSelectMode();
    EXPECT_EQ(page->topBar()->findChild<QLabel*>("selectedCount")->text(), QStringLiteral("0 selected"));
    EXPECT_EQ(barButton(page, "selectAllButton")->text(), QStringLiteral("Deselect All"));
}

// confirm answers the question that the task puts up, with true for going ahead and false for
// cancelling, and hands back the question's text for comparison.
TEST_F(ProjectListPageTest, DeletingTheSelectionAsksWithTheCountAndDeletesInOrder)
{
    for (const char* id : {"1", "2", "3", "4"})
        save(listProject(id, QStringLiteral("P") + id, {listTemplate({})}));
    ProjectListPage* page = openPage();
    // Selecting through toggleSelection is enough for deleteSelected; neither a long press nor
    // toggleSelectMode has to come first.
    page->toggleSelection("1");
    EXPECT_EQ(confirm(page->deleteSelected(), false), QStringLiteral("Delete 1 project? This cannot be undone."));
    EXPECT_EQ(page->selectedIds(), QStringList{"1"}); // cancelled: nothing changes

    // "1" is still selected from the cancelled attempt, so adding "3" and "4" makes the three of
    // the next question, and "2" is the one left over.
    page->toggleSelection("3");
    page->toggleSelection("4");
    EXPECT_EQ(confirm(page->deleteSelected(), true), QStringLiteral("Delete 3 projects? This cannot be undone."));
    EXPECT_FALSE(page->selectMode());
    EXPECT_TRUE(page->selectedIds().isEmpty());
    ASSERT_EQ(page->projects().size(), 1u);
    EXPECT_EQ(page->projects()[0].id, QStringLiteral("2"));
}

TEST_F(ProjectListPageTest, FailedDeletesInAReadOnlyFolderAreShownAndTheListReloads)
{
    save(listProject("1", "Kept", {listTemplate({})}));
    save(listProject("2", "Also kept", {listTemplate({})}));
    ProjectListPage* page = openPage();
    // Removing an entry from a folder needs write permission on that folder, so the deletes fail.
    // Read and search permission stay, which lets the page list the store again after each
    // failure.
    QFile::setPermissions(store, QFile::ReadOwner | QFile::ExeOwner);
    {
        // The guard lives as long as this block and ends before the permissions are put back. The
        // checks inside the block are all EXPECT, because a failing ASSERT would leave the
        // function and skip giving the write permission back.
        WithoutPermissionOverride readOnly;
        int loads = 0;
        QObject::connect(page, &ProjectListPage::loaded, page, [&loads] { ++loads; });
        confirm(page->deleteProject("1"), true);
        EXPECT_TRUE(noticeText(page).startsWith(QStringLiteral("Could not delete \"Kept\""))) << noticeText(page).toStdString();
        EXPECT_EQ(loads, 1);

        page->toggleSelection("1");
        page->toggleSelection("2");
        confirm(page->deleteSelected(), true);
        EXPECT_TRUE(noticeText(page).startsWith(QStringLiteral("Could not delete 2 of 2 projects")))
            << noticeText(page).toStdString();
        // Two failed deletes in one go add a single reload: the count goes from 1 to 2, not to 3.
        EXPECT_EQ(loads, 2);
        EXPECT_FALSE(anyDialogShown()); // no crash report, no other dialog
    }
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(page->projects().size(), 2u);
    EXPECT_EQ(page->view(), ProjectListPage::View::list);
}

// The drags cover the three outcomes in turn: too short to count, far enough but cancelled, and
// far enough and confirmed.
TEST_F(ProjectListPageTest, SwipingLeftAsksAndSpringsBackOnCancel)
{
    save(listProject("1", "Swiped", {listTemplate({})}));
    ProjectListPage* page = openPage();
    SwipeCard* card = page->card("1");
    dragCard(card, -60); // too short: springs back without asking
    EXPECT_TRUE(waitUntil([&] { return card->offset() == 0; }, 10000));
    EXPECT_FALSE(anyDialogShown());

    // Half the width is far enough to ask at any card size, where the fixed 60 pixels above were
    // not.
    dragCard(card, -card->width() / 2);
    QMessageBox* box = waitForDialog<QMessageBox>(QStringLiteral("confirmDialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Delete \"Swiped\"?"));
    // The card stays pulled aside while the question is open; the answer decides whether it
    // returns.
    EXPECT_LT(card->offset(), 0);
    {
        // The way out stands first, then the deletion.
        QPushButton *cancel = nullptr, *remove = nullptr;
        // Whatever is not labelled "Cancel" lands in remove, which works because the box has one
        // button for each of the two answers.
        for (QAbstractButton* b : box->buttons())
            (b->text() == QStringLiteral("Cancel") ? cancel : remove) = qobject_cast<QPushButton*>(b);
        ASSERT_TRUE(cancel && remove);
        // Positions on the screen are compared because a message box lays its buttons out by
        // platform and role, so the order of buttons() does not tell which one stands first.
        EXPECT_LT(cancel->mapToGlobal(QPoint()).x(), remove->mapToGlobal(QPoint()).x());
    }
    clickButton(box, QStringLiteral("Cancel"));
    EXPECT_TRUE(waitUntil([&] { return card->offset() == 0; }, 10000));
    EXPECT_EQ(page->projects().size(), 1u);

    dragCard(card, -card->width() / 2);
    box = waitForDialog<QMessageBox>(QStringLiteral("confirmDialog"));
    ASSERT_NE(box, nullptr);
    clickButton(box, QStringLiteral("Delete"));
    // The swiped project was the only one, so a finished deletion shows as the change to the empty
    // view.
    ASSERT_TRUE(waitUntil([&] { return page->view() == ProjectListPage::View::empty; }));
    EXPECT_FALSE(QFileInfo::exists(store + "/1"));
}

TEST_F(ProjectListPageTest, RenameSavesOnlyAChangedTrimmedName)
{
    save(listProject("1", "Original", {listTemplate({})}, 7200));
    ProjectListPage* page = openPage();
    const QDateTime before = page->projects()[0].modifiedAt;
    // The task is started first, the dialog is then found and answered, and run waits for the task
    // to end. Inside the lambda, save is the parameter that picks the button and hides the
    // fixture's function of that name. A failing ASSERT here leaves the lambda, not the test.
    const auto rename = [&](const QString& typed, bool save) {
        auto task = page->renameProject("1");
        NamePromptDialog* dialog = waitForDialog<NamePromptDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("Project name"));
        dialog->field()->setText(typed);
        QTest::keyClick(dialog->field(), Qt::Key_Return); // Enter does not close it
        EXPECT_TRUE(dialog->isVisible());
        clickButton(dialog, save ? QStringLiteral("Save") : QStringLiteral("Cancel"));
        run(std::move(task));
    };
    // Three ways to change nothing: the same name, a name that is blank once trimmed, and a new
    // name that is cancelled.
    rename(QStringLiteral("Original"), true);
    rename(QStringLiteral("   "), true);
    rename(QStringLiteral("Other"), false);
    // The project is read from the store rather than from the page. Its time lies 7200 back, so a
    // needless save would show as a newer modifiedAt.
    EXPECT_EQ(run(ProjectService::loadProject("1"))->modifiedAt, before); // nothing saved
    rename(QStringLiteral("  Renamed  "), true);
    EXPECT_EQ(run(ProjectService::loadProject("1"))->name, QStringLiteral("Renamed"));
    EXPECT_EQ(page->projects()[0].name, QStringLiteral("Renamed"));
    EXPECT_GT(page->projects()[0].modifiedAt, before);
}

TEST_F(ProjectListPageTest, DuplicateSheetTicksMediaToLeaveOut)
{
    ProjectModel plain = listProject("1", "Plain", {listTemplate({"textinput"})}, 100);
    save(plain);
    ProjectModel rich = listProject("2", "Rich", {listTemplate({"video"})}, 200);
    // A clip and background music give the sheet two separate rows, which can be ticked
    // independently.
    rich.steps[0].inputs()[0].videoFiles = {listMedia("/clip.mp4")};
    rich.steps[0].bgMusicPath = QStringLiteral("/music.mp3");
    save(rich);
    ProjectListPage* page = openPage();

    // No media: no sheet, a copy at once.
    run(page->duplicateProject("1"));
    EXPECT_EQ(noticeText(page), QStringLiteral("Duplicated as \"Plain (Copy)\""));
    // Two projects were saved and one copy was made, which makes three.
    EXPECT_EQ(page->projects().size(), 3u);

    // Cancelling the sheet leaves no copy.
    auto cancelled = page->duplicateProject("2");
    BottomSheet* sheet = nullptr;
    // The sheet is a child of the window, not a dialog of its own, and it appears some time after
    // the task has started, so it is looked for until it is there.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<BottomSheet*>("duplicateSheet")) != nullptr; }));
    auto* main = sheet->findChild<QPushButton*>("duplicateConfirm");
    EXPECT_EQ(testsupport::shownText(main->text()), QStringLiteral("Duplicate")); // the music starts kept
    QStringList states;
    for (QLabel* l : sheet->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("Will be")))
            states << l->text();
    // The clip starts out ticked for removal and the music does not. With one of two rows ticked
    // the button still reads plain "Duplicate".
    EXPECT_EQ(states, (QStringList{"Will be removed", "Will be kept"}));
    clickButton(sheet, QStringLiteral("Cancel"));
    run(std::move(cancelled));
    // Still the three from before, counted in the store.
    EXPECT_EQ(run(ProjectService::loadAllProjects()).size(), 3u);

    // Ticking the music too: "Clear all & Duplicate", and the copy has neither.
    auto cleared = page->duplicateProject("2");
    // Visibility is asked for as well this time, since the cancelled sheet has the same name and
    // may still be a child of the window for a while.
    ASSERT_TRUE(waitUntil([&] {
        sheet = window.findChild<BottomSheet*>("duplicateSheet");
        return sheet && sheet->isVisible();
    }));
    main = sheet->findChild<QPushButton*>("duplicateConfirm");
    // Row 1 is the music, the second of the states listed above; row 0, the clip, is ticked
    // already. The cast relies on the row being a TapArea.
    static_cast<TapArea*>(sheet->findChild<QWidget*>("duplicateRow_1"))->tap();
    EXPECT_EQ(testsupport::shownText(main->text()), QStringLiteral("Clear all & Duplicate"));
    main->click();
    run(std::move(cleared));
    EXPECT_EQ(noticeText(page), QStringLiteral("Duplicated as \"Rich (Copy)\""));
    const auto all = run(ProjectService::loadAllProjects());
    const auto copy = std::find_if(all.begin(), all.end(), [](const ProjectModel& p) { return p.name == "Rich (Copy)"; });
    ASSERT_NE(copy, all.end());
    EXPECT_TRUE(copy->steps[0].inputs()[0].videoFiles.empty());
    EXPECT_FALSE(copy->steps[0].bgMusicPath.has_value());
    // Leaving media out touches the copy alone: the original still has its clip.
    EXPECT_EQ(run(ProjectService::loadProject("2"))->steps[0].inputs()[0].videoFiles.size(), 1u);
}

TEST_F(ProjectListPageTest, UploadLogDialogCopiesTheLogAndSaysSo)
{
    save(listProject("1", "Sent", {listTemplate({})}));
    save(listProject("2", "Not sent", {listTemplate({})}));
    UploadLogService::write("1", "Sent", {"clip.mp4 was sent as it was"}, "Direct", "17 Dec 2026 21:04");
    // The log is read back once so that the dialog and the clipboard can be compared with exactly
    // what is stored.
    const QString log = UploadLogService::read("1");
    ASSERT_TRUE(log.contains(QStringLiteral("clip.mp4 was sent as it was")));
    ProjectListPage* page = openPage();
    EXPECT_TRUE(page->hasUploadLog("1"));
    EXPECT_EQ(menuTexts(page->card("1"), "projectMenu"), (QStringList{"Rename", "Duplicate", "Upload log", "Delete"}));
    EXPECT_EQ(menuTexts(page->card("2"), "projectMenu"), (QStringList{"Rename", "Duplicate", "Delete"}));

    // The task ends when the dialog does, so it is kept here and run after a button has been
    // clicked. Copy is enough to end it; no click on Close follows.
    auto shown = page->showUploadLog("1");
    QDialog* dialog = waitForDialog(QStringLiteral("uploadLogDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QTextEdit*>("uploadLogText")->toPlainText(), log);
    clickButton(dialog, QStringLiteral("Copy"));
    run(std::move(shown));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    EXPECT_EQ(noticeText(page), QStringLiteral("Upload log copied."));

    auto empty = page->showUploadLog("2");
    dialog = waitForDialog(QStringLiteral("uploadLogDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("uploadLogEmpty")->text(), QStringLiteral("No upload log for this project yet."));
    // With no log there is nothing to copy, so the button is missing and not merely disabled.
    EXPECT_EQ(dialog->findChild<QPushButton*>("uploadLogCopy"), nullptr);
    clickButton(dialog, QStringLiteral("Close"));
    run(std::move(empty));
}

TEST_F(ProjectListPageTest, LiveProjectsRefuseTheLastAndTheActiveOne)
{
    const LiveProject only = storeLive("Only show", 2);
    ProjectListPage* page = openPage();
    // run can finish without anyone answering because the refusal comes before the question; had a
    // dialog opened, the task would be left waiting.
    run(page->deleteLive(only.id));
    EXPECT_EQ(noticeText(page), QStringLiteral("The last live project cannot be deleted."));

    // With a second project the rule about the last one no longer applies, so the refusal below
    // can come from the active project alone.
    const LiveProject second = storeLive("Second", 0);
    run(SettingsService::setLiveActiveProject(second.id));
    reload(page);
    run(page->deleteLive(second.id));
    EXPECT_EQ(noticeText(page), QStringLiteral("This project is open in Live. Open another one there first."));
    EXPECT_FALSE(anyDialogShown());

    // "Only show" is now neither the last nor the active project, so this time the question is
    // asked.
    EXPECT_EQ(confirm(page->deleteLive(only.id), true),
              QStringLiteral("Delete \"Only show\" and all its scenes? This cannot be undone."));
    ASSERT_EQ(page->liveProjects().size(), 1u);
    EXPECT_EQ(page->liveProjects()[0].id, second.id);

    // Rename takes at most 60 characters and Enter saves; duplicate says its name.
    auto renaming = page->renameLive(second.id);
    NamePromptDialog* dialog = waitForDialog<NamePromptDialog>();
    ASSERT_NE(dialog, nullptr);
    // The limit holds for text set by code too: of 70 characters 60 remain.
    dialog->field()->setText(QString(70, QLatin1Char('x')));
    EXPECT_EQ(dialog->field()->text().size(), 60);
    // The blanks at both ends are trimmed on saving, as they are for editor projects.
    dialog->field()->setText(QStringLiteral(" Night show "));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    run(std::move(renaming));
    EXPECT_EQ(page->liveProjects()[0].name, QStringLiteral("Night show"));
    // Live copies end in "copy", while editor copies end in "(Copy)".
    run(page->duplicateLive(second.id));
    EXPECT_EQ(noticeText(page), QStringLiteral("Duplicated as \"Night show copy\""));
    EXPECT_EQ(page->liveProjects().size(), 2u);
}

TEST_F(ProjectListPageTest, DamagedProjectsRestoreFromTheirBackupOrAreDeletedOnConfirmation)
{
    ProjectModel good = listProject("1", "Recovered", {listTemplate({})});
    save(good);
    save(good); // the second save leaves the first as the backup
    // Project 2 was not saved before, so it has no folder yet and, in contrast to project 1, no
    // backup to restore from.
    QDir().mkpath(store + "/2");
    testsupport::writeFile(store + "/1/project.json", QByteArray("{\"id\": \"1\", \"na"));
    testsupport::writeFile(store + "/2/project.json", QByteArray("not json"));
    ProjectListPage* page = openPage();

    ASSERT_EQ(page->damagedProjects().size(), 2u);
    // card finds damaged projects by id in the same way as healthy ones.
    SwipeCard* withBackup = page->card("1");
    SwipeCard* lost = page->card("2");
    ASSERT_TRUE(withBackup && lost);
    // A plain sentence; the parser's own text goes to the log only.
    EXPECT_EQ(withBackup->findChild<QLabel*>("damagedReason")->text(), "This project's file is damaged (line 1).");
    EXPECT_NE(withBackup->findChild<QPushButton*>("restoreDamaged"), nullptr);
    EXPECT_EQ(lost->findChild<QPushButton*>("restoreDamaged"), nullptr);

    // Restoring moves the project from the damaged list to the ordinary one without a question, as
    // nothing is deleted.
    run(page->restoreDamaged("1"));
    ASSERT_EQ(page->projects().size(), 1u);
    EXPECT_EQ(page->projects()[0].name, QStringLiteral("Recovered"));

    EXPECT_TRUE(confirm(page->deleteDamaged("2"), false).startsWith(QStringLiteral("Delete this damaged project")));
    EXPECT_TRUE(QFileInfo::exists(store + "/2"));
    confirm(page->deleteDamaged("2"), true);
    EXPECT_FALSE(QFileInfo::exists(store + "/2"));
    // One entry left the list by being restored, the other by being deleted.
    EXPECT_TRUE(page->damagedProjects().empty());
}

TEST_F(ProjectListPageTest, AListingFailureShowsRetryWhichLoadsAgain)
{
    save(listProject("1", "Behind the error", {listTemplate({})}));
    const QString aside = store + ".aside";
    ASSERT_TRUE(QDir().rename(store, aside));
    // A plain file at the store's path makes the listing fail. With nothing there the page might
    // have taken the store for a new, empty one.
    testsupport::writeFile(store, QByteArray("a file where the folder was"));
    ProjectListPage* page = openPage();
    EXPECT_EQ(page->view(), ProjectListPage::View::failure);
    EXPECT_TRUE(page->failureText().startsWith(QStringLiteral("Could not load your projects.")));

    // The file has to go first, because the rename fails while something still stands at the
    // target path.
    QFile::remove(store);
    ASSERT_TRUE(QDir().rename(aside, store));
    auto* retry = page->findChild<QPushButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    // The page stays the same, so the list can appear only through the load started by this
    // button.
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return page->view() == ProjectListPage::View::list; }));
    EXPECT_EQ(page->projects().size(), 1u);
}

} // namespace
