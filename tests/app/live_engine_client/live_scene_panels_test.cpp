// The scene panels of the live studio on a studio opened with the fake engines: the frame
// and layout results read through the "liveCustomFrame" page (scene fields and the saved
// book), the scene thumbnail fetch and which old thumbnails are deleted, the per-scene
// graphics switches against their masters, the blank frame store sync, where a preset
// audio row leads, the short texts of the tiles, and (on a virtual X server) the Scenes
// dock, the scene inspector, the sources header and the sheet parts as a user sees them.
#include <QAbstractButton>
#include <QBuffer>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/frames/live_frames_list_screen.h"
#include "app/screens/live_studio/frames/layout_maker_tile.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/screens/live_studio/frames/scene_frames.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/scenes/capture_source_panel.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/scenes/desk_sheets.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include <qcoro/qcorotask.h>
#include "app/screens/live_studio/scenes/guests_panel.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/scenes/scene_inspector.h"
#include "app/screens/live_studio/scenes/scene_panels.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/scenes/scene_tile.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/screens/live_studio/scenes/scenes_panel.h"
#include "app/screens/live_studio/scenes/sources_view.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/live/blank_frame_store.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "app/widgets/navigator.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/test_files.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using PanelAnswer = testsupport::FakeLiveChannel::Answer;

namespace {

// Builds the stored text of a scene book. Both layouts start with scene 0 active, and upright has
// one scene whatever the count, so 0 gives an empty landscape book.
QString panelsBook(int landscapeScenes)
{
    SceneBook book;
    std::vector<LiveScene> list;
    const char* names[] = {"Studio", "Street", "Weather", "Interview with the mayor", "Sports", "Late news"};
    for (int i = 0; i < landscapeScenes; ++i) {
        // The names repeat after six, so scene 6 is "Studio" again; the ids s0, s1 and so on stay
        // unique.
        LiveScene s(QStringLiteral("s%1").arg(i), QString::fromLatin1(names[i % 6]));
        // Scenes alternate, with a camera on even numbers and a picture on odd ones. The custom
        // frame test counts on the camera in the first box of scene 0.
        if (i % 2 == 0)
            s.windows[0] = LiveSource(LiveSourceType::camera);
        else
            s.windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/p%1.png").arg(i));
        list.push_back(s);
    }
    book.landscape = LiveScenes(list, 0);
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
    return book.encode();
}

// Malformed text makes the parser throw, which fails the test at that spot.
Json parsed(const char* text)
{
    return Json::parse(text);
}

// Opens a real studio screen on the fake engines. Nothing is opened in SetUp: each test calls
// open() itself, after it has prepared its hooks and scripted answers.
class LiveScenePanels : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        // The service keeps its layers and the preset gate in static state, so what an earlier
        // test left there has to be cleared first.
        LiveStreamService::forgetLayers();
        LiveStreamService::presetGate = nullptr;
        fake.clear();
        fake.script("startPreview", {PanelAnswer::of(7)});
    }
    void TearDown() override
    {
        // Takes the navigator down while the fakes of the base fixture still exist. After this the
        // plain screen pointer must not be used.
        nav.reset();
        LiveStreamService::presetGate = nullptr;
    }

    // Stores a project with the given number of scenes, pushes a studio for it and returns once
    // the desk is usable. The hooks are moved into the screen, so a test that wants to watch them
    // keeps its own shared data.
    LiveStreamScreen& open(StudioHooks hooks = {}, int scenes = 3)
    {
        // The screen is given just the id, so the project must be stored before it is built.
        project = run(LiveProjectService::create(QStringLiteral("Evening show"), panelsBook(scenes)));
        nav = std::make_unique<Navigator>();
        nav->resize(1280, 800);
        screen = new LiveStreamScreen(project.id, nullptr, std::move(hooks));
        nav->push(screen);
        // Opening runs on the event loop. Both the project and the desk's preferences must be in,
        // and then the first build done, before a test may look for widgets.
        EXPECT_TRUE(waitUntil([&] { return screen->opened() && screen->desk()->prefsLoaded(); }));
        EXPECT_TRUE(waitUntil([&] { return screen->desk()->builds() > 0; }));
        return *screen;
    }
    LiveStudioState& state() { return screen->state(); }
    ScenePanels& panels() { return *ScenePanels::of(*screen); }
    // A reference into the scene list of the current layout: writes through it change the studio
    // directly, and adding or removing scenes can make it invalid. The index is not checked.
    LiveScene& scene(int i) { return state().scenes().scenes[std::size_t(i)]; }
    // The scene as the project's stored book holds it.
    // Waits for the queued write of the book last saved.
    LiveScene storedScene(int i)
    {
        // Saving is queued, so the project is loaded again and again until its text equals the
        // studio's own bookText. It is then decoded from that text, which shows that a field
        // survives saving and not just that it was set. at() throws if the scene is not there.
        std::optional<LiveProject> stored;
        EXPECT_TRUE(waitUntil([&] {
            stored = run(LiveProjectService::load(project.id));
            return stored && stored->scenes == state().bookText;
        }));
        const SceneBook::Decoded book = SceneBook::decode(stored ? stored->scenes : QString());
        return book.book.landscape.scenes.at(std::size_t(i));
    }
    QString thumbFolder() { return AppDirs::filesSubDirSync(QString::fromLatin1(SceneFrames::kThumbFolder)); }
    // Waits for a build that comes after the request. The count is read after requestBuild(),
    // which works because the build itself runs later from the event loop.
    void settle()
    {
        screen->desk()->requestBuild();
        const int before = screen->desk()->builds();
        EXPECT_TRUE(waitUntil([&] { return screen->desk()->builds() > before; }));
    }

    LiveProject project;
    std::unique_ptr<Navigator> nav;
    // Set by open() and null before it. The pages live with the navigator, so this is only a
    // shortcut to the studio.
    LiveStreamScreen* screen = nullptr;
};

} // namespace

TEST(LiveSceneWords, ClockAndShortNames)
{
    // Minutes run on past the hour, so 3600 seconds read 60:00, and seconds have two digits.
    const std::vector<std::pair<int, const char*>> clocks = {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {125, "2:05"}, {3600, "60:00"}};
    for (const auto& [seconds, text] : clocks)
        EXPECT_EQ(SceneWords::clock(seconds), QString::fromLatin1(text)) << seconds;
    // Up to 18 characters stay whole. Longer names are cut to 18, lose the spaces at the cut and
    // get an ellipsis: "Nineteen chars long" keeps "Nineteen chars lon", while "Fourteen chars
    // tail" loses all four spaces and ends up with 14.
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("Eighteen chars ok!"), QStringLiteral("Eighteen chars ok!")},
        {QStringLiteral("Nineteen chars long"), QStringLiteral("Nineteen chars lon…")},
        // The 18th character is a space: it goes with the cut.
        {QStringLiteral("Seventeen chars a rest"), QStringLiteral("Seventeen chars a…")},
        {QStringLiteral("Fourteen chars    tail"), QStringLiteral("Fourteen chars…")},
        // Eighteen characters in nineteen UTF-16 units: the cut never halves the last one.
        {QStringLiteral("Seventeen chars a\U0001F4FA"), QStringLiteral("Seventeen chars a\U0001F4FA")},
        {QStringLiteral("Seventeen chars a\U0001F4FA tail"), QStringLiteral("Seventeen chars a\U0001F4FA\u2026")},
    };
    for (const auto& [name, shown] : names)
        EXPECT_EQ(SceneWords::shortName(name), shown) << name.toStdString();
}

