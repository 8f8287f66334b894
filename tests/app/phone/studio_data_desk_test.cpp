// The studio opening its data desk and server room: the bulletins read from the stored
// book and written back through the desk's Bulletins page, the election page editing the
// studio's own board and feeding the "el_" variables, the characters server wired before
// each page opens, and the studio back on top once the page closes. The studio's floating
// teleprompter over the same studio: shown only with its switch on and a script, following
// the studio on air, closed by its own button.

#include "app/models/live/bulletins.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/data/live_bulletin_book.h"
#include "app/screens/live_studio/data/live_bulletin_panel.h"
#include "app/screens/live_studio/data/live_data_desk_opener.h"
#include "app/screens/live_studio/data/live_election_panel.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/phone/live_data_desk_screen.h"
#include "app/screens/live_studio/phone/live_server_room_screen.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"
#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"
#include "app/screens/live_studio/teleprompter/studio_teleprompter.h"
#include "app/widgets/teleprompter_overlay.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/characters_server.h"
#include "app/services/live/live_project_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/services/live_appearance.h"
#include "app/widgets/script_sheet.h"
#include "engine_qt/embedding.h"

#include "phone_screens_support.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/event_wait.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// The tests here run a real studio screen over fake engine channels. SetUp stores a project with
// one landscape scene and one bulletin, opens the studio on it inside a Navigator, then hands the
// opener a characters server. The tests reach the panels and pages through lookups on the screen,
// so those lookups are valid only once the studio has opened. Changes are checked twice where it
// matters: in the studio's live state, and in what a fresh load from storage returns.
class StudioDataDeskTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before it is stored as the characters path; later tests take a
        // non-empty charactersFolder() as proof that the server was wired.
        ASSERT_TRUE(QDir().mkpath(home.path("chars")));
        run(SettingsService::setCharactersPath(home.path("chars")));
        // The answer is queued before the screen is built, so it is ready whenever the studio asks
        // for its preview.
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(int64_t(7))});
        SceneBook book;
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio"))}, 0);
        Bulletins stored;
        stored.items.emplace_back(QStringLiteral("Morning"), QStringLiteral("bl_morning"));
        // Bulletins sit inside the scene book as JSON, the same form storedBulletins() decodes
        // again.
        book.bulletins = stored.toJson();
        book.election = nullptr;
        // The screen receives just the project's id, so everything it should show must already be
        // stored at this point.
        project = run(LiveProjectService::create(QStringLiteral("Desk"), book.encode()));

        StudioHooks hooks;
        hooks.bakeShapes = [] {};
        screen = new LiveStreamScreen(project.id, nullptr, std::move(hooks));
        nav.resize(1000, 700);
        nav.push(screen);
        nav.show();
        // Opening is asynchronous. Looking up the opener before opened() turns true could find
        // nothing.
        ASSERT_TRUE(waitUntil([&] { return screen->opened(); }));
        opener = LiveDataDeskOpener::of(screen);
        ASSERT_TRUE(opener);
        onLoopback(server);
        opener->setServer(&server);
    }
    // The server is stopped to the end while the studio and the fakes are still alive; the members
    // are destroyed only after TearDown.
    void TearDown() override { run(server.stop()); }

    LiveDataDeskScreen* openFromTexts()
    {
        // ASSERT macros return void and cannot be used in a helper that returns a pointer. The
        // failure is recorded with EXPECT, null is returned, and the caller asserts on the result.
        LiveTextBoxes* boxes = LiveTextBoxes::of(screen);
        EXPECT_TRUE(boxes && boxes->openVariables);
        if (!boxes || !boxes->openVariables)
            return nullptr;
        boxes->openVariables();   // a text's "Open Characters"
        // Both halves are needed: the opener must know the desk, and the navigator must have it on
        // top.
        EXPECT_TRUE(waitUntil([&] { return opener->dataDesk() && nav.currentPage() == opener->dataDesk(); }));
        return opener->dataDesk();
    }
    Bulletins storedBulletins()
    {
        // Loads the project anew instead of asking the screen, so it sees just what was really
        // written. A project that cannot be loaded gives empty Bulletins, so callers check for
        // items before they read the first one.
        std::optional<LiveProject> p = run(LiveProjectService::load(project.id));
        return p ? Bulletins::decode(SceneBook::decode(p->scenes).book.bulletins) : Bulletins();
    }

    // Members are destroyed in reverse order: the server first, then the navigator, then the fakes
    // and their embedding, and the isolated home last. Keep the fakes above the navigator, so that
    // they outlive the pages in it.
    testsupport::IsolatedHome home;
    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    LiveProject project;
    Navigator nav;
    LiveStreamScreen* screen = nullptr;
    LiveDataDeskOpener* opener = nullptr;
    CharactersServer server;
};

} // namespace

