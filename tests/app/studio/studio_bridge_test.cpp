// The preview bridge and the screen's save against a recording export channel on the
// in-process embedding: restarts during a start coalesce into one more pass, the maps
// match the stored golden JSON, a short pulled picture is ignored, "stopPreview"
// follows a pending start, and an engine that never answers a grab still ends the
// busy overlay. Plus the screens' pictures under a real X window.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <map>

#include "app/screens/studio_editor/chroma_sheet.h"
#include "app/screens/studio_editor/studio_busy_overlay.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/studio_preview_maps.h"
#include "app/screens/studio_editor/studio_proxy_manager.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/studio_thumbs.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/services/settings_service.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/notice.h"
#include "support/run_task.h"
#include "app/services/frame_forge_service.h"
#include "engine/encodable_json.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/real_input.h"
#include "app/config/app_theme.h"
#include "support/test_paths.h"

using engine::EncodableValue;
using testsupport::waitUntil;

namespace {

// Stands in for the bridge's pauses through setSleep(). It ignores the requested length and has
// finished by the time it returns, so the bridge's loops run as fast as the event loop lets them.
QCoro::Task<void> instantWait(int)
{
    co_return;
}

// The export channel's plug-in end: records every call in order; "startPreview" and
// "requestPreviewGrab" can be held unanswered.
class RecordingForge : public ::testing::Test {
protected:
    // The channel sits on a messenger from the embedding's own plug-in registry, so calls the app
    // makes on FrameForgeService::kChannel arrive in this handler. A name is recorded before any
    // decision to hold the reply, so count() already includes a start or grab that is still
    // waiting.
    void SetUp() override
    {
        channel = std::make_unique<engine::MethodChannel>(
            embedding.pluginRegistry()->registrarForPlugin("RecordingForge")->messenger(), FrameForgeService::kChannel);
        channel->setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
            const std::string name = call.methodName();
            calls.push_back(name);
            // Calls without arguments add nothing here, so args[name] can be shorter than
            // count(name), and an index in one is not an index in the other.
            if (!call.args().isNull())
                args[name].push_back(EncodableJson::toJson(call.args()));
            // Keeping the result object leaves the caller waiting on its reply. The flag is read
            // at the moment of the call: clearing it later does not release what is already in
            // held, which takes answerHeld().
            if (holdStarts && name == "startPreview") {
                held.push_back(std::move(r));
                return;
            }
            if (name == "requestPreviewGrab" && !answerGrab) {
                held.push_back(std::move(r));
                return;
            }
            // Methods not named in this chain succeed with no value. The hand-over test relies on
            // that for "processChromaFrame", where an empty answer stands for a keyer that
            // produced nothing.
            if (name == "startPreview")
                r->success(EncodableValue(int64_t(-1))); // no texture: pulled pictures
            else if (name == "getPreviewTime")
                r->success(EncodableValue(previewTime));
            else if (name == "cppGetPreviewFrame" || name == "cppGetPreviewFrameFull")
                r->success(EncodableValue(std::vector<uint8_t>(frame.begin(), frame.end())));
            else
                r->success();
        });
    }
    // The timeout override is static and would outlive the test that set it. The busy overlay test
    // expects the default limit when it begins, so the override is dropped after every test of
    // this fixture.
    void TearDown() override { StudioThumbs::setEngineTimeoutForTesting(0); }
    int count(const std::string& method) const { return int(std::count(calls.begin(), calls.end(), method)); }
    // Gives each held call the same reply as an unheld start, -1 for no texture. Clear holdStarts
    // first when the reply will lead to another start, or that start is parked in turn and the
    // test waits for nothing.
    void answerHeld()
    {
        for (auto& r : held)
            r->success(EncodableValue(int64_t(-1)));
        held.clear();
    }
    // Builds a pulled picture: width and height as little-endian 32-bit integers, then four bytes
    // per pixel, all 200. picture(4, 2, 0) is 8 + 4 * 2 * 4 = 40 bytes; `cut` drops bytes from the
    // end while the header still promises the full size, so a cut of 1 leaves 39.
    static QByteArray picture(int w, int h, qsizetype cut)
    {
        QByteArray b(8 + w * h * 4, char(200));
        qToLittleEndian<qint32>(w, b.data());
        qToLittleEndian<qint32>(h, b.data() + 4);
        return b.left(b.size() - cut);
    }

    testsupport::IsolatedHome home;
    // Declared before channel and so destroyed after it, because the channel is built on a
    // messenger that comes from this embedding.
    engine_qt::Embedding embedding;
    std::unique_ptr<engine::MethodChannel> channel;
    std::vector<std::string> calls;
    std::map<std::string, std::vector<Json>> args;
    std::vector<std::unique_ptr<engine::MethodResult>> held;
    bool holdStarts = false;
    bool answerGrab = true;
    // The engine clock as "getPreviewTime" reports it. It is read again at each call, so a test
    // moves the clock by assigning here; `frame` below works the same way for the next pulled
    // picture.
    double previewTime = 0.5;
    QByteArray frame = picture(4, 2, 0);
};

