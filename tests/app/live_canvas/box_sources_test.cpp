// Box sources on the live studio screen against the fake engines: the one road into a
// box (carried look, stored look, the call sound, selection, save and push), labels,
// live-variable boxes, the computer's cameras, the "Add source" picker, adding by kind
// and the tool rail, with screenshots of the picker and the rail under Xvfb.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/models/live/live_preset_set.h"
#include "app/config/app_theme.h"
#include "app/models/live/live_scene.h"
#include "app/services/live_appearance.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/desk/studio_prefs.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/clip_conversion.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/sources/clip_reorder_list.h"
#include "app/screens/live_studio/sources/playlist_panels.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/services/live_media_library.h"
#include "app/services/media_service.h"
#include "app/screens/live_studio/sources/rail_tool_tile.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/sources/source_picker_dialog.h"
#include "app/screens/live_studio/sources/source_picker_tile.h"
#include "app/screens/live_studio/sources/tool_rail.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/services/video_call_service.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_call_args.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/test_files.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"
#include "app/models/video_file_item.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/live_high_res_dialog.h"
#include "app/widgets/live_video_convert.h"
#include <QDialog>
#include <QPushButton>
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"
#include <QLabel>

using testsupport::run;
using testsupport::waitUntil;
using SrcAnswer = testsupport::FakeLiveChannel::Answer;
using canvasfixtures::canvasRect;

namespace {

// Four free boxes, a camera in the first; a blank scene; a portrait list with a camera.
SceneBook sourcesBook()
{
    // Rectangles and windows are matched by index, so both lists get four entries. The corners
    // read as x, y, width and height in parts of the canvas: box 0 is top left, 1 top right, 2
    // bottom left and 3 bottom right. The tests below address boxes by these numbers.
    LiveScene four(QStringLiteral("four"), QStringLiteral("Four"));
    four.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.5, 0.5), canvasRect(0.5, 0, 0.5, 0.5),
                                              canvasRect(0, 0.5, 0.5, 0.5), canvasRect(0.5, 0.5, 0.5, 0.5)};
    // Box 0 holds a picture, so the landscape scenes start without a camera. The camera test
    // counts on that: it expects the engine camera to be told 0 when this book is opened.
    four.windows = {LiveSource(LiveSourceType::image, QStringLiteral("/pics/a.png")), std::nullopt, std::nullopt,
                    std::nullopt};
    SceneBook book;
    book.landscape = LiveScenes({four, canvasfixtures::blankScene(QStringLiteral("blank"))}, 0);
    LiveScene upright(QStringLiteral("up"), QStringLiteral("Up"));
    // The portrait camera is there to be ignored. While landscape is shown it must not switch the
    // engine camera on, and a count over both orientations would find it.
    upright.windows[0] = LiveSource(LiveSourceType::camera);
    book.portrait = LiveScenes({upright}, 0);
    return book;
}

// Collects one numeric argument from the recorded calls of a method, in call order. Comparing the
// result with a whole vector therefore checks the values, their order and the number of calls at
// once; an empty vector means the method was not called.
std::vector<double> srcCallValues(const testsupport::FakeLiveChannel& fake, const std::string& method, const char* key)
{
    std::vector<double> out;
    for (const auto& call : fake.calls)
        if (call.method == method)
            out.push_back(canvasfixtures::numberArg(call.args, key));
    return out;
}

// Wraps a ready value in a task, so a test can stand in for a dialog that would wait for the user.
// Callers give nullopt for a cancelled dialog and an empty string for the choice "None".
QCoro::Task<std::optional<QString>> srcReady(std::optional<QString> value)
{
    co_return value;
}

// Counts the scene's audio entries that refer to the "calls" preset. A count is used instead of a
// yes or no so that a second guest adding the sound again would show up as 2.
int callsAudioCount(const LiveScene& scene)
{
    return int(std::count_if(scene.audios.begin(), scene.audios.end(),
                             [](const LiveSceneAudio& a) { return a.preset == QStringLiteral("calls"); }));
}

// Grabs the widget into test-output/live_canvas under the build directory, creating the directory
// first. The result of the save is not looked at, so a picture is there for the eye and does not
// decide whether a test passes.
void saveSourcesShot(QWidget& w, const char* name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / name).string()));
}

// Fixture for one studio screen on fake engines. The accessors look their object up from the
// current screen at each call, so they follow a reopened screen, but they may be used only while a
// screen is open. A reference kept from one of them must not outlive that screen.
class BoxSourcesTest : public canvasfixtures::StudioOnFakes {
protected:
    void SetUp() override
    {
        // The layers, the two hooks and the guest list are process-wide and outlive a single test.
        // They are reset before the screen is opened, so that nothing left by an earlier test can
        // reach this one.
        LiveStreamService::forgetLayers();
        LiveStreamService::layerTap = nullptr;
        LiveStreamService::presetGate = nullptr;
        VideoCallService::instance().reportGuests({});
        // Both fakes get their answer to startPreview before any test calls open(), because
        // several tests assert right after it that the preview is on.
        fake.script("startPreview", {SrcAnswer::of(int64_t(7))});
        previewFake.script("startPreview", {SrcAnswer::of(int64_t(11))});
    }
    void TearDown() override
    {
        // The studio is closed before the guest list and the hooks are reset, so the resets do not
        // run against a screen that is still open.
        closeStudio();
        VideoCallService::instance().reportGuests({});
        LiveStreamService::presetGate = nullptr;
        LiveStreamService::layerTap = nullptr;
    }

    LiveStreamScreen& open(const SceneBook& book = sourcesBook())
    {
        return openStudio(QStringLiteral("Sources show"), book);
    }
    LiveStreamScreen& reopen() { return reopenStudio(); }
    PcLayout& pc() { return screen->pcLayout(); }
    BoxSources& boxes() { return *BoxSources::of(screen.get()); }
    PcCameras& cameras() { return *PcCameras::of(screen.get()); }
    SourcePicker& picker() { return *SourcePicker::of(screen.get()); }
    VideoBoxes& videos() { return *VideoBoxes::of(screen.get()); }
    // Puts the desk into studio mode by writing the state directly instead of going through the
    // controls. undoScope() comes after the three assignments so that it runs against the newly
    // edited scene. Widgets built earlier are not rebuilt here, which is why the rail test calls
    // build() itself.
    void studio(int edit, bool onAir = false)
    {
        st().desk.studioMode = true;
        st().onAir = onAir;
        st().editIdx = edit;
        pc().undoScope();
    }
    // Finds a tile by section title and label, or returns nullptr. The pointer leads into the
    // caller's vector, so it is good only until that vector is assigned again; tests that ask for
    // new sections look their tile up anew.
    const PickerTile* tileIn(std::vector<PickerSection>& sections, const QString& section, const QString& label)
    {
        for (const PickerSection& s : sections)
            if (s.title == section)
                for (const PickerTile& t : s.tiles)
                    if (t.label == label)
                        return &t;
        return nullptr;
    }

};

} // namespace