TEST_F(StudioDataDeskTest, TheDeskEditsTheStudiosBulletinsAndBoardAndClosesBackToTheStudio)
{
    // Set by hand so that the check after the desk opens can tell that the opener closed this
    // view.
    screen->state().sourcesSceneId = QStringLiteral("a");   // the sources view is open
    LiveDataDeskScreen* desk = openFromTexts();
    ASSERT_TRUE(desk);
    EXPECT_FALSE(screen->state().sourcesSceneId);
    EXPECT_EQ(desk->tab(), LiveDataDeskScreen::kCharactersTab);
    EXPECT_FALSE(LiveVariableFeed::of(screen)->charactersFolder().isEmpty());   // the server was wired first
    for (const char* chip : {"charactersChip", "bulletinsChip", "electionChip"})
        EXPECT_TRUE(desk->findChild<QPushButton*>(QLatin1String(chip))) << chip;

    // Bulletins: the stored "Morning" is open on the page; a story added there reaches
    // the studio's owner and the stored book.
    desk->setTab(LiveDataDeskScreen::kBulletinsTab);
    auto* bulletins = desk->findChild<BulletinPanel*>();
    ASSERT_TRUE(bulletins);
    NewsStory::Fields fields;
    fields.slugs = {QStringLiteral("Bridge reopens")};
    fields.script = QStringLiteral("The bridge reopened this morning.");
    // The draft fills the page's form and _addOrUpdate commits it. The stored bulletin has no
    // stories, so exactly one is expected afterwards.
    bulletins->_loadDraft(NewsStory(fields));
    bulletins->_addOrUpdate();
    // Read without a wait: the studio's owner has the story as soon as _addOrUpdate returns.
    // Writing to storage takes longer, which is why that check below polls.
    const Bulletin* open = LiveBulletinBook::of(screen)->bulletins().open();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->id, "bl_morning");
    ASSERT_EQ(open->stories.size(), 1u);
    ASSERT_TRUE(waitUntil([&] {
        // One load is kept in a local, so the emptiness check and front() look at the same data.
        const Bulletins s = storedBulletins();
        return !s.items.empty() && s.items.front().stories.size() == 1;
    }));
    EXPECT_EQ(storedBulletins().items.front().stories.front().slugs, QStringList{"Bridge reopens"});

    // Election: the page works on the studio's board; its save fills the "el_" variables.
    desk->setTab(LiveDataDeskScreen::kElectionTab);
    auto* election = desk->findChild<ElectionPanel*>();
    ASSERT_TRUE(election && election->_open());
    // A cell is found by the party's id and the name of the field it edits.
    QLineEdit* won = election->cell(election->_open()->parties.front().id, QStringLiteral("won"));
    ASSERT_TRUE(won);
    won->setText(QStringLiteral("181"));
    // QLineEdit::setText does not emit textEdited, which Qt keeps for typing. The signal is sent
    // by hand so that the page takes the value as the user's edit and counts it as unsaved.
    emit won->textEdited(won->text());
    EXPECT_TRUE(desk->electionUnsaved());
    // The save is run to its end, so the flag, the board and the variables can be read right after
    // it with no polling.
    run(election->_save());
    EXPECT_FALSE(desk->electionUnsaved());
    const ElectionState* saved = LiveVariableFeed::of(screen)->board().open();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parties.front().won, 181);
    bool published = false;
    // The prefix and the value must match in the same variable; a 181 elsewhere in the book would
    // prove nothing about the election feed.
    for (const LiveVariable& v : screen->state().book.variables.items)
        published = published || (v.name.startsWith(QLatin1String("el_")) && v.values.contains(QStringLiteral("181")));
    EXPECT_TRUE(published);

    // Back with nothing unsaved closes the page; the studio is on top again.
    QTest::keyClick(desk, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nav.currentPage() == screen; }));
    // The opener may let go of the desk a little later than the navigator does, so this has a wait
    // of its own.
    EXPECT_TRUE(waitUntil([&] { return !opener->dataDesk(); }));
}