// The shared starting point of these tests. The stored JSON maps are made from it, and later tests
// count on its 4 s length and its two parts, so a changed value here can mean new golden files and
// new expected numbers elsewhere.
StudioEditorModel goldenModel(bool clipMode)
{
    StudioEditorModel m;
    m.canvasW = 1080;
    m.canvasH = 1920;
    m.clipMode = clipMode;
    m.data.bgPath = QStringLiteral("/media/bg.mp4");
    m.data.bgIsImage = false;
    m.data.fgPath = QStringLiteral("/media/fg.mp4");
    m.data.fgDurationSec = 6;
    m.data.fgSourceFps = 0;
    // Two kept parts of 2 s with a gap between them: source 0-2 plays at 0-2 and source 4-6 plays
    // at 2-4. The gap makes source time and timeline time differ, which a single part starting at
    // 0 could not show.
    m.data.fgSegments = {{0, 2}, {4, 6}};
    m.data.overlayPath = QStringLiteral("/media/ov.png");
    m.data.chroma.enabled = true;
    m.scrubSec = 1.25;
    m.keys = {TrackingKeyframe{1, 0.1, 0.1, 0.2, 0.2, 0}, TrackingKeyframe{3, 0.3, 0.5, 0.4, 0.2, 0}};
    // Only the foreground has a proxy, so the maps cover both a path with an entry and paths
    // without one.
    m.proxyFor = [](const QString& path) -> std::optional<StudioProxyEntry> {
        if (path == QStringLiteral("/media/fg.mp4"))
            return StudioProxyEntry{QStringLiteral("/proxies/fg_540.mp4"), 90};
        return std::nullopt;
    };
    return m;
}