TEST(LiveSceneWords, ImageAspectIsOneForWhatCannotBeRead)
{
    QTemporaryDir dir;
    const QString tall = dir.filePath(QStringLiteral("tall.png"));
    // The aspect is height over width, so 40 by 100 gives 2.5. A square or a wide picture would
    // not show a swap as clearly.
    ASSERT_TRUE(QImage(40, 100, QImage::Format_RGB32).save(tall));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    EXPECT_DOUBLE_EQ(run(SceneWords::imageAspect(tall)), 2.5);
    EXPECT_DOUBLE_EQ(run(SceneWords::imageAspect(broken)), 1.0);
    EXPECT_DOUBLE_EQ(run(SceneWords::imageAspect(dir.filePath(QStringLiteral("missing.png")))), 1.0);
}

TEST(LiveSceneAudioRoutes, EachPresetKeyLeadsToItsPanelOrToFillingItsSlot)
{
    using Route = SceneAudio::Route;
    // Builds the test for "is this slot filled" from a list. The list is captured by value,
    // because the returned function outlives the parameter.
    auto filledOnly = [](QStringList keys) { return [keys](const QString& k) { return keys.contains(k); }; };
    const auto full = filledOnly({"mic3", "audio2"});
    struct Case {
        const char* key;
        Route route;
    };
    // The three fields of a route are a panel, a sound row and a slot to fill, at most one of them
    // set here. Filled mic3 and audio2 lead to their rows, "mic2:1" and "file:1". The empty mic2
    // and mic4 lead to "gfx", while the empty audio1 and audio3 name themselves as the slot to
    // fill. mic1 needs no filling, and the unknown mic5 leads nowhere.
    const std::vector<Case> cases = {
        {"calls", Route{QStringLiteral("guests"), std::nullopt, std::nullopt}},
        {"mic1", Route{std::nullopt, QStringLiteral("mic"), std::nullopt}},
        {"mic2", Route{QStringLiteral("gfx"), std::nullopt, std::nullopt}},
        {"mic3", Route{std::nullopt, QStringLiteral("mic2:1"), std::nullopt}},
        {"mic4", Route{QStringLiteral("gfx"), std::nullopt, std::nullopt}},
        {"audio1", Route{std::nullopt, std::nullopt, QStringLiteral("audio1")}},
        {"audio2", Route{std::nullopt, QStringLiteral("file:1"), std::nullopt}},
        {"audio3", Route{std::nullopt, std::nullopt, QStringLiteral("audio3")}},
        {"mic5", Route{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneAudio::presetRoute(QString::fromLatin1(c.key), full), c.route) << c.key;
}

TEST_F(LiveScenePanels, CustomFrameResultsAreReadOntoTheStageSceneAndSaved)
{
    testsupport::FakeBackend backend;
    ASSERT_TRUE(backend.start());
    // The picture is made in memory so that the downloaded file can be compared with it byte for
    // byte.
    const std::string png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(16, 9, QImage::Format_RGB32).save(&buffer, "PNG");
        return bytes.toStdString();
    }();
    backend.on("GET", "/thumb.png", testsupport::FakeResponse::bytes(png, "image/png"));
    backend.on("GET", "/gone.png", testsupport::FakeResponse::text("no", 404));
    open();
    // Outside studio mode the edited scene is the one on program, so the results land on scene 0.
    state().desk.studioMode = false;
    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("shipped.jpg"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(shipped));
    const std::string base = backend.baseUrl();

    // Each check runs twice, on the live scene and on the one read back from the stored book, so a
    // field that is set but not saved fails too.
    struct Case {
        std::string name;
        Json result;
        std::function<void(const LiveScene&)> check;
    };
    // The rows run on one studio, and part of what a scene holds carries over. This is used on
    // purpose: the missing thumbPath comes after a valid one and the 404 after a good download, so
    // both show that the earlier thumbnail is not kept with a new frame.
    const std::vector<Case> cases = {
        {"blank frame with rects",
         parsed(R"({"blankId":"bf1","blankName":"Two up","keyedPng":"/x.png","editableBoxes":true,
                    "rects":[{"x":0.1,"y":0.1,"w":0.4,"h":0.5},{"x":0.5,"y":0.1,"w":0.4,"h":0.5}]})"),
         [](const LiveScene& s) {
             EXPECT_EQ(s.blankFrameId, QStringLiteral("bf1"));
             ASSERT_TRUE(s.customRects);
             ASSERT_EQ(s.customRects->size(), 2u);
             EXPECT_DOUBLE_EQ((*s.customRects)[1].x, 0.5);
             // The number of source boxes follows the number of rectangles.
             EXPECT_EQ(s.windows.size(), 2u);
             EXPECT_FALSE(s.framePath);
         }},
        {"blank frame without rects",
         parsed(R"({"blankId":"bf2","rects":[]})"),
         [](const LiveScene& s) {
             EXPECT_EQ(s.blankFrameId, QStringLiteral("bf2"));
             ASSERT_TRUE(s.customRects);
             ASSERT_EQ(s.customRects->size(), 1u);
             // With an empty list the blank frame gets one centred box, 0.6 of the picture each
             // way with 0.2 around it.
             EXPECT_EQ((*s.customRects)[0], (SceneRect{0.2, 0.2, 0.6, 0.6}));
         }},
        {"frame with path and studio",
         parsed(R"({"path":"/frames/news.mp4","srcPath":"/frames/news.fvp","studio":{"layers":[1]},
                    "editableBoxes":true,"rects":[{"x":0.05,"w":0.5},{"kind":"sticker"}],"texts":null})"),
         [](const LiveScene& s) {
             EXPECT_EQ(s.framePath, QStringLiteral("/frames/news.mp4"));
             EXPECT_EQ(s.frameSrcPath, QStringLiteral("/frames/news.fvp"));
             ASSERT_TRUE(s.frameStudio);
             EXPECT_EQ((*s.frameStudio)["layers"][0], 1);
             EXPECT_TRUE(s.boxesEditable);
             ASSERT_TRUE(s.customRects);
             ASSERT_EQ(s.customRects->size(), 2u);
             // What a rectangle leaves out takes the defaults.
             EXPECT_EQ((*s.customRects)[0], (SceneRect{0.05, 0, 0.5, 1}));
             EXPECT_EQ((*s.customRects)[1].kind, QStringLiteral("sticker"));
             // The scene's source stays in its box; the new box is empty.
             ASSERT_EQ(s.windows.size(), 2u);
             ASSERT_TRUE(s.windows[0].has_value());
             EXPECT_EQ(s.windows[0]->type, LiveSourceType::camera);
             EXPECT_FALSE(s.windows[1].has_value());
         }},
        {"studio without path but with texts",
         parsed(R"({"path":"","studio":{},"rects":[],"texts":[{"items":["Breaking"],"x":0.1,"y":0.8}]})"),
         [](const LiveScene& s) {
             // An empty path counts as no path, so the scene holds no frame file but still takes
             // the texts.
             EXPECT_FALSE(s.framePath);
             ASSERT_FALSE(s.texts.empty());
             // Texts that come with a frame are locked and stand before the scene's own.
             EXPECT_TRUE(s.texts.front().locked);
             EXPECT_EQ(s.texts.front().items, QStringList{QStringLiteral("Breaking")});
             // The locked texts of the frame before are replaced, the scene's own kept.
             EXPECT_EQ(std::count_if(s.texts.begin(), s.texts.end(), [](const LiveText& t) { return t.locked; }), 1);
             EXPECT_TRUE(std::any_of(s.texts.begin(), s.texts.end(), [](const LiveText& t) { return t.id == "own"; }));
         }},
        {"thumbPath naming a file",
         Json{{"path", "/frames/a.mp4"}, {"studio", Json::object()}, {"thumbPath", shipped.toStdString()}},
         [shipped](const LiveScene& s) { EXPECT_EQ(s.thumbPath, shipped); }},
        {"thumbPath missing",
         Json{{"path", "/frames/a.mp4"}, {"studio", Json::object()}, {"thumbPath", "/nowhere/t.jpg"}},
         [](const LiveScene& s) { EXPECT_FALSE(s.thumbPath); }},
        {"thumbUrl over http",
         Json{{"path", "/frames/a.mp4"}, {"studio", Json::object()}, {"thumbUrl", base + "/thumb.png"}},
         [this, png](const LiveScene& s) {
             ASSERT_TRUE(s.thumbPath);
             // The download must lie in the app's own thumbnail folder, because that is what later
             // allows it to be deleted when it is replaced.
             EXPECT_TRUE(SceneFrames::ownedThumb(*s.thumbPath, thumbFolder()));
             QFile f(*s.thumbPath);
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             EXPECT_EQ(f.readAll().toStdString(), png);
         }},
        {"thumbUrl answering 404",
         Json{{"path", "/frames/a.mp4"}, {"studio", Json::object()}, {"thumbUrl", base + "/gone.png"}},
         [](const LiveScene& s) { EXPECT_FALSE(s.thumbPath); }},
        {"thumbUrl of a file",
         Json{{"path", "/frames/a.mp4"}, {"studio", Json::object()}, {"thumbUrl", "file://" + shipped.toStdString()}},
         [](const LiveScene& s) { EXPECT_FALSE(s.thumbPath); }},
        {"thumbUrl of a script",
         Json{{"path", "/frames/a.mp4"}, {"studio", Json::object()}, {"thumbUrl", "javascript:alert(1)"}},
         [](const LiveScene& s) { EXPECT_FALSE(s.thumbPath); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with one locked text from an older frame and one of the scene's own,
        // so a check can see the first replaced and the second kept.
        LiveText own(QStringLiteral("own"), {QStringLiteral("Mine")}, QStringLiteral("none"));
        LiveText oldLocked(QStringLiteral("old"), {QStringLiteral("Old frame")}, QStringLiteral("none"));
        oldLocked.locked = true;
        scene(0).texts = {oldLocked, own};
        // Cleared so that a blank frame id found afterwards comes from this row.
        scene(0).blankFrameId.reset();
        // Counted per round, because the backend keeps the requests of the earlier rows.
        const std::size_t requestsBefore = backend.requests().size();
        bool done = false;
        // The lambda has a name for a reason: a coroutine reads its captures through the lambda
        // object, so a temporary one would be gone after the first suspension. The returned task
        // is held until the page has been answered.
        auto runningBody = [&]() -> QCoro::Task<void> {
            co_await panels().frames().addCustomFrame();
            done = true;
        };
        auto running = runningBody();
        // The page is pushed from the event loop, not within the call, so it has to be waited for.
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveFramesListScreen*>(nav->currentPage()) != nullptr; }));
        auto* page = qobject_cast<LiveFramesListScreen*>(nav->currentPage());
        EXPECT_EQ(Navigator::routeNameOf(page), QStringLiteral("liveCustomFrame"));
        EXPECT_EQ(page->canvasSize(), QStringLiteral("1280x720"));
        // Stands in for the user's choice on the page: the result goes back to the waiting
        // addCustomFrame(), which then applies it.
        page->finish(c.result);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        c.check(scene(0));
        c.check(storedScene(0));
        // The case name decides here: rows with "file" or "script" in their name must cause no
        // request. Renaming such a row would silently switch this check off.
        if (c.name.find("file") != std::string::npos || c.name.find("script") != std::string::npos) {
            EXPECT_EQ(backend.requests().size(), requestsBefore) << "nothing is fetched";
        }
    }
    // Closing the page with nothing leaves the scene as it is. The last frame's texts are
    // rendered (and fitted to their boxes) first: a render still on its way under load
    // changed the scene after it was read.
    if (auto* boxes = screen->findChild<LiveTextBoxes*>())
        waitUntil([&] { return boxes->renderer()->idle(); }, 10000);
    // The whole scene is compared as text, so a change in any stored field would show.
    const std::string before = scene(0).toJson().dump();
    bool done = false;
    auto runningBody = [&]() -> QCoro::Task<void> {
        co_await panels().frames().addCustomFrame();
        done = true;
    };
    auto running = runningBody();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveFramesListScreen*>(nav->currentPage()) != nullptr; }));
    // An empty result is what the page gives when it is closed without a choice.
    qobject_cast<LiveFramesListScreen*>(nav->currentPage())->finish(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(scene(0).toJson().dump(), before);
}