// Walks one scene through setWindowSource step by step: replacing in studio mode, taking a stored
// look, the same outside studio mode, guests, emptying, and bad indexes. The steps share the
// scene, so a later one can depend on which boxes the earlier ones filled.
TEST_F(BoxSourcesTest, AReplacingSourceCarriesTheLookItMayTakeAndTheStoredLookOnce)
{
    open();
    studio(0);
    // The source to be replaced has four separate traits: scale, crop, colour key and reflection.
    // Each row below can then show which of them pass to the new source and which are dropped.
    LiveSource keyed(LiveSourceType::video, QStringLiteral("/clips/keyed.mp4"));
    keyed.scale = 1.4;
    keyed.cropL = 0.1;
    keyed.setChromaFull(true, 0xFF00FF00);
    keyed.refl = LiveReflection();
    LiveSource playlist(LiveSourceType::video);
    // More than one clip rules out the colour key, while the reflection may stay. A playlist is
    // thus the counterpart of the picture, which loses both.
    playlist.addClips({QStringLiteral("/c/1.mp4"), QStringLiteral("/c/2.mp4"), QStringLiteral("/c/3.mp4")});
    // key and reflection say whether that trait of the old source is expected on the new one.
    // Scale and crop have no column because they are expected to carry over in all three rows.
    struct Row {
        const char* what;
        LiveSource next;
        bool key, reflection;
    };
    const Row rows[] = {
        {"camera", LiveSource(LiveSourceType::camera), true, true},
        {"picture", LiveSource(LiveSourceType::image, QStringLiteral("/pics/b.png")), false, false},
        {"three-clip playlist", playlist, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The box is filled with the keyed source again on each pass, since the pass before left
        // its own replacement there. Without this, the picture row would take the key and
        // reflection away from the playlist row.
        scene(0).windows[1] = keyed;
        boxes().setWindowSource(1, row.next);
        const LiveSource& now = *scene(0).windows[1];
        EXPECT_EQ(now.type, row.next.type);
        EXPECT_EQ(now.scale, 1.4);
        EXPECT_EQ(now.cropL, 0.1);
        EXPECT_EQ(now.chromaOn(), row.key);
        EXPECT_EQ(now.refl.has_value(), row.reflection);
        EXPECT_EQ(st().selWindow, 1);
        // Filling a box also selects it and opens the matching inspector: the camera has a panel
        // of its own, while the picture and the playlist share the general source panel.
        EXPECT_EQ(st().inspector, row.next.type == LiveSourceType::camera ? StudioInspector::camera : StudioInspector::source);
    }

    // A look stored by scene markup goes onto the first source only; the next carries it on.
    scene(0).windows[2].reset();
    LiveSource look(LiveSourceType::image);
    look.alpha = 0.5;
    look.scale = 2;
    // Stored looks are kept by box index written as text, so "2" belongs to windows[2]. The look
    // is serialized from a picture source but is put on a camera here, so what counts is its look
    // and not its type.
    scene(0).boxLooks = Json::object({{"2", look.toJson()}});
    boxes().setWindowSource(2, LiveSource(LiveSourceType::camera));
    EXPECT_EQ(scene(0).windows[2]->alpha, 0.5);
    EXPECT_EQ(scene(0).windows[2]->scale, 2);
    EXPECT_TRUE(scene(0).boxLooks.empty()) << "taken once";
    // The stored looks are empty by now, so a scale of 2 on the picture can only have come from
    // the camera that was in the box.
    boxes().setWindowSource(2, LiveSource(LiveSourceType::image, QStringLiteral("/pics/c.png")));
    EXPECT_EQ(scene(0).windows[2]->scale, 2) << "carried from the camera";

    // Outside studio mode nothing is carried, and a stored look gives only alpha, fit and blur.
    st().desk.studioMode = false;
    scene(0).windows[3] = keyed;
    look.srcFit = 1;
    scene(0).boxLooks = Json::object({{"3", look.toJson()}});
    boxes().setWindowSource(3, LiveSource(LiveSourceType::camera));
    // Two wrong values are possible here: 1.4 from the replaced source and 2 from the stored look.
    // A scale of 1 rules out both, while the alpha of 0.5 and the fit of 1 show that the stored
    // look was still read.
    EXPECT_EQ(scene(0).windows[3]->scale, 1);
    EXPECT_EQ(scene(0).windows[3]->alpha, 0.5);
    EXPECT_EQ(scene(0).windows[3]->srcFit, 1);

    // Two guests: the call's sound joins the scene once.
    VideoCallService::instance().reportGuests({{QStringLiteral("s1"), QStringLiteral("i1"), {}, QStringLiteral("Ann"), QStringLiteral("Guest 1"), false},
                                               {QStringLiteral("s2"), QStringLiteral("i2"), {}, {}, QStringLiteral("Guest 2"), false}});
    // Starts from zero, so the count of 1 after both guests are placed is known to come from these
    // two calls. The second guest must find the entry of the first and add none.
    ASSERT_EQ(callsAudioCount(scene(0)), 0);
    boxes().setWindowSource(1, LiveSource(LiveSourceType::guest, QStringLiteral("s1")));
    boxes().setWindowSource(2, LiveSource(LiveSourceType::guest, QStringLiteral("s2")));
    EXPECT_EQ(callsAudioCount(scene(0)), 1);

    // Emptying the selected box returns to the scene panel; another box keeps the selection.
    boxes().setWindowSource(2, std::nullopt);
    // Box 2 was the last one filled and is the selected box. With its source gone there is nothing
    // left to inspect, so the selection is cleared along with the panel.
    EXPECT_FALSE(st().selWindow.has_value());
    EXPECT_EQ(st().inspector, StudioInspector::scene);
    st().selWindow = 0;
    boxes().setWindowSource(3, std::nullopt);
    EXPECT_EQ(st().selWindow, 0);
    // Indexes outside the scene do nothing.
    boxes().setWindowSource(9, LiveSource(LiveSourceType::camera));
    boxes().setWindowSource(-1, LiveSource(LiveSourceType::camera));
    EXPECT_EQ(scene(0).windows.size(), 4u);
    // editedBox gives nullptr in both cases: index 9 lies outside the four boxes, and box 3 exists
    // but was emptied above. Callers need one null check for the two.
    EXPECT_EQ(BoxSources::editedBox(st(), 9), nullptr);
    EXPECT_EQ(BoxSources::editedBox(st(), 3), nullptr);
}

// Separates the two effects of a change by looking at two places: the calls recorded by the fake
// engine show what was pushed, and stored() shows what was saved. The first scene is the program;
// the second is changed through setSceneWindowSource, which names its scene.
TEST_F(BoxSourcesTest, TheProgramSceneIsPushedAndAnotherSceneOnlySaved)
{
    open();
    ASSERT_TRUE(st().previewOn);
    // Opening the studio already sends scenes to the engine. Clearing the record first makes the
    // counts below those of this one change.
    fake.clear();
    boxes().setWindowSource(1, LiveSource(LiveSourceType::image, QStringLiteral("/pics/new.png")));
    // A push makes two sceneTxn calls around its setScene call. Waiting for the second one means
    // the whole push is over before setScene is counted.
    ASSERT_TRUE(waitUntil([&] { return fake.count("sceneTxn") == 2; })) << "the push opened and closed";
    EXPECT_EQ(fake.count("setScene"), 1);
    ASSERT_TRUE(stored().landscape.scenes[0].windows[1].has_value());
    EXPECT_EQ(stored().landscape.scenes[0].windows[1]->path, QStringLiteral("/pics/new.png"));

    // Scene 1 is not on air: saved, no scene sent, the selection left as it is.
    fake.clear();
    // The blank scene has no box to fill, so one is given to it by hand. The rectangle list and
    // the window list are set together to keep them the same length.
    scene(1).customRects = std::vector<SceneRect>{canvasRect(0.1, 0.1, 0.3, 0.3)};
    scene(1).windows = {std::nullopt};
    st().selWindow = 0;
    boxes().setSceneWindowSource(1, 0, LiveSource(LiveSourceType::image, QStringLiteral("/pics/other.png")));
    // Pending work is run before counting. A count of zero taken straight after the call would
    // also be met by a push that had simply not started yet.
    settle();
    EXPECT_EQ(fake.count("setScene"), 0);
    EXPECT_EQ(stored().landscape.scenes[1].windows[0]->path, QStringLiteral("/pics/other.png"));
    EXPECT_EQ(st().selWindow, 0) << "the selection is not touched";
    // A camera there still brings the engine camera to the project's need with the save.
    boxes().setSceneWindowSource(1, 0, LiveSource(LiveSourceType::camera));
    settle();
    EXPECT_EQ(fake.count("setScene"), 0);
    // The camera call goes out although the scene itself was not sent: the engine camera follows
    // what the project's scenes hold, not just what the program shows.
    EXPECT_EQ(srcCallValues(fake, "setCameraEnabled", "on"), std::vector<double>({1}));
}

// Checks the labels as a table, one source per row. Guests and phones are reported first, because
// those labels are looked up in the list of connected people when the label is made.
TEST_F(BoxSourcesTest, EveryKindHasItsLabel)
{
    VideoCallService::instance().reportGuests(
        {{QStringLiteral("s1"), QStringLiteral("inv1"), {}, QStringLiteral("Ann"), QStringLiteral("Guest 1"), false},
         {QStringLiteral("s2"), QStringLiteral("inv2"), {}, {}, QStringLiteral("Guest 2"), false},
         {QStringLiteral("p1"), {}, {}, QStringLiteral("Phone camera"), QStringLiteral("Phone 1"), true},
         {QStringLiteral("p2"), {}, {}, QStringLiteral("<b>Bob</b>"), QStringLiteral("Phone 2"), true}});
    // Builds a source of the given kind and lets the row set the one or two fields that matter, so
    // each row fits in a single expression.
    const auto with = [](LiveSourceType type, std::function<void(LiveSource&)> set) {
        LiveSource s(type);
        set(s);
        return s;
    };
    struct Row {
        LiveSource source;
        QString label;
    };
    // The rows pin down uneven rules. Screen, studio and network names are trimmed, but a capture
    // card's name keeps its blanks. Addresses shrink to a lower-case host without port or path. A
    // guest is found by either of its first two ids, "inv1" or "s2". An unknown one falls back to
    // the bare kind, and markup in a name stays plain text.
    const std::vector<Row> rows = {
        {with(LiveSourceType::screen, [](LiveSource& s) { s.screen = {{"scName", "  Left  "}}; }), "Left"},
        {with(LiveSourceType::screen, [](LiveSource& s) { s.screen = {{"scMode", 1}}; }), "App window"},
        {LiveSource(LiveSourceType::screen), "Entire screen"},
        {with(LiveSourceType::studio, [](LiveSource& s) { s.vstudio = {{"name", " News "}}; }), "3D studio · News"},
        {LiveSource(LiveSourceType::studio), "3D studio"},
        {with(LiveSourceType::decklink, [](LiveSource& s) { s.deckLink = {{"dlDeviceName", " Card "}}; }), " Card "},
        {LiveSource(LiveSourceType::decklink), "Blackmagic device"},
        {with(LiveSourceType::browser, [](LiveSource& s) { s.browserUrl = " https://WWW.Example.org/a?b "; }),
         "Web page · www.example.org"},
        {LiveSource(LiveSourceType::browser), "Web page"},
        {with(LiveSourceType::network, [](LiveSource& s) { s.netName = " Door "; }), "Network camera · Door"},
        {with(LiveSourceType::network, [](LiveSource& s) { s.netName = "   "; s.path = "rtsp://Cam.Local:554/x"; }),
         "Network camera · cam.local"},
        {LiveSource(LiveSourceType::network), "Network camera"},
        {LiveSource(LiveSourceType::camera), "Camera"},
        {LiveSource(LiveSourceType::video, QStringLiteral("/a.mp4")), "Video"},
        {LiveSource(LiveSourceType::guest, QStringLiteral("inv1")), "Guest · Ann"},
        {LiveSource(LiveSourceType::guest, QStringLiteral("s2")), "Guest · Guest 2"},
        {LiveSource(LiveSourceType::guest, QStringLiteral("gone")), "Guest"},
        {LiveSource(LiveSourceType::ipcam, QStringLiteral("p1")), "Phone 1"},
        {LiveSource(LiveSourceType::ipcam, QStringLiteral("p2")), "Phone 2 · <b>Bob</b>"},
        {LiveSource(LiveSourceType::ipcam, QStringLiteral("none")), "IP camera"},
        {LiveSource(LiveSourceType::image, QStringLiteral("/p.png")), "Image"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BoxSources::srcLabel(row.source), row.label) << row.label.toStdString();
    // Text from which no host can be read is returned as it was typed, with the blanks around it
    // trimmed, so the label still shows something the user can recognise.
    EXPECT_EQ(BoxSources::shortHost(QStringLiteral("  not an address ")), QStringLiteral("not an address"));
}

// Replaces the variable dialog with a prepared answer and looks at what lands in the box. The
// second argument of addDynamicSource says that the scene's videos are full, so the limit is
// tested without filling a scene.
TEST_F(BoxSourcesTest, VariableBoxesRefuseAVideoWhenFullAndKeepTheirValuesWhenUnbound)
{
    SceneBook book = sourcesBook();
    // The middle value is a single blank on purpose. It must be left out when the variable fills a
    // box, so three values become two clips.
    book.variables.items.push_back(LiveVariable(QStringLiteral("Clips"), LiveVarType::video, false,
                                                  {QStringLiteral("/v/1.mp4"), QStringLiteral(" "), QStringLiteral("/v/2.mp4")}));
    book.variables.items.push_back(LiveVariable(QStringLiteral("Photo"), LiveVarType::image, false, {QStringLiteral("/p/1.png")}));
    open(book);
    std::optional<QString> answer;
    // The answer is captured by reference, so assigning to it changes what the next question
    // returns without installing the function again.
    boxes().pickVariable = [&answer](std::optional<QString>) { return srcReady(answer); };
    answer = QStringLiteral("clips");
    // With the videos marked as full, the choice is refused with a message and the box stays
    // empty. The same call with false, two steps on, succeeds, which shows that the flag alone
    // made the difference.
    run(boxes().addDynamicSource(1, true));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("This scene already has 1073741824 videos."));
    EXPECT_FALSE(scene(0).windows[1].has_value());
    run(boxes().addDynamicSource(1, false));
    ASSERT_TRUE(scene(0).windows[1].has_value()) << screen->lastToast().toStdString() << " "
                                                 << (st().book.variables.byName("clips") ? "found" : "gone");
    // The answer was typed as "clips", yet the box holds "Clips": the lookup ignores case and the
    // variable's own spelling is what is kept.
    EXPECT_EQ(scene(0).windows[1]->variable, QStringLiteral("Clips"));
    EXPECT_EQ(scene(0).windows[1]->clips, QStringList({"/v/1.mp4", "/v/2.mp4"}));
    EXPECT_EQ(scene(0).windows[1]->path, QStringLiteral("/v/1.mp4"));
    answer = QStringLiteral("Photo");
    // The flag is true again, as in the refused call, but this variable holds a picture. The limit
    // concerns videos, so the box is filled all the same.
    run(boxes().addDynamicSource(2, true));
    ASSERT_TRUE(scene(0).windows[2].has_value()) << "a picture is always taken";
    EXPECT_EQ(scene(0).windows[2]->type, LiveSourceType::image);
    EXPECT_FALSE(scene(0).windows[2]->audioOn);

    // "None" unbinds and keeps the values; a cancel changes nothing.
    answer = QString();
    run(boxes().pickSourceVariable(scene(0).id, 1));
    EXPECT_FALSE(scene(0).windows[1]->variable.has_value());
    EXPECT_EQ(scene(0).windows[1]->clips, QStringList({"/v/1.mp4", "/v/2.mp4"}));
    // No value at all means the dialog was cancelled, unlike the empty string above, which stands
    // for the choice "None". Mixing the two up would unbind a box when the user only closed the
    // dialog.
    answer.reset();
    // Binds the box again without the dialog, so that the cancel that follows has a binding it
    // could wrongly remove.
    boxes().bindSourceToVariable(scene(0).id, 1, QStringLiteral("Clips"));
    run(boxes().pickSourceVariable(scene(0).id, 1));
    EXPECT_EQ(scene(0).windows[1]->variable, QStringLiteral("Clips"));
}

// Watches the engine calls while camera boxes come and go, then while devices are chosen, and last
// while the program scene is pushed. Comparing whole vectors of values shows that unchanged states
// are not sent a second time.
TEST_F(BoxSourcesTest, TheCameraFollowsTheShownOrientationsCameraBoxes)
{
    open();
    // The landscape scenes hold no camera (the portrait one does not count): off, once.
    EXPECT_EQ(srcCallValues(fake, "setCameraEnabled", "on"), std::vector<double>({0}));
    fake.clear();
    // Box 1 gets a camera, then box 2, then box 1 is emptied. The need for a camera turns true at
    // the first step and stays true through the other two, so a single 1 is expected. Settling
    // after each step gives every one of them the chance to send a call.
    boxes().setWindowSource(1, LiveSource(LiveSourceType::camera));
    settle();
    boxes().setWindowSource(2, LiveSource(LiveSourceType::camera));
    settle();
    boxes().setWindowSource(1, std::nullopt);
    settle();
    EXPECT_EQ(srcCallValues(fake, "setCameraEnabled", "on"), std::vector<double>({1}));
    boxes().setWindowSource(2, std::nullopt);
    settle();
    EXPECT_EQ(srcCallValues(fake, "setCameraEnabled", "on"), std::vector<double>({1, 0}));

    // Devices: the second camera box names its own; the first drives the engine's main one.
    boxes().setWindowSource(1, LiveSource(LiveSourceType::camera));
    boxes().setWindowSource(2, LiveSource(LiveSourceType::camera));
    settle();
    fake.clear();
    // chooseDevice acts on the selected box, so selecting box 2 decides whose device is set. Box 1
    // comes first and keeps no device of its own, because it drives the engine's main camera.
    st().selWindow = 2;
    run(cameras().chooseDevice(5));
    EXPECT_EQ(scene(0).windows[2]->camDeviceId, 5);
    EXPECT_FALSE(scene(0).windows[1]->camDeviceId.has_value());
    EXPECT_EQ(fake.count("setCameraDevice"), 0);
    ASSERT_GE(fake.count("setScene"), 1);
    st().selWindow = 1;
    // Box 1 now asks for device 5, which box 2 already holds. The main camera must not be moved
    // onto it, so no call goes out. Device 6 is free and reaches the engine in the next step.
    run(cameras().chooseDevice(5));
    EXPECT_EQ(fake.count("setCameraDevice"), 0) << "the device is the other box's";
    run(cameras().chooseDevice(6));
    EXPECT_EQ(srcCallValues(fake, "setCameraDevice", "id"), std::vector<double>({6}));
    // No camera box: the main device directly, no scene change.
    boxes().setWindowSource(1, std::nullopt);
    boxes().setWindowSource(2, std::nullopt);
    settle();
    fake.clear();
    // Without a camera box there is no source to hold the choice, so it goes to the engine and is
    // remembered as the main device, which cameraId() then reports.
    run(cameras().chooseDevice(3));
    EXPECT_EQ(srcCallValues(fake, "setCameraDevice", "id"), std::vector<double>({3}));
    EXPECT_EQ(cameras().cameraId(), 3);
    cameras().setCameraFlip(nullptr, true);   // no camera box: nothing

    // The program scene's camera side goes out once.
    scene(0).cameraFront = true;
    fake.clear();
    // Two pushes of the same scene give one switchCamera call, since the side did not change
    // between them.
    run(screen->pushActiveScene());
    run(screen->pushActiveScene());
    EXPECT_EQ(srcCallValues(fake, "switchCamera", "front"), std::vector<double>({1}));
}

// Holds the engine's answer back so that a load can be observed in the middle, and starts a second
// one meanwhile. The later part uses the loaded list to test which device the controls show.
TEST_F(BoxSourcesTest, CameraListLoadsRunOneAtATime)
{
    open();
    fake.clear();
    // A held answer keeps the call open until release() is called. That makes the overlap of the
    // two loads certain instead of a matter of timing.
    fake.script("availableCamerasAsync", {SrcAnswer::held()});
    // The list comes as text with one camera per line, the id before the bar and the name after
    // it. These two lines become the two cameras counted below, with ids 4 and 9.
    fake.script("availableCamerasResult", {SrcAnswer::of(std::string("4|Desk cam\n9|Door cam"))});
    fake.script("currentCamera", {SrcAnswer::of(int64_t(9))});
    // Both tasks are kept in variables: the first has to stay alive while it waits for the held
    // answer, and the second is asked whether it finished at once.
    auto first = cameras().loadPcCameras();
    auto second = cameras().loadPcCameras();
    EXPECT_TRUE(second.isReady()) << "skipped while one runs";
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    EXPECT_EQ(fake.count("availableCamerasAsync"), 1);
    fake.release("availableCamerasAsync");
    ASSERT_TRUE(waitUntil([&] { return !cameras().loading(); }));
    ASSERT_EQ(cameras().cameras().size(), 2u);
    EXPECT_EQ(cameras().cameraId(), 9);
    // A stored device the engine does not list: the controls show the main device.
    boxes().setWindowSource(1, LiveSource(LiveSourceType::camera));
    // Device 77 is not among the listed ids 4 and 9, so the controls fall back to the main device
    // 9. The box keeps its stored 77; only what is shown changes. With 4, which is listed, the
    // box's own device is shown.
    scene(0).windows[1]->camDeviceId = 77;
    st().selWindow = 1;
    EXPECT_EQ(cameras().shownDevice(), 9);
    scene(0).windows[1]->camDeviceId = 4;
    EXPECT_EQ(cameras().shownDevice(), 4);
}

// Tests the picker first as data, through sections(), and then as a dialog driven by real mouse
// events. The arguments 3 and true stand for box 3 as the target and for the video limit having
// been reached.
TEST_F(BoxSourcesTest, ThePickerDimsByTheLimitButKeepsItsTilesWidgetsAndFillsTheGivenBox)
{
    open();
    studio(0);
    std::vector<PickerSection> sections = picker().sections(3, true);
    for (const char* label : {"Network camera", "Playlist", "Video", "Preset video"}) {
        // The labels are spread over two sections, so the inner loop tries the second section only
        // if the first did not have the tile.
        const PickerTile* t = nullptr;
        for (const char* section : {"Cameras & devices", "Media"})
            if (!t)
                t = tileIn(sections, QString::fromLatin1(section), QString::fromLatin1(label));
        ASSERT_NE(t, nullptr) << label;
        EXPECT_FALSE(t->enabled) << label;
        EXPECT_EQ(t->hint, QStringLiteral("Max 1073741824")) << label;
    }
    std::vector<QString> titles;
    for (const PickerSection& s : sections)
        titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Graphics", "Text", "Cameras & devices", "Screen & web", "Media", "Data",
                                             "Guests", "Audio"}));
    // A filter works on whole sections and can leave several of them, so the test counts sections
    // and not tiles: four for "media" and two for "text".
    std::vector<PickerSection> media = picker().sections(-1, false, QStringLiteral("media"));
    EXPECT_EQ(media.size(), 4u);
    EXPECT_EQ(picker().sections(-1, false, QStringLiteral("text")).size(), 2u);

    picker().open(3, true);
    auto* dialog = static_cast<SourcePickerDialog*>(picker().dialog());
    ASSERT_NE(dialog, nullptr);
    SourcePickerTile* video = dialog->tile(QStringLiteral("Video"));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->dimmed());
    EXPECT_TRUE(video->isEnabled()) << "a dimmed tile still takes a right click and shows its tip";
    EXPECT_EQ(video->tipText(), QStringLiteral("Video · Max 1073741824"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The clicks are sent to the native window and not to the tile itself, so they travel through
    // Qt's normal delivery and would show a tile that no longer takes events.
    QWindow* window = dialog->windowHandle();
    ASSERT_NE(window, nullptr);
    // The tile may lie below the visible part of the scroll area. It has to be scrolled into view,
    // and the scrolling settled, before its centre is turned into window coordinates; otherwise
    // the click would hit something else.
    dialog->body()->ensureWidgetVisible(video);
    settle();
    const QPoint at = video->mapTo(dialog, video->rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return picker().shownMenu() != nullptr; }));
    ASSERT_EQ(picker().shownMenu()->actions().size(), 1);
    EXPECT_EQ(picker().shownMenu()->actions().front()->text(), QStringLiteral("Remove from toolbar")) << "video is pinned";
    picker().shownMenu()->close();
    // The next check expects that no menu is shown, so the first menu must be gone before it
    // starts.
    ASSERT_TRUE(waitUntil([&] { return picker().shownMenu() == nullptr; }));
    SourcePickerTile* text = dialog->tile(QStringLiteral("Text"));
    dialog->body()->ensureWidgetVisible(text);
    settle();
    QTest::mouseClick(window, Qt::RightButton, {}, text->mapTo(dialog, text->rect().center()));
    settle();
    EXPECT_EQ(picker().shownMenu(), nullptr) << "Text cannot be pinned";
    // Camera goes into box 3 and adds no box.
    dialog->tile(QStringLiteral("Camera"))->onTap();
    ASSERT_TRUE(waitUntil([&] { return scene(0).windows[3].has_value(); }));
    EXPECT_EQ(scene(0).windows[3]->type, LiveSourceType::camera);
    EXPECT_EQ(scene(0).windows.size(), 4u);
    EXPECT_TRUE(waitUntil([&] { return picker().dialog() == nullptr; }));
}

