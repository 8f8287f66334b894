// The editor's engine preview control against a stand-in engine: the still and its time,
// seeking, playing from the start again, the play loop's end by the clock and by the
// engine, a start without a preview, live moves, the work folders of many refreshes and
// of the full-screen preview, and the stamp pictures of the selected step.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_preview_control.h"
#include "app/screens/editor_screen/editor_screen_state.h"
#include "app/screens/step_preview_screen.h"
#include "app/utils/app_dirs.h"
#include "fake_preview_engine.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// Drives the editor's preview control and the full-screen page against a fake engine that records
// the maps it is started with, the updates it is sent and its stops. The control reads the project
// and asks its hooks for step length, quality and graphics, then reports through the shared
// EditorScreenState, which the tests both set and check. Calls made through run have returned
// before the next check, but the play loop, live moves and stamp pictures go on in the event loop
// and need waitUntil. A test that needs an engine preview without playing first calls markStarted.
class PreviewControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile fixture(QString::fromStdString(
            (testsupport::sourceDir() / "tests/app/preview/fixtures/overlay_step.json").string()));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        for (const char* name : {"clip.mp4", "badge.mp4", "music.m4a"}) {
            QFile f(tmp.filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QImage star(16, 16, QImage::Format_ARGB32);
        star.fill(Qt::yellow);
        ASSERT_TRUE(star.save(tmp.filePath(QStringLiteral("star.png"))));
        project = std::make_unique<ProjectModel>(
            ProjectModel::parse(fixture.readAll().replace("@DIR@", tmp.path().toUtf8()).toStdString()));
        // Stamps are off by default here, so their pictures are built just in the test that turns
        // them on.
        project->timestampEnabled = false;
        EditorPreviewControl::Hooks hooks;
        // The hooks read the fixture's members when they are called, so a test can change the
        // length or the chosen quality after the control has been built.
        hooks.stepDuration = [this] { return stepSec; };
        hooks.shown = [this] { return shown; };
        hooks.rebuild = [this] { ++rebuilds; };
        hooks.showMessage = [this](const QString& text, int) { messages << text; };
        hooks.resolveGfx = [](TemplateModel) -> QCoro::Task<QString> { co_return QString(); };
        hooks.chooseQuality = [this](int) -> QCoro::Task<std::optional<int>> { co_return chosenQuality; };
        // Stands in for opening a page: it takes ownership, waits for the preview to start and
        // notes the work folder before destroying the page. The order matters, because destroying
        // the page deletes that folder.
        hooks.pushPage = [this](QWidget* page) -> QCoro::Task<void> {
            fullScreen.reset(static_cast<StepPreviewScreen*>(page));
            fullScreen->show();
            waitUntil([this] { return fullScreen->phase() == StepPreviewScreen::Phase::started; }, 10000);
            fullScreenDir = fullScreen->data() ? fullScreen->data()->workDir : QString();
            fullScreenExisted = QFileInfo(fullScreenDir).isDir();
            fullScreen.reset(); // leaving the page
            co_return;
        };
        control = std::make_unique<EditorPreviewControl>(*project, state, std::move(hooks), engine);
        // Work and stamp folders go below the test's own directory, so the folder counts are not
        // disturbed by other tests.
        control->setTempRoot(tmp.filePath(QStringLiteral("tmp")));
        control->setTsPreviewDir(tmp.filePath(QStringLiteral("ts")));
    }
    void TearDown() override { fullScreen.reset(); }

    // As after the first playback: an engine preview has been started.
    void markStarted() { state.previewTextureId = 7; }
    QStringList workDirs() const
    {
        return QDir(tmp.filePath(QStringLiteral("tmp"))).entryList({QStringLiteral("tarnwick_npreview_*")}, QDir::Dirs);
    }
    // Plays and waits until the loop has ended by itself.
    void playToTheEnd()
    {
        run(control->toggleCanvasPlay());
        ASSERT_TRUE(waitUntil([this] { return !state.isPlaying; }, 5000));
    }

    testsupport::IsolatedHome home;
    QTemporaryDir tmp;
    std::unique_ptr<ProjectModel> project;
    EditorScreenState state;
    std::shared_ptr<FakePreviewEngine> engine = std::make_shared<FakePreviewEngine>();
    // Declared after the project, the state and the engine, and therefore destroyed before them.
    std::unique_ptr<EditorPreviewControl> control;
    std::unique_ptr<StepPreviewScreen> fullScreen;
    QString fullScreenDir;
    bool fullScreenExisted = false;
    double stepSec = 10;
    bool shown = true;
    int rebuilds = 0;
    QStringList messages;
    // The answer of the quality dialog; an empty value means that it was dismissed.
    std::optional<int> chosenQuality = 50;
};

} // namespace