// The stored map (rewritten from `actual` when TARNWICK_UPDATE_GOLDEN is set).
Json golden(const char* name, const Json& actual)
{
    QFile f(QString::fromStdString((testsupport::sourceDir() / "tests/app/studio/golden" / name).string()));
    if (qEnvironmentVariableIsSet("TARNWICK_UPDATE_GOLDEN") && f.open(QIODevice::WriteOnly))
        f.write(QByteArray::fromStdString(actual.dump(2) + "\n"));
    // After an update the file is still open for writing and could not be opened again for
    // reading. When it was never opened, close() does nothing.
    f.close();
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
    // function has to return a Json.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

TEST(StudioPreviewMaps, MapsMatchTheGoldenFiles)
{
    const StudioEditorModel m = goldenModel(true);
    const Json job = StudioPreviewMaps::jobMap(m, StudioPreviewMaps::previewCanvas(1080, 1920, 1080, 1.0), Json::array());
    const Json live = StudioPreviewMaps::liveMap(m, false);
    // Order matters to the engine's reader: compare the texts.
    EXPECT_EQ(job.dump(2), golden("studio_job_map.json", job).dump(2));
    EXPECT_EQ(live.dump(2), golden("studio_live_map.json", live).dump(2));
    // The sizes are written out here and do not come from the stored files, so adding or losing a
    // field fails this test even after the golden files have been rewritten.
    EXPECT_EQ(job["videoInputs"][0]["studio"].size(), 37u);
    EXPECT_EQ(live.size(), 33u);
    // Clip mode never keys in the engine, whatever the key says; the plain studio does.
    EXPECT_FALSE(job["videoInputs"][0]["studio"]["chromaEnabled"].get<bool>());
    EXPECT_FALSE(live["chromaEnabled"].get<bool>());
    EXPECT_TRUE(StudioPreviewMaps::liveMap(goldenModel(false), false)["chromaEnabled"].get<bool>());
}

TEST(StudioPreviewMaps, CanvasBoxAndDuration)
{
    // The expected sizes keep the 9:16 shape to within a pixel and have even sides: 474 * 9 / 16
    // is 266.6 and gives 266, 950 * 9 / 16 is 534.4 and gives 534.
    EXPECT_EQ(StudioPreviewMaps::previewCanvas(1080, 1920, 1080, 1.0), QSize(266, 474));
    EXPECT_EQ(StudioPreviewMaps::previewCanvas(1080, 1920, 1080, 2.0), QSize(534, 950));
    EXPECT_EQ(StudioPreviewMaps::previewCanvas(640, 360, 1080, 1.0), QSize(640, 360)); // already small
    EXPECT_EQ(StudioPreviewMaps::previewCanvas(640, 360, 50, 1.0), QSize(640, 360));   // 22 px: too small to use
    StudioEditorModel m = goldenModel(false);
    // The length is the sum of the kept parts, (2 - 0) + (6 - 4) = 4. With just 0.1 s kept, the
    // next check expects 5 in place of the kept length.
    EXPECT_DOUBLE_EQ(m.dur(), 4);
    m.data.fgSegments = {{0, 0.1}};
    EXPECT_DOUBLE_EQ(m.dur(), 5);
    m.data.fgPath.clear();
    EXPECT_TRUE(m.hasAnyLayer()); // the overlay alone still starts the preview
    // A cleared foreground is written as an empty text, so the key stays in the map.
    EXPECT_EQ(StudioPreviewMaps::studioMap(m)["fgPath"], "");
    // Keyframes at 1 s and 3 s: the average at 2 s, the ends outside.
    const auto at2 = StudioPreviewMaps::effBoxAt(m, 2);
    // Halfway between the two keys each value is the plain mean: x (0.1 + 0.3) / 2 = 0.2, y (0.1 +
    // 0.5) / 2 = 0.3, width (0.2 + 0.4) / 2 = 0.3. Before the first key and after the last one the
    // box holds still.
    EXPECT_DOUBLE_EQ(at2[0], 0.2);
    EXPECT_DOUBLE_EQ(at2[1], 0.3);
    EXPECT_DOUBLE_EQ(at2[2], 0.3);
    EXPECT_DOUBLE_EQ(StudioPreviewMaps::effBoxAt(m, 0)[0], 0.1);
    EXPECT_DOUBLE_EQ(StudioPreviewMaps::effBoxAt(m, 9)[0], 0.3);
    // Playing on pulled pictures asks 0.1 s ahead, never past the end.
    m = goldenModel(false);
    m.playing = true;
    m.scrubSec = 3.95;
    // 3.95 + 0.1 would be 4.05, so the 4 s length caps it. Passing true asks for no lead and gives
    // the playhead back unchanged.
    EXPECT_DOUBLE_EQ(m.engineScrub(false), 4);
    EXPECT_DOUBLE_EQ(m.engineScrub(true), 3.95);
}

// The timeline draws its ruler again only when one of the ruler's values (or its size)
// changed; other paints copy the picture it keeps.
TEST(StudioTimeline, TheRulerIsDrawnAgainOnlyWhenItChanges)
{
    StudioEditorController c(goldenModel(false));
    StudioTimelineView view(c);
    view.resize(800, 300);
    // render() paints the whole widget at once, and the returned count runs over the view's life.
    // Two equal answers in a row mean the second paint reused the kept picture.
    const auto paint = [&view] {
        QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&img);
        return view.rulerDraws();
    };
    EXPECT_EQ(paint(), 1);
    EXPECT_EQ(paint(), 1);
    // The model is written directly and nobody tells the view, so the paint itself has to notice
    // that a ruler value differs from the one it last drew with.
    c.model().scrubSec = 2.0;
    EXPECT_EQ(paint(), 2);
    EXPECT_EQ(paint(), 2);
    c.model().pxPerSec = 120;
    EXPECT_EQ(paint(), 3);
    view.resize(900, 300); // the playhead moves to 0.4 of the new width
    EXPECT_EQ(paint(), 4);
}