namespace {

// The box of the program's empty window as the preview outside studio mode draws it, in
// parts of the preview; none when no preview shows one.
std::optional<QRectF> panelsDrawnBox(LiveStreamScreen& screen)
{
    // The surface declares no meta-object of its own: it is told apart by its type.
    for (QWidget* widget : screen.findChildren<QWidget*>()) {
        auto* surface = dynamic_cast<PcPreviewSurface*>(widget);
        if (!surface)
            continue;
        // Hidden surfaces and overlays without a width are passed over. They show nothing, and the
        // width is a divisor below.
        PcOverlay* overlay = surface->overlay();
        if (!overlay || !surface->isVisible() || overlay->width() <= 0)
            continue;
        for (const PcOverlayItem& item : overlay->items()) {
            if (item.key != QLatin1String("box0"))
                continue;
            // The border is drawn 2 pixels inside the box.
            const QRectF r = item.rect.adjusted(-2, -2, 2, 2);
            // Looks at the real pixels and not just at the item list. The sample lies 3 pixels
            // inside the left edge at half height, where the border runs.
            const QImage picture = overlay->grab().toImage();
            const QColor edge = picture.pixelColor(QPoint(int(r.left() + 3), int(r.center().y())));
            // This check runs on each call, also while a test is polling, so the border must be
            // painted as soon as the box is listed.
            EXPECT_GT(edge.blue(), edge.red() + 60) << "the box's accent border is drawn where the box is";
            // Given as fractions of the overlay, so the result can be compared with a scene
            // rectangle whatever size the preview has.
            return QRectF(r.x() / overlay->width(), r.y() / overlay->height(), r.width() / overlay->width(),
                          r.height() / overlay->height());
        }
    }
    return std::nullopt;
}

} // namespace

