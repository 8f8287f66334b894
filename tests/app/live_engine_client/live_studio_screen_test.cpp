// The live studio screen against the fake live engines: what opening sends and in which
// order, the scene push with and without a change or a transition, the preview's start,
// stop and restart, the switch hold, the damaged scene book, and closing (also while
// an engine answer is still on its way).
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/atomic_json_file.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/channel_args.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using S = LiveStreamService;

namespace {

// The texture id the fake engine hands out for a started preview. It differs from -1, the value
// the state holds after a failed start, so a test can tell the two apart.
constexpr std::int64_t kStudioTexture = 7;

// The stored book most tests open: landscape holds scenes 0 and 1 with 0 active, so 2 is the first
// invalid index, and portrait holds only "p". No scene sets a cover or a camera box; the expected
// "color" cover and the disabled camera rest on that.
QString studioTwoSceneBook()
{
    SceneBook book;
    LiveScene a(QStringLiteral("a"), QStringLiteral("Studio"));
    LiveScene b(QStringLiteral("b"), QStringLiteral("Street"));
    // Gates the logo off in this scene only. Since SetUp turns the master switch on, selecting
    // scene 1 must send setLogoVisible with false, and scene 0 sends true.
    b.presetOff = {QStringLiteral("logo")};
    b.hiddenLayers = {QStringLiteral("scroll0")};
    book.landscape = LiveScenes({a, b}, 0);
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
    return book.encode();
}

// Owns one screen at a time and drives it through the fake engines. Hook calls and engine calls
// land in the same list, fake.calls, so tests compare whole sequences as text; time moves through
// the fixture's clock rather than by sleeping.
class LiveStudioScreen : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        // These service members are static and outlive a screen, so what one test leaves behind
        // would otherwise show in the next one.
        S::forgetLayers();
        S::layerTap = nullptr;
        S::presetGate = nullptr;
        // A logo whose master switch is on: every push re-sends its gated visibility.
        run(S::setLogoVisible(true));
        // Cleared after the logo call above, so that the setup's own engine traffic is not counted
        // as something the studio sent.
        fake.clear();
        fake.script("startPreview", {Answer::of(kStudioTexture)});
    }
    void TearDown() override
    {
        // The screen goes first, while the fixture is still whole: closing it still calls hooks,
        // and those write into fake.calls through the captured fixture pointer.
        screen.reset();
        S::presetGate = nullptr;
        S::layerTap = nullptr;
    }

    // Every slot records its name among the engine calls, so one list shows the order.
    StudioHooks recordingHooks()
    {
        // The "#" prefix keeps hook names apart from engine methods in the shared list. The
        // lambdas capture the fixture, so hooks made here must not be called after the test object
        // is gone.
        StudioHooks h;
        auto mark = [this](const char* name) { return [this, name] { fake.calls.push_back({std::string("#") + name, {}}); }; };
        // A forced call gets a trailing "!": opening yields "#applyLayerPositions!" for the forced
        // call and "#applyLayerPositions" for the one inside the ordinary push, so the expected
        // text checks the argument too.
        auto markForce = [this](const char* name) {
            return [this, name](bool force) { fake.calls.push_back({std::string("#") + name + (force ? "!" : ""), {}}); };
        };
        // Each pair joins a pointer to a hook member with the name to record, and the loop assigns
        // through it. A plain hook that is to appear in the expected sequences needs an entry
        // here.
        for (auto [slot, name] : std::initializer_list<std::pair<StudioHooks::Step StudioHooks::*, const char*>>{
                 {&StudioHooks::exitLayoutMode, "exitLayoutMode"}, {&StudioHooks::syncCameraNeed, "syncCameraNeed"},
                 {&StudioHooks::applyExtraMics, "applyExtraMics"}, {&StudioHooks::applyCallsAudio, "applyCallsAudio"},
                 {&StudioHooks::syncDeskPeers, "syncDeskPeers"}, {&StudioHooks::applyMicStreamRule, "applyMicStreamRule"},
                 {&StudioHooks::pushGuestBoxSizes, "pushGuestBoxSizes"}, {&StudioHooks::applySceneCamera, "applySceneCamera"},
                 {&StudioHooks::applyLogoForScene, "applyLogoForScene"}, {&StudioHooks::pushStickers, "pushStickers"},
                 {&StudioHooks::applyAutoSwitch, "applyAutoSwitch"}, {&StudioHooks::applySceneLayerHides, "applySceneLayerHides"},
                 {&StudioHooks::maybeRenderTexts, "maybeRenderTexts"}, {&StudioHooks::deckLinkAutoStart, "deckLinkAutoStart"},
                 {&StudioHooks::applyMicSource, "applyMicSource"}, {&StudioHooks::replayLayers, "replayLayers"},
                 {&StudioHooks::endLive, "endLive"}, {&StudioHooks::pollSourceStatus, "pollSourceStatus"},
                 {&StudioHooks::pollBrowserInteract, "pollBrowserInteract"}, {&StudioHooks::pollBrowserMedia, "pollBrowserMedia"}})
            h.*slot = mark(name);
        // Counted instead of recorded: the offer comes after the first frame, and an entry at that
        // moment would disturb the exact call lists.
        h.offerUnsavedRecordings = [this] { ++offers; };
        h.applySceneBackground = markForce("applySceneBackground");
        h.applyLayerPositions = markForce("applyLayerPositions");
        return h;
    }

    // Stores the book in a new project, builds the screen on it and waits until opening has
    // finished, first push included. The returned reference is valid until screen is reset or
    // replaced.
    LiveStreamScreen& open(const QString& book, StudioHooks hooks)
    {
        project = run(LiveProjectService::create(QStringLiteral("Evening show"), book));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(waitUntil([&] { return screen->opened(); }));
        return *screen;
    }
    LiveStreamScreen& open() { return open(studioTwoSceneBook(), recordingHooks()); }

    // The calls from the first call of `from` on, without the engine's own bookkeeping.
    std::string callsFrom(const std::string& from) const
    {
        // Left out of the sequences so that these calls cannot break an exact comparison. A test
        // that cares about one of them asks fake.count or fake.lastArgs instead.
        static const std::set<std::string> noise{"status", "setSoundEngine", "keepScreenOn", "ping",
                                                 "checkConcurrentCameras"};
        std::string out;
        bool on = from.empty();
        for (const auto& call : fake.calls) {
            // Latches at the first match and includes it: with calls "ping #a status b", starting
            // from "#a" gives "#a b". An empty start takes everything from the beginning, and a
            // name that was never called gives an empty string.
            on = on || call.method == from;
            if (on && !noise.count(call.method))
                out += (out.empty() ? "" : " ") + call.method;
        }
        return out;
    }
    std::vector<std::string> damagedCopies() const
    {
        // Copies set aside lie in the project folder under the project's id, so the pattern finds
        // only those of the current project. Their contents are returned, to be compared with the
        // text that was stored.
        QStringList names = QDir(LiveProjectService::folder()).entryList({project.id + QStringLiteral(".damaged-*")}, QDir::Files);
        std::vector<std::string> out;
        for (const QString& name : names) {
            QFile file(LiveProjectService::folder() + QLatin1Char('/') + name);
            file.open(QIODevice::ReadOnly);
            out.push_back(file.readAll().toStdString());
        }
        return out;
    }

    LiveProject project;
    int offers = 0;
    std::unique_ptr<LiveStreamScreen> screen;
};