// Holds the first start unanswered, asks three more times, then lets it go. The three requests
// must merge: two starts in all, not four.
TEST_F(RecordingForge, RestartsDuringAStartMakeOneMorePass)
{
    StudioEditorController c(goldenModel(false));
    c.preview().setSleep(instantWait);
    holdStarts = true;
    c.preview().requestStart();
    ASSERT_TRUE(waitUntil([&] { return count("startPreview") == 1; }, 5000));
    for (int i = 0; i < 3; ++i)
        c.preview().requestStart();
    // Cleared before the reply goes out, because the reply sets off the second pass, whose start
    // must be answered at once for starting() to become false.
    holdStarts = false;
    answerHeld();
    ASSERT_TRUE(waitUntil([&] { return !c.preview().starting(); }, 5000));
    EXPECT_EQ(count("startPreview"), 2);
    EXPECT_EQ(count("stopPreview"), 2); // each pass stops the engine first
    EXPECT_FALSE(c.preview().loading());
    EXPECT_GE(count("updateStudioPreview"), 2); // at once, and when the engine runs
}

TEST_F(RecordingForge, PulledPicturesShortOnesIgnored)
{
    StudioEditorController c(goldenModel(false));
    c.preview().setSleep(instantWait);
    frame = picture(4, 2, 1); // one byte short
    c.preview().requestStart();
    // Waiting for a third request shows that the bridge goes on pulling after short pictures. The
    // null frame below then means they were dropped, not that none had been asked for.
    ASSERT_TRUE(waitUntil([&] { return count("cppGetPreviewFrame") >= 3; }, 5000));
    EXPECT_TRUE(c.preview().frame().isNull());
    frame = picture(4, 2, 0);
    ASSERT_TRUE(waitUntil([&] { return !c.preview().frame().isNull(); }, 5000));
    EXPECT_EQ(c.preview().frame().size(), QSize(4, 2));
    EXPECT_EQ(c.preview().frame().format(), QImage::Format_RGBA8888);
    // A header alone, 8 bytes for a 0 x 0 picture, has the length it promises and must still
    // decode to no picture.
    EXPECT_TRUE(StudioPreviewBridge::decodePulled(picture(0, 0, 0)).isNull());
}

// Disposes the controller while its start is unanswered and checks both sides of the late reply:
// the stop goes out without waiting for it, and its arrival starts or updates nothing. The
// controller is on the heap so that it outlives dispose() until the reply has been handled.
TEST_F(RecordingForge, DisposeDuringAPendingStartStopsAfterIt)
{
    auto c = std::make_unique<StudioEditorController>(goldenModel(false));
    holdStarts = true;
    c->preview().requestStart();
    ASSERT_TRUE(waitUntil([&] { return count("startPreview") == 1; }, 5000));
    c->dispose();
    ASSERT_TRUE(waitUntil([&] { return calls.back() == "stopPreview"; }, 5000));
    // The search begins at the start because a pass also sends "stopPreview" before it starts the
    // engine, and that earlier stop would satisfy a search of the whole list.
    const auto start = std::find(calls.begin(), calls.end(), "startPreview");
    EXPECT_NE(std::find(start, calls.end(), "stopPreview"), calls.end());
    answerHeld();
    testsupport::spin(100);
    EXPECT_EQ(count("startPreview"), 1);
    EXPECT_EQ(count("updateStudioPreview"), 0); // nothing after dispose
    c.reset();
}