TEST_F(LiveScenePanels, APickedCustomFrameRedrawsThePreviewWithItsBoxes)
{
    open();
    state().desk.studioMode = false;
    // Takes the camera out of the first box, because only an empty window is drawn as a box by the
    // overlay.
    scene(0).windows[0].reset();
    nav->show();
    settle();
    ASSERT_TRUE(waitUntil([&] { return panelsDrawnBox(*screen).has_value(); }, 3000));
    // The starting box fills the width, so it cannot be mistaken for one of the boxes picked
    // below.
    EXPECT_NEAR(panelsDrawnBox(*screen)->width(), 1.0, 0.01) << "the full layout's one box";
    struct Case {
        const char* name;
        const char* result;
        QRectF box;
    };
    // Both rows move the left edge, from 0 to 0.2 and then to 0.05, so a preview still showing the
    // previous box cannot pass.
    const Case cases[] = {
        {"blank frame", R"({"blankId":"bf1","rects":[]})", QRectF(0.2, 0.2, 0.6, 0.6)},
        {"frame", R"({"path":"/frames/a.mp4","studio":{},"rects":[{"x":0.05,"y":0.1,"w":0.5,"h":0.4}]})",
         QRectF(0.05, 0.1, 0.5, 0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        auto runningBody = [&]() -> QCoro::Task<void> {
            co_await panels().frames().addCustomFrame();
            done = true;
        };
        auto running = runningBody();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveFramesListScreen*>(nav->currentPage()) != nullptr; }));
        qobject_cast<LiveFramesListScreen*>(nav->currentPage())->finish(parsed(c.result));
        // The page must also be gone, since the preview is not visible beneath it and would be
        // skipped.
        ASSERT_TRUE(waitUntil([&] { return done && nav->currentPage() == screen; }));
        // Nothing else changes on the studio: the pick alone must bring the preview in step.
        const bool redrawn = waitUntil([&] {
            const std::optional<QRectF> box = panelsDrawnBox(*screen);
            // Polls on left edge and width alone; top and height are checked once afterwards. The
            // tolerance of 0.01 allows for rounding to whole pixels.
            return box && std::abs(box->x() - c.box.x()) < 0.01 && std::abs(box->width() - c.box.width()) < 0.01;
        }, 2000);
        EXPECT_TRUE(redrawn);
        const std::optional<QRectF> box = panelsDrawnBox(*screen);
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->y(), c.box.y(), 0.01);
        EXPECT_NEAR(box->height(), c.box.height(), 0.01);
    }
}

TEST_F(LiveScenePanels, TheLayoutMakerIsThePageOrThePopupOfTheScene)
{
    open();
    nav->show();
    state().desk.studioMode = false;
    // Taken before the maker opens, to compare with the scene after "Current" has been picked.
    const std::string before = scene(1).toJson().dump();

    // The page: the scene's own boxes as "Current", which keeps the scene as it is.
    bool done = false;
    auto pageBody = [&]() -> QCoro::Task<void> {
        co_await panels().frames().openLayoutMaker(scene(1).id);
        done = true;
    };
    auto page = pageBody();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveLayoutMakerScreen*>(nav->currentPage()) != nullptr; }));
    auto* maker = qobject_cast<LiveLayoutMakerScreen*>(nav->currentPage());
    // The maker is given the boxes the scene really shows, which for this scene come from its
    // layout and not from custom rectangles.
    EXPECT_EQ(maker->options().currentRects, scene(1).effectiveRects(false));
    EXPECT_EQ(maker->options().canvasSize.width, 1280);
    EXPECT_FALSE(maker->options().returnPresets);
    // A click on a tile ends the page at once, and openLayoutMaker() then goes on with that
    // choice.
    QTest::mouseClick(maker->tile(QStringLiteral("Current")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(nav->currentPage(), screen);
    EXPECT_EQ(scene(1).toJson().dump(), before);

    // The popup answers a ready-made choice at once, and the scene takes its boxes.
    done = false;
    // The second argument turns the page into a popup. It uses the same done flag, which was set
    // back just before.
    auto popupBody = [&]() -> QCoro::Task<void> {
        co_await panels().frames().openLayoutMaker(scene(1).id, true);
        done = true;
    };
    auto popup = popupBody();
    // The popup is an overlay on the navigator and not a pushed page, so it is looked for there.
    // Its card is the same class as the page.
    ASSERT_TRUE(waitUntil([&] { return ZqOverlay::topOf(nav.get()) != nullptr; }));
    auto* card = qobject_cast<LiveLayoutMakerScreen*>(ZqOverlay::topOf(nav.get())->card());
    ASSERT_NE(card, nullptr);
    // The popup runs with two options the page leaves off or does not check here: ready-made
    // layouts and blank frames both come back as a result.
    EXPECT_TRUE(card->options().returnPresets);
    EXPECT_TRUE(card->options().blankAsResult);
    QTest::mouseClick(card->tile(QStringLiteral("Four up")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(scene(1).customRects);
    // "Four up" gives four rectangles, now kept as the scene's own.
    EXPECT_EQ(scene(1).customRects->size(), 4u);
}

TEST_F(LiveScenePanels, TheInspectorsCustomFrameOpensTheFramesListOutsideStudioMode)
{
    open();
    nav->show();
    {
        // The button depends on the mode at the time the inspector is built, so each mode gets its
        // own inspector. The block ends the first one before the second is made.
        state().desk.studioMode = true;
        SceneInspector inspector(*screen);
        inspector.show();
        // Lets the event loop run briefly so that the rows are built before a child is looked up.
        testsupport::spin(50);
        EXPECT_EQ(inspector.findChild<QAbstractButton*>(QStringLiteral("msCustomFrame")), nullptr);
    }
    state().desk.studioMode = false;
    SceneInspector inspector(*screen);
    inspector.show();
    testsupport::spin(50);
    auto* custom = inspector.findChild<QAbstractButton*>(QStringLiteral("msCustomFrame"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->text(), QStringLiteral("Custom frame"));
    const std::string before = scene(0).toJson().dump();
    // Clicks through the window like a user, which tests the button's wiring as well as the method
    // behind it.
    testsupport::clickOn(custom);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LiveFramesListScreen*>(nav->currentPage()) != nullptr; }));
    auto* page = qobject_cast<LiveFramesListScreen*>(nav->currentPage());
    EXPECT_EQ(Navigator::routeNameOf(page), QStringLiteral("liveCustomFrame"));
    page->finish(std::nullopt);
    // The scene is compared only once the studio is back on top, when the empty answer has been
    // dealt with.
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == screen; }));
    EXPECT_EQ(scene(0).toJson().dump(), before);
}

TEST_F(LiveScenePanels, TheInspectorsAudioRowsNameThePresetsAsTheDeskDoes)
{
    open();
    scene(0).audios.clear();
    // One reference for each kind of preset, none of them filled, so the titles must come from the
    // keys themselves.
    for (const char* key : {"mic1", "mic3", "audio1", "audio2", "calls"})
        scene(0).audios.push_back(LiveSceneAudio::presetRef(QString::fromLatin1(key)));
    SceneInspector inspector(*screen);
    inspector.show();
    testsupport::spin(50);
    QStringList titles;
    for (const LiveSceneAudio& audio : scene(0).audios) {
        // A row's tile is found by the id of its sound, not by its place in the list.
        auto* tile = inspector.findChild<ZqTile*>(QStringLiteral("msAudio.") + audio.id);
        ASSERT_NE(tile, nullptr) << audio.preset->toStdString();
        titles << tile->title();
    }
    // Joined into one string so that names, order and number are compared together.
    EXPECT_EQ(titles.join(QLatin1Char('|')).toStdString(), "Mic 1|Mic 3|Voice over|Background music|Video call audio");
}

