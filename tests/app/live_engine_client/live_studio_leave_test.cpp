// Every way out of the live studio while it records, with the studio opened as the app
// opens it (the reporter's panel, "Go Live" in the side menu): the back of its page
// stack, the Controls' Exit, a tab and another entry of the side menu, a new page stack
// (signing out), a remove-until and the window's close. Each asks "Leave the studio?";
// "Stay" keeps the studio and its recording, "Leave" goes the way that was asked.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../user_panel/user_panel_support.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/scenes/scene_panels.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_guest_designation_row.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/screens/welcome_screen.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/media_service.h"
#include "app/services/video_call_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "engine_qt/embedding.h"
#include "support/channel_args.h"
#include "support/fake_live_engine.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using namespace userpanel;

namespace {

// Only the topmost overlay is looked at, so a question covered by something else counts as not
// asked. Null comes back for no overlay, a card that is not a LiveDialog, or another title; the
// title is compared as a whole, so rewording the dialog makes the tests here fail.
LiveDialog* leaveQuestion(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window);
    auto* dialog = overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    return dialog && dialog->titleText() == QStringLiteral("Leave the studio?") ? dialog : nullptr;
}

// Waits for the question, then clicks the button whose text equals the answer. The ASSERT inside
// ends this helper alone: the calling test is marked failed but runs on to its own checks.
void answerLeave(QWidget* window, const QString& answer)
{
    LiveDialog* question = nullptr;
    // The lambda assigns while it tests, so the pointer used below is the very dialog that ended
    // the wait.
    ASSERT_TRUE(waitUntil([&] { return (question = leaveQuestion(window)) != nullptr; })) << "no question";
    for (QWidget* w : question->actions())
        if (auto* b = qobject_cast<LiveDialogButton*>(w); b && b->text() == answer) {
            // Returning straight after the click keeps the loop from touching further buttons of a
            // dialog that the click may already be closing.
            b->click();
            return;
        }
    // Reached when the question is up but has no LiveDialogButton with that text; the question
    // then stays open.
    ADD_FAILURE() << "no button " << answer.toStdString();
}

// Builds the signed-in panel and the fake engines that the tests share. A test calls
// openRecordingStudio() first, which fills `panel`, and then reads the result from two places: the
// studio's state flags and the calls the fake program engine has recorded.
class StudioLeave : public PanelFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below use the window and the sign-in it
        // provides.
        PanelFixture::SetUp();
        LiveStreamService::forgetLayers();
        // Scripted before a studio exists, so the answer is waiting when the first one asks for
        // its preview.
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(7)});
        // Puts the window's close through the same leave guards as the page stacks. Without it
        // window.close() would simply hide the window and the last row of the ways out would get
        // no question.
        Navigator::guardWindowClose(&window);
        signIn(panelUser("reporter"));
    }

    // The studio from the panel's side menu, recording.
    LiveStreamScreen* openRecordingStudio()
    {
        // Kept in the fixture, because the ways out and their checks reach the side menu and the
        // menu pane through it. A further call replaces the pointer with the new panel.
        panel = openPanel();
        auto* entry = panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarEntry:Go Live"));
        // EXPECT with a null return is used because gtest's ASSERT macros need a function
        // returning void; callers turn the null into a fatal failure with their own ASSERT_TRUE.
        EXPECT_TRUE(entry);
        if (!entry)
            return nullptr;
        entry->click();
        // A missing pane and a page of another type both end as null here, since qobject_cast
        // passes null through, so one check covers both.
        auto* studio = qobject_cast<LiveStreamScreen*>(panel->menuPane() ? panel->menuPane()->currentPage() : nullptr);
        EXPECT_TRUE(studio) << "Go Live opens the studio in the menu pane";
        if (!studio)
            return nullptr;
        // An opened studio is not enough: the tests look up desk buttons such as deskExit by
        // object name, and those exist once the desk has been built at least once.
        EXPECT_TRUE(waitUntil([&] { return studio->opened() && studio->desk()->builds() > 0; }));
        // The recording is made by setting the two flags, with no start call to the engine. These
        // same flags are read after "Stay" to tell whether the recording was kept.
        studio->state().onAir = true;
        studio->state().recordMode = true;
        return studio;
    }

