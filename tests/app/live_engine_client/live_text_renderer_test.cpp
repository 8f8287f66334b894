// The studio's text renderer against the fake live engines: the batch after a push
// (four tries for a font that never comes), the debounced render, one more render for an
// edit made during one, typing without animation or save, nothing sent for a stage scene
// that is not on air, a whole push when a text gains its engine item, and a TAKE that
// waits for the Preview scene's texts.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/models/live/live_text.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/font_service.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "support/channel_args.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;

namespace {

// A clock whose waits end only when the test moves it (or when it goes, so nothing
// waits on it after the test).
class HeldTextClock {
public:
    HeldTextClock()
    {
        // Each function holds its own reference to the state, so a wait still pending when the
        // clock is destroyed reads valid memory. The ticker factory ignores both its interval and
        // its callback, so periodic work never fires under this clock; tests call the hooks
        // themselves.
        LivePollClock::install({[s = state_] { return s->now; },
                                [s = state_](int ms) { return until(s, s->now + ms); },
                                [](int, std::function<void()>) { return std::make_unique<LivePollClock::Ticker>(); }});
    }
    ~HeldTextClock()
    {
        // The flag is set before the functions are replaced: a wait already started keeps polling
        // the state, not the installed functions, and this flag is what ends it.
        state_->gone = true;
        LivePollClock::install({});
    }
    void advance(std::int64_t ms)
    {
        // Moving the time wakes nobody by itself. The 30 ms of real event loop let the 2 ms polls
        // in until() see the new time and let the resumed code run before the test checks.
        state_->now += ms;
        testsupport::spin(30);
    }

private:
    struct State {
        std::int64_t now = 1'700'000'000'000;
        bool gone = false;
    };
    // Static, with the state passed by value, so the coroutine frame owns a reference and needs no
    // clock object. The due time is fixed when the wait starts, and a wait ends as soon as now
    // equals it: advancing by exactly the delay is enough.
    static QCoro::Task<void> until(std::shared_ptr<State> s, std::int64_t due)
    {
        while (!s->gone && s->now < due)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    }
    // Initialised here, before the constructor body runs, because the lambdas there copy this
    // pointer.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The "lines" argument of a call, joined with "/".
std::string studioTextLines(const EncodableValue& args)
{
    const auto* map = args.getIf<EncodableMap>();
    // Without a map the iterator is a placeholder; the next test checks the map first, so it is
    // never compared.
    const auto it = map ? map->find(EncodableValue("lines")) : EncodableMap::const_iterator();
    if (!map || it == map->end())
        return "<absent>";
    std::string out;
    // Entries that are not strings are skipped, and a value that is not a list gives an empty
    // result, not the absent mark. The lines "A" and "B" give "A/B".
    if (const auto* list = it->second.getIf<engine::EncodableList>())
        for (const EncodableValue& v : *list)
            if (const auto* line = v.getIf<std::string>())
                out += (out.empty() ? "" : "/") + *line;
    return out;
}

// The animation, the 400 ms and the zero stay are the values the render tests later look for in
// the arguments of reloadTextItems.
LiveText rendererText(const char* id, QStringList items)
{
    LiveText t(QString::fromLatin1(id), std::move(items), QStringLiteral("slideleft"));
    t.inTimeMs = 400;
    t.staySec = 0;
    return t;
}

// Members are built from top to bottom and destroyed in reverse: the home and the held clock exist
// before anything that may use them, and the fakes need the embedding. A test calls open() first,
// then settledProgram(), so that the opening batch cannot disturb its counts.
class LiveTextRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layer memory is static and would carry over from an earlier test in the same
        // process.
        LiveStreamService::forgetLayers();
        fake.clear();
        fake.script("startPreview", {Answer::of(int64_t(7))});
    }
    // The screen goes first, while the counters its hooks write to and the fake engines are still
    // there.
    void TearDown() override { screen.reset(); }