// Follows the temporary box that the picker makes when it is opened without one. It must exist
// while the question is open, vanish on a cancel, and remain once a source arrives.
TEST_F(BoxSourcesTest, APickerWithoutABoxMakesOneOnlyForSourcesAndDropsItWhenCancelled)
{
    open();
    studio(1);
    const std::size_t before = scene(1).windows.size();
    bool asked = false;
    // The function is a coroutine that uses its captures, so it has to stay stored in asks until
    // the task has finished. The count is checked inside it, because the temporary box exists only
    // while the question is unanswered.
    picker().asks.browserUrl = [&](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        asked = true;
        EXPECT_EQ(scene(1).windows.size(), before + 1) << "the pending box waits for the answer";
        co_return std::nullopt;
    };
    std::vector<PickerSection> sections = picker().sections(-1, false);
    // The -1 says that the caller has no box, so the picker makes its own. The dialog is not
    // opened: the tile is taken from the sections and chosen directly.
    picker().choose(*tileIn(sections, QStringLiteral("Screen & web"), QStringLiteral("Web page")), -1);
    // Both conditions are needed. The number of boxes equals the old one before the picker starts
    // as well, so without the flag the wait could end too early.
    ASSERT_TRUE(waitUntil([&] { return asked && scene(1).windows.size() == before; }));
    EXPECT_EQ(stored().landscape.scenes[1].windows.size(), before) << "saved without it";
    EXPECT_EQ(st().desk.pendingBox, -1);

    // A guest who calls herself "Logo" is still a source that needs a box.
    VideoCallService::instance().reportGuests(
        {{QStringLiteral("g1"), QStringLiteral("inv"), {}, QStringLiteral("Logo"), QStringLiteral("Guest 1"), false},
         {QStringLiteral("g2"), {}, {}, {}, QStringLiteral("Guest 2"), false}});
    sections = picker().sections(-1, false);
    const PickerTile* logo = tileIn(sections, QStringLiteral("Guests"), QStringLiteral("Logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->hint, QStringLiteral("Guest 1"));
    // A guest without a name is still offered under the place name "Guest 2", and the hint "Empty"
    // sets it apart from a named guest, whose hint is the place.
    EXPECT_EQ(tileIn(sections, QStringLiteral("Guests"), QStringLiteral("Guest 2"))->hint, QStringLiteral("Empty"));
    picker().choose(*logo, -1);
    ASSERT_TRUE(waitUntil([&] { return scene(1).windows.size() == before + 1 && scene(1).windows.back().has_value(); }));
    EXPECT_EQ(scene(1).windows.back()->type, LiveSourceType::guest);
    EXPECT_EQ(scene(1).windows.back()->path, QStringLiteral("g1"));
    // The placed guest is no longer offered; with everyone placed one dimmed "Guest" remains.
    sections = picker().sections(-1, false);
    // This proves that placed guests are left out of the list. The second guest is still free at
    // this point, so the single dimmed tile is not expected yet.
    EXPECT_EQ(tileIn(sections, QStringLiteral("Guests"), QStringLiteral("Logo")), nullptr);
    scene(1).windows.back() = LiveSource(LiveSourceType::guest, QStringLiteral("g1"));
    boxes().setWindowSource(int(scene(1).windows.size()) - 1, LiveSource(LiveSourceType::guest, QStringLiteral("g1")));
    scene(1).addBox();
    // The second guest is written straight into a new box without going through BoxSources. The
    // picker must work from what the scene holds, however it got there.
    scene(1).windows.back() = LiveSource(LiveSourceType::guest, QStringLiteral("g2"));
    sections = picker().sections(-1, false);
    const PickerTile* none = tileIn(sections, QStringLiteral("Guests"), QStringLiteral("Guest"));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->enabled);
    EXPECT_EQ(none->hint, QStringLiteral("No guest"));
}

// Compares the audio tiles with a table of expected states. A tile can be unavailable for two
// reasons, being in the scene already or not being set up, and the hint must tell which of them
// applies.
TEST_F(BoxSourcesTest, AudioTilesFollowTheSceneAndThePresets)
{
    open();
    studio(0);
    scene(0).audios.push_back(LiveSceneAudio::presetRef(QStringLiteral("audio1")));
    // Replaces the question whether a preset is set up. It says yes for mic3 and audio1 only, so
    // Mic 3 is offered, Mic 2 is sent to the presets, and the background music still asks for a
    // file.
    picker().asks.presetSet = [](const QString& key) { return key == QLatin1String("mic3") || key == QLatin1String("audio1"); };
    std::vector<PickerSection> sections = picker().sections(-1, false, QStringLiteral("audio"));
    ASSERT_EQ(sections.size(), 1u);
    using G = ZqIcon::Glyph;
    // One tile with its expected state. Being in the scene comes before the preset state: the
    // entry pushed above makes its tile read "In this scene" even though its preset is set up.
    struct Row {
        const char* label;
        bool enabled;
        const char* hint;
        G icon;
    };
    const Row rows[] = {
        {"Audio file", true, "", G::folder},
        {"Mic 1", false, "In this scene", G::mic},
        {"Mic 2", false, "Set up in Presets", G::mic},
        {"Mic 3", true, "", G::mic},
        {"Voice over", false, "In this scene", G::note},
        {"Background music", true, "Pick a file", G::note},
        {"Video call audio", true, "", G::group},
    };
    for (const Row& row : rows) {
        const PickerTile* t = tileIn(sections, QStringLiteral("Audio"), QString::fromLatin1(row.label));
        ASSERT_NE(t, nullptr) << row.label;
        EXPECT_EQ(t->enabled, row.enabled) << row.label;
        EXPECT_EQ(t->hint, QString::fromLatin1(row.hint)) << row.label;
        EXPECT_EQ(t->icon, row.icon) << row.label;
        // Audio belongs to the scene and not to a place on the canvas, so choosing such a tile
        // must not create a box.
        EXPECT_FALSE(t->needsBox) << row.label;
    }
    EXPECT_EQ(sections.front().tiles.size(), 9u);
    // Without a scene to edit, the audio filter leaves nothing.
    st().book.landscape = LiveScenes({}, -1);
    EXPECT_TRUE(picker().sections(-1, false, QStringLiteral("audio")).empty());
}

// Adds sources by kind without the dialog. Each part builds on the boxes of the part before: six
// web pages, one extra box whose question is cancelled, a studio behind them all, and last a
// refusal while the scene is on air.
TEST_F(BoxSourcesTest, AddingByKindCascadesCoversTheCanvasAndStopsOnAir)
{
    open();
    studio(1);
    std::vector<double> corners;
    picker().asks.browserUrl = [&](std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        // The box is made before the question is asked, so the last rectangle already belongs to
        // the source being added. Its left edge is recorded here, at the moment the user would see
        // it.
        corners.push_back(scene(1).customRects->back().x);
        co_return QStringLiteral("https://example.org");
    };
    for (int i = 0; i < 6; ++i)
        run(picker().addSource(QStringLiteral("all"), std::nullopt, QStringLiteral("web")));
    ASSERT_EQ(corners.size(), 6u);
    // Each new box moves 0.04 to the right: 0.33, 0.37, 0.41, 0.45, 0.49. After five places the
    // row starts again, so the sixth box is back at 0.33. The comparison allows 1e-9 for rounding
    // in the sums.
    const double expected[] = {0.33, 0.37, 0.41, 0.45, 0.49, 0.33};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(corners[std::size_t(i)], expected[i], 1e-9) << i;
    EXPECT_EQ(scene(1).windows.size(), 6u);
    EXPECT_EQ(scene(1).windows.back()->browserUrl, QStringLiteral("https://example.org"));

    // A web tool on an empty box given by the caller, cancelled: that box stays.
    scene(1).addBox();
    picker().asks.browserUrl = [](std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // Box 6 is the seventh box, added just above by the test. The picker did not make it, so the
    // cancel must not take it away; compare the temporary box of the test before, which is
    // dropped.
    run(picker().runTool(QStringLiteral("web"), 6));
    EXPECT_EQ(scene(1).windows.size(), 7u);

    // A 3D studio covers the canvas and lies behind every box.
    picker().asks.studioSource = []() -> QCoro::Task<std::optional<LiveSource>> { co_return LiveSource(LiveSourceType::studio); };
    run(picker().addSource(QStringLiteral("all"), std::nullopt, QStringLiteral("studio")));
    // The drawing order lists boxes from back to front, so its first entry is the one behind all
    // others. The studio was added last, which means it was moved there and did not simply land
    // there by its index.
    const std::vector<int> order = scene(1).drawOrder(false);
    ASSERT_FALSE(order.empty());
    const int bottom = order.front();
    ASSERT_TRUE(scene(1).windows[std::size_t(bottom)].has_value());
    EXPECT_EQ(scene(1).windows[std::size_t(bottom)]->type, LiveSourceType::studio);
    EXPECT_EQ((*scene(1).customRects)[std::size_t(bottom)], [] {
        SceneRect r = canvasRect(0, 0, 1, 1);
        return r;
    }());

    // A video over the limit is refused before any box is made (forced here by the count).
    // On air with the program on the stage: only the message.
    st().scenes().active = 1;
    // The edited scene and the program are now both scene 1 and the output is running. All three
    // together lock editing; the earlier steps used the same scene without being on air.
    studio(1, true);
    const std::size_t boxesBefore = scene(1).windows.size();
    run(picker().runTool(QStringLiteral("camera")));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("This scene is on air. Pick another scene in Preview to edit it."));
    EXPECT_EQ(scene(1).windows.size(), boxesBefore);
}

// Builds a new rail for each state and compares its rows. The middle part goes through the stored
// setting and a reopened screen, so the pins are seen to survive without the old objects.
TEST_F(BoxSourcesTest, TheRailShowsThePinsInRowsOfTwoAndPinningSurvivesARestart)
{
    open();
    studio(0);
    // Turns the rows into text for comparison. A row has two places, and a missing tile in one of
    // them is a null pointer, written here as an empty string.
    const auto labels = [](const ToolRail& rail) {
        std::vector<std::vector<QString>> out;
        for (const auto& row : rail.rows())
            out.push_back({row[0] ? row[0]->label() : QString(), row[1] ? row[1]->label() : QString()});
        return out;
    };
    {
        // The rail lives in a block of its own, so it is gone before the pins are changed below
        // and a new one is built from the new list.
        ToolRail rail(*screen, nullptr);
        EXPECT_EQ(labels(rail), (std::vector<std::vector<QString>>{{"Frame", ""},
                                                                   {"Playlist", "Video"},
                                                                   {"Image", "Text"},
                                                                   {"Shape", "Camera"},
                                                                   {"Screen", "Web"},
                                                                   {"Preset", "More"}}));
        EXPECT_EQ(rail.width(), ToolRail::kW);
        EXPECT_EQ(rail.tile(QStringLiteral("Camera"))->dragText, QStringLiteral("src:camera"));
        EXPECT_EQ(rail.tile(QStringLiteral("Camera"))->tip(), QStringLiteral("Add a camera"));
        // A tap on Camera adds a box with a camera.
        const std::size_t before = scene(0).windows.size();
        rail.tile(QStringLiteral("Camera"))->onTap();
        ASSERT_TRUE(waitUntil([&] { return scene(0).windows.size() == before + 1; }));
        EXPECT_EQ(scene(0).windows.back()->type, LiveSourceType::camera);
        // Screen offers its two captures, their icons readable with the desk in dark.
        QCoro::waitFor(LiveAppearance::instance().setMode(ThemeMode::dark));
        rail.tile(QStringLiteral("Screen"))->onTap();
        ASSERT_NE(rail.shownMenu(), nullptr);
        QStringList entries;
        const QImage drawnMenu = rail.shownMenu()->grab().toImage();
        // Takes the colour of the menu's ground from a point four pixels inside the right edge at
        // half height, away from the icons, which stand beside the text.
        const QColor menuGround = drawnMenu.pixelColor(drawnMenu.width() - 4, drawnMenu.height() / 2);
        for (QAction* a : rail.shownMenu()->actions()) {
            entries << a->text();
            ASSERT_FALSE(a->icon().isNull()) << a->text().toStdString() << " carries its kind's icon";
            // Its ink reads on the menu: the most opaque pixel of the drawn icon.
            const QImage glyph = a->icon().pixmap(16).toImage();
            // Icon edges are smoothed and partly transparent, so one of their pixels would give
            // too weak a colour. The search starts from full transparency and keeps the most
            // opaque pixel; its alpha is then set to full, so the contrast is computed for the
            // plain ink.
            QColor ink(Qt::transparent);
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x)
                    if (glyph.pixelColor(x, y).alpha() > ink.alpha())
                        ink = glyph.pixelColor(x, y);
            ink.setAlpha(255);
            EXPECT_GE(AppTheme::contrast(ink, menuGround), 3.0) << a->text().toStdString();
        }
        EXPECT_EQ(entries, QStringList({"Entire screen", "App window"}));
        rail.shownMenu()->close();
        // The appearance is shared by the whole process, so the dark mode set above is undone
        // before the rest of the test runs.
        LiveAppearance::instance().resetForTesting();
    }
    // An unknown key is hidden but kept; removing Web is saved at once.
    st().desk.pinnedTools = {QStringLiteral("camera"), QStringLiteral("bogus"), QStringLiteral("web")};
    picker().setPinned(QStringLiteral("web"), false);
    {
        ToolRail rail(*screen, nullptr);
        EXPECT_EQ(labels(rail), (std::vector<std::vector<QString>>{{"Frame", ""}, {"Camera", "More"}}));
    }
    settle();
    // Saving happens in the background, so the raw setting is read until it has the expected text.
    // The quotes are part of the search, which makes it match whole keys and not letters inside
    // another word.
    ASSERT_TRUE(waitUntil([&] {
        const auto text = run(SettingsService::readRaw(QString::fromLatin1(StudioPrefs::kSettingKey)));
        return text && text->contains(QStringLiteral("\"bogus\"")) && !text->contains(QStringLiteral("\"web\""));
    }));
    // The old screen is destroyed before the new one opens, so the pins can only come from the
    // stored setting.
    screen.reset();
    reopen();
    EXPECT_EQ(st().desk.pinnedTools, QStringList({"camera", "bogus"}));

    // Locked editing: every tool dimmed, not draggable, a tap only gives the message.
    st().scenes().active = 0;
    studio(0, true);
    ToolRail rail(*screen, nullptr);
    // The second place of a row can be empty, hence the null check. Without drag text a tile
    // cannot be dragged onto the canvas, so the lock also covers that way of adding a source.
    for (const auto& row : rail.rows())
        for (RailToolTile* t : row)
            if (t) {
                EXPECT_FALSE(t->look().enabled) << t->label().toStdString();
                EXPECT_TRUE(t->dragText.isEmpty()) << t->label().toStdString();
            }
}