TEST_F(StudioDataDeskTest, TheServerRoomOpensFromTheStudioAndFromTheDesk)
{
    // The spy must exist before the call, or an early pageOpened would be missed.
    QSignalSpy opened(opener, &LiveDataDeskOpener::pageOpened);
    // The task is held and not run to its end here, because the page has to be seen and removed
    // first; it is finished after the removal.
    auto opening = opener->openServerRoom();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveServerRoomScreen*>(nav.currentPage()) != nullptr; }));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(LiveVariableFeed::of(screen)->charactersFolder().isEmpty());
    nav.remove(nav.currentPage());
    run(std::move(opening));
    EXPECT_EQ(nav.currentPage(), screen);

    LiveDataDeskScreen* desk = openFromTexts();
    ASSERT_TRUE(desk);
    shown<QPushButton>(desk, "serverRoomButton")->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveServerRoomScreen*>(nav.currentPage()) != nullptr; }));
    nav.remove(nav.currentPage());
    // Opened from the desk, the server room lies on top of it, so removing the room must uncover
    // the desk and not the studio.
    EXPECT_TRUE(waitUntil([&] { return nav.currentPage() == desk; }));
}

TEST_F(StudioDataDeskTest, LeavingTheStudioClearsAllSixServerHooksAndStopsTheServer)
{
    // Opening the server room is what wires the studio's hooks. They stay set after the page goes,
    // as the first hooksSet() check shows.
    auto opening = opener->openServerRoom();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveServerRoomScreen*>(nav.currentPage()) != nullptr; }));
    nav.remove(nav.currentPage());
    run(std::move(opening));
    // Started by the test so that leaving the studio has a running server to stop.
    run(server.start());
    ASSERT_EQ(server.state(), ServerState::running);
    // A hook of a part that outlives the studio is cleared as well.
    QObject panel;
    // The hook's owner is an object local to the test, so it is still alive after the studio
    // closes. The hook can therefore be cleared only by the close itself, not by its owner's
    // destruction.
    server.uploadFolder.set(&panel, []() -> QCoro::Task<QString> { co_return QString(); });
    // Reads the six hooks afresh at each call, so one comparison covers them all before and after.
    // A new hook needs an entry here and a larger count in both expectations.
    auto hooksSet = [&] {
        return std::vector<bool>{bool(server.variables), bool(server.onSetValue), bool(server.onDeleteValue),
                                 bool(server.election), bool(server.onElectionState), bool(server.uploadFolder)};
    };
    EXPECT_EQ(hooksSet(), std::vector<bool>(6, true));

    // The exit waits for an answer to its question, so the task is held while the test finds the
    // dialog and clicks.
    auto leaving = screen->confirmExit();
    LiveDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ZqOverlay* overlay = ZqOverlay::topOf(screen->window());
        // The condition also stores the dialog it found. The cast keeps an overlay with some other
        // card from being taken for the question.
        return overlay && (question = qobject_cast<LiveDialog*>(overlay->card())) != nullptr;
    }));
    // The last action is the one that lets the exit go ahead.
    QTest::mouseClick(question->actions().back(), Qt::LeftButton);
    run(std::move(leaving));
    EXPECT_EQ(hooksSet(), std::vector<bool>(6, false)) << "cleared at the close, while the studio still exists";
    // The hooks are checked with no wait, but stopping the server may take longer, so this is
    // polled.
    EXPECT_TRUE(waitUntil([&] { return server.state() == ServerState::off; }));
}