    // Scene "a" (program) holds "t1" with words and "blank" with none; scene "b" holds "t2".
    LiveTextRenderer& open(std::function<LiveFontSource(const QString&)> fonts = {})
    {
        SceneBook book;
        LiveScene a(QStringLiteral("a"), QStringLiteral("Studio"));
        a.texts = {rendererText("t1", {"Breaking news"}), rendererText("blank", {"  "})};
        LiveScene b(QStringLiteral("b"), QStringLiteral("Street"));
        b.texts = {rendererText("t2", {"Street view"})};
        book.landscape = LiveScenes({a, b}, 0);
        // The project is stored before the screen is made, because the screen receives only its
        // id. The 0 above makes scene "a" the active one.
        project = run(LiveProjectService::create(QStringLiteral("Texts"), book.encode()));
        StudioHooks hooks;
        hooks.bakeShapes = [this] { ++saves; };
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        renderer = LiveTextRenderer::attach(screen.get());
        // Both font functions are replaced before the event loop runs again, so the opening batch
        // already uses them. This one finishes at once; the next counts every question, which is
        // how tests count builds.
        renderer->ensureFont = [](QString) -> QCoro::Task<void> { co_return; };
        renderer->fontSource = [this, fonts](const QString& family) {
            ++fontAsks;
            return fonts ? fonts(family)
                         : LiveFontSource{QStringLiteral("file:/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"), true};
        };
        // An ASSERT cannot be used in a function that returns a value, so a screen that fails to
        // open is only recorded here.
        EXPECT_TRUE(waitUntil([&] { return screen->opened(); }));
        return *renderer;
    }
    // The id must belong to a text that is still in a scene, since the result of refOf is
    // dereferenced unchecked.
    LiveText* text(const char* id) { return renderer->find(*renderer->refOf(QString::fromLatin1(id))); }
    // Waits until the batch settled the program scene's texts ("blank" has an item, so
    // the batch tries it four times too) and its last push went out.
    bool settledProgram()
    {
        const bool done = waitUntil([&] { return renderer->settled("t1") && renderer->settled("blank") && !renderer->busyBatch(); });
        testsupport::spin(60);
        return done;
    }

    testsupport::IsolatedHome home;
    HeldTextClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
    LiveTextRenderer* renderer = nullptr;
    int saves = 0;
    int fontAsks = 0;
};

} // namespace

TEST_F(LiveTextRendering, TheBatchBuildsNewTextsAndSendsThemWithOnePush)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    EXPECT_EQ(r.buildTries("t1"), 1);
    EXPECT_FALSE(r.settled("t2")) << "only the program scene is built";
    EXPECT_TRUE(text("t2")->engineLines.isEmpty());
    EXPECT_EQ(r.buildTries("blank"), LiveTextRenderer::kBatchTries) << "blank words give no lines: tried four times";
    ASSERT_TRUE(waitUntil([&] { return screen->state().lastScenePayload.contains("Breaking news"); }));
    EXPECT_EQ(r.engineTextIndex("t1"), 0);
    // The index is the place among the texts that have engine lines, not the place in the scene:
    // "blank" is second in its scene but has no item.
    EXPECT_EQ(r.engineTextIndex("blank"), -1);
    EXPECT_EQ(r.engineTextIndex("t2"), -1);
}

TEST_F(LiveTextRendering, AFontThatNeverComesIsTriedFourTimesThenKept)
{
    LiveTextRenderer& r = open([](const QString&) { return LiveFontSource{}; });
    ASSERT_TRUE(settledProgram());
    EXPECT_EQ(r.buildTries("t1"), LiveTextRenderer::kBatchTries);
    EXPECT_EQ(r.buildTries("blank"), LiveTextRenderer::kBatchTries);
    EXPECT_EQ(fontAsks, 8) << "two texts, four builds each";
    // Running out of tries does not hold the text back: it is sent with its words and an empty
    // font path.
    EXPECT_EQ(text("t1")->engineStyle["fontPath"], "");
    ASSERT_TRUE(waitUntil([&] { return screen->state().lastScenePayload.contains("Breaking news"); }));
    testsupport::spin(50);
    EXPECT_EQ(fontAsks, 8) << "a settled text is left alone by later pushes";
}

TEST_F(LiveTextRendering, RendersAreDebouncedAndAnEditDuringOneCausesExactlyOneMore)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    ASSERT_TRUE(waitUntil([&] { return screen->state().lastScenePayload.contains("Breaking news"); }));
    fake.clear();
    const int savedBefore = saves;

    r.scheduleLiveTextRender("t1");
    // The delay lies between these steps. The second schedule starts at 100, so at 200 only 100 ms
    // have passed and nothing is sent; at 240, after 140 ms, the render is due. Had the first
    // schedule kept running, it would have fired by 200.
    clock.advance(100);
    r.scheduleLiveTextRender("t1");
    clock.advance(100);
    EXPECT_EQ(fake.count("reloadTextItems"), 0) << "the second schedule restarted the wait";
    clock.advance(40);
    ASSERT_TRUE(waitUntil([&] { return fake.count("reloadTextItems") == 1; }));
    clock.advance(500);
    EXPECT_EQ(fake.count("reloadTextItems"), 1);
    EXPECT_EQ(saves, savedBefore + 1);
    const EncodableValue args = fake.lastArgs("reloadTextItems");
    EXPECT_EQ(testsupport::argText(args, "idx"), "0");
    EXPECT_EQ(testsupport::argText(args, "anim"), "slideleft");
    EXPECT_EQ(testsupport::argText(args, "inTimeMs"), "400");
    EXPECT_EQ(testsupport::argText(args, "stayMs"), "3000") << "no stay time reads as three seconds";
    EXPECT_EQ(fake.count("setScene"), 0) << "the engine item stays: updated in place";

    // The engine holds the render's answer: an edit meanwhile waits for it, then one more.
    fake.clear();
    // The single scripted answer serves later calls too, so the follow-up render is also held and
    // needs its own release.
    fake.script("reloadTextItems", {Answer::held()});
    r.scheduleLiveTextRender("t1", 0);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return fake.count("reloadTextItems") == 1; }));
    // Changed after the first render has left for the engine, so only a second render can carry
    // these words. The two schedules below must merge into that one.
    text("t1")->items = QStringList{"Second edit"};
    r.scheduleLiveTextRender("t1", 0);
    clock.advance(1);
    r.scheduleLiveTextRender("t1", 0);
    clock.advance(1);
    EXPECT_EQ(fake.count("reloadTextItems"), 1);
    ASSERT_TRUE(fake.release("reloadTextItems"));
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return fake.count("reloadTextItems") == 2; }));
    ASSERT_TRUE(fake.release("reloadTextItems"));
    // A third render, if one had been queued, would have its time to appear here.
    clock.advance(500);
    EXPECT_EQ(fake.count("reloadTextItems"), 2);
    EXPECT_NE(studioTextLines(fake.lastArgs("reloadTextItems")).find("Second edit"), std::string::npos);
}