public:
    // The ways out below reach the window, its page stack and the panel.
    using PanelFixture::nav;
    using PanelFixture::window;

    // Virtual time for the polls, so a delay of seconds, such as the automatic scene switch,
    // passes by advancing the clock rather than by waiting.
    testsupport::VirtualPollClock clock;
    // Must stay above the two fakes: members are initialised in the order they are declared and
    // both fakes take this embedding in their initialisers. Destruction runs the other way, so the
    // fakes go before it.
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    // Not owned here. Null until openRecordingStudio() runs, and out of date once the window's
    // page stack has been replaced, so checks made after that must go through `nav`.
    UserPanelScreen* panel = nullptr;
};

// One row of the table of exits: how to ask for it and how to tell that it happened. The name goes
// into the failure trace, which is what tells the rows apart when a shared check fails.
struct WayOut {
    const char* name;
    // Run more than once for a row, first for "Stay" and then repeatedly until the second question
    // shows, so it must look up its widgets afresh and work again while the studio is still open.
    std::function<void(StudioLeave&, LiveStreamScreen*)> take;
    // True once the way out has been gone (after "Leave").
    std::function<bool(StudioLeave&)> gone;
};

} // namespace

// Takes each row through the same round on a new studio: ask, answer "Stay" and find nothing
// changed, ask again, answer "Leave" and find both the exit done and the engine told to stop. A
// new exit needs just a new row.
TEST_F(StudioLeave, EveryWayOutWhileRecordingAsksAndStayKeepsTheRecording)
{
    // Shared by the rows that end with the pane shut and no tab to check. It reads the panel, so
    // it suits exits that leave the panel itself in place.
    const auto paneClosed = [](StudioLeave& t) { return !t.panel->menuPaneOpen(); };
    const std::vector<WayOut> ways{
        {"the back of the page stack", [](StudioLeave& t, LiveStreamScreen*) { t.panel->menuPane()->pop(); }, paneClosed},
        {"the Controls' Exit",
         [](StudioLeave&, LiveStreamScreen* studio) {
             studio->findChild<QAbstractButton*>(QStringLiteral("deskExit"))->click();
         },
         paneClosed},
        {"the side menu's Projects",
         [](StudioLeave& t, LiveStreamScreen*) {
             // The check for this row also wants the Projects tab: a closed pane alone would not
             // show that the click was carried through after the answer.
             t.panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarNav:Projects"))->click();
         },
         [](StudioLeave& t) { return !t.panel->menuPaneOpen() && t.panel->currentTab() == UserPanelScreen::projects; }},
        {"the side menu's Home",
         [](StudioLeave& t, LiveStreamScreen*) {
             // The tab under the studio is already Home: the click still leaves the studio.
             t.panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarNav:Home"))->click();
         },
         [](StudioLeave& t) { return !t.panel->menuPaneOpen() && t.panel->currentTab() == UserPanelScreen::home; }},
        {"another entry of the side menu",
         [](StudioLeave& t, LiveStreamScreen*) {
             t.panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarEntry:Settings"))->click();
         },
         [](StudioLeave& t) {
             // Settings opens in the same pane, so the pane stays open and cannot be the sign of
             // leaving. The row is done when the pane's current page is something other than a
             // studio.
             return t.panel->menuPaneOpen() && t.panel->menuPane() &&
                    !qobject_cast<LiveStreamScreen*>(t.panel->menuPane()->currentPage());
         }},
        {"a new page stack", [](StudioLeave& t, LiveStreamScreen*) { t.nav->pushAndRemoveAll(new WelcomeScreen()); },
         [](StudioLeave& t) { return t.nav->depth() == 1 && qobject_cast<WelcomeScreen*>(t.nav->currentPage()); }},
        {"a remove-until",
         [](StudioLeave& t, LiveStreamScreen*) {
             // The pane's first page is taken as the one to stop at. Coming down to it counts as
             // the pane being closed, which is why this row shares paneClosed.
             QWidget* base = t.panel->menuPane()->pages().front();
             t.panel->menuPane()->popUntil([base](QWidget* page) { return page == base; });
         },
         paneClosed},
        {"the window's close", [](StudioLeave& t, LiveStreamScreen*) { t.window.close(); },
         [](StudioLeave& t) { return !t.window.isVisible(); }},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        // Shown again in each round, because visibility is checked after "Stay" and a row that
        // closes the window would leave it hidden for a row placed after it.
        window.show();
        // A QPointer turns null when the studio is deleted, so if "Stay" wrongly destroyed it the
        // checks below fail instead of reading a dead object.
        QPointer<LiveStreamScreen> studio = openRecordingStudio();
        ASSERT_TRUE(studio);
        // Forgets the calls made while opening, so the counts of stopLiveAsync below, 0 after
        // "Stay" and at least 1 after "Leave", belong to this way out.
        fake.clear();

        way.take(*this, studio);
        answerLeave(&window, QStringLiteral("Stay"));
        // The dialog has to be gone before the studio is judged and before the way is taken again;
        // otherwise the old question could be mistaken for the new one.
        ASSERT_TRUE(waitUntilSettled([&] { return leaveQuestion(&window) == nullptr; }));
        EXPECT_TRUE(studio && Navigator::isShown(studio)) << "the studio stays where it was";
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(studio && studio->state().onAir && studio->state().recordMode) << "still recording";
        // Checked before the second question, as "Leave" is expected to send this very call.
        EXPECT_EQ(fake.count("stopLiveAsync"), 0) << "the engine was not told to stop";

        // Asked again until the answered question has finished.
        ASSERT_TRUE(waitUntil([&] {
            way.take(*this, studio);
            return leaveQuestion(&window) != nullptr;
        }));
        answerLeave(&window, QStringLiteral("Leave"));
        EXPECT_TRUE(waitUntilSettled([&] { return way.gone(*this); })) << "the way out is gone once let go";
        // One stop call or more is accepted. The wait has its own, explicit limit, since the stop
        // may follow the page's removal rather than come with it.
        EXPECT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") >= 1; }, 5000)) << "leaving stops the recording";

        // The next way starts from a fresh panel.
        nav->pushAndRemoveAll(new QLabel(QStringLiteral("first")));
        // The label is then the sole page left and the old panel is out of the stack. The result
        // is not checked, as this is tidying between rounds.
        waitUntilSettled([&] { return nav->depth() == 1; });
    }
}

