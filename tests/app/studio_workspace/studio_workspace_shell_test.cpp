// The studio workspace as a page: opening against the fake preview engine, the one edit
// operation with undo and redo, the delayed push, saving, Done and Close, and its keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_studio_service.h"
#include "app/services/live_appearance.h"
#include "app/utils/json_reader.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/look_faults.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"
#include "studio_workspace_fixture.h"

namespace {
using Json = nlohmann::ordered_json;
using LSS = LiveStudioService;
using testsupport::run;
} // namespace

using StudioWorkspaceShell = StudioWorkspaceFixture;


// The order of the windows is part of what is checked: boxes bound to slots come first, the last
// bound one leading, and the studio's own window closes the list. That is why the windows are read
// by index and not searched by number.
TEST_F(StudioWorkspaceShell, OpensOnTheStartViewAndSendsEachBoundBoxOnceBeforeTheStudio)
{
    open();
    const Json scene = lastScene();
    // The lookups below use operator[] on a const value, which throws on anything but an object,
    // so the test stops here if the scene could not be read.
    ASSERT_TRUE(scene.is_object()) << "setScene carried no scene text";
    EXPECT_EQ(scene["sceneId"], "__studio_workspace");
    // The borrowed preview engine drops the staged scene's frame and stickers.
    EXPECT_EQ(previewFake.count("setFrame"), 1);
    ASSERT_EQ(previewFake.count("setStickers"), 1);
    const engine::EncodableValue sent = previewFake.lastArgs("setStickers");
    const auto* stickers = sent.getIf<engine::EncodableMap>();
    ASSERT_NE(stickers, nullptr);
    // The stickers travel as JSON text under the key "json", so an empty list is the two-character
    // string "[]" and not an empty list value.
    EXPECT_EQ(stickers->at(engine::EncodableValue(std::string("json"))), engine::EncodableValue(std::string("[]")));
    const Json& windows = scene["windows"];
    // Stops the test before the indexed checks below would reach past the end of a shorter list.
    ASSERT_EQ(windows.size(), 3u) << windows.dump();
    EXPECT_EQ(windows[0]["win"], 5) << "the last bound box comes first";
    EXPECT_EQ(windows[1]["win"], 2) << "a box bound to two slots is sent once";
    EXPECT_EQ(windows[1]["studioSlot"], true);
    EXPECT_EQ(windows[1]["audioOn"], false);
    EXPECT_EQ(windows[2]["win"], LSS::kWorkspaceWindow);
    // Offsets of 1 and 8 give sqrt(65), about 8.062. The value is read from cur, so the camera
    // already stands at the start view and is not still moving there.
    EXPECT_NEAR(ws()->model().cur.distance, std::sqrt(1.0 + 64.0), 1e-9) << "the start view \"wide\"";
    EXPECT_EQ(ws()->asset()["motions"][0]["cam"][0]["t"], 0) << "keys are sorted once at open";
    // Sorting the keys at open must not count as an edit, or closing an untouched studio would ask
    // about changes the user never made.
    EXPECT_FALSE(ws()->isDirty());

    // The camera goes to the engine only when it moved.
    ws()->tickForTesting();
    // Lets a call made by the first tick reach the fake before the baseline is taken; otherwise a
    // late arrival would look like a needless send.
    testsupport::spin(20);
    const int views = previewFake.count("studioView");
    ws()->tickForTesting();
    ws()->tickForTesting();
    testsupport::spin(20);
    EXPECT_EQ(previewFake.count("studioView"), views);
    // One zoom followed by one tick must give exactly one more view, which shows that the quiet
    // ticks above were a choice and not a dead connection.
    ws()->model().zoom(0.8);
    ws()->tickForTesting();
    EXPECT_TRUE(testsupport::waitUntil([&] { return previewFake.count("studioView") == views + 1; }));

    // The status poll takes the engine's state once; an unchanged status rebuilds nothing.
    clock.advance(500);
    // The poll becomes due on the virtual clock, but its answer still comes through the event
    // loop, so this waits for the model and does not read it at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws()->model().engineState == "ready"; }));
    // Counted after the state has arrived, because the change to "ready" may itself rebuild the
    // panel. The second poll brings the same status and must leave this number alone.
    const int builds = ws()->panelBuilds();
    clock.advance(500);
    testsupport::spin(20);
    EXPECT_EQ(ws()->panelBuilds(), builds);
}