TEST_F(PreviewControlTest, NothingReachesTheEngineBeforeItsFirstStart)
{
    // The state has no texture id yet, so a refresh, a seek and a live move must all be dropped.
    run(control->refreshNativeCanvas());
    run(control->seekCanvasToClip(3));
    control->pushLiveLogo(0.5, 0.5, 0.2);
    EXPECT_TRUE(engine->starts.empty());
    EXPECT_TRUE(engine->updates.empty());
}

TEST_F(PreviewControlTest, StillRefreshTimes)
{
    markStarted();
    // Position 0 is shown as 1 s, limited to the step's length: 0.6 s on a step that short. A jump
    // replaces the stored position and is held to the end, so 12 becomes 10.
    const struct {
        const char* name;
        std::optional<double> jump;
        double position;
        double length;
        double shown;
    } cases[] = {
        {"position 0 shows 1 s", std::nullopt, 0, 10, 1},
        {"position kept", std::nullopt, 4.5, 10, 4.5},
        {"1 s on a shorter step shows its end", std::nullopt, 0, 0.6, 0.6},
        {"jump past the end", 12.0, 3, 10, 10},
    };
    for (const auto& c : cases) {
        state.playPosSec = c.position;
        stepSec = c.length;
        run(control->refreshNativeCanvas(c.jump));
        ASSERT_FALSE(engine->starts.empty()) << c.name;
        const Json& map = engine->starts.back();
        EXPECT_EQ(map["previewStartSec"], c.shown) << c.name;
        EXPECT_EQ(map["studioLive"], true) << c.name;
        EXPECT_TRUE(map["audioSources"].empty()) << c.name;
        // The time is sent twice, in the start map and again as an update, and both must agree
        // with the position stored in the state.
        EXPECT_EQ(engine->updates.back()["scrubSec"], c.shown) << c.name;
        EXPECT_DOUBLE_EQ(state.playPosSec, c.shown) << c.name;
        EXPECT_FALSE(state.previewBusy) << c.name;
    }
}

TEST_F(PreviewControlTest, SeekClampsAndDoesNothingWhilePlaying)
{
    markStarted();
    // The seek is limited by this end, so 12 s becomes 10 s.
    state.playEndSec = 10;
    run(control->seekCanvasToClip(12));
    EXPECT_DOUBLE_EQ(state.playPosSec, 10);
    EXPECT_EQ(engine->updates.back()["scrubSec"], 10.0);
    state.isPlaying = true;
    // Counted before the second seek: during playback the position belongs to the play loop, so a
    // seek may neither send anything nor move it.
    const size_t sent = engine->updates.size();
    run(control->seekCanvasToClip(3));
    EXPECT_EQ(engine->updates.size(), sent);
    EXPECT_DOUBLE_EQ(state.playPosSec, 10);
}