namespace {

// Each hook of the studio and of the panels' sets, by name, and whether it is filled.
#define STUDIO_HOOK(member) std::pair<const char*, bool>{#member, static_cast<bool>(h.member)}

// The macro reads from a variable called `h`, so the parameter must keep that name. It also turns
// its argument into the text, so a nested hook is listed with its group:
// STUDIO_HOOK(scenes.guests) gives {"scenes.guests", true} once that hook is set. A hook added to
// StudioHooks is not checked until it gets a line here.
std::vector<std::pair<const char*, bool>> studioHookTable(const StudioHooks& h)
{
    return {
        STUDIO_HOOK(exitLayoutMode),
        STUDIO_HOOK(foldOverlayIntoStickers),
        STUDIO_HOOK(installGuestBoxCallback),
        STUDIO_HOOK(loadSavedLogo),
        STUDIO_HOOK(loadTickers),
        STUDIO_HOOK(loadStamp),
        STUDIO_HOOK(loadAds),
        STUDIO_HOOK(loadQualitySettings),
        STUDIO_HOOK(loadMics),
        STUDIO_HOOK(loadFacebookStatus),
        STUDIO_HOOK(loadYoutubeStatus),
        STUDIO_HOOK(offerUnsavedRecordings),
        STUDIO_HOOK(runningRecordingPath),
        STUDIO_HOOK(pollSourceStatus),
        STUDIO_HOOK(pollBrowserInteract),
        STUDIO_HOOK(pollBrowserMedia),
        STUDIO_HOOK(pollNetworkSources),
        STUDIO_HOOK(sceneSelected),
        STUDIO_HOOK(bakeShapes),
        STUDIO_HOOK(syncBlankFrame),
        STUDIO_HOOK(syncCameraNeed),
        STUDIO_HOOK(applyExtraMics),
        STUDIO_HOOK(applyCallsAudio),
        STUDIO_HOOK(syncDeskPeers),
        STUDIO_HOOK(applyMicStreamRule),
        STUDIO_HOOK(clearBrowserMarks),
        STUDIO_HOOK(normalizeGuestSources),
        STUDIO_HOOK(presetAudioEngine),
        STUDIO_HOOK(adsPayload),
        STUDIO_HOOK(pushGuestBoxSizes),
        STUDIO_HOOK(applySceneBackground),
        STUDIO_HOOK(applySceneCamera),
        STUDIO_HOOK(applyLogoForScene),
        STUDIO_HOOK(applyLayerPositions),
        STUDIO_HOOK(pushStickers),
        STUDIO_HOOK(applyAutoSwitch),
        STUDIO_HOOK(applySceneLayerHides),
        STUDIO_HOOK(maybeRenderTexts),
        STUDIO_HOOK(forgetDroppedTextCaches),
        STUDIO_HOOK(resetTextBatches),
        STUDIO_HOOK(projectUsesCamera),
        STUDIO_HOOK(previewFps),
        STUDIO_HOOK(deckLinkAutoStart),
        STUDIO_HOOK(applyMonitorOutput),
        STUDIO_HOOK(applyMicMonitor),
        STUDIO_HOOK(applyMicSource),
        STUDIO_HOOK(maybeShowMicTip),
        STUDIO_HOOK(replayLayers),
        STUDIO_HOOK(setOutput),
        STUDIO_HOOK(toggleMainMic),
        STUDIO_HOOK(toggleCamera),
        STUDIO_HOOK(endLive),
        STUDIO_HOOK(persistStreamTargets),
        STUDIO_HOOK(disposeSourceTexts),
        STUDIO_HOOK(cancelTextRenderTimers),
        STUDIO_HOOK(requestPreviewSync),
        STUDIO_HOOK(syncStudioPreview),
        STUDIO_HOOK(thumbSchedule),
        STUDIO_HOOK(textPanelStale),
        STUDIO_HOOK(scenes.masterOn),
        STUDIO_HOOK(scenes.ready),
        STUDIO_HOOK(scenes.setMaster),
        STUDIO_HOOK(scenes.reapplyPresetGates),
        STUDIO_HOOK(scenes.lockedTexts),
        STUDIO_HOOK(scenes.renderText),
        STUDIO_HOOK(scenes.changeLayout),
        STUDIO_HOOK(scenes.enterLayoutMode),
        STUDIO_HOOK(scenes.startBlankScene),
        STUDIO_HOOK(scenes.lockTemplateParts),
        STUDIO_HOOK(scenes.layoutMakerPopup),
        STUDIO_HOOK(scenes.addForTab),
        STUDIO_HOOK(scenes.srcViewToggle),
        STUDIO_HOOK(scenes.sourcesBody),
        STUDIO_HOOK(scenes.pickBoxSource),
        STUDIO_HOOK(scenes.multiToggle),
        STUDIO_HOOK(scenes.takeBoxLook),
        STUDIO_HOOK(scenes.layersList),
        STUDIO_HOOK(scenes.sceneGraphicsList),
        STUDIO_HOOK(scenes.selectSrcText),
        STUDIO_HOOK(scenes.commitSrcTextLine),
        STUDIO_HOOK(scenes.addSrcTextLine),
        STUDIO_HOOK(scenes.presetSlotFilled),
        STUDIO_HOOK(scenes.pickPresetAudio),
        STUDIO_HOOK(scenes.pickAudioFile),
        STUDIO_HOOK(scenes.pickAudioFromVideo),
        STUDIO_HOOK(scenes.guests),
        STUDIO_HOOK(scenes.openVideoCall),
        STUDIO_HOOK(scenes.copyGuestBoxLink),
        STUDIO_HOOK(scenes.guestPhotoAction),
        STUDIO_HOOK(scenes.guestWindowIndex),
        STUDIO_HOOK(scenes.guestDesignationRow),
        STUDIO_HOOK(scenes.guestAudioRow),
        STUDIO_HOOK(desk.fillSlot),
        STUDIO_HOOK(desk.panelActions),
        STUDIO_HOOK(desk.reconcilePhotoFraming),
        STUDIO_HOOK(desk.textSettingsOpen),
        STUDIO_HOOK(desk.clearTextInputs),
        STUDIO_HOOK(desk.sourcesOpen),
        STUDIO_HOOK(desk.portraitPreviewShown),
        STUDIO_HOOK(desk.built),
        STUDIO_HOOK(desk.monitorsBuilt),
        STUDIO_HOOK(desk.browserWindowsInScene),
        STUDIO_HOOK(desk.browserMarked),
        STUDIO_HOOK(desk.openBrowserList),
        STUDIO_HOOK(desk.phoneCameraConnected),
        STUDIO_HOOK(desk.openPhoneCameraPage),
        STUDIO_HOOK(desk.monitorOn),
        STUDIO_HOOK(desk.toggleMonitor),
        STUDIO_HOOK(desk.addBox),
        STUDIO_HOOK(desk.addText),
        STUDIO_HOOK(desk.addShape),
        STUDIO_HOOK(desk.openSceneCode),
        STUDIO_HOOK(desk.addSceneWithLayout),
        STUDIO_HOOK(desk.layoutKey),
        STUDIO_HOOK(desk.zoomFit),
        STUDIO_HOOK(desk.zoomTo),
        STUDIO_HOOK(desk.viewChanged),
        STUDIO_HOOK(desk.hasSelection),
        STUDIO_HOOK(desk.deselectAll),
        STUDIO_HOOK(desk.previewSurface),
        STUDIO_HOOK(desk.programSurface),
        STUDIO_HOOK(desk.previewGate),
        STUDIO_HOOK(desk.previewRewrite),
        STUDIO_HOOK(desk.presetRefresh),
        STUDIO_HOOK(desk.takeAdTrial),
        STUDIO_HOOK(desk.adTrying),
        STUDIO_HOOK(desk.timelineOn),
        STUDIO_HOOK(desk.timelineOwn),
        STUDIO_HOOK(desk.timelinePolling),
        STUDIO_HOOK(desk.syncLinkedTexts),
        STUDIO_HOOK(desk.watchCalls),
        STUDIO_HOOK(desk.studioKey),
        STUDIO_HOOK(desk.hasDraft),
        STUDIO_HOOK(desk.undoDepth),
        STUDIO_HOOK(desk.redoDepth),
        STUDIO_HOOK(desk.undo),
        STUDIO_HOOK(desk.redo),
        STUDIO_HOOK(desk.saveAsTemplate),
        STUDIO_HOOK(desk.exportScene),
        STUDIO_HOOK(desk.importScene),
        STUDIO_HOOK(desk.exportProject),
        STUDIO_HOOK(desk.importProject),
        STUDIO_HOOK(desk.timelineStart),
        STUDIO_HOOK(desk.timelineStop),
        STUDIO_HOOK(desk.toggleLive),
        STUDIO_HOOK(desk.livePhase),
        STUDIO_HOOK(desk.exitStudio),
        STUDIO_HOOK(desk.studioModeChanged),
        STUDIO_HOOK(desk.switchScrollTab),
        STUDIO_HOOK(desk.goHome),
    };
}

#undef STUDIO_HOOK

} // namespace