TEST_F(StudioDataDeskTest, TheFloatingTeleprompterNeedsItsSwitchAndAScriptAndFollowsTheAir)
{
    StudioTeleprompter* tp = StudioTeleprompter::of(screen);
    ASSERT_TRUE(tp);
    // Spaces, not an empty string: the script must count as blank by its content, not by its
    // length.
    run(SettingsService::setTeleprompterScript(QStringLiteral("   ")));
    tp->setOn(true);
    // Something that should not appear cannot be waited for, so the event loop gets a short time
    // in which a panel could wrongly show up.
    testsupport::spin(50);
    EXPECT_FALSE(tp->overlay()) << "a blank script shows no panel";
    run(SettingsService::setTeleprompterScript(QStringLiteral("Good evening.\nHere is the news.")));
    // The script was changed behind the studio's back through the settings service; refresh()
    // makes the teleprompter look at it again.
    tp->refresh();
    ASSERT_TRUE(waitUntil([&] { return tp->overlay() && tp->overlay()->isVisible(); }));
    EXPECT_EQ(tp->overlay()->parentWidget(), static_cast<QWidget*>(screen->desk()));
    EXPECT_FALSE(tp->overlay()->playing());

    screen->state().onAir = true;   // Auto is on by default: reading starts from the top
    EXPECT_TRUE(waitUntil([&] { return tp->overlay()->playing(); }));
    ASSERT_TRUE(testsupport::saveShot(screen, QStringLiteral("teleprompter_overlay_over_studio")));
    screen->state().onAir = false;

    tp->overlay()->findChild<QToolButton*>("close")->click();
    // The switch goes off within the click, while the overlay itself may go later and is waited
    // for.
    EXPECT_FALSE(tp->on());
    EXPECT_TRUE(waitUntil([&] { return !tp->overlay(); }));
}

TEST_F(StudioDataDeskTest, TheFloatingScriptsEditOpensTheScriptSheetWhichRewritesTheScript)
{
    StudioTeleprompter* tp = StudioTeleprompter::of(screen);
    ASSERT_TRUE(tp);
    run(SettingsService::setTeleprompterScript(QStringLiteral("Good evening.")));
    tp->setOn(true);
    ASSERT_TRUE(waitUntil([&] { return tp->overlay() && tp->overlay()->isVisible(); }));

    // The sheet is a window of its own, so it is sought among the application's top-level widgets.
    // One that is hidden but not yet deleted does not count as shown.
    auto sheetShown = [&]() -> ScriptSheet* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<ScriptSheet*>(w); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    };
    auto edit = [&] {
        // The button is looked up at each call, so no pointer is kept from one edit to the next.
        // If it is missing, nothing is clicked, the wait fails and null goes back to the caller,
        // which asserts on it.
        auto* button = tp->overlay()->findChild<QAbstractButton*>("edit");
        EXPECT_TRUE(button);
        if (button)
            testsupport::clickOn(button);
        EXPECT_TRUE(waitUntil([&] { return sheetShown() != nullptr; }));
        return sheetShown();
    };

    // Cancel keeps the script; the sheet opened with it and a Clear button.
    ScriptSheet* sheet = edit();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->field()->toPlainText(), "Good evening.");
    EXPECT_FALSE(PcTeleprompterPanel::of(screen)) << "Edit stays on the studio's own sheet";
    ASSERT_TRUE(testsupport::saveShot(sheet, QStringLiteral("studio_script_sheet")));
    testsupport::clickOn(testsupport::shownButton(sheet, QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return !sheetShown(); }));
    EXPECT_EQ(run(SettingsService::getTeleprompterScript()), "Good evening.");

    // Typing replaces the whole script (it is selected at once); Save stores it and the panel shows it.
    sheet = edit();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->field(), QStringLiteral("Breaking news"));
    testsupport::clickOn(testsupport::shownButton(sheet, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return run(SettingsService::getTeleprompterScript()) == "Breaking news"; }));
    EXPECT_TRUE(waitUntil([&] {
        // The overlay may be absent at some moment of the wait, hence the null check. Asking that
        // the old words are gone shows that the typing replaced the script and was not added to
        // it.
        auto* text = tp->overlay() ? tp->overlay()->findChild<QLabel*>("script") : nullptr;
        return text && text->text().contains("Breaking news") && !text->text().contains("Good evening");
    }));

    // Clear empties the script, and with it the panel goes.
    sheet = edit();
    ASSERT_TRUE(sheet);
    testsupport::clickOn(testsupport::shownButton(sheet, QStringLiteral("Clear")));
    // Clear needs no Save after it: the click alone empties the stored script.
    ASSERT_TRUE(waitUntil([&] { return run(SettingsService::getTeleprompterScript()).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return !tp->overlay(); }));
}