TEST_F(StudioWorkspaceShell, OneUndoStepPerQuickRunOfAControlAndAHundredAtMost)
{
    open();
    // A three-second drag of one control, a change every 100 ms: one undo step.
    for (int i = 0; i < 30; ++i) {
        // The values run from 1 to 3.9. The 30 changes span about 3 seconds, far more than 900 ms,
        // so they stay one step just because the pause is measured from the change before and not
        // from the start of the run.
        moveName(1 + i * 0.1);
        clock.advance(100);
    }
    ws()->undoStep();
    EXPECT_EQ(ws()->asset()["lights"][0]["pos"][0], 1) << "back to before the drag";
    EXPECT_TRUE(ws()->canRedo());

    // A pause of more than 900 ms splits the run; a new edit clears redo.
    moveName(2);
    EXPECT_FALSE(ws()->canRedo());
    // With 950 ms in between, the move to 3 gets a step of its own. Had the two moves merged, the
    // undo below would go back past 2.
    clock.advance(950);
    moveName(3);
    ws()->undoStep();
    EXPECT_EQ(ws()->asset()["lights"][0]["pos"][0], 2);

    // 101 edits with different keys: 100 steps back, the oldest state is gone.
    for (int i = 0; i < 101; ++i)
        ws()->edit([this, i] { ws()->asset()["exposure"] = i; });
    // The edits pass no key, so they do not merge although the clock stands still between them.
    int undos = 0;
    while (ws()->canUndo()) {
        ws()->undoStep();
        ++undos;
    }
    EXPECT_EQ(undos, 100);
    // The edits set 0 to 100, so the studio stands at 100. A hundred steps back lead to the state
    // after the first edit, 0; the state before that edit has dropped off the far end.
    EXPECT_EQ(ws()->asset()["exposure"], 0);
}

TEST_F(StudioWorkspaceShell, QuickChangesSendOneSceneAndRestartsCountInThePushedStudio)
{
    open();
    // Opening has already sent a scene, so the test counts from here and not from zero.
    const int before = previewFake.count("setScene");
    for (int i = 0; i < 10; ++i)
        ws()->edit([this, i] { ws()->asset()["exposure"] = i; }, QStringLiteral("exposure"));
    // The third argument asks for a restart. The two calls change nothing else, yet both must
    // count: the pushed studio carries restart 2 even though they share one push.
    ws()->edit([] {}, {}, true);
    ws()->edit([] {}, {}, true);
    // Nothing may go out while the virtual clock stands still; the twelve edits wait for the
    // delayed push.
    EXPECT_EQ(previewFake.count("setScene"), before);
    clock.advance(50);
    ASSERT_TRUE(testsupport::waitUntil([&] { return previewFake.count("setScene") == before + 1; }));
    // The wait above ends as soon as the first push is seen. This extra time would let a second
    // one show up before the count is checked again.
    testsupport::spin(20);
    EXPECT_EQ(previewFake.count("setScene"), before + 1);
    // The studio is JSON text inside the scene's JSON, so it is parsed a second time. Its window
    // is the last in the list, after the bound boxes.
    const Json studio = readJson(lastScene()["windows"].back()["studioJson"].get<std::string>(), kJsonFileCap).value_or(Json());
    EXPECT_EQ(studio.value("restart", Json()), 2) << studio.dump().substr(0, 300);
}