// What a push sends for the layers, whether or not the scene itself goes out. When it does, these
// calls sit between the two sceneTxn calls; otherwise they stand alone between the hooks.
const std::vector<std::string> kStudioLayerCalls = {
    "#pushGuestBoxSizes", "#applySceneBackground", "setFrame", "setFrameRect", "#applySceneCamera",
    "#applyLogoForScene", "setLogoVisible"};

// Joins groups of names with single spaces, the same form callsFrom returns: {{"a", "b"}, {"c"}}
// becomes "a b c". An empty group adds nothing.
std::string studioCalls(std::initializer_list<std::vector<std::string>> parts)
{
    std::string out;
    for (const auto& p : parts) {
        for (const std::string& name : p)
            out += (out.empty() ? "" : " ") + name;
    }
    return out;
}

} // namespace

TEST_F(LiveStudioScreen, OpeningStartsThePreviewAndPushesTheProgramSceneInOrder)
{
    LiveStreamScreen& s = open();
    EXPECT_EQ(s.projectId(), project.id);
    EXPECT_TRUE(s.state().previewOn);
    EXPECT_EQ(s.state().previewTexture, kStudioTexture);
    // The landscape output size; the restart test expects the same numbers swapped for portrait.
    EXPECT_EQ(testsupport::argText(fake.lastArgs("startPreview"), "width"), "1280");
    EXPECT_EQ(testsupport::argText(fake.lastArgs("startPreview"), "height"), "720");
    EXPECT_EQ(testsupport::argText(fake.lastArgs("startPreview"), "frontCamera"), "false");
    EXPECT_EQ(testsupport::argText(fake.lastArgs("keepScreenOn"), "on"), "true");
    // Both are filtered out by callsFrom, so they are checked by count here.
    EXPECT_EQ(fake.count("ping"), 1);
    EXPECT_EQ(fake.count("checkConcurrentCameras"), 1);

    const std::vector<std::string> pre = {"#syncCameraNeed", "#applyExtraMics", "#applyCallsAudio", "#syncDeskPeers",
                                          "#applyMicStreamRule"};
    const std::vector<std::string> post = {"#applyLayerPositions", "#pushStickers", "#applyAutoSwitch"};
    const std::vector<std::string> tail = {"#applyMicStreamRule", "#maybeRenderTexts"};
    // Three stretches in one text: the preview and sound start, the hooks before the scene, then
    // the scene with its layers inside a sceneTxn pair. Unlike the plain pushes of the later
    // table, this first one also runs applySceneLayerHides.
    EXPECT_EQ(callsFrom("#exitLayoutMode"),
              studioCalls({{"#exitLayoutMode", "#applyLayerPositions!", "startPreview", "updateOrientation", "setCameraEnabled",
                       "#deckLinkAutoStart", "setMonitorAudio", "setSourceGain", "#applyMicStreamRule", "setAudioBitrate", "#applyMicSource",
                       "#applySceneBackground!", "#replayLayers"},
                      pre, {"sceneTxn", "setNextCover", "setScene"}, kStudioLayerCalls, {"sceneTxn"}, post,
                      {"#applySceneLayerHides"}, tail}));
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setNextCover"), "type"), "null") << "a first push is a cut";
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setCameraEnabled"), "on"), "false") << "no scene holds a camera box";
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setSourceGain"), "tag"), "mic");
    EXPECT_EQ(testsupport::argText(fake.lastArgs("sceneTxn"), "open"), "false");
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setLogoVisible"), "visible"), "true");
    // The remembered payload must be exactly the text that was sent, since a later push with
    // nothing changed is expected to send no scene.
    EXPECT_EQ(s.state().lastScenePayload.toStdString(), testsupport::argText(fake.lastArgs("setScene"), "scene"));

    // After the first frame the unsaved recordings are offered; the studio's timer runs the polls.
    EXPECT_TRUE(waitUntil([&] { return offers == 1; }));
    clock.advance(LiveStreamScreen::kPollMs);   // the ticks the opening's waits passed over
    fake.clear();
    // One poll period after the clear, so the text below shows that each poll ran once per tick,
    // and in this order.
    clock.advance(LiveStreamScreen::kPollMs);
    EXPECT_EQ(callsFrom(""), "#pollSourceStatus #pollBrowserInteract #pollBrowserMedia");
}