TEST_F(LiveScenePanels, AFailedThumbnailFetchKeepsTheOldThumbnail)
{
    testsupport::FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.on("GET", "/gone.png", testsupport::FakeResponse::text("no", 404));
    open();
    // The old picture lies in the app's own folder, where it would be open to deletion. That makes
    // its survival a real result.
    const QString old = thumbFolder() + QStringLiteral("/scene_1.jpg");
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(old));
    scene(1).thumbPath = old;
    // The answer is false on a 404, and the scene must not have been changed by then: the old
    // thumbnail goes only when a new one is in hand.
    EXPECT_FALSE(run(panels().frames().applySceneThumbFromUrl(scene(1).id, QString::fromStdString(backend.baseUrl() + "/gone.png"))));
    EXPECT_EQ(scene(1).thumbPath, old);
    EXPECT_TRUE(QFileInfo::exists(old));
    // Both name patterns are looked for, the unfinished download and the finished one.
    EXPECT_TRUE(QDir(thumbFolder()).entryList({QStringLiteral("*.part"), QStringLiteral("thumb_*")}, QDir::Files).isEmpty())
        << "no half-written picture is left";
}

TEST_F(LiveScenePanels, AFrameSceneDeletesOnlyAThumbnailOfItsOwnFolder)
{
    open();
    QTemporaryDir outside;
    const QString inside = thumbFolder() + QStringLiteral("/scene_9.jpg");
    const QString elsewhere = outside.filePath(QStringLiteral("mine.jpg"));
    const QString linked = thumbFolder() + QStringLiteral("/link.jpg");
    for (const QString& p : {inside, elsewhere})
        ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(p));
    // A link whose own path lies in the folder while the file it points to lies outside.
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    // The path put on the scene and the file to look for afterwards. They differ where the path
    // only leads out of the folder.
    struct Case {
        QString thumb;
        QString file;
        bool deleted;
    };
    // The last path begins with the folder's own path but climbs out again to x.jpg beside it. A
    // comparison of the beginning would accept it, so the path has to be resolved before deciding.
    const std::vector<Case> cases = {
        {inside, inside, true},
        {elsewhere, elsewhere, false},
        // Inside the folder by name, outside it once resolved.
        {linked, elsewhere, false},
        {thumbFolder() + QStringLiteral("/../") + QFileInfo(thumbFolder()).fileName() + QStringLiteral("/../x.jpg"), elsewhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thumb.toStdString());
        scene(0).thumbPath = c.thumb;
        SceneFrames::Frame frame;
        frame.path = QStringLiteral("/frames/a.mp4");
        // Despite the name, this puts the frame on the current scene here. The frame brings no
        // thumbnail, so the old one is dropped from the scene in each case, and only the file's
        // fate differs.
        panels().frames().addFrameScene(frame);
        EXPECT_FALSE(scene(0).thumbPath);
        EXPECT_EQ(!QFileInfo::exists(c.file), c.deleted);
    }
}

TEST_F(LiveScenePanels, SwitchingAGraphicOnForOneSceneWhileItsMasterIsOffKeepsTheOthersAsTheyLooked)
{
    StudioHooks hooks;
    // Held by shared pointers because the hooks move into the screen, which lives until TearDown,
    // after the locals of this test are gone.
    auto masters = std::make_shared<std::map<QString, bool>>();
    auto masterCalls = std::make_shared<QStringList>();
    auto refreshes = std::make_shared<int>(0);
    // Looking up an unknown key adds it as off, so a master not set by a row counts as off.
    hooks.scenes.masterOn = [masters](const QString& k) { return (*masters)[k]; };
    hooks.scenes.setMaster = [masters, masterCalls](const QString& k, bool on) {
        (*masters)[k] = on;
        *masterCalls << k + (on ? QStringLiteral(":on") : QStringLiteral(":off"));
    };
    hooks.desk.presetRefresh = [refreshes] { ++*refreshes; };
    open(std::move(hooks));
    // The engine calls counted below belong to a running preview, so it has to be on first.
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    run(LiveStreamService::setLogoVisible(true));
    // One switch made on one scene, with what must follow for the three scenes, the master and the
    // engine.
    struct Case {
        const char* key;
        bool master;
        int sceneIndex;
        bool on;
        // The key's switch on scenes 0, 1, 2 after.
        std::vector<bool> after;
        QStringList masterCalls;
        const char* engineCall;
    };
    // First row: the master is off, so no scene shows the logo. Switching it on for scene 1 needs
    // the master on, which would bring the logo up everywhere, so scenes 0 and 2 are switched off
    // in return. With the master already on, only the named scene changes and the master is not
    // called. The ads rows repeat both cases for a graphic that reaches the engine another way.
    const std::vector<Case> cases = {
        {"logo", false, 1, true, {false, true, false}, {QStringLiteral("logo:on")}, "setLogoVisible"},
        {"logo", true, 1, true, {true, true, true}, {}, "setLogoVisible"},
        {"logo", true, 2, false, {true, true, false}, {}, "setLogoVisible"},
        {"ads", false, 0, true, {true, false, false}, {QStringLiteral("ads:on")}, "setScene"},
        {"ads", true, 1, false, {true, false, true}, {}, "setScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " master " + (c.master ? "on" : "off") + " scene " + std::to_string(c.sceneIndex));
        const QString key = QString::fromLatin1(c.key);
        // Back to all switches on. The ads have a field of their own, while the other graphics are
        // listed in presetOff.
        for (int i = 0; i < 3; ++i) {
            scene(i).presetOff.clear();
            scene(i).adsOff = false;
        }
        // To test switching on, the scene must first be off. A row that switches off needs no such
        // step, so its branch is empty.
        if (!c.on)
            ; // switches start on
        else
            ScenePresets(*screen).setScene(scene(c.sceneIndex).id, key, false);
        (*masters)[key] = c.master;
        // Cleared only after the preparing step above, whose own calls must not count towards this
        // row.
        masterCalls->clear();
        state().lastScenePayload.clear();
        fake.clear();
        const int refreshesBefore = *refreshes;
        ScenePresets(*screen).setScene(scene(c.sceneIndex).id, key, c.on);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ScenePresets::sceneOn(scene(i), key), c.after[std::size_t(i)]) << "scene " << i;
        EXPECT_EQ(*masterCalls, c.masterCalls);
        // One switch causes one refresh, however many scenes it had to change.
        EXPECT_EQ(*refreshes, refreshesBefore + 1);
        // The logo has an engine call of its own, while the ads travel with the scene. The next
        // check makes sure that an ads switch does not touch the logo.
        ASSERT_TRUE(waitUntil([&] { return fake.count(c.engineCall) > 0; }));
        if (key == QLatin1String("ads")) {
            EXPECT_EQ(fake.count("setLogoVisible"), 0);
        }
        // The same expectation on the stored book, so the scenes switched off in return are saved
        // too and not only the one that was named.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ScenePresets::sceneOn(storedScene(i), key), c.after[std::size_t(i)]) << "stored scene " << i;
    }
}

