// Canvas editing on the live studio screen against the fake engines: which scene the
// desk edits and when it is locked, commits to the book and the engines, the pending
// box and the fresh blank scene, selection and the hand tool, undo and redo as step
// tables, the drawing order's one checkpoint, the studio preview sync and the aid
// toggles kept in the studio preferences.
#include <QAbstractButton>
#include <QBuffer>
#include <QAction>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QMenu>
#include <QPushButton>
#include <QMimeData>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QSet>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <cmath>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <set>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "app/config/app_theme.h"
#include "app/config/live_palette.h"
#include "app/config/zq_colors.h"
#include "app/models/live/studio_selection.h"
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/frames/frame_placement.h"
#include "app/screens/live_studio/frames/frame_section.h"
#include "app/screens/live_studio/frames/frame_timeline_panel.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/frames/frame_timeline_ruler.h"
#include "app/screens/live_studio/frames/frame_switch_row.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/screens/live_studio/canvas/pc_props_host.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/screens/live_studio/frames/frame_timeline_edits.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/services/live/live_frame_store.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/canvas/pc_box_controls.h"
#include "app/screens/live_studio/canvas/pc_corner_pin.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_refl_panel.h"
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/screens/live_studio/canvas/pc_fit_bar.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/base/pc_drop.h"
#include "app/screens/live_studio/canvas/pc_drops.h"
#include "app/screens/live_studio/canvas/pc_front_layer.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/canvas/pc_fullscreen_view.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_preview_stage.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_settings_column.h"
#include "app/screens/live_studio/canvas/pc_source_controls.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/canvas/pc_preview_buttons.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/canvas/pc_view_tools.h"
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/canvas/pc_work_area.h"
#include "app/screens/live_studio/desk/desk_file_menu.h"
#include "app/screens/live_studio/desk/desk_side_panel.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"
#include "app/services/video_call_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "canvas_bars.h"
#include "canvas_editing_fixture.h"
#include "canvas_fixtures.h"
#include "engine_call_args.h"
#include "support/real_input.h"
#include "engine/texture_registrar.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using namespace canvasfixtures;

namespace {

// Digs the scene text out of a recorded setScene call. Arguments that are no map, a map without
// "scene", or a value that is no string each give an empty text, so a caller's search or
// comparison then fails as an ordinary expectation instead of dereferencing a null pointer.
std::string canvasSceneArg(const EncodableValue& args)
{
    const auto* map = args.getIf<EncodableMap>();
    if (!map)
        return {};
    const auto it = map->find(EncodableValue("scene"));
    if (it == map->end())
        return {};
    // The value is an EncodableValue that can hold other types too, so the string is asked for by
    // type; the text is copied out because the map belongs to the caller's arguments.
    const auto* text = it->second.getIf<std::string>();
    return text ? *text : std::string();
}


} // namespace

// Checks the pure rules first: with studio mode off there is no edited scene, an edit index past
// the end is held to the last scene, and the program's own scene is editable only off air. The
// second half adds the empty list and the toast. One screen serves all rows, since each row sets
// every field the rules read.
TEST_F(CanvasEditing, TheEditedSceneByItsThreeRulesAndTheLockToast)
{
    open();
    struct Row {
        const char* name;
        bool studio, onAir;
        int edit, active;
        const char* draft;   // id, or "" for none
        bool pvSep;
    };
    // Traced for the sixth row: the list has three scenes, so index 9 is held to 2, "framed"; the
    // program is scene 0, so the Preview differs from it and pvSep is true although the show is on
    // air. In the fourth row edit and program are both 0 on air, which leaves no editable scene at
    // all.
    const Row rows[] = {
        {"studio mode off", false, false, 1, 0, "", false},
        {"studio, another scene than the program", true, false, 1, 0, "custom", true},
        {"studio, the program scene off air", true, false, 0, 0, "preset", false},
        {"studio, the program scene on air", true, true, 0, 0, "", false},
        {"studio, another scene on air", true, true, 2, 0, "framed", true},
        {"studio, edit past the list is held to it", true, true, 9, 0, "framed", true},
        {"studio, on air, program past the list", true, true, 1, 5, "custom", true},
    };
    for (const Row& r : rows) {
        st().desk.studioMode = r.studio;
        st().onAir = r.onAir;
        st().editIdx = r.edit;
        st().scenes().active = r.active;
        // The draft is read before the scope step below, so what is compared comes from the fields
        // just written and not from anything undoScope() sets up.
        const LiveScene* d = pc().draft();
        EXPECT_EQ(d ? d->id.toStdString() : std::string(), r.draft) << r.name;
        // pvSep says that the Preview shows another scene than the program. It stays false for row
        // three, where the program's scene is editable but both monitors show the same one.
        EXPECT_EQ(st().selection().pvSep, r.pvSep) << r.name;
        // Layout mode (the desk's add pills) follows the edited scene at the scope step.
        pc().undoScope();
        // After the scope step, layout mode is on exactly when there is a draft. A row that locks
        // the scene therefore also has to switch off the mode an earlier row left on.
        EXPECT_EQ(st().editBoxes, d != nullptr) << r.name;
    }
    // An empty list has no edited scene.
    st().orientation = StudioOrientation::portrait;
    // scenes() follows the orientation, so this empties the portrait list alone. Going back to
    // landscape below brings the three scenes back for the toast check.
    st().scenes().scenes.clear();
    st().desk.studioMode = true;
    st().onAir = false;
    EXPECT_EQ(pc().draft(), nullptr);
    st().orientation = StudioOrientation::landscape;

    // Program and Preview both on scene 0 while on air is the locked case; asking for layout mode
    // then answers with a toast.
    st().scenes().active = 0;
    st().onAir = true;
    st().editIdx = 0;
    pc().enterLayoutMode();
    EXPECT_EQ(screen->lastToast(), QStringLiteral("This scene is on air. Pick another scene in Preview to edit it."));
    st().editIdx = 1;
    EXPECT_NE(pc().draft(), nullptr) << "another Preview scene is editable at once";
}

// Runs each row's letters as operator steps against a freshly opened project, then compares four
// things that must agree: the box's position, the depth of both stacks, the snapshot the next
// checkpoint will compare with, and what reached the engines and the stored book.
TEST_F(CanvasEditing, UndoAndRedoStepTablesCommitToTheBookAndTheEngines)
{
    // m: move box 0 without a checkpoint; c: checkpoint; z: Ctrl+Z; y: Ctrl+Y.
    struct Row {
        const char* name;
        int edit;
        const char* steps;
        int moves;          // moves in effect at the end
        std::size_t undo, redo;
    };
    // Traced for "mczmy": the first move gives x0 + 0.01 and the checkpoint stores one step; undo
    // goes back to x0 with one redo; the second move writes x0 + 0.02; Ctrl+Y first records that
    // unsaved change, which empties the redo stack, so nothing is redone. Two moves in effect, one
    // undo, no redo.
    const Row rows[] = {
        {"move and checkpoint: one step", 1, "mc", 1, 1, 0},
        {"undo puts the box back", 1, "mcz", 0, 0, 1},
        {"typed change, Ctrl+Z, Ctrl+Y", 1, "mzy", 1, 1, 0},
        {"typed change then Ctrl+Y keeps it", 1, "my", 1, 1, 0},
        {"a change after undo wins over redo", 1, "mczmy", 2, 1, 0},
        {"two steps back and forth", 1, "mcmczzyy", 2, 2, 0},
        {"on the program scene", 0, "mcz", 0, 0, 1},
    };
    // The screen is opened anew for each row, so the stacks, the stored book and the engines' call
    // counts of one sequence can't leak into the next.
    for (const Row& r : rows) {
        open();
        studio(r.edit);
        // The program's scene uses a preset layout and has no rectangles of its own, while every
        // 'm' writes into customRects[0]. Dereferencing the empty optional would be undefined, so
        // the rectangles are made first.
        if (!scene(r.edit).customRects) {
            // The preset's boxes become free rectangles before the first move; the
            // history starts after that.
            pc().materialize(scene(r.edit));
            // The scene's id doesn't change by the conversion, so undoScope() alone would see the
            // scope it already has. Clearing the scope makes it start over, with the converted
            // scene as the baseline; otherwise the conversion would be part of the first undo
            // step.
            st().canvas.undoScope.reset();
            pc().undoScope();
        }
        settle();
        fake.clear();
        previewFake.clear();
        LiveScene& s = scene(r.edit);
        // Read after the conversion and before the first step, so that every expected position can
        // be given as x0 plus a number of hundredths whatever the scene's own layout is.
        const double x0 = (*s.customRects)[0].x;
        // Counts the moves made, and undo doesn't lower it. A move after an undo thus writes a
        // value the box never had, 0.02 rather than 0.01 again, and can't be mistaken for a redone
        // one.
        int moved = 0;
        for (const char* p = r.steps; *p; ++p) {
            // Taken before the step, so the wait below is satisfied by a send this step caused and
            // not by an earlier one.
            const int previewBefore = previewFake.count("setScene");
            switch (*p) {
            case 'm':
                ++moved;
                (*scene(r.edit).customRects)[0].x = x0 + 0.01 * moved;
                // The scene is looked up again for each move, so the write goes to whatever the
                // list holds after an undo or redo.
                break;
            case 'c': EXPECT_TRUE(pc().layoutCheckpoint()) << r.name; break;
            case 'z': pc().layoutUndo(); break;
            case 'y': pc().layoutRedo(); break;
            }
            settle();
            // A bare move only changes the model and nobody is told, so no send is awaited for it.
            // On scene 0 the Preview shows the program's scene, and there the program engine is
            // checked instead, once all steps are done.
            if (*p != 'm' && r.edit != 0) {
                EXPECT_TRUE(waitUntil([&] { return previewFake.count("setScene") > previewBefore; })) << r.name << " " << *p;
                // The sync key is the very text last sent. If the two differed, the next sync
                // would compare with a scene the engine doesn't have, and would skip or repeat a
                // send.
                EXPECT_EQ(canvasSceneArg(previewFake.lastArgs("setScene")), st().desk.pvSyncKey.toStdString());
            }
        }
        // The comparison is for equality up to rounding: x0 + 0.01 · moves is computed here by the
        // same expression as in the move itself, so undo and redo must bring back the number
        // unchanged.
        EXPECT_DOUBLE_EQ((*scene(r.edit).customRects)[0].x, x0 + 0.01 * r.moves) << r.name;
        EXPECT_EQ(st().canvas.undoStack.size(), r.undo) << r.name;
        EXPECT_EQ(st().canvas.redoStack.size(), r.redo) << r.name;
        // The snapshot has to equal the current scene after every kind of step. If undo left it
        // behind, the next checkpoint would see a difference nobody made and store a false step.
        EXPECT_EQ(st().canvas.undoSnap, canvasSceneJson(scene(r.edit))) << r.name;
        // Only the program scene reaches the program engine.
        if (r.edit == 0)
            EXPECT_TRUE(waitUntil([&] { return fake.count("setScene") > 0; })) << r.name;
        else
            EXPECT_EQ(fake.count("setScene"), 0) << r.name;
        // The book is written asynchronously, hence the wait. The plain == is intended: a
        // coordinate has to come back from the saved JSON as the same double.
        const double want = (*scene(r.edit).customRects)[0].x;
        EXPECT_TRUE(waitUntil([&] { return storedBoxX(r.edit, 0) == want; })) << r.name;
        // The screen and the preview session are closed inside the loop, because TearDown() runs
        // once per test and the next row's open() starts both again.
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }
}

// Follows one scene through the history's edge cases in a row: its length limit, changes that
// don't count as steps, selections that must survive or be dropped, and the two ways in (keys and
// menu). Later parts depend on the stacks the earlier ones left, so the order matters.
TEST_F(CanvasEditing, HistoryLimitsThumbnailsSelectionsAndKeysWithoutAScene)
{
    open();
    studio(1);
    LiveScene* s = pc().draft();
    ASSERT_NE(s, nullptr);
    // 81 checkpointed changes keep 80 steps.
    for (int i = 1; i <= 81; ++i) {
        (*pc().draft()->customRects)[2].y = 0.001 * i;
        // Each pass writes a new y, so each checkpoint finds a difference and returns true. A
        // repeated value would return false and the count of 81 would be wrong.
        EXPECT_TRUE(pc().layoutCheckpoint());
    }
    // A checkpoint stores the state before the change: the first one stores the original box, the
    // second the state with 0.001, the last the one with 0.080. That makes 81 entries for 80
    // places; the original falls out and the state with 0.001 becomes the oldest.
    EXPECT_EQ(st().canvas.undoStack.size(), 80u);
    EXPECT_NE(st().canvas.undoStack.front().indexOf(QStringLiteral("0.001")), -1) << "the oldest state is gone";
    // A new thumbnail alone is no step.
    pc().draft()->thumbPath = QStringLiteral("/thumbs/custom.jpg");
    // The thumbnail isn't part of what a checkpoint compares. Without that rule a thumbnail
    // rendered in the background would cost the operator a Ctrl+Z that seems to do nothing.
    EXPECT_FALSE(pc().layoutCheckpoint());
    EXPECT_EQ(st().canvas.undoStack.size(), 80u);

    // Undo keeps the selected text by its id; the thumbnail stays.
    st().canvas.undoScope.reset();
    // With the scope cleared this starts an empty history whose baseline has both texts and three
    // boxes, so the following parts can count steps from zero.
    pc().undoScope();
    // Text "t2" is at index 1 here. Removing the first text shifts it to 0, and the selection is
    // moved along by hand below; after the undo it must be back at 1, which works only if the
    // selection is carried by id and not by index.
    st().selText = 1;   // "t2"
    pc().draft()->texts.erase(pc().draft()->texts.begin());
    st().selText = 0;
    // Records the removal as a step; the undo that follows then has exactly this one change to
    // take back.
    pc().layoutCheckpoint();
    pc().layoutUndo();
    ASSERT_EQ(pc().draft()->texts.size(), 2u);
    EXPECT_EQ(st().selText, 1);
    EXPECT_EQ(pc().draft()->texts[1].id, QStringLiteral("t2"));
    EXPECT_EQ(pc().draft()->thumbPath, QStringLiteral("/thumbs/custom.jpg"));

    // An undone added box loses its selection; a selected table that is gone is cleared.
    st().selText.reset();
    // addBox() returns the index of the new box, 3 here. Undo shortens the list to three boxes, so
    // that a selection of 3 would point past the end and has to be cleared.
    const int added = pc().draft()->addBox();
    st().selWindow = added;
    // No table of this id exists in the scene, so the undo has to clear it as well; it stands for
    // a table that went away with the undone state.
    st().canvas.tableSel = QStringLiteral("gone");
    pc().layoutCheckpoint();
    pc().layoutUndo();
    EXPECT_EQ(pc().draft()->windows.size(), 3u);
    EXPECT_FALSE(st().selWindow.has_value());
    EXPECT_FALSE(st().canvas.tableSel.has_value());

    // The desk's keys and its File menu reach the same history.
    const auto key = [&](int k, Qt::KeyboardModifiers mods) {
        // The event goes straight to the desk's key hook, without focus or a shown window. The
        // return value tells whether the desk took the key; a false lets it go on to others.
        QKeyEvent event(QEvent::KeyPress, k, mods);
        return screen->hooks().desk.layoutKey(&event);
    };
    // The menu is the same history seen from another side: its entries are enabled from the stacks
    // when refresh() is called, so a refresh stands before each look at them.
    DeskFileMenu* menu = screen->desk()->fileMenu();
    menu->refresh();
    // The undone text removal had left one redo step. Adding the box was a new change, which
    // dropped that redo; undoing the box then left no undo and one redo, the state both lines
    // check.
    EXPECT_FALSE(menu->undo()->isEnabled()) << "the undone box left nothing to undo";
    EXPECT_TRUE(menu->redo()->isEnabled());
    EXPECT_TRUE(key(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(pc().draft()->windows.size(), 4u) << "Ctrl+Y brings the added box back";
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(pc().draft()->windows.size(), 3u);
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(pc().draft()->windows.size(), 4u) << "Ctrl+Shift+Z redoes too";
    menu->refresh();
    // Asserted rather than expected, because triggering a disabled entry does nothing and the box
    // count below would then fail without saying why.
    ASSERT_TRUE(menu->undo()->isEnabled());
    menu->undo()->trigger();
    EXPECT_EQ(pc().draft()->windows.size(), 3u);
    // A plain Z isn't taken, so typing the letter elsewhere stays possible.
    EXPECT_FALSE(key(Qt::Key_Z, Qt::NoModifier));

    // Without an edited scene the keys do nothing, the stacks stay and the entries are off.
    pc().draft()->padB = 0.2;
    // Both stacks are copied after padB was changed without a checkpoint. If a key recorded or
    // undid that change in spite of the lock, either the stacks or padB would differ afterwards.
    const auto undo = st().canvas.undoStack;
    const auto redo = st().canvas.redoStack;
    st().onAir = true;
    st().scenes().active = 1;
    // With scene 1 on both monitors on air there is no draft. The keys still count as taken, so
    // they don't fall through to some other handler, but they change neither the scene nor the
    // stacks.
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(key(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(st().canvas.undoStack, undo);
    EXPECT_EQ(st().canvas.redoStack, redo);
    EXPECT_EQ(scene(1).padB, 0.2);
    // canUndo() is false although the undo stack may hold steps: it needs an editable scene too,
    // and that is also what turns the menu entries off.
    EXPECT_FALSE(pc().canUndo());
    menu->refresh();
    EXPECT_FALSE(menu->undo()->isEnabled());
    EXPECT_FALSE(menu->redo()->isEnabled());
}

// Shows what happens when the Preview moves to another scene. The history and the box modes are
// reset at once, while the empty pending box is removed a turn later, and work that was started
// for the old scene can notice the change by its ticket.
TEST_F(CanvasEditing, APreviewSwitchStartsANewHistoryAndDropsTheEmptyPendingBox)
{
    open();
    studio(1);
    (*pc().draft()->customRects)[0].x = 0.2;
    // The checkpoint and undo leave one redo step, so the new scope is seen to clear that stack as
    // well and not just the undo one.
    pc().layoutCheckpoint();
    pc().layoutUndo();
    ASSERT_EQ(st().canvas.redoStack.size(), 1u);
    // The pending new box (empty) of this scene, another box selected above it.
    const int pending = pc().draft()->addBox();
    // A pending box is named by scene id and index together. The id matters here, since by the
    // time the box is dropped the Preview already shows another scene.
    st().desk.pendingBoxScene = QStringLiteral("custom");
    st().desk.pendingBox = pending;
    // The epoch is a counter that grows with each new scope; comparing it is how a later step can
    // tell that the scene it was meant for is no longer edited.
    const std::uint64_t epoch = st().canvas.editEpoch;
    // The ticket remembers the scene as it is being edited now. stillSameDraft() gives the scene
    // back while that holds and null after a switch, which the slow operations test before they
    // write.
    const PcEditTicket ticket = pc().editTicket();
    st().canvas.picturePanBox = 1;

    // studio() ends with undoScope(), and that call finds the new scene and does the resetting.
    // Setting editIdx alone would leave the old history in place.
    studio(2);
    EXPECT_TRUE(st().canvas.undoStack.empty());
    EXPECT_TRUE(st().canvas.redoStack.empty());
    EXPECT_GT(st().canvas.editEpoch, epoch);
    EXPECT_EQ(pc().stillSameDraft(ticket), nullptr);
    EXPECT_FALSE(st().canvas.picturePanBox.has_value());
    EXPECT_EQ(scene(1).windows.size(), 4u) << "dropped after the next frame, not at once";
    settle();
    // The box went from scene 1 although scene 2 is being edited by now: four windows back to
    // three.
    EXPECT_EQ(scene(1).windows.size(), 3u);
    EXPECT_EQ(st().desk.pendingBox, -1);
    // The removal is also stored, so the empty box doesn't return when the project is opened
    // again.
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[1].customRects->size() == 3; }));

    // The orientation is part of the history's key: a portrait scene with the same id
    // does not share it.
    studio(1);
    (*pc().draft()->customRects)[0].x = 0.3;
    // Leaves one step in the landscape history. If the history's key were the scene's id alone,
    // the portrait scene that gets the same id below would inherit this step and an undo would
    // write landscape data into it.
    pc().layoutCheckpoint();
    st().book.portrait.scenes[0].id = QStringLiteral("custom");
    st().orientation = StudioOrientation::portrait;
    st().editIdx = 0;
    pc().undoScope();
    EXPECT_TRUE(st().canvas.undoStack.empty());
}

// Removing a box shifts every higher index by one, and the desk keeps indices in many places. The
// test plants one in each of them and compares all after a single call, once with an empty pending
// box and once with one that got a source.
TEST_F(CanvasEditing, ThePendingBoxAndTheRemovalHelperRenumberTheDesk)
{
    struct Row {
        const char* name;
        bool source;        // the pending box got a source meanwhile
        std::size_t boxes;  // boxes left
        std::optional<int> selWindow;
        std::vector<QString> multiSel;
        int reflTarget2, reflTarget1;
    };
    // First row: box 1 goes and box 2 becomes box 1. So selection 2 turns into 1, the group loses
    // "box:1" and its "box:2" is renamed, the reflection aimed at 2 now aims at 1, and the one
    // aimed at the removed box falls back to -1.
    const Row rows[] = {
        {"an empty pending box goes, higher indices move down", false, 2, 1, {QStringLiteral("box:1"), QStringLiteral("text:t1")}, 1, -1},
        {"a pending box with a source stays", true, 3, 2, {QStringLiteral("box:1"), QStringLiteral("box:2"), QStringLiteral("text:t1")}, 2, 1},
    };
    for (const Row& r : rows) {
        open();
        studio(1);
        LiveScene& s = scene(1);
        // Box 1 is the pending one: empty unless the row gives it a source.
        s.windows[1] = r.source ? std::optional<LiveSource>(LiveSource(LiveSourceType::image, QStringLiteral("/p.png")))
                                : std::nullopt;
        // Box 2 needs a source of its own because a reflection is stored in the source; the one
        // that points at the pending box is put there.
        s.windows[2] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
        LiveReflection toBox2;
        toBox2.target = 2;
        s.windows[0]->refl = toBox2;
        LiveReflection toBox1;
        toBox1.target = 1;
        s.windows[2]->refl = toBox1;
        // Scene id and index are set by hand, as if the operator had just added this box. The
        // second row then differs only in that a source arrived before the drop.
        st().desk.pendingBoxScene = QStringLiteral("custom");
        st().desk.pendingBox = 1;
        st().selWindow = 2;
        st().canvas.multiAnchor = QStringLiteral("box:2");
        st().canvas.multiSel = {QStringLiteral("box:1"), QStringLiteral("box:2"), QStringLiteral("text:t1")};
        // Called directly, without leaving the scene, so the renumbering can be looked at alone;
        // the deferred way is another test's subject.
        pc().dropPendingBox();
        EXPECT_EQ(s.windows.size(), r.boxes) << r.name;
        // Windows and rectangles are two parallel lists. Both must lose the same entry, or every
        // later box would be drawn with its neighbour's source.
        EXPECT_EQ(s.customRects->size(), r.boxes) << r.name;
        EXPECT_EQ(st().selWindow, r.selWindow) << r.name;
        EXPECT_EQ(st().desk.pendingBox, -1) << r.name;
        // The pending mark is cleared in both rows. A box that got a source simply becomes an
        // ordinary one.
        EXPECT_FALSE(st().desk.pendingBoxScene.has_value()) << r.name;
        EXPECT_EQ(s.windows[0]->refl->target, r.reflTarget2) << r.name;
        if (!r.source) {
            EXPECT_EQ(st().canvas.multiSel, (std::vector<QString>{QStringLiteral("box:1"), QStringLiteral("text:t1")})) << r.name;
            // The group's anchor is renamed with its box. Left at "box:2" it would name a box that
            // no longer exists.
            EXPECT_EQ(st().canvas.multiAnchor, QStringLiteral("box:1")) << r.name;
            EXPECT_EQ(s.windows[1]->refl->target, r.reflTarget1) << r.name;
            // The group still names the box the user chose: the one that moved down.
            EXPECT_EQ(pc().arrange().groupIds(s).front(), QStringLiteral("box:1")) << r.name;
        } else {
            EXPECT_EQ(st().canvas.multiSel, r.multiSel) << r.name;
            EXPECT_EQ(s.windows[2]->refl->target, r.reflTarget1) << r.name;
        }
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }
}

// A scene just made and left without content is taken out again. The table checks the index
// arithmetic for the program and the Preview in every position relative to the removed scene; the
// part after it checks that the history's scope step triggers the same thing.
TEST_F(CanvasEditing, AFreshSceneLeftEmptyIsRemovedWithItsIndexFixes)
{
    // Four empty landscape scenes leave room to remove below, at and above either index; the one
    // portrait scene serves the rule that a list never becomes empty.
    const auto fourBook = [] {
        SceneBook book;
        book.landscape = LiveScenes({blankScene(QStringLiteral("s0")), blankScene(QStringLiteral("s1")),
                                     blankScene(QStringLiteral("s2")), blankScene(QStringLiteral("s3"))}, 0);
        book.portrait = LiveScenes({blankScene(QStringLiteral("only"))}, 0);
        return book;
    };
    struct Row {
        const char* name;
        int fresh, active, edit;
        bool onAir, portrait;
        const char* ids;    // the list after
        int activeAfter, editAfter;
        bool pushed;
    };
    // Second row traced: s1 is removed while it is the program. Index 1 stays but now means s2, so
    // the program engine has to be sent another scene; the edit index 3 lies above and drops to 2.
    // In the fourth row index 3 no longer exists and both are held to 2.
    const Row rows[] = {
        {"removed below both", 0, 2, 3, false, false, "s1,s2,s3", 1, 2, false},
        {"removed equal to the program, off air", 1, 1, 3, false, false, "s0,s2,s3", 1, 2, true},
        {"removed equal to the edit index", 2, 0, 2, false, false, "s0,s1,s3", 0, 2, false},
        {"removed last, equal to both", 3, 3, 3, false, false, "s0,s1,s2", 2, 2, true},
        {"removed above both", 3, 0, 1, false, false, "s0,s1,s2", 0, 1, false},
        {"the program on air stays", 1, 1, 3, true, false, "s0,s1,s2,s3", 1, 3, false},
        {"the last scene stays", 0, 0, 0, false, true, "only", 0, 0, false},
    };
    for (const Row& r : rows) {
        open(fourBook());
        st().orientation = r.portrait ? StudioOrientation::portrait : StudioOrientation::landscape;
        st().desk.studioMode = true;
        st().onAir = r.onAir;
        // scenes() is already the portrait or landscape list chosen above, so the same two lines
        // set up either case.
        st().scenes().active = r.active;
        st().editIdx = r.edit;
        // The fresh scene is remembered by id. An index would go wrong as soon as scenes are
        // reordered or removed before it.
        st().canvas.freshSceneId = st().scenes().scenes[static_cast<std::size_t>(r.fresh)].id;
        // Cleared just before the call, so the count below covers this removal and nothing from
        // the setup.
        fake.clear();
        pc().dropFreshIfEmpty();
        QStringList ids;
        for (const LiveScene& s : st().scenes().scenes)
            ids << s.id;
        EXPECT_EQ(ids.join(QLatin1Char(',')).toStdString(), r.ids) << r.name;
        EXPECT_EQ(st().scenes().active, r.activeAfter) << r.name;
        EXPECT_EQ(st().editIdx, r.editAfter) << r.name;
        // The mark is cleared also when the scene stays; otherwise the same scene would be
        // considered again at every later switch.
        EXPECT_FALSE(st().canvas.freshSceneId.has_value()) << r.name;
        // The two lists that come out unchanged are the rows in which nothing was removed, and
        // only the others may show the toast.
        const bool kept = std::string(r.ids) == "s0,s1,s2,s3" || std::string(r.ids) == "only";
        EXPECT_EQ(screen->lastToast() == QStringLiteral("Empty scene removed"), !kept) << r.name;
        // A push is awaited because it happens asynchronously. For the other rows the count is
        // read at once; their program scene is still the same, only its index may have changed.
        if (r.pushed)
            EXPECT_TRUE(waitUntil([&] { return fake.count("setScene") == 1; })) << r.name;
        else
            EXPECT_EQ(fake.count("setScene"), 0) << r.name;
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }

    // Through the history's scope step: leaving the fresh scene removes it after the next
    // frame; a fresh scene holding one empty box stays.
    open(fourBook());
    // Enters s3 first and marks it fresh afterwards, so the mark belongs to the scene being left
    // and not to the one being entered.
    studio(3);
    st().canvas.freshSceneId = QStringLiteral("s3");
    studio(1);
    // Still four directly after the switch: the removal is queued, since changing the list in the
    // middle of the switch would move the indices the switch is using.
    EXPECT_EQ(st().scenes().scenes.size(), 4u);
    settle();
    EXPECT_EQ(st().scenes().scenes.size(), 3u);
    studio(2);
    // Even an empty box counts as content here. The list keeps its three scenes, so the rule is
    // "no boxes at all", not "no sources".
    scene(2).addBox();
    st().canvas.freshSceneId = QStringLiteral("s2");
    studio(0);
    settle();
    EXPECT_EQ(st().scenes().scenes.size(), 3u);
}

// Three related things of the pointer are checked on one scene: when a drag moves the view instead
// of an item, how a drag sticks to a guide line and gets loose again, and that deselecting ends
// all of it.
TEST_F(CanvasEditing, SelectionHandToolAndSnapGuides)
{
    open();
    studio(1);
    struct Row {
        bool handTool, ctrl;
        std::optional<int> box;
        bool frame;
        int refl;
        std::optional<QString> table;
        bool on;
    };
    // Two rules can be read off the rows. The hand tool works whatever is selected; Ctrl works as
    // a hand only while nothing is, and a box, the frame, a reflection and a table each block it
    // on their own, because Ctrl has a meaning of its own for them.
    const Row rows[] = {
        {false, false, std::nullopt, false, -1, std::nullopt, false},
        {true, false, 1, false, -1, std::nullopt, true},
        {false, true, std::nullopt, false, -1, std::nullopt, true},
        {false, true, 1, false, -1, std::nullopt, false},
        {false, true, std::nullopt, true, -1, std::nullopt, false},
        {false, true, std::nullopt, false, 0, std::nullopt, false},
        {false, true, std::nullopt, false, -1, QStringLiteral("tb"), false},
    };
    for (const Row& r : rows) {
        st().canvas.handTool = r.handTool;
        st().canvas.ctrlHeld = r.ctrl;
        st().selWindow = r.box;
        st().desk.frameSelected = r.frame;
        st().desk.selectedRefl = r.refl;
        st().canvas.tableSel = r.table;
        EXPECT_EQ(pc().handOn(), r.on) << r.handTool << r.ctrl << r.box.has_value() << r.frame << r.refl;
    }
    // A drag is left running on purpose: switching the hand off must end it too, or the next
    // pointer movement would still pan.
    st().canvas.handDragging = true;
    pc().handOff();
    EXPECT_FALSE(st().canvas.handTool);
    EXPECT_FALSE(st().canvas.handDragging);

    // A snap sets the guides; deselecting everything ends the snap and the item panel.
    st().desk.showSafe = true;
    // The point lies at 101 px of 1000 and the safe-area line at 100 px. One pixel is within
    // reach, so the point comes back as exactly 0.1 and the line is listed as a guide to draw.
    const auto [x, y] = pc().snapCenter(0.1 + 0.001, 0.5, 0, 0, 1000, 1000);
    EXPECT_DOUBLE_EQ(x, 0.1);
    EXPECT_EQ(st().canvas.guideXs, std::vector<double>{0.1});
    // A drag step by step (4 px each) past the centre line: the point jumps onto it within
    // 8 px of the accumulated pointer, stays there, and follows the pointer again past it.
    constexpr double px = 1.0 / 1024;
    // A pixel is 1/1024 of this canvas, a power of two. The sums of such steps are exact in
    // binary, so a case lying exactly at the limit of 8 px isn't decided by rounding.
    struct Step {
        double x;
        bool onLine;
    };
    // The pointer starts 16 px left of the line and moves 4 px a step: -12, -8, -4, 0, 4, 8, 12.
    // At exactly 8 px it is free, so only -4, 0 and 4 land on the line; these are the three rows
    // that show 0.5.
    const Step drag[] = {{0.5 - 12 * px, false}, {0.5 - 8 * px, false}, {0.5, true},   {0.5, true},
                         {0.5, true},            {0.5 + 8 * px, false}, {0.5 + 12 * px, false}};
    double at = 0.5 - 16 * px;
    for (const Step& step : drag) {
        // The anchor adds up the real pointer movement. If each step started from the snapped
        // position instead, 4 px away from the line would always be within the 8 px and the item
        // could never leave it.
        const CanvasSnapAnchor pointer = pc().snapAnchorStep(at, 0.3, 4 * px, 0);
        const auto [sx, sy] = pc().snapCenter(pointer.x, pointer.y, 0, 0, 1024, 1024);
        at = sx;   // what the canvas shows; the anchor, not this, carries the drag on
        EXPECT_DOUBLE_EQ(sx, step.x);
        EXPECT_DOUBLE_EQ(sy, 0.3);
        // The guide list is emptied again as soon as the point is free, not just at the end of the
        // drag.
        EXPECT_EQ(st().canvas.guideXs, step.onLine ? std::vector<double>{0.5} : std::vector<double>{});
    }
    ASSERT_TRUE(st().canvas.snapAnchor.has_value());
    // Both parts have to go: a remaining anchor would make the next drag start from the old
    // pointer position, and a remaining guide would stay painted on the canvas.
    pc().endSnap();
    EXPECT_FALSE(st().canvas.snapAnchor.has_value());
    EXPECT_TRUE(st().canvas.guideXs.empty());
    // Snaps once more so there is a guide for deselectAll() to remove.
    pc().snapCenter(0.1 + 0.001, 0.5, 0, 0, 1000, 1000);

    st().canvas.snapAnchor = CanvasSnapAnchor{0.1, 0.5};
    st().selText = 0;
    st().inspector = StudioInspector::text;
    // One call clears every kind of selection plus the snap state and returns the inspector to the
    // scene. Any of these left behind would let a later key or wheel act on an item that no longer
    // looks selected.
    pc().deselectAll();
    EXPECT_FALSE(st().selText.has_value());
    EXPECT_FALSE(st().selWindow.has_value());
    EXPECT_FALSE(st().canvas.tableSel.has_value());
    EXPECT_FALSE(st().desk.frameSelected);
    EXPECT_EQ(st().desk.selectedRefl, -1);
    EXPECT_EQ(st().inspector, StudioInspector::scene);
    EXPECT_TRUE(st().canvas.guideXs.empty());
    EXPECT_FALSE(st().canvas.snapAnchor.has_value());
    // A sticker selection is kept in a field of its own, apart from boxes and texts;
    // hasSelection() has to look at that one too.
    pc().selectOnly(2);
    EXPECT_EQ(st().selSticker, 2);
    EXPECT_TRUE(pc().hasSelection());
}

// Ordering acts on the whole group and must cost one undo step at most. The test also covers
// orders that change nothing, ids that name nothing, and a text selection that has to follow its
// text to the new index.
TEST_F(CanvasEditing, OrderMovesTakeOneCheckpointOnlyWhenSomethingChanged)
{
    open();
    studio(1);
    // A box with a text in its group: both change, one step.
    st().selWindow = 2;
    st().canvas.multiAnchor = QStringLiteral("box:2");
    st().canvas.multiSel = {QStringLiteral("text:t2"), QStringLiteral("box:9")};
    // Moves box 2 and text t2 in one call. "box:9" names no box and is passed over. Boxes and
    // texts have separate orders, so both lists change, and still there is a single entry on the
    // stack.
    pc().arrange().order(QStringLiteral("bottom"));
    EXPECT_EQ(st().canvas.undoStack.size(), 1u);
    // The first entry of the drawing order is painted first and so lies lowest.
    EXPECT_EQ(pc().draft()->drawOrder(false).front(), 2);
    EXPECT_EQ(pc().draft()->texts.front().id, QStringLiteral("t2"));
    // Again: nothing moves, no step.
    pc().arrange().order(QStringLiteral("bottom"));
    // Box and text are already at the bottom, so the scene comes out equal and the checkpoint has
    // nothing to store.
    EXPECT_EQ(st().canvas.undoStack.size(), 1u);
    // A table alone is no order change.
    st().selWindow.reset();
    st().canvas.multiSel.clear();
    st().canvas.tableSel = QStringLiteral("tb");
    // A table takes part in the group under its own prefix, but it has no place in the drawing
    // orders of boxes and texts; that is why the order call below leaves the stack at 1.
    EXPECT_EQ(pc().arrange().groupIds(*pc().draft()), std::vector<QString>{QStringLiteral("table:tb")});
    pc().arrange().order(QStringLiteral("top"));
    EXPECT_EQ(st().canvas.undoStack.size(), 1u);
    // Nothing selected: nothing happens; a selected text stays selected at its new index.
    st().canvas.tableSel.reset();
    st().selText = 0;   // "t2" now first
    // With two texts, "top" moves t2 from index 0 to 1. The selection is an index, so it must be
    // rewritten to 1, or the operator would go on editing the other text.
    pc().arrange().order(QStringLiteral("top"));
    EXPECT_EQ(pc().draft()->texts[1].id, QStringLiteral("t2"));
    EXPECT_EQ(st().selText, 1);
    EXPECT_EQ(st().canvas.undoStack.size(), 2u);
    // The group's elements, in group order, skip ids that name nothing.
    st().selText.reset();
    st().selWindow = 0;
    st().canvas.multiAnchor = QStringLiteral("box:0");
    st().canvas.multiSel = {QStringLiteral("box:9"), QStringLiteral("text:t1")};
    // The selected box comes first and the rest in the order of the group list. Of the two ids in
    // that list only the text exists, which makes two elements in all.
    const auto elements = pc().arrange().groupElements(*pc().draft());
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].id, QStringLiteral("box:0"));
    EXPECT_EQ(elements[1].id, QStringLiteral("text:t1"));
    EXPECT_TRUE(pc().arrange().inGroup(*pc().draft(), QStringLiteral("text:t1")));
}

// Counts sends to the preview engine. A sync compares the scene's text with the one last sent and
// runs once per event-loop turn, so the test alternates between real changes, repeated requests
// and a cleared key.
TEST_F(CanvasEditing, ThePreviewSyncRunsOncePerTurnAndNotOnAPlainRebuild)
{
    open();
    studio(1);
    settle();
    // Entering the scene has already sent it once. The count is taken after that has settled, and
    // everything below is measured from it.
    const int before = previewFake.count("setScene");
    emit screen->studioChanged();
    settle();
    EXPECT_EQ(previewFake.count("setScene"), before) << "a plain rebuild sends nothing";
    // A layout change, a save and two asks in one turn: one send.
    (*pc().draft()->customRects)[0].w = 0.5;
    // The edit, the save and two direct requests all ask for a sync in the same turn. They are
    // collected, and the engine sees the final scene once instead of four times.
    pc().layoutChanged();
    screen->saveScenes();
    pc().requestPreviewSync();
    pc().requestPreviewSync();
    settle();
    EXPECT_EQ(previewFake.count("setScene"), before + 1);
    // The frame rectangle goes when it changes; played windows are cued to play.
    const int rects = previewFake.count("setFrameRect");
    st().editIdx = 2;
    pc().undoScope();
    // The framed scene has another frame rectangle than the scene before, so this switch sends the
    // rectangle too; the repeated sync that follows finds it unchanged and leaves it out.
    settle();
    EXPECT_EQ(previewFake.count("setFrameRect"), rects + 1);
    st().desk.pvPlaying = {0};
    // An empty key never equals a scene, so this forces the next sync to send. Without it the
    // unchanged scene would be skipped and nothing could be seen.
    st().desk.pvSyncKey.clear();
    pc().requestPreviewSync();
    settle();
    EXPECT_EQ(previewFake.count("setFrameRect"), rects + 1);
    st().editIdx = 1;
    pc().undoScope();
    settle();
    // The played windows are stored as bare indices. Kept over a switch, window 0 of the old scene
    // would start window 0 of the new one.
    EXPECT_TRUE(st().desk.pvPlaying.isEmpty()) << "another scene forgets the played windows";
    st().desk.pvPlaying = {1};
    st().desk.pvSyncKey.clear();
    pc().requestPreviewSync();
    settle();
    const std::string sent = canvasSceneArg(previewFake.lastArgs("setScene"));
    // Window 1 is marked as played, so its video goes out with the sign to run, while the scene
    // still carries the mark that holds videos at their start. Both must be in the same message.
    EXPECT_NE(sent.find("\"cuePlay\":true"), std::string::npos);
    EXPECT_NE(sent.find("\"cue\":true"), std::string::npos);
    // Studio mode off: the sync is silent.
    st().desk.studioMode = false;
    st().desk.pvSyncKey.clear();
    // The key is already cleared here, so the request would send if studio mode were still on;
    // that the count doesn't move is due to the mode alone.
    const int now = previewFake.count("setScene");
    pc().requestPreviewSync();
    settle();
    EXPECT_EQ(previewFake.count("setScene"), now);
}

// Follows the four aids from their stored values into the desk, back into storage and into a
// second screen. They share one preference entry with other settings of the desk, so writing them
// must not lose those.
TEST_F(CanvasEditing, AidTogglesAreKeptInTheStudioPreferences)
{
    // Written before the screen opens, since the desk reads its preferences while opening. The
    // entry has no "snap", and the wait below shows that a missing value counts as on.
    run(SettingsService::write(QStringLiteral("live_studio_prefs"), QStringLiteral("{\"studio\":true,\"grid\":false}")));
    open();
    EXPECT_TRUE(waitUntil([&] { return st().desk.snapOn; }));
    studio(1);
    settle();
    // With cueing on by default the Preview's videos are held. This is the state the comparison
    // after setPvCue(false) needs.
    EXPECT_NE(canvasSceneArg(previewFake.lastArgs("setScene")).find("\"cue\":true"), std::string::npos);
    pc().setShowGrid(true);
    pc().setShowSafe(true);
    pc().setSnapOn(false);
    pc().setPvCue(false);
    settle();
    // The videos play: the Preview scene goes out again without its cue marks.
    EXPECT_EQ(canvasSceneArg(previewFake.lastArgs("setScene")).find("\"cue\""), std::string::npos);
    // The write runs in the background; the last toggle made is the one waited for, so the entry
    // then holds the earlier three as well.
    EXPECT_TRUE(waitUntil([&] {
        const auto text = run(SettingsService::readRaw(QStringLiteral("live_studio_prefs")));
        return text && text->contains(QStringLiteral("\"pvCue\":false"));
    }));
    // One map with the desk's other preferences, written by the desk.
    const Json stored = Json::parse(run(SettingsService::readRaw(QStringLiteral("live_studio_prefs")))->toStdString());
    // Every default given here is the opposite of what is expected: a missing "grid" would read
    // false and a missing "snap" true. An absent key therefore fails instead of passing unnoticed.
    EXPECT_EQ(stored.value("grid", false), true);
    EXPECT_EQ(stored.value("safe", false), true);
    EXPECT_EQ(stored.value("snap", true), false);
    EXPECT_EQ(stored.value("pvCue", true), false);
    // The seeded entry had no such key. It is there now because the desk writes its whole set of
    // preferences and not just the aid that changed.
    EXPECT_TRUE(stored.contains("monLayout"));
    // The first screen is closed completely before the second opens, so the values can only have
    // come from storage.
    screen.reset();
    run(LivePreviewSession::instance().stop());
    open();
    EXPECT_TRUE(waitUntil([&] { return st().desk.showGrid && st().desk.showSafe && !st().desk.snapOn && !st().desk.pvCue; }));
}

// Loading a book replaces all scenes, so whatever the desk remembered by scene id or box index is
// void. The test sets one of each and then loads the same project again.
TEST_F(CanvasEditing, ABookLoadLeavesLayoutModeAndForgetsTheHistory)
{
    open();
    studio(1);
    (*pc().draft()->customRects)[0].x = 0.25;
    pc().layoutCheckpoint();
    st().canvas.freshSceneId = QStringLiteral("custom");
    st().desk.pendingBoxScene = QStringLiteral("custom");
    st().desk.pendingBox = 2;
    st().selWindow = 1;
    // The same project on purpose: its scenes have the same ids as before, so leftovers keyed by
    // id would seem to fit and would not be noticed by a changed id.
    run(screen->switchLiveProject(project.id));
    EXPECT_FALSE(st().editBoxes);
    EXPECT_FALSE(st().selWindow.has_value());
    EXPECT_TRUE(st().canvas.undoStack.empty());
    // An empty scope makes the next scope step start a history on the loaded scene instead of
    // continuing the old one.
    EXPECT_FALSE(st().canvas.undoScope.has_value());
    EXPECT_FALSE(st().canvas.freshSceneId.has_value());
    EXPECT_EQ(st().desk.pendingBox, -1);
    // The stored book (the one that was loaded) still has its box 2.
    EXPECT_EQ(scene(1).customRects->size(), 3u);
}

// A global layer appears on the canvas only when its graphic is both ready to show and switched
// on. The table tests the two conditions apart, then the resulting layers are compared with their
// exact rectangles.
TEST_F(CanvasEditing, TheSwitchedOnChannelGraphicsAreTheScenesGlobalLayers)
{
    open();
    studio(1);
    // A 1080 output gives a canvas of 1920 × 1080, and the rectangles below are in its pixels.
    st().outputQuality = 1080;
    // A fresh studio's channel graphics: only the clock is on, as the program shows it.
    ASSERT_TRUE(waitUntil([&] { return pc().layers().layerGlobals(*pc().draft()).size() == 1; }));
    const std::vector<GlobalLayer> fresh = pc().layers().layerGlobals(*pc().draft());
    EXPECT_EQ(fresh[0].key, QStringLiteral("clock"));

    // From here on a state of known values, as the graphics' panels would set it.
    LiveGraphicsState& g = st().graphics;
    // Replaces the whole state, so the clock that was on by default is off again and each flag set
    // below is the only cause of what shows.
    g = LiveGraphicsState{};
    EXPECT_TRUE(pc().layers().layerGlobals(*pc().draft()).empty()) << "nothing is switched on";
    g.logoVisible = true;   // no logo file yet
    g.stampOn = true;
    g.tickers[0].visible = true;
    g.adsEnabled = true;    // no items yet
    struct Row {
        const char* key;
        bool ready, on;
    };
    // The logo is wanted but has no file: neither ready nor on. The ads are the other way round,
    // switched on but without items. Only the clock and the first scroll line meet both
    // conditions, which gives the two layers checked next.
    const Row rows[] = {{"logo", false, false}, {"clock", true, true},     {"scroll0", true, true},
                        {"scroll1", true, false}, {"overlay", false, false}, {"ads", false, true},
                        {"other", true, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(livePresetReady(st(), QString::fromLatin1(r.key)), r.ready) << r.key;
        EXPECT_EQ(livePresetMasterOn(st(), QString::fromLatin1(r.key)), r.on) << r.key;
    }
    // The scroll lines are tested one by one above as "scroll0" and "scroll1", but they come back
    // as a single layer named "scroll".
    std::vector<GlobalLayer> layers = pc().layers().layerGlobals(*pc().draft());
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].key, QStringLiteral("clock"));
    // The clock's box: 36 output px is 36 canvas px at 1080; 1.75 of it high, centred.
    EXPECT_DOUBLE_EQ(layers[0].rect.h, 63);
    EXPECT_GT(layers[0].rect.w, 24);
    // The width depends on the font, so only the centre is compared: half of 1920.
    EXPECT_DOUBLE_EQ(layers[0].rect.x + layers[0].rect.w / 2, 960);
    EXPECT_EQ(layers[1].key, QStringLiteral("scroll"));
    // The scroll line takes the full width and is 48 px high at the lower edge: 1080 - 48 = 1032.
    EXPECT_EQ(layers[1].rect, (ElementRect{0, 1032, 1920, 48}));

    st().logoPath = QStringLiteral("/logos/channel.png");
    g.adsItems = 2;
    layers = pc().layers().layerGlobals(*pc().draft());
    // The order of the keys is the order in which the layers lie on each other, and so is checked
    // as one joined text.
    QStringList keys;
    for (const GlobalLayer& layer : layers)
        keys << layer.key;
    EXPECT_EQ(keys.join(QLatin1Char(',')), QStringLiteral("logo,clock,scroll,ads"));
    // The logo sits in the middle: (1920 - 192) / 2 = 864 and (1080 - 192) / 2 = 444.
    EXPECT_EQ(layers[0].rect, (ElementRect{864, 444, 192, 192}));
}

namespace {

// Joins the keys in the overlay's own order, so one comparison checks which items are there, that
// there are no others, and how they are stacked.
QString overlayKeys(const PcOverlay& overlay)
{
    QStringList out;
    for (const PcOverlayItem& item : overlay.items())
        out << item.key;
    return out.join(QLatin1Char(','));
}


} // namespace

// Sends wheel and mouse events to an unshown pointer's worth of widgets and reads the view's zoom
// and pan. It goes through the wheel, the middle button, a click on nothing and the Ctrl drag,
// each starting from the view the one before left.
TEST_F(CanvasEditing, TheWorkAreaZoomsPansCatchesClicksAndShowsItsTags)
{
    open();
    studio(1);
    const auto shown = shownWorkArea(1);
    PcWorkArea& area = *shown;
    settle();
    PcOverlay& overlay = *area.overlay();

    // A wheel notch up over the canvas's corner keeps that corner under the pointer.
    const QPointF corner = area.canvasRect().topLeft() + QPointF(2, 2);
    // The pointer is 2 px inside the canvas at zoom 1. After zooming to z the same spot of the
    // canvas lies 2 · z px from its new corner, and that has to be the pointer's place again.
    sendWheel(overlay, corner, 120);
    EXPECT_GT(st().canvas.zoom, 1.2);
    EXPECT_NEAR((area.canvasRect().topLeft() + QPointF(2, 2) * st().canvas.zoom).x(), corner.x(), 1e-6);
    EXPECT_NEAR((area.canvasRect().topLeft() + QPointF(2, 2) * st().canvas.zoom).y(), corner.y(), 1e-6);
    // Ctrl + wheel with a box selected is the box's: the work area keeps its zoom.
    const double zoom = st().canvas.zoom;
    st().selWindow = 0;
    // The selected box makes Ctrl + wheel its own; if the work area took the event as well, both
    // the box and the view would grow.
    sendWheel(overlay, QPointF(400, 225), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(st().canvas.zoom, zoom);

    // The middle button pans even with a box selected; its release takes a checkpoint.
    const double panX = st().canvas.panX;
    // The press is sent to the overlay, which covers the work area, and the move and release to
    // the area itself: once the pan has begun, the area follows the pointer.
    sendMouse(overlay, QEvent::MouseButtonPress, QPointF(400, 225), Qt::MiddleButton);
    EXPECT_TRUE(st().canvas.middlePanning);
    sendMouse(area, QEvent::MouseMove, QPointF(430, 225), Qt::MiddleButton);
    sendMouse(area, QEvent::MouseButtonRelease, QPointF(430, 225), Qt::MiddleButton);
    // A pan is one to one in screen pixels whatever the zoom: 400 to 430 moves the view by 30.
    EXPECT_DOUBLE_EQ(st().canvas.panX, panX + 30);
    EXPECT_FALSE(st().canvas.middlePanning);

    // A click on empty work area clears the selection; a change made meanwhile becomes
    // one undo step after the release.
    (*pc().draft()->customRects)[0].x = 0.21;
    // The point (5, 5) lies on no item, so the press means "select nothing".
    sendMouse(overlay, QEvent::MouseButtonPress, QPointF(5, 5));
    sendMouse(overlay, QEvent::MouseButtonRelease, QPointF(5, 5));
    EXPECT_FALSE(st().selWindow.has_value());
    settle();
    // The rectangle was changed without a checkpoint. The release takes one a turn later, which is
    // why the stack is read after settling.
    EXPECT_EQ(st().canvas.undoStack.size(), 1u);

    // Ctrl held over an empty selection pans by dragging.
    st().canvas.ctrlHeld = true;
    // The catcher that turns a drag into a pan is an overlay item. It appears with this build,
    // since ctrlHeld was set directly and no key event told the area.
    area.build();
    const double panY = st().canvas.panY;
    sendMouse(overlay, QEvent::MouseButtonPress, QPointF(300, 200));
    sendMouse(overlay, QEvent::MouseMove, QPointF(300, 190));
    // The first movement starts the drag and must not be lost: from 200 to 180 the view has moved
    // by the full 20 px at the end, not by the last 10.
    EXPECT_TRUE(st().canvas.handDragging);
    sendMouse(overlay, QEvent::MouseMove, QPointF(300, 180));
    sendMouse(overlay, QEvent::MouseButtonRelease, QPointF(300, 180));
    EXPECT_DOUBLE_EQ(st().canvas.panY, panY - 20);
    EXPECT_FALSE(st().canvas.handDragging);
    st().canvas.ctrlHeld = false;

    // Screenshots: at 100 % with the Preview scene; at 300 % on the locked program scene
    // with the hand tool on.
    pc().zoomFit();
    area.build();
    settle();
    saveShot(area, "work_area_100.png");
    st().onAir = true;
    // Scene 0 is the program and now on air, so the canvas is locked. The stage has to be told of
    // the scene separately.
    st().editIdx = 0;
    area.setStage(0, 16.0 / 9.0);
    pc().zoomTo(3.0);
    st().canvas.handTool = true;
    area.build();
    settle();
    saveShot(area, "work_area_300.png");
    // With the hand tool on, its catcher lies over everything except its own label. No box items
    // are left on the locked scene, and the lock chip and program tag say why.
    EXPECT_EQ(overlayKeys(overlay), QStringLiteral("canvas_border,lock_chip,program_tag,hand_catcher,hand_pill"));
}

// Clicks the tools and reads the state and the labels they show. The tools don't follow the state
// by themselves in this host, so refresh() stands before each look at a label.
TEST_F(CanvasEditing, TheViewToolsZoomFitLockAndFollowTheHandTool)
{
    open();
    studio(1);
    QWidget host;
    // On the desk's panel colour, away from where the pointer rests.
    host.setStyleSheet(QStringLiteral("background:%1;").arg(QColor::fromRgba(ZqColors::of(&host).panel).name()));
    host.move(400, 400);
    auto* row = new QHBoxLayout(&host);
    row->setContentsMargins(8, 6, 8, 6);
    auto* tools = new PcViewTools(pc(), &host);
    row->addWidget(tools);
    host.show();

    EXPECT_EQ(tools->tool(QStringLiteral("select"))->toolTip(), QStringLiteral("Select (V) — Ctrl + wheel resizes the selected item"));
    EXPECT_EQ(tools->tool(QStringLiteral("hand"))->toolTip(), QStringLiteral("Hand: drag to move, wheel to zoom (H) — or hold Ctrl"));
    EXPECT_EQ(tools->tool(QStringLiteral("zoom"))->text(), QStringLiteral("100%"));
    // Ten clicks are more than the way from 100 % to the largest zoom needs; the label has to stop
    // at 800 % and not run past it.
    for (int i = 0; i < 10; ++i) {
        tools->tool(QStringLiteral("in"))->click();
        tools->refresh();
    }
    EXPECT_EQ(tools->tool(QStringLiteral("zoom"))->text(), QStringLiteral("800%"));

    QStringList entries;
    for (QAction* action : tools->zoomMenu()->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    EXPECT_EQ(entries.join(QLatin1Char(',')), QStringLiteral("Fit (Ctrl + 0),50%,75%,150%,200%,300%,400%"));
    // The position in actions() counts the separator, which the list of names above leaves out.
    // With Fit first and the separator after it, 300 % is the seventh action.
    tools->zoomMenu()->actions().at(6)->trigger();   // 300 %
    EXPECT_DOUBLE_EQ(st().canvas.zoom, 3.0);
    // Moves the view aside first, so that Fit is seen to clear the pan as well as the zoom.
    pc().panBy(QPointF(40, 0));
    tools->zoomMenu()->actions().at(0)->trigger();   // Fit
    tools->refresh();
    EXPECT_EQ(tools->tool(QStringLiteral("zoom"))->text(), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(st().canvas.panX, 0);

    tools->tool(QStringLiteral("lock"))->click();
    tools->refresh();
    // The lock is a state of the canvas, and the button's tip is written from it: it tells the
    // state and what the next click does.
    EXPECT_TRUE(st().canvas.lockScrollClock);
    EXPECT_EQ(tools->tool(QStringLiteral("lock"))->toolTip(), QStringLiteral("Scroll and clock are locked · click to unlock"));
    tools->tool(QStringLiteral("hand"))->click();
    EXPECT_TRUE(st().canvas.handTool);
    pc().zoomTo(1.5);
    tools->refresh();
    settle();
    saveShot(host, "view_tools.png");
    // Choosing the select tool is the way to switch the hand off again.
    tools->tool(QStringLiteral("select"))->click();
    EXPECT_FALSE(st().canvas.handTool);
}

// A pick asks the preview engine for a colour and writes the answer into the frame's key. The two
// hooks are replaced by a local value, so the test sees exactly what is written and whether
// anything is.
TEST_F(CanvasEditing, TheFramesKeyColourIsPickedOnTheCanvasForTheSceneItStartedOn)
{
    open();
    studio(2);   // the framed scene
    std::optional<PcFrameKey> stored = PcFrameKey{false, 0xFF00FF00};
    pc().frameKey = [&](const LiveScene& s) { return s.hasFrame() ? stored : std::nullopt; };
    // The new key is also put into the scene's frame data. Checkpoints compare scenes, so without
    // this the pick would leave no step to count.
    pc().setFrameKey = [&](LiveScene& s, const PcFrameKey& key) {
        stored = key;
        s.frameStudio = Json{{"chroma", key.on}, {"key", key.colour}};
    };
    struct Row {
        const char* name;
        int64_t answer;        // what the preview engine reads at the point (0: no colour)
        bool wasOn;
        bool switchAfter;
        std::uint32_t colourAfter;
        std::size_t steps;
    };
    // The first answer has an alpha of 0x40, but a key is a full colour, so it is stored as
    // 0xFF123456. An answer of 0 means that no colour was read: the key keeps its colour, and the
    // switch goes back to what it was before the pick.
    const Row rows[] = {
        {"a colour becomes the opaque key, one step", 0x40123456, false, true, 0xFF123456, 1},
        {"no colour puts the switch back", 0, true, true, 0xFF00FF00, 0},
        {"no colour, the switch was off", 0, false, false, 0xFF00FF00, 0},
    };
    for (const Row& r : rows) {
        stored = PcFrameKey{r.wasOn, 0xFF00FF00};
        pc().draft()->frameStudio.reset();
        // Each row begins with an empty history and a scene without frame data, so the number of
        // steps is that row's own.
        st().canvas.undoScope.reset();
        pc().undoScope();
        // The two fields are what starting a pick leaves behind: the mode itself, and the switch's
        // earlier position, to be restored if the pick comes to nothing.
        st().canvas.keyPickMode = true;
        st().canvas.keyPickWasOn = r.wasOn;
        previewFake.script("pickColor", {Answer::of(r.answer)});
        run(pc().framePickAt(0.5, 0.5));
        EXPECT_FALSE(st().canvas.keyPickMode) << r.name;
        EXPECT_EQ(stored->on, r.switchAfter) << r.name;
        EXPECT_EQ(stored->colour, r.colourAfter) << r.name;
        EXPECT_EQ(st().canvas.undoStack.size(), r.steps) << r.name;
    }
    // The Preview moved on while the engine answered: the answer goes nowhere.
    stored = PcFrameKey{false, 0xFF00FF00};
    st().canvas.keyPickMode = true;
    previewFake.script("pickColor", {Answer::of(int64_t(0x00ABCDEF))});
    // The call runs until it waits for the engine and returns an unfinished task. The scene is
    // then changed, and only afterwards is the task allowed to end.
    auto picking = pc().framePickAt(0.2, 0.2);
    studio(1);
    run(std::move(picking));
    // The mode ends even when the answer is dropped; otherwise every later click on the canvas
    // would still count as a pick.
    EXPECT_FALSE(st().canvas.keyPickMode);
    EXPECT_EQ(stored->colour, 0xFF00FF00u);
    EXPECT_FALSE(stored->on);
    const auto args = previewFake.lastArgs("pickColor").getIf<EncodableMap>();
    ASSERT_NE(args, nullptr);
}

// A drop is text that names a graphic or a tool. The two owners' hooks are replaced by recorders,
// so what arrives at the canvas can be compared with what they were asked to do.
TEST_F(CanvasEditing, DropsOnTheCanvasReachTheirOwnersAndAForeignDragIsRefused)
{
    open();
    studio(1);
    const auto shown = shownWorkArea(1);
    PcWorkArea& area = *shown;
    QStringList got;
    pc().addGraphic = [&](const QString& kind) { got << QStringLiteral("graphic ") + kind; };
    pc().runTool = [&](const QString& tool, std::optional<int> into) {
        got << QStringLiteral("tool %1 %2").arg(tool).arg(into ? QString::number(*into) : QStringLiteral("new"));
    };
    // A drag from another program has no source widget: refused, and no highlight.
    QMimeData mime;
    mime.setText(QStringLiteral("gfx:logo"));
    const QPointF inside = area.canvasRect().center();
    // An event built by hand has no source widget, exactly like one from another program, and that
    // is what the refusal goes by, not the text, which would be a good one.
    QDragEnterEvent enter(inside.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area.overlay(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area.overlay(), &drop);
    // The drop event is sent although the drag was refused, to show that the drop checks the
    // source itself.
    EXPECT_TRUE(got.isEmpty());

    EXPECT_TRUE(area.acceptsDrop(QStringLiteral("gfx:logo"), true));
    area.dropText(QStringLiteral("gfx:logo"), inside);
    // The tool's picture is held by its corner: (100, 50) + (17, 18) lies on box 0, which
    // holds a picture, so the camera makes a new box.
    const QPointF at = area.canvasRect().topLeft() + QPointF(100, 50);
    // The pointer holds the corner of the dragged picture, so the place looked at lies a little
    // further right and down than the point given.
    area.dropText(QStringLiteral("src:camera"), at);
    EXPECT_EQ(got.join(QLatin1Char('|')), QStringLiteral("graphic logo|tool camera new"));
    // On air with the program scene on the Preview: nothing drops.
    st().onAir = true;
    st().editIdx = 0;
    area.setStage(0, 16.0 / 9.0);
    // With scene 0 on both monitors and on air there is nothing to edit, so even a drag of the
    // desk's own is turned away.
    EXPECT_FALSE(area.acceptsDrop(QStringLiteral("src:camera"), true));
}

namespace {

// The drag payload of a media tile or a guest card.
std::unique_ptr<QMimeData> canvasDropMime(const char* kind, const QString& path, bool video = false)
{
    auto mime = std::make_unique<QMimeData>();
    // The kind, a path or guest name, and the video flag travel together in the program's own
    // format. A receiver that looks for this format ignores ordinary text and file drags.
    const PcDrop drop{QString::fromLatin1(kind), path, video};
    mime->setData(QString::fromLatin1(PcDrop::kMime), drop.encoded());
    return mime;
}

// Gives the question only if it is the topmost overlay of this window. Null also serves as the
// sign that the dialog has closed, which the tests wait for after a click.
LiveDialog* canvasQuestion(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window);
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

// Finds the button by what it says, as an operator would. Widgets among the actions that are no
// dialog buttons are passed over, and null means there is no such button.
LiveDialogButton* canvasQuestionButton(LiveDialog* d, const QString& text)
{
    for (QWidget* w : d->actions())
        if (auto* b = qobject_cast<LiveDialogButton*>(w); b && b->text() == text)
            return b;
    return nullptr;
}

// A part of the text is enough, so the dialog may wrap the sentence in more words or split its
// content over several labels.
bool canvasQuestionSays(LiveDialog* d, const QString& text)
{
    for (const QLabel* label : d->findChildren<QLabel*>())
        if (label->text().contains(text))
            return true;
    return false;
}

// The keys of the drop highlights the work area shows, in drawing order.
QString canvasDropKeys(const PcWorkArea& area)
{
    QStringList keys;
    // Only the keys of drop highlights are kept; the boxes, tags and badges in the same list would
    // change with things this check isn't about.
    for (const PcOverlayItem& item : area.overlay()->items())
        if (item.key.startsWith(QLatin1String("drop_")))
            keys << item.key;
    return keys.join(QLatin1Char(','));
}

} // namespace

// Carries one picture over the canvas as a drag and checks the three targets: a box, the free
// canvas, and nothing. A drop on a box acts at once; one beside the boxes waits for an answer, and
// during that wait the file or the scene can go away.
TEST_F(CanvasEditing, MediaDropsGoToTheTopBoxUnderThePointerOrToANewBoxOnlyWhenConfirmed)
{
    open();
    studio(1);
    const auto shown = shownWorkArea(1);
    PcWorkArea& area = *shown;
    const QRectF c = area.canvasRect();
    const auto onCanvas = [&](double fx, double fy) { return c.topLeft() + QPointF(fx * c.width(), fy * c.height()); };
    // A rectangle is stored relative to the area inside the pads. effectiveRects() turns it into
    // fractions of the whole canvas, which are then scaled to the screen; using the stored numbers
    // directly would be off by the pads.
    const auto boxOnScreen = [&](int i) {
        const SceneRect r = scene(1).effectiveRects(false)[static_cast<std::size_t>(i)];
        return QRectF(c.left() + r.x * c.width(), c.top() + r.y * c.height(), r.w * c.width(), r.h * c.height());
    };
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = home.path("drop.png");
    // The picture has to exist on disk, because the new box later takes its shape from the file.
    // 400 × 300 is a 4:3 shape that a 16:9 default can't imitate.
    ASSERT_TRUE(picture.save(file));
    const auto media = canvasDropMime("file", file);

    // Over boxes 0 and 1 only box 1, drawn on top, lights up and takes the picture.
    const QPointF overlap = onCanvas(0.55, 0.3);
    EXPECT_TRUE(area.dragAt(QEvent::DragEnter, media.get(), overlap, true));
    EXPECT_EQ(st().canvas.dropBox, 1);
    EXPECT_EQ(canvasDropKeys(area), QStringLiteral("drop_box,drop_box_tag"));
    // The tag is the last item and therefore lies on top. Its centre is compared with box 1 as
    // drawn, so the highlight is also known to be in the right place.
    EXPECT_EQ(area.overlay()->items().back().rect.center(), boxOnScreen(1).center());
    saveShot(area, "drop_on_box.png");
    EXPECT_TRUE(area.dragAt(QEvent::Drop, media.get(), overlap, true));
    EXPECT_FALSE(st().canvas.dropBox.has_value());
    EXPECT_EQ(canvasDropKeys(area), QString());
    ASSERT_TRUE(scene(1).windows[1].has_value());
    EXPECT_EQ(scene(1).windows[1]->type, LiveSourceType::image);
    EXPECT_EQ(scene(1).windows[1]->path, file);
    // Box 0 lies under the same point and must keep its picture; one drop fills one box.
    EXPECT_EQ(scene(1).windows[0]->path, QStringLiteral("/pictures/desk.png"));
    EXPECT_EQ(st().selWindow, 1);

    // In the pads, beside every box, the whole canvas is tinted.
    const QPointF beside = onCanvas(0.02, 0.05);
    EXPECT_TRUE(area.dragAt(QEvent::DragMove, media.get(), beside, true));
    // -1 stands for the whole canvas and an empty optional for no drag at all. The two have to be
    // told apart, because leaving must remove the tint.
    EXPECT_EQ(st().canvas.dropBox, -1);
    EXPECT_EQ(canvasDropKeys(area), QStringLiteral("drop_canvas,drop_canvas_tag"));
    saveShot(area, "drop_on_canvas.png");
    // A leave event carries no data and no position, so it has to work with both missing.
    area.dragAt(QEvent::DragLeave, nullptr, QPointF(), false);
    EXPECT_FALSE(st().canvas.dropBox.has_value());
    // A drag another program started is refused outright.
    EXPECT_FALSE(area.dragAt(QEvent::DragMove, media.get(), overlap, false));
    EXPECT_EQ(canvasDropKeys(area), QString());
    {
        QDropEvent foreign(overlap, Qt::CopyAction, media.get(), Qt::LeftButton, Qt::NoModifier);
        // The same refusal through the widget's real event handler: the hand-made event has no
        // source widget.
        QCoreApplication::sendEvent(&area, &foreign);
        EXPECT_FALSE(foreign.isAccepted());
    }

    // Beside the boxes a question comes first; a missing file leaves no new box behind.
    struct Row {
        const char* name;
        QString path;
        const char* answer;
        std::size_t boxes;
        const char* toast;
    };
    // The rows run on one scene and build on each other. The two that add nothing come first, so
    // the count is 3 until the last one makes it 4.
    const Row rows[] = {
        {"cancelled", file, "Cancel", 3, ""},
        {"file gone", home.path("gone.png"), "OK", 3, "This file is no longer on this PC."},
        {"added", file, "OK", 4, ""},
    };
    for (const Row& r : rows) {
        const auto mime = canvasDropMime("file", r.path);
        // Fits are counted because measuring the file runs in the background; the wait further
        // down needs a number from before the drop.
        const int fits = pc().boxFit().fitsDone();
        QString toast;
        // Listens to the signal instead of asking for the last toast, which would still be the one
        // of an earlier row when this row shows none.
        const auto watch = QObject::connect(screen.get(), &LiveStreamScreen::toasted, [&](const QString& t) { toast = t; });
        ASSERT_TRUE(area.dragAt(QEvent::Drop, mime.get(), beside, true)) << r.name;
        LiveDialog* question = nullptr;
        // The drop returns before the question is there, so the dialog is waited for, and the
        // pointer found by the wait is used afterwards.
        ASSERT_TRUE(waitUntil([&] { return (question = canvasQuestion(&area)) != nullptr; })) << r.name;
        EXPECT_TRUE(canvasQuestionSays(question, QStringLiteral("This picture will be added to this scene as a new source.")));
        if (r.boxes == 4)
            saveShot(area, "drop_question.png");
        QTest::mouseClick(canvasQuestionButton(question, QString::fromLatin1(r.answer)), Qt::LeftButton);
        // The dialog's closing and the work done with its answer are separate steps; settling
        // after it lets that work finish before anything is counted.
        ASSERT_TRUE(waitUntil([&] { return canvasQuestion(&area) == nullptr; })) << r.name;
        settle();
        QObject::disconnect(watch);
        EXPECT_EQ(scene(1).customRects->size(), r.boxes) << r.name;
        EXPECT_EQ(toast, QString::fromLatin1(r.toast)) << r.name;
        if (r.boxes == 4) {
            ASSERT_TRUE(scene(1).windows[3].has_value());
            EXPECT_EQ(scene(1).windows[3]->path, file);
            EXPECT_EQ(st().selWindow, 3);
            // The box was pending while its source was being put in. Now that it has one, the mark
            // is gone and leaving the scene won't remove it.
            EXPECT_EQ(st().desk.pendingBox, -1) << "the new box is kept";
            // The new box takes the picture's 4:3 shape.
            ASSERT_TRUE(waitUntil([&] { return pc().boxFit().fitsDone() > fits; }));
            const SceneRect fit = (*scene(1).customRects)[3];
            // The shape is compared in output pixels. Width and height are fractions of different
            // lengths, so w / h alone would not be 4:3.
            EXPECT_NEAR(fit.w * st().outW() / (fit.h * st().outH()), 4.0 / 3.0, 1e-6);
            EXPECT_EQ(scene(1).windows[3]->srcFit, 2);
        }
    }

    // Another scene on the Preview while the question is open: the answer adds nothing.
    const std::size_t framedBoxes = scene(2).windows.size();
    ASSERT_TRUE(area.dragAt(QEvent::Drop, media.get(), beside, true));
    LiveDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = canvasQuestion(&area)) != nullptr; }));
    // Switches while the dialog is open. OK is then pressed for a scene that is no longer edited,
    // and neither scene may change.
    studio(2);
    QTest::mouseClick(canvasQuestionButton(question, QStringLiteral("OK")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return canvasQuestion(&area) == nullptr; }));
    settle();
    EXPECT_EQ(scene(1).customRects->size(), 4u);
    EXPECT_EQ(scene(2).windows.size(), framedBoxes);
}

// Covers two rules of a drop on a box: a guest moves instead of being shown twice, and on the
// locked program scene a box may still be given another source although nothing can be added or
// moved.
TEST_F(CanvasEditing, AGuestShowsInOneBoxAtATimeAndALockedSceneTakesDropsOnlyOnItsBoxes)
{
    open();
    studio(1);
    VcGuest inCall;
    inCall.slot = QStringLiteral("g1");
    // The guest must be in the call's list, for a drop names only the slot. The list belongs to a
    // service that outlives the test, so it is cleared again at the end.
    VideoCallService::instance().guests = {inCall};
    const auto shown = shownWorkArea(1);
    PcWorkArea& area = *shown;
    const auto centreOf = [&](int i) {
        const QRectF c = area.canvasRect();
        const SceneRect r = scene(1).effectiveRects(false)[static_cast<std::size_t>(i)];
        return c.topLeft() + QPointF((r.x + r.w / 2) * c.width(), (r.y + r.h / 2) * c.height());
    };
    const auto guest = canvasDropMime("guest", QStringLiteral("g1"));
    // The guest arrives with its sound on, which a viewer would expect of somebody in a call.
    ASSERT_TRUE(area.dragAt(QEvent::Drop, guest.get(), centreOf(2), true));
    ASSERT_TRUE(scene(1).windows[2].has_value());
    EXPECT_EQ(scene(1).windows[2]->type, LiveSourceType::guest);
    EXPECT_TRUE(scene(1).windows[2]->audioOn);
    ASSERT_TRUE(area.dragAt(QEvent::Drop, guest.get(), centreOf(0), true));
    EXPECT_EQ(scene(1).windows[0]->type, LiveSourceType::guest);
    EXPECT_FALSE(scene(1).windows[2].has_value()) << "the first box showing the guest is cleared";
    // A guest who left the call changes nothing.
    const auto gone = canvasDropMime("guest", QStringLiteral("g9"));
    // The drop is taken as such, since a box lies there, but the slot is not in the call and the
    // box keeps its clip.
    ASSERT_TRUE(area.dragAt(QEvent::Drop, gone.get(), centreOf(1), true));
    EXPECT_EQ(scene(1).windows[1]->type, LiveSourceType::video);

    // On air and locked: no canvas-wide highlight; a box takes the drop, replacing its
    // source in the on-air scene; beside the boxes nothing is taken.
    st().scenes().active = 1;
    studio(1, true);
    ASSERT_TRUE(st().editLocked());
    // Rebuilds for the locked state, because the highlight there comes from the box's own drop
    // target and not from the canvas-wide one.
    area.build();
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = home.path("onair.png");
    ASSERT_TRUE(picture.save(file));
    const auto media = canvasDropMime("file", file);
    EXPECT_TRUE(area.dragAt(QEvent::DragMove, media.get(), centreOf(1), true));
    // dropBox belongs to the editable canvas and stays empty. The locked canvas keeps the box in a
    // value of its own, and the keys of its highlight differ accordingly.
    EXPECT_FALSE(st().canvas.dropBox.has_value());
    EXPECT_EQ(area.lockedDropBox(), 1);
    EXPECT_EQ(canvasDropKeys(area), QStringLiteral("drop_own_box,drop_own_box_tag"));
    saveShot(area, "drop_locked_box.png");
    const QPointF beside = area.canvasRect().topLeft() + QPointF(3, 3);
    // Beside the boxes a drop would mean a new box, and a locked scene can't get one, so the drag
    // itself is refused and the pointer shows it.
    EXPECT_FALSE(area.dragAt(QEvent::DragMove, media.get(), beside, true));
    EXPECT_EQ(canvasDropKeys(area), QString());
    EXPECT_TRUE(area.dragAt(QEvent::Drop, media.get(), centreOf(1), true));
    EXPECT_EQ(scene(1).windows[1]->type, LiveSourceType::image);
    EXPECT_EQ(scene(1).windows[1]->path, file);
    EXPECT_FALSE(area.dragAt(QEvent::Drop, media.get(), beside, true));
    VideoCallService::instance().guests.clear();
}

// Separates two hit tests that look alike. For media the right and lower edges are outside a box;
// for tools they are inside. The table then shows which box, if any, a dropped tool fills.
TEST_F(CanvasEditing, AToolFillsTheTopmostEmptyBoxUnderItAndOnlyToolsCountTheFarEdges)
{
    open();
    studio(1);
    const double W = 800, H = 450;
    // The far edges are outside a box for media and inside for tools.
    const SceneRect r2 = scene(1).effectiveRects(false)[2];
    // Points lying exactly on an edge, computed by the same products the hit test uses, so it is
    // the comparison that decides and not a rounding.
    const QPointF right((r2.x + r2.w) * W, (r2.y + r2.h / 2) * H);
    const QPointF bottom((r2.x + r2.w / 2) * W, (r2.y + r2.h) * H);
    EXPECT_EQ(PcDrops::boxUnder(scene(1), false, right, W, H), std::nullopt);
    EXPECT_EQ(PcDrops::boxUnder(scene(1), false, bottom, W, H), std::nullopt);
    EXPECT_EQ(PcDrops::boxUnder(scene(1), false, QPointF(r2.x * W, r2.y * H), W, H), 2) << "the near edges are inside";

    QString got;
    pc().runTool = [&](const QString& kind, std::optional<int> into) {
        got = kind + QLatin1Char(' ') + (into ? QString::number(*into) : QStringLiteral("new"));
    };
    const SceneRect r0 = scene(1).effectiveRects(false)[0];
    const QPointF overlap(0.55 * W, 0.3 * H);   // box 1 on top of box 0
    // Boxes under a point are listed from the top down. Asserted first, because the row "empty box
    // under a full one" means something only if box 1 really covers box 0 here.
    ASSERT_EQ(PcWindowBoxes::boxesAt(scene(1), false, overlap, W, H), (std::vector<int>{1, 0}));
    struct Row {
        const char* name;
        int edit;
        bool emptyBox0;
        const char* kind;
        QPointF at;
        const char* want;
    };
    // In the first row box 1 on top is full, so the search goes on to the empty box 0 below it.
    // "text" is a tool but no source, so it never goes into a box. On the preset layout of scene 0
    // the tool always makes a new box.
    const Row rows[] = {
        {"empty box under a full one", 1, true, "camera", overlap, "camera 0"},
        {"full boxes only", 1, false, "camera", overlap, "camera new"},
        {"far edge counts", 1, false, "web", right, "web 2"},
        {"not a source tool", 1, false, "text", right, "text new"},
        {"beside every box", 1, true, "camera", QPointF(r0.x * W / 2, r0.y * H / 2), "camera new"},
        {"ready layout", 0, false, "camera", QPointF(W * 0.75, H / 2), "camera new"},
    };
    for (const Row& r : rows) {
        studio(r.edit);
        // Box 0 is set in every row, emptied or filled, because the rows share the scene and an
        // earlier row may have left it the other way.
        if (r.emptyBox0)
            scene(1).windows[0].reset();
        else
            scene(1).windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pictures/desk.png"));
        got.clear();
        PcDrops::dropTool(pc(), QString::fromLatin1(r.kind), r.at, W, H);
        EXPECT_EQ(got, QString::fromLatin1(r.want)) << r.name;
    }
}

// The wheel over the picture means different things by mode, layout and Ctrl. Each row opens a
// fresh screen, turns the wheel once over box 0 and checks the return value, the picture's zoom,
// the saved book and the number of calls on air.
TEST_F(CanvasEditing, TheWheelOnThePreviewZoomsTheSelectedPictureAboutThePointer)
{
    struct Row {
        const char* name;
        bool studio;
        const char* layout;   // monLayout
        int edit;
        bool ctrl;
        double dy;
        bool pinned;
        bool zooms;
        int pushed;           // updateWindowTransform calls to the program engine
    };
    // The stage layout swaps the roles of the plain wheel and Ctrl + wheel compared with the side
    // layout. In the fourth row the picture zooms but nothing is pushed, because the scene is on
    // the Preview only.
    const Row rows[] = {
        {"outside studio mode, the scene on air", false, "side", 1, false, -120, false, true, 1},
        {"studio, side layout, plain wheel, program scene", true, "side", 0, false, -120, false, true, 1},
        {"studio, side layout, Ctrl + wheel is the work area's", true, "side", 0, true, -120, false, false, 0},
        {"studio, stage layout, Ctrl + wheel, Preview scene", true, "stage", 1, true, -120, false, true, 0},
        {"studio, stage layout, plain wheel is the work area's", true, "stage", 1, false, -120, false, false, 0},
        {"a horizontal wheel changes nothing", false, "side", 1, false, 0, false, false, 0},
        {"a locked box in studio mode", true, "side", 1, false, -120, true, false, 0},
    };
    for (const Row& r : rows) {
        open();
        st().desk.studioMode = r.studio;
        st().desk.monLayout = QString::fromLatin1(r.layout);
        st().previewOn = true;
        // Outside studio mode the wheel goes to the program scene: make it the custom one.
        st().scenes().active = r.studio ? 0 : 1;
        st().editIdx = r.edit;
        // The pinned flag is part of a rectangle of the scene's own, and the preset scene has none
        // until it is converted.
        if (!scene(r.edit).customRects)
            pc().materialize(scene(r.edit));
        scene(r.edit).windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pictures/desk.png"));
        (*scene(r.edit).customRects)[0].pinned = r.pinned;
        st().selWindow = 0;
        fake.clear();
        const SceneRect box = scene(r.edit).effectiveRects(false)[0];
        // A point a quarter into the box from its centre.
        const double w = 1280, h = 720;
        // At 0.75 of the box's width the pointer is 0.25 of the width right of its centre, and at
        // half the height: f = 0.25 sideways and 0 upwards.
        const QPointF at((box.x + box.w * 0.75) * w, (box.y + box.h * 0.5) * h);
        EXPECT_EQ(pc().previewScroll(at, r.dy, r.ctrl, w, h), r.zooms) << r.name;
        const LiveSource& src = *scene(r.edit).windows[0];
        if (r.zooms) {
            // One notch multiplies by 1.08. For the point at 0.25 to stay put, the picture has to
            // shift by 0.25 · (1 - 1.08) = -0.02, and (0.25 + 0.02) / 1.08 gives 0.25 again.
            EXPECT_DOUBLE_EQ(src.scale, 1.08) << r.name;
            // The picture point under the pointer stays: (f − off) / scale is unchanged.
            EXPECT_NEAR((0.25 - src.offX) / src.scale, 0.25, 1e-12) << r.name;
            EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[r.edit].windows[0]->scale == 1.08; })) << r.name;
        } else {
            EXPECT_DOUBLE_EQ(src.scale, 1.0) << r.name;
        }
        // The push to the engine is queued, so the count is read after a turn; for the rows
        // expecting 0 this also gives a wrong push time to show.
        settle();
        EXPECT_EQ(fake.count("updateWindowTransform"), r.pushed) << r.name;
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }
}

namespace {


} // namespace

// Builds the classic preview surface in its three looks: nothing running, on air with a picture,
// and recording only. The second is examined pixel by pixel, because its marks have to be readable
// on whatever the camera shows.
TEST_F(CanvasEditing, ThePreviewSurfaceShowsTheStartCardOrThePictureWithItsOnAirMarks)
{
    open();
    // The last argument is false, so this is the ordinary preview and not the desk's editing
    // stage.
    PcPreviewSurface surface(pc(), &embedding, false);
    surface.resize(640, 360);
    surface.show();
    st().previewOn = false;
    st().previewTexture = -1;
    surface.build();
    settle();
    EXPECT_EQ(surface.shownTexture(), -1);
    EXPECT_TRUE(surface.startButton()->isVisible());
    EXPECT_TRUE(surface.startButton()->isEnabled());
    saveShot(surface, "start_card.png");

    // The test picture is made light on its right half. There the white status text would be hard
    // to read without its plate, which is what the later contrast check looks for.
    CanvasBars bars;
    // A light picture under the right-hand half, where the status line goes.
    for (std::size_t y = 0; y < bars.h; ++y)
        for (std::size_t x = bars.w / 2; x < bars.w; ++x)
            std::fill_n(&bars.pixels[(y * bars.w + x) * 4], 3, uint8_t(0xE8));
    // A registered texture has an id of 0 or more; -1 stands for none throughout the studio state.
    const int64_t id = embedding.textureRegistrar()->registerTexture(&bars.texture);
    ASSERT_GE(id, 0);
    st().previewTexture = id;
    st().previewOn = true;
    st().onAir = true;
    st().run.statusText = QStringLiteral("Streaming · 1080p30 · 6 Mbps");
    surface.build();
    // The view copies the picture only after being told that a new one is there. Waiting for a
    // shown frame keeps the grab below from catching an empty surface.
    ASSERT_TRUE(embedding.textureRegistrar()->markTextureFrameAvailable(id));
    ASSERT_TRUE(waitUntil([&] { return surface.picture()->framesShown() > 0; }));
    settle();
    EXPECT_EQ(overlayKeys(*surface.overlay()), QStringLiteral("surface_tap,live_badge,status_line,surface_border"));
    const QImage shot = surface.grab().toImage();
    // The pixel at x = 1, halfway down, lies on the left border and away from the badge and the
    // status line.
    EXPECT_EQ(shot.pixelColor(1, 180), QColor(0xE2, 0x3B, 0x3B)) << "the red on-air border";
    {
        // The badge's white words read on its red pill at 4.5:1 (11 px bold is not large).
        const QColor pill = shot.pixelColor(8 + 4, 8 + 3);
        EXPECT_GT(pill.red(), pill.green() + 80) << "a red pill: " << pill.name().toStdString();
        EXPECT_GE(AppTheme::contrast(Qt::white, pill), 4.5) << pill.name().toStdString();
    }
    {
        // The status line reads on any picture: its words stand far from what lies
        // around them (white at 70 % alone was lost on the bars' light colours).
        QFont font;
        font.setPixelSize(11);
        const int w = QFontMetrics(font).horizontalAdvance(st().run.statusText);
        // The words end 8 + 3 px from the right edge and their row ends 6 px above the lower one;
        // measuring the text with the same 11 px font gives where they begin.
        const QRect words(640 - 8 - 3 - w, 360 - 6 - 16, w, 16);
        // A histogram of the greys in that area. The most frequent one is the ground, since
        // letters cover less than the space around them, and the one furthest from it belongs to
        // the letters.
        QHash<int, int> greys;
        for (int y = words.top(); y <= words.bottom(); ++y)
            for (int x = words.left(); x <= words.right(); ++x)
                ++greys[qGray(shot.pixel(x, y))];
        int ground = 0;
        for (auto it = greys.begin(); it != greys.end(); ++it)
            if (it.value() > greys.value(ground))
                ground = it.key();
        int far = 0;
        for (auto it = greys.begin(); it != greys.end(); ++it)
            far = std::max(far, std::abs(it.key() - ground));
        // More than 100 of 255 grey levels between letters and ground is asked for, and below that
        // the ground itself has to be dark, so the text can't pass by lying on something bright
        // and being dark itself.
        EXPECT_GT(far, 100) << "the status line does not stand out";
        EXPECT_LT(ground, 110) << "on a dark plate";
    }
    saveShot(surface, "preview_on_air.png");
    // Recording only: no LIVE badge; "Ready" is never shown.
    st().recordMode = true;
    st().run.statusText = QStringLiteral("Ready");
    surface.build();
    EXPECT_EQ(overlayKeys(*surface.overlay()), QStringLiteral("surface_tap,surface_border"));
    bool removed = false;
    // The texture's owner is a local of this test. The callback tells when the registrar has let
    // go of it, and only then may the function end and destroy the pixels.
    embedding.textureRegistrar()->unregisterTexture(id, [&] { removed = true; });
    EXPECT_TRUE(waitUntil([&] { return removed; }));
}

// Each button owns one piece of state and its own labels. The click changes the state and the
// button repaints itself, while a change made directly in the state needs refresh().
TEST_F(CanvasEditing, ThePreviewButtonsToggleTheirStateAndTheShapeWaitsOffAir)
{
    open();
    QWidget host;
    host.setStyleSheet(QStringLiteral("background:%1;").arg(QColor::fromRgba(ZqColors::of(&host).panel).name()));
    host.move(400, 400);
    auto* row = new QHBoxLayout(&host);
    int backs = 0;
    auto* eye = new PcPreviewButton(pc(), PcPreviewButton::Kind::eye, {}, &host);
    auto* full = new PcPreviewButton(pc(), PcPreviewButton::Kind::fullScreen, {}, &host);
    auto* shape = new PcPreviewButton(pc(), PcPreviewButton::Kind::shape, {}, &host);
    auto* back = new PcPreviewButton(pc(), PcPreviewButton::Kind::circle, [&] { ++backs; }, &host);
    // The list needs a common type, and the buttons are held as their own class for the checks
    // below, hence the casts.
    for (QWidget* w : {static_cast<QWidget*>(eye), static_cast<QWidget*>(full), static_cast<QWidget*>(shape), static_cast<QWidget*>(back)})
        row->addWidget(w);
    host.show();

    EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide controls"));
    eye->click();
    EXPECT_TRUE(st().canvas.hideControls);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show controls"));
    EXPECT_EQ(full->toolTip(), QStringLiteral("Full screen preview"));
    full->click();
    EXPECT_TRUE(st().fullScreen);
    EXPECT_EQ(full->toolTip(), QStringLiteral("Exit full screen"));
    // The circle button has no state of its own; it calls the function handed to it, once per
    // click.
    back->click();
    EXPECT_EQ(backs, 1);
    saveShot(host, "preview_buttons.png");

    EXPECT_EQ(shape->text(), QStringLiteral("16:9"));
    EXPECT_EQ(shape->toolTip(), QStringLiteral("Tap for 9:16"));
    st().onAir = true;
    // The output's shape can't change while it is being sent. onAir was set directly, so the
    // button is told to look.
    shape->refresh();
    EXPECT_FALSE(shape->isEnabled());
    st().onAir = false;
    shape->refresh();
    shape->click();
    // Changing the shape goes through the studio's switching of orientation, which ends later than
    // the click.
    EXPECT_TRUE(waitUntil([&] { return st().portrait(); }));
    shape->refresh();
    EXPECT_EQ(shape->text(), QStringLiteral("9:16"));
}

// Builds the list of box items without a stage around it and presses them through a bare overlay.
// The list is a picture of the state at that time, so it is built again after each change that
// should alter it.
TEST_F(CanvasEditing, WindowBoxesTheirEditAndPlayButtonsAndTheBoxWheel)
{
    open();
    studio(1);
    settle();   // the Preview has this scene already
    PcBoxLayerFlags flags;
    flags.deskStage = true;
    PcOverlay overlay;
    overlay.resize(640, 360);
    // The size given is that of the canvas in pixels; all item rectangles are computed from it, so
    // the overlay must have the same size for presses to hit.
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, flags));
    // Boxes in draw order, then edit buttons for boxes with a source, then the play
    // button of the video box (the preview engine runs, the scene is not the program);
    // in layout mode the empty box has its add button.
    EXPECT_EQ(overlayKeys(overlay), QStringLiteral("box0,box1,box2,add2,edit0,edit1,play1"));

    // A key that isn't there gives a point outside the overlay. A press at it hits nothing and the
    // next check fails, rather than some other item being pressed.
    const auto itemCentre = [&](const QString& key) {
        for (const PcOverlayItem& item : overlay.items())
            if (item.key == key)
                return item.rect.center();
        return QPointF(-1, -1);
    };
    const int sent = previewFake.count("setScene");
    const QPointF play = itemCentre(QStringLiteral("play1"));
    // A click is a press and a release on the same item; either alone does nothing.
    sendMouse(overlay, QEvent::MouseButtonPress, play);
    sendMouse(overlay, QEvent::MouseButtonRelease, play);
    EXPECT_TRUE(st().desk.pvPlaying.contains(1));
    settle();
    // Playing is a wish stored in the desk and carried to the engine by the next sync, so the send
    // is waited for after the state was already checked.
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("setScene") > sent; }));
    EXPECT_NE(canvasSceneArg(previewFake.lastArgs("setScene")).find("\"cuePlay\":true"), std::string::npos);

    const QPointF edit = itemCentre(QStringLiteral("edit0"));
    sendMouse(overlay, QEvent::MouseButtonPress, edit);
    sendMouse(overlay, QEvent::MouseButtonRelease, edit);
    EXPECT_EQ(st().selWindow, 0);
    EXPECT_EQ(st().inspector, StudioInspector::source);
    // The overlay still has the old items; a new list is needed to see that the button went away
    // with the selection.
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, flags));
    EXPECT_EQ(overlayKeys(overlay), QStringLiteral("box0,box1,box2,add2,edit1,play1")) << "the selected box has no edit button";

    // The empty box's label by its size.
    for (const auto& [w, h, parts] : {std::tuple{71.0, 55.0, 2}, std::tuple{70.0, 50.0, 1}, std::tuple{24.0, 100.0, 0}}) {
        // The three sizes lie around the limits. Whenever at least one part of the label fits
        // there is also an add button; at 24 px width nothing fits and the button is left out too.
        EXPECT_EQ(PcWindowBoxes::emptyLabelParts(w, h), parts) << w << " × " << h;
        EXPECT_EQ(PcWindowBoxes::emptyAddButton(pc(), 2, QRectF(0, 0, w, h)).has_value(), parts > 0) << w << " × " << h;
    }
    // The stage's add button asks for a source for its box and clears the selection.
    std::vector<int> asked;
    // Replaces the source picker by a recorder; the real one would open a dialog.
    pc().pickSourceForWindow = [&](int window) { asked.push_back(window); };
    st().editBoxes = true;
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, flags));
    const QPointF add = itemCentre(QStringLiteral("add2"));
    sendMouse(overlay, QEvent::MouseButtonPress, add);
    sendMouse(overlay, QEvent::MouseButtonRelease, add);
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_FALSE(st().selWindow.has_value());
    st().selWindow = 0;

    // Outside studio mode the selected box takes the wheel itself: 1 / 1.06 a step down,
    // sent to the program engine (the scene on air) and saved.
    st().desk.studioMode = false;
    st().scenes().active = 1;
    fake.clear();
    PcBoxLayerFlags plain;
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, plain));
    // One notch down divides by 1.06, so a notch up afterwards gives exactly the earlier size
    // again. This step differs from the 1.08 of the wheel over the whole preview.
    EXPECT_TRUE(sendWheel(overlay, itemCentre(QStringLiteral("box0")), -120));
    EXPECT_NEAR(scene(1).windows[0]->scale, 1 / 1.06, 1e-12);
    EXPECT_TRUE(waitUntil([&] { return fake.count("updateWindowTransform") == 1; }));
    // A purely sideways wheel isn't taken, so whatever lies below may still scroll with it.
    EXPECT_FALSE(sendWheel(overlay, itemCentre(QStringLiteral("box0")), 0)) << "no vertical movement, no zoom";
    // With the box's background picture as the edit target the wheel zooms that picture:
    // its zoom to the program engine as a background change, the source left alone.
    scene(1).windows[0]->bgPath = QStringLiteral("/pictures/wall.png");
    // The background counts as the target only together with a picture path, which is set just
    // before. Both zooms are compared below, since a mix-up would change the source on air.
    st().canvas.bgTarget = true;
    fake.clear();
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, plain));
    EXPECT_TRUE(sendWheel(overlay, itemCentre(QStringLiteral("box0")), 120));
    EXPECT_NEAR(scene(1).windows[0]->bgScale, 1.06, 1e-12);
    EXPECT_NEAR(scene(1).windows[0]->scale, 1 / 1.06, 1e-12) << "the source keeps its zoom";
    ASSERT_TRUE(waitUntil([&] { return fake.count("updateWindowBg") == 1; }));
    EXPECT_NEAR(numberArg(fake.lastArgs("updateWindowBg"), "scale"), 1.06, 1e-12);
    EXPECT_EQ(fake.count("updateWindowTransform"), 0);
    // The saved book is read whole on each try, and its parts are tested before they are used,
    // because an earlier state of the file may be read first.
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes.size() > 1 && book.landscape.scenes[1].windows[0]
               && std::abs(book.landscape.scenes[1].windows[0]->bgScale - 1.06) < 1e-9;
    })) << "the background's zoom is saved at once";
    // Puts the target back, so the screenshots below show the ordinary boxes.
    st().canvas.bgTarget = false;
    scene(1).windows[0]->bgPath.reset();

    // To look at: the preview's boxes over a grey picture (an empty one with its label),
    // then the desk's stage look with box 2 hovered in layout mode.
    QWidget host;
    host.setStyleSheet(QStringLiteral("background:#3a4150;"));
    host.resize(640, 360);
    PcOverlay shown(&host);
    shown.resize(640, 360);
    shown.setItems(PcWindowBoxes::build(pc(), 640, 360, plain));
    host.show();
    settle();
    saveShot(host, "window_boxes.png");
    st().desk.studioMode = true;
    st().editBoxes = true;
    // The hovered item is known by its key. Setting it directly gives the hovered look without a
    // real pointer over the widget.
    st().canvas.hoverKey = QStringLiteral("box2");
    shown.setItems(PcWindowBoxes::build(pc(), 640, 360, flags));
    settle();
    saveShot(host, "window_boxes_stage.png");
}

// The play buttons of the desk's stage follow cueing and the frame timeline: on the
// Preview's own scene with either on; on the program scene only while the timeline holds
// that scene on the Preview engine.
TEST_F(CanvasEditing, PlayButtonsFollowCueingAndTheFrameTimeline)
{
    // Runs through the combinations of cueing, timeline and program scene on one screen,
    // rebuilding the items for each and looking only for the play button of box 1.
    open();
    studio(1);
    settle();
    PcBoxLayerFlags flags;
    flags.deskStage = true;
    // Edited is always scene 1. With program 0 the Preview has a scene of its own, and either
    // switch is enough; with program 1 both monitors share it, and then only the timeline keeps
    // the Preview's engine on it.
    const struct {
        const char* what;
        bool cue;
        bool timeline;
        int program;
        bool shown;
    } cases[] = {
        {"cueing on, the Preview's scene", true, false, 0, true},
        {"cueing off, the Preview's scene", false, false, 0, false},
        {"cueing off, the timeline on, the Preview's scene", false, true, 0, true},
        {"cueing on, the program scene without the timeline", true, false, 1, false},
        {"cueing off, the program scene held by the timeline", false, true, 1, true},
    };
    PcOverlay overlay;
    overlay.resize(640, 360);
    for (const auto& c : cases) {
        st().desk.pvCue = c.cue;
        st().desk.bottomView = c.timeline ? QStringLiteral("timeline") : QStringLiteral("panels");
        st().scenes().active = c.program;
        overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, flags));
        // The keys are split before the search, so the whole key has to match and not just a
        // beginning like that of "play10".
        EXPECT_EQ(overlayKeys(overlay).split(QLatin1Char(',')).contains(QStringLiteral("play1")), c.shown) << c.what;
    }
    st().desk.bottomView = QStringLiteral("panels");
}

// Tests the pure functions behind a click first, with made-up stacks, and then the lock of a text,
// which has three states in two flags.
TEST_F(CanvasEditing, BoxesUnderAPointTheAltWalkThePressTargetAndTheTextLock)
{
    open();
    studio(1);
    const LiveScene& s = *pc().draft();
    // Boxes 0 (large) and 1 overlap at the canvas point (0.56, 0.4) of 1000 × 1000; box 1
    // lies above (drawn later); box 2 is elsewhere. Edges count as inside.
    const std::vector<int> under = PcWindowBoxes::boxesAt(s, false, QPointF(560, 400), 1000, 1000);
    // The list runs from the top down, so its first entry is what a plain click would choose.
    EXPECT_EQ(under, (std::vector<int>{1, 0}));
    const SceneRect b2 = s.effectiveRects(false)[2];
    // The lower right corner itself still counts as inside for a click, unlike for a dropped file.
    EXPECT_EQ(PcWindowBoxes::boxesAt(s, false, QPointF((b2.x + b2.w) * 1000, (b2.y + b2.h) * 1000), 1000, 1000),
              std::vector<int>{2});
    EXPECT_TRUE(PcWindowBoxes::boxesAt(presetScene(), false, QPointF(10, 10), 1000, 1000).empty());

    // Alt walks down the stack and wraps: A, B, C, A.
    const std::vector<int> stack{4, 7, 2};
    std::optional<int> selected;
    std::vector<int> walk;
    for (int i = 0; i < 4; ++i) {
        // The arguments are the stack, the box that was clicked, the selected one and Alt. With 4
        // selected the next below is 7, then 2, and after the last the walk begins again at 4,
        // which gives 7, 2, 4, 7.
        selected = PcWindowBoxes::clickChoice(stack, 4, i == 0 ? std::optional<int>(4) : selected, true);
        walk.push_back(*selected);
    }
    EXPECT_EQ(walk, (std::vector<int>{7, 2, 4, 7}));
    EXPECT_EQ(PcWindowBoxes::clickChoice(stack, 4, std::nullopt, true), 7) << "none selected: the one below the top";
    // Box 2 received the click but lies lowest; without Alt the answer is still the first of the
    // stack.
    EXPECT_EQ(PcWindowBoxes::clickChoice(stack, 2, 7, false), 4) << "without Alt the topmost";
    // An empty stack offers no choice, so the clicked box itself is the answer and Alt changes
    // nothing.
    EXPECT_EQ(PcWindowBoxes::clickChoice({}, 5, 7, true), 5);
    EXPECT_EQ(PcWindowBoxes::pressTarget(stack, 4, 2), 2) << "the selected box under the point is dragged";
    EXPECT_EQ(PcWindowBoxes::pressTarget(stack, 4, 9), 4);

    // The lock badge: locked → free → pinned, each one undo step.
    pc().draft()->texts[0].locked = true;
    // Makes the locked state the baseline. Otherwise the first toggle's step would contain this
    // setup as well.
    pc().layoutCheckpoint();
    const std::size_t steps = st().canvas.undoStack.size();
    pc().toggleTextLock(0);
    // A tap on a locked or pinned text frees it wholly, clearing both flags. The next tap sets
    // only the user's own flag.
    EXPECT_FALSE(pc().draft()->texts[0].locked);
    EXPECT_FALSE(pc().draft()->texts[0].pinned);
    pc().toggleTextLock(0);
    EXPECT_TRUE(pc().draft()->texts[0].pinned);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 2);
    // No text has index 9: nothing happens and no step is stored.
    pc().toggleTextLock(9);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 2);
}

namespace {

// Does for a plain list of items what overlayKeys() does for an overlay: the exact set and the
// order in one text.
QString itemKeys(const std::vector<PcOverlayItem>& items)
{
    QStringList out;
    for (const PcOverlayItem& item : items)
        out << item.key;
    return out.join(QLatin1Char(','));
}

// The pointer leads into the list passed in, so it holds only until that list is assigned or
// destroyed. Null means that no such item was built.
const PcOverlayItem* itemByKey(const std::vector<PcOverlayItem>& items, const QString& key)
{
    for (const PcOverlayItem& item : items) {
        if (item.key == key)
            return &item;
    }
    return nullptr;
}

} // namespace

// The set of controls around a text depends on studio mode, layout mode and the selection. The
// table compares whole lists, so a control that appears in the wrong mode fails as well as one
// that is missing.
TEST_F(CanvasEditing, TextControlsByModeAndTheLockBadgesThreeStates)
{
    open();
    st().scenes().active = 1;
    st().editIdx = 1;
    st().previewOn = true;
    PcTextHandles& th = pc().textHandles();
    struct Row {
        const char* name;
        bool studioMode, layoutMode, readOnly;
        std::optional<int> sel;
        const char* keys;
    };
    // In the second row the selected text t1 has delete and resize controls and the other one an
    // edit button. On the stage these give way to a lock and eight edge handles, and a text that
    // isn't selected keeps just its body and tag.
    const Row rows[] = {
        {"layout mode off: an edit button each", false, false, true, std::nullopt, "text_t1_edit,text_t2_edit"},
        {"layout mode, t1 selected", false, true, false, 0,
         "text_t1,text_t1_tag,text_t1_settings,text_t1_delete,text_t1_resize,text_t2,text_t2_tag,text_t2_settings,"
         "text_t2_edit"},
        {"studio stage, t1 selected", true, true, false, 0,
         "text_t1,text_t1_lock,text_t1_tag,text_t1_edge1,text_t1_edge2,text_t1_edge3,text_t1_edge4,text_t1_edge5,"
         "text_t1_edge6,text_t1_edge7,text_t1_edge8,text_t2,text_t2_tag"},
    };
    for (const Row& r : rows) {
        st().desk.studioMode = r.studioMode;
        st().editBoxes = r.layoutMode;
        st().selText = r.sel;
        EXPECT_EQ(itemKeys(th.build(r.readOnly, 640, 360)), QString::fromLatin1(r.keys)) << r.name;
    }
    // A locked text: no edge handles, the badge says locked; one tap frees it whole, the next pins it.
    studio(1);
    st().selText = 0;
    scene(1).texts[0].locked = true;
    std::vector<PcOverlayItem> items = th.build(false, 640, 360);
    EXPECT_EQ(itemByKey(items, QStringLiteral("text_t1_edge1")), nullptr);
    ASSERT_NE(itemByKey(items, QStringLiteral("text_t1_lock")), nullptr);
    EXPECT_EQ(itemByKey(items, QStringLiteral("text_t1_lock"))->tooltip, QStringLiteral("Unlock"));
    // The handler changes the scene but not this list; it has to be built again before the handles
    // can be looked at.
    itemByKey(items, QStringLiteral("text_t1_lock"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_FALSE(scene(1).texts[0].locked);
    EXPECT_FALSE(scene(1).texts[0].pinned);
    items = th.build(false, 640, 360);
    EXPECT_NE(itemByKey(items, QStringLiteral("text_t1_edge1")), nullptr) << "free again";
    itemByKey(items, QStringLiteral("text_t1_lock"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_TRUE(scene(1).texts[0].pinned);
    // Compared with the list just built for the free text: the only difference pinning makes is
    // that the eight edge handles are gone.
    EXPECT_EQ(th.build(false, 640, 360).size(), items.size() - 8) << "pinned: the edge handles go";
}

// Moves the same text on the program's scene and on another one. The model must end up equal in
// both, while calls to the program engine may come only from the first.
TEST_F(CanvasEditing, ATextMoveReachesTheProgramEngineOnlyWhileTheStageIsLive)
{
    open();
    // Both scenes get the same two texts, so the expected numbers hold for either row.
    for (LiveScene* sc : {&scene(0), &scene(1)})
        sc->texts = {canvasText(QStringLiteral("a"), 0.1, 0.1), canvasText(QStringLiteral("b"), 0.5, 0.5)};
    // Only texts with lines for the engine are drawn there and counted in its index. Without these
    // the texts would have no index to send.
    for (LiveScene* sc : {&scene(0), &scene(1)})
        for (LiveText& t : sc->texts)
            t.engineLines = {QStringLiteral("line")};
    struct Row {
        const char* name;
        int edit;
        bool sent;
    };
    // Studio mode, snapping off: the Preview scene is the program scene or another one.
    const Row rows[] = {{"the program scene on the stage", 0, true}, {"another scene on the stage", 1, false}};
    for (const Row& r : rows) {
        studio(r.edit);
        // Snapping would pull the text onto nearby lines and spoil the exact positions.
        st().desk.snapOn = false;
        fake.clear();
        // 64 of 640 px and 36 of 360 px are a tenth each: 0.5 becomes 0.6 both ways. The second
        // move adds more than three canvas widths and is held at 0.98, so a strip of the text
        // stays within reach.
        pc().textHandles().onTextMove(QStringLiteral("b"), QPointF(64, 36), 640, 360);
        pc().textHandles().onTextMove(QStringLiteral("b"), QPointF(2000, 0), 640, 360);
        EXPECT_NEAR(scene(r.edit).texts[1].x, 0.98, 1e-9) << r.name << ": the corner stops at 98 %";
        EXPECT_NEAR(scene(r.edit).texts[1].y, 0.6, 1e-9) << r.name;
        settle();
        EXPECT_EQ(fake.count("updateText"), r.sent ? 2 : 0) << r.name << ": one call per step, unthrottled";
        if (!r.sent)
            continue;
        // The engine's index counts the drawn texts: "b" is the second.
        const EncodableValue args = fake.lastArgs("updateText");
        const auto* map = args.getIf<EncodableMap>();
        ASSERT_NE(map, nullptr);
        const EncodableValue& idx = map->at(EncodableValue("idx"));
        // The channel may carry a whole number as 32 or 64 bits, so both are tried, and -1 stands
        // for neither. The expected 1 is the position of "b".
        EXPECT_EQ(idx.getIf<int64_t>() ? *idx.getIf<int64_t>() : int64_t(idx.getIf<int32_t>() ? *idx.getIf<int32_t>() : -1), 1);
    }
}

// Applying a text is slow, and asks arrive faster than it ends. They must not overlap, and those
// that come meanwhile are joined into one that uses the latest text.
TEST_F(CanvasEditing, AppliesOfOneTextRunOneAfterAnother)
{
    open();
    studio(0);
    scene(0).texts = {canvasText(QStringLiteral("a"), 0.1, 0.1)};
    PcTextHandles& th = pc().textHandles();
    // Three asks while the first runs: the first, then one more with the text as it is then.
    th.applyText(QStringLiteral("a"));
    // The first ask is still running, so this and the next one only leave a note that another run
    // is due; that makes two runs for three asks.
    th.applyText(QStringLiteral("a"));
    th.applyText(QStringLiteral("a"));
    EXPECT_TRUE(waitUntil([&] { return th.appliesDone(QStringLiteral("a")) == 2; }));
    settle();
    // Looked at once more after settling, since a third run would show up only after the second
    // had ended.
    EXPECT_EQ(th.appliesDone(QStringLiteral("a")), 2);
    // An unknown text applies nothing and never blocks the next ask.
    th.applyText(QStringLiteral("gone"));
    // Nothing is counted for an id without a text. If the ask stayed marked as running, a text
    // that later got this id would wait for ever.
    EXPECT_EQ(th.appliesDone(QStringLiteral("gone")), 0);
}

// These small buttons belong to what is on air, not to what is being edited. The scene is built so
// that every reason for leaving a box out occurs once, and the buttons are then painted and
// pressed.
TEST_F(CanvasEditing, SourceControlsOnlyOnLargeEnoughVideoAndPageBoxesOfTheProgram)
{
    open();
    LiveScene& program = scene(1);
    // Without pads a rectangle's fractions are fractions of the canvas, so 55 / 640 really is 55
    // px on screen.
    program.padL = program.padR = program.padT = program.padB = 0;
    // Box 0: a 55 × 33 px video, box 1: 56 × 34 px video, box 2: a web page, box 3: an image; 4 rects, 5 windows.
    program.customRects = std::vector<SceneRect>{canvasRect(0, 0, 55.0 / 640, 33.0 / 360), canvasRect(0.2, 0, 56.0 / 640, 34.0 / 360),
                                                 canvasRect(0.5, 0.5, 0.3, 0.3), canvasRect(0, 0.5, 0.3, 0.3)};
    program.windows = {LiveSource(LiveSourceType::video, QStringLiteral("/a.mp4")),
                       LiveSource(LiveSourceType::video, QStringLiteral("/b.mp4")),
                       LiveSource(LiveSourceType::browser, QStringLiteral("https://example.org")),
                       LiveSource(LiveSourceType::image, QStringLiteral("/c.png")),
                       LiveSource(LiveSourceType::video, QStringLiteral("/d.mp4"))};
    st().scenes().active = 1;
    // The desk edits another scene in Preview: the program's buttons still show.
    studio(2);
    // The list has five windows and four rectangles. The last video has no place on the canvas and
    // gets no buttons, nor does the picture, which has nothing to loop or to control.
    std::vector<PcOverlayItem> items = PcSourceControls::build(pc(), 640, 360);
    EXPECT_EQ(itemKeys(items), QStringLiteral("srcctl1_loop,srcctl1_sound,srcctl2_interact"));
    const PcOverlayItem* loop = itemByKey(items, QStringLiteral("srcctl1_loop"));
    ASSERT_NE(loop, nullptr);
    // Box 1 begins at 0.2 · 640 = 128 px and is 56 px wide. Six px in from its right edge and 22
    // px wide, the button starts at 128 + 56 - 6 - 22 = 156.
    EXPECT_EQ(loop->rect, QRectF(0.2 * 640 + 56 - 6 - 22, 6, 22, 22)) << "top-right corner, 6 px in";
    EXPECT_EQ(itemByKey(items, QStringLiteral("srcctl1_sound"))->rect.right(), loop->rect.left() - 4);
    // Drawn as a 54 % black square: the strip above the icon shows the plate alone.
    QImage plate(22, 22, QImage::Format_ARGB32_Premultiplied);
    plate.fill(Qt::transparent);
    {
        QPainter p(&plate);
        // An item paints into the rectangle it is given, not into its own, so it can be drawn
        // alone at the origin.
        loop->paint(p, QRectF(0, 0, 22, 22));
    }
    // 54 % of 255 is 137.7; one level of tolerance allows for rounding. The pixel is near the
    // upper edge, where no part of the icon lies.
    EXPECT_NEAR(qAlpha(plate.pixel(11, 1)), 138, 1) << "the plate is black at 54 %";
    EXPECT_EQ(qRed(plate.pixel(11, 1)), 0);
    const bool soundBefore = program.windows[1]->audioOn;
    // The handler changes the source itself, and program is a reference into the studio's list, so
    // the change can be read directly.
    itemByKey(items, QStringLiteral("srcctl1_sound"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_NE(program.windows[1]->audioOn, soundBefore);
    loop->onClick(QPointF(), Qt::NoModifier);
    EXPECT_FALSE(program.windows[1]->loop) << "a video starts looping; the tap stops it";
    itemByKey(items, QStringLiteral("srcctl2_interact"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_EQ(pc().interactiveBrowser, 2);
    // An active index past the list: nothing.
    st().scenes().active = 9;
    EXPECT_TRUE(PcSourceControls::build(pc(), 640, 360).empty());
}

// The menu is first checked as a plain list of entries, then opened and used. Its entries remember
// boxes by index, so a choice that arrives after the scene has changed has to be dropped.
TEST_F(CanvasEditing, TheBoxMenuListsEveryBoxUnderThePointerAndDropsALateChoice)
{
    open();
    studio(1);
    LiveScene& sc = scene(1);
    // An empty box alone under the point: no "Box settings".
    const auto texts = [](const std::vector<PcBoxMenuEntry>& list) {
        QStringList out;
        for (const PcBoxMenuEntry& e : list)
            out << e.title + (e.detail.isEmpty() ? QString() : QStringLiteral("|") + e.detail) + (e.selected ? QStringLiteral("*") : QString());
        return out.join(QLatin1Char(','));
    };
    // The star marks the selected box, and the part after the bar is the detail. An empty box
    // alone offers the choice but no settings.
    EXPECT_EQ(texts(PcBoxMenu::entries(sc, {2}, std::nullopt, {})), QStringLiteral("Select,Source 3|Empty"));
    // The boxes are listed from the top down, as they lie under the pointer: "Source 2" is index
    // 1, since the names count from one.
    EXPECT_EQ(texts(PcBoxMenu::entries(sc, {1, 0}, 0, {})),
              QStringLiteral("Box settings,Crop,Select,Source 2|street.mp4,Source 1|desk.png*"));
    EXPECT_TRUE(PcBoxMenu::entries(sc, {}, std::nullopt, {}).empty());

    // The menu at the overlap of boxes 0 and 1 (inside the pads) picks box 0; the pick applies.
    QWidget host;
    host.resize(640, 360);
    // Inside the pads: 0.05 + 0.55 · 0.9 = 0.545 of the width and 0.1 + 0.2 · 0.9 = 0.28 of the
    // height. Both boxes cover that point.
    const QPointF overlap((0.05 + 0.55 * 0.9) * 640, (0.1 + 0.2 * 0.9) * 360);
    QMenu* menu = PcBoxMenu::open(pc(), &host, overlap, host.mapToGlobal(overlap.toPoint()), 640, 360);
    ASSERT_NE(menu, nullptr);
    // The actions are found by object name, as the visible text contains the file's name and would
    // change with the scene.
    auto* pick = menu->findChild<QAction*>(QStringLiteral("pcBoxPick0"));
    ASSERT_NE(pick, nullptr);
    pick->trigger();
    EXPECT_EQ(st().selWindow, 0);
    {
        // A box of the list is a 32 px row: its label in the muted tone at the right (no
        // darker ink there) after a darker title; a click released on it picks the box.
        QPointer<QMenu> shown = PcBoxMenu::open(pc(), &host, overlap, host.mapToGlobal(overlap.toPoint()), 640, 360);
        ASSERT_FALSE(shown.isNull());
        auto* row = shown->findChild<QWidget*>(QStringLiteral("pcBoxPickRow1"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->sizeHint().height(), 32);
        // At least 240 px wide, so the detail at the right end is clear of the title and the last
        // third of the row contains nothing else.
        QImage drawn(QSize(std::max(row->sizeHint().width(), 240), 32), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        row->resize(drawn.size());
        // Only the children are drawn, without the widget's own background; the white put in
        // before remains as the ground the greys are measured against.
        row->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto darkest = [&](int from, int to) {
            int gray = 255;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = from; x < to; ++x)
                    gray = std::min(gray, qGray(drawn.pixel(x, y)));
            return gray;
        };
        const int muted = qGray(ZqColors::of().textMuted);
        // The right third may be no darker than the muted tone, with 8 levels allowed for the
        // smoothing of letters. The title has to be clearly darker, by more than 12.
        EXPECT_GE(darkest(drawn.width() * 2 / 3, drawn.width()), muted - 8) << "the label is muted";
        EXPECT_LT(darkest(32, 32 + 40), muted - 12) << "the title is not";
        // With the desk dark the menu keeps the application's light ground: the label
        // still reads on it.
        const ThemeMode deskMode = LivePalette::currentMode();
        // The palette's mode is shared by the whole process. It is set for this one drawing and
        // put back before anything is checked, so a failed expectation can't leave other tests
        // dark.
        LivePalette::followMode(ThemeMode::dark);
        drawn.fill(row->palette().color(QPalette::Window));
        row->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        LivePalette::followMode(deskMode);
        const int label = darkest(drawn.width() * 2 / 3, drawn.width());
        EXPECT_GE(AppTheme::contrast(QColor(label, label, label), row->palette().color(QPalette::Window)), 4.0)
            << "the label on the menu of a dark desk";
        // The row is a widget inside the menu and not an ordinary entry, so its own mouse handling
        // has to choose the box and close the menu.
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        EXPECT_EQ(st().selWindow, 1);
        EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "the menu closes";
    }
    // "Box settings" shows the Box segment of the properties.
    menu = PcBoxMenu::open(pc(), &host, overlap, host.mapToGlobal(overlap.toPoint()), 640, 360);
    ASSERT_NE(menu, nullptr);
    // "Box settings" refers to the box on top under the pointer, which is box 1, and opens the tab
    // of its placement.
    menu->findChild<QAction*>(QStringLiteral("pcBoxSettings"))->trigger();
    EXPECT_EQ(st().selWindow, 1);
    EXPECT_EQ(st().canvas.boxPropsTab, QStringLiteral("place"));
    // A choice after the stage moved to another scene changes nothing.
    menu = PcBoxMenu::open(pc(), &host, overlap, host.mapToGlobal(overlap.toPoint()), 640, 360);
    ASSERT_NE(menu, nullptr);
    pick = menu->findChild<QAction*>(QStringLiteral("pcBoxPick0"));
    // The menu is still open and its action still exists. Triggering it now would select box 0 of
    // a scene it wasn't made for.
    studio(2);
    st().selWindow.reset();
    pick->trigger();
    EXPECT_FALSE(st().selWindow.has_value());
    menu->close();
}

// Adding a source box does several things in one call: it converts a preset, appends a box,
// selects it and marks it as pending. The second half checks which tab of the properties a
// selection shows.
TEST_F(CanvasEditing, ANewSourceBoxIsPendingSelectedAndCopiesAPresetFirst)
{
    open();
    studio(0);   // the preset scene: its two layout boxes become its own first
    // The result is the new box's index. The preset had two boxes, so the third is 2; an empty
    // result would mean that the scene couldn't be edited.
    const std::optional<int> added = pc().newSourceBox();
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(*added, 2);
    ASSERT_TRUE(scene(0).customRects.has_value());
    EXPECT_EQ(scene(0).customRects->size(), 3u);
    // The new box stands at 0.41 from the left, and the two converted boxes keep indices 0 and 1.
    EXPECT_NEAR((*scene(0).customRects)[2].x, 0.33 + 0.08, 1e-9);
    EXPECT_EQ(st().desk.pendingBox, 2);
    EXPECT_EQ(st().selWindow, 2);
    // Reselecting keeps the segment; another box switches to Source.
    st().canvas.boxPropsTab = QStringLiteral("place");
    // Selecting the box that is selected already must not throw the operator back to the first
    // tab, for that happens with every click on the box.
    pc().layoutSelectBox(2);
    EXPECT_EQ(st().canvas.boxPropsTab, QStringLiteral("place"));
    pc().layoutSelectBox(0);
    EXPECT_EQ(st().canvas.boxPropsTab, QStringLiteral("source"));
    EXPECT_EQ(st().inspector, StudioInspector::camera);
}

// ---- Box handles on the desk's stage surface ----

namespace {

// The stage surface of studio mode, 640 × 360, its overlay items found by key.
struct BoxStage {
    // There is no embedding and so no picture; the surface only has to build its overlay items.
    // The flag makes it the desk's editing stage.
    explicit BoxStage(PcLayout& pc) : surface(pc, nullptr, true)
    {
        surface.resize(640, 360);
        surface.build();
    }
    const PcOverlayItem* item(const QString& key)
    {
        // Builds first, so the items reflect the current state. The pointer is good until the next
        // build, which is why callers that change something take a copy.
        surface.build();
        for (const PcOverlayItem& i : surface.overlay()->items())
            if (i.key == key)
                return &i;
        return nullptr;
    }
    // A drag of the overlay's mouse from `from` by `by` in `steps` moves, then a release.
    void drag(QPointF from, QPointF by, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4)
    {
        PcOverlay& o = *surface.overlay();
        const auto send = [&](QEvent::Type type, QPointF at) {
            // A move names no button of its own but reports the left one as held, as real mouse
            // events do; the release is the reverse. The overlay tells a drag from a hover by
            // that.
            QMouseEvent e(type, at, o.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
            QCoreApplication::sendEvent(&o, &e);
        };
        send(QEvent::MouseButtonPress, from);
        // The positions are counted from the start and not from the step before, so the last one
        // is exactly at the full distance whatever the number of steps.
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, from + by * i / steps);
        send(QEvent::MouseButtonRelease, from + by);
    }
    PcPreviewSurface surface;
};

} // namespace

// Uses mouse events on the stage to move and resize boxes, with the limits in each direction.
// Distances are in px of a 640 × 360 canvas, whereas rectangles are fractions of the area inside
// the pads, so most figures are converted by 576 and 324.
TEST_F(CanvasEditing, BoxesMoveAndResizeByTheirHandlesAndCommit)
{
    open();
    studio(1);
    st().editBoxes = true;
    settle();
    BoxStage stage(pc());
    // The custom scene's usable area is 0.9 × 0.9 of the canvas: 576 × 324 px.
    const auto rect = [&](int i) { return (*scene(1).customRects)[static_cast<std::size_t>(i)]; };
    const auto centreOf = [&](int i) {
        const SceneRect r = scene(1).effectiveRects(false)[static_cast<std::size_t>(i)];
        return QPointF((r.x + r.w / 2) * 640, (r.y + r.h / 2) * 360);
    };

    // Far beyond the canvas, to reach the limit: the left edge stops at 0.97 and leaves 0.03 of
    // the area in view to grab the box by.
    stage.drag(centreOf(1), QPointF(3000, 0));
    EXPECT_NEAR(rect(1).x, 0.97, 1e-12) << "studio stops at 0.97";
    EXPECT_EQ(st().selWindow, 1) << "the drag selects the box";
    EXPECT_TRUE(waitUntil([&] { return std::abs(storedBoxX(1, 1) - 0.97) < 1e-9; })) << "committed at the end";
    stage.drag(centreOf(1), QPointF(-6000, 0));
    // Towards the left the right edge stops at 0.03, so x = 0.03 - 0.4 = -0.37 for this box of
    // width 0.4.
    EXPECT_NEAR(rect(1).x, 0.03 - 0.4, 1e-12) << "and at 0.03 − w";
    EXPECT_FALSE(st().canvas.moveBox.has_value());

    // The selected box moves where another box lies over it.
    (*scene(1).customRects)[1] = canvasRect(0.5, 0.1, 0.4, 0.4);
    // Selects the lower box by call, since a click at the overlap would choose the upper one.
    pc().layoutSelectBox(0);
    const SceneRect before1 = rect(1);
    const QPointF overlap(0.55 * 640, 0.3 * 360);
    ASSERT_EQ(PcWindowBoxes::boxesAt(scene(1), false, overlap, 640, 360).front(), 1) << "box 1 lies on top there";
    // The pointer is over box 1, but a drag takes the selected box when it lies under the point.
    // 57.6 of 576 px is a tenth, from 0 to -0.1.
    stage.drag(overlap, QPointF(-57.6, 0));
    EXPECT_NEAR(rect(0).x, -0.1, 1e-9) << "box 0 moved by 57.6 px = 0.1 of the area";
    EXPECT_EQ(rect(1), before1);

    // Edge handles: the right edge far left stops at 0.05; the first step of a filled
    // video turns it to stretch, sent to the program engine only while editing the program.
    pc().layoutSelectBox(1);
    ASSERT_EQ(scene(1).windows[1]->srcFit, 0);
    // Handles are looked for by place, within one pixel, and not by number. A wrong place is
    // reported by name and the wanted point is used, so the test goes on to its other checks.
    const auto handleAt = [&](QPointF want) -> QPointF {
        stage.surface.build();
        for (const PcOverlayItem& i : stage.surface.overlay()->items())
            if (i.key.startsWith(QLatin1String("boxedge_1")) && QLineF(i.rect.center(), want).length() < 1)
                return i.rect.center();
        ADD_FAILURE() << "no handle at " << want.x() << "," << want.y();
        return want;
    };
    const auto boxPx = [&] {
        const SceneRect r = scene(1).effectiveRects(false)[1];
        return QRectF(r.x * 640, r.y * 360, r.w * 640, r.h * 360);
    };
    fake.clear();
    // Pulled far past the left edge, the width ends at its minimum of 0.05 instead of becoming
    // negative or turning the box over.
    stage.drag(handleAt(QPointF(boxPx().right(), boxPx().center().y())), QPointF(-1000, 0));
    EXPECT_NEAR(rect(1).w, 0.05, 1e-12);
    EXPECT_NEAR(rect(1).x, 0.5, 1e-12) << "the left edge stays";
    // Resizing by an edge changes the box's shape, so the source goes from filling the box (0) to
    // being stretched with it (2).
    EXPECT_EQ(scene(1).windows[1]->srcFit, 2);
    settle();
    EXPECT_EQ(fake.count("updateWindowTransform"), 0) << "the Preview scene is not the program";

    // Corner: the aspect kept, Shift frees it; the upper left corner keeps the lower right.
    (*scene(1).customRects)[1] = canvasRect(0.2, 0.2, 0.4, 0.4 * 576 / 324 * 9 / 16);
    // Sizes in pixels. Width 0.4 · 576 = 230.4 and height 0.4 · 324 = 129.6 have the ratio 16:9
    // the corner drag must keep.
    const auto pxSize = [&] { return QSizeF(rect(1).w * 576, rect(1).h * 324); };
    // The larger part of the movement leads. 50 px sideways outweigh 10 downwards, so the width
    // grows by 50 and the height follows by 50 · 9 / 16.
    stage.drag(handleAt(boxPx().bottomRight()), QPointF(50, 10));
    EXPECT_NEAR(pxSize().width(), 0.4 * 576 + 50, 1e-6);
    EXPECT_NEAR(pxSize().width() / pxSize().height(), 16.0 / 9.0, 1e-9);
    const QSizeF was = pxSize();
    // Here the downward part is larger: the height grows by 50 and the width follows.
    stage.drag(handleAt(boxPx().bottomRight()), QPointF(10, 50));
    EXPECT_NEAR(pxSize().height(), was.height() + 50, 1e-6);
    EXPECT_NEAR(pxSize().width() / pxSize().height(), 16.0 / 9.0, 1e-9);
    const QSizeF shifted = pxSize();
    stage.drag(handleAt(boxPx().bottomRight()), QPointF(40, -20), Qt::ShiftModifier);
    EXPECT_NEAR(pxSize().width(), shifted.width() + 40, 1e-6) << "Shift: free";
    EXPECT_NEAR(pxSize().height(), shifted.height() - 20, 1e-6);
    const double right = rect(1).x + rect(1).w, bottom = rect(1).y + rect(1).h;
    // The opposite corner is the fixed point. Position and size change together, and their sum
    // must stay the same to the last digit.
    stage.drag(handleAt(boxPx().topLeft()), QPointF(-30, -4));
    EXPECT_NEAR(rect(1).x + rect(1).w, right, 1e-12);
    EXPECT_NEAR(rect(1).y + rect(1).h, bottom, 1e-12);
    EXPECT_GE(st().canvas.undoStack.size(), 1u) << "resizes take checkpoints";

    // On the program scene the stretch switch goes to the program engine at once.
    scene(1).windows[1]->srcFit = 0;
    // Set back to 0 so the next resize has to switch to stretch again; that switch is the call
    // being counted.
    st().scenes().active = 1;
    fake.clear();
    // A single movement step, so exactly one call can be expected.
    stage.drag(handleAt(QPointF(boxPx().right(), boxPx().center().y())), QPointF(-5, 0), Qt::NoModifier, 1);
    EXPECT_TRUE(waitUntil([&] { return fake.count("updateWindowTransform") == 1; }));
}

// The same drag over the same box moves the box or the picture inside it, depending on the pan
// mode, Ctrl and the lock. Every row puts the box and the picture back first.
TEST_F(CanvasEditing, WithPicturePanOnABoxDragMovesAndCtrlWheelZoomsItsPictureInstead)
{
    open();
    studio(1);
    st().editBoxes = true;
    settle();
    BoxStage stage(pc());
    // With snapping on, a movement of 28.8 px could be drawn to a guide and the exact fractions
    // would be lost.
    st().desk.snapOn = false;
    const auto rect = [&](int i) { return (*scene(1).customRects)[static_cast<std::size_t>(i)]; };
    const auto centreOf = [&](int i) {
        const SceneRect r = scene(1).effectiveRects(false)[static_cast<std::size_t>(i)];
        return QPointF((r.x + r.w / 2) * 640, (r.y + r.h / 2) * 360);
    };
    LiveSource& video = *scene(1).windows[1];
    // Box 1 is 0.4 of the 576 px usable width: 28.8 px is an eighth of it.
    struct Row {
        const char* name;
        std::optional<int> panBox;
        std::optional<int> selected;
        Qt::KeyboardModifiers mods;
        bool pinned;
        bool pans;
        bool moves;
    };
    // The box is 0.4 · 576 = 230.4 px wide. Applied to the picture, 28.8 px are 28.8 / 230.4 =
    // 0.125 of the box; applied to the box they are 28.8 / 576 = 0.05 of the area, from 0.5 to
    // 0.55.
    const Row rows[] = {
        {"pan badge on", 1, std::nullopt, Qt::NoModifier, false, true, false},
        {"Ctrl on the selected box", std::nullopt, 1, Qt::ControlModifier, false, true, false},
        {"plain drag moves", std::nullopt, 1, Qt::NoModifier, false, false, true},
        {"locked box: neither", 1, 1, Qt::ControlModifier, true, false, false},
    };
    for (const Row& r : rows) {
        (*scene(1).customRects)[1] = canvasRect(0.5, 0.1, 0.4, 0.4);
        (*scene(1).customRects)[1].pinned = r.pinned;
        video.offX = 0;
        st().canvas.picturePanBox = r.panBox;
        st().selWindow = r.selected;
        // The row's setup is stored as a step of its own before counting, so the pan is the only
        // change after it.
        pc().layoutCheckpoint();
        const std::size_t steps = st().canvas.undoStack.size();
        previewFake.clear();
        stage.drag(centreOf(1), QPointF(28.8, 0), r.mods);
        EXPECT_NEAR(video.offX, r.pans ? 0.125 : 0, 1e-9) << r.name;
        EXPECT_NEAR(rect(1).x, r.moves ? 0.55 : 0.5, 1e-9) << r.name;
        if (r.pans) {
            EXPECT_EQ(st().canvas.undoStack.size(), steps + 1) << r.name << ": the pan is one undo step";
            // One call at least: the engine may be sent several steps of the same drag.
            EXPECT_TRUE(waitUntil([&] { return previewFake.count("updateWindowTransform") >= 1; })) << r.name;
        }
    }
    // Ctrl + wheel over a box whose picture pan is on: one notch, ×1.06, one undo step.
    (*scene(1).customRects)[1].pinned = false;
    st().canvas.picturePanBox = 1;
    stage.surface.build();
    video.scale = 1;
    const std::size_t steps = st().canvas.undoStack.size();
    // Up and down by one notch come back to 1.0, since the second divides by what the first
    // multiplied with.
    EXPECT_TRUE(sendWheel(*stage.surface.overlay(), centreOf(1), 120, Qt::ControlModifier));
    EXPECT_NEAR(video.scale, 1.06, 1e-12);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 1);
    EXPECT_TRUE(sendWheel(*stage.surface.overlay(), centreOf(1), -120, Qt::ControlModifier));
    EXPECT_NEAR(video.scale, 1.0, 1e-12);
}

// Only the placing function is called, so every limit can be reached with plain numbers. It
// prefers the inside of the box, then the space above, then below, and at last pushes the row back
// onto the canvas.
TEST_F(CanvasEditing, TheButtonRowSitsInsideAboveOrBelowItsBoxAndStaysOnTheCanvas)
{
    struct Row {
        const char* name;
        int badges;
        QRectF box;
        double W;
        double left, top;
        bool below;
    };
    // Seven badges make a row 138 px wide.
    const Row rows[] = {
        {"inside", 7, QRectF(100, 100, 200, 100), 640, 102, 102, false},
        {"above a narrow box", 7, QRectF(100, 100, 100, 60), 640, 100, 78, false},
        {"below at the top edge", 7, QRectF(100, 10, 100, 60), 640, 100, 74, true},
        {"kept off the right edge", 7, QRectF(600, 100, 30, 60), 640, 502, 78, false},
        {"canvas narrower than the row", 7, QRectF(20, 100, 30, 60), 100, 0, 78, false},
        {"a locked box's two badges", 2, QRectF(100, 100, 42, 60), 640, 102, 102, false},
    };
    // Traced: in the 200 px box the 138 px row fits 2 px inside, at 102. A box 100 px wide is too
    // narrow, so the row goes 22 px above it. With the box at y = 10 there is no room above: 70 +
    // 4 = 74. At the right edge it stops at 640 - 138 = 502.
    for (const Row& r : rows) {
        const PcBoxButtonRow::Place at = PcBoxButtonRow::place(r.badges, r.box, r.W, 360);
        EXPECT_DOUBLE_EQ(at.left, r.left) << r.name;
        EXPECT_DOUBLE_EQ(at.top, r.top) << r.name;
        EXPECT_EQ(at.below, r.below) << r.name;
    }
}

// Presses every badge of the row by calling its handler, and checks in which states a badge is
// missing or has none. The scene is changed step by step, so the later parts rely on the order of
// the layers set up before.
TEST_F(CanvasEditing, TheButtonRowLocksPansStepsLayersAndDeletesWithItsRefusals)
{
    open();
    studio(1);
    settle();
    const QRectF box(200, 100, 300, 200);
    // The second last part of a key names the badge and the last one is the box, so
    // "boxrow_lock_1" gives "lock" and "boxrefl_1" gives "boxrefl".
    const auto keys = [&](int i) {
        QStringList k;
        for (const PcOverlayItem& item : PcBoxButtonRow::build(pc(), i, box, 640, 360))
            k << item.key.section(QLatin1Char('_'), -2, -2);
        return k.join(QLatin1Char(','));
    };
    // Builds the row again and returns a copy, since each press may change what the row contains.
    // A missing badge is reported and an empty item returned.
    const auto badge = [&](int i, const QString& key) {
        for (PcOverlayItem& item : PcBoxButtonRow::build(pc(), i, box, 640, 360))
            if (item.key == key)
                return item;
        ADD_FAILURE() << "no badge " << key.toStdString();
        return PcOverlayItem();
    };
    // Box 1 holds a clip and box 0 a picture it can reflect on.
    EXPECT_EQ(keys(1), QStringLiteral("s,lock,pan,boxpin,up,down,boxrefl,del"));
    EXPECT_EQ(keys(2), QStringLiteral("s,lock,del")) << "an empty box";
    // The reflection badge opens "Where to reflect?".
    badge(1, QStringLiteral("boxrefl_1")).onClick(QPointF(), Qt::NoModifier);
    QMenu* menu = nullptr;
    // The menu is a window of its own and has no parent to search from, so all top-level windows
    // are gone through and the one with this first entry is taken.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && !m->actions().isEmpty()
                                                   && m->actions().front()->text() == QStringLiteral("Where to reflect?"))
                menu = m;
        return menu != nullptr;
    }));
    menu->close();
    // The pan badge names the box, then frees it.
    badge(1, QStringLiteral("boxrow_pan_1")).onClick(QPointF(), Qt::NoModifier);
    EXPECT_EQ(st().canvas.picturePanBox, 1);
    {
        // The greens of the pan badge and the crop toggle while on and the reflection
        // badge's cyan while the box reflects (grounds of a white icon), and the green of
        // the picture's turn handle (a ring and arrow on white), read at 3:1.
        st().canvas.cropBox = 1;
        // The reflection gets a target so that its badge shows the state of a working reflection
        // and not of one being set up.
        scene(1).windows[1]->refl = LiveReflection{};
        scene(1).windows[1]->refl->target = 0;
        const struct {
            const char* what;
            PcOverlayItem item;
            QPoint green;
        } pieces[] = {
            {"reflection badge", badge(1, QStringLiteral("boxrefl_1")), QPoint(1, 9)},
            {"pan badge", badge(1, QStringLiteral("boxrow_pan_1")), QPoint(1, 9)},
            {"crop toggle", PcCrop::toggle(pc(), 1, box, 640, 360), QPoint(1, 12)},
            {"picture turn", PcBoxHandles::rotateHandle(pc(), 1, box, 640, 360, false), QPoint(1, 10)},
        };
        // The items were made while the modes were on and keep that look when painted later; the
        // modes themselves are switched off so they don't influence the rest.
        st().canvas.cropBox.reset();
        scene(1).windows[1]->refl.reset();
        for (const auto& piece : pieces) {
            // The item's own size without its position, so it can be painted into an image of just
            // that size.
            const QSize size = piece.item.rect.size().toSize();
            QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter p(&drawn);
            piece.item.paint(p, QRectF(QPointF(), piece.item.rect.size()));
            p.end();
            // The greenest opaque pixel stands for the piece's green.
            QColor green = drawn.pixelColor(piece.green);
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (const QColor c = drawn.pixelColor(x, y);
                        c.alpha() == 255 && c.green() - c.red() > green.green() - green.red())
                        green = c;
            EXPECT_EQ(green.alpha(), 255) << piece.what;
            // The contrast could also be reached by going nearly black, so it is checked first
            // that the piece is still recognisably green.
            EXPECT_GT(green.green(), green.red() + 40) << piece.what << ": still its colour";
            EXPECT_GE(AppTheme::contrast(green, Qt::white), 3.0) << piece.what;
        }
    }
    // The same badge again: it names the box, and pressing it for the box already named switches
    // the pan off.
    badge(1, QStringLiteral("boxrow_pan_1")).onClick(QPointF(), Qt::NoModifier);
    EXPECT_FALSE(st().canvas.picturePanBox.has_value());
    // The lock: one undo step; a locked box keeps only its tag and lock.
    const std::size_t steps = st().canvas.undoStack.size();
    badge(1, QStringLiteral("boxrow_lock_1")).onClick(QPointF(), Qt::NoModifier);
    EXPECT_TRUE((*scene(1).customRects)[1].pinned);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 1);
    EXPECT_EQ(keys(1), QStringLiteral("s,lock"));
    st().selWindow = 1;
    // Clears everything else that might be selected, so the delete that follows can refer only to
    // the box.
    pc().deselectAll();
    st().selWindow = 1;
    PcBoxButtonRow::layoutDelete(pc());
    // A refused delete has to say why; the count below shows that nothing was removed along with
    // the message.
    EXPECT_EQ(screen->lastToast(), QStringLiteral("This source is locked. Unlock it first."));
    EXPECT_EQ(scene(1).customRects->size(), 3u);
    // Unlocked again, for the steps through the layers need a free box.
    PcBoxButtonRow::toggleBoxLock(pc(), 1);

    // Layers: the topmost box cannot go up (its badge is inert); a step swaps ranks; past
    // the frame the box is drawn above it.
    scene(1).windows[2] = LiveSource(LiveSourceType::image, QStringLiteral("/pictures/logo.png"));
    EXPECT_FALSE(PcBoxButtonRow::canLayerStep(pc(), 2, true));
    // The badge is still there, so the row doesn't change its width, but it has no handler and a
    // press does nothing.
    EXPECT_FALSE(badge(2, QStringLiteral("boxrow_up_2")).onClick);
    // Swaps box 0 with the one above it: 0, 1, 2 from the bottom up becomes 1, 0, 2.
    PcBoxButtonRow::layerStep(pc(), 0, true);
    EXPECT_EQ(PcBoxButtonRow::layerStack(scene(1), false), (std::vector<int>{1, 0, 2}));
    scene(1).framePath = QStringLiteral("/frames/studio.png");
    // The frame takes part in the stack as -1. It lies above all boxes until one is lifted over
    // it.
    EXPECT_EQ(PcBoxButtonRow::layerStack(scene(1), false), (std::vector<int>{1, 0, 2, -1}));
    // The step up passes the frame and no other box. So it is stored as a flag on the source and
    // not as a new order among the boxes.
    PcBoxButtonRow::layerStep(pc(), 2, true);
    EXPECT_TRUE(scene(1).windows[2]->aboveFrame);
    EXPECT_EQ(PcBoxButtonRow::layerStack(scene(1), false), (std::vector<int>{1, 0, -1, 2}));
    // A framed scene on its preset layout ignores the steps.
    studio(2);
    // A preset's boxes have no order of their own to change, and a press on a badge shouldn't
    // convert the layout as a side effect.
    PcBoxButtonRow::layerStep(pc(), 0, true);
    EXPECT_FALSE(scene(2).customRects.has_value());

    // Delete: a reflection alone, a table cell, a locked text, then the box itself with the
    // reflections renumbered.
    studio(1);
    scene(1).windows[0]->refl = LiveReflection{};
    scene(1).windows[0]->refl->target = 2;
    scene(1).windows[2]->refl = LiveReflection{};
    scene(1).windows[2]->refl->target = 1;
    pc().deselectAll();
    // With no box selected, the reflection is the thing to delete. The box that owns it stays,
    // which the count below shows.
    st().desk.selectedRefl = 0;
    PcBoxButtonRow::layoutDelete(pc());
    EXPECT_FALSE(scene(1).windows[0]->refl.has_value());
    EXPECT_EQ(scene(1).customRects->size(), 3u);
    // Made again for the last part, where deleting box 1 must renumber a target above it and clear
    // the one that pointed at it.
    scene(1).windows[0]->refl = LiveReflection{};
    scene(1).windows[0]->refl->target = 2;
    scene(1).texts[0].tableId = QStringLiteral("tbl");
    scene(1).texts[1].pinned = true;
    struct Refusal {
        int text;
        const char* toast;
    };
    // A cell belongs to its table and a pinned text to the user's lock. Both are refused with a
    // message of their own, and both texts must still be there.
    for (const Refusal& r : {Refusal{0, "This is a table cell. Select the table to change it."},
                             Refusal{1, "This text is locked. Unlock it first."}}) {
        pc().deselectAll();
        st().selText = r.text;
        PcBoxButtonRow::layoutDelete(pc());
        EXPECT_EQ(screen->lastToast(), QString::fromLatin1(r.toast));
        EXPECT_EQ(scene(1).texts.size(), 2u);
    }
    pc().deselectAll();
    badge(1, QStringLiteral("boxrow_del_1")).onClick(QPointF(), Qt::NoModifier);
    // Three boxes become two. Source 0 aimed at box 2, which is now 1; the source that was at 2,
    // now at 1, aimed at the deleted box and gets -1.
    EXPECT_EQ(scene(1).customRects->size(), 2u);
    EXPECT_FALSE(st().selWindow.has_value());
    EXPECT_EQ(scene(1).windows[0]->refl->target, 1) << "box 2 became box 1";
    EXPECT_EQ(scene(1).windows[1]->refl->target, -1) << "the removed target turns to the frame";
}

// Computes where a picture lies relative to its box's upper left corner. It needs no studio; each
// row changes one setting against a simple box so that its effect can be worked out by hand.
TEST(CanvasSourceShapes, WhereThePictureIsDrawnInItsBox)
{
    struct Row {
        const char* name;
        int fit;
        double scale, offX, stretchX, cropL;
        double W, H;
        std::optional<double> ar;
        std::optional<QRectF> want;
    };
    const double wide = 16.0 / 9.0;
    // Fill: the height of 200 sets the width, 200 · 16 / 9 = 355.56, and half the excess lies left
    // of the box. Fit: the width sets the height, 112.5, with 43.75 above. A shift of 0.25 moves
    // by a quarter of the box, 50 px, from -100 to -50.
    const Row rows[] = {
        {"fill", 0, 1, 0, 1, 0, 200, 200, wide, QRectF(-77.7778, 0, 355.5556, 200)},
        {"fit", 1, 1, 0, 1, 0, 200, 200, wide, QRectF(0, 43.75, 200, 112.5)},
        {"fit at twice", 1, 2, 0, 1, 0, 200, 200, wide, QRectF(-100, -12.5, 400, 225)},
        {"shifted a quarter", 1, 2, 0.25, 1, 0, 200, 200, wide, QRectF(-50, -12.5, 400, 225)},
        {"stretch, a quarter cropped", 2, 1, 0, 1, 0.25, 200, 100, std::nullopt, QRectF(-66.6667, 0, 266.6667, 100)},
        {"zoom held to 20", 2, 50, 0, 1, 0, 100, 100, std::nullopt, QRectF(-950, -950, 2000, 2000)},
        {"stretch held to 0.05", 2, 1, 0, 0, 0, 100, 100, std::nullopt, QRectF(47.5, 0, 5, 100)},
        {"no shape known", 0, 1, 0, 1, 0, 200, 200, std::nullopt, std::nullopt},
        {"a box of one pixel", 2, 1, 0, 1, 0, 1, 100, std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        LiveSource s(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
        s.srcFit = r.fit;
        s.scale = r.scale;
        s.offX = r.offX;
        s.stretchX = r.stretchX;
        s.cropL = r.cropL;
        // The cropped row: three quarters of the picture must fill 200 px, so the whole is 266.67
        // px wide and the cut quarter, 66.67 px, lies left of the box. Stretch needs no known
        // shape, while fill and fit can't be computed without one.
        const std::optional<QRectF> got = PcSourceShapes::drawnRect(s, r.W, r.H, r.ar);
        // Asserted, since the rectangle is read below; the rows without a result are then done.
        ASSERT_EQ(got.has_value(), r.want.has_value()) << r.name;
        if (!got)
            continue;
        EXPECT_NEAR(got->left(), r.want->left(), 1e-3) << r.name;
        EXPECT_NEAR(got->top(), r.want->top(), 1e-3) << r.name;
        EXPECT_NEAR(got->width(), r.want->width(), 1e-3) << r.name;
        EXPECT_NEAR(got->height(), r.want->height(), 1e-3) << r.name;
    }
}

// The real shapes of the pictures come from the program engine's status. The test covers how a
// report is read, when the engine is asked at all, and the handles which use free size. Time is
// driven by the virtual clock.
TEST_F(CanvasEditing, ShapesArriveByThePollOnlyWhileFreeSizeHoldsAndItsHandlesStretchThePicture)
{
    open();
    screen->resize(1280, 800);
    screen->show();
    PcSourceShapes& shapes = pc().sourceShapes();
    // A mixed report keeps only positive shapes of whole-number windows; the rest is forgotten.
    shapes.readSrcShapes(nlohmann::json{{"5", 2.0}});
    shapes.readSrcShapes(nlohmann::json{{"0", 1.5}, {"x", 2}, {"1", "0.5"}, {"2", -1}, {"3", "wide"}});
    // "x" is no window number, -1 is no shape and "wide" no number, so these three are dropped.
    // The text "0.5" is accepted as a number.
    EXPECT_EQ(shapes.shapes(), (std::map<int, double>{{0, 1.5}, {1, 0.5}}));
    shapes.readSrcShapes(nlohmann::json::array({1, 2}));
    EXPECT_EQ(shapes.shapes().size(), 2u) << "not a map: ignored";

    // In studio mode free size starts no poll.
    fake.script("status", {Answer::of(std::string(R"({"srcAR":{"0":2.0}})"))});
    studio(1);
    // What entering studio mode asks is answered before the count starts.
    settle();
    fake.clear();
    shapes.setFreeSize(true);
    EXPECT_FALSE(shapes.freeSizeOn());
    // Three poll intervals go by on the virtual clock. Had a poll been started, it would have
    // asked by now.
    clock.advance(1200);
    settle();
    EXPECT_EQ(fake.count("status"), 0);
    // Outside it the poll asks at once and then every 400 ms.
    st().desk.studioMode = false;
    shapes.setFreeSize(true);
    // The first question goes out at once, without the clock being moved.
    ASSERT_TRUE(waitUntil([&] { return shapes.shapes() == std::map<int, double>{{0, 2.0}}; }));
    const int asked = fake.count("status");
    clock.advance(PcSourceShapes::kPollMs);
    EXPECT_TRUE(waitUntil([&] { return fake.count("status") > asked; }));
    // Stops the poll, so that no status answer can arrive and overwrite what the next part sets.
    shapes.setFreeSize(false);

    // The selected camera box of the program's preset scene carries the eight handles; the
    // right one stretches the picture and moves it by half the step.
    shapes.setFreeSize(true);
    // An empty report removes the measured shape; the handles then work on the box's own size.
    shapes.readSrcShapes(nlohmann::json::object());
    st().selWindow = 0;
    PcPreviewSurface surface(pc(), nullptr, true);
    surface.resize(640, 360);
    surface.show();
    surface.build();
    // Copied from the surface, because every drag step rebuilds its items and would leave pointers
    // into the old list.
    std::vector<PcOverlayItem> handles;
    for (const PcOverlayItem& i : surface.overlay()->items())
        if (i.key.startsWith(QLatin1String("freesize_0_")))
            handles.push_back(i);
    ASSERT_EQ(handles.size(), 8u);
    // The hint chip says how to size the box, over it and never in the way of a handle.
    const std::vector<PcOverlayItem>& shown = surface.overlay()->items();
    const auto chip = std::find_if(shown.begin(), shown.end(),
                                   [](const PcOverlayItem& i) { return i.key == QStringLiteral("boxhint_0"); });
    ASSERT_NE(chip, shown.end());
    EXPECT_TRUE(chip->passThrough);
    // 39 px is just under the limit for the chip. In the next line a box of 60 px leaves at most
    // 52 for it, 4 on each side.
    EXPECT_FALSE(PcSourceShapes::hintChip(0, QRectF(0, 0, 39, 100), true).has_value()) << "a box under 40 px wide";
    EXPECT_LE(PcSourceShapes::hintChip(0, QRectF(0, 0, 60, 40), false)->rect.width(), 52) << "shrunk to the box";
    EXPECT_FALSE(chip->rect.intersects(handles[4].rect)) << "clear of the top-left handle";
    saveShot(surface, "free_size_handles.png");
    const SceneRect box = scene(0).effectiveRects(false)[0];
    LiveSource& camera = *scene(0).windows[0];
    const double boxW = box.w * 640;
    // A tenth of the box's width pulled to the right makes the picture 1.1 times as wide. It grows
    // about its centre, so moving it by half the step, 0.05 of the box, keeps the left side where
    // it was.
    handles[1].onDragMove(QPointF(boxW / 10, 0), QPointF(), Qt::NoModifier);
    EXPECT_NEAR(camera.stretchX, 1.1, 1e-9);
    EXPECT_NEAR(camera.offX, boxW / 10 / (2 * boxW), 1e-9);
    // The side handle leaves the height alone.
    EXPECT_DOUBLE_EQ(camera.stretchY, 1.0);
    shapes.setFreeSize(false);
}

// First the bar's place as plain numbers, then what its three modes do to a source that has been
// framed by hand. A new mode starts from a centred, uncropped picture but leaves its other looks
// alone.
TEST_F(CanvasEditing, TheFitBarSitsOnOrUnderItsBoxAndEveryModeStartsTheFramingAfresh)
{
    struct Place {
        const char* name;
        QRectF box;
        bool rowBelow;
        QPointF want;
    };
    const Place places[] = {
        {"inside the lower edge", QRectF(100, 100, 200, 100), false, QPointF(127, 170)},
        {"under a small box", QRectF(100, 100, 100, 50), false, QPointF(77, 156)},
        {"under the row below it", QRectF(100, 100, 100, 50), true, QPointF(77, 176)},
        {"kept on the canvas", QRectF(-50, 330, 100, 20), false, QPointF(0, 336)},
    };
    // The figures agree with a bar of 146 × 24 px: 100 + (200 - 146) / 2 = 127. Under a box ending
    // at 150 it starts at 156, and 20 lower when the button row is there too. The last box would
    // put it below the canvas, so it is held at 360 - 24 = 336.
    for (const Place& p : places)
        EXPECT_EQ(PcFitBar::place(p.box, 640, 360, p.rowBelow).topLeft(), p.want) << p.name;

    open();
    studio(1);
    settle();
    struct Row {
        const char* name;
        int mode;
        bool chroma;
        bool cropped;
        bool program;
        bool blurAfter;
        int programCrops;
    };
    // The blur fills the bars that fitting leaves. Under a colour key there would be something to
    // see through, so it isn't switched on there. The other modes leave the switch as it is.
    const Row rows[] = {
        {"fit switches the blur on", 1, false, false, false, true, 0},
        {"not under a key", 1, true, false, false, false, 0},
        {"fill leaves the blur", 0, false, true, false, false, 0},
        {"a crop on the program scene is reset there", 2, false, true, true, false, 1},
    };
    for (const Row& r : rows) {
        // Only in the last row is the edited scene the program, and only then may the crop's reset
        // be sent there.
        st().scenes().active = r.program ? 1 : 0;
        LiveSource& v = *scene(1).windows[1];
        v.fitBlur = false;
        // Sets the key for the whole picture in either direction, since the rows run on the same
        // source.
        v.setChromaFull(r.chroma);
        v.scale = 2;
        v.offX = 0.3;
        v.offY = -0.2;
        v.alpha = 0.5;
        v.stretchX = 1.4;
        v.cropL = r.cropped ? 0.2 : 0;
        st().canvas.cropBox = 1;
        // Stores the row's disorder first. What the mode changes afterwards is then one step,
        // which is checked at the end of the row.
        pc().layoutCheckpoint();
        const std::size_t steps = st().canvas.undoStack.size();
        fake.clear();
        previewFake.clear();
        PcFitBar::applyFit(pc(), 1, r.mode);
        settle();
        EXPECT_EQ(v.srcFit, r.mode) << r.name;
        EXPECT_EQ(v.fitBlur, r.blurAfter) << r.name;
        // Zoom, both shifts and the crop are back at their start values; the transparency and the
        // stretch below were set by hand for other reasons and are kept.
        EXPECT_EQ(std::make_tuple(v.scale, v.offX, v.offY, v.cropL), std::make_tuple(1.0, 0.0, 0.0, 0.0)) << r.name;
        EXPECT_EQ(std::make_tuple(v.alpha, v.stretchX), std::make_tuple(0.5, 1.4)) << r.name << ": kept";
        // The crop handles lie on the old framing, so the mode ends together with it.
        EXPECT_FALSE(st().canvas.cropBox.has_value()) << r.name << ": crop mode ends";
        EXPECT_EQ(fake.count("updateWindowCrop"), r.programCrops) << r.name;
        EXPECT_GE(previewFake.count("updateWindowTransform"), 1) << r.name;
        EXPECT_EQ(st().canvas.undoStack.size(), steps + 1) << r.name;
    }
}

// The field keeps what is being typed apart from the value its owner gave it. It reports changes
// but never takes them over itself: the owner answers by calling set() again. All groups of checks
// turn on that separation.
TEST(CanvasNumberField, TypedSteppedAndWheeledValuesReachTheOwnerOnce)
{
    std::vector<double> got;
    QWidget host;
    host.resize(220, 60);
    auto* other = new QLineEdit(&host);
    other->setGeometry(120, 30, 90, 24);
    auto* field = new PcNum(&host);
    field->setGeometry(10, 10, 100, 24);
    // The owner's side of the field: the value to show, its decimals and where changes go. It is
    // changed and handed over again further down, as an owner would.
    PcNum::Spec spec;
    spec.value = 10;
    spec.decimals = 1;
    spec.label = QStringLiteral("W");
    spec.onChange = [&](double v) { got.push_back(v); };
    field->set(spec);
    host.show();
    // Focus events reach the widgets only in an active window, and leaving the field by focus is
    // one of the ways a typed value is committed.
    QApplication::setActiveWindow(&host);
    QLineEdit& text = *field->edit();
    EXPECT_EQ(text.text(), QStringLiteral("10.0"));
    // Selects all first, so the typed text replaces what is there.
    const auto type = [&](const QString& typed) {
        text.setFocus();
        text.selectAll();
        QTest::keyClicks(&text, typed);
    };
    struct Row {
        const char* name;
        QString typed;
        bool enter;   // else focus moves away
        std::vector<double> reported;
        QString shown;
    };
    // "10.0000000001" differs from 10 by less than counts as a change, so nothing is reported and
    // the field shows the value again. The text "12,5" stays as typed, because this owner never
    // answers with a new value.
    const Row rows[] = {
        {"a comma reads as a point", QStringLiteral("12,5"), true, {12.5}, QStringLiteral("12,5")},
        {"letters are refused", QStringLiteral("abc"), false, {}, QStringLiteral("10.0")},
        {"the same value reports nothing", QStringLiteral("10.0000000001"), true, {}, QStringLiteral("10.0")},
        {"infinity is not a number here", QStringLiteral("inf"), true, {}, QStringLiteral("10.0")},
        {"nor is nan", QStringLiteral("nan"), false, {}, QStringLiteral("10.0")},
    };
    for (const Row& r : rows) {
        got.clear();
        field->set(spec);
        type(r.typed);
        if (r.enter)
            QTest::keyClick(&text, Qt::Key_Return);
        else
            other->setFocus();
        EXPECT_EQ(got, r.reported) << r.name;
        EXPECT_EQ(text.text(), r.shown) << r.name;
        // Leaves the field after every row. A focused field keeps its text when set() is called,
        // and the next row would begin with the wrong one.
        other->setFocus();
    }

    // Steps: 1, or 10 with Shift, from the typed text when it is a number (a comma is not
    // read here), else from the value.
    got.clear();
    field->set(spec);
    text.setFocus();
    QTest::keyClick(&text, Qt::Key_Up, Qt::ShiftModifier);
    QTest::mouseClick(field->arrow(false), Qt::LeftButton);
    type(QStringLiteral("1,5"));
    QTest::mouseClick(field->arrow(true), Qt::LeftButton, Qt::ShiftModifier);
    // From 10 with Shift to 20; one down from the shown 20.0 to 19; "1,5" can't be read as a
    // step's start, so the owner's value of 10 is used, plus 10 gives 20.
    EXPECT_EQ(got, (std::vector<double>{20, 19, 20}));
    // A held Down repeats; the field's value stays the owner's until it sets a new one.
    got.clear();
    field->set(spec);
    text.setFocus();
    // The last argument marks the event as a repeat of a held key. Such events must step too, or
    // holding the key would do nothing after the first.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&text, &held);
    QCoreApplication::sendEvent(&text, &held);
    EXPECT_EQ(got, (std::vector<double>{19, 18})) << "from the 20.0 the last step showed";
    // The wheel steps and is taken; none without a vertical movement.
    other->setFocus();
    field->set(spec);
    got.clear();
    // Three turns: 10 to 11, then with Shift down to 1, then one without vertical movement, which
    // is taken but reports nothing. Taking it keeps the panel from scrolling while the pointer is
    // on the field.
    EXPECT_TRUE(sendWheel(*field, QPointF(40, 12), 120));
    EXPECT_TRUE(sendWheel(*field, QPointF(40, 12), -120, Qt::ShiftModifier));
    EXPECT_TRUE(sendWheel(*field, QPointF(40, 12), 0));
    EXPECT_EQ(got, (std::vector<double>{11, 1}));

    // An owner update while the operator types keeps the typed text; after, it shows.
    type(QStringLiteral("77"));
    spec.value = 40;
    // The owner's new value arrives while the field has the focus. Showing it now would wipe out
    // what the operator is typing.
    field->set(spec);
    EXPECT_EQ(text.text(), QStringLiteral("77"));
    got.clear();
    other->setFocus();
    // 77 is reported against the owner's value of 40, and only the next set() puts the field's
    // text back to that value.
    EXPECT_EQ(got, (std::vector<double>{77})) << "leaving commits the typed value";
    field->set(spec);
    EXPECT_EQ(text.text(), QStringLiteral("40.0"));

    // Disabled: nothing reported, and the wheel goes on to the panel.
    spec.on = false;
    field->set(spec);
    got.clear();
    QTest::mouseClick(field->arrow(true), Qt::LeftButton);
    // A disabled field doesn't take the wheel, so the panel around it can scroll.
    EXPECT_FALSE(sendWheel(*field, QPointF(40, 12), 120));
    text.setFocus();
    QTest::keyClick(&text, Qt::Key_Up);
    QTest::keyClick(&text, Qt::Key_Return);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(text.text(), QStringLiteral("40.0"));
    spec.on = true;
    spec.value = 12.345;
    // Focus is moved away before the value is set, for the same reason as after each row above.
    // One decimal turns 12.345 into 12.3.
    other->setFocus();
    field->set(spec);
    EXPECT_EQ(text.text(), QStringLiteral("12.3"));
    text.setFocus();
    saveShot(host, "number_field_focused.png");
}

// A pin is eight numbers, x and y for each corner, as fractions of the box and counted from the
// upper left clockwise. The test converts pointer movements on screen into these, including for a
// turned box.
TEST(CanvasCornerPin, CornersAndGripStepsInTheBoxsOwnFrame)
{
    const QRectF box(100, 50, 200, 100);
    LiveSource s(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    // Without a pin the corners are the box's own; index 0 and 2 are opposite each other.
    const std::array<QPointF, 4> plain = PcCornerPin::corners(s, box);
    EXPECT_EQ(plain[0], box.topLeft());
    EXPECT_EQ(plain[2], box.bottomRight());
    struct Row {
        const char* name;
        double turn;
        std::vector<int> moved;
        QPointF step;
        std::vector<double> want;
    };
    // First row: 100 of 200 px is 0.5. Second row: on a box turned by 90° a movement of 20 px down
    // is one along its own x, 20 / 200 = 0.1, stored at place 2 for corner 1. 1000 px would be 5
    // and is held at 2.
    const Row rows[] = {
        {"top left by half the width", 0, {0}, QPointF(100, 0), {0.5, 0, 0, 0, 0, 0, 0, 0}},
        {"a quarter-turned box dragged down moves x", 90, {1}, QPointF(0, 20), {0, 0, 0.1, 0, 0, 0, 0, 0}},
        {"the bottom edge moves two corners", 0, {2, 3}, QPointF(20, 10), {0, 0, 0, 0, 0.1, 0.1, 0.1, 0.1}},
        {"held to 2", 0, {1}, QPointF(1000, 0), {0, 0, 2, 0, 0, 0, 0, 0}},
        {"held to -1", 0, {3}, QPointF(0, -1000), {0, 0, 0, 0, 0, 0, 0, -1}},
    };
    for (const Row& r : rows) {
        s.boxRotDeg = r.turn;
        // The step is applied to every corner in the list; an edge is simply two corners moved
        // together.
        const std::vector<double> got = PcCornerPin::dragged(s, r.moved, r.step, box.width(), box.height());
        ASSERT_EQ(got.size(), 8u) << r.name;
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_NEAR(got[k], r.want[k], 1e-12) << r.name << " [" << k << "]";
    }
    // The quarter turn carries the moved corner round the centre too.
    s.boxRotDeg = 90;
    s.pin = std::vector<double>{0.5, 0, 0, 0, 0, 0, 0, 0};
    const QPointF c = box.center();
    const QPointF moved = PcCornerPin::corners(s, box)[0];
    // The pin moves the first corner to (200, 50), straight above the centre (200, 100). A quarter
    // turn clockwise carries it from 50 px above to 50 px right of the centre.
    EXPECT_NEAR(moved.x(), c.x() + 50, 1e-9);
    EXPECT_NEAR(moved.y(), c.y() + 0, 1e-9);
    // Eight zeros are no pin: not saved.
    s.pin = std::vector<double>(8, 0.0);
    // A pin of zeros would change nothing, so it counts as none and isn't written into the book.
    EXPECT_FALSE(s.hasPin());
    EXPECT_FALSE(s.toJson().contains("pin"));
}

// The pin badge switches between the resize handles and the corner grips. Then one grip is dragged
// twice, once with the scene on the Preview only and once with the same scene as the program,
// comparing which engine hears of it.
TEST_F(CanvasEditing, PinEditingByItsBadgeShowsGripsThatReachOnlyThePreviewOffTheProgram)
{
    open();
    studio(1);
    settle();
    pc().layoutSelectBox(1);
    // Two other modes of the same box are left on. They use the same area for their own drags, so
    // the badge has to end them.
    st().canvas.cropBox = 1;
    st().canvas.picturePanBox = 1;
    // Only the front list is looked at; it contains the tools that lie above all boxes.
    const auto lists = [&] { return PcBoxHandles::build(pc(), 640, 360).front; };
    // Builds anew at every call and returns a copy, so a handler can be called although it changes
    // the state the list was made from.
    const auto find = [&](const QString& key) -> std::optional<PcOverlayItem> {
        for (PcOverlayItem& i : lists())
            if (i.key == key)
                return i;
        return std::nullopt;
    };
    ASSERT_TRUE(find(QStringLiteral("boxpin_1")).has_value());
    find(QStringLiteral("boxpin_1"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_EQ(st().canvas.pinEditBox, 1);
    EXPECT_FALSE(st().canvas.cropBox.has_value()) << "the badge ends crop mode";
    EXPECT_FALSE(st().canvas.picturePanBox.has_value()) << "and that box's picture pan";
    EXPECT_EQ(find(QStringLiteral("boxpin_1"))->tooltip, QStringLiteral("Done"));
    const std::vector<PcOverlayItem> front = lists();
    // The grips and the resize handles would lie at the same corners; both at once couldn't be
    // told apart by the pointer.
    EXPECT_TRUE(std::none_of(front.begin(), front.end(),
                             [](const PcOverlayItem& i) { return i.key.startsWith(QLatin1String("boxedge_1")); }))
        << "grips in place of the resize handles";
    std::optional<PcOverlayItem> corner = find(QStringLiteral("pincorner_1_0"));
    ASSERT_TRUE(corner.has_value());
    EXPECT_TRUE(find(QStringLiteral("pinedge_1_2")).has_value());
    EXPECT_TRUE(find(QStringLiteral("boxrot_1")).has_value());

    for (const bool program : {false, true}) {
        st().scenes().active = program ? 1 : 0;
        scene(1).windows[1]->pin.reset();
        // Clearing the pin is itself a change, stored here so that the drag below counts alone.
        pc().layoutCheckpoint();
        const std::size_t steps = st().canvas.undoStack.size();
        fake.clear();
        previewFake.clear();
        corner = find(QStringLiteral("pincorner_1_0"));
        corner->onDragMove(QPointF(10, 0), QPointF(), Qt::NoModifier);
        // The steps of a drag only change the scene and inform the engines; the end takes the
        // checkpoint that makes the whole drag one undo step.
        corner->onDragEnd(QPointF(), Qt::NoModifier);
        settle();
        ASSERT_TRUE(scene(1).windows[1]->hasPin()) << program;
        EXPECT_GE(previewFake.count("setWindowPin"), 1) << program;
        // The preview engine hears of it in both passes, the program engine only when it shows
        // this very scene.
        EXPECT_EQ(fake.count("setWindowPin"), program ? 1 : 0) << program;
        EXPECT_EQ(st().canvas.undoStack.size(), steps + 1) << program;
    }
    // As the operator sees it: a turned box with a pulled corner.
    st().editBoxes = true;
    scene(1).windows[1]->boxRotDeg = 20;
    scene(1).windows[1]->pin = std::vector<double>{0.15, 0.1, 0, 0, -0.1, 0.2, 0, 0};
    BoxStage stage(pc());
    stage.surface.build();
    saveShot(stage.surface, "pin_grips.png");
}

// Crops are fractions cut off at the four edges. The first part turns pointer steps into crops and
// keeps at least 5 % of the picture; the second covers stretch mode, in which the box shrinks with
// the crop so the picture seems to stand still.
TEST(CanvasCrop, StepsKeepFivePercentAndStretchModeKeepsThePictureInPlace)
{
    const QRectF picture(0, 0, 200, 100);
    struct Case {
        const char* what;
        PcCropEdges from;
        QPointF move;
        int sx, sy;
        PcCropEdges want;
    };
    // Traced: 50 of 200 px is 0.25. With half cut off at the left, at most 0.45 can go at the
    // right: 1 - 0.5 - 0.05. With 0.95 gone at the left nothing is left for the right. The signs
    // say which edge is held: -1 left or top, 1 right or bottom.
    for (const Case& c : {
             Case{"the left edge right by a quarter", {}, {50, 0}, -1, 0, {0.25, 0, 0, 0}},
             Case{"the left edge across the whole picture stops at 95 %", {}, {400, 0}, -1, 0, {0.95, 0, 0, 0}},
             Case{"then the right edge cannot grow", {0.95, 0, 0, 0}, {-50, 0}, 1, 0, {0.95, 0, 0, 0}},
             Case{"with the left at a half the right is held at 0.45", {0.5, 0, 0, 0}, {-180, 0}, 1, 0, {0.5, 0, 0.45, 0}},
             Case{"the bottom-right corner up and left", {}, {-20, -10}, 1, 1, {0, 0, 0.1, 0.1}},
             Case{"uncropping stops at 0", {0.1, 0.1, 0, 0}, {-100, -100}, -1, -1, {0, 0, 0, 0}},
         }) {
        const PcCropEdges got = PcCrop::stepped(c.from, c.move, c.sx, c.sy, picture);
        EXPECT_NEAR(got.l, c.want.l, 1e-12) << c.what;
        EXPECT_NEAR(got.t, c.want.t, 1e-12) << c.what;
        EXPECT_NEAR(got.r, c.want.r, 1e-12) << c.what;
        EXPECT_NEAR(got.b, c.want.b, 1e-12) << c.what;
    }

    // Stretch mode on a 1000 × 500 px usable area: the right edge 100 px left cuts a
    // quarter of the picture and the box loses it at the right; the picture stays.
    const SceneRect box = canvasfixtures::canvasRect(0.2, 0.2, 0.4, 0.4);
    // The box is 0.4 of 1000 px wide, 400 px. Pulling its right edge 100 px in cuts 100 / 400 =
    // 0.25 of the picture and takes 0.1 off the width, which leaves 0.3 with x unchanged.
    const std::optional<PcCrop::Moved> right = PcCrop::movedBox({}, box, {-100, 0}, 1, 0, 1000, 500);
    ASSERT_TRUE(right.has_value());
    EXPECT_NEAR(right->crop.r, 0.25, 1e-12);
    EXPECT_NEAR(right->rect.x, 0.2, 1e-12);
    EXPECT_NEAR(right->rect.w, 0.3, 1e-12);
    EXPECT_TRUE(right->rect.userAdded) << "the box's other keys stay";
    // The left edge in by 40 px: the box's left follows, so the picture's left (x − cropL · m) stays.
    const std::optional<PcCrop::Moved> left = PcCrop::movedBox({}, box, {40, 0}, -1, 0, 1000, 500);
    ASSERT_TRUE(left.has_value());
    EXPECT_NEAR(left->rect.x - left->crop.l * (0.4 / 1.0), 0.2, 1e-12);
    EXPECT_NEAR(left->rect.x + left->rect.w, 0.6, 1e-12);
    // Uncropping a box that touches the usable area's left edge would leave it: refused.
    EXPECT_FALSE(PcCrop::movedBox({0.25, 0, 0, 0}, canvasfixtures::canvasRect(0, 0.2, 0.3, 0.4), {-40, 0}, -1, 0, 1000, 500));
    // A box cropped under 1 % of the area: refused.
    EXPECT_FALSE(PcCrop::movedBox({}, canvasfixtures::canvasRect(0.2, 0.2, 0.005, 0.4), {0, 0}, 1, 0, 1000, 500));

    // Three kinds of live input can't be cropped here. The pairs name the accepted ones too, so a
    // change in either direction is noticed.
    for (const auto& [type, crops] : std::vector<std::pair<LiveSourceType, bool>>{
             {LiveSourceType::video, true}, {LiveSourceType::image, true}, {LiveSourceType::camera, true},
             {LiveSourceType::browser, true}, {LiveSourceType::guest, false}, {LiveSourceType::network, false},
             {LiveSourceType::screen, false}})
        EXPECT_EQ(PcCrop::canCrop(LiveSource(type)), crops) << liveSourceTypeName(type);
}

// Crop mode is a state that can be on without being shown: the layer needs the right box selected,
// a source that can be cropped and enough room. After that the same drag is made in both modes and
// on both monitors.
TEST_F(CanvasEditing, CropModeShowsItsLayerOnlyWhereItCanAndOnlyTheLiveProgramHearsEachStep)
{
    open();
    screen->resize(1280, 800);
    screen->show();
    studio(1);
    settle();
    LiveScene& sc = scene(1);
    LiveSource& video = *sc.windows[1];
    pc().layoutSelectBox(1);
    // The canvas size can be given, so a small screen is tried by building for fewer pixels
    // instead of resizing windows.
    const auto front = [&](double W = 640, double H = 360) { return PcBoxHandles::build(pc(), W, H).front; };
    const auto find = [&](const QString& key, double W = 640, double H = 360) -> std::optional<PcOverlayItem> {
        for (PcOverlayItem& i : front(W, H))
            if (i.key == key)
                return i;
        return std::nullopt;
    };
    // Eight grips or none: the layer is shown whole or not at all, so their number tells whether
    // it is there.
    const auto grabs = [&](double W = 640, double H = 360) {
        const std::vector<PcOverlayItem> all = front(W, H);
        return std::count_if(all.begin(), all.end(),
                             [](const PcOverlayItem& i) { return i.key.startsWith(QLatin1String("cropgrab_1_")); });
    };
    // The round toggle starts crop mode; the layer replaces the resize handles and fit bar.
    std::optional<PcOverlayItem> toggle = find(QStringLiteral("boxcrop_1"));
    ASSERT_TRUE(toggle.has_value());
    EXPECT_EQ(toggle->tooltip, QStringLiteral("Crop"));
    toggle->onClick(QPointF(), Qt::NoModifier);
    EXPECT_EQ(st().canvas.cropBox, 1);
    EXPECT_EQ(find(QStringLiteral("boxcrop_1"))->tooltip, QStringLiteral("Done"));
    EXPECT_EQ(grabs(), 8);
    EXPECT_TRUE(find(QStringLiteral("cropframe_1")).has_value());
    // The crop grips replace the resize handles and the turn handle, which would otherwise lie at
    // the same corners and edges.
    EXPECT_FALSE(find(QStringLiteral("boxedge_1_0")).has_value());
    EXPECT_FALSE(find(QStringLiteral("boxrot_1")).has_value());
    // Too small on screen, another kind of source, or another box selected: no layer.
    EXPECT_EQ(grabs(100, 56), 0) << "the box is 36 px wide";
    for (const LiveSourceType t : {LiveSourceType::guest, LiveSourceType::network, LiveSourceType::screen}) {
        // The kind of the same source is changed in place; afterwards it is made a video again for
        // the drags below.
        video.type = t;
        EXPECT_EQ(grabs(), 0) << liveSourceTypeName(t);
        EXPECT_FALSE(find(QStringLiteral("boxcrop_1")).has_value()) << liveSourceTypeName(t);
    }
    video.type = LiveSourceType::video;
    pc().layoutSelectBox(0);
    EXPECT_EQ(grabs(), 0);
    EXPECT_EQ(st().canvas.cropBox, 1) << "selecting another box leaves crop mode set";
    pc().layoutSelectBox(1);
    EXPECT_EQ(grabs(), 8) << "and the layer comes back";

    // The left edge (no shape measured: the picture is the whole box) on the Preview scene
    // and on the program scene: only the live program hears the step; the end is one step.
    const SceneRect r = sc.effectiveRects(false)[1];
    // The box's width on screen. As no shape has been measured, the picture counts as large as the
    // box, and a tenth of this is a crop of 0.1.
    const double boxW = r.w * 640;
    for (const bool program : {false, true}) {
        st().scenes().active = program ? 1 : 0;
        video.cropL = 0;
        // Also stores the crop put back to 0, so that the drag is the one new step.
        pc().layoutCheckpoint();
        const std::size_t steps = st().canvas.undoStack.size();
        fake.clear();
        previewFake.clear();
        std::optional<PcOverlayItem> edge = find(QStringLiteral("cropgrab_1_0"));
        ASSERT_TRUE(edge.has_value());
        edge->onDragMove(QPointF(boxW / 10, 0), QPointF(), Qt::NoModifier);
        edge->onDragEnd(QPointF(), Qt::NoModifier);
        settle();
        EXPECT_NEAR(video.cropL, 0.1, 1e-9) << program;
        EXPECT_EQ(fake.count("updateWindowCrop"), program ? 1 : 0) << program;
        // Unlike the pin, a crop step goes only to the program engine. The Preview gets the
        // cropped scene with the sync that follows the checkpoint.
        EXPECT_EQ(previewFake.count("updateWindowCrop"), 0) << program;
        EXPECT_EQ(st().canvas.undoStack.size(), steps + 1) << program;
    }
    st().scenes().active = 0;

    // Stretch mode: the right edge moves the box's right edge; a locked box stays.
    video.srcFit = 2;
    video.cropL = 0;
    const SceneRect before = (*sc.customRects)[1];
    // A quarter of the box pulled in from the right: crop 0.25 and width 0.75 of before, with the
    // left edge unmoved.
    find(QStringLiteral("cropgrab_1_1"))->onDragMove(QPointF(-boxW / 4, 0), QPointF(), Qt::NoModifier);
    const SceneRect after = (*sc.customRects)[1];
    EXPECT_NEAR(after.x, before.x, 1e-12);
    EXPECT_NEAR(after.w, before.w * 0.75, 1e-9);
    EXPECT_NEAR(video.cropR, 0.25, 1e-9);
    (*sc.customRects)[1].pinned = true;
    // Called directly, because a locked box doesn't offer the grips through which the drag would
    // come.
    PcCrop::moveBox(pc(), 1, QPointF(-boxW / 4, 0), 1, 0, 640, 360);
    EXPECT_NEAR((*sc.customRects)[1].w, after.w, 1e-12) << "locked";
    (*sc.customRects)[1].pinned = false;
    video.srcFit = 0;
    video.cropR = 0;

    // The box menu's "Crop" switches crop mode off and on again for the box under the pointer.
    QWidget host;
    // The menu needs a widget as parent and for its position on screen; the size is that of the
    // canvas used throughout.
    host.resize(640, 360);
    const QPointF inBox1((0.05 + 0.6 * 0.9) * 640, (0.1 + 0.45 * 0.9) * 360);
    // Crop mode is on when the loop begins, so the first pass switches it off and the second on
    // again. The check mark is looked at before the click and must show the state to be left.
    for (const bool on : {false, true}) {
        QMenu* menu = PcBoxMenu::open(pc(), &host, inBox1, host.mapToGlobal(inBox1.toPoint()), 640, 360);
        ASSERT_NE(menu, nullptr);
        QAction* crop = menu->findChild<QAction*>(QStringLiteral("pcBoxCrop"));
        ASSERT_NE(crop, nullptr);
        EXPECT_EQ(crop->isChecked(), !on);
        crop->trigger();
        EXPECT_EQ(st().canvas.cropBox.has_value(), on);
        EXPECT_EQ(st().selWindow, 1);
        menu->close();
    }

    // The picture's shape: the engine's report on the program scene; else the file's, once
    // its probe ends, when the frame is drawn over the picture rather than the box.
    st().scenes().active = 1;
    // The report holds for the program's windows, so it is used only while this scene is the
    // program. Afterwards the file itself has to be measured.
    pc().sourceShapes().readSrcShapes(nlohmann::json{{"1", 2.0}});
    EXPECT_EQ(PcCrop::pictureShape(pc(), 1, video), 2.0);
    st().scenes().active = 0;
    EXPECT_FALSE(PcCrop::pictureShape(pc(), 1, video).has_value()) << "a file that is not there";
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    QImage(40, 10, QImage::Format_RGB32).save(wide);
    LiveSource picture(LiveSourceType::image, wide);
    // The first question starts the measuring and has no answer yet. Later ones find it, 40 / 10 =
    // 4.0, so the caller can simply ask again at each rebuild.
    EXPECT_FALSE(PcCrop::pictureShape(pc(), 1, picture).has_value()) << "not yet measured";
    ASSERT_TRUE(waitUntil([&] { return PcCrop::pictureShape(pc(), 1, picture) == 4.0; }));
    // A playlist box follows its playing clip (the first without a report).
    LiveSource playlist(LiveSourceType::video, std::nullopt, {wide, QStringLiteral("/clips/none.mp4")});
    // This clip was measured just before, so its shape is known at once. The second file of the
    // playlist doesn't exist and isn't looked at.
    EXPECT_EQ(PcCrop::pictureShape(pc(), 1, playlist), 4.0);
    sc.windows[1] = picture;
    sc.windows[1]->cropT = 0.1;
    const std::optional<PcOverlayItem> frame = find(QStringLiteral("cropframe_1"));
    ASSERT_TRUE(frame.has_value());
    const double boxH = r.h * 360;
    // A 4:1 picture filling a narrower box is as high as the box and sticks out at the sides. With
    // a tenth cropped at the top the frame is 0.9 of that height and still wider than the box.
    const double drawnH = boxH;   // filled: the wide picture is as high as the box
    EXPECT_NEAR(frame->rect.height(), drawnH * 0.9, 1e-6);
    EXPECT_GT(frame->rect.width(), boxW) << "the frame lies on the picture, wider than the box";

    // As the operator sees it.
    st().editBoxes = true;
    sc.windows[1] = LiveSource(LiveSourceType::video, QStringLiteral("/clips/street.mp4"));
    sc.windows[1]->cropL = 0.15;
    sc.windows[1]->cropB = 0.2;
    const std::optional<PcOverlayItem> cropToggle = find(QStringLiteral("boxcrop_1"));
    // The round toggle and the button row both sit at the box. They must not overlap, or a press
    // meant for one would reach the other.
    for (const PcOverlayItem& i : front())
        if (i.key.startsWith(QLatin1String("boxrow_"))) {
            EXPECT_FALSE(i.rect.intersects(cropToggle->rect)) << "the toggle is clear of the row: " << i.key.toStdString();
        }
    BoxStage stage(pc());
    stage.surface.build();
    saveShot(stage.surface, "crop_layer.png");
}

namespace {

// Box 0 (a picture) reflects onto box 1 (a clip) on the edited custom scene, no pads.
LiveReflection& canvasReflection(LiveScene& sc)
{
    // With the pads at 0 below, these fractions count on the whole canvas. Box 0 ends at y = 0.4,
    // which is where its reflection begins, and it is 0.3 wide and high; the figures in the tests
    // follow from that.
    sc.customRects = std::vector<SceneRect>{canvasRect(0.1, 0.1, 0.3, 0.3), canvasRect(0.55, 0.1, 0.35, 0.35),
                                            canvasRect(0.7, 0.7, 0.2, 0.2)};
    sc.padL = sc.padR = sc.padT = sc.padB = 0;
    sc.windows[0]->refl = LiveReflection();
    sc.windows[0]->refl->target = 1;
    return *sc.windows[0]->refl;
}

} // namespace

// Takes the handles of one reflection through all they do. The scene is the Preview's and not the
// program's, so the preview engine gets the changes and the program engine none.
TEST_F(CanvasEditing, AReflectionIsSelectedMovedPannedZoomedAndShapedByItsHandles)
{
    open();
    studio(1);
    settle();
    LiveScene& sc = scene(1);
    LiveReflection& refl = canvasReflection(sc);
    const double W = 640, H = 360;
    // The hit area lies in the back list and the tools in the front one. Both are joined, and the
    // moved-from lists aren't used again.
    const auto items = [&] {
        PcBoxHandles::Lists lists = PcBoxHandles::build(pc(), W, H);
        std::vector<PcOverlayItem> all = std::move(lists.back);
        std::move(lists.front.begin(), lists.front.end(), std::back_inserter(all));
        return all;
    };
    const auto find = [&](const QString& key) -> std::optional<PcOverlayItem> {
        for (PcOverlayItem& i : items())
            if (i.key == key)
                return i;
        return std::nullopt;
    };
    // Leaves out the hit area, which is there for every visible reflection, and keeps what appears
    // only for the selected one.
    const auto reflKeys = [&] {
        QStringList out;
        for (const PcOverlayItem& i : items())
            if (i.key.startsWith(QLatin1String("refl")) && !i.key.startsWith(QLatin1String("reflobj")))
                out << i.key;
        return out.join(QLatin1Char(','));
    };

    // A drag on a reflection that is not selected selects it and moves it in one gesture.
    pc().layoutSelectBox(1);
    std::optional<PcOverlayItem> hit = find(QStringLiteral("reflobj_0"));
    ASSERT_TRUE(hit.has_value());
    // Starting a drag selects at once, so the same gesture can go on to move it, and the box
    // selected before is let go.
    hit->onDragStart(QPointF(), Qt::NoModifier);
    EXPECT_EQ(PcReflHandles::selected(pc()), 0);
    EXPECT_FALSE(st().selWindow.has_value());
    hit->onDragMove(QPointF(32, 18), QPointF(), Qt::NoModifier);
    hit->onDragEnd(QPointF(), Qt::NoModifier);
    // 32 of 640 px and 18 of 360 px are both 0.05. A reflection's place is stored as a shift from
    // where it would lie by itself.
    EXPECT_NEAR(refl.dx, 0.05, 1e-12);
    EXPECT_NEAR(refl.dy, 0.05, 1e-12);
    EXPECT_EQ(reflKeys(), QStringLiteral("reflline_0,reflr_0,refllock_0,reflpick_0,reflpin_0,refldel_0,"
                                         "reflfadeline_0,reflfade_0"));
    // Far each way: 3 % of the canvas keeps some of it in view.
    struct Far {
        QPointF move;
        double left, top;   // the reflection's top-left, canvas fractions
    };
    // The reflection's own place is x = 0.1, y = 0.4. Far left its right edge stops at 0.03, so
    // the left one is at 0.03 - 0.3; far right the left edge stops at 0.97. A -1 marks the
    // direction a row doesn't check.
    for (const Far& f : {Far{{-5000, 0}, 0.03 - 0.3, -1}, Far{{5000, 0}, 0.97, -1}, Far{{0, -5000}, -1, 0.03 - 0.3},
                         Far{{0, 5000}, -1, 0.97}}) {
        refl.dx = refl.dy = 0;
        PcReflHandles::moveStep(pc(), 0, f.move, W, H);
        if (f.left != -1) {
            EXPECT_NEAR(0.1 + refl.dx, f.left, 1e-12) << f.move.x();
        }
        if (f.top != -1) {
            EXPECT_NEAR(0.4 + refl.dy, f.top, 1e-12) << f.move.y();
        }
    }
    refl.dx = refl.dy = 0;
    // Ctrl read from the move itself: the reflection's full height down pans it by −1.
    hit = find(QStringLiteral("reflobj_0"));
    // The modifier is read with each movement, so Ctrl can be pressed during a drag. A full height
    // down is a pan of one whole picture, and down counts as negative.
    hit->onDragMove(QPointF(0, 0.3 * H), QPointF(), Qt::ControlModifier);
    EXPECT_NEAR(refl.panY, -1, 1e-12);
    EXPECT_NEAR(refl.dy, 0, 1e-12) << "panned, not moved";

    // Ctrl + wheel zooms the selected reflection by 1.06 a notch, each notch one undo step.
    const std::size_t steps = st().canvas.undoStack.size();
    // Without Ctrl the wheel isn't taken and stays with the work area's zoom.
    EXPECT_FALSE(hit->onWheel(QPointF(), 0, -120, Qt::NoModifier));
    EXPECT_DOUBLE_EQ(refl.zoom, 1);
    EXPECT_TRUE(hit->onWheel(QPointF(), 0, -120, Qt::ControlModifier));
    EXPECT_NEAR(refl.zoom, 1.06, 1e-12);
    EXPECT_EQ(st().canvas.undoStack.size(), steps + 1);
    hit->onWheel(QPointF(), 0, 120, Qt::ControlModifier);
    EXPECT_NEAR(refl.zoom, 1, 1e-12);
    // 40 notches down would give 1 / 1.06^40, about 0.1; the zoom is held at 0.2.
    for (int k = 0; k < 40; ++k)
        hit->onWheel(QPointF(), 0, 120, Qt::ControlModifier);
    EXPECT_NEAR(refl.zoom, 0.2, 1e-12);
    refl.zoom = 1;
    pc().layoutSelectBox(2);
    // Box 2 is selected now, so Ctrl + wheel over the reflection isn't meant for it.
    EXPECT_FALSE(find(QStringLiteral("reflobj_0"))->onWheel(QPointF(), 0, -120, Qt::ControlModifier));
    EXPECT_EQ(reflKeys(), QString()) << "another selection hides the handles";
    // The reflection stays remembered while a box is selected and counts as selected again when
    // that box is let go.
    st().selWindow.reset();
    EXPECT_EQ(PcReflHandles::selected(pc()), 0) << "and they come back";

    // The fade grip: a stored fade under the floor draws at 0.02; dragging above the top stops at 0.05.
    refl.fade = 0.01;
    const double rh = 0.3 * H;
    std::optional<PcOverlayItem> grip = find(QStringLiteral("reflfade_0"));
    // Drawn at 0.02 of the reflection's height below its top, although 0.01 is stored; nearer to
    // the edge the grip would lie on the line and be hard to hold.
    EXPECT_NEAR(grip->rect.center().y(), 0.4 * H + 0.02 * rh, 1e-9);
    grip->onDragMove(QPointF(0, 1), QPointF(), Qt::NoModifier);
    // The smallest drag already lifts the value to the lowest one a drag may set, 0.05.
    EXPECT_GE(refl.fade, 0.05);
    grip->onDragMove(QPointF(0, -2 * rh), QPointF(), Qt::NoModifier);
    EXPECT_DOUBLE_EQ(refl.fade, 0.05);

    // Corner pin editing by its badge: the four grips, held to −1 .. 2.
    find(QStringLiteral("reflpin_0"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_TRUE(st().canvas.reflPinEdit);
    std::optional<PcOverlayItem> corner = find(QStringLiteral("reflcorner_0_1"));
    ASSERT_TRUE(corner.has_value());
    // Three widths to the right would be 3 and is held at 2; the same grip ten widths to the left
    // ends at -1. Place 2 of the pin is the x of corner 1.
    corner->onDragMove(QPointF(3 * 0.3 * W, 0), QPointF(), Qt::NoModifier);
    ASSERT_TRUE(refl.pin.has_value());
    EXPECT_DOUBLE_EQ((*refl.pin)[2], 2);
    corner->onDragMove(QPointF(-10 * 0.3 * W, 0), QPointF(), Qt::NoModifier);
    EXPECT_DOUBLE_EQ((*refl.pin)[2], -1);
    {
        // Where the reflection cyan meets white it reads: the "R" on its tag as a letter,
        // the fade grip's and the pin grips' rings and arrow on their white as icons.
        const struct {
            const char* what;
            QString key;
            double ratio;
        } pieces[] = {{"R tag", QStringLiteral("reflr_0"), 4.5},
                      {"fade grip", QStringLiteral("reflfade_0"), 3.0},
                      {"pin grip", QStringLiteral("reflcorner_0_1"), 3.0}};
        // The pieces are painted one by one into an empty image. A letter needs a contrast of 4.5
        // to be read, a mere shape 3.
        for (const auto& piece : pieces) {
            const std::optional<PcOverlayItem> item = find(piece.key);
            ASSERT_TRUE(item.has_value()) << piece.what;
            QImage drawn(item->rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter p(&drawn);
            item->paint(p, QRectF(QPointF(), item->rect.size()));
            p.end();
            // The most cyan opaque pixel stands for the piece's cyan.
            QColor cyan(Qt::white);
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (const QColor c = drawn.pixelColor(x, y);
                        c.alpha() == 255 && c.blue() - c.red() > cyan.blue() - cyan.red())
                        cyan = c;
            EXPECT_GT(cyan.blue(), cyan.red() + 60) << piece.what << ": still cyan";
            EXPECT_GT(cyan.green(), cyan.red() + 40) << piece.what << ": still cyan";
            EXPECT_GE(AppTheme::contrast(cyan, Qt::white), piece.ratio) << piece.what;
        }
    }
    refl.pin = std::vector<double>{0.1, 0.05, 0, 0, -0.05, 0.1, 0, 0};
    refl.fade = 0.6;
    // The preview engine is told with a delay; once a call has arrived it is certain that sending
    // took place, and the program engine's count of 0 means something.
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("setWindowReflection") > 0; }));
    EXPECT_EQ(fake.count("setWindowReflection"), 0) << "not the program scene";

    // As the operator sees it: the selected reflection with its badges, pin grips and fade grip.
    st().editBoxes = true;
    {
        BoxStage stage(pc());
        stage.surface.build();
        saveShot(stage.surface, "reflection_selected.png");
    }

    // Locked: outline, "R" and the lock only; drags and the wheel leave it.
    find(QStringLiteral("refllock_0"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_TRUE(refl.locked);
    EXPECT_FALSE(st().canvas.reflPinEdit) << "locking ends pin editing";
    EXPECT_EQ(reflKeys(), QStringLiteral("reflline_0,reflr_0,refllock_0"));
    EXPECT_EQ(find(QStringLiteral("refllock_0"))->tooltip, QStringLiteral("Unlock"));
    // Fetched again, because the cursor is fixed when the item is built and the old item still
    // shows the movable one.
    hit = find(QStringLiteral("reflobj_0"));
    hit->onDragMove(QPointF(50, 50), QPointF(), Qt::NoModifier);
    hit->onDragMove(QPointF(50, 50), QPointF(), Qt::ControlModifier);
    EXPECT_FALSE(hit->onWheel(QPointF(), 0, -120, Qt::ControlModifier));
    EXPECT_EQ(hit->cursor, Qt::ArrowCursor);
    // Place, pan and zoom are as before the lock. Pan is still at -1 from the Ctrl drag further
    // up.
    EXPECT_NEAR(refl.dx, 0, 1e-12);
    EXPECT_NEAR(refl.panY, -1, 1e-12);
    EXPECT_DOUBLE_EQ(refl.zoom, 1);

    // A hidden reflection has no hit area; the delete badge removes it.
    refl.locked = false;
    // Hidden, it can't be hit on the canvas, but its tools stay while it is selected; otherwise it
    // could no longer be shown again or removed from here.
    refl.hidden = true;
    EXPECT_FALSE(find(QStringLiteral("reflobj_0")).has_value());
    EXPECT_TRUE(find(QStringLiteral("reflline_0")).has_value()) << "selected, it still shows its handles";
    find(QStringLiteral("refldel_0"))->onClick(QPointF(), Qt::NoModifier);
    EXPECT_FALSE(sc.windows[0]->refl.has_value());
    EXPECT_FALSE(PcReflHandles::selected(pc()).has_value());
}

// The panel is a set of fields made for the state at the time, so the test builds it again before
// each use. Values typed in percent or pixels have to arrive as fractions within their limits.
TEST_F(CanvasEditing, TheReflectionPanelClampsTypedValuesResetsThePlaceAndIsInertWhileLocked)
{
    open();
    studio(1);
    settle();
    LiveScene& sc = scene(1);
    canvasReflection(sc);
    PcReflHandles::select(pc(), 0);
    std::unique_ptr<QWidget> panel;
    // Replaces the panel, destroying the one before. Its size and being shown matter, because
    // focus and key presses are needed for typing.
    const auto rebuild = [&] {
        panel.reset(PcReflPanel::build(pc(), nullptr));
        panel->resize(320, 640);
        panel->show();
    };
    // Strength, Fade, Blur, X, Y, Gap, Zoom
    const auto fields = [&] {
        QList<PcNum*> out;
        // The fields carry the same object name and come in the order they were added, so they can
        // be addressed by number.
        for (QWidget* w : panel->findChildren<QWidget*>(QStringLiteral("reflNum")))
            out << dynamic_cast<PcNum*>(w);
        return out;
    };
    // Types into a freshly built panel and ends with Return, which commits the value. Without that
    // it would be committed only when the field is left.
    const auto type = [&](int field, const QString& text) {
        rebuild();
        PcNum* num = fields().at(field);
        num->edit()->setFocus();
        num->edit()->selectAll();
        QTest::keyClicks(num->edit(), text);
        QTest::keyClick(num->edit(), Qt::Key_Return);
    };
    const auto refl = [&]() -> LiveReflection& { return *sc.windows[0]->refl; };
    rebuild();
    ASSERT_EQ(fields().size(), 7);
    EXPECT_TRUE(panel->findChild<QLabel*>(QStringLiteral("reflTarget"))->text().startsWith(QStringLiteral("Source 2 · ")));
    struct Typed {
        int field;
        const char* text;
        double LiveReflection::*key;
        double want;
    };
    // 150 % is held at 1, 3 % of fade rises to the least 0.05, 25 % is 0.25, and a zoom of 10 % is
    // held at 0.2. Each row names the member it expects to change.
    for (const Typed& t : {Typed{0, "150", &LiveReflection::strength, 1}, Typed{1, "3", &LiveReflection::fade, 0.05},
                           Typed{2, "25", &LiveReflection::blur, 0.25}, Typed{6, "10", &LiveReflection::zoom, 0.2}}) {
        const std::size_t steps = st().canvas.undoStack.size();
        type(t.field, QString::fromLatin1(t.text));
        EXPECT_NEAR(refl().*t.key, t.want, 1e-12) << t.text;
        EXPECT_EQ(st().canvas.undoStack.size(), steps + 1) << t.text;
    }
    // Position in output pixels (1280 × 720 here): X 640 puts the left at half the width.
    type(3, QStringLiteral("640"));
    // 640 of 1280 px is half the width. The reflection's own left is at 0.1, so the stored shift
    // is 0.4.
    EXPECT_NEAR(0.1 + refl().dx, 0.5, 1e-9);
    type(5, QStringLiteral("72"));
    // The gap is measured from the box's lower edge: 72 of 720 px is 0.1, and this is directly the
    // vertical shift.
    EXPECT_NEAR(refl().dy, 72.0 / st().outH(), 1e-9);
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("setWindowReflection") >= 6; })) << "each set is sent";

    // "Reset" of the place keeps the look.
    refl().pin = std::vector<double>{0.1, 0, 0, 0, 0, 0, 0, 0};
    rebuild();
    // The panel has more than one "Reset"; the first belongs to the place, so later ones don't
    // replace it in the loop.
    QPushButton* reset = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Reset") && !reset)
            reset = b;
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_DOUBLE_EQ(refl().dx, 0);
    EXPECT_DOUBLE_EQ(refl().dy, 0);
    EXPECT_DOUBLE_EQ(refl().zoom, 1);
    EXPECT_FALSE(refl().pin.has_value());
    // The look typed in at the beginning is still there: the button reaches only shift, zoom and
    // pin.
    EXPECT_DOUBLE_EQ(refl().strength, 1);
    EXPECT_DOUBLE_EQ(refl().fade, 0.05);
    EXPECT_DOUBLE_EQ(refl().blur, 0.25);

    // As the operator sees it.
    refl().fade = 0.6;
    refl().strength = 0.45;
    rebuild();
    saveShot(*panel, "reflection_panel.png");

    // A missing target is named so; locked, the rows below the strip take nothing.
    refl().target = 7;
    refl().locked = true;
    rebuild();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("reflTarget"))->text(), QStringLiteral("Missing"));
    // The body lets mouse events through, which keeps the pointer out. The keyboard isn't stopped
    // by that, so a typed value is tried as well.
    EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("reflPanelBody"))->testAttribute(Qt::WA_TransparentForMouseEvents));
    type(0, QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(refl().strength, 0.45);
    // Nothing selected: an empty panel.
    st().selWindow = 1;
    // With a box selected the reflection isn't, although the scene still has it; the panel is then
    // built without fields.
    rebuild();
    EXPECT_TRUE(fields().isEmpty());
}

// Checks the small building blocks of the property panels by themselves: a label that gives way to
// its number, the strip with the three fit modes and its unknown values, and a link without a
// handler.
TEST(CanvasPanelControls, RowsGiveNumbersTheRoomAndTheFitStripLightsItsMode)
{
    QWidget host;
    host.resize(300, 200);
    auto* column = new QVBoxLayout(&host);
    auto* number = new PcNum;
    QWidget* row = PcBoxControls::row(QStringLiteral("A label far too long to fit"), {number}, &host);
    column->addWidget(row);
    std::vector<int> picked;
    struct Lit {
        int stored;
        int lit;
    };
    std::vector<QWidget*> strips;
    // 3 is a stored mode the strip has no segment for; it lights the last one, so that there is
    // always exactly one lit.
    for (const Lit& l : {Lit{0, 0}, Lit{1, 1}, Lit{2, 2}, Lit{3, 2}}) {
        QWidget* strip = PcBoxControls::seg(l.stored, [&](int m) { picked.push_back(m); }, &host);
        column->addWidget(strip);
        strips.push_back(strip);
        for (int mode = 0; mode < 3; ++mode) {
            auto* part = strip->findChild<QPushButton*>(QStringLiteral("pcBxSeg%1").arg(mode));
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->isChecked(), mode == l.lit) << "stored " << l.stored << ", segment " << mode;
        }
    }
    QWidget* inert = PcBoxControls::link(QStringLiteral("Edit"), {}, &host);
    QWidget* toggle = PcBoxControls::toggle(QStringLiteral("Corner pin"), true, [] {}, &host);
    column->addWidget(PcBoxControls::head(QStringLiteral("Shape"), toggle, &host));
    column->addWidget(inert);
    host.show();
    // A click reports the mode once and doesn't depend on which segment was lit.
    QTest::mouseClick(strips[3]->findChild<QPushButton*>(QStringLiteral("pcBxSeg1")), Qt::LeftButton);
    EXPECT_EQ(picked, (std::vector<int>{1}));
    EXPECT_FALSE(inert->isEnabled()) << "no handler: muted and inert";
    const QLabel* name = row->findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->width(), 78);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    // The label is held at 78 px and shortened with an ellipsis, 4 px follow, and the number gets
    // all the rest; a long label can't push the number out.
    EXPECT_EQ(number->width(), row->width() - 78 - 4) << "the number takes the rest";
    saveShot(host, "panel_controls.png");
}

// The turn handle is moved along a circle about the box's centre. What counts is the angle gone
// through since the drag began, rounded to steps. The rest of the test covers the commands for
// turning, mirroring, adding and deleting.
TEST_F(CanvasEditing, TheRotationHandleSnapsSendsOnlyChangesAndBoxesAddAndDelete)
{
    open();
    studio(1);
    st().editBoxes = true;
    settle();
    BoxStage stage(pc());
    pc().layoutSelectBox(1);
    ASSERT_NE(stage.item(QStringLiteral("boxrot_1")), nullptr);
    // A copy: a step rebuilds the surface's items.
    const auto rot = [&] { return *stage.item(QStringLiteral("boxrot_1")); };
    const PcOverlayItem first = rot();
    const PcOverlayItem* handle = &first;
    ASSERT_NE(stage.item(QStringLiteral("picrot_1")), nullptr);
    EXPECT_NE(stage.item(QStringLiteral("boxtag_0")), nullptr) << "other boxes carry their tag";
    EXPECT_EQ(stage.item(QStringLiteral("boxtag_1")), nullptr);
    const SceneRect r = scene(1).effectiveRects(false)[1];
    const QPointF c((r.x + r.w / 2) * 640, (r.y + r.h / 2) * 360);
    const QPointF start = handle->rect.center();
    // The handle doesn't lie on an axis, so its own angle is the zero from which the turns are
    // measured.
    const double a0 = std::atan2(start.y() - c.y(), start.x() - c.x());
    const double radius = QLineF(c, start).length();
    // A point on the same circle, turned on by the given degrees. Screen y points downwards, so
    // positive degrees run clockwise.
    const auto turnedBy = [&](double deg) {
        const double a = a0 + deg * std::numbers::pi / 180;
        return c + QPointF(std::cos(a), std::sin(a)) * radius;
    };
    previewFake.clear();
    handle->onDragStart(start, Qt::NoModifier);
    // Each step takes the handle anew, as the overlay does when it continues a drag by its key
    // after a rebuild.
    rot().onDragMove({}, turnedBy(43), Qt::NoModifier);
    EXPECT_DOUBLE_EQ(scene(1).windows[1]->boxRotDeg, 45) << "43 snaps to 45";
    rot().onDragMove({}, turnedBy(44), Qt::NoModifier);
    // With Shift only multiples of 45 are allowed, and -22.5, halfway between two of them, becomes
    // -45.
    rot().onDragMove({}, turnedBy(-22.5), Qt::ShiftModifier);
    EXPECT_NEAR(scene(1).windows[1]->boxRotDeg, -45, 1e-9) << "Shift snaps −22.5 to −45";
    settle();
    // Three steps but two different angles: 45, 45 and -45. The second is the same as the first
    // and isn't sent.
    EXPECT_EQ(previewFake.count("setWindowBoxRotation"), 2) << "an unchanged angle sends nothing";
    EXPECT_EQ(fake.count("setWindowBoxRotation"), 0) << "not the program scene";
    const std::size_t undo = st().canvas.undoStack.size();
    rot().onDragEnd(turnedBy(-22.5), Qt::NoModifier);
    EXPECT_EQ(st().canvas.undoStack.size(), undo + 1) << "one drag, one undo step";

    // The quarter turn swaps the box in output pixels about its centre; flips send nothing.
    (*scene(1).customRects)[1] = canvasRect(0.25, 0.25, 0.5, 0.5);
    fake.clear();
    PcBoxHandles::boxTurn90(pc(), 1, 90);
    // The area is 1728 × 972 px: 864 × 486 px becomes 486 × 864. As fractions that is 486 / 1728 =
    // 0.28125 and 864 / 972 = 0.889, which is 0.5 · 1920 / 1080.
    EXPECT_NEAR((*scene(1).customRects)[1].w, 0.28125, 1e-12);
    EXPECT_NEAR((*scene(1).customRects)[1].h, 0.5 * 1920 / 1080, 1e-12);
    EXPECT_DOUBLE_EQ(scene(1).windows[1]->rotationDeg, 90);
    // Mirroring is a flag of the source that travels with the scene, so there is no call of its
    // own to wait for.
    PcBoxHandles::boxFlip(pc(), 1, true);
    EXPECT_TRUE(scene(1).windows[1]->camFlipH);
    settle();
    EXPECT_EQ(fake.count("updateWindowRotation"), 0) << "the program hears a Preview scene's angle only with the scene";

    // Add, delete, and the last box refused with its notice.
    PcBoxHandles::addBox(pc());
    ASSERT_EQ(scene(1).customRects->size(), 4u);
    st().selWindow = 3;
    // The deleted box was the selected one, and with it goes the selection; index 3 would now be
    // past the end.
    PcBoxHandles::deleteBox(pc(), 3);
    EXPECT_EQ(scene(1).customRects->size(), 3u);
    EXPECT_FALSE(st().selWindow.has_value()) << "the selection of the deleted box is dropped";
    // Deleted from the highest index down, so the lower indices still mean the same boxes. The
    // third call meets the last box and is refused.
    PcBoxHandles::deleteBox(pc(), 2);
    PcBoxHandles::deleteBox(pc(), 1);
    PcBoxHandles::deleteBox(pc(), 0);
    EXPECT_EQ(scene(1).customRects->size(), 1u);
    EXPECT_EQ(screen->lastToast(), QStringLiteral("A scene needs at least one box. Add another one first, then remove this."));
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes.size() > 1 && book.landscape.scenes[1].customRects->size() == 1;
    })) << "every add and delete is saved";
}

// Outside studio mode every box has just a grip and a close button and can be moved without being
// selected. The limits differ from the stage: here a box stays entirely inside the usable area.
TEST_F(CanvasEditing, ClassicHandlesMoveFlushGripAndClose)
{
    open();
    st().desk.studioMode = false;
    st().scenes().active = 1;
    st().editIdx = 1;
    st().editBoxes = true;
    // The tools are in the middle list and the bodies to drag in the back one; the front list is
    // for the stage's handles and stays empty.
    PcBoxHandles::Lists lists = PcBoxHandles::build(pc(), 640, 360);
    EXPECT_TRUE(lists.front.empty());
    ASSERT_EQ(lists.middle.size(), 6u) << "a grip and a close button per box";
    // The body moves flush to the usable area's edge; the grip stops at the far edge.
    for (PcOverlayItem& i : lists.back)
        if (i.key == QLatin1String("boxdrag_2")) {
            i.onDragStart({}, Qt::NoModifier);
            i.onDragMove(QPointF(2000, 2000), {}, Qt::NoModifier);
            i.onDragEnd({}, Qt::NoModifier);
        }
    // The box is 0.2 wide and high, so it stops at 1 - 0.2 = 0.8 in both directions.
    EXPECT_NEAR((*scene(1).customRects)[2].x, 0.8, 1e-12);
    EXPECT_NEAR((*scene(1).customRects)[2].y, 0.8, 1e-12);
    // The items were made for the old rectangles; the grip needs a list that knows where the boxes
    // are now.
    lists = PcBoxHandles::build(pc(), 640, 360);
    for (PcOverlayItem& i : lists.middle)
        if (i.key == QLatin1String("boxgrip_0"))
            i.onDragMove(QPointF(2000, -2000), {}, Qt::NoModifier);
    // The grip is pulled right and up at once: the width stops at the area's full size and the
    // height at the minimum of 0.05.
    EXPECT_NEAR((*scene(1).customRects)[0].w, 1.0, 1e-12);
    EXPECT_NEAR((*scene(1).customRects)[0].h, 0.05, 1e-12);
    // On air the close button does nothing.
    st().onAir = true;
    // The button is still built on air, so it is pressed there to see that its handler refuses.
    lists = PcBoxHandles::build(pc(), 640, 360);
    for (PcOverlayItem& i : lists.middle)
        if (i.key == QLatin1String("boxdel_2"))
            i.onClick({}, Qt::NoModifier);
    EXPECT_EQ(scene(1).customRects->size(), 3u);
    st().onAir = false;
    // Built again off air. Three boxes become two, which shows that the same press works when it
    // is allowed.
    lists = PcBoxHandles::build(pc(), 640, 360);
    for (PcOverlayItem& i : lists.middle)
        if (i.key == QLatin1String("boxdel_2"))
            i.onClick({}, Qt::NoModifier);
    EXPECT_EQ(scene(1).customRects->size(), 2u);
}

// The frame has handles like a box, but its rectangle is optional: none means the whole canvas.
// Handles appear only for a selected frame of the scene's own, with no box selected.
TEST_F(CanvasEditing, FrameHandlesMoveResizeLockAndStayOffATemplatesFrame)
{
    open();
    studio(2);
    st().editBoxes = true;
    st().previewOn = true;
    st().desk.frameSelected = true;
    // A selected box would take precedence, so there must be none.
    st().selWindow.reset();
    scene(2).frameRect.reset();
    const auto handles = [&] { return PcFrontLayer::frameHandles(pc(), 800, 450); };
    // Reports the missing key and goes on with an empty item, so the failure names what was looked
    // for.
    const auto find = [](const std::vector<PcOverlayItem>& items, const QString& key) {
        for (const PcOverlayItem& i : items)
            if (i.key == key)
                return i;
        ADD_FAILURE() << key.toStdString();
        return PcOverlayItem();
    };
    std::vector<PcOverlayItem> items = handles();
    ASSERT_EQ(items.size(), 10u) << "move area, lock badge and eight edge handles";
    EXPECT_EQ(items.front().rect, QRectF(0, 0, 800, 450)) << "no rectangle: the whole canvas";
    // 8000 px are ten canvas widths. The frame's right edge stops at 0.03, so with a width of 1
    // its left is at 0.03 - 1 = -0.97. Before this drag there was no rectangle, so it has to be
    // written first.
    find(items, QStringLiteral("frame_move")).onDragMove(QPointF(-8000, 0), {}, Qt::NoModifier);
    ASSERT_TRUE(scene(2).frameRect.has_value()) << "the first move writes it";
    EXPECT_NEAR((*scene(2).frameRect)[0], 0.03 - 1, 1e-12);
    find(handles(), QStringLiteral("frame_move")).onDragMove(QPointF(8000, 0), {}, Qt::NoModifier);
    EXPECT_NEAR((*scene(2).frameRect)[0], 0.97, 1e-12);
    // The left edge past the right stops 5 % short of it.
    scene(2).frameRect = std::vector<double>{0.1, 0.1, 0.8, 0.8};
    // Finds the left edge's handle by its place: 0.1 · 800 = 80 and the middle of the height, (0.1
    // + 0.4) · 450 = 225.
    for (const PcOverlayItem& e : handles())
        if (e.key.startsWith(QLatin1String("frame_edge")) && std::abs(e.rect.center().x() - 80) < 1
            && std::abs(e.rect.center().y() - 225) < 1)
            e.onDragMove(QPointF(2000, 0), {}, Qt::NoModifier);
    // The right edge is at 0.9 and doesn't move. The left one stops 0.05 before it, at 0.85,
    // instead of passing it.
    EXPECT_NEAR((*scene(2).frameRect)[0], 0.85, 1e-12);
    EXPECT_NEAR((*scene(2).frameRect)[2], 0.05, 1e-12);
    // Locked: border and badge only; the badge unlocks, one undo step.
    scene(2).frameLocked = true;
    items = handles();
    ASSERT_EQ(items.size(), 2u);
    // The move area is still painted as a border, but without a handler there is nothing to drag.
    EXPECT_FALSE(items.front().onDragMove) << "a locked frame takes no drag";
    const std::size_t undo = st().canvas.undoStack.size();
    find(items, QStringLiteral("frame_lock")).onClick({}, Qt::NoModifier);
    EXPECT_FALSE(scene(2).frameLocked);
    EXPECT_EQ(st().canvas.undoStack.size(), undo + 1);
    // A template's frame, or a selected box: no handles.
    scene(2).frameSrcPath = QStringLiteral("/templates/news/frame.png");
    // A template's frame is placed by the template, so the operator gets no handles for it.
    EXPECT_TRUE(handles().empty());
    scene(2).frameSrcPath.reset();
    st().selWindow = 0;
    EXPECT_TRUE(handles().empty());
}

// A reflection is given a first place depending on its target, kept within reach on the canvas,
// and sent to the engine. The geometry is checked by direct calls, then the picking with its
// messages.
TEST_F(CanvasEditing, AReflectionIsPlacedOnItsTargetKeptOnTheCanvasAndRemoved)
{
    open();
    studio(1);
    settle();
    // Box 0 (a picture) reflects onto box 1; the effective rectangles decide.
    LiveScene& sc = scene(1);
    sc.customRects = std::vector<SceneRect>{canvasRect(0, 0, 0.2, 0.2), canvasRect(0.5, 0.5, 0.2, 0.2),
                                            canvasRect(0.1, 0.6, 0.3, 0.2)};
    sc.padL = sc.padR = sc.padT = sc.padB = 0;
    sc.windows = {LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4")),
                  LiveSource(LiveSourceType::image, QStringLiteral("/pictures/b.png")),
                  LiveSource(LiveSourceType::image, QStringLiteral("/pictures/c.png"))};
    struct Case {
        const char* what;
        int target;
        double dx, dy;
    };
    // Box 0 ends at y = 0.2, where its reflection begins. On box 1 at (0.5, 0.5) it has to move
    // 0.5 right and 0.3 down. Box 2 already lies partly below it, so only 0.4 down to y = 0.6 is
    // needed. With the frame as target it stays.
    for (const Case c : {Case{"right, no overlap: centred, top on its top", 1, 0.5, 0.3},
                         Case{"overlapping horizontally: only dy", 2, 0, 0.4},
                         Case{"the frame: straight below", -1, 0, 0}}) {
        LiveReflection r;
        r.target = c.target;
        PcReflections::place(sc, false, 0, r);
        EXPECT_NEAR(r.dx, c.dx, 1e-12) << c.what;
        EXPECT_NEAR(r.dy, c.dy, 1e-12) << c.what;
    }
    // A box at the bottom with the frame as target: the reflection's top stops at 0.97.
    LiveReflection low;
    low.target = -1;
    low.dy = 0;
    PcReflections::keepOnCanvas(canvasRect(0.3, 0.8, 0.2, 0.2), low);
    // The box ends at the canvas's lower edge, so its reflection would begin outside. It is lifted
    // by 0.03, so that a strip of it can be seen and grabbed.
    EXPECT_NEAR(0.8 + 0.2 + low.dy, 0.97, 1e-12);

    // The pick: a new target places it and sends it; the same target keeps a dragged one.
    previewFake.clear();
    // The pick sets the target, places the reflection and selects it, so its handles are at hand
    // at once.
    PcReflections::applyPick(pc(), 0, 1);
    ASSERT_TRUE(sc.windows[0]->refl.has_value());
    EXPECT_NEAR(sc.windows[0]->refl->dx, 0.5, 1e-12);
    EXPECT_EQ(st().desk.selectedRefl, 0) << "the pick ends with the reflection selected";
    // Moved by hand in between. Picking the same target again must not throw that work away,
    // whereas a new target would place it afresh.
    sc.windows[0]->refl->dx = 0.1;
    PcReflections::applyPick(pc(), 0, 1);
    EXPECT_NEAR(sc.windows[0]->refl->dx, 0.1, 1e-12) << "same target: kept where it was dragged";
    settle();
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("setWindowReflection") == 2; }));
    // The reflection travels as JSON text. A "?" is returned for anything without such a text, so
    // it can't be confused with the empty text that means "none".
    const auto json = [&] {
        const EncodableValue args = previewFake.lastArgs("setWindowReflection");
        const auto* map = args.getIf<EncodableMap>();
        const auto found = map ? map->find(EncodableValue("json")) : EncodableMap::const_iterator();
        const auto* text = map && found != map->end() ? found->second.getIf<std::string>() : nullptr;
        return text ? *text : std::string("?");
    };
    EXPECT_NE(json().find("\"target\":1"), std::string::npos) << json();
    EXPECT_EQ(fake.count("setWindowReflection"), 0) << "not the program scene";
    PcReflections::applyPick(pc(), 0, PcReflections::kRemove);
    EXPECT_FALSE(sc.windows[0]->refl.has_value());
    EXPECT_EQ(st().desk.selectedRefl, -1);
    // Counted to exactly three: two picks and one removal, each of which is sent.
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("setWindowReflection") == 3; }));
    EXPECT_EQ(json(), "") << "no reflection travels as empty text";

    // Nothing to reflect onto: the notice, no menu.
    sc.windows = {LiveSource(LiveSourceType::video, QStringLiteral("/clips/a.mp4")), std::nullopt, std::nullopt};
    EXPECT_FALSE(PcReflections::hasTarget(sc, 0));
    // No other box has a picture and there is no frame, so a menu would be empty; a message is
    // shown in its place, and no position or parent is needed.
    PcReflections::pick(pc(), 0, QPoint(10, 10), nullptr);
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Add a frame or another video or picture first."));
}

// ---- Boxes fitted to their media: real clips and pictures made here, the real ffprobe ----

namespace {

// The name contains the size and the rotation, so a clip that has been made can be found again by
// computing its path.
QString fitClipPath(const QString& dir, int w, int h, int rotate = 0)
{
    return rotate == 0 ? QStringLiteral("%1/clip_%2x%3.mp4").arg(dir).arg(w).arg(h)
                       : QStringLiteral("%1/clip_%2x%3_r%4.mp4").arg(dir).arg(w).arg(h).arg(rotate);
}

void runFfmpeg(const QStringList& args)
{
    QProcess p;
    // Without standard input the tool can't wait for an answer, it overwrites existing files and
    // prints only errors. That keeps the output clean for the message of the expectation.
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error")} + args);
    EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
}

// The clips of w × h, each a fifth of a second of blue, made in one run of ffmpeg: every
// start of the tool costs more than the few pictures it writes.
void makeFitClips(const QString& dir, const std::vector<QSize>& sizes)
{
    QStringList sources;
    QStringList outputs;
    // Every clip is a source of its own in one filter graph, with a label of its own by which it
    // is mapped to its file. For two sizes the graph contains [c0] and [c1], joined by a
    // semicolon.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QString label = QStringLiteral("[c%1]").arg(i);
        sources << QStringLiteral("color=c=blue:s=%1x%2:d=0.2").arg(sizes[i].width()).arg(sizes[i].height()) + label;
        outputs << QStringLiteral("-map") << label << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                << fitClipPath(dir, sizes[i].width(), sizes[i].height());
    }
    runFfmpeg(QStringList{QStringLiteral("-filter_complex"), sources.join(QLatin1Char(';'))} + outputs);
}

// Stream copies of the w × h clip, one per display rotation, from one run of ffmpeg.
void makeTurnedFitClips(const QString& dir, int w, int h, const std::vector<int>& rotations)
{
    // The picture data are only copied and each output gets another rotation tag, so nothing is
    // encoded again. The upright clip must exist already.
    QStringList args{QStringLiteral("-i"), fitClipPath(dir, w, h)};
    for (int rotate : rotations)
        args << QStringLiteral("-map") << QStringLiteral("0") << QStringLiteral("-c") << QStringLiteral("copy")
             << QStringLiteral("-metadata:s:v:0") << QStringLiteral("rotate=%1").arg(rotate) << fitClipPath(dir, w, h, rotate);
    runFfmpeg(args);
}

// A clip of w × h; with `rotate` stream-copied again with that display rotation. One made
// before in the same folder is the same file: it is used again rather than made again.
QString fitClip(const QString& dir, int w, int h, int rotate = 0)
{
    // The upright clip is made first if it is missing, since the rotated one is copied from it.
    if (!QFileInfo::exists(fitClipPath(dir, w, h)))
        makeFitClips(dir, {QSize(w, h)});
    if (rotate != 0 && !QFileInfo::exists(fitClipPath(dir, w, h, rotate)))
        makeTurnedFitClips(dir, w, h, {rotate});
    return fitClipPath(dir, w, h, rotate);
}

// A picture of w × h, one colour, kept for later calls; written with quick compression,
// which a one-colour picture needs no more than.
QString fitPicture(const QString& dir, int w, int h)
{
    // The size in the name makes each picture unique; one that exists is used again.
    const QString path = QStringLiteral("%1/pic_%2x%3.png").arg(dir).arg(w).arg(h);
    if (QFileInfo::exists(path))
        return path;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QImageWriter writer(path, "png");
    writer.setCompression(1);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

// A w × h JPEG stored sideways: an APP1 segment right after the start marker whose one
// IFD entry sets the orientation tag to 6 (turn 90° to show it upright).
QString fitTurnedJpeg(const QString& dir, int w, int h)
{
    // Written by hand, because the orientation tag isn't something the image writer is asked for
    // here. The size in the name is that of the stored, still sideways picture.
    const QString path = QStringLiteral("%1/turned_%2x%3.jpg").arg(dir).arg(w).arg(h);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    static const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A,
                                         0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00,
                                         0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    static_assert(sizeof(app1) == 36);
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof(app1));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
    return path;
}

} // namespace

// Measures real files and compares the resulting boxes. The second part is about time: the
// measuring takes a while, and when it ends the scene or the source may have changed, in which
// case the result is dropped.
TEST_F(CanvasEditing, ABoxFitsItsMediaOnlyWhileTheSameSceneHoldsTheSameSource)
{
    open();
    studio(1);
    st().outputQuality = 1080;   // the figures below are of a 1920 × 1080 output
    const QString dir = home.path("");
    // All clips are made in one run before the table is set up; the calls to fitClip() there then
    // only find the files.
    makeFitClips(dir, {QSize(1280, 720), QSize(320, 240), QSize(320, 180), QSize(180, 320), QSize(640, 480)});
    makeTurnedFitClips(dir, 320, 180, {90, 270});
    // Puts the same starting box down each time, so the result depends on the source alone, and
    // waits until the measuring has ended.
    const auto fitWith = [&](LiveSource source) {
        (*scene(1).customRects)[2] = canvasRect(0.3, 0.3, 0.34, 0.34);
        scene(1).windows[2] = std::move(source);
        run(pc().boxFit().fitBoxToSource(2));
        const SceneRect r = (*scene(1).customRects)[2];
        return std::pair(r.w, r.h);
    };
    struct Case {
        const char* what;
        LiveSource source;
        double w, h;
    };
    // The box takes the picture's size on a 1920 × 1080 output, but at most 0.4 either way: 400 /
    // 1920 = 0.208. 4000 × 3000 is held by its height, 0.4 · 1080 = 432 px, so it is 576 px or 0.3
    // wide. The smallest side is 0.05.
    const Case cases[] = {
        {"1280 × 720 clip", LiveSource(LiveSourceType::video, fitClip(dir, 1280, 720)), 0.4, 0.4},
        {"400 × 300 picture", LiveSource(LiveSourceType::image, fitPicture(dir, 400, 300)), 400.0 / 1920, 300.0 / 1080},
        {"40 × 30 picture", LiveSource(LiveSourceType::image, fitPicture(dir, 40, 30)), 0.05, 0.05},
        {"4000 × 3000 picture", LiveSource(LiveSourceType::image, fitPicture(dir, 4000, 3000)), 0.3, 0.4},
        {"320 × 240 clip: not enlarged", LiveSource(LiveSourceType::video, fitClip(dir, 320, 240)), 320.0 / 1920,
         240.0 / 1080},
        {"a 400 × 300 JPEG tagged sideways: tall", LiveSource(LiveSourceType::image, fitTurnedJpeg(dir, 400, 300)),
         300.0 / 1920, 400.0 / 1080},
        {"rotate 90: tall", LiveSource(LiveSourceType::video, fitClip(dir, 320, 180, 90)), 0, 0},
        {"camera: 16:9", LiveSource(LiveSourceType::camera), 0.4, 0.4},
        {"a missing picture: 16:9", LiveSource(LiveSourceType::image, dir + QStringLiteral("/gone.png")), 0.4, 0.4},
    };
    for (const Case& c : cases) {
        const auto [w, h] = fitWith(c.source);
        // For the turned clip only the direction is checked, so the zeros in its row aren't used.
        if (std::string(c.what).rfind("rotate", 0) == 0) {
            EXPECT_GT(h, w) << c.what;
            continue;
        }
        EXPECT_NEAR(w, c.w, 1e-3) << c.what;
        EXPECT_NEAR(h, c.h, 1e-3) << c.what;
    }
    fitWith(LiveSource(LiveSourceType::image, fitPicture(dir, 4000, 3000)));
    // The box is placed in the middle of the area, whatever its place was before: (1 - 0.3) / 2 =
    // 0.35 and (1 - 0.4) / 2 = 0.3.
    EXPECT_NEAR((*scene(1).customRects)[2].x, 0.35, 1e-9);
    EXPECT_NEAR((*scene(1).customRects)[2].y, 0.3, 1e-9);
    const auto [w270, h270] = fitWith(LiveSource(LiveSourceType::video, fitClip(dir, 320, 180, 270)));
    EXPECT_GT(h270, w270) << "rotate 270: tall";
    EXPECT_NEAR((*scene(1).customRects)[2].x, (1 - w270) / 2, 1e-12) << "centred";

    // Ten 16:9 clips and two 9:16 clips: the playlist's shape is 1.78.
    LiveSource playlist(LiveSourceType::video);
    QStringList clips;
    // The same clip ten times against two upright ones: the shape most clips have decides, rounded
    // to two digits. 0.4 · (16 / 9) / 1.78 = 0.3995, which is why the height isn't quite 0.4.
    for (int i = 0; i < 10; ++i)
        clips << fitClip(dir, 1280, 720);
    clips << fitClip(dir, 180, 320) << fitClip(dir, 180, 320);
    playlist.addClips(clips);
    const auto [pw, ph] = fitWith(playlist);
    EXPECT_NEAR(pw, 0.4, 1e-9);
    EXPECT_NEAR(ph, 0.3995, 1e-4);

    // A Preview switch while the probe runs: no scene changes.
    (*scene(1).customRects)[2] = canvasRect(0.3, 0.3, 0.34, 0.34);
    scene(1).windows[2] = LiveSource(LiveSourceType::video, fitClip(dir, 640, 480));
    // The number of finished fits is the only sign that a dropped result has been dealt with, for
    // nothing else changes.
    const int done = pc().boxFit().fitsDone();
    auto fitting = pc().boxFit().fitBoxToSource(2);
    // The measuring was begun for box 2 of scene 1. The Preview now moves to scene 0, which has
    // another layout and must not be given the box either.
    st().editIdx = 0;
    pc().undoScope();
    ASSERT_TRUE(waitUntil([&] { return pc().boxFit().fitsDone() == done + 1; }));
    EXPECT_EQ((*scene(1).customRects)[2], canvasRect(0.3, 0.3, 0.34, 0.34));
    EXPECT_EQ(scene(0).customRects, presetScene().customRects);
    // The same scene with another source put in meanwhile: nothing either.
    studio(1);
    // This time the scene stays and the source changes. The result belongs to a file that is no
    // longer in the box, so the rectangle is left alone.
    auto again = pc().boxFit().fitBoxToSource(2);
    scene(1).windows[2] = LiveSource(LiveSourceType::camera);
    ASSERT_TRUE(waitUntil([&] { return pc().boxFit().fitsDone() == done + 2; }));
    EXPECT_EQ((*scene(1).customRects)[2], canvasRect(0.3, 0.3, 0.34, 0.34));

    // Names a tool could read as options, URLs and relative paths are never probed.
    for (const QString& path : {QStringLiteral("-x.mp4"), QStringLiteral("http://example.invalid/a.mp4"),
                                QStringLiteral("file:/tmp/a.mp4"), QStringLiteral("clips/a.mp4"), home.path("")}) {
        // The path is judged by its form alone. The task being ready at once shows that no process
        // was started for it, not even one that failed.
        EXPECT_FALSE(PcBoxFit::measurablePath(path)) << path.toStdString();
        auto probe = PcBoxFit::videoSize(path);
        EXPECT_TRUE(probe.isReady()) << "answered before any process could start: " << path.toStdString();
    }
}

// Replacing a source keeps the framing the operator gave to the box. What the new source can't do
// is left out: a picture or a playlist gets no key, and a picture no reflection either.
TEST(BoxCarry, ANewSourceTakesTheLookOfTheOneItReplaces)
{
    LiveSource camera(LiveSourceType::camera);
    camera.cropL = 0.1;
    camera.scale = 1.4;
    camera.offX = 0.2;
    camera.srcFit = 1;
    camera.setChromaFull(true, 0xFF00FF00);
    camera.refl = LiveReflection();
    LiveSource video(LiveSourceType::video, QStringLiteral("/clips/a.mp4"));
    // The old source is passed as a pointer, the new one by reference, since it is the one being
    // filled in.
    PcBoxFit::carrySourceSettings(&camera, video);
    EXPECT_EQ(video.cropL, 0.1);
    EXPECT_EQ(video.scale, 1.4);
    EXPECT_EQ(video.offX, 0.2);
    EXPECT_EQ(video.srcFit, 1);
    EXPECT_TRUE(video.chromaOn()) << "a single clip keys";
    EXPECT_TRUE(video.refl.has_value());
    LiveSource picture(LiveSourceType::image, QStringLiteral("/pictures/b.png"));
    // Carried on from the video, so the crop is handed over a second time, while the key and the
    // reflection end here.
    PcBoxFit::carrySourceSettings(&video, picture);
    EXPECT_EQ(picture.cropL, 0.1);
    EXPECT_FALSE(picture.chromaOn()) << "a picture takes no key";
    EXPECT_FALSE(picture.refl.has_value()) << "nor a reflection";
    LiveSource playlist(LiveSourceType::video);
    playlist.addClips({QStringLiteral("/a.mp4"), QStringLiteral("/b.mp4")});
    EXPECT_FALSE(PcBoxFit::canChroma(playlist));
    EXPECT_TRUE(PcBoxFit::canChroma(LiveSource(LiveSourceType::decklink)));
}

// ---- Real pointer input on an X server (the xcb platform, xdotool for the wheel and
// the middle button): the work area with its stage surface as the desk places them ----


TEST_F(CanvasOnXvfb, DraggingATextSnapsWithGuidesAndSurvivesARebuild)
{
    open();
    // t2 on the custom scene: a free text the drag carries to the canvas's middle.
    scene(1).texts[1] = canvasText(QStringLiteral("t2"), 0.1, 0.1, 0.2, 0.1);
    PcWorkArea& a = showStage(1);
    st().desk.snapOn = true;
    // The text starts at 0.1 and is 0.2 wide and 0.1 high, so this is its centre, and the
    // pointer's way is that of the text's centre.
    const QPoint start = onCanvas(0.2, 0.15);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
    // Steps towards the centre line: the text's middle meets the canvas's middle at x = 0.5.
    const QPoint target = onCanvas(0.5 + 0.003, 0.5);
    // Ten steps, each computed from the start, so that rounding to whole pixels doesn't add up.
    for (int i = 1; i <= 10; ++i) {
        const QPoint at = start + (target - start) * i / 10;
        QTest::mouseMove(window(), at);
        if (i == 5) {
            // A rebuild in the middle of the drag: the drag goes on by its key.
            pc().rebuild();
            settle();
        }
    }
    // The button is still held here. Guides are shown only during the drag, so they have to be
    // looked at before the release.
    ASSERT_TRUE(waitUntil([&] { return !st().canvas.guideXs.empty(); })) << "a guide while the centre is caught";
    EXPECT_EQ(st().selText, 1) << "dragging selects the text";
    EXPECT_NEAR(scene(1).texts[1].x + scene(1).texts[1].boxW / 2, 0.5, 1e-9) << "snapped to the centre";
    settle();
    shot("text_drag_snapping.png");
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, target);
    ASSERT_TRUE(waitUntil([&] { return st().canvas.guideXs.empty() && st().canvas.guideYs.empty(); }))
        << "no guide after the release";
    // The stored position is compared with the one in memory, for it depends on the snap.
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes.size() > 1 && std::abs(book.landscape.scenes[1].texts[1].x - scene(1).texts[1].x) < 1e-9;
    })) << "saved at the drag's end";
    Q_UNUSED(a);
}

// Three drags on one box, each leaving one undo step, and then three undos that must lead back
// through the same states in reverse. The rectangles are kept after each drag to compare with.
TEST_F(CanvasOnXvfb, ABoxMovesAcrossAGuideResizesByItsCornerTurnsByItsHandleAndEachStepUndoes)
{
    open();
    showStage(1);
    st().desk.snapOn = true;
    const auto rect = [&] { return (*scene(1).customRects)[1]; };
    // A point of the surface (its pixels) in the work area's pixels.
    const auto onSurface = [&](QPointF px) { return (area->canvasRect().topLeft() + px).toPoint(); };
    // Boxes are computed in px of the canvas, while the events go to the window, in which the
    // canvas doesn't begin at the corner.
    const auto boxPx = [&] {
        const SceneRect r = scene(1).effectiveRects(false)[1];
        const QSizeF s = area->canvasRect().size();
        return QRectF(r.x * s.width(), r.y * s.height(), r.w * s.width(), r.h * s.height());
    };
    // Presses and moves but doesn't release, so the state during the drag can be checked and
    // captured first.
    const auto dragPath = [&](const std::vector<QPointF>& path) {
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, onSurface(path.front()));
        for (std::size_t i = 1; i < path.size(); ++i)
            QTest::mouseMove(window(), onSurface(path[i]));
    };
    const auto release = [&](QPointF at) { QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, onSurface(at)); };
    const auto line = [](QPointF from, QPointF to, int steps) {
        std::vector<QPointF> out;
        for (int i = 0; i <= steps; ++i)
            out.push_back(from + (to - from) * i / steps);
        return out;
    };

    // Move: the box's centre carried onto the canvas's middle line is caught there.
    const SceneRect start = rect();
    const QPointF from = boxPx().center();
    const double canvasW = area->canvasRect().width();
    // 2 px beside the middle line: within the snap's reach, but not on it.
    const QPointF to(canvasW / 2 + 2, from.y() + 30);
    dragPath(line(from, to, 12));
    ASSERT_TRUE(waitUntil([&] { return !st().canvas.guideXs.empty(); })) << "a guide while the centre is caught";
    EXPECT_NEAR(scene(1).effectiveRects(false)[1].x + scene(1).effectiveRects(false)[1].w / 2, 0.5, 1e-9);
    EXPECT_EQ(st().selWindow, 1);
    settle();
    shot("box_move_guide.png");
    release(to);
    const std::size_t afterMove = st().canvas.undoStack.size();
    // The step is stored and the guides vanish shortly after the release; the message shows what
    // was still missing if they don't.
    ASSERT_TRUE(waitUntil([&] { return st().canvas.undoStack.size() >= 1 && st().canvas.guideXs.empty(); }))
        << st().canvas.undoStack.size() << " " << st().canvas.guideXs.size() << " " << st().canvas.moveBox.has_value();
    const SceneRect moved = rect();

    // Corner: the lower right corner with the box's 16:9 pixel shape kept.
    const QSizeF areaPx(area->canvasRect().width() * 0.9, area->canvasRect().height() * 0.9);
    // The ratio is taken from the box as it is now, in pixels of the area inside the pads, and has
    // to be the same after the corner was pulled.
    const double aspect = rect().w * areaPx.width() / (rect().h * areaPx.height());
    const QPointF corner = boxPx().bottomRight();
    dragPath(line(corner, corner + QPointF(60, 12), 6));
    release(corner + QPointF(60, 12));
    // Pointer positions are whole pixels, so the width may differ by about one; the ratio below is
    // computed by the program and has to be exact.
    EXPECT_NEAR(rect().w * areaPx.width(), moved.w * areaPx.width() + 60, 1.5);
    EXPECT_NEAR(rect().w * areaPx.width() / (rect().h * areaPx.height()), aspect, 1e-9);
    settle();
    const SceneRect resized = rect();

    // Rotation: the box handle carried 45° round the box centre.
    const QRectF box = boxPx();
    // The handle lies diagonally outside the lower right corner: 4 px away, and 10 px further to
    // its centre.
    const QPointF handle(box.right() + 4 + 10, box.bottom() + 4 + 10);
    const QPointF c = box.center();
    const double a0 = std::atan2(handle.y() - c.y(), handle.x() - c.x());
    const double radius = QLineF(c, handle).length();
    std::vector<QPointF> arc;
    for (int i = 0; i <= 9; ++i) {
        // The arc ends at 44°, and the box must be at 45: the last degree comes from the snap.
        const double a = a0 + (44.0 * i / 9) * std::numbers::pi / 180;
        arc.push_back(c + QPointF(std::cos(a), std::sin(a)) * radius);
    }
    dragPath(arc);
    ASSERT_TRUE(waitUntil([&] { return scene(1).windows[1]->boxRotDeg == 45; })) << "turned and snapped to 45";
    settle();
    shot("box_rotated_45.png");
    release(arc.back());
    settle();

    // Each step undoes on its own.
    pc().layoutUndo();
    EXPECT_DOUBLE_EQ(scene(1).windows[1]->boxRotDeg, 0);
    EXPECT_EQ(rect(), resized);
    pc().layoutUndo();
    EXPECT_EQ(rect(), moved);
    pc().layoutUndo();
    EXPECT_EQ(rect(), start);
    Q_UNUSED(afterMove);
}

// Two separate matters of the frontmost layer: dragging a frame by its whole area, and the handles
// of a box at the edge, which must not be cut off where the canvas ends.
TEST_F(CanvasOnXvfb, TheFrameDragsByItsAreaAndTheBoxToolsShowBeyondTheCanvasAt300)
{
    open();
    showStage(2);
    st().desk.frameSelected = true;
    st().selWindow.reset();
    // The selection was set directly, so the items with the frame's handles have to be built
    // before the pointer can find them.
    pc().rebuild();
    settle();
    const auto at = [&](double fx, double fy) { return onCanvas(fx, fy); };
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at(0.5, 0.5));
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(window(), at(0.5 + 0.1 * i / 8, 0.5));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at(0.6, 0.5));
    // The frame began at 0.1 and the pointer went a tenth of the canvas to the right. The
    // tolerance is for whole pixels.
    EXPECT_TRUE(waitUntil([&] { return std::abs((*scene(2).frameRect)[0] - 0.2) < 0.01; })) << "moved by a tenth";
    ASSERT_TRUE(waitUntil([&] { return !st().canvas.undoStack.empty(); }));
    settle();
    shot("frame_handles.png");
    pc().layoutUndo();
    EXPECT_NEAR((*scene(2).frameRect)[0], 0.1, 1e-12) << "undone";

    // At 300 % the selected box's handles at the canvas's edge lie in the front layer,
    // drawn whole over the checkerboard outside the canvas.
    studio(1);
    showStage(1);
    (*scene(1).customRects)[1] = canvasRect(0.6, 0.5, 0.4, 0.5);
    pc().layoutSelectBox(1);
    // Zoomed about a point near the lower edge, so that edge stays in view at 300 %; the pan then
    // brings the space beyond it into the area as well.
    pc().zoomTo(3.0, QPointF(onCanvas(0.95, 1.0)));
    pc().panBy(QPointF(-250, -150));
    settle();
    area->build();
    settle();
    bool outside = false;
    // A handle counts as outside when its rectangle isn't wholly within the canvas. It is in the
    // list of the work area's own overlay, which isn't clipped by the canvas.
    for (const PcOverlayItem& item : area->overlay()->items())
        if (item.key.startsWith(QLatin1String("boxedge_1")) && !area->canvasRect().contains(item.rect))
            outside = true;
    EXPECT_TRUE(outside) << "the lower edge's handles reach beyond the canvas, drawn whole";
    shot("box_tools_300.png");
}

// A click during a pick has to get past the frame's own handles, which cover the same area, and
// ask the engine for the colour at that point. The hooks are the real ones here.
TEST_F(CanvasOnXvfb, AClickOnTheStageWhilePickingTheKeyAsksThePreviewsPicture)
{
    open();
    showStage(2);
    // The frame gets its composite with the key switched on, so that the pick has something to
    // write into.
    scene(2).frameStudio = SceneFrameOverlay::newComposite(*scene(2).framePath, false, 0, true).toJson();
    // The frame selected, as its section (and so its Pick chip) shows only then: its
    // handles cover the whole canvas.
    st().desk.frameSelected = true;
    st().selWindow.reset();
    pc().overlay().framePickOn();
    settle();
    ASSERT_TRUE(st().canvas.keyPickMode);
    // An opaque colour unlike the default green, so the value in the frame can only have come from
    // this answer.
    previewFake.script("pickColor", {testsupport::FakeLiveChannel::Answer::of(int64_t(0xFF2040E0))});
    const auto frameBefore = scene(2).frameRect;
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, onCanvas(0.25, 0.75));
    ASSERT_TRUE(waitUntil([&] { return !st().canvas.keyPickMode; })) << "the click ends the pick";
    const EncodableValue asked = previewFake.lastArgs("pickColor");
    const auto* args = asked.getIf<EncodableMap>();
    ASSERT_NE(args, nullptr) << "the preview's picture was asked for the colour";
    // The engine is asked in fractions of the picture, and the click was at a quarter and three
    // quarters. A hundredth allows for whole pixels.
    EXPECT_NEAR(*args->at(EncodableValue("x")).getIf<double>(), 0.25, 0.01);
    EXPECT_NEAR(*args->at(EncodableValue("y")).getIf<double>(), 0.75, 0.01);
    const StudioData d = *SceneFrameData::read(scene(2));
    EXPECT_TRUE(d.chroma.enabled);
    EXPECT_EQ(d.chroma.color, 0xFF2040E0u);
    // The click was also over boxes and the frame; both checks here show that it was used for the
    // pick alone.
    EXPECT_EQ(st().selWindow, std::nullopt) << "the click selects no box";
    EXPECT_EQ(scene(2).frameRect, frameBefore) << "the frame does not move";
}

// Two ways of panning with real input. The first uses the catcher which Ctrl puts over the canvas;
// in the second the press must fall through the stage surface to the work area.
TEST_F(CanvasOnXvfb, CtrlHeldPansAndTheMiddleButtonPans)
{
    open();
    showStage(1);
    // Ctrl held with nothing selected: the hand catcher covers the canvas and a drag pans.
    st().selText.reset();
    st().selWindow.reset();
    st().canvas.ctrlHeld = true;
    // ctrlHeld was set without a key event, so the catcher appears only with this build.
    area->build();
    settle();
    const double panX = st().canvas.panX;
    const QPoint from = onCanvas(0.5, 0.5);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(window(), from + QPoint(10 * i, 0));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
    // Four steps of 10 px. The result is waited for, because events from the window system arrive
    // later than the call that caused them.
    EXPECT_TRUE(waitUntil([&] { return std::abs(st().canvas.panX - (panX + 40)) < 0.5; })) << st().canvas.panX;
    st().canvas.ctrlHeld = false;
    area->build();
    settle();

    // The middle button over the stage surface reaches the work area below it.
    const double panY = st().canvas.panY;
    const QPoint at = onCanvas(0.4, 0.4);
    // One call moves and presses in that order, so the button can't go down at the old place.
    xdotool(moveTo(at) << QStringLiteral("mousedown") << QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return st().canvas.middlePanning; }));
    xdotool(moveTo(at + QPoint(0, 10)));
    xdotool(moveTo(at + QPoint(0, 30)));
    // Released without moving again; the view keeps the 30 px it was moved by.
    xdotool(QStringList{QStringLiteral("mouseup"), QStringLiteral("2")});
    EXPECT_TRUE(waitUntil([&] { return !st().canvas.middlePanning; }));
    EXPECT_NEAR(st().canvas.panY, panY + 30, 0.5);
}

// Repeats with a real pointer what other tests do by calling handlers, to show that each of these
// items can be hit on the stage and isn't covered by another. Each part cleans up its mode before
// the next begins.
TEST_F(CanvasOnXvfb, CropAnEdgePullAPinnedCornerDragAReflectionAndItsFadeAndCtrlDragAPicture)
{
    open();
    LiveScene& sc = scene(1);
    sc.windows[0]->refl = LiveReflection();
    sc.windows[0]->refl->target = 1;
    sc.windows[0]->refl->dy = 0.02;
    showStage(1);
    const auto itemAt = [&](const QString& key) { return overlayItemAt(key); };
    // Five movements between press and release, as a single jump might not count as a drag. Ctrl
    // is held around the whole gesture and released last.
    const auto xdrag = [&](QPoint from, QPoint by, bool ctrl) {
        if (ctrl)
            xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
        xdotool(moveTo(from) << QStringLiteral("mousedown") << QStringLiteral("1"));
        for (int k = 1; k <= 5; ++k)
            xdotool(moveTo(from + by * k / 5));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (ctrl)
            xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    };
    LiveSource& video = *sc.windows[1];

    // Crop: the left edge of the green frame pulled right.
    pc().layoutSelectBox(1);
    // Sets crop mode directly; the grip is then looked up by its key, and its place comes from a
    // fresh build.
    PcCrop::setCropWin(pc(), 1);
    std::optional<QPoint> edge = itemAt(QStringLiteral("cropgrab_1_0"));
    ASSERT_TRUE(edge.has_value());
    xdrag(*edge, QPoint(30, 0), false);
    // Only a lower limit: how much 30 px are depends on the size at which the canvas is shown.
    EXPECT_TRUE(waitUntil([&] { return video.cropL > 0.05; })) << video.cropL;
    settle();
    shot("crop_edge_pulled.png");
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[1].windows[1]->cropL > 0.05; })) << "saved at the end";
    PcCrop::setCropWin(pc(), std::nullopt);

    // A pinned corner of a box turned by 90°: pulled down, it moves along the box's own x.
    video.boxRotDeg = 90;
    st().canvas.pinEditBox = 1;
    std::optional<QPoint> corner = itemAt(QStringLiteral("pincorner_1_0"));
    ASSERT_TRUE(corner.has_value());
    xdrag(*corner, QPoint(0, 20), false);
    EXPECT_TRUE(waitUntil([&] { return video.pin && std::abs((*video.pin)[0]) > 0.02; }));
    // With the box turned by 90°, down on the screen is along its own x axis. A y other than zero
    // would mean that the movement wasn't turned back.
    EXPECT_NEAR((*video.pin)[1], 0, 1e-6) << "not its y";
    settle();
    shot("pin_corner_pulled.png");
    // Mode, turn and pin are all taken back, so the reflection and the picture below start from a
    // plain box.
    st().canvas.pinEditBox.reset();
    video.boxRotDeg = 0;
    video.pin.reset();

    // The reflection dragged (selecting it), then its fade grip pulled down.
    std::optional<QPoint> refl = itemAt(QStringLiteral("reflobj_0"));
    ASSERT_TRUE(refl.has_value());
    const double dx = sc.windows[0]->refl->dx;
    // The reflection isn't selected yet; this one drag has to select it and move it.
    xdrag(*refl, QPoint(40, 0), false);
    EXPECT_TRUE(waitUntil([&] { return sc.windows[0]->refl->dx > dx + 0.02; }));
    EXPECT_EQ(PcReflHandles::selected(pc()), 0);
    const double fade = sc.windows[0]->refl->fade;
    // The fade grip exists only for the selected reflection, so finding it depends on the drag
    // before.
    std::optional<QPoint> grip = itemAt(QStringLiteral("reflfade_0"));
    ASSERT_TRUE(grip.has_value());
    xdrag(*grip, QPoint(0, 15), false);
    EXPECT_TRUE(waitUntil([&] { return sc.windows[0]->refl->fade > fade + 0.05; }));
    settle();
    shot("reflection_dragged.png");

    // Ctrl + drag on the selected box moves its picture, not the box.
    pc().layoutSelectBox(1);
    const SceneRect box = (*sc.customRects)[1];
    // The stored rectangle converted to the canvas by hand: 0.9 for the area, 0.05 and 0.1 for the
    // pads at the left and the top, plus half the box.
    const QPoint inside = onCanvas(box.x * 0.9 + 0.05 + box.w * 0.9 / 2, box.y * 0.9 + 0.1 + box.h * 0.9 / 2);
    xdrag(inside, QPoint(30, 0), true);
    EXPECT_TRUE(waitUntil([&] { return video.offX > 0.01; })) << video.offX;
    // A picture drag and a box drag begin in the same way, so the box's place is compared to show
    // that just one of them took place.
    EXPECT_NEAR((*sc.customRects)[1].x, box.x, 1e-9) << "the box stays";
}

// A preset's boxes can be selected like any other without the scene becoming "custom". That
// happens with the first real change and must keep the untouched box exactly where the preset had
// it.
TEST_F(CanvasOnXvfb, ABoxOfAPresetLayoutIsSelectedWithItsToolsAndItsFirstPullFreesTheLayout)
{
    open();
    // The rectangles as the layout defines them, taken before anything is touched, to compare with
    // after the conversion.
    const std::vector<SceneRect> preset = layoutRects(scene(0).layout, false);
    showStage(0);
    const auto itemAt = [&](const QString& key) { return overlayItemAt(key); };
    const SceneRect first = scene(0).effectiveRects(false)[0];
    xdotool(moveTo(onCanvas(first.x + first.w / 2, first.y + first.h / 2)) << QStringLiteral("click")
                                                                           << QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return st().selWindow == 0; }));
    settle();
    shot("preset_box_selected.png");
    EXPECT_TRUE(itemAt(QStringLiteral("boxoutline_0")).has_value()) << "the outline of the selected box";
    EXPECT_TRUE(itemAt(QStringLiteral("boxrot_0")).has_value()) << "its turn handle";
    const std::optional<QPoint> edge = itemAt(QStringLiteral("boxedge_0_edge4"));
    ASSERT_TRUE(edge.has_value()) << "its right edge handle";
    // The selection alone must not convert the layout, or every click would leave an undo step and
    // a changed book.
    EXPECT_FALSE(scene(0).customRects.has_value()) << "a click edits nothing";

    // The right edge pulled in: the layout becomes the scene's own rectangles, the other box
    // kept where the preset put it, and the book saved so.
    xdotool(moveTo(*edge) << QStringLiteral("mousedown") << QStringLiteral("1"));
    for (int k = 1; k <= 5; ++k)
        xdotool(moveTo(*edge - QPoint(8 * k, 0)));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return scene(0).customRects.has_value(); }));
    EXPECT_TRUE(scene(0).boxesEditable);
    const SceneRect pulled = (*scene(0).customRects)[0];
    // The edge was pulled in by 40 px. On a canvas at most 800 px wide that is at least 0.05 of
    // its width, comfortably more than the 0.03 asked for.
    EXPECT_LT(pulled.w, preset[0].w - 0.03);
    EXPECT_DOUBLE_EQ(pulled.x, preset[0].x);
    EXPECT_EQ((*scene(0).customRects)[1], preset[1]);
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes[0].customRects && (*book.landscape.scenes[0].customRects)[0].w == pulled.w;
    })) << "saved at the pull's end";
    settle();
    shot("preset_box_pulled.png");

    // Undo gives the preset layout back.
    pc().layoutUndo();
    // The undo restores the absence of rectangles and not just their old values, so the scene
    // follows its layout again.
    EXPECT_FALSE(scene(0).customRects.has_value());
}

// The move area of a selected frame covers the canvas, so the pointer's first press always lands
// on it. A drag moves the frame; a press without movement is passed on to what lies below.
TEST_F(CanvasOnXvfb, TheSelectedFramesAreaMovesTheFrameAndLetsAClickReachTheBoxBelow)
{
    open();
    scene(1).framePath = QStringLiteral("/frames/studio.png");
    showStage(1);
    st().desk.frameSelected = true;
    pc().rebuild();
    settle();
    // Builds before looking, since the list would otherwise be that of the last repaint.
    const auto hasItem = [&](const QString& key) {
        area->build();
        const std::vector<PcOverlayItem>& items = area->overlay()->items();
        return std::any_of(items.begin(), items.end(), [&](const PcOverlayItem& i) { return i.key == key; });
    };
    ASSERT_TRUE(hasItem(QStringLiteral("frame_move")));
    // A drag on the frame's area moves the frame.
    const QPoint from = onCanvas(0.15, 0.35);
    xdotool(moveTo(from) << QStringLiteral("mousedown") << QStringLiteral("1"));
    for (int k = 1; k <= 5; ++k)
        xdotool(moveTo(from + QPoint(6 * k, 0)));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    // Five steps of 6 px to the right. The frame began as the whole canvas without a rectangle, so
    // one is written during this drag.
    ASSERT_TRUE(waitUntil([&] { return scene(1).frameRect && (*scene(1).frameRect)[0] > 0.02; }));
    EXPECT_FALSE(st().selWindow.has_value());
    // A click there picks the box under it, and the frame's handles give way.
    xdotool(moveTo(from) << QStringLiteral("click") << QStringLiteral("1"));
    // The same point as before, but without movement in between. The box is selected, and with it
    // the frame gives up its handles.
    ASSERT_TRUE(waitUntil([&] { return st().selWindow == 0; })) << "the box below the frame's area";
    EXPECT_FALSE(st().desk.frameSelected);
    EXPECT_FALSE(hasItem(QStringLiteral("frame_move")));
}

// The outline of a selected reflection is an item as large as the canvas. It is only for looking
// at and must not take clicks meant for the boxes beneath it.
TEST_F(CanvasOnXvfb, WithAReflectionSelectedAClickElsewhereStillPicksTheBoxThere)
{
    open();
    LiveScene& sc = scene(1);
    sc.windows[0]->refl = LiveReflection();
    sc.windows[0]->refl->target = 1;
    showStage(1);
    PcReflHandles::select(pc(), 0);
    settle();
    ASSERT_EQ(PcReflHandles::selected(pc()), 0);
    // The selected reflection's outline spans the canvas but takes no clicks: the
    // reflected box, away from its reflection, is picked through it.
    const SceneRect r = sc.effectiveRects(false)[0];
    // A tenth into the box from its upper left corner, which is well away from the reflection that
    // begins at its lower edge.
    xdotool(moveTo(onCanvas(r.x + r.w * 0.1, r.y + r.h * 0.1)) << QStringLiteral("click") << QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return st().selWindow == 0; })) << "the box under the pointer";
    EXPECT_FALSE(PcReflHandles::selected(pc()).has_value());
}

// The tag and a box's tools can want the same corner. The rule is checked for all items at once:
// none of the box's tools may be overlapped by the tag, whether it moves away or isn't shown.
TEST_F(CanvasOnXvfb, TheProgramTagGivesWayToTheToolsOfABoxInTheCanvasCorner)
{
    // A fitted canvas puts the tag inside its top-left corner, where a box there shows
    // its handles and button row: the tag covered them.
    open();
    scene(1).padL = 0;
    scene(1).padT = 0;
    showStage(1);
    // Puts box 0 exactly into the corner; with the pads at 0 its place is the canvas's own.
    PcBoxHandles::layoutSetRect(pc(), 0, 0.0, 0.0, 0.4, 0.4);
    const auto tag = [&]() -> std::optional<QRectF> {
        area->build();
        for (const PcOverlayItem& item : area->overlay()->items())
            if (item.key == QLatin1String("program_tag"))
                return item.rect;
        return std::nullopt;
    };
    st().selWindow.reset();
    ASSERT_TRUE(tag()) << "the tag shows while nothing is selected";
    st().selWindow = 0;
    // An empty result is good as well: then there is no tag to be in the way, and the loop finds
    // nothing to object to.
    const std::optional<QRectF> shown = tag();
    for (const PcOverlayItem& item : area->overlay()->items()) {
        const bool tool = item.key.startsWith(QLatin1String("box")) || item.key.contains(QLatin1String("handle"));
        EXPECT_FALSE(tool && shown && shown->intersects(item.rect)) << item.key.toStdString();
    }
    settle();
    shot("program_tag_box_in_corner.png");
}

// One notch through the window system, which several widgets see on its way. It has to be handled
// once, and the zoom has to be centred on the pointer.
TEST_F(CanvasOnXvfb, AWheelNotchOnACanvasCornerKeepsItUnderThePointer)
{
    open();
    showStage(1);
    st().selWindow.reset();
    const QPointF corner = area->canvasRect().topLeft() + QPointF(1, 1);
    const double zoom = st().canvas.zoom;
    // Button 4: one notch up, a zoom in about the pointer.
    xdotool(moveTo(corner.toPoint()) << QStringLiteral("click") << QStringLiteral("4"));
    ASSERT_TRUE(waitUntil([&] { return st().canvas.zoom > zoom; }));
    settle();
    // The pointer was 1 px inside the canvas. After the zoom that pixel has grown by the ratio of
    // the two zooms, so the corner lies that far before the pointer; whole pixels need the
    // tolerance.
    EXPECT_NEAR(area->canvasRect().left(), corner.x() - 1 * st().canvas.zoom / zoom, 1.0);
    EXPECT_NEAR(area->canvasRect().top(), corner.y() - 1 * st().canvas.zoom / zoom, 1.0);
    // One notch, one step: neither the stage surface nor a second handler adds another.
    EXPECT_NEAR(st().canvas.zoom, zoom * std::exp(120 * 0.0018), 1e-9);
}

// Brings the canvas into the states an eye should look at and saves a picture of each. Where a
// state needs real input, such as hovering, a tip or the right button, it is also checked that it
// came about.
TEST_F(CanvasOnXvfb, ScreenshotsOfBoxesTextsTheMenuAndTheChromaPick)
{
    open();
    showStage(1);
    // Hovered (box 1 under the pointer), selected (box 0), empty (box 2) with its add button.
    st().selWindow = 0;
    area->build();
    settle();
    // A point that only box 1 covers. The hover has to come from the pointer itself, for the key
    // is what the check reads.
    xdotool(moveTo(onCanvas(0.05 + 0.85 * 0.9, 0.1 + 0.2 * 0.9)));
    EXPECT_TRUE(waitUntil([&] { return st().canvas.hoverKey == QStringLiteral("box1"); }));
    settle();
    shot("stage_boxes_hover_selected_empty.png");
    // The text handles in studio mode: t2 selected with its lock badge and edge handles.
    st().selWindow.reset();
    st().selText = 1;
    pc().rebuild();
    settle();
    shot("text_handles_studio.png");
    // The lock badge's tooltip, after the pointer rests on it.
    const PcOverlayItem* badge = nullptr;
    // The pointer leads into the surface's current items, so it is used before anything is
    // rebuilt.
    for (const PcOverlayItem& item : surface->overlay()->items())
        if (item.key == QLatin1String("text_t2_lock"))
            badge = &item;
    ASSERT_NE(badge, nullptr);
    xdotool(moveTo(surface->mapTo(area.get(), badge->rect.center().toPoint())));
    // Tips appear only after the pointer has rested, so both the tip and its text are waited for.
    EXPECT_TRUE(waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Lock"); }));
    // The box menu at the overlap of boxes 0 and 1, opened by a real right click.
    xdotool(moveTo(onCanvas(0.05 + 0.55 * 0.9, 0.1 + 0.2 * 0.9)) << QStringLiteral("click") << QStringLiteral("3"));
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The menu holds the input as a popup, and that is how it is found without knowing its
        // parent.
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    settle();
    const QPoint menuAt = area->mapFromGlobal(menu->geometry().topLeft());
    // The menu is a window of its own and may reach beyond the work area, so the image is made
    // large enough for both before they are painted into it.
    QImage both(area->size().expandedTo(QSize(menuAt.x() + menu->width(), menuAt.y() + menu->height())), QImage::Format_RGB32);
    both.fill(Qt::black);
    {
        QPainter p(&both);
        p.drawPixmap(0, 0, area->grab());
        p.drawPixmap(menuAt, menu->grab());
    }
    both.save(QString::fromStdString((testsupport::buildDir() / "test-output" / "live_canvas" / "box_menu.png").string()));
    menu->close();
    // The frame's key colour pick over the stage.
    st().canvas.pickingChroma = true;
    // Both flags are set by hand: the picture only needs the look of a pick, and no colour is
    // asked for.
    st().canvas.keyPickMode = true;
    pc().rebuild();
    settle();
    shot("chroma_pick.png");
    st().canvas.pickingChroma = false;
    st().canvas.keyPickMode = false;
    // The work area with its stage at 100 %, then on air (locked) at 300 % with the hand tool.
    st().selText.reset();
    pc().zoomFit();
    area->build();
    settle();
    shot("work_area_stage_100.png");
    st().onAir = true;
    pc().zoomTo(3.0);
    st().canvas.handTool = true;
    // On air, enlarged and with the hand tool, everything is set directly, so one rebuild brings
    // it all onto the screen.
    pc().rebuild();
    settle();
    EXPECT_TRUE(st().editLocked());
    shot("work_area_stage_300_on_air.png");
    st().canvas.handTool = false;
    st().onAir = false;
}

// The classic preview outside studio mode, with the second text selected. The bars and the texture
// are the fixture's own members, so its TearDown() takes them back.
TEST_F(CanvasOnXvfb, TextHandlesOnTheClassicPreview)
{
    open();
    st().desk.studioMode = false;
    st().scenes().active = 1;
    st().editIdx = 1;
    st().previewOn = true;
    st().editBoxes = true;
    st().selText = 1;
    bars = std::make_unique<CanvasBars>();
    texture = embedding.textureRegistrar()->registerTexture(&bars->texture);
    st().previewTexture = texture;
    PcPreviewSurface classic(pc(), &embedding, false);
    classic.resize(640, 360);
    classic.move(60, 60);
    classic.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&classic));
    embedding.textureRegistrar()->markTextureFrameAvailable(texture);
    // The picture has to be there before the handles are built and captured, or the screenshot
    // would show them on an empty ground.
    ASSERT_TRUE(waitUntil([&] { return classic.picture()->framesShown() > 0; }));
    classic.build();
    settle();
    // The resize handle belongs to the selected text only, so finding this one key is enough to
    // know that layout mode and the selection reached the surface.
    EXPECT_NE(overlayKeys(*classic.overlay()).indexOf(QStringLiteral("text_t2_resize")), -1);
    saveShot(classic, "text_handles_classic.png");
}

// A pinch comes as native touchpad events or through three direct calls. Both zoom from the state
// at their beginning, send every step to the engine and save once at the end.
TEST_F(CanvasEditing, APinchOnTheSelectedBoxZoomsFromItsStartAndADoubleTapResets)
{
    open();
    st().desk.studioMode = false;
    st().scenes().active = 1;
    st().editIdx = 1;
    st().selWindow = 0;
    PcOverlay overlay;
    overlay.resize(640, 360);
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, PcBoxLayerFlags{}));
    // The item leads into the overlay's list and is used for its place only, before that list is
    // replaced.
    const PcOverlayItem* box = nullptr;
    for (const PcOverlayItem& item : overlay.items())
        if (item.key == QLatin1String("box0"))
            box = &item;
    ASSERT_NE(box, nullptr);
    const QPointF at = box->rect.center();
    // For a zoom, value is the relative change of that step: 0.5 means one and a half times as
    // large.
    const auto gesture = [&](Qt::NativeGestureType type, double value, QPointF pos) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, overlay.mapToGlobal(pos), value,
                              QPointF());
        QCoreApplication::sendEvent(&overlay, &e);
    };
    fake.clear();
    // The saved zoom before the gesture, as a whole number of thousandths, to show later that
    // nothing was written during it.
    const int savesBefore = static_cast<int>(stored().landscape.scenes[1].windows[0]->scale * 1000);
    // A touchpad's zoom: relative steps multiply; 1.5 × 1.5 … far past 5 is held at 5.
    gesture(Qt::BeginNativeGesture, 0, at);
    for (int i = 0; i < 8; ++i)
        gesture(Qt::ZoomNativeGesture, 0.5, at + QPointF(i, 0));
    // 1.5 to the fourth is 5.06, so the limit of 5 is reached with the fourth of eight steps and
    // held for the rest.
    EXPECT_DOUBLE_EQ(scene(1).windows[0]->scale, 5.0);
    EXPECT_GT(scene(1).windows[0]->offX, 0) << "the focal point's movement shifts the picture";
    settle();
    // The zoom no longer changes after the fourth step, but the focal point moves by a pixel each
    // time, so every step has something to send.
    EXPECT_EQ(fake.count("updateWindowTransform"), 8) << "each step is sent";
    EXPECT_EQ(static_cast<int>(stored().landscape.scenes[1].windows[0]->scale * 1000), savesBefore) << "no save during it";
    gesture(Qt::EndNativeGesture, 0, at);
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[1].windows[0]->scale == 5.0; })) << "saved at its end";
    // A pinch factor of exactly 1 moves without a zoom; the tests' direct calls see the same.
    overlay.pinchBegin(at);
    // A factor of 1 with a moved point is a two-finger drag: the shift changes and the zoom has to
    // stay exactly the same.
    overlay.pinchUpdate(1.0, at + QPointF(-20, 0));
    EXPECT_DOUBLE_EQ(scene(1).windows[0]->scale, 5.0);
    overlay.pinchEnd();
    // A double tap puts the picture back.
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, PcBoxLayerFlags{}));
    // A double click is an event type of its own. The items were renewed just before, because the
    // pinch changed what they were made from.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, overlay.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&overlay, &dbl);
    EXPECT_DOUBLE_EQ(scene(1).windows[0]->scale, 1.0);
    EXPECT_DOUBLE_EQ(scene(1).windows[0]->offX, 0.0);
    // In studio mode the box takes no pinch.
    studio(1);
    // In studio mode the items are built without a pinch handler for the box, so the whole gesture
    // has no effect on the picture.
    overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, PcBoxLayerFlags{}));
    overlay.pinchBegin(at);
    overlay.pinchUpdate(3.0, at);
    EXPECT_DOUBLE_EQ(scene(1).windows[0]->scale, 1.0);
}

// The mouse's drag on the selected box is the pinch's one-finger form: it moves the
// picture, or the box's background picture while that is the edit target, by the drag
// over the box's size, sends each step to the program engine and saves once at the end.
TEST_F(CanvasEditing, AMouseDragOnTheSelectedBoxMovesItsPictureOrItsBackground)
{
    // target and picture are the two conditions, background the expected result. It takes both for
    // the background to be moved; the third row has the target without a picture and falls back to
    // the source.
    struct Row {
        const char* name;
        bool target;       // the background is the edit target
        bool picture;      // the box has a background picture
        bool background;   // so the drag moves the background
        const char* call;
    };
    for (const Row& r : {Row{"the picture", false, false, false, "updateWindowTransform"},
                         Row{"the background", true, true, true, "updateWindowBg"},
                         Row{"a target without a background picture", true, false, false, "updateWindowTransform"}}) {
        open();
        st().desk.studioMode = false;
        st().scenes().active = 1;
        st().editIdx = 1;
        st().selWindow = 0;
        if (r.picture)
            scene(1).windows[0]->bgPath = QStringLiteral("/pictures/wall.png");
        st().canvas.bgTarget = r.target;
        PcOverlay overlay;
        overlay.resize(640, 360);
        overlay.setItems(PcWindowBoxes::build(pc(), 640, 360, PcBoxLayerFlags{}));
        // The item's rectangle is copied, since the overlay's items may be replaced while the drag
        // is running.
        QRectF rect;
        for (const PcOverlayItem& item : overlay.items())
            if (item.key == QLatin1String("box0"))
                rect = item.rect;
        ASSERT_FALSE(rect.isEmpty()) << r.name;
        const QPointF at = rect.center();
        fake.clear();
        sendMouse(overlay, QEvent::MouseButtonPress, at);
        // Built by hand, because the event must say that the left button is held although no
        // button changed. Without it the overlay would see a hover and not a drag.
        QMouseEvent step(QEvent::MouseMove, at + QPointF(20, 10), overlay.mapToGlobal(at + QPointF(20, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&overlay, &step);
        QMouseEvent last(QEvent::MouseMove, at + QPointF(40, 10), overlay.mapToGlobal(at + QPointF(40, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&overlay, &last);
        const LiveSource& src = *scene(1).windows[0];
        // The drag is 40 px from the press, not the sum of the two steps. The item is 4 px smaller
        // than its box, 2 on each side, and the shift is a fraction of the box.
        const double dx = 40 / (rect.width() + 4), dy = 10 / (rect.height() + 4);
        EXPECT_NEAR(r.background ? src.bgOffX : src.offX, dx, 1e-9) << r.name;
        EXPECT_NEAR(r.background ? src.bgOffY : src.offY, dy, 1e-9) << r.name;
        EXPECT_DOUBLE_EQ(r.background ? src.offX : src.bgOffX, 0.0) << r.name << ": the other picture stays";
        EXPECT_DOUBLE_EQ(r.background ? src.bgScale : src.scale, 1.0) << r.name << ": a drag does not zoom";
        // Two movements and two calls. The engine is sent every step so the picture on air follows
        // the hand.
        ASSERT_TRUE(waitUntil([&] { return fake.count(r.call) == 2; })) << r.name << ": each step goes on air";
        EXPECT_NEAR(numberArg(fake.lastArgs(r.call), "offX"), dx, 1e-9) << r.name;
        sendMouse(overlay, QEvent::MouseButtonRelease, at + QPointF(40, 10));
        EXPECT_TRUE(waitUntil([&] {
            const SceneBook book = stored();
            const LiveSource& saved = *book.landscape.scenes[1].windows[0];
            // Looks at whichever picture this row moves; the saved value has to equal the one
            // computed from the pixels.
            return std::abs((r.background ? saved.bgOffX : saved.offX) - dx) < 1e-9;
        })) << r.name << ": saved at the end";
        // The release after a drag isn't a click, which would have taken the selection away or
        // given it to another box.
        EXPECT_EQ(st().selWindow, 0) << r.name << ": a drag is not a tap";
        st().canvas.bgTarget = false;
        screen.reset();
        run(LivePreviewSession::instance().stop());
    }
}

// The stage divides a given area between the picture and the bars below it. The picture keeps its
// shape and shrinks only when the bars leave it less height than its width would allow.
TEST_F(CanvasEditing, TheFullScreenStageFitsThePictureAboveTheMeterAndPlayerBars)
{
    open();
    st().desk.studioMode = false;
    st().scenes().active = 1;
    st().editIdx = 1;
    st().previewOn = true;
    CanvasBars bars;
    const int64_t id = embedding.textureRegistrar()->registerTexture(&bars.texture);
    st().previewTexture = id;
    std::vector<int> playing;
    // Replaces the question for the playing boxes by a local list, so bars can be asked for
    // without playing anything.
    pc().playerBarWins = [&] { return playing; };
    // A row as the desk lays it out: the view, then the text settings column.
    st().selText = 1;
    LiveTextBoxes::of(screen.get())->textSettingsId = QStringLiteral("t2");
    QWidget host;
    host.setObjectName(QStringLiteral("fullscreenHost"));
    host.setStyleSheet(QStringLiteral("#fullscreenHost{background:#000;}"));
    // 1000 px for the view and 240 for the text column beside it. The height of 600 is what
    // picture and bars have to share.
    host.resize(1000 + 240, 600);
    auto* row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* view = new PcFullscreenView(pc(), &embedding, &host);
    row->addWidget(view, 1);
    auto* column = new LiveTextSettingsColumn(LiveTextBoxes::of(screen.get()), &host);
    column->setFixedWidth(240);
    row->addWidget(column);
    host.show();
    ASSERT_TRUE(embedding.textureRegistrar()->markTextureFrameAvailable(id));
    settle();
    struct Row {
        const char* name;
        bool onAir;
        std::vector<int> playing;
        int pictureH;
    };
    // 1000 × 600 available: the 16:9 width limit (562.5, drawn 563) or the height left.
    const Row rows[] = {
        {"off air: nothing under it", false, {}, 563},
        {"on air: the 15 px meter", true, {}, 563},
        {"on air, two playing boxes", true, {2, 1}, 600 - 15 - 68},
    };
    for (const Row& r : rows) {
        st().onAir = r.onAir;
        playing = r.playing;
        pc().rebuild();
        settle();
        PcPreviewStage* stage = view->stage();
        EXPECT_EQ(stage->surface()->height(), r.pictureH) << r.name;
        // The stage is exactly as high as the picture and the bars below it together, so no gap is
        // left between them.
        EXPECT_EQ(stage->height(), r.pictureH + static_cast<int>(canvasUnderPreviewH(r.onAir, int(r.playing.size())))) << r.name;
        EXPECT_LE(stage->geometry().bottom(), view->height()) << r.name << ": nothing cut off";
        EXPECT_EQ(stage->findChild<QWidget*>(QStringLiteral("pcHealthMeter")) != nullptr, r.onAir) << r.name;
        // The boxes were given as 2, 1 and come back in ascending order, so the bars keep their
        // places whichever box began to play first.
        EXPECT_EQ(stage->playerBarWins(), (std::vector<int>{r.playing.empty() ? std::vector<int>{} : std::vector<int>{1, 2}})) << r.name;
    }
    st().run.statusText = QStringLiteral("Streaming · 720p30 · 4.5 Mbps");
    pc().rebuild();
    settle();
    saveShot(host, "fullscreen_text_panel.png");
    // The on-air stage of the ordinary preview: border, LIVE, meter, status.
    playing.clear();
    // A second stage is made at the usual size, with its height including the meter; it is also
    // rebuilt by the signal below, since both listen to the same studio.
    PcPreviewStage onAir(pc(), &embedding, false);
    onAir.resize(640, 360 + 15);
    onAir.setPictureSize(640, 360);
    onAir.show();
    pc().rebuild();
    settle();
    saveShot(onAir, "preview_stage_on_air.png");
    bool removed = false;
    // Both stages use the texture. As its source is a local of this test, the end of the
    // registration is waited for.
    embedding.textureRegistrar()->unregisterTexture(id, [&] { removed = true; });
    EXPECT_TRUE(waitUntil([&] { return removed; }));
}

// With no box selected, the wheel goes to the graphic whose panel is open. What it changes belongs
// to the channel's graphics and not to the scene.
TEST_F(CanvasEditing, TheWheelWithoutASelectedPictureSizesTheLogoOrZoomsTheOverlay)
{
    open();
    st().desk.studioMode = false;
    st().previewOn = true;
    st().selWindow.reset();
    LiveChannelGraphics* graphics = LiveChannelGraphics::of(screen.get());
    ASSERT_NE(graphics, nullptr);
    // The graphics keep their own copy of the logo's state; path, visibility and size are set
    // there, since all three are needed for it to be on the canvas.
    LiveLogoState& logo = graphics->logo;
    logo.logoPath = QStringLiteral("/logos/channel.png");
    logo.logoVisible = true;
    logo.logoPos.scale = 0.2;
    fake.clear();
    struct Row {
        const char* name;
        StudioInspector panel;
        double dy;
        bool taken;
        double scale;
    };
    // The rows run on the same logo. The first makes it 0.2 · 1.08 = 0.216, and the other two must
    // leave it there, so all three expect the same number.
    const Row rows[] = {
        {"logo panel, a notch up", StudioInspector::logo, -120, true, 0.2 * 1.08},
        {"logo panel, no vertical movement", StudioInspector::logo, 0, false, 0.2 * 1.08},
        {"another panel", StudioInspector::scene, -120, false, 0.2 * 1.08},
    };
    for (const Row& r : rows) {
        st().inspector = r.panel;
        EXPECT_EQ(pc().previewScroll(QPointF(100, 100), r.dy, false, 640, 360), r.taken) << r.name;
        EXPECT_NEAR(logo.logoPos.scale, r.scale, 1e-12) << r.name;
    }
    settle();
    // Exactly one call after three turns of the wheel: the two that weren't taken must not send
    // the unchanged logo again.
    EXPECT_EQ(fake.count("updateLogo"), 1);
    // The overlay panel zooms the overlay's picture and sends it.
    logo.overlayPath = QStringLiteral("/overlays/banner.png");
    logo.overlayVisible = true;
    st().inspector = StudioInspector::overlay;
    // The overlay has a zoom of its own that starts at 1, so one notch gives 1.08.
    EXPECT_TRUE(pc().previewScroll(QPointF(100, 300), -120, false, 640, 360));
    EXPECT_DOUBLE_EQ(logo.overlayZoom, 1.08);
    settle();
    EXPECT_EQ(fake.count("updateOverlay"), 1);
}

// Starts the real program as a process of its own and reads what it prints, one JSON object a
// line. It ends when its standard input is closed, so the test decides how long it runs.
TEST_F(CanvasEditing, TheLiveCanvasToolOpensTheBookAndPrintsEveryEngineCall)
{
    const std::filesystem::path tool = testsupport::buildDir() / "bin" / "live_canvas";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    // Left beside the screenshots: a book to open the tool on by hand.
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    // The file stays after the test; the tool gets its path as the first argument.
    const std::filesystem::path book = dir / "canvas_book.json";
    {
        QFile out(QString::fromStdString(book.string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(canvasBook().encode().toUtf8());
    }
    // The name hides the helper run() in the rest of this function, so the results here are waited
    // for by the process's own methods.
    QProcess run;
    run.start(QString::fromStdString(tool.string()),
              {QString::fromStdString(book.string()), QStringLiteral("--classic"), QStringLiteral("--program"),
               QStringLiteral("1"), QStringLiteral("--src-ar"), QStringLiteral("{\"0\":1.5}"),
               QStringLiteral("--until-stdin-closes")});
    // The run lasts until both engines were started and the program got its scene.
    QByteArray out;
    // Looks for the two fields next to each other as they are written in a line, so a partly read
    // output can be searched without parsing it.
    const auto printed = [&](const char* engine, const char* method) {
        return out.contains(QByteArrayLiteral("\"engine\":\"") + engine + "\",\"method\":\"" + method + "\"");
    };
    // Each try adds what has arrived since the last one. A program that has ended by itself stops
    // the waiting too, so a crash is reported at once and not after the full minute.
    EXPECT_TRUE(waitUntil([&] {
        out += run.readAllStandardOutput();
        return (printed("program", "startPreview") && printed("program", "setScene") && printed("preview", "startPreview"))
            || run.state() == QProcess::NotRunning;
    }, 60000));
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // What was printed between the last look and the end is still to be fetched.
    out += run.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The project's file first, there and holding the book.
    const std::optional<Json> first = readJson(lines.front().toUtf8(), kJsonMessageCap);
    ASSERT_TRUE(first && first->contains("project")) << lines.front().toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(first->at("project").get<std::string>())));
    // Then one JSON line per call, both engines started with their test pattern.
    QSet<QString> seen;
    // All later lines must be calls, without exception; a stray message on the same output would
    // make it unusable for a reader that parses it.
    for (const QString& line : lines.mid(1)) {
        const std::optional<Json> call = readJson(line.toUtf8(), kJsonMessageCap);
        ASSERT_TRUE(call && call->contains("engine") && call->contains("method")) << line.toStdString();
        seen.insert(QString::fromStdString(call->at("engine").get<std::string>() + "." + call->at("method").get<std::string>()));
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("program.startPreview"))) << QStringList(seen.values()).join(',').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("program.setScene")));
    EXPECT_TRUE(seen.contains(QStringLiteral("preview.startPreview")));
    // A bad option is refused with the usage.
    QProcess bad;
    // An array isn't the map of shapes the option wants. The tool has to end by itself with code
    // 2, without waiting for its input to close.
    bad.start(QString::fromStdString(tool.string()), {QString::fromStdString(book.string()), QStringLiteral("--src-ar"),
                                                      QStringLiteral("[1]")});
    ASSERT_TRUE(bad.waitForFinished(20000));
    EXPECT_EQ(bad.exitCode(), 2);
}

// Calls the click handler of one box with different modifiers. The handler decides by the boxes
// under the point and by the selection, so the same item can select another box than its own.
TEST_F(CanvasEditing, AStageBoxClickWalksTheStackWithAltAndOffersShiftToTheMultiSelection)
{
    open();
    studio(1);
    st().editBoxes = true;
    st().selWindow.reset();
    PcBoxLayerFlags flags;
    flags.deskStage = true;
    // The list is kept for the whole test and never rebuilt, which shows that the handlers read
    // the studio's state when they are called.
    const std::vector<PcOverlayItem> items = PcWindowBoxes::build(pc(), 640, 360, flags);
    const PcOverlayItem* box1 = itemByKey(items, QStringLiteral("box1"));
    ASSERT_NE(box1, nullptr);
    // The overlap of boxes 0 and 1 (box 1 is drawn above box 0: smaller).
    const QPointF overlap((0.05 + 0.55 * 0.9) * 640, (0.1 + 0.2 * 0.9) * 360);
    const auto click = [&](Qt::KeyboardModifiers mods) {
        box1->onClick(overlap, mods);
        return st().selWindow.value_or(-1);
    };
    // From nothing selected: a plain click takes box 1 on top, Alt goes down to 0, and Alt again
    // passes the end and starts at 1.
    EXPECT_EQ(click(Qt::NoModifier), 1) << "the topmost";
    EXPECT_EQ(click(Qt::AltModifier), 0) << "Alt: the one below";
    EXPECT_EQ(click(Qt::AltModifier), 1) << "and round again";
    // Shift goes to the multi-selection first; when it takes the box nothing else changes.
    QStringList offered;
    // Returning true means that the group has taken the box; the click is then finished and the
    // selection stays at 1.
    pc().multiToggle = [&](const QString& id) {
        offered << id;
        return true;
    };
    EXPECT_EQ(click(Qt::ShiftModifier), 1);
    EXPECT_EQ(offered, QStringList{QStringLiteral("box:1")});
    pc().multiToggle = [](const QString&) { return false; };
    // Now the group declines, and the click goes on with its other modifier. Box 1 is selected, so
    // Alt moves on to 0.
    EXPECT_EQ(click(Qt::ShiftModifier | Qt::AltModifier), 0) << "not toggled: a click as it is";
    // The hover key follows the pointer and is cleared only by its own box.
    box1->onHover(true);
    EXPECT_EQ(st().canvas.hoverKey, QStringLiteral("box1"));
    // Leave and enter events of two boxes may arrive in either order. If a late leave cleared the
    // key regardless, the box now under the pointer would lose its highlight.
    itemByKey(items, QStringLiteral("box0"))->onHover(false);
    EXPECT_EQ(st().canvas.hoverKey, QStringLiteral("box1")) << "a stale leave keeps another's key";
    box1->onHover(false);
    EXPECT_TRUE(st().canvas.hoverKey.isEmpty());
}

// Placing asks the engine for the free places of the frame, again and again while it finds none,
// and then makes boxes. The questions are answered by the test and can be held back, so runs can
// overlap or come too late.
TEST_F(CanvasEditing, AutoPlacementAsksTheEngineAndOnlyTheNewestRunPlacesBoxes)
{
    open();
    studio(2);
    FramePlacement& placing = pc().placement();
    // With hold set, an answer waits for this timer. It isn't started until the test wants the
    // answers to come in.
    QTimer gate;
    gate.setSingleShot(true);
    bool hold = false;
    int asked = 0;
    std::vector<QRectF> answer;
    placing.places = [&]() -> QCoro::Task<std::vector<QRectF>> {
        ++asked;
        if (hold)
            co_await qCoro(&gate, &QTimer::timeout);
        // The answer is copied after the wait, so it is what the list contains when the engine
        // "answers" and not when it was asked.
        std::vector<QRectF> places = answer;
        co_return places;
    };
    const QString none = QStringLiteral("No empty places found in the frame. Turn on \"Remove a colour (key)\" and try again.");
    struct Case {
        bool afterAdd;
        int asked, waits;
        QString toast;
    };
    // Asked for by the operator, it tries twice with one wait between and says if there is
    // nothing. After a frame was added it tries eight times, with a wait for each, and stays
    // silent, since nobody asked.
    for (const Case& c : {Case{false, 2, 1, none}, Case{true, 8, 8, QString()}}) {
        SCOPED_TRACE(c.afterAdd);
        asked = 0;
        clock.waits.clear();
        screen->toast(QString());
        run(placing.autoPlace(c.afterAdd));
        EXPECT_EQ(asked, c.asked);
        // The virtual clock notes every wait it is asked for. Only those of the placing's own
        // length are counted, as other parts use the same clock.
        EXPECT_EQ(std::count(clock.waits.begin(), clock.waits.end(), FramePlacement::kWaitMs), c.waits);
        EXPECT_EQ(screen->lastToast(), c.toast);
        EXPECT_FALSE(placing.running());
    }

    // Two quick presses: the first run is replaced while it waits and writes nothing.
    answer = {QRectF(0.05, 0.1, 0.4, 0.5), QRectF(0.55, 0.1, 0.4, std::nan(""))};
    // Three places, of which the second has no valid height. It must be passed over, so two boxes
    // come out.
    answer.push_back(QRectF(0.55, 0.1, 0.4, 0.5));
    hold = true;
    auto first = placing.autoPlace();
    // The first run is waiting for its answer when the second begins. From then on the first is
    // outdated and must not write, although it still gets its places.
    auto second = placing.autoPlace();
    EXPECT_TRUE(placing.running());
    gate.start(0);
    // Both are carried to their end, the newer one first, so that the older one would come last
    // and overwrite the result if it didn't notice.
    run(std::move(second));
    run(std::move(first));
    ASSERT_TRUE(scene(2).customRects);
    const std::vector<SceneRect>& boxes = *scene(2).customRects;
    ASSERT_EQ(boxes.size(), 2u) << "one box per usable place, placed once";
    EXPECT_NEAR(boxes[1].x, 0.55, 1e-9);
    EXPECT_EQ(screen->lastToast(), QStringLiteral("2 source boxes placed. Click a box to add a source."));
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes.size() > 2 && book.landscape.scenes[2].customRects
               && book.landscape.scenes[2].customRects->size() == 2;
    })) << "the placement is saved";
    hold = false;
    // The same places once more, and each already has its box. Nothing is added, and the message
    // differs from the one for no places.
    run(placing.autoPlace());
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Every empty place already has a source box."));
    hold = true;

    // A frame replaced while the engine measures: the late answer is dropped.
    answer = {QRectF(0.3, 0.6, 0.2, 0.2)};
    auto late = placing.autoPlace();
    // The frame changes while the question is open. The answer belongs to the old picture, so its
    // place isn't used and the count stays at 2.
    scene(2).framePath = QStringLiteral("/frames/other.png");
    gate.start(0);
    run(std::move(late));
    EXPECT_EQ(scene(2).customRects->size(), 2u);
}

namespace {

// Only buttons that would be visible if the section were shown, and that have a text; icons
// without words can't be named by the tests.
QStringList frameSectionLabels(QWidget& section)
{
    QStringList out;
    for (QAbstractButton* b : section.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty() && b->isVisibleTo(&section))
            out << b->text();
    return out;
}

// Looks in both folders where a copy of the source might be put. The list is compared before and
// after, so leftovers of other runs don't matter.
QStringList frameSrcLeftovers()
{
    QStringList out;
    for (const QString& folder : {QDir::tempPath(), AppDirs::cache() + QStringLiteral("/tmp")})
        out += QDir(folder).entryList({QStringLiteral("frame_src_*")}, QDir::Files);
    return out;
}

} // namespace

// Goes through choosing a frame with real files, where the conversion and the reading of frame
// rates are done by ffmpeg. The file dialog and the trim dialog are replaced by values which the
// test sets before each pick.
TEST_F(CanvasEditing, PickingAFrameGivesEachKindItsCompositeAndAPathReachesFfmpegAsItIs)
{
    open();
    studio(2);
    // The same object is used for all picks; its three questions to the outside are functions that
    // can be exchanged.
    SceneFrameOverlay& overlay = pc().overlay();
    std::optional<SceneFrameOverlay::Picked> picked;
    overlay.pickFile = [&]() -> QCoro::Task<std::optional<SceneFrameOverlay::Picked>> { co_return picked; };
    std::optional<FrameTrimDialog::Result> trimmed;
    int trims = 0;
    // Counts its calls, for a photo and a GIF must not ask for trimming, and returns what the test
    // has prepared. No result means that the dialog was cancelled.
    overlay.trimDialog = [&](QString, double, FrameTrimDialog::Build) -> QCoro::Task<std::optional<FrameTrimDialog::Result>> {
        ++trims;
        co_return trimmed;
    };
    // A new frame starts the placing of boxes. Without any places it leaves the scene's boxes
    // alone.
    pc().placement().places = []() -> QCoro::Task<std::vector<QRectF>> { co_return std::vector<QRectF>{}; };

    // A GIF whose path has a space and an apostrophe: converted where it lies.
    const QString gif = home.path("Reporter's frame anim.gif");
    // A space and an apostrophe are what a shell or a filter text would trip over. The path has to
    // be passed on as one argument, unchanged.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=10:d=1", gif}));
    const QStringList before = frameSrcLeftovers();
    picked = SceneFrameOverlay::Picked{gif, true};
    run(overlay.pickFrame());
    ASSERT_TRUE(scene(2).framePath);
    // The GIF has been turned into a clip, so the frame's path is no longer the one chosen.
    const QString clip = *scene(2).framePath;
    EXPECT_TRUE(QFileInfo(clip).fileName().startsWith(QLatin1String("still_"))) << clip.toStdString();
    // Asks the converted file itself. The GIF had 10 frames a second and the clip has 25, and the
    // composite below has to know the second number.
    EXPECT_EQ(testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=r_frame_rate", "-of", "csv=p=0", clip}),
              QStringLiteral("25/1"));
    std::optional<StudioData> data = SceneFrameData::read(scene(2));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->chroma.enabled) << "a GIF is not keyed";
    EXPECT_FALSE(data->fgIsImage);
    EXPECT_DOUBLE_EQ(data->fgSourceFps, 25) << "the timeline steps by the clip's own frames";
    EXPECT_EQ(frameSrcLeftovers(), before) << "no copy of the source is made anywhere";

    struct Case {
        const char* what;
        SceneFrameOverlay::Picked pick;
        bool key, image;
        QString path;
        double fps;
    };
    // The trimmed clip keeps its source's rate, here 12 frames a second.
    const QString built = home.path("frame_5.mp4");
    // 12 frames a second, unlike the 25 and 30 that serve as standard values, so that the figure
    // in the composite must have been read from the file.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=12:d=1", built}));
    trimmed = FrameTrimDialog::Result{built, 6.5};
    // A photo keeps its own path, isn't keyed and counts as 30 frames a second. A video is
    // replaced by the trimmed clip, keyed in green, and takes that clip's rate.
    const std::vector<Case> cases = {
        {"photo", {QStringLiteral("/pictures/window.png"), true}, false, true, QStringLiteral("/pictures/window.png"), 30},
        {"video", {QStringLiteral("/clips/loop.mp4"), false}, true, false, built, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        picked = c.pick;
        run(overlay.pickFrame());
        data = SceneFrameData::read(scene(2));
        ASSERT_TRUE(data);
        EXPECT_EQ(*scene(2).framePath, c.path);
        EXPECT_EQ(data->chroma.enabled, c.key);
        EXPECT_EQ(data->chroma.color, 0xFF00FF00u);
        EXPECT_EQ(data->fgIsImage, c.image);
        EXPECT_EQ(data->fgScaleMode, QStringLiteral("fit"));
        EXPECT_DOUBLE_EQ(data->fgSourceFps, c.fps);
    }
    EXPECT_DOUBLE_EQ(data->fgDurationSec, 6.5);
    // Four kinds of pick but one dialog: only the video asks for trimming.
    EXPECT_EQ(trims, 1);

    // A copy of the whole composite, so the cancelled pick below can be compared in every detail.
    const Json kept = *scene(2).frameStudio;
    trimmed.reset();
    picked = SceneFrameOverlay::Picked{QStringLiteral("/clips/other.mp4"), false};
    run(overlay.pickFrame());
    EXPECT_EQ(*scene(2).framePath, built) << "a cancelled trim changes nothing";
    EXPECT_EQ(*scene(2).frameStudio, kept);

    // Trimming the placed frame again takes the new clip's rate.
    const QString again = home.path("frame_6.mp4");
    // Another rate again, 15, so that the old 12 can't pass for a value just read.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=15:d=1", again}));
    trimmed = FrameTrimDialog::Result{again, 1};
    // Only the clip is exchanged here; the question for a file isn't asked, since there is a frame
    // already.
    run(overlay.retrimOverlay());
    data = SceneFrameData::read(scene(2));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->fgPath, again);
    EXPECT_DOUBLE_EQ(data->fgSourceFps, 15);
}

// In studio mode the preview engine rests while Preview shows the program's scene, so a
// frame picked or removed there reaches the program engine, which draws that scene.
TEST_F(CanvasEditing, AFrameChangedOnTheProgramsSceneReachesTheProgramEngine)
{
    // Preview and program show the same scene 2 off air. The frame is then set and removed, and
    // what the program engine was last told is compared each time.
    open();
    studio(2);
    st().scenes().active = 2;
    settle();
    SceneFrameOverlay& overlay = pc().overlay();
    overlay.pickFile = []() -> QCoro::Task<std::optional<SceneFrameOverlay::Picked>> {
        co_return SceneFrameOverlay::Picked{QStringLiteral("/pictures/window.png"), true};
    };
    pc().placement().places = []() -> QCoro::Task<std::vector<QRectF>> { co_return std::vector<QRectF>{}; };
    // Tells three cases apart: no call or no path in it, a path that is null, and a path. A
    // removed frame has to arrive as an explicit null; no call at all would leave the old one
    // standing.
    auto framePathSent = [&] {
        const EncodableValue args = fake.lastArgs("setFrame");
        const auto* map = args.getIf<EncodableMap>();
        const auto it = map ? map->find(EncodableValue("path")) : EncodableMap::const_iterator();
        if (!map || it == map->end())
            return std::string("(none)");
        const auto* text = it->second.getIf<std::string>();
        return text ? *text : std::string("(null)");
    };
    fake.clear();
    run(overlay.pickFrame());
    settle();
    EXPECT_EQ(framePathSent(), "/pictures/window.png");
    // Cleared between the two, so the second answer can't be the call that set the frame.
    fake.clear();
    overlay.removeFrame();
    settle();
    EXPECT_EQ(framePathSent(), "(null)") << "the removed frame leaves the program too";
}

// Follows the key from the scene into both engines, and then through a pick, during which the
// Preview must show the frame unkeyed and wake up. Both engines are compared by the same three
// values.
TEST_F(CanvasEditing, TheFramesKeyReachesBothEnginesAsItIsEdited)
{
    open();
    st().scenes().active = 2;
    studio(2);
    // Starts from a new composite and changes colour and strength to values that aren't the
    // defaults, so they can be recognised at the engines.
    StudioData d = SceneFrameOverlay::newComposite(*scene(2).framePath, false, 0, true);
    d.chroma.color = 0xFF0000FF;
    d.chroma.similarity = 0.42;
    scene(2).frameStudio = d.toJson();
    // The key as an engine was last told: (on, colour, strength), none before any frame.
    using Key = std::tuple<bool, int64_t, double>;
    const auto keySent = [](const testsupport::FakeLiveChannel& engine) -> std::optional<Key> {
        const EncodableValue args = engine.lastArgs("setFrame");
        const auto* map = args.getIf<EncodableMap>();
        if (!map || !map->count(EncodableValue("chroma")))
            return std::nullopt;
        // The colour may come as a narrow or a wide number, depending on its size; longValue()
        // reads both. The strength is looked up under the engine's own name for it.
        return Key{*map->at(EncodableValue("chroma")).getIf<bool>(), map->at(EncodableValue("color")).longValue(),
                   *map->at(EncodableValue("threshold")).getIf<double>()};
    };
    // Tells the studio that the scene was changed directly; from this both engines are brought up
    // to date.
    pc().layoutChanged();
    EXPECT_TRUE(waitUntil([&] { return keySent(previewFake) == Key{true, 0xFF0000FF, 0.42}; })) << "the Preview";
    EXPECT_TRUE(waitUntil([&] { return keySent(fake) == Key{true, 0xFF0000FF, 0.42}; })) << "the program";
    // The stage shows the program scene, so the Preview's engine rests; a resting engine
    // draws nothing and cannot answer a pick, so picking wakes it.
    const auto previewIdle = [&] { return previewFake.lastArgs("setIdle"); };
    const EncodableValue idle = EncodableValue(testsupport::encodableMap({{"idle", true}}));
    const EncodableValue awake = EncodableValue(testsupport::encodableMap({{"idle", false}}));
    // Picking shows the whole frame on the Preview, and ending it puts the key back.
    SceneFrameOverlay& overlay = pc().overlay();
    overlay.framePickOn();
    // While picking, the key is off at the preview engine but its colour and strength are sent
    // unchanged, so ending the pick only has to switch it on again.
    EXPECT_TRUE(waitUntil([&] { return keySent(previewFake) == Key{false, 0xFF0000FF, 0.42}; })) << "picking";
    EXPECT_TRUE(waitUntil([&] { return previewIdle() == awake; })) << "awake while picking";
    overlay.framePickOff();
    EXPECT_TRUE(waitUntil([&] { return keySent(previewFake) == Key{true, 0xFF0000FF, 0.42}; })) << "picked";
    // After the pick the two monitors show the same scene as before, and the second engine has
    // nothing to do.
    EXPECT_TRUE(waitUntil([&] { return previewIdle() == idle; })) << "resting again";
}

// The same pick as through the hooks in another test, now with the frame's real data: switched off
// while picking, then either given the new colour or put back.
TEST_F(CanvasEditing, TheKeyColourPickedOnThePreviewLandsInTheFrame)
{
    open();
    studio(2);
    scene(2).frameStudio = SceneFrameOverlay::newComposite(*scene(2).framePath, false, 0, true).toJson();
    SceneFrameOverlay& overlay = pc().overlay();
    struct Case {
        int64_t answer;
        bool on;
        std::uint32_t colour;
    };
    // The second case answers with no colour. The key must then be on again in its old green,
    // which is written into the frame first because the case before left another colour.
    for (const Case& c : {Case{int64_t(0xFF12AB34), true, 0xFF12AB34u}, Case{0, true, 0xFF00FF00u}}) {
        SCOPED_TRACE(c.answer);
        if (c.answer == 0) {
            std::optional<StudioData> d = SceneFrameData::read(scene(2));
            d->chroma.color = 0xFF00FF00;
            scene(2).frameStudio = d->toJson();
        }
        overlay.framePickOn();
        EXPECT_TRUE(pc().edit().keyPickMode);
        // Looked at during the pick: with the key on, the area to be picked would be transparent
        // and couldn't be seen.
        EXPECT_FALSE(SceneFrameData::read(scene(2))->chroma.enabled) << "the whole picture shows while picking";
        previewFake.script("pickColor", {Answer::of(c.answer)});
        run(pc().framePickAt(0.5, 0.5));
        const StudioData d = *SceneFrameData::read(scene(2));
        EXPECT_FALSE(pc().edit().keyPickMode);
        EXPECT_EQ(d.chroma.enabled, c.on);
        EXPECT_EQ(d.chroma.color, c.colour);
    }
}

// Before a template is saved its frame has to be one stored file without cuts. The three parts are
// a clip that is so already, one that must be put together from its parts, and one that can't be
// read.
TEST_F(CanvasEditing, BakingTheFrameBeforeATemplateIsSaved)
{
    open();
    studio(2);
    SceneFrameOverlay& overlay = pc().overlay();
    int thumbs = 0;
    // Replaces the rendering of the thumbnail and counts it, so it is seen that one is made even
    // when the clip needs no work.
    overlay.thumbnail = [&](QString, bool) -> QCoro::Task<std::optional<QByteArray>> {
        ++thumbs;
        co_return QByteArray("png bytes");
    };

    // A stored, uncut clip: nothing is rendered, only the thumbnail is new.
    const QString stored = QDir(LiveFrameStore::folder()).filePath(QStringLiteral("frame_7.mp4"));
    QDir().mkpath(LiveFrameStore::folder());
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=25:d=4", "-pix_fmt", "yuv420p", stored}));
    scene(2).framePath = stored;
    scene(2).frameStudio = SceneFrameOverlay::newComposite(stored, false, 4, true).toJson();
    ASSERT_TRUE(run(overlay.commitFrame()));
    EXPECT_EQ(*scene(2).framePath, stored);
    EXPECT_EQ(thumbs, 1);
    // The thumbnail is written to a file and the scene keeps its path, so the content is read back
    // through that path.
    ASSERT_TRUE(scene(2).thumbPath);
    EXPECT_TRUE(QFileInfo(*scene(2).thumbPath).fileName().startsWith(QLatin1String("frame_")));
    QFile thumb(*scene(2).thumbPath);
    ASSERT_TRUE(thumb.open(QIODevice::ReadOnly));
    EXPECT_EQ(thumb.readAll(), QByteArray("png bytes"));

    // A cut clip becomes one stored clip of the kept parts.
    StudioData cut = SceneFrameOverlay::newComposite(stored, false, 4, true);
    // Kept are 0 to 1 and 2 to 3.5 seconds, together 2.5. After baking the cuts are part of the
    // file, so the list must be empty, or they would be applied a second time.
    cut.fgSegments = {{0, 1}, {2, 3.5}};
    scene(2).frameStudio = cut.toJson();
    ASSERT_TRUE(run(overlay.commitFrame()));
    const StudioData baked = *SceneFrameData::read(scene(2));
    EXPECT_NE(*scene(2).framePath, stored);
    EXPECT_EQ(baked.fgPath, *scene(2).framePath);
    EXPECT_TRUE(baked.fgSegments.empty());
    EXPECT_DOUBLE_EQ(baked.fgDurationSec, 2.5);
    // The file's own length is asked for as well. The tolerance allows for whole frames and for
    // how the container counts.
    EXPECT_NEAR(testsupport::ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", *scene(2).framePath}).toDouble(),
                2.5, 0.15);

    // ffmpeg fails: the save stops with a toast and the scene keeps its frame.
    scene(2).framePath = QStringLiteral("/no/such/clip.mp4");
    // The composite names the clip too, and both must point at the missing file for the attempt to
    // fail on it.
    cut.fgPath = *scene(2).framePath;
    scene(2).frameStudio = cut.toJson();
    EXPECT_FALSE(run(overlay.commitFrame()));
    EXPECT_EQ(screen->lastToast(), QStringLiteral("Could not prepare the frame. Please try again."));
    // After a failure the scene is as before. A half-finished path would be worse than the old
    // one, since the template would be saved with it.
    EXPECT_EQ(*scene(2).framePath, QStringLiteral("/no/such/clip.mp4"));
}

// The clip of a template's frame is a working copy, made from the template's container and allowed
// to vanish. Opening the project or pushing the scene has to notice that and make a new one.
TEST_F(CanvasEditing, ATemplateFrameWhoseCopyWasDeletedGetsOneAtProjectOpen)
{
    const QString container = home.path("newsroom.tkegfx");
    {
        QFile f(container);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content doesn't matter to this test, only that there is a file of some size to copy
        // from.
        f.write(QByteArray(2048, 'x'));
    }
    SceneBook book = canvasBook();
    LiveScene& framed = book.landscape.scenes[2];
    framed.frameSrcPath = container;
    // A path that was never written, as if the copy had been deleted since the book was saved.
    framed.framePath = home.path("gfx_tmp_newsroom.mp4");
    StudioData data = SceneFrameOverlay::newComposite(*framed.framePath, false, 5, true);
    framed.frameStudio = data.toJson();
    // The frame is restored for the scene that is the program, so the framed one is made active
    // before opening.
    book.landscape.active = 2;
    open(book);
    ASSERT_TRUE(waitUntil([&] { return scene(2).framePath && QFileInfo::exists(*scene(2).framePath); }));
    // The path stands in two places, in the scene and in its composite. If only one followed, the
    // engine and the timeline would use different files.
    EXPECT_EQ(SceneFrameData::read(scene(2))->fgPath, *scene(2).framePath) << "the composite follows";

    // The copy goes again (the news editor closed): the next push makes another.
    QFile::remove(*scene(2).framePath);
    scene(2).framePath = home.path("gfx_tmp_gone.mp4");
    run(screen->pushActiveScene());
    // The push itself doesn't wait for the copy, so the file is waited for.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(*scene(2).framePath); }));
}

// Builds the same section for three kinds of frame and compares the buttons by what they say. Each
// case has a list of what must be there and one of what must not.
TEST_F(CanvasOnXvfb, TheFrameSectionForAVideoATemplateFrameAndAPhoto)
{
    open();
    studio(2);
    StudioData video = SceneFrameOverlay::newComposite(QStringLiteral("/clips/newsroom loop.mp4"), false, 8, true);
    // Beyond what the slider can show, to see how the row deals with a stored value outside its
    // range.
    video.chroma.softness = 0.8;
    struct Case {
        const char* shot;
        QString path, src;
        StudioData data;
        QStringList want, never;
    };
    // A template's frame can be replaced or removed but not trimmed, placed or keyed here, because
    // all of that belongs to the template. A photo has no length and no key, so only those two are
    // missing.
    const std::vector<Case> cases = {
        {"frame_section_video.png", QStringLiteral("/clips/newsroom loop.mp4"), QString(), video,
         {"Replace", "Trim", "Remove", "Auto place sources", "Fill the canvas", "Pick"}, {}},
        {"frame_section_template.png", QStringLiteral("/tmp/gfx_tmp_a.mp4"), QStringLiteral("/cache/a.gfx"), video,
         {"Replace", "Remove"}, {"Trim", "Auto place sources", "Fill the canvas", "Pick"}},
        {"frame_section_photo.png", QStringLiteral("/pictures/window.png"), QString(),
         SceneFrameOverlay::newComposite(QStringLiteral("/pictures/window.png"), true, 0, false),
         {"Replace", "Remove", "Auto place sources"}, {"Trim", "Pick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        scene(2).framePath = c.path;
        scene(2).frameSrcPath = c.src.isEmpty() ? std::nullopt : std::optional<QString>(c.src);
        StudioData d = c.data;
        // The same video data serve two cases with different paths, so the path inside the copy is
        // made to fit before it is stored.
        d.fgPath = c.path;
        scene(2).frameStudio = d.toJson();
        QWidget host;
        host.setFixedWidth(320);
        auto* column = new QVBoxLayout(&host);
        ZqSection* section = FrameSection::build(pc(), scene(2), &host);
        column->addWidget(section);
        column->addStretch(1);
        host.show();
        // Gives the layout and the painting a few turns before the buttons are looked at.
        testsupport::spin(30);
        const QStringList labels = frameSectionLabels(host);
        for (const QString& w : c.want)
            EXPECT_TRUE(labels.contains(w)) << w.toStdString();
        for (const QString& n : c.never)
            EXPECT_FALSE(labels.contains(n)) << n.toStdString();
        if (c.want.contains(QStringLiteral("Pick"))) {
            ZqSliderRow* softness = nullptr;
            // The row is found by its shown value, as it has no name of its own. It shows the
            // stored 80 %, while its slider stands at its end of 0.5: the number isn't changed
            // just by being shown.
            for (ZqSliderRow* row : host.findChildren<ZqSliderRow*>())
                if (row->valueText() == QStringLiteral("80%"))
                    softness = row;
            ASSERT_NE(softness, nullptr) << "the stored 0.8 reads 80%";
            EXPECT_DOUBLE_EQ(softness->shownValue(), 0.5) << "while the slider stops at its end";
        }
        host.adjustSize();
        saveShot(host, c.shot);
    }
}

// Opens the project itself, so a test must not do so before. The layout without margins gives the
// inspector the whole of the holder's height, which two of the tests measure.
void CanvasOnXvfb::showFrameInspector(QWidget& holder)
{
    open();
    studio(2);
    st().desk.frameSelected = true;
    st().selWindow.reset();
    // A photo rather than a video keeps the frame's section short: there are no rows for the key.
    scene(2).framePath = QStringLiteral("/pictures/window.png");
    scene(2).frameStudio = SceneFrameOverlay::newComposite(*scene(2).framePath, true, 0, false).toJson();
    holder.setFixedSize(320, 700);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PcPropsHost(pc(), &holder));
    holder.show();
}

// Measures the distance between two widgets in the holder's coordinates. An inspector that spread
// its rows over the full height would show a gap of much more than the 24 px allowed.
TEST_F(CanvasOnXvfb, TheFrameSectionStacksAtTheTopOfATallInspector)
{
    // Right after a frame pick the inspector holds only the frame section: its rows stay
    // together at the top, with no gap opened by the inspector's height.
    QWidget holder;
    showFrameInspector(holder);
    testsupport::spin(30);
    ZqTile* tile = nullptr;
    // Other tiles may exist hidden in the same inspector, so only a visible one counts.
    for (ZqTile* t : holder.findChildren<ZqTile*>())
        if (t->isVisibleTo(&holder))
            tile = t;
    QAbstractButton* replace = nullptr;
    for (QAbstractButton* b : holder.findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Replace") && b->isVisibleTo(&holder))
            replace = b;
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(replace, nullptr);
    // The tile's lower edge and the button's upper one, both mapped to the holder, as they have
    // different parents.
    const int tileBottom = tile->mapTo(&holder, QPoint(0, tile->height())).y();
    const int replaceTop = replace->mapTo(&holder, QPoint(0, 0)).y();
    EXPECT_LT(replaceTop - tileBottom, 24) << "tile ends at " << tileBottom << ", Replace starts at " << replaceTop;
    // A set frame has its "Transform" section below, with its position and size rows.
    QLabel* transform = nullptr;
    for (QLabel* l : holder.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("TRANSFORM") && l->isVisibleTo(&holder))
            transform = l;
    ASSERT_NE(transform, nullptr) << "no Transform section under the frame";
    EXPECT_GT(transform->mapTo(&holder, QPoint(0, 0)).y(), replaceTop);
    QStringList rows;
    for (QLabel* l : holder.findChildren<QLabel*>())
        if (l->isVisibleTo(&holder) && (l->text() == QStringLiteral("Position") || l->text() == QStringLiteral("Size")))
            rows << l->text();
    // One "Position" and one "Size" among the visible labels, no more: two would mean that an old
    // set of rows had been left standing.
    EXPECT_EQ(rows.size(), 2) << rows.join(QLatin1Char(' ')).toStdString();
}

// The opposite of the tall inspector: with 300 px there isn't enough room. The layout could shrink
// the rows below what they need, and the test looks for any widget that has become smaller than
// its own minimum.
TEST_F(CanvasOnXvfb, TheFrameSectionScrollsInALowInspectorRatherThanSqueezeItsRows)
{
    // The frame's section and its Transform rows are taller than a low window's
    // inspector: the column scrolls, and no row is pressed under the height of its words.
    open();
    studio(2);
    st().desk.frameSelected = true;
    st().selWindow.reset();
    // A keyed clip: the key's colour and slider rows show too.
    scene(2).framePath = QStringLiteral("/clips/frame.mp4");
    scene(2).frameStudio = SceneFrameOverlay::newComposite(*scene(2).framePath, false, 4, true).toJson();
    scene(2).frameRect = std::vector<double>{0.1, 0, 0.8, 1};
    QWidget holder;
    // Width and height are both fixed, so the holder can't grow and avoid the question.
    holder.setFixedSize(320, 300);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PcPropsHost(pc(), &holder));
    holder.show();
    testsupport::spin(30);
    QStringList squeezed;
    // Collects all that are too low with class, name and sizes, so a failure tells which ones and
    // by how much.
    for (QWidget* w : holder.findChildren<QWidget*>())
        if (w->isVisibleTo(&holder) && w->height() < w->minimumSizeHint().height())
            squeezed << QStringLiteral("%1 %2 (%3 of %4 px)")
                            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                            .arg(w->height())
                            .arg(w->minimumSizeHint().height());
    EXPECT_EQ(squeezed.join(QStringLiteral(", ")).toStdString(), "");
    QScrollArea* scroll = nullptr;
    for (QScrollArea* a : holder.findChildren<QScrollArea*>())
        if (a->isVisibleTo(&holder))
            scroll = a;
    ASSERT_NE(scroll, nullptr) << "nothing scrolls";
    // A maximum above 0 means that the content is higher than the view, so it really scrolls and
    // doesn't merely have a scroll area around it.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// Each typed value changes one side of the frame. A field that remembered the whole rectangle from
// when it was drawn would put the other three back, and the sequence below is made to show that.
TEST_F(CanvasOnXvfb, TheFramesTransformRowsKeepEachValueTypedIntoThem)
{
    // The operator types one field after the other into the frame's Transform rows, as
    // they stand: each value lands on the frame as it is by then, not as it was when
    // the rows were drawn.
    QWidget holder;
    showFrameInspector(holder);
    // The window has the keyboard, as the desk has: a focused field then holds the
    // inspector as it is while the operator types from one field to the next.
    holder.activateWindow();
    // Without an active window the fields get no focus, and the inspector would be rebuilt after
    // every value, which isn't how an operator uses it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    testsupport::spin(30);
    // Finds the field anew for each value by its label and takes the visible one. Clicks, replaces
    // the text and ends with Return.
    const auto type = [&](const QString& label, const QString& text) {
        PcNum* field = nullptr;
        for (PcNum* n : holder.findChildren<PcNum*>(QStringLiteral("pcNum")))
            if (n->isVisibleTo(&holder) && n->spec().label == label)
                field = n;
        ASSERT_NE(field, nullptr) << label.toStdString();
        testsupport::clickOn(field->edit());
        field->edit()->selectAll();
        QTest::keyClicks(field->edit(), text);
        QTest::keyClick(field->edit(), Qt::Key_Return);
        testsupport::spin(30);
    };
    struct Step {
        const char* label;
        const char* text;
        std::vector<double> rect; // x, y, w, h after it
    };
    // The photo starts fitted at 192, 108, 1536 × 864 of the 1920 × 1080 canvas.
    ASSERT_TRUE(scene(2).frameRect);
    // X 0 makes the left side 0. W 1728 is 1728 / 1920 = 0.9, with the X just typed still at 0.
    // After Y, X 96 gives 96 / 1920 = 0.05, while W and Y keep the values typed before.
    for (const Step& step : {Step{"X", "0", {0, 0.1, 0.8, 0.8}}, Step{"W", "1728", {0, 0.1, 0.9, 0.8}},
                             Step{"Y", "0", {0, 0, 0.9, 0.8}}, Step{"X", "96", {0.05, 0, 0.9, 0.8}}}) {
        SCOPED_TRACE(step.label);
        type(QString::fromLatin1(step.label), QString::fromLatin1(step.text));
        ASSERT_TRUE(scene(2).frameRect);
        // The size is asserted before the four sides are read, since it is a plain list and not a
        // type with four members.
        ASSERT_EQ(scene(2).frameRect->size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR((*scene(2).frameRect)[i], step.rect[i], 1e-9) << "side " << i << " of " << (*scene(2).frameRect)[0] << " "
                                                                     << (*scene(2).frameRect)[1] << " " << (*scene(2).frameRect)[2] << " "
                                                                     << (*scene(2).frameRect)[3];
    }
}

namespace {

// A 10 s frame clip cut to `parts`, paused with the play head at 2.5 s.
void timelineOnCutClip(LiveScene& s, DeskState& d, std::vector<StudioSegment> parts)
{
    s.framePath = QStringLiteral("/clips/loop.mp4");
    // The composite is made for the full 10 seconds, and the cuts are put in afterwards; the
    // timeline shows only what is left of them.
    StudioData cut = SceneFrameOverlay::newComposite(*s.framePath, false, 10, true);
    // The kept length is added up before the parts are moved into the composite, after which the
    // list passed in is empty.
    double length = 0;
    for (const StudioSegment& p : parts)
        length += p.duration();
    cut.fgSegments = std::move(parts);
    s.frameStudio = cut.toJson();
    // The timeline's fields are set directly, as if the engine had reported the clip. The head
    // counts in kept seconds, so for the first part of 3 s it is at the same place in the clip.
    d.tlSourceSec = 10;
    d.tlLength = length;
    d.tlHead = 2.5;
    d.tlPaused = true;
}

} // namespace

// Sets up a timeline with everything it can draw and saves its picture, then exchanges the clip
// for a photo. The readout is compared as text, because that is where the two states differ most
// clearly.
TEST_F(CanvasOnXvfb, TheFrameTimelineWithPartsTextsBoxesAndAMarquee)
{
    open();
    studio(1);
    LiveScene& s = scene(1);
    timelineOnCutClip(s, st().desk, {{0, 3}, {4, 7}, {8, 10}});
    s.texts[0].inTimeMs = 1200;
    s.texts[1].inTimeMs = 4500;
    s.texts[1].pinned = true;
    FrameTimelinePanel panel(pc());
    panel.resize(1000, 260);
    panel.show();
    // The parts are 3, 3 and 2 seconds long, 8 in all, although the clip has 10.
    EXPECT_EQ(panel.readout(), QStringLiteral("2.50s / 8.00s"));
    // Selected text and marquee are kept with the edits and not in the panel, so they can be set
    // without a pointer.
    pc().playback().edits.picked = {0};
    pc().playback().edits.marquee = QRectF(300, 40, 180, 40);
    testsupport::spin(30);
    saveShot(panel, "frame_timeline.png");

    // A photo frame: a 10 s axis, no clip, the wheel does nothing.
    s.frameStudio = SceneFrameOverlay::newComposite(*s.framePath, true, 0, false).toJson();
    pc().playback().edits.marquee.reset();
    EXPECT_FALSE(panel.hasClip());
    // An axis of 10 s is shown even without a clip, so that texts can still be placed in time.
    EXPECT_DOUBLE_EQ(panel.shownLength(), 10);
    EXPECT_EQ(panel.readout(), QStringLiteral("No frame clip"));
    EXPECT_FALSE(sendWheel(panel, {600, 60}, 120, Qt::ControlModifier)) << "an inert wheel";
}

namespace {

// Several lanes have a button with the same tip, so the one wanted is counted off among the
// visible ones. The counter goes down only for buttons that fit.
ZqButton* timelineButton(QWidget& panel, const QString& tooltip, int nth = 0)
{
    for (ZqButton* b : panel.findChildren<ZqButton*>())
        if (b->toolTip() == tooltip && b->isVisible() && nth-- == 0)
            return b;
    return nullptr;
}

} // namespace

// The panel is made too low for its lanes. The ruler and the frame's lane must stay while the
// others scroll, and presses have to find the lane that is visible at their place.
TEST_F(CanvasOnXvfb, TheFrameTimelineLanesScrollBelowTheRulerAndTheirButtonsAct)
{
    open();
    studio(1);
    DeskState& d = st().desk;
    timelineOnCutClip(scene(1), d, {{0, 3}, {4, 7}});
    FrameTimelinePanel panel(pc());
    panel.resize(900, 200);
    panel.show();
    testsupport::spin(30);
    FrameTimelineEdits& edits = pc().playback().edits;

    // The ruler paints only when what it shows changes.
    FrameTimelineRuler& ruler = panel.ruler();
    // Given its own values the ruler finds no difference and reports that nothing needs painting.
    // The head moves often during playback, and painting each time would be costly.
    EXPECT_FALSE(ruler.setValues(ruler.values()));
    EXPECT_DOUBLE_EQ(ruler.values().head, 2.5);
    EXPECT_EQ(ruler.geometry().top(), int(panel.laneTop()));

    // Five lanes do not fit: they scroll, the ruler and the Frame lane stay.
    QScrollBar* bar = panel.laneScroll().verticalScrollBar();
    // Two texts and three boxes make five lanes. Without something to scroll the checks below
    // would prove nothing, so it is asserted.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(ruler.geometry().top(), int(panel.laneTop()));
    // The scroll position is also stored with the edits, where the hit test for presses reads it.
    EXPECT_EQ(edits.laneScroll, bar->maximum());
    // After scrolling, the topmost visible row is the second text; a tap there picks it.
    const double lanesTop = panel.laneTop() + FrameTimelinePanel::kRulerH + FrameTimelinePanel::kFrameH;
    // The middle of the second lane, counted from the top of the lanes, less what has been
    // scrolled away.
    const double rowY = lanesTop + FrameTimelineEdits::kLaneH * 1.5 - bar->maximum();
    // The text has no time of its own, so the place along the axis is near the end of the 6 kept
    // seconds; 8 px and the label's width lie before the axis begins.
    panel.pressAt({8 + FrameTimelineEdits::kLabelW + panel.xOf(6) - 4, rowY}, Qt::LeftButton, Qt::NoModifier);
    panel.release();
    EXPECT_EQ(edits.picked, std::set<int>{1});
    bar->setValue(0);

    // A tap on the second kept part selects it.
    panel.pressAt({8 + FrameTimelineEdits::kLabelW + panel.xOf(4), panel.laneTop() + 30}, Qt::LeftButton,
                  Qt::NoModifier);
    panel.release();
    // Second 4 of the kept time lies in the second part, since the first one ends at 3.
    EXPECT_EQ(d.tlPart, 1);

    // "Start here" puts the picked text on the play head.
    edits.picked = {0};
    edits.text = 0;
    // The picked text was set directly, so the panel is told to make its buttons for it. The one
    // looked for exists only with a text picked.
    emit pc().playback().rebuild();
    ZqButton* startHere = nullptr;
    for (ZqButton* b : panel.findChildren<ZqButton*>())
        if (b->text() == QStringLiteral("Start here"))
            startHere = b;
    ASSERT_NE(startHere, nullptr);
    ASSERT_TRUE(startHere->isVisible() && startHere->isEnabled());
    startHere->click();
    // The head is at 2.5 s, which is stored as 2500 ms.
    ASSERT_TRUE(waitUntil([&] { return scene(1).texts[0].inTimeMs == 2500; }));

    // The lock button flips the user's lock.
    ZqButton* lock = timelineButton(panel, QStringLiteral("Lock"));
    ASSERT_NE(lock, nullptr);
    lock->click();
    ASSERT_TRUE(waitUntil([&] { return scene(1).texts[0].pinned; }));

    // The box buttons follow what the drawing order allows, and a move rewrites every z.
    const std::vector<int> order = scene(1).drawOrder(false);
    for (int i = 0; i < 3; ++i) {
        FrameTimelinePanel fresh(pc());
        fresh.resize(900, 400);
        fresh.show();
        testsupport::spin(10);
        // The drawing order runs from the bottom up and the lanes from the top down, so for three
        // boxes lane i belongs to place 2 - i.
        const int box = order[std::size_t(2 - i)];  // lanes run topmost first
        ZqButton* up = timelineButton(fresh, QStringLiteral("Bring up"), i);
        ZqButton* down = timelineButton(fresh, QStringLiteral("Send down"), i);
        ASSERT_TRUE(up && down);
        // Compared with the rule itself rather than with fixed values, so the buttons can't offer
        // a move that would then be refused.
        EXPECT_EQ(up->isEnabled(), FrameTimelineEdits::sourceCanMove(scene(1), box, 1, false)) << box;
        EXPECT_EQ(down->isEnabled(), FrameTimelineEdits::sourceCanMove(scene(1), box, -1, false)) << box;
    }
    FrameTimelinePanel tall(pc());
    tall.resize(900, 400);
    tall.show();
    testsupport::spin(10);
    ZqButton* down = timelineButton(tall, QStringLiteral("Send down"));  // the topmost box
    ASSERT_TRUE(down && down->isEnabled());
    down->click();
    ASSERT_TRUE(waitUntil([&] { return scene(1).drawOrder(false) != order; }));
    const std::vector<int> moved = scene(1).drawOrder(false);
    // After a move all boxes have their places numbered 0, 1, 2. If only the moved one got a new
    // number, two boxes might share one and their order would be left to chance.
    for (std::size_t pos = 0; pos < moved.size(); ++pos)
        EXPECT_EQ((*scene(1).customRects)[std::size_t(moved[pos])].z, int(pos));
    // The box moved is the one that was on top, and it ends up selected.
    EXPECT_EQ(st().selWindow, order.back());
    saveShot(tall, "frame_timeline_lanes.png");
}

// The zoom is chosen so the clip fits the lanes, but the width and the clip's length may become
// known later than the panel. The test goes through both delays and then through the case where
// the operator has chosen a zoom.
TEST_F(CanvasEditing, TheFrameTimelineFitsTheClipToTheWidthTheDeskGivesIt)
{
    open();
    studio(1);
    timelineOnCutClip(scene(1), st().desk, {{0, 3}, {4, 7}});
    FrameTimelineEdits& edits = pc().playback().edits;
    // A zoom of 0 stands for "not fitted yet"; each part below starts with it.
    edits.zoom = 0;
    // Built inside the dock before its layout has given it a width, as the desk builds it.
    QWidget dock;
    auto* panel = new FrameTimelinePanel(pc(), &dock);
    auto* column = new QVBoxLayout(&dock);
    column->addWidget(panel);
    dock.resize(1000, 260);
    dock.show();
    // The layout gives the panel its width only after the dock is shown. Fitting before that would
    // be done for a much smaller width.
    ASSERT_TRUE(waitUntil([&] { return panel->width() > 900; }));
    settle();
    EXPECT_DOUBLE_EQ(edits.zoom, FrameTimelineEdits::fitZoom(panel->laneWidth(), 6)) << "6 s kept, in 80 % of the lanes";

    // A frame just placed: the timeline is shown before the engine reported the clip, so
    // its first fit is on the empty 10 s axis; the clip's length, when the poll brings it,
    // fits once more.
    st().desk.tlLength = 0;
    st().desk.tlSourceSec = 0;
    edits.zoom = 0;
    // Hiding and showing counts as being opened anew, which makes the panel fit again with what it
    // knows by then.
    panel->hide();
    panel->show();
    settle();
    // Asserted, since the next check has a meaning only if the first fit was made for the empty 10
    // s axis.
    ASSERT_DOUBLE_EQ(edits.zoom, FrameTimelineEdits::fitZoom(panel->laneWidth(), 10));
    previewFake.script("frameStatus", {testsupport::FakeLiveChannel::Answer::of("0,10000,1")});
    pc().playback().start();
    // The poll runs on the virtual clock, so one interval is enough for one question.
    clock.advance(FrameTimelinePlayback::kPollMs);
    EXPECT_TRUE(waitUntil([&] { return st().desk.tlLength > 5.9; })) << "the poll took the clip's length";
    settle();
    EXPECT_DOUBLE_EQ(edits.zoom, FrameTimelineEdits::fitZoom(panel->laneWidth(), 6)) << "fitted to the clip once known";
    // The poll is stopped, because the next part sets the length back to 0 and a further answer
    // would bring it in too early.
    pc().playback().stop();

    // Once the operator zoomed, a clip's length no longer changes the zoom.
    st().desk.tlLength = 0;
    st().desk.tlSourceSec = 0;
    edits.zoom = 0;
    panel->hide();
    panel->show();
    settle();
    ZqButton* zoomIn = nullptr;
    for (ZqButton* b : panel->findChildren<ZqButton*>())
        if (b->toolTip() == QStringLiteral("Zoom in (Ctrl + wheel)"))
            zoomIn = b;
    ASSERT_TRUE(zoomIn);
    testsupport::clickOn(zoomIn);
    const double zoomed = edits.zoom;
    // One click enlarges by 1.4, starting from the fit on the empty axis.
    EXPECT_DOUBLE_EQ(zoomed, FrameTimelineEdits::fitZoom(panel->laneWidth(), 10) * 1.4);
    previewFake.script("frameStatus", {testsupport::FakeLiveChannel::Answer::of("0,10000,1")});
    pc().playback().start();
    clock.advance(FrameTimelinePlayback::kPollMs);
    EXPECT_TRUE(waitUntil([&] { return st().desk.tlLength > 5.9; }));
    settle();
    // The length has arrived as before, but the zoom is the operator's now and isn't fitted again.
    EXPECT_DOUBLE_EQ(edits.zoom, zoomed);
    pc().playback().stop();
}

// The buttons are widgets laid over painted lanes, so they have to be made and moved when the
// number of texts changes. The test finds out the lane of each by its height.
TEST_F(CanvasEditing, TheFrameTimelinesLaneButtonsFollowTextsAddedToTheScene)
{
    open();
    studio(1);
    timelineOnCutClip(scene(1), st().desk, {{0, 3}, {4, 7}});
    FrameTimelinePanel panel(pc());
    panel.resize(900, 400);
    panel.show();
    settle();
    // A whole division by the lane's height gives the lane's number, counted from 0 within the
    // scrolled content.
    const auto rowOf = [](const QWidget* b) { return b->geometry().center().y() / int(FrameTimelineEdits::kLaneH); };
    const auto buttons = [&](const QString& tooltip) {
        std::vector<int> rows;
        for (ZqButton* b : panel.findChildren<ZqButton*>())
            if (b->toolTip() == tooltip && b->isVisible())
                rows.push_back(rowOf(b));
        // The children come in the order they were made, which needn't be that of the lanes.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::size_t texts = scene(1).texts.size();
    ASSERT_EQ(buttons(QStringLiteral("Lock")).size(), texts);
    // A text comes in from elsewhere (the scene code, the text tool): one more text lane
    // above the boxes, and every box's buttons move down with their lanes.
    scene(1).texts.push_back(canvasText(QStringLiteral("t9"), 0.2, 0.2));
    pc().rebuild();
    settle();
    EXPECT_EQ(buttons(QStringLiteral("Lock")).size(), texts + 1);
    const std::vector<int> up = buttons(QStringLiteral("Bring up"));
    ASSERT_FALSE(up.empty());
    // With the texts in lanes 0 up to their number less one, the first box is in the lane whose
    // number equals the count of all texts, the new one included.
    EXPECT_EQ(up.front(), int(texts + 1)) << "the topmost box's lane comes after the texts";
}

// The row stands for the frame in the dock's list of sources. It is built anew for each state,
// since it takes its look from the scene when it is made.
TEST_F(CanvasEditing, TheDocksFrameRowSelectsRemovesAndLocksTheFrame)
{
    open();
    studio(2);
    {
        FrameSwitchRow row(pc(), scene(2), true);
        EXPECT_EQ(row.objectName(), QStringLiteral("frame:0"));
        EXPECT_EQ(row.name(), QStringLiteral("studio"));
        ASSERT_NE(row.frameSwitch(), nullptr);
        EXPECT_TRUE(row.frameSwitch()->value());
        EXPECT_FALSE(row.highlighted());
        // A press on the row itself, to the left of the switch, selects the frame.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(40, 17));
        ASSERT_TRUE(waitUntil([&] { return st().desk.frameSelected; }));
    }
    EXPECT_TRUE(FrameSwitchRow(pc(), scene(2), true).highlighted()) << "a set and selected frame is highlighted";

    // Switched off on the edited scene, the frame goes.
    {
        FrameSwitchRow row(pc(), scene(2), true);
        // The switch's signal is sent directly; the row reacts to it as to a click. A removed
        // frame may be stored as no path or as an empty one.
        emit row.frameSwitch()->toggled(false);
        ASSERT_TRUE(waitUntil([&] { return !scene(2).framePath || scene(2).framePath->isEmpty(); }));
    }

    // A template frame shows a lock in place of the switch.
    LiveScene templated = scene(1);
    templated.framePath = QStringLiteral("/frames/news desk.mp4");
    templated.frameSrcPath = QStringLiteral("/frames/news desk.gfx");
    FrameSwitchRow locked(pc(), templated, false);
    EXPECT_EQ(locked.frameSwitch(), nullptr);
    // The name shown is the file's, without folder and ending; a space in it is kept.
    EXPECT_EQ(locked.name(), QStringLiteral("news desk"));
}

// Space has this meaning only when there is something to play. Without a length it isn't taken and
// remains free for whatever has the focus.
TEST_F(CanvasEditing, SpacePlaysTheFrameClipOnlyWhileTheTimelineHasALength)
{
    open();
    studio(1);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    st().desk.tlLength = 0;
    st().desk.tlPaused = true;
    EXPECT_FALSE(screen->hooks().desk.layoutKey(&space));
    EXPECT_TRUE(st().desk.tlPaused);
    st().desk.tlLength = 5;
    EXPECT_TRUE(screen->hooks().desk.layoutKey(&space));
    EXPECT_FALSE(st().desk.tlPaused);
}

// Switches free size on by its chip in the panel and pulls the handles with a real pointer, then
// compares the model, the engine's call, the scene's payload and the saved book. At the end it
// does the same on air, where fewer tools are shown.
TEST_F(CanvasOnXvfb, FreeSizeOnTheClassicPreviewStretchesThePictureByItsHandles)
{
    open();
    st().desk.studioMode = false;
    st().scenes().active = 1;
    st().editIdx = 1;
    st().previewOn = true;
    st().editBoxes = true;
    st().selWindow = 1;
    // The fixture's members again, so that TearDown() removes the texture after the preview of
    // this test is gone.
    bars = std::make_unique<CanvasBars>();
    texture = embedding.textureRegistrar()->registerTexture(&bars->texture);
    st().previewTexture = texture;
    PcPreviewSurface classic(pc(), &embedding, false);
    classic.resize(640, 360);
    classic.move(40, 60);
    classic.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&classic));
    embedding.textureRegistrar()->markTextureFrameAvailable(texture);
    ASSERT_TRUE(waitUntil([&] { return classic.picture()->framesShown() > 0; }));
    // The selected box's source panel beside it, as the desk shows it outside studio mode.
    SourcePanel panel(*screen, nullptr);
    panel.resize(340, 760);
    panel.move(700, 20);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    settle();
    // The panel and the preview are separate windows, so the points are given for the whole screen
    // and not for the work area.
    const auto clickAt = [&](QPoint global) {
        xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    };
    // Looked up at each use, since the panel is rebuilt when the switch changes and the old chips
    // are gone.
    const auto freeChips = [&] { return panel.findChild<ZqChips*>(QStringLiteral("srcFreeSize")); };
    ASSERT_NE(freeChips(), nullptr);
    QWidget* chip = freeChips()->chips().front();
    // The panel is longer than its window. A click on the screen can only reach a chip that has
    // been scrolled into view.
    testsupport::scrollIntoView(chip);
    settle();
    clickAt(chip->mapToGlobal(chip->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return pc().sourceShapes().freeSizeOn(); })) << "the chip switches free size on";
    settle();
    ASSERT_NE(freeChips(), nullptr);
    EXPECT_TRUE(freeChips()->isOn(1)) << "and shows as on";
    saveShot(panel, "free_size_chip_on.png");

    // The right handle pulled 40 px right: the picture stretches, the box stays.
    classic.build();
    settle();
    const auto handleAt = [&](const QString& key) -> std::optional<QPoint> {
        for (const PcOverlayItem& i : classic.overlay()->items())
            if (i.key == key)
                return classic.overlay()->mapToGlobal(i.rect.center().toPoint());
        return std::nullopt;
    };
    // The handles are numbered after the box: 1 is the right side and 0 the left. The last number
    // isn't the box's.
    const std::optional<QPoint> right = handleAt(QStringLiteral("freesize_1_1"));
    ASSERT_TRUE(right.has_value()) << "eight handles on the selected box";
    const SceneRect box = (*scene(1).customRects)[1];
    // Cleared just before the pull, so the last call found below belongs to it.
    fake.clear();
    xdotool({QStringLiteral("mousemove"), QString::number(right->x()), QString::number(right->y())});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 5; ++k)
        xdotool({QStringLiteral("mousemove"), QString::number(right->x() + 8 * k), QString::number(right->y())});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    const LiveSource& video = *scene(1).windows[1];
    // 8 px a step, 40 in all. Only a lower limit is asked for, and then the exact value is used
    // for all the comparisons that follow.
    ASSERT_TRUE(waitUntil([&] { return video.stretchX > 1.05; })) << video.stretchX;
    EXPECT_DOUBLE_EQ(video.stretchY, 1.0);
    // The picture grows about its centre, so it also has to move to the right for its left side to
    // stay.
    EXPECT_GT(video.offX, 0) << "the left side stays where it was";
    EXPECT_EQ((*scene(1).customRects)[1], box) << "the box itself does not move";
    saveShot(classic, "free_size_stretched.png");
    // What the engine is told and what is saved.
    settle();
    ASSERT_GT(fake.count("updateWindowTransform"), 0);
    EXPECT_DOUBLE_EQ(canvasfixtures::numberArg(fake.lastArgs("updateWindowTransform"), "stretchX"), video.stretchX);
    EXPECT_DOUBLE_EQ(canvasfixtures::numberArg(fake.lastArgs("updateWindowTransform"), "stretchY"), 1.0);
    // The payload is what a complete scene carries to an engine. The stretch must be in it too, or
    // the next full send would undo what the single call did.
    EXPECT_DOUBLE_EQ(scene(1).toNativePayload(false)["windows"][1]["stretchX"].get<double>(), video.stretchX);
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[1].windows[1]->stretchX == video.stretchX; }));

    // On air the editing chrome keeps the selected box's handles (and no hint), and they pull.
    st().onAir = true;
    // On air without layout mode the preview has only the reduced set of tools, and the hint is
    // left out.
    st().editBoxes = false;
    classic.build();
    settle();
    const std::optional<QPoint> left = handleAt(QStringLiteral("freesize_1_0"));
    ASSERT_TRUE(left.has_value()) << "the on-air chrome shows the handles";
    EXPECT_FALSE(handleAt(QStringLiteral("boxhint_1")).has_value());
    const double stretched = video.stretchX;
    xdotool({QStringLiteral("mousemove"), QString::number(left->x()), QString::number(left->y())});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 4; ++k)
        xdotool({QStringLiteral("mousemove"), QString::number(left->x() - 6 * k), QString::number(left->y())});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    // The left handle pulled outwards stretches further, from the width reached before and not
    // from 1.
    EXPECT_TRUE(waitUntil([&] { return video.stretchX > stretched + 0.02; })) << video.stretchX;
    st().onAir = false;
}

// Goes the operator's whole way with a real pointer: select a video, press its badge, choose the
// target in the menu. At the end the properties must have changed from the source's card to the
// reflection's panel.
TEST_F(CanvasOnXvfb, AReflectionChosenFromAVideoCardShowsItsPanelInProperties)
{
    open();
    showStage(1);
    auto* desk = static_cast<LiveStudioDesk*>(screen->deskFrame());
    ASSERT_NE(desk, nullptr);
    // The video box selected by a click: its Source card is the properties.
    const SceneRect r = scene(1).effectiveRects(false)[1];
    xdotool(moveTo(onCanvas(r.x + r.w / 2, r.y + r.h / 2)) << QStringLiteral("click") << QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return st().selWindow == 1; }));
    // The properties follow the selection with a delay. The card has to be there first, since the
    // check is about leaving it.
    ASSERT_TRUE(waitUntil([&] { return desk->propsCardSlot() == QStringLiteral("mSource"); }));
    // Its reflection badge, then the picture box in "Where to reflect?".
    const auto itemAt = [&](const QString& key) { return overlayItemAt(key); };
    settle();
    // Looked up after settling, when the badges of the newly selected box have been built.
    const std::optional<QPoint> badge = itemAt(QStringLiteral("boxrefl_1"));
    ASSERT_TRUE(badge.has_value());
    xdotool(moveTo(*badge) << QStringLiteral("click") << QStringLiteral("1"));
    QMenu* menu = nullptr;
    // As a popup without a known parent the menu is searched among the top-level windows and
    // recognised by its heading.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && !m->actions().isEmpty()
                                                   && m->actions().front()->text() == QStringLiteral("Where to reflect?"))
                menu = m;
        return menu != nullptr;
    }));
    QAction* target = nullptr;
    // The heading and unusable targets are disabled entries and are passed over; the name begins
    // with the box's number, counted from one.
    for (QAction* a : menu->actions())
        if (a->isEnabled() && a->text().startsWith(QStringLiteral("Source 1")))
            target = a;
    ASSERT_NE(target, nullptr);
    // The place of the entry comes from the menu itself and is turned into screen coordinates for
    // the pointer.
    const QPoint onItem = menu->mapToGlobal(menu->actionGeometry(target).center());
    xdotool({QStringLiteral("mousemove"), QString::number(onItem.x()), QString::number(onItem.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // Both have to be true: the reflection exists, and it is the one selected. The properties go
    // by the second.
    ASSERT_TRUE(waitUntil([&] { return scene(1).windows[1]->refl.has_value() && PcReflHandles::selected(pc()) == 1; }));
    // The properties show the reflection's panel, not the empty source card.
    EXPECT_TRUE(waitUntil([&] { return desk->pcShowLayoutProps() && desk->sidePanel()->findChild<QWidget*>(QStringLiteral("reflPanel")) != nullptr; }))
        << desk->propsCardSlot().toStdString();
    settle();
    // A panel that was exchanged only in part might still show the source card's hint for "nothing
    // selected", so all visible labels are gone through.
    for (const QLabel* label : desk->sidePanel()->findChildren<QLabel*>())
        if (label->isVisibleTo(desk->sidePanel())) {
            EXPECT_NE(label->text(), QStringLiteral("Tap a source on the preview to edit it."));
        }
    // Searched again after settling: it must not just have been made but also still be there and
    // visible.
    const QWidget* panel = desk->sidePanel()->findChild<QWidget*>(QStringLiteral("reflPanel"));
    EXPECT_TRUE(panel && panel->isVisibleTo(desk->sidePanel()));
}