TEST_F(LiveStudioScreen, OpenedWithoutAProjectItOpensTheActiveOne)
{
    // An empty id and no hooks: the screen has to find the project itself and open with its
    // default slots.
    screen = std::make_unique<LiveStreamScreen>(QString());
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }));
    const LiveProject active = run(LiveProjectService::active());
    EXPECT_FALSE(active.id.isEmpty());
    EXPECT_EQ(screen->projectId(), active.id);
}

TEST_F(LiveStudioScreen, APushSendsTheSceneOnlyWhenItChangedOrATransitionIsDue)
{
    LiveStreamScreen& s = open();
    const std::vector<std::string> pre = {"#syncCameraNeed", "#applyExtraMics", "#applyCallsAudio", "#syncDeskPeers",
                                          "#applyMicStreamRule"};
    const std::vector<std::string> after = {"#applyLayerPositions", "#pushStickers", "#applyAutoSwitch",
                                            "#applyMicStreamRule", "#maybeRenderTexts"};
    struct Row {
        const char* name;
        // No value means nobody asked for a transition, in which case a push with transition falls
        // back to the scene's own cover.
        std::optional<QString> pending;
        bool withTransition;
        bool previewOn;
        bool sends;
        const char* coverType;
    };
    // No row edits the scene, so its payload stays the one sent on opening and only a due
    // transition can cause a send. An asked cut is no reason to send the unchanged scene again,
    // and a fade pushed without its transition is dropped, not kept for the next push.
    const Row rows[] = {
        {"identical second push", std::nullopt, false, true, false, ""},
        {"fade asked, pushed with its transition", QString("fade"), true, true, true, "fade"},
        {"fade asked, pushed without", QString("fade"), false, true, false, ""},
        {"cut asked, pushed with its transition", QString("cut"), true, true, false, ""},
        {"no ask, with transition: the scene's cover", std::nullopt, true, true, true, "color"},
        {"engine stopped", QString("fade"), true, false, false, ""},
    };
    for (const Row& r : rows) {
        s.state().pendingTransition = r.pending;
        // Set by hand, without stopping the engine. With the preview off even a due fade sends no
        // scene, yet the hooks and layer calls still go out.
        s.state().previewOn = r.previewOn;
        fake.clear();
        run(s.pushActiveScene(r.withTransition));
        // Without a send the sceneTxn pair is missing as well, not just setNextCover and setScene.
        const std::string expected =
            r.sends ? studioCalls({pre, {"sceneTxn", "setNextCover", "setScene"}, kStudioLayerCalls, {"sceneTxn"}, after})
                    : studioCalls({pre, kStudioLayerCalls, after});
        EXPECT_EQ(callsFrom(""), expected) << r.name;
        if (r.sends) {
            EXPECT_EQ(testsupport::argText(fake.lastArgs("setNextCover"), "type"), r.coverType) << r.name;
        }
        EXPECT_FALSE(s.state().pendingTransition) << r.name << ": an ask is used once";
    }
}