TEST_F(LiveScenePanels, WithoutHooksTheMastersAreTheChannelGraphicsSwitches)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    ScenePresets presets(*screen);
    // With no hooks passed in, the answers come from the channel's own graphics settings: the
    // clock starts on, and the logo needs a file first.
    EXPECT_TRUE(presets.masterOn(QStringLiteral("clock")));
    EXPECT_FALSE(presets.masterOn(QStringLiteral("logo"))) << "no logo file is set";
    EXPECT_FALSE(presets.ready(QStringLiteral("logo")));
    fake.clear();
    // The clock's master reaches the engine as setStampVisible. The call is sent from the event
    // loop, so it is waited for.
    presets.setMaster(QStringLiteral("clock"), false);
    EXPECT_FALSE(presets.masterOn(QStringLiteral("clock")));
    ASSERT_TRUE(waitUntil([&] { return fake.count("setStampVisible") > 0; }));
    // Switching the clock on for one scene turns the master back on.
    presets.setScene(scene(1).id, QStringLiteral("clock"), true);
    // The same rule as with hooks: the master comes back on for scene 1, and scene 0, which showed
    // no clock a moment ago, is switched off by itself.
    EXPECT_TRUE(presets.masterOn(QStringLiteral("clock")));
    EXPECT_FALSE(ScenePresets::sceneOn(scene(0), QStringLiteral("clock")));
}

TEST_F(LiveScenePanels, TheBlankFrameStoreGetsTheRectanglesOfTheFirstFrameWithTheScenesId)
{
    open();
    // A frame with just an id and a name, enough for the rename queued below.
    const auto frameOf = [](const char* id, const char* name) {
        BlankFrame f;
        f.id = QString::fromLatin1(id);
        f.name = QString::fromLatin1(name);
        return f;
    };
    // Two entries share the id "bf", so the test can tell an update of the first from an update of
    // both.
    ASSERT_TRUE(testsupport::writeFile(BlankFrameStore::file(),
                                       R"([{"id":"other","name":"O","portrait":false,"rects":[]},)"
                                       R"({"id":"bf","name":"first","portrait":false,"rects":[]},)"
                                       R"({"id":"bf","name":"second","portrait":false,"rects":[]}])"));
    // Every save brings the program scene's blank frame in step, after an edit queued before it.
    scene(0).blankFrameId = QStringLiteral("bf");
    // Four different numbers, so a swapped field would show in the stored rectangle.
    scene(0).customRects = std::vector<SceneRect>{SceneRect{0.1, 0.2, 0.3, 0.4}};
    // Started but not awaited, so the save below meets an edit still in the queue. If the sync
    // wrote a list read before that edit, the new name would be lost.
    auto renaming = BlankFrameStore::put(frameOf("other", "O renamed"));
    screen->saveScenes();
    ASSERT_TRUE(run(std::move(renaming)));
    // Waits until the queued writes are on disk, so the list loaded next is the final one.
    run(AtomicJsonFile::flush(BlankFrameStore::file()));
    QList<BlankFrame> frames = run(BlankFrameStore::loadAll());
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].name, "O renamed");
    EXPECT_EQ(frames[1].name, "first");
    ASSERT_EQ(frames[1].rects.size(), 1u);
    EXPECT_EQ(frames[1].rects[0], (std::array<double, 4>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_TRUE(frames[2].rects.empty()) << "only the first frame with the id";
    // A scene without a blank frame, or with one the store does not hold, writes nothing.
    const QByteArray before = testsupport::readFile(BlankFrameStore::file());
    // First no id at all, then one the store lacks. The file must stay the same byte for byte, so
    // even a rewrite with equal content in another form would fail.
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QStringLiteral("unknown"))}) {
        scene(0).blankFrameId = id;
        screen->saveScenes();
        run(AtomicJsonFile::flush(BlankFrameStore::file()));
        EXPECT_EQ(testsupport::readFile(BlankFrameStore::file()), before);
    }
}

TEST_F(LiveScenePanels, TilesSelectTheProgramOutsideStudioModeAndOnlyThePreviewInIt)
{
    open();
    settle();
    state().desk.studioMode = true;
    // A panel of the test's own beside the one in the studio. It is not refreshed by the desk, so
    // refresh() is called by hand.
    ScenesPanel panel(*screen);
    panel.resize(600, 300);
    panel.refresh();
    ASSERT_EQ(panel.tiles().size(), 3);
    // In studio mode a tap moves the edited scene to 2 and leaves the active one at 0.
    panel.tapScene(2);
    EXPECT_EQ(state().edit(), 2);
    EXPECT_EQ(state().scenes().active, 0) << "the program waits for TAKE";
    state().desk.studioMode = false;
    run(screen->selectScene(0));
    // Moves the virtual clock past the hold that follows a scene switch, so the next tap comes
    // after it without any real waiting.
    clock.advance(LiveStreamScreen::kSwitchHoldMs + 10);
    panel.tapScene(1);
    ASSERT_TRUE(waitUntil([&] { return state().scenes().active == 1; }));
    // The same call opens the sources of a scene and closes them again, and the state remembers
    // the open one by its id.
    panel.toggleSources(scene(2).id);
    EXPECT_EQ(state().sourcesSceneId, scene(2).id);
    panel.toggleSources(scene(2).id);
    EXPECT_FALSE(state().sourcesSceneId);
}

TEST_F(LiveScenePanels, AnEmptyBookOffersAddSceneWhichChoosesTheLayoutFirst)
{
    StudioHooks hooks;
    int layoutsAsked = 0;
    // Counts the request instead of opening the layout choice, which is enough to show that the
    // button leads there.
    hooks.desk.addSceneWithLayout = [&] { ++layoutsAsked; };
    open(std::move(hooks), 0);
    settle();
    state().desk.studioMode = false;
    ScenesPanel panel(*screen);
    panel.resize(600, 300);
    panel.refresh();
    auto* add = panel.findChild<QAbstractButton*>(QStringLiteral("scenesAddScene"));
    ASSERT_NE(add, nullptr) << "an empty book offers it in either mode";
    // The count of one shows that the click asked for a layout; the book is not given a scene
    // directly.
    add->click();
    EXPECT_EQ(layoutsAsked, 1);
    state().desk.studioMode = true;
    // The program tag belongs to a desk with the monitors side by side in studio mode, so both are
    // set before its absence means anything.
    state().desk.monLayout = QStringLiteral("side");
    settle();
    EXPECT_EQ(screen->desk()->findChild<QWidget*>(QStringLiteral("deskProgramTag")), nullptr)
        << "no \"IN PROGRAM\" without a scene";
}

TEST_F(LiveScenePanels, AddSceneKeepsItsWholeCaptionAtEveryWidthTheDockTakes)
{
    StudioHooks hooks;
    hooks.desk.addSceneWithLayout = [] {};
    // Seven scenes, so with the button there are eight things to place and they wrap over several
    // rows at most widths.
    open(std::move(hooks), 7);
    state().desk.studioMode = true;
    ScenesPanel panel(*screen);
    // Wide first, then narrower and wider again: each build starts from the last one's grid
    // (widening a dock that was once narrow cut the button to "+ …" from about 1250 px).
    // Low enough that the scenes scroll, so the scroll bar takes its room too.
    // Every column count from sixteen down to one, then wider again.
    std::vector<int> widths;
    // One tile and its gap of 8 pixels less at each step, with 28 pixels added for what surrounds
    // the tiles.
    for (int columns = 16; columns >= 1; --columns)
        widths.push_back(8 + (SceneTile::kWidth + 8) * columns + 20);
    for (int w : {476, 513, 640, 1256, 1400, 2040, 2560})
        widths.push_back(w);
    panel.show();
    // The panel is kept for the whole run, since a new one for each width would not carry over the
    // grid of the width before.
    for (int w : widths) {
        SCOPED_TRACE(w);
        panel.resize(w, 200);
        panel.refresh();
        // The layout is worked out when events are handled; before that the sizes read below would
        // be those of the last width.
        QCoreApplication::processEvents();
        auto* add = panel.findChild<QAbstractButton*>(QStringLiteral("scenesAddScene"));
        ASSERT_NE(add, nullptr);
        // The size hint is the room the full caption needs, so a narrower button would cut it.
        EXPECT_GE(add->width(), add->sizeHint().width()) << "the caption is cut";
        const QWidget* body = add->parentWidget();
        for (SceneTile* tile : panel.tiles())
            EXPECT_LE(tile->geometry().right(), body->width()) << "a tile runs past the panel";
    }
}