TEST_F(StudioWorkspaceShell, DoneAndCloseReturnWhatTheUserChose)
{
    struct Case {
        const char* what;
        bool change;
        std::optional<QString> answer;  // of "Save changes?"
        bool stillOpen;
        bool written;
        bool settings;
    };
    const Case cases[] = {
        {"close unchanged", false, std::nullopt, false, false, false},
        {"close, leave", true, QStringLiteral("leave"), false, false, false},
        {"close, save", true, QStringLiteral("save"), false, true, true},
        {"close, cancel", true, QStringLiteral("cancel"), true, false, false},
        {"close, dismissed", true, std::nullopt, true, false, false},
    };
    for (const auto& c : cases) {
        writeFile(folder + "/studio.json", kStudio);
        // The file was just written anew, so the cached studio goes too; otherwise a case could
        // open with the name an earlier case saved.
        LSS::clearCacheForTesting();
        // Cleared so that a case which returns nothing is not judged by the settings of the case
        // before it.
        result.reset();
        closed = false;
        open();
        // An empty answer stands for a dialog that was dismissed without a button, which must act
        // like "cancel".
        ws()->setSaveChangesPromptForTesting([a = c.answer](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return a; });
        if (c.change)
            ws()->edit([this] { ws()->asset()["name"] = "Renamed"; }, {}, true);
        // The edit above also asked for a restart, so the returned settings can be checked for not
        // carrying that counter.
        run(ws()->close());
        // A workspace that stays open gives no event to wait for, so the test lets the event loop
        // run for 30 ms and then checks that nothing closed.
        if (c.stillOpen)
            testsupport::spin(30);
        else
            EXPECT_TRUE(testsupport::waitUntil([&] { return closed; })) << c.what;
        EXPECT_EQ(!closed, c.stillOpen) << c.what;
        // Compared byte by byte, so even rewriting the same content in another layout would count
        // as written.
        EXPECT_EQ(stored() != QByteArray(kStudio), c.written) << c.what;
        EXPECT_EQ(result.has_value(), c.settings) << c.what;
        if (result) {
            EXPECT_EQ((*result)["name"], "Renamed") << c.what;
            EXPECT_FALSE(result->contains("restart")) << c.what;
        }
        // A case that ends with the workspace open is closed here by "leave", so the next case
        // starts without it and with an unsaved change thrown away.
        if (!closed) {
            ws()->setSaveChangesPromptForTesting([](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("leave"); });
            run(ws()->close());
            ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }));
        }
    }

    // Done on an unchanged studio writes nothing and returns the settings by name.
    writeFile(folder + "/studio.json", kStudio);
    LSS::clearCacheForTesting();
    result.reset();
    closed = false;
    open();
    run(ws()->done());
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }));
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["name"], "News Set");
    EXPECT_FALSE(result->contains("restart"));
    EXPECT_EQ((*result)["slots"]["screen_1"], 2);
    // The keys sorted at open live in memory; without an edit, Done must not bring that order into
    // the file.
    EXPECT_EQ(stored(), QByteArray(kStudio));
}

TEST_F(StudioWorkspaceShell, LeavingByTheAppsNavigationAsksAsCloseDoes)
{
    struct Case {
        const char* what;
        std::optional<QString> answer; // of "Save changes?"
        bool left;
        bool written;
    };
    const Case cases[] = {
        {"cancel", QStringLiteral("cancel"), false, false},
        {"dismissed", std::nullopt, false, false},
        {"leave", QStringLiteral("leave"), true, false},
        {"save", QStringLiteral("save"), true, true},
    };
    for (const Case& c : cases) {
        writeFile(folder + "/studio.json", kStudio);
        LSS::clearCacheForTesting();
        closed = false;
        open();
        int asked = 0;
        ws()->setSaveChangesPromptForTesting([&asked, a = c.answer](QWidget*) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return a;
        });
        ws()->edit([this] { ws()->asset()["name"] = "Renamed"; });
        // What the side menu does: a page of its own in place of every page.
        QPointer<QWidget> elsewhere = new QWidget;
        // The question may still be open when this returns, so the outcome is awaited below. The
        // new page is held by a QPointer, which reads null instead of dangling if the page is
        // destroyed after a refusal.
        nav.pushAndRemoveAll(elsewhere);
        if (c.left)
            EXPECT_TRUE(testsupport::waitUntil([&] { return closed; })) << c.what;
        else
            testsupport::spin(30);
        // Exactly one question: when the user agrees, the navigation goes on without asking again.
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(closed, c.left) << c.what;
        EXPECT_EQ(nav.currentPage() == elsewhere, c.left) << c.what;
        EXPECT_EQ(stored() != QByteArray(kStudio), c.written) << c.what;
        if (!c.left) {
            ASSERT_TRUE(ws()) << c.what;
            EXPECT_TRUE(ws()->isDirty()) << c.what;
            // The case's own answer would refuse to close again, so it is replaced by "leave" for
            // the clean-up.
            ws()->setSaveChangesPromptForTesting([](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("leave"); });
            run(ws()->close());
            ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }));
        }
        // The fixture's own first page again, below which the next case opens.
        root = new QWidget;
        // Leaving removed the former root along with the other pages, so the member is pointed at
        // a live page before the next case opens.
        nav.pushAndRemoveAll(root);
    }
}