TEST_F(LiveStudioScreen, SelectingAScenePushesItAndHoldsTheNextSwitchForASecond)
{
    LiveStreamScreen& s = open();
    fake.clear();
    run(s.selectScene(1));
    EXPECT_EQ(s.state().scenes().active, 1);
    EXPECT_EQ(s.state().edit(), 1);
    EXPECT_EQ(fake.count("setScene"), 1);
    // Nothing is pending here, so the cover is the scene's own, as in the "no ask, with
    // transition" row above.
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setNextCover"), "type"), "color");
    // The gate of the new program scene: it switched the logo off.
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setLogoVisible"), "visible"), "false");
    EXPECT_EQ(fake.count("#applySceneLayerHides"), 1);

    // The clock has not been advanced since the first switch, so this one falls inside the hold
    // and is dropped, not queued: the counts below stay as they were.
    run(s.selectScene(0));
    EXPECT_EQ(s.state().scenes().active, 1) << "a second switch within the hold";
    EXPECT_EQ(fake.count("setScene"), 1);
    // Advancing by exactly the hold time is enough to let the next switch through.
    clock.advance(LiveStreamScreen::kSwitchHoldMs);
    run(s.selectScene(0));
    EXPECT_EQ(s.state().scenes().active, 0);
    EXPECT_EQ(fake.count("setScene"), 2);

    // Invalid indexes change nothing.
    clock.advance(LiveStreamScreen::kSwitchHoldMs);
    // The hold has run out by now, so it is the index that turns these away: below zero, one past
    // the end, and far past it.
    for (int bad : {-1, 2, 9})
        run(s.selectScene(bad));
    EXPECT_EQ(s.state().scenes().active, 0);
    // The selection went into the stored book.
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = run(LiveProjectService::load(project.id));
        return stored && stored->scenes == s.state().bookText;
    }));
}

TEST_F(LiveStudioScreen, AnEditIsSavedAndPushedAndAnotherProjectReplacesTheBook)
{
    LiveStreamScreen& s = open();
    fake.clear();
    // The model is edited in place and sends nothing by itself; onSceneChanged is what sets off
    // both the push and the save.
    s.state().scenes().scenes[0].bgColor = 0xFF102030;
    s.state().scenes().scenes[0].windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pictures/desk.png"));
    s.onSceneChanged();
    ASSERT_TRUE(waitUntil([&] { return fake.count("setScene") == 1; }));
    EXPECT_EQ(testsupport::argText(fake.lastArgs("setScene"), "scene"), s.state().lastScenePayload.toStdString());
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = run(LiveProjectService::load(project.id));
        // Decodes the stored text instead of comparing strings, which proves the edited colour
        // survives a round trip through the book.
        return stored && SceneBook::decode(stored->scenes).book.landscape.scenes[0].bgColor == 0xFF102030;
    }));

    SceneBook other;
    other.landscape = LiveScenes({LiveScene(QStringLiteral("n"), QStringLiteral("Night desk"))}, 0);
    const LiveProject second = run(LiveProjectService::create(QStringLiteral("Night show"), other.encode()));
    // Taken before the switch, because loading another project has to raise the epoch.
    const std::uint64_t epoch = s.state().loadEpoch;
    fake.clear();
    run(s.switchLiveProject(second.id));
    EXPECT_EQ(s.projectId(), second.id);
    EXPECT_GT(s.state().loadEpoch, epoch);
    EXPECT_EQ(s.state().activeScene()->id, QStringLiteral("n"));
    EXPECT_EQ(fake.count("setScene"), 1) << "the new program scene goes out while the preview runs";
}