// Shows the picker at both ends of its scroll range and the rail in its free and locked states.
// Apart from the checks on exposure and on the sign for more content, the pictures are its result.
TEST_F(BoxSourcesTest, ThePickerAndTheRailOnAVirtualScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real X server";
    open();
    studio(0);
    // The first guest's name contains markup, so the picture shows whether the tile draws it as
    // plain text.
    VideoCallService::instance().reportGuests(
        {{QStringLiteral("g1"), {}, {}, QStringLiteral("Maria <i>Lopez</i>"), QStringLiteral("Guest 1"), false},
         {QStringLiteral("g2"), {}, {}, {}, QStringLiteral("Guest 2"), false}});
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    picker().open(-1, false);
    auto* dialog = static_cast<SourcePickerDialog*>(picker().dialog());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    settle();
    // At the top there is more content below, so the sign is on. Scrolled to the maximum there is
    // nothing further, so it must go off.
    EXPECT_TRUE(dialog->moreShown());
    saveSourcesShot(*dialog, "source_picker.png");
    dialog->body()->verticalScrollBar()->setValue(dialog->body()->verticalScrollBar()->maximum());
    settle();
    EXPECT_FALSE(dialog->moreShown());
    saveSourcesShot(*dialog, "source_picker_end.png");
    dialog->close();
    picker().open(3, true);
    // The dialog is fetched again, because the pointer held so far belongs to the one just closed.
    dialog = static_cast<SourcePickerDialog*>(picker().dialog());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->body()->verticalScrollBar()->setValue(300);
    settle();
    saveSourcesShot(*dialog, "source_picker_videos_full.png");
    dialog->close();

    scene(0).framePath = QStringLiteral("/frames/f.png");
    ToolRail rail(*screen, nullptr);
    rail.resize(ToolRail::kW, 420);
    rail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
    saveSourcesShot(rail, "tool_rail.png");
    st().scenes().active = 0;
    studio(0, true);
    // The state was changed directly by studio(), so the rail is told to build itself again;
    // otherwise the picture could show the tiles of the unlocked state.
    rail.build();
    settle();
    saveSourcesShot(rail, "tool_rail_locked.png");
}