TEST_F(PreviewControlTest, PlaybackRunsToTheEndOfTheStep)
{
    // On a 10 s step 9.99 counts as the end, which is why the start map below must begin at 0.
    state.playPosSec = 9.99; // at the end: plays from the start again
    // The positions the engine reports in turn. The leading -1 comes before any real position and
    // must not be taken for the end of playback.
    engine->times = {-1, 0.2, 4.0, 9.975};
    run(control->toggleCanvasPlay());
    EXPECT_TRUE(state.isPlaying);
    EXPECT_FALSE(state.staticEdit);
    const Json& play = engine->starts.front();
    EXPECT_EQ(play["previewStartSec"], 0.0);
    EXPECT_EQ(play["previewFps"], 30);
    EXPECT_EQ(play["audioSources"].size(), 3u);
    EXPECT_EQ(play["lbandWidths"], Json::array({192, 0})) << "playback carries the L-band (256 px at 75 %)";
    ASSERT_TRUE(waitUntil([this] { return !state.isPlaying; }, 5000));
    // The last report was 9.975, and the position is set to the full length when playback ends.
    EXPECT_DOUBLE_EQ(state.playPosSec, 10);
    EXPECT_TRUE(state.staticEdit);
    // Waited for separately, because the playing flag is cleared before the closing still has been
    // started.
    ASSERT_TRUE(waitUntil([this] { return engine->starts.size() == 2; }, 5000)) << "the still at the end follows";
    EXPECT_EQ(engine->starts.back()["previewStartSec"], 10.0);
    EXPECT_TRUE(engine->starts.back()["lbandWidths"].empty()) << "the still leaves the L-band out";
    EXPECT_GE(rebuilds, 2);
}

TEST_F(PreviewControlTest, PlaybackFromTheMiddleShiftsTheSound)
{
    markStarted();
    state.playPosSec = 5;
    // Here -1 follows a real position, so it means that the engine has stopped, unlike the -1 at
    // the start of the playback test above.
    engine->times = {6.0, -1};
    run(control->toggleCanvasPlay());
    // The first clip's 3 s are over; the second begins at 5 s; the music loops on.
    const Json& sources = engine->starts.front()["audioSources"];
    ASSERT_EQ(sources.size(), 2u);
    // The second clip begins exactly where playback does, so its offset becomes 5 - 5 = 0 and its
    // trim stays as it was.
    EXPECT_EQ(sources[0]["startOffsetSec"], 0.0);
    EXPECT_EQ(sources[0]["trimEndSec"], 5.0);
    EXPECT_EQ(sources[1]["loop"], true);
    // The engine stops on its own after a first position: playback ends there.
    ASSERT_TRUE(waitUntil([this] { return !state.isPlaying; }, 5000));
    EXPECT_DOUBLE_EQ(state.playPosSec, 10);
}

TEST_F(PreviewControlTest, StopWhilePlayingRestartsTheStillWithoutSound)
{
    engine->times = {1.5};
    run(control->toggleCanvasPlay());
    // An exact comparison works because 1.5 has an exact binary form and the position is taken
    // over from the engine unchanged.
    ASSERT_TRUE(waitUntil([this] { return state.playPosSec == 1.5; }, 5000));
    run(control->toggleCanvasPlay());
    EXPECT_FALSE(state.isPlaying);
    // The still shows the moment of the stop, not the start or the end of the step.
    EXPECT_EQ(engine->starts.back()["previewStartSec"], 1.5);
    EXPECT_TRUE(engine->starts.back()["audioSources"].empty());
}

TEST_F(PreviewControlTest, StartWithoutAPreviewLeavesThePlayingStateAtOnce)
{
    // Without an id the fake engine returns no texture, so the start fails. The checks follow
    // without a wait, since the state must already be restored when the call returns.
    engine->nextId.reset();
    run(control->toggleCanvasPlay());
    EXPECT_FALSE(state.isPlaying);
    EXPECT_FALSE(state.previewBusy);
    EXPECT_TRUE(state.staticEdit);
    EXPECT_FALSE(state.previewTextureId);
}

TEST_F(PreviewControlTest, StepWithoutLengthCannotPlay)
{
    stepSec = 0;
    run(control->toggleCanvasPlay());
    // Comparing the whole list also proves that the message appears once.
    EXPECT_EQ(messages, QStringList{QString::fromLatin1(EditorPreviewControl::kNothingToPlay)});
    EXPECT_FALSE(state.isPlaying);
    EXPECT_FALSE(state.previewBusy);
    EXPECT_TRUE(state.staticEdit);
    EXPECT_TRUE(engine->starts.empty());
}