// Two guarded pages are stacked in the pane and one click on Home has to pass both, from the top
// down. The first click is refused by the upper page, the second is let through by it and then
// answered on the studio.
TEST_F(StudioLeave, APageOverTheStudioThatGuardsItsLeaveIsAskedFirstThenTheStudio)
{
    LiveStreamScreen* studio = openRecordingStudio();
    ASSERT_TRUE(studio);
    // A page the studio opened over itself that holds its own leave (the 3D studio
    // workspace with unsaved changes).
    auto* over = new QWidget;
    bool letGo = false;
    int asked = 0;
    Navigator::addLeaveGuard(over, {[&letGo] { return letGo; }, [&asked] { ++asked; }});
    panel->menuPane()->push(over);
    // The button belongs to the panel's side menu, not to the pane, so the same pointer serves
    // both clicks.
    auto* home = panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarNav:Home"));

    // Staying on the page over it leaves the studio unasked and recording.
    testsupport::clickOn(home);
    ASSERT_TRUE(waitUntil([&] { return asked == 1; })) << "the page on top is asked first";
    EXPECT_EQ(leaveQuestion(&window), nullptr) << "the studio is not asked before it";
    // Ends the held leave with a refusal, so the request for Home is dropped and a later click
    // starts a new one.
    Navigator::endHeldLeave(over, false);
    // That nothing appears cannot be waited for, so the event loop runs for a short while to give
    // a wrongly raised question the chance to show.
    testsupport::spin(30);
    EXPECT_EQ(leaveQuestion(&window), nullptr);
    EXPECT_TRUE(panel->menuPaneOpen());
    EXPECT_TRUE(studio->state().recordMode);

    // Letting it go asks the studio in its turn; Leave then leaves the pane.
    testsupport::clickOn(home);
    // The count reaching 2 shows that the refused leave left nothing behind that would swallow a
    // second request.
    ASSERT_TRUE(waitUntil([&] { return asked == 2; }));
    // Set before the held leave is ended, so that the guard, if read again while the leave goes
    // on, lets the page go instead of holding it a second time.
    letGo = true;
    Navigator::endHeldLeave(over, true);
    answerLeave(&window, QStringLiteral("Leave"));
    EXPECT_TRUE(waitUntil([&] { return !panel->menuPaneOpen() && panel->currentTab() == UserPanelScreen::home; }));
}