TEST_F(LiveTextRendering, TypingGoesOutAtOnceWithoutAnimationAndWithoutASave)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    ASSERT_TRUE(waitUntil([&] { return screen->state().lastScenePayload.contains("Breaking news"); }));
    fake.clear();
    const int savedBefore = saves;
    // The outer spaces show that the draft is trimmed before it is sent, and that the draft
    // replaces the stored words.
    r.setDraft("t1", "  Typed now ");
    EXPECT_TRUE(r.isTypingIn("t1"));
    // The last argument, false, marks typing: the animation becomes "none" with no entry time,
    // although the text itself has "slideleft" and 400 ms, and no save follows.
    r.scheduleLiveTextRender("t1", LiveTextRenderer::kRenderDelayMs, false);
    clock.advance(LiveTextRenderer::kRenderDelayMs);
    ASSERT_TRUE(waitUntil([&] { return fake.count("reloadTextItems") == 1; }));
    const EncodableValue args = fake.lastArgs("reloadTextItems");
    EXPECT_EQ(testsupport::argText(args, "anim"), "none");
    EXPECT_EQ(testsupport::argText(args, "inTimeMs"), "0");
    EXPECT_EQ(studioTextLines(args), "Typed now");
    EXPECT_EQ(saves, savedBefore);
}

TEST_F(LiveTextRendering, ThePreviewScenesTextsAreBuiltBeforeTakeSoItReachesProgramOnceAndWhole)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    LiveStudioState& s = screen->state();
    s.desk.studioMode = true;
    s.editIdx = 1;   // scene "b" in Preview, never on air
    screen->hooks().maybeRenderTexts();
    ASSERT_TRUE(waitUntil([&] { return r.settled("t2") && !r.busyBatch(); }));
    EXPECT_FALSE(text("t2")->engineLines.isEmpty()) << "built while the scene is only in Preview";

    // TAKE: the program gets the scene once, with its text.
    fake.clear();
    // The held clock stands still otherwise, so the hold after a switch would never run out.
    clock.advance(LiveStreamScreen::kSwitchHoldMs);
    s.scenes().active = 1;
    run(screen->pushActiveScene(true));
    // Asked again after the push: the text is already settled, so this must not lead to a second
    // setScene.
    screen->hooks().maybeRenderTexts();
    ASSERT_TRUE(waitUntil([&] { return !r.busyBatch(); }));
    EXPECT_EQ(fake.count("setScene"), 1);
    EXPECT_LE(fake.count("sceneTxn"), 2) << "one transaction: open and close";
    EXPECT_TRUE(s.lastScenePayload.contains("Street view"));
}