TEST_F(StudioWorkspaceShell, AFailedSaveKeepsTheStudioOpenAndUnsaved)
{
    open();
    ws()->edit([this] { ws()->asset()["name"] = "Renamed"; });
    // Makes the save fail at its renaming step, so the stored file must still hold its old bytes.
    LSS::setRenameForTesting([](const QString&, const QString&) { return false; });
    run(ws()->done());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(ws()->isDirty());
    // The saving state must end on failure as well; the workspace stays open with the change still
    // unsaved.
    EXPECT_FALSE(ws()->isSaving());
    EXPECT_EQ(stored(), QByteArray(kStudio));
    // The message can sit in a widget of its own, so it is looked for by its exact text among the
    // widgets of the whole application.
    ASSERT_TRUE(testsupport::waitUntil([] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text() == "The studio could not be saved. Check the folder.")
                return true;
        return false;
    }));
}

TEST_F(StudioWorkspaceShell, KeysWorkOnTheWorkspaceAndTextFieldsKeepTheirOwn)
{
    open();
    // A field can hold keyboard focus only in the active window, so the window is activated before
    // the focus is awaited below.
    ws()->activateWindow();
    ws()->edit([this] { ws()->asset()["exposure"] = 5; });
    StudioTextBox* name = ws()->nameField();
    name->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return name->hasFocus(); }));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    // contains() is asked first because operator[] on a missing key would add that key to the
    // studio being checked.
    EXPECT_FALSE(ws()->asset().contains("exposure") && ws()->asset()["exposure"] == 5) << "Ctrl+Z in the name field undoes";
    EXPECT_EQ(name->text(), "News Set");

    // Gives Delete a light it could remove, so the size check below proves that the field kept the
    // key for itself.
    ws()->select(StudioWorkspaceModel::Sel::Light, "light_1");
    name->setCursorPosition(name->text().size());
    QTest::keyClick(name, Qt::Key_Backspace);
    name->setCursorPosition(0);
    QTest::keyClick(name, Qt::Key_Delete);
    // Backspace at the end takes the "t" and Delete at the start takes the "N": "News Set" becomes
    // "News Se", then "ews Se".
    EXPECT_EQ(name->text(), "ews Se");
    EXPECT_EQ(ws()->asset()["lights"].size(), 1u) << "Delete in a field deletes a character, not the light";

    // "4" with three views does nothing; "2" goes to the second view.
    ws()->setFocus();
    // The goal is compared and not the current camera, since a view change sets the goal at once
    // while the camera moves there over later ticks.
    const StudioCam before = ws()->model().goal;
    QTest::keyClick(ws(), Qt::Key_4);
    EXPECT_TRUE(ws()->model().goal.near(before));
    QTest::keyClick(ws(), Qt::Key_2);
    EXPECT_NEAR(ws()->model().goal.fov, 40, 1e-9);

    EXPECT_EQ(ws()->model().selId, "close") << "a digit goes to the view and selects it";

    ws()->select(StudioWorkspaceModel::Sel::Light, "light_1");
    // The same key as in the name field, now with the focus on the workspace: this time the
    // selected light goes.
    QTest::keyClick(ws(), Qt::Key_Delete);
    EXPECT_EQ(ws()->asset()["lights"].size(), 0u);
}