TEST_F(PreviewControlTest, LiveMovesNameTheEnginesSticker)
{
    markStarted();
    state.playPosSec = 2;
    control->pushLiveSticker(2, 0.6, 0.4, 0.3); // C: after A, whose picture is gone
    control->pushLiveSticker(0, 0.1, 0.1, 0.1); // A: never sent
    control->pushLiveLogo(0.9, 0.1, 0.15);
    control->pushLiveTimestamp(0.2, 0.85);
    // Four calls lead to three updates, as the sticker without a picture has no engine number and
    // is skipped. The moves are sent from the event loop, hence the wait.
    ASSERT_TRUE(waitUntil([this] { return engine->updates.size() == 3; }, 10000));
    // The map is an ordered_json, so this comparison covers the order of the keys as well as their
    // values.
    EXPECT_EQ(engine->updates[0],
              (Json{{"scrubSec", 2.0}, {"liveStickerIndex", 1}, {"stickerPosX", 0.6}, {"stickerPosY", 0.4}, {"stickerScale", 0.3}}));
    EXPECT_EQ(engine->updates[1]["liveLogo"], true);
    EXPECT_EQ(engine->updates[1]["logoScale"], 0.15);
    EXPECT_EQ(engine->updates[2]["timestampPosY"], 0.85);
}

TEST_F(PreviewControlTest, TwentyRefreshesLeaveAtMostTwoWorkFolders)
{
    markStarted();
    for (int i = 0; i < 20; ++i)
        run(control->refreshNativeCanvas(std::nullopt, true));
    EXPECT_EQ(engine->starts.size(), 20u);
    // Old folders have to go during the refreshes, not just at shutdown: twenty starts may leave
    // the current folder and at most one before it.
    EXPECT_LE(workDirs().size(), 2);
    ASSERT_FALSE(control->ownWorkDirs().isEmpty());
    EXPECT_TRUE(QFileInfo(control->ownWorkDirs().last()).isDir()) << "the engine's folder stays";

    // A folder left behind by a page that never closed is swept when the next one opens.
    QDir().mkpath(tmp.filePath(QStringLiteral("tmp/tarnwick_npreview_1")));
    control->sweepStaleWorkDirs();
    EXPECT_EQ(workDirs().size(), 1);
    // Shutting down stops the engine and removes the last folder too.
    control->shutDown();
    EXPECT_TRUE(workDirs().isEmpty());
    EXPECT_EQ(engine->stops, 1);
    StepPreviewScreen::setFirstFrameLimitForTesting(0);
}

TEST_F(PreviewControlTest, FullScreenPreviewOwnsItsFolderAndKeepsTheQuality)
{
    // Returns after the page has been opened and destroyed again, because the pushPage hook does
    // both before it finishes.
    run(control->openFullScreenPreview());
    EXPECT_EQ(state.previewQuality, 50);
    EXPECT_TRUE(fullScreenExisted);
    EXPECT_FALSE(QFileInfo::exists(fullScreenDir)) << "closing the full-screen preview deletes its folder";
    const Json& map = engine->starts.front();
    // At the chosen 50 % the 1280 px canvas is 640 px wide and the 256 px L-band 128 px.
    EXPECT_EQ(map["canvasWidth"], 640);
    EXPECT_EQ(map["lbandWidths"], Json::array({128, 0}));
    for (const char* key : {"studioZeroCopy", "gfxGpuDecode", "gfxZeroCopy", "gpuPreviewPresent"})
        EXPECT_TRUE(map.contains(key)) << key;
    EXPECT_GE(engine->stops, 1);
    EXPECT_TRUE(control->ownWorkDirs().isEmpty()) << "the editor never counted it as its own";

    markStarted();
    run(control->refreshNativeCanvas());
    // Playback with the starting quality gives an L-band at 75 %, so a width of 640 shows that the
    // choice made for the full screen carried over to the editor.
    EXPECT_EQ(engine->starts.back()["canvasWidth"], 640) << "the chosen quality stays";

    chosenQuality.reset(); // dismissed: nothing opens
    const size_t starts = engine->starts.size();
    run(control->openFullScreenPreview());
    EXPECT_EQ(engine->starts.size(), starts);
}