TEST_F(RecordingForge, DeferredStartRunsAfterTheFirstPaintOnlyForALayer)
{
    testsupport::run(SettingsService::setZeroCopyGpu(true));
    StudioEditorScreen::Request r;
    r.data = goldenModel(false).data;
    {
        // Closed before its first frame: the engine never starts, and is still told to stop.
        StudioEditorScreen s(r);
        s.resize(900, 800);
        s.show();
        // Closed before the event loop has turned, so the deferred start has had no first paint to
        // follow. The 200 ms spin further down gives a late start the time to show itself.
        s.close();
        ASSERT_TRUE(waitUntil([&] { return count("stopPreview") >= 1; }, 5000));
        testsupport::spin(200);
        EXPECT_EQ(count("startPreview"), 0);
    }
    {
        StudioEditorScreen::Request none;
        StudioEditorScreen s(none);
        s.resize(900, 800);
        s.show();
        ASSERT_TRUE(waitUntil([&] { return s.startupFinished(); }, 5000));
        EXPECT_EQ(count("startPreview"), 0) << "no layer: no preview";
    }
    StudioEditorScreen s(r);
    s.resize(900, 800);
    s.show();
    ASSERT_TRUE(waitUntil([&] { return s.startupFinished(); }, 10000));
    // The count runs over the whole test. Exactly one here also confirms that neither of the two
    // earlier screens started the engine.
    ASSERT_EQ(count("startPreview"), 1);
    EXPECT_EQ(args["startPreview"].back()["studioZeroCopy"], true) << "read from the settings before the start";
}

TEST_F(RecordingForge, ProxyVideosButtonOpensTheManagerThenRestartsThePreview)
{
    int opened = 0;
    // Replaces the manager window with a task that finishes at once, so `opened` can be checked
    // right after the click. The restart is waited for separately, since it travels over the
    // channel.
    StudioProxyManager::setOpener([&](QWidget*) -> QCoro::Task<void> {
        ++opened;
        co_return;
    });
    StudioEditorScreen::Request r;
    r.data = goldenModel(false).data;
    TemplateStudioScreen s(r.data, 1280, 720);
    s.resize(1200, 800);
    s.show();
    // Both conditions matter: the first start must already be counted, so that the second one can
    // be put down to the button.
    ASSERT_TRUE(waitUntil([&] { return s.startupFinished() && count("startPreview") == 1; }, 10000));
    QToolButton* proxies = s.findChild<QToolButton*>("studioProxies");
    ASSERT_TRUE(proxies && proxies->isEnabled());
    proxies->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(waitUntil([&] { return count("startPreview") == 2; }, 5000));
    StudioProxyManager::setOpener({});
}

TEST_F(RecordingForge, HandOverWithAFailingKeyerAndARefusedRender)
{
    const QString still = home.path("still.png");
    QImage green(64, 36, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(still));
    StudioData d;
    d.fgPath = still;
    d.fgIsImage = true;
    d.chroma.enabled = true;
    {
        TemplateStudioScreen s(d, 640, 360);
        s.resize(1200, 800);
        s.show();
        ASSERT_TRUE(waitUntil([&] { return s.startupFinished(); }, 10000));
        // Pressed twice at once: one hand-over, one entry.
        auto first = s.useInLive();
        auto second = s.useInLive();
        ASSERT_TRUE(waitUntil([&] { return s.isDone(); }, 20000));
        ASSERT_TRUE(s.result());
        EXPECT_FALSE(s.result()->keyedPng) << "the keyer answered nothing: no keyed picture";
        EXPECT_TRUE(s.result()->thumb) << "the hand-over went on";
        EXPECT_EQ(count("processChromaFrame"), 1);
        EXPECT_TRUE(LiveFrameStore::isStoredFrame(s.result()->fgPath));
        EXPECT_EQ(QDir(LiveFrameStore::folder()).entryList({"*_meta.json"}, QDir::Files).size(), 1);
    }
    // A clip that cannot be rendered: the message, the studio open, nothing handed over.
    const QString broken = home.path("broken.mp4");
    QFile bad(broken);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file exists but its bytes are no video, so the failure comes from reading the clip and
    // not from a missing path.
    bad.write(QByteArray(4096, 'x'));
    bad.close();
    StudioData cut;
    cut.fgPath = broken;
    cut.fgDurationSec = 4;
    cut.fgSegments = {{0, 1}, {2, 3}};
    TemplateStudioScreen s(cut, 640, 360);
    s.resize(1200, 800);
    s.show();
    ASSERT_TRUE(waitUntil([&] { return s.startupFinished(); }, 10000));
    auto use = s.useInLive();
    // Waits for the task itself, because after a refusal the screen stays open and isDone() would
    // never turn true.
    ASSERT_TRUE(waitUntil([&] { return use.isReady(); }, 30000));
    EXPECT_FALSE(s.isDone());
    EXPECT_FALSE(s.controller().model().busy);
    Notice* notice = Notice::current(&s);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "Could not prepare the frame. Please try again.");
}