TEST_F(StudioDataDeskTest, TheTeleprompterPanelsScriptReadsInTheDarkDesk)
{
    struct Restore {
        // LiveAppearance is one instance for the whole process, so a dark theme left behind would
        // reach later tests. A destructor runs also when an ASSERT leaves the test early.
        ~Restore() { LiveAppearance::instance().resetForTesting(); }
    } restore;
    // The user's road to the dark desk: More, then Dark; then the teleprompter panel.
    auto* more = screen->findChild<QAbstractButton*>(QStringLiteral("deskMore"));
    ASSERT_TRUE(more && more->isVisible());
    testsupport::clickOn(more);
    ZqSegmented* choice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Sections that exist but are hidden are passed over; the choice must come from the one
        // the user can see.
        for (LiveAppearanceSection* section : screen->window()->findChildren<LiveAppearanceSection*>())
            if (section->isVisible())
                choice = section->choice();
        return choice != nullptr;
    }));
    // The segments are areas of one widget, so the click is aimed at the centre of a segment's
    // rectangle. Index 1 is Dark, as the next wait confirms.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    ASSERT_TRUE(waitUntil([&] { return LiveAppearance::instance().value() == ThemeMode::dark; }));
    // The sheet opened by More is closed without a result, so that it does not lie over the
    // teleprompter panel.
    for (ZqSheet* sheet : screen->window()->findChildren<ZqSheet*>())
        if (sheet->isVisible())
            sheet->close(std::nullopt);
    testsupport::spin(50);
    PcTeleprompterPanel* panel = PcTeleprompterPanel::open(screen);
    ASSERT_TRUE(panel);
    auto* editor = panel->findChild<QPlainTextEdit*>("tpEditor");
    ASSERT_TRUE(editor);
    testsupport::spin(50);

    // The script's words against the editor's ground, read from the picture the editor paints.
    editor->setPlainText(QStringLiteral("Good evening. Tonight the river rose two metres."));
    testsupport::spin(50);
    // Relative luminance: each sRGB channel is made linear, then weighted by how bright the eye
    // finds it. Black gives 0 and white 1, but middle grey at 0.5 gives only about 0.21, so raw
    // channel values could not be compared instead.
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const QImage drawn = editor->viewport()->grab().toImage();
    // Taken close to the bottom right corner, away from the short text at the top, so it shows the
    // bare background.
    const QColor ground = drawn.pixelColor(drawn.width() - 3, drawn.height() - 3);
    double best = 1.0;
    // The first line of text lies in the top rows, so 40 of them are enough; std::min keeps the
    // loop inside a smaller picture.
    for (int y = 0; y < std::min(drawn.height(), 40); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const double a = luminance(drawn.pixelColor(x, y)), b = luminance(ground);
            // The contrast ratio of a pixel to the ground, lighter over darker, so it works for
            // light and dark themes alike. White on black gives 1.05 / 0.05 = 21, equal colours
            // give 1. The highest ratio is kept because the blended edges of the letters are
            // weaker than their strokes.
            best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
    // With a ground of luminance 0.01, for example, some pixel of the words must reach 4.5 * 0.06
    // - 0.05 = 0.22.
    EXPECT_GE(best, 4.5) << "words on " << ground.name().toStdString();
    ASSERT_TRUE(testsupport::saveShot(screen, QStringLiteral("teleprompter_panel_dark_desk")));
}