TEST_F(PreviewControlTest, StampPicturesOfTheSelectedStep)
{
    project->timestampEnabled = true;
    control->ensureTimestampSegments();
    ASSERT_TRUE(waitUntil([this] { return !state.tsGenerating; }, 10000));
    // Kept as a copy, so that it still names the first pictures after later builds have replaced
    // the list.
    const Json first = control->timestampSegments();
    ASSERT_FALSE(first.empty());
    const QString firstPng = QString::fromStdString(first[0]["pngPath"].get<std::string>());
    EXPECT_TRUE(QFileInfo::exists(firstPng));

    control->ensureTimestampSegments(); // nothing changed: no new build
    // Checked without a wait: unchanged settings must not even begin a build.
    EXPECT_FALSE(state.tsGenerating);

    project->timestampFontSize = 40; // a new build under new names; the one before stays for now
    control->ensureTimestampSegments();
    ASSERT_TRUE(waitUntil([this] { return !state.tsGenerating; }, 10000));
    const QString secondPng = QString::fromStdString(control->timestampSegments()[0]["pngPath"].get<std::string>());
    EXPECT_NE(secondPng, firstPng);
    EXPECT_TRUE(QFileInfo::exists(firstPng));
    // The third build removes the pictures of the first. Those of the build just before it are
    // kept, because a running preview may still read them.
    project->timestampFontSize = 30;
    control->ensureTimestampSegments();
    ASSERT_TRUE(waitUntil([this] { return !state.tsGenerating; }, 10000));
    EXPECT_FALSE(QFileInfo::exists(firstPng)) << "two builds back: no preview reads it any more";

    const Json now = run(control->buildTsSegmentsNow());
    EXPECT_FALSE(now.empty());
    // A step that hides the stamp gives an empty list at once, from the stored segments and from a
    // direct build alike.
    project->steps[0].timestampVisible = false;
    control->ensureTimestampSegments();
    EXPECT_TRUE(control->timestampSegments().empty());
    EXPECT_TRUE(run(control->buildTsSegmentsNow()).empty());
}

TEST(StepPreviewScreenStates, FailureWithoutDataOrPreviewAndTheReadout)
{
    testsupport::IsolatedHome home;
    QTemporaryDir tmp;
    auto engine = std::make_shared<FakePreviewEngine>();
    // The loader returns no data, so the screen must fail before it asks the engine for anything.
    StepPreviewScreen nothing([]() -> QCoro::Task<std::optional<PreviewData>> { co_return std::nullopt; }, engine);
    nothing.show();
    ASSERT_TRUE(waitUntil([&] { return nothing.phase() == StepPreviewScreen::Phase::failed; }, 5000));
    EXPECT_TRUE(engine->starts.empty());

    // The engine gives no texture and no frame comes in time: failed, and the folder
    // still goes when the screen does.
    engine->nextId.reset();
    StepPreviewScreen::setFirstFrameLimitForTesting(300);
    // Created by hand to play the part of a build's work folder, so its removal can be tested
    // without running the builder.
    const QString folder = AppDirs::cacheSync() + QStringLiteral("/tarnwick_npreview_1");
    QDir().mkpath(folder);
    auto screen = std::make_unique<StepPreviewScreen>(
        [folder]() -> QCoro::Task<std::optional<PreviewData>> {
            PreviewData data;
            data.params = Json{{"canvasWidth", 64}, {"canvasHeight", 36}};
            data.durationSec = 2;
            data.workDir = folder;
            co_return data;
        },
        engine);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->phase() == StepPreviewScreen::Phase::failed; }, 5000));
    EXPECT_EQ(engine->starts.size(), 1u);
    // The folder and the engine belong to the screen until it is destroyed, even after a failure,
    // so both are checked after this line. The single stop comes from this screen, as the first
    // one shares the engine but never started it.
    screen.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(engine->stops, 1);

    const struct {
        int positionMs;
        double durationSec;
        // Fractions of a second are cut off, so 61500 ms reads 1:01 and 125.4 s reads 2:05. A
        // position past the end is shown as the length, so 9 s of 2 s reads 0:02.
        const char* text;
    } readouts[] = {{0, 3, "0:00 / 0:03"}, {61500, 125.4, "1:01 / 2:05"}, {9000, 2, "0:02 / 0:02"}, {0, 0, "0:00 / 0:00"}};
    for (const auto& r : readouts)
        EXPECT_EQ(StepPreviewScreen::formatTime(r.positionMs, r.durationSec), QString::fromLatin1(r.text)) << r.text;
}