// Collects the hooks that are empty without being excused and compares them with the expected set.
// An excused hook may be filled without failing the test. The comparison works both ways: a newly
// emptied hook fails it, and so would a listed one that has since been filled.
TEST_F(StudioLeave, TheStudioOpenedFromThePanelHasEveryHookTheDeskReliesOnFilled)
{
    // The hooks that may stay empty in the app, each with why.
    const std::map<std::string, const char*> mayStayEmpty{
        {"toggleMainMic", "without it the audio desk mutes the main microphone itself"},
        {"scenes.reapplyPresetGates", "without it the stream service sends the preset gates"},
        {"scenes.lockedTexts", "without it the text builder gives a template's locked texts"},
        {"desk.exitStudio", "without it Exit removes the studio page, which its leave guard asks for"},
        {"desk.goHome", "extra resets of Home only; the desk resets its own inspector"},
        {"desk.viewChanged", "runs after the zoom keys; the canvas takes the zoom in its own zoomTo and zoomFit hooks"},
        {"desk.syncLinkedTexts", "texts linked to a guest box are built with the guests on the program picture"},
        {"desk.watchCalls", "the same: the linked texts' watch of the guest calls"},
        {"desk.previewGate", "no message is held back from the Preview: its scene's switches and positions are "
                             "rewritten into each message (desk.previewRewrite)"},
    };
    // Hooks the desk calls that no part fills yet: what stays dead until one does. The
    // list is exact, so a hook that empties shows here.
    const std::set<std::string> notFilledYet{};
    window.show();
    LiveStreamScreen* studio = openRecordingStudio();
    ASSERT_TRUE(studio);
    std::set<std::string> empty;
    // The keys of mayStayEmpty must be spelled as the macro writes them, group prefix included, or
    // the excuse does not match and the hook is reported.
    for (const auto& [name, filled] : studioHookTable(studio->hooks()))
        if (!filled && !mayStayEmpty.count(name))
            empty.emplace(name);
    // Comparing whole sets makes a failure print the names of the hooks concerned, not just a
    // count.
    EXPECT_EQ(empty, notFilledYet);
    // The table already covers this hook and the next; they are repeated so that a failure says
    // what the user would lose.
    EXPECT_TRUE(studio->hooks().scenes.pickBoxSource) << "\"Box N — Empty: add a source\" opens the source picker";
    EXPECT_TRUE(studio->hooks().desk.addText) << "the layout mode's \"Add text\"";
}