// Edits playlists through VideoBoxes and checks two rules on the way: path stays equal to the
// first clip, and looping excludes moving on to another scene. The last parts compare a box of the
// program with a box of a scene that is only being edited.
TEST_F(BoxSourcesTest, PlaylistEditsLoopAndEndActionsByTheirRules)
{
    open();
    ASSERT_TRUE(st().previewOn);
    const auto playlist = [](QStringList clips) {
        LiveSource s(LiveSourceType::video);
        s.addClips(clips);
        return s;
    };
    // Looks the box up at each use, so it stays right when the source is replaced. It needs a
    // filled box: after the last clip is removed the window is empty, and the test fills it again
    // before the next use.
    const auto box = [&]() -> LiveSource& { return *scene(0).windows[1]; };
    scene(0).windows[1] = playlist({"/c/a.mp4", "/c/b.mp4"});
    videos().removeClipFromWindow(1, 0);
    EXPECT_EQ(box().clips, QStringList({"/c/b.mp4"}));
    EXPECT_EQ(box().path, QStringLiteral("/c/b.mp4"));
    videos().removeClipFromWindow(1, 0);
    EXPECT_FALSE(scene(0).windows[1].has_value()) << "the only clip gone: the box is empty";

    scene(0).windows[1] = playlist({"/c/a.mp4"});
    // The list repeats a clip that is already in the box and names another one twice. Four paths
    // go in, and two new clips come out after the existing one.
    videos().addClips(1, {"/c/a.mp4", "/c/b.mp4", "/c/b.mp4", "/c/c.mp4"});
    EXPECT_EQ(box().clips, QStringList({"/c/a.mp4", "/c/b.mp4", "/c/c.mp4"})) << "each path once";
    // The target is an index in the finished list, so with three clips 0 to 2 are valid and 3 is
    // ignored. Moving 0 to 1 afterwards turns a, b, c into b, a, c, and path follows the new first
    // clip.
    videos().moveClipInWindow(1, 0, 3);
    EXPECT_EQ(box().clips, QStringList({"/c/a.mp4", "/c/b.mp4", "/c/c.mp4"})) << "to the clip count: nothing";
    videos().moveClipInWindow(1, 0, 1);
    EXPECT_EQ(box().clips, QStringList({"/c/b.mp4", "/c/a.mp4", "/c/c.mp4"}));
    EXPECT_EQ(box().path, QStringLiteral("/c/b.mp4"));
    // A keyed single clip warns when it becomes a playlist.
    scene(0).windows[2] = LiveSource(LiveSourceType::video, QStringLiteral("/c/k.mp4"));
    scene(0).windows[2]->setChromaFull(true);
    videos().addClips(2, {"/c/l.mp4"});
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Green screen is off while the box has more than one video."));

    // "Next scene" turns the loop off and tells the program engine; loop on clears it again.
    fake.clear();
    // No scene id means the next scene in order, an id such as "four" further down means that
    // scene, and kNoEndAction means that nothing happens at the end.
    videos().setEndAction(1, std::nullopt);
    EXPECT_TRUE(box().autoNextScene);
    EXPECT_FALSE(box().loop);
    settle();
    EXPECT_EQ(srcCallValues(fake, "setWindowLoop", "loop"), std::vector<double>({0}));
    videos().toggleSourceLoop(1);
    EXPECT_TRUE(box().loop);
    EXPECT_FALSE(box().autoNextScene) << "looping and the end action exclude each other";
    videos().setEndAction(1, QString::fromLatin1(VideoBoxes::kNoEndAction));
    EXPECT_FALSE(box().autoNextScene);
    EXPECT_TRUE(box().loop) << "Do nothing keeps the loop";

    // Another scene's box: saved, nothing sent.
    st().desk.studioMode = true;
    st().editIdx = 1;
    scene(1).customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1)};
    scene(1).windows = {playlist({"/c/x.mp4", "/c/y.mp4"})};
    // Three edits of the program's box were made since the record was cleared, and each sends its
    // loop state. All three must have arrived before the next clear, or a late one would be
    // counted against the other scene.
    ASSERT_TRUE(waitUntil([&] { return fake.count("setWindowLoop") == 3; })) << "the program's box told each time";
    fake.clear();
    videos().setEndAction(0, QStringLiteral("four"));
    videos().toggleSourceLoop(0);
    videos().playClipInWindow(0, 1);
    settle();
    EXPECT_EQ(fake.count("setWindowLoop") + fake.count("setWindowClip"), 0);
    // The chosen clip is remembered for the box even though nothing was sent, so the panel can
    // mark it as the current one.
    EXPECT_EQ(videos().videoClipIndex().at(0), 1);
    EXPECT_TRUE(stored().landscape.scenes[1].windows[0]->loop);

    // Selecting a scene starts the clip marks and the handled ends again.
    run(screen->selectScene(1));
    EXPECT_TRUE(videos().videoClipIndex().empty());
    EXPECT_TRUE(videos().playlistEndHandled().empty());
}