TEST(LiveSourcesHeader, TheAddButtonIsLabelledByModeAndDockTab)
{
    // Outside studio mode the label is "Add sources" whatever the tab. In studio mode each media
    // tab has its own wording, an empty tab name falls back to "Add a source", and "graphics" and
    // "frame" give an empty text, because nothing is added there.
    const std::vector<std::tuple<bool, const char*, const char*>> cases = {
        {false, "media", "Add sources"}, {true, "media", "Add media"}, {true, "text", "Add text"},
        {true, "audio", "Add audio"},    {true, "stickers", "Add sticker"}, {true, "layers", "Add a source"},
        {true, "", "Add a source"},      {true, "graphics", ""},           {true, "frame", ""},
    };
    for (const auto& [studio, tab, label] : cases)
        EXPECT_EQ(SourcesView::addLabel(studio, QString::fromLatin1(tab)), QString::fromLatin1(label)) << tab;
}

TEST(LiveDeskSheets, TheChoiceTileRunsItsTapOnlyWhenEnabledAndNotBusy)
{
    struct Case {
        bool busy;
        bool enabled;
        bool runs;
        bool selected;
    };
    // A busy tile ignores the tap but still shows as selected. A disabled one does neither,
    // although its value equals the group's in all three cases.
    for (const Case& c : {Case{false, true, true, true}, Case{true, true, false, true}, Case{false, false, false, false}}) {
        int taps = 0;
        DeskSheets::DestTile tile;
        tile.busy = c.busy;
        tile.enabled = c.enabled;
        tile.title = QStringLiteral("Channel");
        tile.value = 1;
        tile.groupValue = 1;
        tile.tap = [&taps] { ++taps; };
        QWidget holder;
        QWidget* w = DeskSheets::destTile(tile, &holder);
        // A fixed size makes the point (150, 30) the middle of the tile.
        w->resize(300, 60);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(150, 30));
        EXPECT_EQ(taps, c.runs ? 1 : 0);
        EXPECT_EQ(DeskSheets::destSelected(tile), c.selected);
    }
    EXPECT_EQ(DeskSheets::stepText(2, 3), QStringLiteral("Step 2 of 3"));
    // The guest's invitation id travels as the path, while "id" stays null. Whatever takes the
    // drop has to read it from there.
    EXPECT_EQ(GuestsPanel::dragData(QStringLiteral("inv-7"), QStringLiteral("Ana")),
              parsed(R"({"kind":"guest","path":"inv-7","video":false,"id":null,"label":"Ana","icon":"person"})"));
}

TEST_F(LiveScenePanels, ThePanelsOnAVirtualScreen)
{
    // The pictures are taken from the root window of an X server, which other platforms do not
    // offer, so the test is skipped there.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    StudioHooks hooks;
    // All masters are on except the ads, so the pictures show both states.
    hooks.scenes.masterOn = [](const QString& k) { return k != QLatin1String("ads"); };
    hooks.scenes.ready = [](const QString&) { return true; };
    // Three kinds of guest: one connected, one with a note of his own, and one with neither. The
    // third is the one that must read "Not connected" below.
    hooks.scenes.guests = [] {
        return std::vector<ScenePanelHooks::Guest>{{QStringLiteral("i1"), QStringLiteral("Ana Reyes"), {}, std::nullopt, true, {}},
                                                   {QStringLiteral("i2"), {}, QStringLiteral("Caller 2"), std::nullopt, false,
                                                    QStringLiteral("Opened the link — admit them")},
                                                   {QStringLiteral("i3"), {}, QStringLiteral("Caller 3"), std::nullopt, false, {}}};
    };
    hooks.scenes.commitSrcTextLine = [](const QString&, const QString&, int, const QString&) {};
    open(std::move(hooks), 6);
    state().onAir = true;
    state().desk.studioMode = false;
    LiveScene& s = scene(0);
    LiveText headline(QStringLiteral("t1"), {QStringLiteral("Storm reaches the coast"), QStringLiteral("Live from the harbour")},
                      QStringLiteral("none"));
    s.texts = {headline};
    // One preset sound and one file of the scene's own, since the inspector lists both kinds.
    s.audios = {LiveSceneAudio::presetRef(QStringLiteral("mic1"))};
    LiveSceneAudio own;
    own.id = QStringLiteral("au1");
    own.path = QStringLiteral("/music/theme_tune.mp3");
    own.name = QStringLiteral("theme_tune");
    s.audios.push_back(own);
    s.presetOff = {QStringLiteral("clock")};

    // Shows one widget at the top left corner, gives it time to paint and saves the whole screen
    // under the given name. It hides the widget afterwards so that it does not cover the next one.
    auto shoot = [&](QWidget* w, int width, int height, const char* name) {
        w->setWindowTitle(QString::fromLatin1(name));
        w->resize(width, height);
        w->move(0, 0);
        w->show();
        testsupport::spin(200);
        EXPECT_TRUE(testsupport::saveRootShot(QString::fromLatin1(name)));
        w->hide();
    };
    // The studio itself is hidden for the same reason: the picture is of the screen and not of a
    // single window.
    nav->hide();
    {
        ScenesPanel scenes(*screen);
        shoot(&scenes, 660, 360, "live_scenes_dock");
    }
    {
        SceneInspector inspector(*screen);
        shoot(&inspector, 380, 760, "live_scene_inspector");
    }
    {
        // Built while studio mode is off. The mode and the tab are changed only after its picture
        // is taken, and then a second view is built for the other header.
        SourcesView outside(*screen);
        shoot(&outside, 560, 260, "live_sources_header_classic");
        state().desk.studioMode = true;
        state().desk.dockTab = QStringLiteral("media");
        SourcesView studio(*screen);
        shoot(&studio, 560, 260, "live_sources_header_studio");
    }
    {
        QWidget gallery;
        auto* column = new QVBoxLayout(&gallery);
        // Only there because the start button takes a dialog; it is not shown.
        QDialog dialog;
        DeskSheets::DestTile on;
        on.icon = ZqIcon::Glyph::camera;
        on.title = QStringLiteral("Main channel");
        on.subtitle = QStringLiteral("Streams to the main page");
        on.value = 1;
        on.groupValue = 1;
        on.tap = [] {};
        // The tiles are copied from one another, so each differs in little: this one has value 2
        // in a group set to 1 and is therefore not selected.
        DeskSheets::DestTile off = on;
        off.value = 2;
        off.title = QStringLiteral("Second channel");
        DeskSheets::DestTile busy = off;
        busy.busy = true;
        busy.title = QStringLiteral("Connecting…");
        DeskSheets::DestTile blocked = off;
        blocked.enabled = false;
        blocked.leadingMark = QStringLiteral("Y");
        blocked.title = QStringLiteral("Not allowed");
        for (const auto& t : {on, off, busy, blocked})
            column->addWidget(DeskSheets::destTile(t, &gallery));
        // Both forms of the account footer, the second without a channel name, so the picture
        // shows how the empty case looks.
        column->addWidget(DeskSheets::sheetAccountFooter(false, QStringLiteral("Your account"), QStringLiteral("Channel"),
                                                         QStringLiteral("Evening desk"), [] {}, &gallery));
        column->addWidget(DeskSheets::sheetAccountFooter(true, QStringLiteral("Your account"), QStringLiteral("Channel"),
                                                         QString(), [] {}, &gallery));
        column->addWidget(DeskSheets::sheetNote(QStringLiteral("The stream key stays on this computer."), &gallery));
        column->addWidget(DeskSheets::sheetStepLabel(2, 4, &gallery));
        column->addWidget(DeskSheets::startModeBtn(&dialog, ZqIcon::Glyph::record, QStringLiteral("Record only"), 1,
                                                   0xFFD32F2F, &gallery));
        column->addWidget(DeskSheets::tipLine(ZqIcon::Glyph::infoOutline, QStringLiteral("Tip: drag a guest onto a box."), &gallery));
        auto* guests = new GuestsPanel(*screen, &gallery);
        column->addWidget(guests);
        // A guest who waits to be admitted says so on the desk as on the call page.
        QStringList lines;
        // The texts are gathered from all labels in the guests panel, so the check does not depend
        // on where a line stands.
        for (const QLabel* label : guests->findChildren<QLabel*>())
            lines << label->text();
        EXPECT_TRUE(lines.contains(QStringLiteral("Opened the link — admit them"))) << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Not connected"))) << lines.join(u'|').toStdString();
        // Takes up the spare height, so the parts keep their natural size at the top of the
        // picture.
        column->addStretch(1);
        shoot(&gallery, 460, 900, "live_desk_sheets");
    }
}