namespace {

// Taps the tile of that object name on the sheet shown over the window.
bool tapSheetTile(QWidget* window, const QString& name)
{
    ZqTile* tile = nullptr;
    // The sheet is built after the request for it, so the tile is looked up on each poll. It must
    // also be visible, as a tile that merely exists could not be tapped.
    const bool shown = waitUntil([&] {
        tile = window->findChild<ZqTile*>(name);
        return tile && tile->isVisible();
    });
    // The signal is emitted directly, so the tile's position under the mouse plays no part. On a
    // timeout nothing is emitted and the caller gets false.
    if (shown)
        emit tile->clicked();
    return shown;
}

// Looks the chip up on each call. The waits below call it again on every poll, so a head bar that
// was rebuilt in between is not read through an old pointer. Null when there is no such chip.
QAbstractButton* headBarChip(LiveStreamScreen* studio, const char* name)
{
    return studio->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

} // namespace

// One studio goes through the blocks in order and they build on each other: the scene list set
// half-way is used by the audio, switch and text blocks, and the text is added to the scene that
// the automatic switch has just made active.
TEST_F(StudioLeave, TheHooksTheStudioFillsWorkThroughTheDesk)
{
    VideoCallService& calls = VideoCallService::instance();
    const auto guestsBefore = calls.guests;
    const auto phonesBefore = calls.lanSlots;
    // Emptied before the studio opens, so finding it filled afterwards shows that this studio did
    // it and not an earlier one.
    calls.onGuestAttached = {};
    // The call service is a single shared object, so what the test puts into it would reach later
    // tests. A destructor is used because an ASSERT returns from the middle of the test, and the
    // guests, phones and file chooser must be put back then too.
    struct Restore {
        VideoCallService& calls;
        std::vector<VcGuest> guests, phones;
        ~Restore()
        {
            calls.guests = guests;
            calls.lanSlots = phones;
            MediaService::setFileChooserForTesting({});
        }
    } restore{calls, guestsBefore, phonesBefore};
    window.show();
    LiveStreamScreen* studio = openRecordingStudio();
    ASSERT_TRUE(studio);
    // Waiting for the first monitor call also matters for the next block: arriving after its
    // clear(), it would be counted as the chip's own.
    EXPECT_TRUE(waitUntil([&] { return fake.count("setMonitorAudio") >= 1; })) << "the engine start sends the monitor";
    EXPECT_TRUE(calls.onGuestAttached) << "the studio's start gives the call its guest box callback";

    {
        SCOPED_TRACE("the head bar's Headphones");
        fake.clear();
        ASSERT_TRUE(headBarChip(studio, "deskHeadphones"));
        EXPECT_EQ(headBarChip(studio, "deskHeadphones")->toolTip(), QStringLiteral("Headphones on"));
        headBarChip(studio, "deskHeadphones")->click();
        ASSERT_TRUE(waitUntil([&] { return fake.count("setMonitorAudio") == 1; }));
        // The chip starts as on, so the first click must send "false".
        EXPECT_EQ(testsupport::argText(fake.lastArgs("setMonitorAudio"), "on"), "false");
        EXPECT_TRUE(waitUntil([&] {
            QAbstractButton* chip = headBarChip(studio, "deskHeadphones");
            return chip && chip->toolTip() == QStringLiteral("Headphones off") && !chip->isChecked();
        })) << "the chip shows the monitor off";
        headBarChip(studio, "deskHeadphones")->click();
        // The count goes on from 1 to 2 because nothing is cleared between the two clicks.
        ASSERT_TRUE(waitUntil([&] { return fake.count("setMonitorAudio") == 2; }));
        EXPECT_EQ(testsupport::argText(fake.lastArgs("setMonitorAudio"), "on"), "true");
    }
    {
        SCOPED_TRACE("the head bar's IP Camera");
        // Off at first, so that the change below can be put down to the phone.
        EXPECT_FALSE(headBarChip(studio, "deskIpCamera")->isChecked());
        VcGuest phone(QStringLiteral("lan1"), QStringLiteral("Phone 1"));
        phone.state = QStringLiteral("live");
        calls.lanSlots.push_back(phone);
        // The service's lists are plain data: adding to them tells nobody, and the chip follows
        // once this signal is sent.
        emit calls.changed();
        EXPECT_TRUE(waitUntil([&] {
            QAbstractButton* chip = headBarChip(studio, "deskIpCamera");
            return chip && chip->isChecked();
        })) << "on while a phone camera is connected";
    }
    {
        SCOPED_TRACE("a guest card's designation");
        VcGuest guest(QStringLiteral("s1"), QStringLiteral("Guest 1"));
        guest.inviteId = QStringLiteral("inv-1");
        guest.name = QStringLiteral("Asha");
        calls.guests = {guest};
        emit calls.changed();
        // The row is asked for by the invite's id, while the result is read back by the slot's id,
        // s1, so the guest above needs both. The studio as parent takes care of the row if the
        // next check returns early.
        QWidget* row = studio->hooks().scenes.guestDesignationRow(QStringLiteral("inv-1"), studio);
        auto* designation = qobject_cast<LiveGuestDesignationRow*>(row);
        ASSERT_TRUE(designation);
        EXPECT_EQ(designation->shownText(), QStringLiteral("Add designation"));
        // Answers in place of the input dialog. The blanks around the text are deliberate: "
        // Political analyst " must be stored as "Political analyst".
        designation->prompt = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("  Political analyst ");
        };
        testsupport::run(designation->edit());
        EXPECT_EQ(calls.guestBySlot(QStringLiteral("s1"))->designation, QStringLiteral("Political analyst"));
        delete row;
    }