// Drives the poll by hand with scripted status lines. It goes from no output, through short lines
// and a call that stays open, to ended playlists, and checks at each stage what is remembered and
// whether the program switches.
TEST_F(BoxSourcesTest, TheStatusPollRunsOnAirOneCallAtATimeAndEndsSwitchOnce)
{
    SceneBook book = sourcesBook();
    LiveScene& first = book.landscape.scenes[0];
    LiveSource a(LiveSourceType::video);
    // Boxes 1 and 2 get the same playlist with the same end action. Both can then report their end
    // in one poll, which is what would cause a double switch.
    a.addClips({"/c/a1.mp4", "/c/a2.mp4"});
    a.setAutoNextScene(true);
    first.windows[1] = a;
    first.windows[2] = a;
    open(book);
    ASSERT_TRUE(st().previewOn);
    EXPECT_EQ(videos().videoWindowsInScene(), std::vector<int>({1, 2}));
    fake.clear();
    run(videos().pollSourceStatus());
    EXPECT_EQ(fake.count("windowStatus"), 0) << "no output: no status calls";

    st().onAir = true;
    // Four to six fields: no clip mark and no end; a duration of 0 is stored.
    fake.script("windowStatus", {SrcAnswer::of(std::string("1500,0,false,false,1,2"))});
    run(videos().pollSourceStatus());
    // One status call is made for each of the two video boxes. The line "1500,0,..." gives the
    // position first and the duration second, so 1500 is stored as the position and 0 as the
    // duration.
    EXPECT_EQ(fake.count("windowStatus"), 2);
    EXPECT_EQ(videos().videoDurMs().at(1), 0);
    EXPECT_EQ(videos().videoPosMs().at(2), 1500);
    EXPECT_TRUE(videos().videoClipIndex().empty());
    EXPECT_EQ(st().scenes().active, 0);
    const std::uint64_t tick = videos().videoStatusTick();
    run(videos().pollSourceStatus());
    EXPECT_EQ(videos().videoStatusTick(), tick) << "nothing changed: no tick";

    // A slow answer while the next tick fires: one call in flight.
    fake.clear();
    fake.script("windowStatus", {SrcAnswer::held()});
    auto slow = videos().pollSourceStatus();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    // The second poll returns at once instead of queuing. Queued polls would pile up behind a slow
    // engine and then work on old answers.
    auto skipped = videos().pollSourceStatus();
    EXPECT_TRUE(skipped.isReady());
    EXPECT_EQ(fake.count("windowStatus"), 1);
    // The answer for the second box is scripted before the first one is released, because the
    // running poll goes on to it straight away. The seventh field, true, is what reports the end
    // of the playlist.
    fake.script("windowStatus", {SrcAnswer::of(std::string("100,9000,false,false,1,2,true"))});
    fake.release("windowStatus", std::string("100,9000,false,false,1,2,true"));
    ASSERT_TRUE(waitUntil([&] { return slow.isReady(); }));
    // Both playlists ended: the program switches once (the guard holds the second).
    EXPECT_EQ(st().scenes().active, 1);

    // "Next scene" on the last scene wraps; an end reported while the switch settles
    // switches after the hold.
    scene(1).customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1)};
    scene(1).windows = {a};
    // The studio's own 400 ms ticks run polls too: off air while the clock moves.
    const auto later = [&](int ms) {
        // Taking the output off air keeps the studio's own ticks from using up the scripted
        // answers while the clock is moved. It goes back on air afterwards, so the poll made by
        // hand does its work.
        st().onAir = false;
        clock.advance(ms);
        settle();
        st().onAir = true;
    };
    // Lets the guard left by the first switch run out. Otherwise it could be the guard that stops
    // the next switch, and the test is meant to show the effect of holdSwitch().
    later(VideoBoxes::kEndActionGuardMs);
    ASSERT_FALSE(screen->switchHeld());
    screen->holdSwitch();
    ASSERT_TRUE(screen->switchHeld());
    fake.script("windowStatus", {SrcAnswer::of(std::string("100,9000,false,false,1,2,true"))});
    run(videos().pollSourceStatus());
    EXPECT_EQ(st().scenes().active, 1) << "held: not switched, not marked";
    // An end that arrives during the hold must not be marked as handled. If it were, the poll
    // after the hold would skip it and the program would stay on the finished playlist.
    EXPECT_TRUE(videos().playlistEndHandled().empty());
    later(LiveStreamScreen::kSwitchHoldMs);
    run(videos().pollSourceStatus());
    EXPECT_EQ(st().scenes().active, 0) << "the last scene's next is the first";
}

// Checks the naming rules on plain values first, then the panel's end choices on an opened book,
// and last the replacement of a clip by its copy in the scenes and in the library.
TEST_F(BoxSourcesTest, PlaylistPanelsNameClipsScenesAndDropsAndSwapAConvertedCopyIn)
{
    struct Name {
        const char* path;
        const char* name;
    };
    // The rows cover both kinds of path separator. Only the last suffix is taken off, so "a.b.mov"
    // becomes "a.b", and a name whose only dot comes first keeps it.
    for (const Name& n : {Name{"/clips/Street walk.mp4", "Street walk"}, Name{"C:\\clips\\a.b.mov", "a.b"},
                          Name{"/clips/.hidden", ".hidden"}, Name{"plain", "plain"}})
        EXPECT_EQ(PlaylistPanels::clipName(QString::fromLatin1(n.path)), QString::fromLatin1(n.name)) << n.path;
    LiveSource three(LiveSourceType::video);
    three.addClips({"/c/1.mp4", "/c/2.mp4", "/c/3.mp4"});
    LiveSource one(LiveSourceType::video, QStringLiteral("/c/1.mp4"));
    LiveSource single = one;
    single.single = true;
    EXPECT_EQ(PlaylistPanels::playlistTitle(three), QStringLiteral("Playlist · 3"));
    EXPECT_EQ(PlaylistPanels::playlistTitle(one), QStringLiteral("Playlist"));
    // Two boxes with one clip differ in title by their single flag alone: one was added as a
    // video, the other is a playlist that happens to hold one clip.
    EXPECT_EQ(PlaylistPanels::playlistTitle(single), QStringLiteral("Video"));
    // The second argument is a clip index counted from 0, and the text counts from 1, so index 0
    // reads "now: 1". With no clips there is no current one to name.
    EXPECT_EQ(PlaylistPanels::playlistSummary(3, 0), QStringLiteral("3 videos · now: 1"));
    EXPECT_EQ(PlaylistPanels::playlistSummary(1, 0), QStringLiteral("1 video · now: 1"));
    EXPECT_EQ(PlaylistPanels::playlistSummary(0, 0), QStringLiteral("No videos"));
    EXPECT_EQ(PlaylistPanels::dropTarget(1, 3), 2) << "row 2 dropped below row 3 goes last";
    // The second argument is a gap between rows, not a row: gap 0 lies above the first row.
    // Dropping a row into a gap below it shifts the later rows up by one, so gap 3 gives index 2
    // in the case above. Both gaps next to the row leave it where it is.
    EXPECT_EQ(PlaylistPanels::dropTarget(2, 0), 0);
    EXPECT_FALSE(PlaylistPanels::dropTarget(1, 1).has_value());
    EXPECT_FALSE(PlaylistPanels::dropTarget(1, 2).has_value()) << "just below itself: where it was";

    // Other scenes by name, a blank one counted among the others; a deleted end scene.
    SceneBook book = sourcesBook();
    book.landscape.scenes[1].name = QStringLiteral("   ");
    book.landscape.scenes.push_back(LiveScene(QStringLiteral("night"), QStringLiteral("Night")));
    book.landscape.scenes[0].windows[1] = three;
    book.landscape.scenes[1].customRects = std::vector<SceneRect>{canvasRect(0, 0, 1, 1)};
    book.landscape.scenes[1].windows = {one};
    LiveSource bound = one;
    bound.variable = QStringLiteral("Clips");
    book.landscape.scenes[2].windows[0] = bound;
    open(book);
    PlaylistPanels panels(*screen);
    // This reference is used to the end of the test, so no step may add boxes to the first scene
    // or scenes to the book; that could move the element it refers to.
    LiveSource& box = *scene(0).windows[1];
    EXPECT_EQ(panels.currentClip(1, box), 0);
    // Index 7 is beyond the three clips. The panel gives 2, the last valid index, so the mark
    // stays on a row that exists.
    videos().playClipInWindow(1, 7);
    EXPECT_EQ(panels.currentClip(1, box), 2) << "held within the list";
    box.setAutoNextScene(true);
    box.endSceneId = QStringLiteral("gone");
    std::vector<PlaylistPanels::EndOption> options = panels.endOptions(box);
    std::vector<QString> labels;
    for (const auto& o : options) {
        labels.push_back(o.label);
        EXPECT_FALSE(o.checked) << o.label.toStdString();
    }
    // The edited scene itself is missing from the choices. The scene whose name is blank gets a
    // number instead, and since it is the first of the other scenes it reads "Scene 1".
    EXPECT_EQ(labels, (std::vector<QString>{"Do nothing", "Next scene", "Scene 1", "Night"}));
    EXPECT_EQ(panels.endSubtitle(box), QStringLiteral("Next scene"));
    box.endSceneId = QStringLiteral("night");
    EXPECT_EQ(panels.endSubtitle(box), QStringLiteral("Night"));
    EXPECT_TRUE(panels.endOptions(box).back().checked);

    // A converted clip replaces the old one in both scenes with one push; the bound box keeps it.
    // In the library it sits in a folder with a thumbnail.
    const QString from = home.path("reel/big.mp4");
    const QString to = home.path("reel/big_1080p.mp4");
    ASSERT_TRUE(testsupport::writeFile(from, "x"));
    // A thumbnail maker that answers with fixed bytes puts a file on disk without decoding the
    // clip, which here is not a real video. The test needs the file only to see that it is deleted
    // later.
    LiveMediaLibrary::setThumbnailMakerForTesting([](QString) -> QCoro::Task<std::optional<QByteArray>> {
        co_return QByteArray("png");
    });
    LiveMediaLibrary::instance().resetForTesting();
    // The folder is imported while it holds only the old clip. The copy is written two lines
    // further on, so it can enter the library only through the swap.
    const std::optional<LiveMediaFolder> reel = run(LiveMediaLibrary::instance().importFolder(home.path("reel"))).folder;
    ASSERT_TRUE(reel);
    ASSERT_TRUE(testsupport::writeFile(to, "x"));
    LiveMediaLibrary::instance().ensureThumb(LiveMediaLibrary::instance().items().front());
    QString oldThumb;
    ASSERT_TRUE(waitUntil([&] {
        oldThumb = LiveMediaLibrary::instance().items().front().thumb.value_or(QString());
        return QFileInfo::exists(oldThumb);
    }));
    LiveMediaLibrary::setThumbnailMakerForTesting({});
    box.clips[1] = from;
    scene(1).windows[0] = LiveSource(LiveSourceType::video, from);
    scene(2).windows[0]->path = from;
    scene(2).windows[0]->clips = {from};
    settle();
    // Each push makes two sceneTxn calls, so an even count means that none is half done. Without
    // this wait, the end of an older push could fall into the record that is cleared next.
    ASSERT_TRUE(waitUntil([&] { return fake.count("sceneTxn") % 2 == 0; }));
    fake.clear();
    run(panels.swapVideoPath(from, to));
    EXPECT_EQ(box.clips[1], to);
    EXPECT_EQ(scene(1).windows[0]->path, to);
    EXPECT_EQ(scene(2).windows[0]->path, from) << "a variable's box keeps its value";
    // Two scenes were changed, yet one opening and one closing call are expected: the swap
    // collects its changes and pushes the program once.
    ASSERT_TRUE(waitUntil([&] { return fake.count("sceneTxn") == 2; }));
    EXPECT_EQ(fake.count("setScene"), 1);
    const auto& items = LiveMediaLibrary::instance().items();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [&](const LiveMediaItem& i) { return i.path == to && i.folder == reel->id; }))
        << "the copy takes the old item's folder";
    EXPECT_FALSE(std::any_of(items.begin(), items.end(), [&](const LiveMediaItem& i) { return i.path == from; }));
    EXPECT_FALSE(QFileInfo::exists(oldThumb)) << "the old thumbnail goes with its item";
}