TEST_F(RecordingForge, AnUnansweredGrabStillEndsTheBusyOverlay)
{
    answerGrab = false;
    // The engine has five seconds to answer (a loaded one answers late, and still gives
    // its picture), then the save goes on without one; here a shorter limit shows that.
    EXPECT_EQ(StudioThumbs::kEngineTimeoutMs, 5000);
    EXPECT_EQ(StudioThumbs::engineTimeoutMs(), StudioThumbs::kEngineTimeoutMs);
    constexpr int kLimitMs = 1000;
    StudioThumbs::setEngineTimeoutForTesting(kLimitMs);
    StudioEditorScreen::Request r;
    r.data = goldenModel(false).data;
    r.canvasWidth = 640;
    r.canvasHeight = 360;
    StudioEditorScreen s(r);
    s.resize(900, 800);
    s.show();
    QElapsedTimer saved;
    saved.start();
    auto saving = s.save();
    // The overlay has to be seen on screen first; otherwise finding it hidden at the end would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return s.busyOverlay()->isVisible(); }, 10000));
    testsupport::saveShot(&s, "studio_busy_overlay");
    // The limit is a coarse timer, which may fire up to 5 % early.
    ASSERT_TRUE(waitUntil([&] { return s.isDone(); }, 12000));
    // 94 % of 1000 ms is 940, a little under the 950 ms at which a coarse timer may fire earliest.
    // The clock was started before save(), so it cannot read less than the wait itself.
    EXPECT_GE(saved.elapsed(), kLimitMs * 94 / 100) << "the save gave up on the engine before its limit";
    EXPECT_FALSE(s.busyOverlay()->isVisible());
    ASSERT_TRUE(s.result());
    EXPECT_FALSE(s.result()->thumbBytes); // no picture, as for any failed grab
}

TEST_F(RecordingForge, ShortcutsAndSaveWaitWhileBusy)
{
    StudioEditorScreen::Request r;
    r.data = goldenModel(false).data;
    StudioEditorScreen s(r);
    s.show();
    // Set by hand in place of a running save, so the Delete shortcut and save() below both meet a
    // busy screen without any timing involved.
    s.controller().model().busy = true;
    s.controller().model().scrubSec = 0.5;
    const size_t parts = s.controller().model().data.fgSegments.size();
    // Emitting activated() runs the shortcut's handler directly, so the test does not depend on
    // the window having keyboard focus.
    for (QShortcut* key : s.findChildren<QShortcut*>())
        if (key->key() == QKeySequence(Qt::Key_Delete))
            emit key->activated();
    auto saving = s.save();
    EXPECT_EQ(s.controller().model().data.fgSegments.size(), parts);
    EXPECT_FALSE(s.isDone());
    // Busy is cleared first so that the next refusal can only come from the missing foreground.
    // That refusal must also leave busy off, or the screen would stay locked.
    s.controller().model().busy = false;
    // With no foreground Save refuses and the screen stays open.
    s.controller().model().data.fgPath.clear();
    auto refused = s.save();
    EXPECT_FALSE(s.isDone());
    EXPECT_FALSE(s.controller().model().busy);
}