TEST_F(LiveStudioScreen, ThePreviewStartsStopsAndRestarts)
{
    // A failed start: no picture, the engine's reason in the toast.
    fake.script("startPreview", {Answer::error("CAMERA", "no camera found")});
    LiveStreamScreen& s = open();
    EXPECT_FALSE(s.state().previewOn);
    EXPECT_EQ(s.state().previewTexture, -1);
    EXPECT_EQ(s.lastToast(), QStringLiteral("Could not start camera (no camera found)"));
    EXPECT_EQ(fake.count("setScene"), 0);

    // The automatic start waits, then starts; it is skipped while a start runs.
    fake.script("startPreview", {Answer::of(kStudioTexture)});
    // Stands in for a start under way: the automatic start must then leave the engine alone.
    // Clearing the flag lets the same call go through.
    s.state().starting = true;
    fake.clear();
    run(s.pcAutoStartProgram());
    EXPECT_EQ(fake.count("startPreview"), 0);
    s.state().starting = false;
    run(s.pcAutoStartProgram());
    EXPECT_EQ(fake.count("startPreview"), 1);
    EXPECT_TRUE(s.state().previewOn);

    // The toggle stops a running preview.
    fake.clear();
    // addCamera returns whether the preview runs afterwards, so false here means it was switched
    // off. The next call without a preview starts it again.
    EXPECT_FALSE(run(s.addCamera()));
    EXPECT_EQ(fake.count("stopLiveAsync"), 1);
    EXPECT_FALSE(s.state().previewOn);

    // A restart is refused while on air, else stops and starts again at the output size.
    run(s.addCamera());
    s.state().onAir = true;
    fake.clear();
    run(s.restartPreview());
    EXPECT_EQ(fake.count("stopLive") + fake.count("startPreview"), 0);
    s.state().onAir = false;
    // Changing the orientation restarts the preview by itself and moves to the portrait book,
    // whose only scene is "p".
    run(s.setOrientation(StudioOrientation::portrait));
    // rfind with position 0 tests for a prefix: the start must directly follow the stop, whatever
    // the push sends after that.
    EXPECT_EQ(callsFrom("stopLiveAsync").rfind("stopLiveAsync startPreview", 0), 0u);
    EXPECT_EQ(testsupport::argText(fake.lastArgs("startPreview"), "width"), "720");
    EXPECT_EQ(testsupport::argText(fake.lastArgs("startPreview"), "height"), "1280");
    EXPECT_TRUE(s.state().previewOn);
    EXPECT_EQ(s.state().activeScene()->id, QStringLiteral("p"));
}

TEST_F(LiveStudioScreen, ClosingWhileLiveStopsTheEngine)
{
    LiveStreamScreen& s = open();
    s.state().onAir = true;
    fake.clear();
    screen.reset();
    // The engine is stopped after the screen object is already gone, so the test waits for the
    // screen lock's release before it checks the other counts.
    ASSERT_TRUE(waitUntil([&] { return fake.count("keepScreenOn") == 1; }));
    EXPECT_EQ(fake.count("stopLiveAsync"), 1);
    EXPECT_EQ(testsupport::argText(fake.lastArgs("keepScreenOn"), "on"), "false");

    EXPECT_EQ(fake.count("#endLive"), 1);
    EXPECT_FALSE(S::presetGate) << "the gate of a closed studio is gone";
    // The studio's poll timer has to end with the screen; a ticker left running would call into a
    // destroyed object.
    EXPECT_EQ(clock.runningTickers(), 0);
}