namespace {

// Gives the titles of the panel's sections in the order Qt finds them. Sections without a title
// are left out, so the tests compare what the user can read.
QStringList sectionTitles(QWidget& panel)
{
    QStringList out;
    for (ZqSection* s : panel.findChildren<ZqSection*>())
        if (!s->title().isEmpty())
            out << s->title();
    return out;
}

QString labelText(QWidget& panel, const char* name)
{
    auto* l = panel.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

// Builds a new panel for each selection and looks its parts up by object name, so the names are
// part of what is tested. The last part puts the panel into a host window and uses the sheet of
// end choices.
TEST_F(BoxSourcesTest, TheSourcePanelShowsTheSelectedBoxByItsKindAndAStudioPlaylistFillsIt)
{
    SceneBook book = sourcesBook();
    LiveSource three(LiveSourceType::video);
    three.addClips({"/c/Street walk.mp4", "/c/Harbour.mp4", "/c/Night.mp4"});
    book.landscape.scenes[0].windows[1] = three;
    book.landscape.scenes[0].windows[2] = LiveSource(LiveSourceType::camera);
    LiveSource bound(LiveSourceType::image, QStringLiteral("/pics/b.png"));
    bound.variable = QStringLiteral("Deleted variable");
    book.landscape.scenes[0].windows[3] = bound;
    open(book);
    // Sections keep state that outlives a panel, so it is cleared before the titles and rows are
    // compared.
    ZqSection::resetForTesting();
    st().desk.studioMode = false;
    st().editIdx = 0;
    // Sets the selection before the panel is built, so the panel starts out on that box. The
    // caller owns the panel; where it is used within one expression, it is destroyed at the end of
    // that statement.
    auto panelOn = [&](std::optional<int> win) {
        st().selWindow = win;
        auto panel = std::make_unique<SourcePanel>(*screen, nullptr);
        panel->resize(340, 640);
        return panel;
    };

    // Nothing selected, or a box index past the scene's boxes: the empty text.
    for (std::optional<int> win : {std::optional<int>(), std::optional<int>(9)}) {
        auto panel = panelOn(win);
        auto* empty = panel->findChild<ZqEmpty*>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->label()->text(), QStringLiteral("Tap a source on the preview to edit it."));
    }

    // Three clips outside studio mode: header, an unlit Chroma tile with its toast, the playlist sections.
    {
        auto panel = panelOn(1);
        EXPECT_EQ(labelText(*panel, "mSrcSubtitle"), QStringLiteral("3 videos"));
        EXPECT_EQ(panel->findChild<ZqTag*>(QStringLiteral("mSrcKind"))->text(), QStringLiteral("VIDEO"));
        auto* chroma = panel->findChild<ZqActionTile*>(QStringLiteral("srcChroma"));
        ASSERT_NE(chroma, nullptr);
        EXPECT_FALSE(chroma->isActive());
        // The tile is unlit but still takes the click, so the user learns from the message why the
        // green screen is not offered. The inspector must stay where it was.
        chroma->click();
        EXPECT_EQ(screen->lastToast(),
                  QStringLiteral("Green screen works with one video in the box. Remove the other videos to use it."));
        EXPECT_NE(st().inspector, StudioInspector::chroma);
        EXPECT_TRUE(sectionTitles(*panel).contains(QStringLiteral("Playlist · 3")));
        EXPECT_EQ(panel->findChildren<QWidget*>(QStringLiteral("clipRow")).size(), 3);
        EXPECT_EQ(labelText(*panel, "mSrcVariableName"), QStringLiteral("None"));
        panel->show();
        saveSourcesShot(*panel, "source_panel_three_clips.png");
    }

    // Camera: Chroma only in studio mode. Picture: the variable tile and only the framing
    // sections; its deleted variable reads "None".
    EXPECT_EQ(panelOn(2)->findChild<ZqActionTile*>(QStringLiteral("srcChroma")), nullptr);
    {
        auto panel = panelOn(3);
        EXPECT_EQ(labelText(*panel, "mSrcVariableName"), QStringLiteral("None"));
        // The complete list is compared, not just searched, so an extra section such as a playlist
        // on a picture would fail here.
        EXPECT_EQ(sectionTitles(*panel), QStringList({QStringLiteral("Size & rotate"), QStringLiteral("Crop")}));
        EXPECT_EQ(panel->findChild<ZqTag*>(QStringLiteral("mSrcKind"))->text(), QStringLiteral("IMAGE"));
    }
    studio(0);
    EXPECT_NE(panelOn(2)->findChild<ZqActionTile*>(QStringLiteral("srcChroma")), nullptr);

    // Studio mode: the playlist is the whole panel; row 2 dropped below row 3 goes last.
    {
        auto panel = panelOn(1);
        EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("mSrcHeader")), nullptr);
        EXPECT_EQ(labelText(*panel, "pcPlaylistSummary"), QStringLiteral("3 videos · now: 1"));
        panel->show();
        saveSourcesShot(*panel, "source_panel_studio_playlist.png");
        auto* list = panel->findChild<ClipReorderList*>();
        ASSERT_NE(list, nullptr);
        // Gap 1 is directly above row 1, so nothing moves. Gap 3 is below the last row and puts
        // the clip at index 2, which makes the order Street walk, Night, Harbour.
        list->dropRow(1, 1);
        EXPECT_EQ(scene(0).windows[1]->clips[1], QStringLiteral("/c/Harbour.mp4")) << "dropped where it was";
        list->dropRow(1, 3);
        EXPECT_EQ(scene(0).windows[1]->clips,
                  (QStringList{"/c/Street walk.mp4", "/c/Night.mp4", "/c/Harbour.mp4"}));
    }

    // "When video ends": the sheet lists the choices, the chosen one applies and closes it.
    st().desk.studioMode = false;
    scene(0).windows[1]->setAutoNextScene(true);
    // The host is declared before the panel that becomes its child. Locals are destroyed in
    // reverse order, so the panel's owner deletes it first and it leaves the host; the other way
    // round, the host would delete a panel that is still owned elsewhere.
    QWidget host;
    host.resize(420, 700);
    auto panel = panelOn(1);
    panel->setParent(&host);
    panel->resize(host.size());
    host.show();
    auto* tile = panel->findChild<ZqTile*>(QStringLiteral("mVideoEndTile"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->subtitle(), QStringLiteral("Next scene"));
    emit tile->clicked();
    ZqSheet* sheet = nullptr;
    // The sheet is created inside the host when the tile is clicked, so it is searched for again
    // until it is there and visible.
    ASSERT_TRUE(waitUntil([&] {
        sheet = host.findChild<ZqSheet*>();
        return sheet && sheet->isVisible();
    }));
    settle();
    QStringList labels;
    ZqTile* doNothing = nullptr;
    for (ZqTile* o : sheet->findChildren<ZqTile*>(QStringLiteral("endOption"))) {
        // Adds a tick to the title of the chosen option, so that one comparison covers the labels,
        // their order and the selection.
        labels << o->title() + (o->isSelected() ? QStringLiteral(" ✓") : QString());
        if (o->title() == QStringLiteral("Do nothing"))
            doNothing = o;
    }
    EXPECT_EQ(labels, (QStringList{"Do nothing", "Next scene ✓", "blank"}));
    saveSourcesShot(host, "source_panel_end_sheet.png");
    ASSERT_NE(doNothing, nullptr);
    emit doNothing->clicked();
    EXPECT_TRUE(waitUntil([&] { return !scene(0).windows[1]->autoNextScene; }));
    EXPECT_TRUE(stored().landscape.scenes[0].windows[1]->clips.size() == 3);
}

namespace {

// A second of pictures where a conversion must be seen running; one picture where only
// the clip's size counts (found big or not, the size of its copy), a tenth of the cost.
constexpr int kRunningConversion = 30;
constexpr int kSizeOnly = 1;

// Makes a video of a moving test pattern at 30 pictures a second, so 30 pictures last one second.
// A failing tool is recorded as a test failure and the path is still returned, which lets callers
// use the result inline.
QString makeClip(const QString& path, int w, int h, int pictures)
{
    EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(w).arg(h),
                                     "-frames:v", QString::number(pictures), "-c:v", "libx264", "-preset", "ultrafast",
                                     "-pix_fmt", "yuv420p", path}))
        << path.toStdString();
    return path;
}

// Reads the size of the first video stream as text such as "1280x720", so the copy is judged by
// its real contents and not by its name.
QString frameSize(const QString& path)
{
    return testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "csv=p=0:s=x", path});
}

} // namespace

// Runs real conversions on generated clips. One job goes through the boxes, picked files are
// checked before they are added, a damaged clip has to fail cleanly, and a direct job checks an
// upright clip. The converter is shared by the process, so it is reset at both ends.
TEST_F(BoxSourcesTest, ConvertingAClipPutsTheCopyInItsBoxAndPickedVideosAreCheckedOnce)
{
    // The converter's waits run on real time.
    LivePollClock::install({});
    // Points the downloads directory into the test's own home before the converter is used, so
    // files that go there stay within the test.
    testsupport::writeFile(home.path("config/user-dirs.dirs"),
                           QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(home.path("Downloads")).toUtf8());
    LiveVideoConvert& converter = LiveVideoConvert::instance();
    converter.resetForTesting();
    // Holds the answer to the size question and is captured by reference, so later steps change
    // it: 720 converts, 0 keeps the same quality, and no value cancels.
    std::optional<int> offerAnswer = 720;
    int offers = 0;
    LiveHighRes::setOfferFunctionForTesting([&](int, bool) {
        ++offers;
        return offerAnswer;
    });
    const QString big = makeClip(home.path("big.mp4"), 2560, 1440, kRunningConversion);
    const QString wide = makeClip(home.path("wide.mp4"), 2560, 720, kSizeOnly);
    const QString upright = makeClip(home.path("upright.mp4"), 1080, 1920, kSizeOnly);

    SceneBook book = sourcesBook();
    LiveSource single(LiveSourceType::video, big);
    single.single = true;
    book.landscape.scenes[0].windows[1] = single;
    book.landscape.scenes[0].windows[2] = single;
    LiveSource bound(LiveSourceType::video, big);
    bound.variable = QStringLiteral("Clips");
    book.landscape.scenes[0].windows[3] = bound;
    open(book);
    studio(0);
    ClipConversion conversion(*screen);
    EXPECT_FALSE(ClipConversion::canConvertIn(bound));

    // The tile shows once the clip is found big; 1080 x 1920 is not big.
    st().selWindow = 1;
    auto panel = std::make_unique<SourcePanel>(*screen, nullptr);
    panel->resize(340, 420);
    auto* tile = panel->findChild<ZqActionTile*>(QStringLiteral("pcConvertTile"));
    ASSERT_NE(tile, nullptr);
    // Finding out the size runs in the background. The tile can appear only after the result is
    // known, so both are waited for together.
    EXPECT_TRUE(waitUntil([&] { return converter.hasCachedProbe(big) && tile->isVisibleTo(panel.get()); }, 30000));
    // This first call is there to start the check, and its result is not used. The answer counts
    // once the result is cached, which is why isBig is asked again below.
    converter.isBig(upright);
    EXPECT_TRUE(waitUntil([&] { return converter.hasCachedProbe(upright); }, 30000));
    EXPECT_FALSE(converter.isBig(upright));

    // 2560 x 720 is big but no smaller size exists: nothing is asked or changed.
    scene(0).windows[2]->path = wide;
    // path and clips are changed together, since a video box keeps its first clip in both. The
    // clip's shorter side is already 720, which is why there is nothing smaller to offer.
    scene(0).windows[2]->clips = {wide};
    run(conversion.convertClip(2, wide));
    EXPECT_EQ(scene(0).windows[2]->path, wide);

    // A finished job swaps the copy in for the clip in every box but the bound one; the tile follows the job.
    scene(0).windows[2]->path = big;
    scene(0).windows[2]->clips = {big};
    panel->show();
    // The converter's last progress line comes while its job still runs: a clip of one
    // second shows its percentage too.
    bool shot = false;
    // The panel is the context of the connection, so the slot is cut off when the panel goes. The
    // slot writes to locals of this test by reference, and the flag limits it to the first signal
    // past 5 percent.
    QObject::connect(&converter, &LiveVideoConvert::changed, panel.get(), [&] {
        if (!shot && converter.isConverting(big) && converter.progress() > 0.05) {
            shot = true;
            EXPECT_TRUE(tile->isActive());
            EXPECT_TRUE(tile->text().endsWith(QLatin1Char('%'))) << tile->text().toStdString();
            saveSourcesShot(*panel, "source_panel_converting.png");
        }
    });
    conversion.runConvertJobs({{big, 720}});
    const QString copy = home.path("big_720p.mp4");
    // The message comes at the end of the job, so it is used as the signal that the boxes have
    // been changed and the file is complete.
    EXPECT_TRUE(waitUntil([&] { return screen->lastToast() == QStringLiteral("Video converted to 720p."); }, 120000))
        << screen->lastToast().toStdString();
    EXPECT_TRUE(shot);
    EXPECT_EQ(scene(0).windows[1]->path, copy);
    EXPECT_EQ(scene(0).windows[2]->path, copy);
    EXPECT_EQ(scene(0).windows[3]->path, big) << "a variable's box keeps its value";
    // The target of 720 is the shorter side: 2560 x 1440 is halved to 1280 x 720.
    EXPECT_EQ(frameSize(copy), QStringLiteral("1280x720"));
    // The converter writes to a file ending in .part. Once the copy is in place, that file must be
    // gone.
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".part")));

    // Picked videos: an existing 720p copy is used without a job; "Use same quality" starts none; cancel stops.
    std::vector<VideoFileItem> picked{VideoFileItem(big, "big", 1000, 1, false), VideoFileItem(upright, "u", 1000, 1, false)};
    // The list is changed in place: the big clip's path becomes that of the copy made above, while
    // the second entry is not big and stays as it was. The result true means that adding may go
    // on.
    EXPECT_TRUE(run(conversion.askHighRes(picked)));
    EXPECT_EQ(picked[0].path, copy);
    EXPECT_EQ(picked[1].path, upright);
    EXPECT_FALSE(converter.running());
    offerAnswer = 0;
    // This clip is big and has no copy yet, so it leads to the question. It also gets its size
    // cached here, which the truncated run below relies on.
    const QString big2 = makeClip(home.path("big2.mp4"), 1440, 2560, kSizeOnly);
    std::vector<VideoFileItem> same{VideoFileItem(big2, "b", 1000, 1, false)};
    EXPECT_TRUE(run(conversion.askHighRes(same)));
    EXPECT_EQ(same[0].path, big2);
    EXPECT_FALSE(converter.running());
    offerAnswer = std::nullopt;
    // Cancelling gives false, so the caller knows to add nothing. That differs from the answer 0,
    // which gives true and leaves the paths alone.
    EXPECT_FALSE(run(conversion.askHighRes(same)));

    // A clip truncated after it was found big: the converter's error is the toast and no copy is left.
    offerAnswer = 720;
    {
        QFile cut(big2);
        // Opened for reading and writing, so the contents are kept until resize cuts them to 2000
        // bytes. The block closes the file before the converter opens it.
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        cut.resize(2000);
    }
    // Clears the last message, so the next one that is not empty must come from the failing job.
    screen->toast(QString());
    conversion.runConvertJobs({{big2, 720}});
    EXPECT_TRUE(waitUntil([&] { return !screen->lastToast().isEmpty() && !converter.running(); }, 60000));
    EXPECT_EQ(screen->lastToast(), converter.lastError().value_or(QStringLiteral("<none>")));
    EXPECT_FALSE(QFileInfo::exists(LiveVideoConvert::destFor(big2, 720)));
    EXPECT_FALSE(QFileInfo::exists(LiveVideoConvert::destFor(big2, 720) + QStringLiteral(".part")));

    // 1440 x 2560 converted to 720 is 720 x 1280.
    const QString tall = makeClip(home.path("tall.mp4"), 1440, 2560, kSizeOnly);
    // The size counts along the shorter side here too: 1440 becomes 720 and the height of 2560
    // becomes 1280. Waiting on enqueue directly gives the path of the copy without any box being
    // involved.
    const std::optional<QString> tallCopy = run(converter.enqueue(tall, 720));
    ASSERT_TRUE(tallCopy);
    EXPECT_EQ(frameSize(*tallCopy), QStringLiteral("720x1280"));
    // The replaced question is process-wide, so it is removed before the next test. Its function
    // also refers to locals of this one.
    LiveHighRes::setOfferFunctionForTesting({});
    converter.resetForTesting();
}