// TAKE pressed while the Preview scene's text still waits for its font: the switch waits
// for the build, then one transaction carries the scene with its text.
TEST_F(LiveTextRendering, ATakeWhileThePreviewTextIsDrawingAirsTheSceneOnceAndWhole)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    auto fontHeld = std::make_shared<bool>(true);
    // This waits in real time, independent of the held clock. A coroutine lambda reads its
    // captures through the lambda object, so ensureFont must not be reassigned while such a wait
    // is running.
    r.ensureFont = [fontHeld](QString) -> QCoro::Task<void> {
        while (*fontHeld)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    };
    LiveStudioState& s = screen->state();
    s.desk.studioMode = true;
    s.editIdx = 1;
    clock.advance(LiveStreamScreen::kSwitchHoldMs);
    screen->hooks().maybeRenderTexts();
    // Proves that the build is really waiting for the font before TAKE is pressed; otherwise the
    // test would pass without covering the wait.
    ASSERT_TRUE(r.busyBatch());
    fake.clear();

    DeskMonitors* monitors = screen->desk()->monitors();
    ASSERT_TRUE(monitors->takeEnabled());
    monitors->take();
    testsupport::spin(40);
    EXPECT_EQ(fake.count("setScene"), 0) << "nothing airs while the text is drawing";
    EXPECT_EQ(s.scenes().active, 0);
    EXPECT_FALSE(monitors->takeEnabled()) << "no second TAKE meanwhile";

    *fontHeld = false;
    ASSERT_TRUE(waitUntil([&] { return s.scenes().active == 1 && !r.busyBatch(); }));
    // The push is a chain of engine calls; on a loaded machine it can outlast a short spin,
    // so wait for its closing call, then give a second push the time to show.
    ASSERT_TRUE(waitUntil([&] { return fake.count("sceneTxn") >= 2; }));
    testsupport::spin(60);
    EXPECT_EQ(fake.count("setScene"), 1);
    EXPECT_EQ(fake.count("sceneTxn"), 2) << "one transaction: open and close";
    EXPECT_EQ(fake.count("setNextCover"), 1);
    EXPECT_TRUE(s.lastScenePayload.contains("Street view"));
}

TEST_F(LiveTextRendering, AStageSceneOffAirSendsNothing)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    LiveStudioState& s = screen->state();
    s.desk.studioMode = true;
    s.editIdx = 1;   // the stage shows scene "b"; "a" stays on the program
    // Built directly, so the text has an engine index. The silence checked below then comes from
    // the scene being off air, not from a missing item.
    run(r.buildLiveText(*r.refOf("t2")));
    ASSERT_EQ(r.engineTextIndex("t2"), 0);
    fake.clear();
    text("t2")->color = 0xFF00FF00;
    r.scheduleLiveTextRender("t2", 0);
    clock.advance(1);
    // The new colour in the engine style shows that the render did run; without this the zero
    // counts would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return text("t2")->engineStyle["color"] == 0xFF00FF00; }));
    clock.advance(200);
    EXPECT_EQ(fake.count("reloadTextItems"), 0);
    EXPECT_EQ(fake.count("setScene"), 0);
}

TEST_F(LiveTextRendering, ABlankTextGainingADraftPushesTheWholeScene)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    ASSERT_TRUE(waitUntil([&] { return screen->state().lastScenePayload.contains("Breaking news"); }));
    fake.clear();
    r.setDraft("blank", "Fresh words");
    // "blank" has no engine item yet, so there is nothing to update in place: the item list itself
    // changes, and that takes a whole scene. The new item lands at index 1, behind "t1".
    r.scheduleLiveTextRender("blank", 0, false);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return fake.count("setScene") == 1; }));
    EXPECT_EQ(fake.count("reloadTextItems"), 0);
    EXPECT_TRUE(screen->state().lastScenePayload.contains("Fresh words"));
    EXPECT_EQ(r.engineTextIndex("blank"), 1);

    // Clearing the draft takes the item away again: another whole push.
    r.clearDraft("blank");
    r.scheduleLiveTextRender("blank", 0, false);
    clock.advance(1);
    // The fake was not cleared in between, so 2 means one push for gaining the item and one for
    // losing it.
    ASSERT_TRUE(waitUntil([&] { return fake.count("setScene") == 2; }));
    EXPECT_FALSE(screen->state().lastScenePayload.contains("Fresh words"));
}

TEST_F(LiveTextRendering, CachesOfDroppedTextsGoAndAClosedScreenRendersNothing)
{
    LiveTextRenderer& r = open();
    ASSERT_TRUE(settledProgram());
    r.setDraft("t1", "typing");
    // The text leaves the scene while it still has a draft, a settled mark and a build count; the
    // hook has to drop all three.
    screen->state().scenes().scenes[0].texts.erase(screen->state().scenes().scenes[0].texts.begin());
    screen->hooks().forgetDroppedTextCaches();
    EXPECT_FALSE(r.settled("t1"));
    EXPECT_EQ(r.buildTries("t1"), 0);
    EXPECT_FALSE(r.isTypingIn("t1"));

    r.textPanelStale("t2");
    r.textPanelStale("t2");
    EXPECT_EQ(r.panelGeneration("t2"), 2);

    fake.clear();
    r.scheduleLiveTextRender("t2", 50);
    // The render is due after 50 ms and the clock then moves 100, so its wait does end, but with
    // the screen gone. The reference r must not be used from here on.
    screen.reset();
    clock.advance(100);
    EXPECT_EQ(fake.count("reloadTextItems"), 0);
    EXPECT_EQ(fake.count("setScene"), 0);
}