TEST_F(StudioWorkspaceShell, PlayingRebuildsNoPanelAndATypedFieldSurvivesAnUndoElsewhere)
{
    open();
    StudioNum* field = nullptr;
    // Puts a one-row panel in place of the Look tab's content, so the test holds the very field it
    // types into.
    ws()->setPanel(LiveStudioWorkspace::Tab::Look, [&](QVBoxLayout* rows) {
        auto* row = StudioRows::num(ZqColors::dark(), "Exposure", [&](double v) {
            ws()->edit([&, v] { ws()->asset()["exposure"] = v; }, "exposure");
        }, ws()->asset().value("exposure", 1.0));
        field = row->findChild<StudioNum*>();
        rows->addWidget(row);
    });
    ASSERT_TRUE(field);
    // The field is a plain pointer into the panel and lives as long as that panel does, so this
    // count also tells whether the pointer may still be used.
    const int builds = ws()->panelBuilds();
    ws()->model().play();
    for (int i = 0; i < 100; ++i) {
        clock.advance(16);
        ws()->tickForTesting();
    }
    // Confirms that the 100 ticks of 16 ms, 1.6 seconds in all, ran during playback; a motion that
    // had stopped would make the build count prove nothing.
    EXPECT_TRUE(ws()->model().playing);
    EXPECT_EQ(ws()->panelBuilds(), builds);

    ws()->edit([this] { ws()->asset()["exposure"] = 2.0; });
    // A rebuild here would have destroyed the field, so the test stops before touching it.
    ASSERT_EQ(ws()->panelBuilds(), builds);
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), "7");
    ws()->undoStep();
    EXPECT_EQ(ws()->panelBuilds(), builds);
    // The undo takes the exposure back, but the field is in the middle of being typed in and keeps
    // its text. The check looks at the ending because the 7 is added to what the field already
    // showed.
    EXPECT_TRUE(field->text().endsWith('7'));
}

TEST_F(StudioWorkspaceShell, APreviewThatAlreadyRanIsLeftRunningAndAnOwnOneIsStopped)
{
    open();
    // An unchanged studio asks nothing. If the question did come, this dismissal would keep the
    // workspace open and the wait below would fail.
    ws()->setSaveChangesPromptForTesting([](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    run(ws()->close());
    ASSERT_TRUE(testsupport::waitUntil([&] { return previewFake.count("stopLive") == 1; }));

    // The preview now runs before the workspace opens, so the workspace is a guest and must not
    // stop it when it closes.
    run(LivePreviewSession::instance().start(30, 1080, 1920));
    closed = false;
    open();
    EXPECT_EQ(previewFake.count("setIdle"), 1);
    run(ws()->close());
    testsupport::spin(30);
    // Still the one stop from the first closing; the counts run over the whole test.
    EXPECT_EQ(previewFake.count("stopLive"), 1);
    // The session is shared by the process, so the test ends the preview it started itself.
    run(LivePreviewSession::instance().stop());
}

TEST_F(StudioWorkspaceShell, EveryTextOfTheLookPanelAndTheTimelineReadsInTheDarkAppearance)
{
    run(LiveAppearance::instance().setMode(ThemeMode::dark));
    open();
    // Adds a glow so that the Look panel has a name to show; its text is one of those checked
    // below.
    ws()->edit([this] { ws()->asset()["groups"] = Json::array({{{"name", "Desk trim"}, {"strength", 1.2}}}); });
    ws()->setTab(LiveStudioWorkspace::Tab::Look);
    ws()->rebuildNow();
    testsupport::spin(30);
    const QStringList faults = testsupport::lookFaults(ws());
    // The appearance is shared by the whole process, so it goes back to light as soon as the
    // faults are collected. They are plain strings and can be judged afterwards.
    run(LiveAppearance::instance().setMode(ThemeMode::light));
    // The glow's name, the motion's track names and its playhead.
    const QStringList faint = faults.filter(QStringLiteral("low contrast"));
    // These texts are checked by name first, so a failure says which one is hard to read; the
    // check after the loop covers the rest.
    for (const QString& text : {QStringLiteral("Desk trim"), QStringLiteral("Camera"), QStringLiteral("0.0 s")})
        EXPECT_FALSE(faint.join('\n').contains(text)) << text.toStdString() << " in\n" << faint.join('\n').toStdString();
    EXPECT_TRUE(faint.isEmpty()) << faint.join('\n').toStdString();
}