TEST_F(RecordingForge, ChromaSheetSwatchPicksAndATapOutsideCloses)
{
    StudioEditorScreen::Request r;
    r.data = goldenModel(false).data;
    StudioEditorScreen s(r);
    s.resize(900, 800);
    s.show();
    s.openChromaSheet();
    ChromaSheet* sheet = s.chromaSheet();
    ASSERT_NE(sheet, nullptr);
    int picks = 0;
    sheet->onPick = [&picks] { ++picks; };
    testsupport::clickOn(sheet->swatch());
    EXPECT_EQ(picks, 1);

    // A tap on the screen above the sheet closes it like its close button, matte off.
    sheet->matteSwitch()->setChecked(true);
    ASSERT_TRUE(s.controller().model().data.chroma.chromaMattePreview);
    // Halfway along the sheet and 60 px above its top edge. The click goes to the window, not to a
    // chosen widget, so Qt finds the target under the point as it does for a real tap.
    const QPoint above = sheet->geometry().topLeft() + QPoint(sheet->width() / 2, -60);
    QTest::mouseClick(s.windowHandle(), Qt::LeftButton, Qt::NoModifier, s.mapTo(s.window(), above));
    EXPECT_EQ(s.chromaSheet(), nullptr);
    EXPECT_FALSE(s.controller().model().data.chroma.chromaMattePreview);
    EXPECT_EQ(picks, 1);
}

TEST_F(RecordingForge, PlaybackOnTheEngineClockAndBack)
{
    StudioEditorController c(goldenModel(false));
    c.preview().setSleep(instantWait);
    // Keeps the clock from reporting the fixture's usual 0.5, which could move the playhead before
    // the test sets a time of its own.
    previewTime = -1;
    c.preview().requestStart();
    ASSERT_TRUE(waitUntil([&] { return c.model().previewReady && !c.preview().starting(); }, 5000));
    c.model().scrubSec = 0;
    auto playing = c.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return count("startPreview") == 2; }, 5000));
    // A reference into args, where the next start appends and may move the stored entries. Read it
    // before the third start, as the checks below do; after that the test looks up back() again.
    const Json& job = args["startPreview"].back();
    EXPECT_EQ(job["previewFps"], 60);
    EXPECT_EQ(job["studioLive"], false);
    EXPECT_EQ(job["previewStartSec"], 0.0);
    ASSERT_EQ(job["audioSources"].size(), 2u); // [0,2] and [4,6] played from 0
    // The second part is heard 2 s into playback, after the first part's 2 s, and is read from 4 s
    // in the source file.
    EXPECT_EQ(job["audioSources"][1]["startOffsetSec"], 2.0);
    EXPECT_EQ(job["audioSources"][1]["trimStartSec"], 4.0);
    EXPECT_TRUE(c.model().playing);
    previewTime = 1.5; // the engine clock moves the playhead
    ASSERT_TRUE(waitUntil([&] { return c.model().scrubSec == 1.5; }, 5000));
    // 4 - 3.98 = 0.02, inside the 0.03 s margin, so playback ends by itself and the engine is
    // started a third time with live settings and no audio.
    previewTime = 3.98; // within 0.03 s of the end: back to live adjustment
    ASSERT_TRUE(waitUntil([&] { return !c.model().playing && count("startPreview") == 3; }, 5000));
    EXPECT_EQ(args["startPreview"].back()["studioLive"], true);
    EXPECT_TRUE(args["startPreview"].back()["audioSources"].empty());
}