TEST_F(LiveStudioScreen, AnEngineAnswerAfterCloseDoesNothing)
{
    // A held answer keeps the start pending. The screen is built by hand below because open()
    // would wait for an opening that cannot finish.
    fake.script("startPreview", {Answer::held()});
    project = run(LiveProjectService::create(QStringLiteral("Evening show"), studioTwoSceneBook()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, recordingHooks());
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    screen.reset();
    ASSERT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") == 1; })) << "a start in flight is stopped";
    // Two calls: one from opening, one from closing.
    ASSERT_TRUE(waitUntil([&] { return fake.count("keepScreenOn") == 2; }));
    // Cleared before the release, so the zero counts below cover only what the late answer causes.
    fake.clear();
    ASSERT_TRUE(fake.release("startPreview", EncodableValue(kStudioTexture)));
    // Gives the event loop time to deliver the answer and any wrong follow-up; without it the zero
    // counts would prove nothing.
    testsupport::spin(50);
    // The stop's own status polls may still run; nothing of the studio's start follows.
    for (const char* method : {"updateOrientation", "setCameraEnabled", "setSourceGain", "sceneTxn", "setScene"})
        EXPECT_EQ(fake.count(method), 0) << method;
}

TEST_F(LiveStudioScreen, ABookThatDoesNotReadWholeIsKeptAsideOnce)
{
    struct Row {
        const char* name;
        QString stored;
        // Installs a loader that throws for its own part of the book. The text itself is whole,
        // but a member its owner cannot read must count as damage too.
        bool electionThrows;
        bool damaged;
    };
    const Row rows[] = {
        {"empty text: a new book", QString(), false, false},
        {"a list", QStringLiteral("[]"), false, true},
        {"cut short", QStringLiteral("{"), false, true},
        {"an owner that cannot read its member", studioTwoSceneBook(), true, true},
        {"a whole book", studioTwoSceneBook(), false, false},
    };
    for (const Row& r : rows) {
        StudioHooks hooks;
        if (r.electionThrows)
            hooks.bookOwners.election.load = [](const Json&) { throw std::runtime_error("states: not a list"); };
        LiveStreamScreen& s = open(r.stored, hooks);
        if (r.damaged) {
            // Exactly one copy, holding the stored text unchanged. Each row creates its own
            // project, so copies from earlier rows do not count.
            EXPECT_EQ(damagedCopies(), std::vector<std::string>{r.stored.toStdString()}) << r.name;
            EXPECT_TRUE(s.lastToast().contains(QStringLiteral("could not be read"))) << r.name;
        } else {
            EXPECT_TRUE(damagedCopies().empty()) << r.name;
            EXPECT_EQ(s.lastToast(), QString()) << r.name;
        }
        // The next save replaces the stored text with a whole book.
        s.saveScenes();
        ASSERT_TRUE(waitUntil([&] {
            const auto stored = run(LiveProjectService::load(project.id));
            return stored && stored->scenes == s.state().bookText;
        })) << r.name;
        EXPECT_FALSE(SceneBook::decode(s.state().bookText).damaged) << r.name;
        // Closes this row's screen before the next open(), which would otherwise build the new one
        // while the old still lives.
        screen.reset();
    }
}

TEST_F(LiveStudioScreen, AStreakOfFailedStoreWritesShowsOneToast)
{
    LiveStreamScreen& s = open();
    const QString failed = QStringLiteral("The scenes could not be saved");
    // Waits for every store turn queued so far (a later save of the same text queues behind them).
    auto settle = [&] { run(LiveProjectService::saveScenes(project.id, s.state().bookText)); };
    // Scale 0 takes the waiting out of the store's retries, so a failing write gives up at once.
    AtomicJsonFile::setRetryDelayScaleForTesting(0);
    // Makes the rename step of each store write fail with a permission error, which starts the
    // streak.
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EACCES; });
    s.saveScenes();
    settle();
    EXPECT_EQ(s.lastToast(), failed);
    // Overwrites the last toast, so a second failure message would be seen to replace the marker.
    s.toast(QStringLiteral("marker"));
    s.saveScenes();
    settle();
    EXPECT_EQ(s.lastToast(), QStringLiteral("marker")) << "the same streak says it once";

    // One good write ends the streak, so the failure after it has to be reported again.
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    s.saveScenes();
    settle();
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EACCES; });
    s.saveScenes();
    settle();
    // Both test settings are static and would leak into later tests. They are put back before the
    // last check.
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    AtomicJsonFile::setRetryDelayScaleForTesting(1);
    EXPECT_EQ(s.lastToast(), failed) << "a new streak after a good write";
}

TEST_F(LiveStudioScreen, TheStudioOpenOnAVirtualScreen)
{
    // The shot is taken from the X root window, so the test is skipped on other Qt platforms.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    LiveStreamScreen& s = open();
    s.resize(900, 560);
    s.show();
    s.toast(QStringLiteral("Camera on"));
    // Lets the window be shown and painted before the picture is taken.
    testsupport::spin(200);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("live_studio_open")));
}