TEST_F(StudioDataDeskTest, TheTeleprompterPanelMovesAndResizesInsideTheDeskAndClosingDeletesItsPage)
{
    QWidget* desk = screen->desk();
    shown<QAbstractButton>(desk, "deskTeleprompter")->click();
    PcTeleprompterPanel* panel = PcTeleprompterPanel::of(screen);
    ASSERT_TRUE(panel && panel->isVisible());
    ASSERT_TRUE(panel->page());
    EXPECT_EQ(PcTeleprompterPanel::open(screen), panel) << "one panel, raised again";
    // A QPointer turns null when its widget is deleted, so the deletion can be checked at the end
    // without touching freed memory.
    QPointer<QWidget> page(panel->page());

    const auto drag = testsupport::dragBy;
    QWidget* bar = panel->findChild<QWidget*>(QStringLiteral("pcTeleprompterBar"));
    QWidget* corner = panel->findChild<QWidget*>(QStringLiteral("pcTeleprompterCorner"));
    ASSERT_TRUE(bar && corner);
    const QRect before = panel->geometry();
    drag(bar, QPoint(-200, 40));
    EXPECT_EQ(panel->geometry(), before.translated(-200, 40));
    drag(corner, QPoint(-60, -50));
    // Moving the panel left its size alone, so the size from before both drags is still the base.
    EXPECT_EQ(panel->size(), before.size() - QSize(60, 50));
    ASSERT_TRUE(testsupport::saveShot(&nav, QStringLiteral("teleprompter_panel_moved_resized")));
    // Past the desk's edges it stops at them, and never shrinks below its least size.
    drag(bar, QPoint(-5000, -5000));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    drag(corner, QPoint(-5000, -5000));
    // The height must land exactly on its minimum. The width is checked only as a lower bound, so
    // the panel may stay wider than kMinWidth.
    EXPECT_EQ(panel->height(), PcTeleprompterPanel::kMinHeight);
    EXPECT_GE(panel->width(), PcTeleprompterPanel::kMinWidth);
    // At its least width the page's buttons are whole inside it, none cut at the right.
    auto* newScript = panel->findChild<QAbstractButton*>(QStringLiteral("tpNewScript"));
    ASSERT_TRUE(newScript);
    // Both right edges are mapped into the panel's coordinates, as the button and the page each
    // measure in their own.
    const int pageRight = panel->page()->mapTo(panel, QPoint(panel->page()->width(), 0)).x();
    EXPECT_LE(newScript->mapTo(panel, QPoint(newScript->width(), 0)).x(), pageRight)
        << "panel " << panel->width() << ", page wants " << panel->page()->minimumSizeHint().width();
    drag(corner, QPoint(5000, 5000));
    // This relies on the drag that put the panel at (0, 0): from there, growing past both far
    // edges must fill the desk exactly.
    EXPECT_EQ(panel->geometry(), desk->rect());

    shown<QPushButton>(panel, "pcTeleprompterClose")->click();
    EXPECT_FALSE(panel->isVisible());
    // The panel and its page go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_FALSE(PcTeleprompterPanel::of(screen));
}