TEST_F(LiveScenePanels, ACaptureSourcesPropertiesEditItsSettingsAndCancelPutsThemBack)
{
    // One listed card whose key matches the source's device below. "Defaults" depends on this
    // list, since the button is enabled only once the card is known.
    fake.script("deckLinkDevices", {PanelAnswer::of(std::string(R"([{"key":"in0","name":"DeckLink Quad 1","detect":false,
        "maxCh":2,"videoConns":[{"id":1,"name":"SDI"}],"curVideo":1,"audioConns":[{"id":10,"name":"Embedded"}],
        "curAudio":10,"modes":[{"id":40,"name":"1080p25","w":1920,"h":1080,"fps":25}]}])"))});
    fake.script("deckLinkPreviewStatus", {PanelAnswer::of(std::string(R"({"open":true,"signal":false})"))});
    open();
    const int edited = state().edit();
    LiveScene& target = scene(edited);
    LiveSource card(LiveSourceType::decklink);
    // Buffering starts as true, which differs from the default, so pressing "Defaults" makes a
    // visible change.
    card.deckLink = Json{{"dlDevice", "in0"}, {"dlDeviceName", "DeckLink Quad 1"}, {"dlBuffering", true}};
    target.windows[0] = card;
    // Marks the first box as the selected one; the panel and its properties work on the source in
    // it.
    state().selWindow = 0;
    nav->show();
    CaptureSourcePanel panel(*screen);
    auto* name = panel.findChild<ZqTile*>(QStringLiteral("captureSourceName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->title(), QStringLiteral("DeckLink Quad 1"));
    ASSERT_TRUE(panel.findChild<QAbstractButton*>(QStringLiteral("captureSourceProperties")));

    // Looks the dialog up afresh on each call and gives null when none is open, so it can be
    // polled and does not hold on to a closed one.
    auto shownDialog = [&]() -> LiveDialog* {
        ZqOverlay* overlay = ZqOverlay::topOf(screen->window());
        return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    };
    // Cancel has to come first: it puts buffering back to true, which gives the second round the
    // same start. After OK it stays false, and a later Cancel would have nothing to undo.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto task = CaptureSourcePanel::openProperties(screen);
        ASSERT_TRUE(waitUntil([&] { return shownDialog() && shownDialog()->actions().size() == 3; }));
        // "Defaults" applies at once: the source has them while the dialog is open.
        const QList<QWidget*> actions = shownDialog()->actions();   // Defaults, OK, Cancel
        ASSERT_TRUE(waitUntil([&] { return actions[0]->isEnabled(); })) << "the card is listed";
        qobject_cast<QAbstractButton*>(actions[0])->click();
        // A missing key reads as true here, so the wait ends only when false has really been
        // written.
        ASSERT_TRUE(waitUntil([&] { return target.windows[0]->deckLink.value("dlBuffering", true) == false; }));
        qobject_cast<QAbstractButton*>(actions[ok ? 1 : 2])->click();
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
        // True again after Cancel, false after OK.
        EXPECT_EQ(target.windows[0]->deckLink.value("dlBuffering", true), !ok) << "Cancel puts back what it had";
        // "Defaults" resets the settings but not the chosen card, so the device is the same after
        // both rounds.
        EXPECT_EQ(target.windows[0]->deckLink.value("dlDevice", std::string()), "in0");
    }
    // Checked in the book's text, because a change in the live scene alone would be lost on the
    // next load.
    EXPECT_TRUE(state().bookText.contains(QLatin1String("\"dlBuffering\":false"))) << "the kept settings are saved";
}

TEST_F(LiveScenePanels, ANewScreenCaptureSourceTakesItsSettingsFromItsDialog)
{
    // The two lists the dialog offers, one monitor and one window. With a single window the choice
    // is clear without a click in the list.
    fake.script("screenMonitors", {PanelAnswer::of(std::string(R"([{"id":"DP-2","index":0,"name":"Wall","primary":true}])"))});
    fake.script("screenWindows", {PanelAnswer::of(std::string(R"([{"title":"Rundown","cls":"editor","exe":"/usr/bin/editor"}])"))});
    open();
    nav->show();
    SourcePicker* picker = SourcePicker::of(screen);
    // The studio itself must have supplied this question; calling an empty function would throw.
    ASSERT_TRUE(picker && picker->asks.screenSource);
    auto shownDialog = [&]() -> LiveDialog* {
        ZqOverlay* overlay = ZqOverlay::topOf(screen->window());
        return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    };
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The argument asks for a window and not a whole monitor, which the isWindowCapture()
        // check below confirms.
        auto task = picker->asks.screenSource(true);
        // The first button becomes enabled once there is something to choose, so this also waits
        // for the lists. Here OK is first and Cancel second, with no "Defaults" in front.
        ASSERT_TRUE(waitUntil([&] { return shownDialog() && shownDialog()->actions()[0]->isEnabled(); }));
        qobject_cast<QAbstractButton*>(shownDialog()->actions()[ok ? 0 : 1])->click();
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
        // The task has already finished, so this only takes out its result, which is empty after
        // Cancel.
        const std::optional<LiveSource> source = run(std::move(task));
        ASSERT_EQ(source.has_value(), ok) << "Cancel adds nothing";
        if (source) {
            EXPECT_EQ(source->type, LiveSourceType::screen);
            EXPECT_TRUE(source->isWindowCapture());
            // The window's "cls" from the scripted list ends up as "scWinClass" in the source's
            // settings.
            EXPECT_EQ(source->screen.value("scWinClass", std::string()), "editor") << "the chosen window is kept";
        }
    }
}