    // Two scenes; the first switches to the second by itself after 3 s.
    LiveScenes& list = studio->state().scenes();
    // `list` is a reference into the studio's state, so these scenes replace its own at once,
    // though the engine is not told until a push.
    list.scenes = {LiveScene(QStringLiteral("a"), QStringLiteral("Opening")), LiveScene(QStringLiteral("b"), QStringLiteral("Studio"))};
    list.scenes[0].autoSwitchSec = 3;
    list.scenes[0].autoSwitchTo = QStringLiteral("b");
    list.active = 0;
    {
        SCOPED_TRACE("a scene's own audio through the Pick audio sheet");
        // Files in the picked media folder are used where they are.
        const QString folder = MediaService::pickedDir();
        // The folder may not exist yet, and opening a file for writing would not create it.
        QDir().mkpath(folder);
        const QString song = folder + QStringLiteral("/bed.mp3");
        const QString clip = folder + QStringLiteral("/interview.mp4");
        for (const QString& path : {song, clip}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not played here");
        }
        // Shared with the chooser, which reads it at the moment of each call: the loop changes the
        // path and needs no new chooser. Shared ownership keeps the string alive while the media
        // service still holds the chooser.
        auto chosen = std::make_shared<QString>();
        MediaService::setFileChooserForTesting([chosen](MediaService::FileChoice) -> QCoro::Task<QStringList> {
            co_return QStringList{*chosen};
        });
        // Stays valid as long as the scenes vector itself is not changed, and in this block just
        // the audios inside scene b grow.
        std::vector<LiveSceneAudio>& audios = list.scenes[1].audios;
        for (const auto& [tile, path] : {std::pair{"pickAudio.file", song}, std::pair{"pickAudio.video", clip}}) {
            SCOPED_TRACE(tile);
            *chosen = path;
            // Taken anew in each round, so the second pick must bring the list from one sound to
            // two.
            const std::size_t before = audios.size();
            ScenePanels::of(*studio)->audio().addOwnAudio(QStringLiteral("b"), studio);
            ASSERT_TRUE(tapSheetTile(&window, QString::fromLatin1(tile)));
            EXPECT_TRUE(waitUntil([&] { return audios.size() == before + 1; }));
            EXPECT_TRUE(audios.size() == before + 1 && audios.back().path == path) << "the picked file plays in the scene";
            // Lets the sheet go away first, so the next round cannot find its tile on the old one.
            waitUntilSettled([&] { return window.findChild<ZqTile*>(QString::fromLatin1(tile)) == nullptr; });
        }
        QFile::remove(song);
        QFile::remove(clip);
    }
    {
        SCOPED_TRACE("the automatic switch");
        auto pushing = studio->pushActiveScene();
        // The scene is pushed and the push runs to its end with the clock standing still, so the
        // program must still be on scene a.
        testsupport::run(std::move(pushing));
        EXPECT_EQ(list.active, 0) << "not before its time";
        // 3000 ms match the autoSwitchSec of 3 given to scene a, whose target is b at index 1.
        clock.advance(3000);
        EXPECT_TRUE(waitUntil([&] { return list.active == 1; })) << "the program switched to the named scene";
    }
    {
        SCOPED_TRACE("a text rendered now, and its panel made stale");
        // Scene 1 is active since the switch above, so a text rendered there also has to reach the
        // program.
        list.scenes[1].texts.push_back(LiveText(QStringLiteral("t1"), {QStringLiteral("Breaking")}, QStringLiteral("none")));
        LiveTextRenderer* renderer = LiveTextRenderer::of(studio);
        ASSERT_TRUE(renderer);
        fake.clear();
        studio->hooks().scenes.renderText(QStringLiteral("t1"));
        // Rendering goes on after the hook returns, so the built lines are waited for, and then
        // the scene message that carries them.
        EXPECT_TRUE(waitUntil([&] { return !list.scenes[1].texts.back().engineLines.empty(); })) << "the text is built";
        EXPECT_TRUE(waitUntil([&] { return fake.count("setScene") >= 1; })) << "and the program gets it";
        // Read after the rendering is done, so the one step expected below comes from the stale
        // call alone.
        const int generation = renderer->panelGeneration(QStringLiteral("t1"));
        studio->hooks().textPanelStale(QStringLiteral("t1"));
        EXPECT_EQ(renderer->panelGeneration(QStringLiteral("t1")), generation + 1) << "an open panel starts afresh";
    }
}