namespace {

// Runs one conversion and then sets a flag the test can wait for. The conversion and the clip are
// taken by value because the coroutine goes on after the caller's temporaries are gone. The flag
// is a pointer, so it has to live longer than the returned task.
QCoro::Task<void> convertMarkingDone(ClipConversion conversion, int win, QString clip, bool* done)
{
    auto converting = conversion.convertClip(win, clip);
    co_await converting;
    *done = true;
}

} // namespace

// Uses the real question dialog, first with Cancel and then with 1080p. Two boxes hold the same
// clip, which shows that convertClip changes the box it was given and not the other one that holds
// the same file.
TEST_F(BoxSourcesTest, TheSizeQuestionConvertsTheClipOfOneBoxOrNothingWhenCancelled)
{
    LivePollClock::install({});
    testsupport::writeFile(home.path("config/user-dirs.dirs"),
                           QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(home.path("Downloads")).toUtf8());
    LiveVideoConvert& converter = LiveVideoConvert::instance();
    converter.resetForTesting();
    const QString big = makeClip(home.path("big.mp4"), 2560, 1440, kSizeOnly);
    SceneBook book = sourcesBook();
    LiveSource single(LiveSourceType::video, big);
    single.single = true;
    book.landscape.scenes[0].windows[1] = single;
    book.landscape.scenes[0].windows[2] = single;
    open(book);
    studio(0);
    QWidget host;
    // The screen becomes a child of a visible host, so the dialog has a shown window to belong to.
    // The fixture still owns the screen, so it must be taken out again before the host is
    // destroyed.
    screen->setParent(&host);
    host.show();

    // The question's buttons, once it is open.
    const auto answer = [&](const char* button) {
        QPushButton* b = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            // The dialog is a window of its own and is found among the top-level windows by its
            // object name. The visibility check skips one that has been closed but not deleted
            // yet, which matters when the question is asked a second time.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("liveConvertSize") && w->isVisible())
                    b = w->findChild<QPushButton*>(QLatin1String(button));
            return b != nullptr;
        }, 30000));
        if (b)
            b->click();
    };
    const QString copy = home.path("big_1080p.mp4");
    {
        bool done = false;
        // The task is kept in a variable while the dialog is open. It runs until it has to wait,
        // and the click that answers it comes from the next line.
        auto converting = convertMarkingDone(ClipConversion(*screen), 1, big, &done);
        answer("sizeCancel");
        EXPECT_TRUE(waitUntil([&] { return done; }));
        EXPECT_FALSE(converter.running());
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
    // A new flag for the second run: the one in the block above is gone, and an old value of true
    // would end the wait at once.
    bool done = false;
    auto converting = convertMarkingDone(ClipConversion(*screen), 1, big, &done);
    answer("size1080");
    EXPECT_TRUE(waitUntil([&] { return done; }, 120000));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Video converted to 1080p."));
    EXPECT_EQ(scene(0).windows[1]->path, copy);
    EXPECT_EQ(scene(0).windows[2]->path, big) << "only the box whose tile was used";
    EXPECT_EQ(frameSize(copy), QStringLiteral("1920x1080"));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".part")));
    // Must come before the host goes out of scope. A Qt parent deletes its children, and the
    // screen belongs to the fixture, which would then delete it a second time.
    screen->setParent(nullptr);
    converter.resetForTesting();
}

// Covers the overlap of adding and converting: the box first gets the original clip, and the
// finished copy must later find that box, the saved book and the library. The file chooser, the
// question and the thumbnails are replaced; the conversion is real.
TEST_F(BoxSourcesTest, AVideoAddedThroughThePickerTakesItsCopyWhenTheConversionEndsAfterwards)
{
    // The road as the operator takes it: Add source, the Video tile, the file, "Convert to
    // 720p" in the high-resolution question; the box is filled while the copy is being made.
    LivePollClock::install({});
    testsupport::writeFile(home.path("config/user-dirs.dirs"),
                           QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(home.path("Downloads")).toUtf8());
    LiveVideoConvert& converter = LiveVideoConvert::instance();
    converter.resetForTesting();
    LiveMediaLibrary::setThumbnailMakerForTesting([](QString) -> QCoro::Task<std::optional<QByteArray>> {
        co_return QByteArray("png");
    });
    LiveMediaLibrary::instance().resetForTesting();
    const QString big = makeClip(home.path("wide.mp4"), 2560, 1440, kRunningConversion);
    // The chosen path is copied into the function, since it is stored beyond this statement.
    MediaService::setFileChooserForTesting([big](MediaService::FileChoice) -> QCoro::Task<QStringList> {
        co_return QStringList{big};
    });
    LiveHighRes::setOfferFunctionForTesting([](int, bool) { return std::optional<int>(720); });
    open();
    studio(0);
    QWidget host;
    host.resize(1100, 760);
    screen->setParent(&host);
    host.show();
    const std::size_t before = scene(0).windows.size();

    picker().open(-1, false);
    auto* dialog = static_cast<SourcePickerDialog*>(picker().dialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    SourcePickerTile* video = dialog->tile(QStringLiteral("Video"));
    ASSERT_NE(video, nullptr);
    dialog->body()->ensureWidgetVisible(video);
    settle();
    // A left click through the native window, so the tile's own event handling starts the chain
    // and not a direct call to its handler.
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, video->mapTo(dialog, video->rect().center()));

    ASSERT_TRUE(waitUntil([&] { return scene(0).windows.size() == before + 1 && scene(0).windows.back().has_value(); }, 30000));
    // New boxes are added at the end, so the old number of boxes is the index of the new one.
    const std::size_t box = before;
    EXPECT_EQ(scene(0).windows[box]->path, big);
    EXPECT_TRUE(converter.isConverting(big)) << "the box was filled before the copy was made";
    const QString copy = home.path("wide_720p.mp4");
    EXPECT_TRUE(waitUntil([&] { return screen->lastToast() == QStringLiteral("Video converted to 720p."); }, 120000))
        << screen->lastToast().toStdString();
    EXPECT_EQ(scene(0).windows[box]->path, copy);
    // The book is read again on each try, because saving ends some time after the box has changed.
    // The size and the window are tested first, so a book saved before the box existed gives false
    // instead of an invalid access.
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes[0].windows.size() > box && book.landscape.scenes[0].windows[box]
               && book.landscape.scenes[0].windows[box]->path == copy;
    })) << "the scene book holds the copy";
    // Asks the library for its items at each call, since the swap changes the list while the test
    // is waiting.
    const auto inLibrary = [](const QString& path) {
        const auto& items = LiveMediaLibrary::instance().items();
        return std::any_of(items.begin(), items.end(), [&](const LiveMediaItem& i) { return i.path == path; });
    };
    // Both halves are waited for together. The old item may leave and the copy may arrive at
    // different moments, and neither state alone is the final one.
    EXPECT_TRUE(waitUntil([&] { return inLibrary(copy) && !inLibrary(big); })) << "the library holds the copy alone";
    EXPECT_EQ(frameSize(copy), QStringLiteral("1280x720"));

    screen->setParent(nullptr);
    // These replacements are process-wide and would answer the questions of later tests, so each
    // is put back, and the converter is reset after them.
    MediaService::setFileChooserForTesting({});
    LiveHighRes::setOfferFunctionForTesting({});
    LiveMediaLibrary::setThumbnailMakerForTesting({});
    converter.resetForTesting();
}