TEST_F(RecordingForge, AStillPlaysOnTheWallClockWithoutARestart)
{
    StudioEditorModel m = goldenModel(false);
    m.data.fgPath = QStringLiteral("/media/still.png");
    m.data.fgIsImage = true;
    m.data.fgDurationSec = 3;
    m.data.fgSegments = {};
    StudioEditorController c(m);
    c.preview().setSleep(instantWait);
    c.preview().requestStart();
    ASSERT_TRUE(waitUntil([&] { return c.model().previewReady && !c.preview().starting(); }, 5000));
    // Taken once the first start has settled, so the later checks measure what playing adds: more
    // pushes of the playhead but no start, and then one start when play is switched off.
    const int starts = count("startPreview");
    const size_t pushes = args["updateStudioPreview"].size();
    c.model().scrubSec = 0;
    auto playing = c.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return c.model().scrubSec > 0.2; }, 5000));
    EXPECT_EQ(count("startPreview"), starts);
    ASSERT_GT(args["updateStudioPreview"].size(), pushes);
    EXPECT_GT(args["updateStudioPreview"].back()["scrubSec"].get<double>(), 0.0);
    auto stopping = c.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !c.model().playing && count("startPreview") == starts + 1; }, 5000));
}

TEST_F(RecordingForge, TheOpenerShowsTheRealEditor)
{
    // Clears any replacement opener, so that open() builds the real screen.
    StudioEditorScreen::setOpener({});
    StudioEditorScreen::Request r;
    r.data = goldenModel(false).data;
    r.logoMode = true;
    r.canvasWidth = 500;
    r.canvasHeight = 500;
    // The outer optional tells whether open() has finished, the inner one whether it gave a
    // composite. Closing without a result must fill the outer and leave the inner empty.
    std::optional<std::optional<StudioData>> answer;
    // The lambda is kept in a named variable because the coroutine reaches its captures through
    // the lambda object, which must live until the task ends.
    auto openingBody = [&]() -> QCoro::Task<void> {
        auto task = StudioEditorScreen::open(nullptr, r);
        answer = co_await task;
    };
    auto opening = openingBody();
    StudioEditorScreen* shown = nullptr;
    // open() hands back a task and not the screen, so the test looks for the visible editor among
    // the application's top-level windows.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<StudioEditorScreen*>(w); s && s->isVisible())
                shown = s;
        return shown != nullptr;
    }, 5000));
    EXPECT_EQ(shown->windowTitle(), "Logo");
    ASSERT_TRUE(waitUntil([&] { return count("startPreview") >= 1; }, 5000)); // on the export channel
    shown->closeWithoutResult();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(*answer); // closed: no composite
    // The filmstrip's frame requests may still finish; the preview's last word is the stop.
    ASSERT_TRUE(waitUntil([&] {
        // Walks back from the newest call and skips names that begin with "extractFrame";
        // rfind(text, 0) can match at position 0 only, which makes it a prefix test.
        const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) { return c.rfind("extractFrame", 0) != 0; });
        return last != calls.rend() && *last == "stopPreview";
    }, 5000));
}

// The app bar's text button ("Save", or "Use in live" for a frame) is read on the bar
// itself in both appearances: the theme's filled-button colour must not show through.
TEST_F(RecordingForge, TheAppBarTextButtonReadsOnTheBar)
{
    // The theme is shared by the whole process, so the current one is kept here and applied again
    // after the loops.
    const ThemeData before = AppTheme::current();
    for (bool dark : {false, true}) {
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        for (bool frame : {false, true}) {
            StudioEditorScreen::Request r;
            r.data = goldenModel(false).data;
            r.logoMode = frame;
            r.frameMode = frame;
            StudioEditorScreen s(r);
            s.resize(900, 700);
            s.show();
            auto* action = s.findChild<QPushButton*>(QStringLiteral("studioAction"));
            ASSERT_TRUE(action);
            const QString label = action->text() + (dark ? " dark" : " light");
            const QImage bar = s.findChild<QWidget*>(QStringLiteral("studioAppBar"))->grab().toImage();
            // Two pixels in from the button's left edge at half height, beside the label, so the
            // sample is the button's background. It must equal the bar's own colour, sampled near
            // the bar's left edge.
            const QPoint inButton = action->geometry().topLeft() + QPoint(2, action->height() / 2);
            EXPECT_EQ(bar.pixelColor(inButton).name().toStdString(),
                      bar.pixelColor(2, bar.height() / 2).name().toStdString())
                << label.toStdString();
            EXPECT_EQ(testsupport::readingFaultsOf(action).toStdString(), "") << label.toStdString();
        }
    }
    AppTheme::apply(before);
}

} // namespace
