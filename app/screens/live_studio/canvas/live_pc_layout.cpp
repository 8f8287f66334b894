/*
 * Connects the studio's canvas to the scene being edited: it fills the desk's hooks, builds the
 * preview and work-area widgets, and changes the stored scenes when boxes, texts, sources or
 * graphics are worked on. Most layout edits start from draft(), which points into the scene book
 * while studio mode shows an unlocked scene, and end in layoutCheckpoint or editCommit. The
 * checkpoint records an undo step, and the commit saves the book, pushes the scene if it is the
 * program, and asks for a preview sync. Zooming and panning a source picture skips the undo
 * history: it changes the source, sends the new values while the stage is live, and saves.
 * Selection, guides, view and history sit in the screen's shared state, so a change there is
 * announced with rebuild(). Work that waits for an answer takes an edit ticket first and checks it
 * before touching the scene.
 */
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/frames/template_saver.h"
#include "app/screens/live_studio/canvas/pc_graphic_handles.h"
#include "app/screens/live_studio/canvas/live_shapes.h"
#include "app/screens/live_studio/canvas/pc_layout_chooser.h"
#include "app/screens/live_studio/frames/frame_placement.h"
#include "app/screens/live_studio/frames/frame_timeline_panel.h"
#include "app/widgets/desk/zq_section.h"
#include "app/screens/live_studio/frames/frame_timeline_moves.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"
#include "app/screens/live_studio/base/canvas_snap.h"
#include "app/screens/live_studio/canvas/pc_fullscreen_view.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/canvas/pc_arrange_strip.h"
#include "app/screens/live_studio/canvas/pc_layout_keys.h"
#include "app/screens/live_studio/canvas/pc_props_host.h"
#include "app/screens/live_studio/canvas/pc_preview_sync.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/canvas/pc_preview_buttons.h"
#include "app/screens/live_studio/canvas/pc_work_area.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

namespace {
namespace live_pc_layout_parts {

const QString kPcLayoutLog = QStringLiteral("LiveCanvas");

// Fills a hook that is still empty and leaves a filled one alone, so whoever fills a hook first
// keeps it. Code that must take part beside an earlier handler has to wrap it instead, as is done
// for fillSlot and layoutKey.
template<typename Hook, typename Fill>
void fillHook(Hook& hook, Fill fill)
{
    if (!hook)
        hook = std::move(fill);
}

} // namespace live_pc_layout_parts
} // namespace

namespace lpl = live_pc_layout_parts;

PcLayout::PcLayout(LiveStudio& screen)
    : screen_(screen)
    , arrange_(*this)
    , layers_(*this)
    , textHandles_(new PcTextHandles(*this))
    , tables_(new PcTables(*this))
    , boxFit_(std::make_unique<PcBoxFit>(*this))
    , timeline_(std::make_unique<FrameTimelineMoves>())
    , playback_(std::make_unique<FrameTimelinePlayback>(screen.state().desk))
    , placement_(std::make_unique<FramePlacement>(*this))
    , overlay_(std::make_unique<SceneFrameOverlay>(*this))
    , sourceShapes_(std::make_unique<PcSourceShapes>(*this))
    , graphicHandles_(new PcGraphicHandles(*this))
    , shapes_(new LiveShapes(*this))
    , chooser_(new PcLayoutChooser(*this))
    , templates_(new TemplateSaver(*this))
{
    // The draft is looked up at each call, not stored, because the edited scene changes with the
    // selection and its address can change with the book.
    timeline_->draft = [this]() -> const LiveScene* { return draft(); };
    attachTimeline();
    StudioHooks& hooks = screen_.hooks();
    // A loaded book leaves layout mode after whatever the desk does on a load.
    StudioHooks::Step before = hooks.exitLayoutMode;
    // The earlier hook is captured by value, since the assignment overwrites the original. Calling
    // hooks.exitLayoutMode from inside the new closure would make it call itself without end.
    hooks.exitLayoutMode = [this, before] {
        if (before)
            before();
        exitLayoutMode();
        // A loaded book: template frames whose playable copy is gone get one again.
        overlay_->ensureAllFrameFiles();
    };
    StudioHooks::Step asked = hooks.requestPreviewSync;
    hooks.requestPreviewSync = [this, asked] {
        if (asked)
            asked();
        requestPreviewSync();
    };
    attachDesk(hooks.desk);
}

void PcLayout::attachDesk(DeskHooks& desk)
{
    // The File menu's entries and the keys reach the history here; a hook the screen's
    // owner filled already stays, and a key another part of the desk takes first is left to it.
    auto framePanel = desk.fillSlot;
    // Names known here win over the earlier filler. A timeline asked for without an edited scene
    // falls through to that filler, and with no filler the slot gets a null widget.
    desk.fillSlot = [this, framePanel](const QString& slot, QWidget* parent) -> QWidget* {
        LiveScene* scene = draft();
        if (slot == QLatin1String("pcLayoutProps"))
            return new PcPropsHost(*this, parent);
        if (slot == QLatin1String("pcArrangeStrip"))
            return new PcArrangeStrip(*this, parent);
        if (slot == QLatin1String("pcTimeline") && scene)
            return new FrameTimelinePanel(*this, parent);
        return framePanel ? framePanel(slot, parent) : nullptr;
    };
    lpl::fillHook(desk.timelineOn, [this] { return timelineOn(); });
    lpl::fillHook(desk.timelineOwn, [this] { return timelineOwn(); });
    lpl::fillHook(desk.timelinePolling, [this] { return playback_->polling(); });
    lpl::fillHook(desk.timelineStart, [this] { playback_->start(); });
    lpl::fillHook(desk.timelineStop, [this] { playback_->stop(); });
    lpl::fillHook(desk.hasDraft, [this] { return draft() != nullptr; });
    // Counts recorded steps only. An edit made since the last checkpoint is not in the number,
    // although layoutUndo records it before stepping back.
    lpl::fillHook(desk.undoDepth, [this] { return static_cast<int>(edit().undoStack.size()); });
    lpl::fillHook(desk.redoDepth, [this] { return static_cast<int>(edit().redoStack.size()); });
    lpl::fillHook(desk.undo, [this] { layoutUndo(); });
    lpl::fillHook(desk.redo, [this] { layoutRedo(); });
    lpl::fillHook(desk.hasSelection, [this] { return hasSelection(); });
    lpl::fillHook(desk.deselectAll, [this] { deselectAll(); });
    lpl::fillHook(desk.zoomTo, [this](double zoom) { zoomTo(zoom); });
    lpl::fillHook(desk.zoomFit, [this] { zoomFit(); });
    lpl::fillHook(desk.addBox, [this] { PcBoxHandles::addBox(*this); });
    // The top bar's "Add text" in layout mode: a new text box on the edited scene.
    lpl::fillHook(desk.addText, [this] {
        if (LiveTextBoxes* texts = LiveTextBoxes::of(&screen_)) {
            // Nothing here waits for the result, so code after this call cannot count on the new
            // text being in the scene already.
            auto adding = texts->addLiveText();
            Q_UNUSED(adding);
        }
    });
    // The layout tile of a scene whose stage is locked on air edits its layout in place.
    lpl::fillHook(screen_.hooks().scenes.enterLayoutMode, [this] { enterLayoutMode(); });
    // The stage surface and the work area are the canvas's: the desk only places them.
    lpl::fillHook(desk.previewSurface, [this](const DeskHooks::StageBuild&, QWidget* parent) -> QWidget* {
        // The work area's surface further down passes the same true as this one, while the program
        // and portrait surfaces pass false. Keep the two kinds apart when adding another surface.
        return new PcPreviewSurface(*this, nullptr, true, parent);
    });
    lpl::fillHook(desk.programSurface, [this](QWidget* parent) -> QWidget* {
        return new PcPreviewSurface(*this, nullptr, false, parent);
    });
    auto previousSlot = desk.fillSlot;
    // Wraps the filler set at the top of this method, so a name passes through both layers. For
    // example, "pcArrangeStrip" matches nothing here, goes on to previousSlot and is built there;
    // an unknown name ends at the filler that was installed before this object.
    desk.fillSlot = [this, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (slot == QLatin1String("fullscreenProgram"))
            return new PcFullscreenView(*this, nullptr, parent);
        if (slot == QLatin1String("pcPreviewButtons"))
            return PcPreviewButton::row(*this, parent);
        // The portrait desk shows the program picture with its handles above its panels.
        if (slot == QLatin1String("portraitPreview"))
            return new PcPreviewSurface(*this, nullptr, false, parent);
        if (slot != QLatin1String("pcWorkArea"))
            return previousSlot ? previousSlot(slot, parent) : nullptr;
        auto* area = new PcWorkArea(*this, parent);
        area->setSurface(new PcPreviewSurface(*this, nullptr, true, area));
        area->followStageProperties();
        return area;
    };
    std::function<bool(QKeyEvent*)> before = desk.layoutKey;
    // The earlier handler gets the key first and ends the search by returning true. Outside studio
    // mode the canvas keys are not even asked, so the event is reported as not taken.
    desk.layoutKey = [this, before](QKeyEvent* event) {
        if (before && before(event))
            return true;
        return state().desk.studioMode && PcLayoutKeys::key(*this, event);
    };
    // One closure serves both hooks, so the canvas and the scenes side join or leave the group by
    // the same rule. Without an edited scene it answers false and changes nothing.
    const auto toggle = [this](const QString& id) {
        const LiveScene* scene = draft();
        return scene && arrange_.multiToggle(*scene, id);
    };
    lpl::fillHook(multiToggle, toggle);
    lpl::fillHook(screen_.hooks().scenes.multiToggle, toggle);
}

void PcLayout::tlSeek(double outputSec, bool now) { timeline_->seek(outputSec, now); }

bool PcLayout::timelineOn() const
{
    return state().desk.studioMode && state().desk.bottomView == QLatin1String("timeline");
}

// Narrower than timelineOn: the staged scene must also be the program scene and still be open to
// edits. With the timeline open over a scene that is only on the Preview, timelineOn is true and
// this is false.
bool PcLayout::timelineOwn() const
{
    return timelineOn() && !state().editLocked() && state().isProgramScene(state().stageIdx());
}

void PcLayout::attachTimeline()
{
    // The closures given to timeline_ below keep this reference, so playback_ must not be replaced
    // while timeline_ can still call them.
    FrameTimelinePlayback& play = *playback_;
    QPointer<LiveStudio> screen(&screen_);
    // The guard has to stand first: state() reads through the screen_ reference, and && leaves it
    // uncalled once the screen is gone.
    play.studioLive = [this, screen] { return screen && state().desk.studioMode; };
    // Empty both when no scene is edited and when the edited scene has no readable frame data; the
    // playback cannot tell the two apart by this answer.
    play.frameData = [this]() -> std::optional<StudioData> {
        const LiveScene* scene = draft();
        return scene ? SceneFrameData::read(*scene) : std::nullopt;
    };
    play.clearPart = [this] { state().desk.tlPart.reset(); };
    connect(&play, &FrameTimelinePlayback::rebuild, this, [this] { rebuild(); });
    // The keyboard's steps and jumps move the one play head and go through its debounce.
    timeline_->kept = [&play] { return play.kept(); };
    timeline_->frameData = [](const LiveScene& scene) { return SceneFrameData::read(scene); };
    timeline_->headNow = [&play] { return play.head(); };
    timeline_->seekTo = [&play](double at, bool now) { play.seek(at, now); };
    // The key colour picked on the Preview lands in the frame composite.
    if (!frameKey)
        frameKey = [](const LiveScene& scene) -> std::optional<PcFrameKey> {
            // No frame data means no key at all, which is different from a key that is switched
            // off. framePickAt stops on the first and works with the second.
            const std::optional<StudioData> data = SceneFrameData::read(scene);
            if (!data)
                return std::nullopt;
            return PcFrameKey{data->chroma.enabled, data->chroma.color};
        };
    if (!setFrameKey)
        setFrameKey = [this](LiveScene& scene, const PcFrameKey& key) {
            // Reads the whole composite, changes the two key fields and writes it all back, so the
            // other frame settings survive. A scene without frame data is left as it is.
            std::optional<StudioData> data = SceneFrameData::read(scene);
            if (!data)
                return;
            data->chroma.enabled = key.on;
            data->chroma.color = key.colour;
            SceneFrameData::write(*this, scene, *data);
        };
}
void PcLayout::tlStep(int direction, bool seconds) { timeline_->step(direction, seconds); }
void PcLayout::tlJump(int direction) { timeline_->jump(direction); }

// Returns true when the key was taken, even if there was nothing to undo or redo. Ctrl+Z undoes;
// Ctrl+Shift+Z and Ctrl+Y redo; Ctrl+Shift+Y, or any of these with Alt or Meta held, is passed on.
// Auto-repeat is refused, so holding the keys down makes one step and not a run of them.
bool PcLayout::historyKey(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat() || !state().desk.studioMode)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    if (!ctrl || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool shift = mods & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Z && !shift) {
        layoutUndo();
        return true;
    }
    if ((event->key() == Qt::Key_Z && shift) || (event->key() == Qt::Key_Y && !shift)) {
        layoutRedo();
        return true;
    }
    return false;
}

// Defined here, where the headers of the parts are included, because destroying a std::unique_ptr
// needs the complete type it points to.
PcLayout::~PcLayout() = default;

LiveStudioState& PcLayout::state()
{
    return screen_.state();
}

const LiveStudioState& PcLayout::state() const
{
    return screen_.state();
}

CanvasEditState& PcLayout::edit()
{
    return screen_.state().canvas;
}

const CanvasEditState& PcLayout::edit() const
{
    return screen_.state().canvas;
}

// Announces changed state and does nothing more: no save, no undo step, no push to the engine.
// Directly connected slots run before the emit returns, so set the state they read before calling
// this.
void PcLayout::rebuild()
{
    emit screen_.studioChanged();
}

// Runs the step on a later turn of the event loop, for work that would move or erase scenes while
// the present caller still holds a pointer to one.
void PcLayout::afterNextFrame(void (PcLayout::*step)())
{
    // The context object drops the step when the screen (and this with it) is gone.
    QTimer::singleShot(0, this, [this, step] { (this->*step)(); });
}

// ---- The edited scene ----

LiveScene* PcLayout::draft()
{
    // Null outside studio mode, without a valid stage, and while the stage is locked against
    // edits, so a null check here also enforces the lock. The pointer goes into the scene vector:
    // fetch it again after a step that may add or erase scenes.
    LiveStudioState& s = state();
    if (!s.desk.studioMode)
        return nullptr;
    const StudioSelection sel = s.selection();
    if (!sel.stageValid || sel.editLocked)
        return nullptr;
    return &s.scenes().scenes[static_cast<std::size_t>(sel.stageIdx)];
}

// Records which scene an answer will belong to, for work that finishes later. Without an edited
// scene the id stays empty, and stillSameDraft then refuses the ticket.
PcEditTicket PcLayout::editTicket()
{
    PcEditTicket ticket;
    ticket.portrait = state().portrait();
    ticket.loadEpoch = state().loadEpoch;
    ticket.editEpoch = edit().editEpoch;
    if (const LiveScene* scene = draft())
        ticket.sceneId = scene->id;
    return ticket;
}

// The id alone is not enough, because an undo puts a new scene in place under the same id.
// layoutRestore raises editEpoch, say from 7 to 8, so a ticket taken at 7 gives null although the
// ids match. A plain edit does not raise it and keeps the ticket good.
LiveScene* PcLayout::stillSameDraft(const PcEditTicket& ticket)
{
    if (ticket.sceneId.isEmpty() || ticket.portrait != state().portrait() || ticket.loadEpoch != state().loadEpoch
        || ticket.editEpoch != edit().editEpoch)
        return nullptr;
    LiveScene* scene = draft();
    return scene && scene->id == ticket.sceneId ? scene : nullptr;
}

void PcLayout::editCommit(LiveScene& scene)
{
    // Compares addresses, so the argument must be the scene inside the book. A copy of the active
    // scene would be saved and synced but not pushed to the program.
    const bool program = &scene == state().activeScene();
    // A failed save is logged and shown to the user, but the push and the sync below still run, so
    // the picture follows the edit even when the book was not written.
    try {
        screen_.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
        screen_.toast(tr("The scenes could not be saved"));
    }
    if (program) {
        auto pushing = screen_.pushActiveScene();
        Q_UNUSED(pushing);
    }
    requestPreviewSync();
}

// For edits that change the layout and should become an undo step. The final sync request is
// needed because layoutCheckpoint asks for one only when it commits or starts a new history; with
// an unchanged snapshot it returns without asking.
void PcLayout::layoutChanged()
{
    state().desk.pvSyncKey.clear();
    rebuild();
    layoutCheckpoint();
    if (screen_.hooks().thumbSchedule)
        screen_.hooks().thumbSchedule();
    requestPreviewSync();
}

// Switches no mode: whether a scene can be edited follows from draft(). When the stage is locked
// the user is told why nothing opens, and otherwise the call has no effect.
void PcLayout::enterLayoutMode()
{
    if (state().editLocked())
        screen_.toast(tr("This scene is on air. Pick another scene in Preview to edit it."));
}

void PcLayout::exitLayoutMode()
{
    CanvasEditState& c = edit();
    // Stopped before the pointer is cleared, since afterwards there is no handle left here to stop
    // it with.
    if (c.frameTlTimer)
        c.frameTlTimer->stop();
    c.frameTlTimer = nullptr;
    state().editBoxes = false;
    state().selWindow.reset();
    state().selText.reset();
    state().desk.pvSyncKey.clear();
    // A loaded book holds new scene objects, perhaps with the ids of the old ones: the
    // history, the marks and the box indices of the old book name nothing in it.
    ++c.editEpoch;
    // Without this reset, a scene in the new book with the same id and orientation would match the
    // old scope, and undoScope would keep comparing it with a snapshot from the old book.
    c.undoScope.reset();
    c.undoSnap.clear();
    c.undoStack.clear();
    c.redoStack.clear();
    c.freshSceneId.reset();
    // The pending box is forgotten here and not removed. Calling dropPendingBox now would look up
    // the old scene id in the new book and could delete an empty box that belongs there.
    state().desk.pendingBoxScene.reset();
    state().desk.pendingBox = -1;
    c.picturePanBox.reset();
    c.pinEditBox.reset();
    c.cropBox.reset();
    c.dropBox.reset();
    c.multiSel.clear();
    c.multiAnchor.reset();
    rebuild();
}

void PcLayout::materialize(LiveScene& scene)
{
    canvasMaterialize(scene, state().portrait());
}

// Removes a box and renumbers what remembers boxes by index. Later boxes move down by one: after
// box 1 goes, a remembered 3 must become 2 and a remembered 1 must name nothing. It neither saves
// nor rebuilds, so the caller does both. A scene without its own rects, or an index out of range,
// is left unchanged.
void PcLayout::removeBox(LiveScene& scene, int index)
{
    if (!scene.customRects || index < 0 || index >= static_cast<int>(scene.customRects->size()))
        return;
    LiveStudioState& s = state();
    CanvasEditState& c = edit();
    // The selection, crop, pin and group marks belong to the staged scene. When a box goes from
    // another scene they must keep their values, or they would slide to the wrong box.
    const bool stage = &scene == s.stageScene();
    scene.removeBox(index);
    canvasRetargetReflections(scene, index);
    if (stage) {
        s.selWindow = canvasBoxAfterRemoval(s.selWindow, index);
        // The selected reflection uses -1 for none while the helper works on optionals, so the
        // value is converted on the way in and back on the way out.
        const std::optional<int> refl = s.desk.selectedRefl >= 0 ? std::optional<int>(s.desk.selectedRefl) : std::nullopt;
        s.desk.selectedRefl = canvasBoxAfterRemoval(refl, index).value_or(-1);
        if (s.desk.selectedRefl < 0)
            c.reflPinEdit = false;
        c.picturePanBox = canvasBoxAfterRemoval(c.picturePanBox, index);
        c.pinEditBox = canvasBoxAfterRemoval(c.pinEditBox, index);
        c.cropBox = canvasBoxAfterRemoval(c.cropBox, index);
        c.dropBox = canvasBoxAfterRemoval(c.dropBox, index);
        // Group members are stored as element ids that can contain a box index, so each id is
        // rewritten; an id with no successor drops out of the group.
        std::vector<QString> kept;
        for (const QString& id : c.multiSel) {
            if (std::optional<QString> after = canvasElementIdAfterBoxRemoval(id, index))
                kept.push_back(*after);
        }
        c.multiSel = std::move(kept);
        if (c.multiAnchor)
            c.multiAnchor = canvasElementIdAfterBoxRemoval(*c.multiAnchor, index);
    }
    // Matched by scene id and not by the stage, because the pending box may lie in a scene that is
    // no longer shown. A call from dropPendingBox finds no mark here, as it has taken it already.
    if (s.desk.pendingBoxScene == scene.id && s.desk.pendingBox >= 0)
        s.desk.pendingBox = canvasBoxAfterRemoval(s.desk.pendingBox, index).value_or(-1);
}

// Clears away a box that newSourceBox added and that never got a source. If a source has arrived
// meanwhile, only the mark is dropped and the box stays.
void PcLayout::dropPendingBox()
{
    LiveStudioState& s = state();
    // The mark is taken out before anything else, so a nested call during the rebuild or commit
    // below finds nothing pending and cannot remove a second box.
    const std::optional<QString> sceneId = std::exchange(s.desk.pendingBoxScene, std::nullopt);
    const int index = std::exchange(s.desk.pendingBox, -1);
    if (!sceneId || index < 0)
        return;
    auto& list = s.scenes().scenes;
    const auto found = std::find_if(list.begin(), list.end(), [&](const LiveScene& scene) { return scene.id == *sceneId; });
    if (found == list.end())
        return;
    LiveScene& scene = *found;
    if (index >= static_cast<int>(scene.windows.size()) || scene.windows[static_cast<std::size_t>(index)])
        return;
    removeBox(scene, index);
    s.desk.pvSyncKey.clear();
    rebuild();
    // Boxes above it moved down: the program engine hears the renumbered map.
    editCommit(scene);
}

// Removes a newly made scene that the user left without putting anything in it. It stays if it is
// no longer empty, if it is the last scene in the book, or if it is the program while on air.
void PcLayout::dropFreshIfEmpty()
{
    LiveStudioState& s = state();
    // The mark is used up whatever the outcome, so a scene kept by one of the checks below is not
    // tried again later.
    const std::optional<QString> id = std::exchange(edit().freshSceneId, std::nullopt);
    if (!id)
        return;
    LiveScenes& list = s.scenes();
    const auto found = std::find_if(list.scenes.begin(), list.scenes.end(), [&](const LiveScene& scene) { return scene.id == *id; });
    if (found == list.scenes.end() || list.scenes.size() <= 1 || !canvasSceneEmpty(*found))
        return;
    // Position and program role are read before the erase, because afterwards the iterator is
    // invalid and the active index may point at a neighbour.
    const int removed = static_cast<int>(found - list.scenes.begin());
    const bool wasProgram = removed == list.active;
    if (wasProgram && s.onAir)
        return;
    list.scenes.erase(found);
    const int length = static_cast<int>(list.scenes.size());
    // Both indices point into the vector that has just shrunk. With scene 1 erased, the scene that
    // was active at 3 now sits at 2, and the edit index needs the same correction.
    list.active = canvasIndexAfterSceneRemoval(list.active, removed, length);
    s.editIdx = canvasIndexAfterSceneRemoval(s.editIdx, removed, length);
    s.desk.pvSyncKey.clear();
    rebuild();
    try {
        screen_.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    // The next scene took the program's place: the engine must show it.
    if (wasProgram) {
        auto pushing = screen_.pushActiveScene();
        Q_UNUSED(pushing);
    }
    screen_.toast(tr("Empty scene removed"));
    requestPreviewSync();
}

// A locked text loses lock and pin together, so one click frees it. After that the clicks only
// switch the pin: locked, free, pinned, free. The lock flag is never set here.
void PcLayout::toggleTextLock(int index)
{
    LiveScene* scene = draft();
    if (!scene || index < 0 || index >= static_cast<int>(scene->texts.size()))
        return;
    LiveText& text = scene->texts[static_cast<std::size_t>(index)];
    if (text.locked) {
        text.locked = false;
        text.pinned = false;
    } else {
        text.pinned = !text.pinned;
    }
    rebuild();
    layoutCheckpoint();
}

// ---- Boxes and the program's sources ----

void PcLayout::layoutSelectBox(int index)
{
    LiveStudioState& s = state();
    CanvasEditState& c = edit();
    // An empty box, or an index outside the scene, gives no source. The box is still marked as
    // selected, but the inspector stays on the panel it had.
    const LiveScene* scene = draft();
    const LiveSource* source = scene && index >= 0 && index < static_cast<int>(scene->windows.size())
                                       && scene->windows[static_cast<std::size_t>(index)]
                                   ? &*scene->windows[static_cast<std::size_t>(index)]
                                   : nullptr;
    // Tapping the box already selected keeps its open tab and does not load the cameras again. A
    // selected text makes it a fresh selection even if the box index is the same.
    const bool reselect = s.selWindow == index && !s.selText;
    s.selWindow = index;
    s.selText.reset();
    s.desk.frameSelected = false;
    c.tableSel.reset();
    if (!reselect)
        c.boxPropsTab = QStringLiteral("source");
    if (source)
        s.inspector = source->type == LiveSourceType::camera ? StudioInspector::camera : StudioInspector::source;
    s.desk.sideTab = QStringLiteral("props");
    rebuild();
    if (source && source->type == LiveSourceType::camera && !reselect && loadCameras)
        loadCameras();
}

// Adds an empty box, selects it and returns its index, or nothing when no scene can be edited. An
// earlier box still waiting for a source is dropped first, so unfinished boxes do not pile up.
std::optional<int> PcLayout::newSourceBox()
{
    LiveScene* scene = draft();
    if (!scene) {
        enterLayoutMode();
        return std::nullopt;
    }
    dropPendingBox();
    // The pending box may have been the last one: find the scene again.
    scene = draft();
    if (!scene)
        return std::nullopt;
    // A scene with neither its own rects nor a frame is materialized before the box is added; a
    // scene that takes its layout from a frame goes to addBox as it is.
    if (!scene->customRects && (!scene->framePath || scene->framePath->isEmpty()))
        materialize(*scene);
    const int index = scene->addBox();
    // Marked as pending before layoutChanged runs. If no source arrives, the next newSourceBox or
    // a move to another scene removes the box again through dropPendingBox.
    state().desk.pendingBoxScene = scene->id;
    state().desk.pendingBox = index;
    layoutSelectBox(index);
    layoutChanged();
    return index;
}

// Unlike draft(), this checks neither studio mode nor the edit lock, so it can return a scene that
// is on air. It returns null only for an index outside the book.
LiveScene* PcLayout::editScene()
{
    LiveStudioState& s = state();
    auto& list = s.scenes().scenes;
    const int index = s.edit();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// Flips one boolean of a source; the member pointer lets mute and loop share the checks. It
// addresses the scene by index and needs no draft, so it also works on the program scene. It
// commits directly and records no undo step of its own.
void PcLayout::toggleSourceFlag(int window, int sceneIndex, bool LiveSource::*flag)
{
    auto& list = state().scenes().scenes;
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(list.size()))
        return;
    auto& windows = list[static_cast<std::size_t>(sceneIndex)].windows;
    if (window < 0 || window >= static_cast<int>(windows.size()) || !windows[static_cast<std::size_t>(window)])
        return;
    LiveSource& source = *windows[static_cast<std::size_t>(window)];
    source.*flag = !(source.*flag);
    editCommit(list[static_cast<std::size_t>(sceneIndex)]);
    rebuild();
}

void PcLayout::toggleSourceMute(int window, int sceneIndex)
{
    // A filled hook replaces the built-in toggle completely, including its commit and rebuild, so
    // the hook has to take care of both. The loop toggle below follows the same rule.
    if (sourceMuteHook)
        sourceMuteHook(window, sceneIndex);
    else
        toggleSourceFlag(window, sceneIndex, &LiveSource::audioOn);
}

void PcLayout::toggleSourceLoop(int window, int sceneIndex)
{
    if (sourceLoopHook)
        sourceLoopHook(window, sceneIndex);
    else
        toggleSourceFlag(window, sceneIndex, &LiveSource::loop);
}

void PcLayout::setHover(const QString& key, bool entered)
{
    QString& hover = edit().hoverKey;
    // An item clears only its own key: a stale leave never wipes the next item's.
    if (entered)
        hover = key;
    else if (hover == key)
        hover.clear();
    else
        return;
    rebuild();
}

void PcLayout::toggleBrowserInteract(int window)
{
    if (browserInteractHook) {
        browserInteractHook(window);
        return;
    }
    // One window at a time can be interactive. With window 2 on, a call for 3 moves the mode to 3,
    // and a second call for 3 turns it off.
    if (interactiveBrowser == window)
        interactiveBrowser.reset();
    else
        interactiveBrowser = window;
    rebuild();
}

// ---- Selection and hand tool ----

void PcLayout::selectOnly(std::optional<int> sticker)
{
    // Passing no sticker clears box, text and sticker alike. There is no rebuild here, so the
    // caller has to ask for one after setting the rest of its state.
    state().selWindow.reset();
    state().selText.reset();
    state().selSticker = sticker;
    // A reflection stays selected beside a graphic unless cleared here: its badges would
    // keep showing over the graphic's panel.
    state().desk.selectedRefl = -1;
    edit().reflPinEdit = false;
}

void PcLayout::deselectAll()
{
    LiveStudioState& s = state();
    CanvasEditState& c = edit();
    // A selected reflection is not counted by hasSelection, so it is cleared on its own first.
    // Otherwise a reflection with nothing else selected would survive this call.
    if (s.desk.selectedRefl >= 0) {
        s.desk.selectedRefl = -1;
        c.reflPinEdit = false;
        rebuild();
    }
    if (hasSelection() || s.desk.frameSelected || c.tableSel) {
        endSnap();
        s.desk.frameSelected = false;
        c.tableSel.reset();
        s.selWindow.reset();
        s.selText.reset();
        s.selSticker.reset();
        c.bgTarget = false;
        // The inspector must leave an item panel as well: hasSelection counts an open item panel
        // as a selection and would keep answering true after everything else is cleared.
        if (InspectorRouter::itemPanel(s.inspector))
            s.inspector = StudioInspector::scene;
        rebuild();
    }
}

// An open item panel counts even when no index is set. A selected reflection, frame or table does
// not count, so callers that care about those test them separately, as handOn and deselectAll do.
bool PcLayout::hasSelection() const
{
    const LiveStudioState& s = state();
    return s.selWindow || s.selText || s.selSticker || InspectorRouter::itemPanel(s.inspector);
}

bool PcLayout::handOn() const
{
    const CanvasEditState& c = edit();
    if (c.handTool)
        return true;
    // Holding Ctrl lends the hand only while nothing at all is selected; with a selection, Ctrl
    // does not start panning.
    return c.ctrlHeld && !hasSelection() && !state().desk.frameSelected && state().desk.selectedRefl < 0 && !c.tableSel;
}

// Ends the tool and any drag in progress but leaves ctrlHeld alone, so handOn can still be true
// afterwards while Ctrl is down.
void PcLayout::handOff()
{
    CanvasEditState& c = edit();
    if (!c.handTool && !c.handDragging)
        return;
    c.handTool = false;
    c.handDragging = false;
    rebuild();
}

void PcLayout::endSnap()
{
    CanvasEditState& c = edit();
    // The anchor is dropped even when no guides are showing. If it stayed, the next drag would
    // start from the place where the last one ended.
    c.snapAnchor.reset();
    if (c.guideXs.empty() && c.guideYs.empty())
        return;
    c.guideXs.clear();
    c.guideYs.clear();
    rebuild();
}

// ---- Undo and redo ----

bool PcLayout::undoScope()
{
    // Ties the undo history to the edited scene and returns true when it had to start a new one.
    // There is a single history, not one for each scene, so going to another scene discards the
    // steps of the one left behind.
    CanvasEditState& c = edit();
    LiveScene* scene = draft();
    state().editBoxes = scene != nullptr;
    if (!scene)
        return false;
    // Orientation is part of the key, so the same scene id in portrait and in landscape counts as
    // two different histories.
    const CanvasUndoScope key{state().portrait(), scene->id};
    if (c.undoScope == key)
        return false;
    const std::optional<CanvasUndoScope> previous = std::exchange(c.undoScope, key);
    // Makes outstanding edit tickets stale, so a late answer for the scene left behind is not
    // applied to this one.
    ++c.editEpoch;
    // Desk indices of boxes of the scene left behind name nothing here.
    c.picturePanBox.reset();
    c.pinEditBox.reset();
    c.cropBox.reset();
    c.multiSel.clear();
    c.multiAnchor.reset();
    const std::optional<QString>& pending = state().desk.pendingBoxScene;
    // Put off to a later turn because removing the box rebuilds and commits, while the snapshot of
    // this scene has yet to be taken below.
    if (pending && *pending != scene->id)
        afterNextFrame(&PcLayout::dropPendingBox);
    c.undoStack.clear();
    c.redoStack.clear();
    // As at a checkpoint, a number that is not finite never reaches a snapshot.
    c.undoSnap = canvasCheckpointJson(*scene);
    requestPreviewSync();
    // Needs a previous scope, as otherwise no scene has been left. It is deferred because erasing
    // a scene moves the ones after it in the vector, and the caller may hold a pointer to one of
    // them.
    if (previous && c.freshSceneId && previous->sceneId == *c.freshSceneId)
        afterNextFrame(&PcLayout::dropFreshIfEmpty);
    return true;
}

bool PcLayout::layoutCheckpoint()
{
    // Compares the scene with the last snapshot and returns true only when a new undo step was
    // recorded. That makes it cheap to call after an action that may have changed nothing.
    if (!draft())
        return false;
    // The scope is settled first. Comparing before that would measure this scene against the
    // snapshot of another and record a false step that undo could restore over it.
    const bool freshHistory = undoScope();
    LiveScene* scene = draft();
    CanvasEditState& c = edit();
    // A NaN would be stored as null and read back as a default: the scene would never
    // equal its snapshot. It takes the values its saved form reads back to.
    bool normalized = false;
    QString snapshot = canvasCheckpointJson(*scene, &normalized);
    if (normalized)
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("scene held a number that is not finite"));
    if (snapshot == c.undoSnap) {
        // A history taken only now already holds the edit that asked for this
        // checkpoint: no undo step, but the scene is still saved and sent.
        if (freshHistory)
            editCommit(*scene);
        return false;
    }
    // The previous snapshot goes on the stack and the new one becomes the baseline. With baseline
    // A and the scene now at B, the stack ends in A and undoSnap holds B; an undo then moves B to
    // the redo stack and restores A.
    c.undoStack.push_back(std::exchange(c.undoSnap, std::move(snapshot)));
    // Over the limit the oldest step is dropped, so the most recent ones stay reachable.
    if (static_cast<int>(c.undoStack.size()) > kUndoLimit)
        c.undoStack.erase(c.undoStack.begin());
    // A new edit starts another line of history, and the states on the redo stack no longer follow
    // from it.
    c.redoStack.clear();
    rebuild();
    editCommit(*scene);
    return true;
}

void PcLayout::layoutUndo()
{
    // Without an edited scene the keys do nothing, as the menu entries are disabled.
    if (!draft())
        return;
    // Records an edit not yet in the history, so that this undo takes back exactly that edit and
    // not the step before it, and a redo can bring it back.
    layoutCheckpoint();
    CanvasEditState& c = edit();
    if (c.undoStack.empty())
        return;
    c.redoStack.push_back(c.undoSnap);
    const QString snapshot = c.undoStack.back();
    c.undoStack.pop_back();
    layoutRestore(snapshot);
}

void PcLayout::layoutRedo()
{
    if (!draft())
        return;
    // A change not yet in the history wins over the redo stack, as in any editor.
    if (layoutCheckpoint())
        return;
    CanvasEditState& c = edit();
    if (c.redoStack.empty())
        return;
    // The mirror of layoutUndo: the current state goes back on the undo stack before the newer one
    // is restored, so the two calls can alternate without losing a step.
    c.undoStack.push_back(c.undoSnap);
    const QString snapshot = c.redoStack.back();
    c.redoStack.pop_back();
    layoutRestore(snapshot);
}

bool PcLayout::canUndo()
{
    return draft() && !edit().undoStack.empty();
}

bool PcLayout::canRedo()
{
    return draft() && !edit().redoStack.empty();
}

void PcLayout::layoutRestore(const QString& snapshot)
{
    LiveStudioState& s = state();
    CanvasEditState& c = edit();
    LiveScene* current = draft();
    if (!current)
        return;
    // Parsed into a separate object first, so a snapshot that throws leaves the edited scene and
    // the selection as they were.
    std::optional<LiveScene> restored;
    try {
        restored.emplace(canvasSceneFrom(snapshot));
    } catch (const std::exception& e) {
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("undo snapshot unreadable: ") + QString::fromUtf8(e.what()));
        return;
    }
    LiveScene& r = *restored;
    // The thumbnail path is carried over from the present scene, so stepping through the history
    // does not bring back an older path.
    r.thumbPath = current->thumbPath;
    if (screen_.hooks().textPanelStale) {
        for (const LiveText& text : r.texts)
            screen_.hooks().textPanelStale(text.id);
    }
    // A box has only its index to be found by, so the selection is kept if that index still exists
    // in the restored scene. It is dropped when a text is selected.
    std::optional<int> selWindow;
    if (!s.selText && s.selWindow && *s.selWindow < static_cast<int>(r.windows.size()))
        selWindow = s.selWindow;
    // Texts are followed by id because their order may differ between the two states: a text
    // selected at 2 may be found at 0. The id has to be read before the current scene is
    // overwritten below.
    std::optional<int> selText;
    if (s.selText && *s.selText >= 0 && *s.selText < static_cast<int>(current->texts.size())) {
        const QString& id = current->texts[static_cast<std::size_t>(*s.selText)].id;
        const auto found = std::find_if(r.texts.begin(), r.texts.end(), [&](const LiveText& t) { return t.id == id; });
        if (found != r.texts.end())
            selText = static_cast<int>(found - r.texts.begin());
    }
    if (c.tableSel && !r.tableById(c.tableSel))
        c.tableSel.reset();
    *current = std::move(r);   // a new scene in place of the old: nothing of the old stays
    // The scene keeps its id while its content is replaced, so the epoch is what tells waiting
    // work that its target is gone.
    ++c.editEpoch;
    // The restored state becomes the baseline. With the old baseline left in place, the next
    // checkpoint would take the undo for a new edit, record it and clear the redo stack.
    c.undoSnap = snapshot;
    s.selWindow = selWindow;
    s.selText = selText;
    s.desk.pvSyncKey.clear();
    rebuild();
    editCommit(*current);
}

// ---- Snapping ----

void PcLayout::setGuides(std::vector<double> xs, std::vector<double> ys)
{
    CanvasEditState& c = edit();
    // A drag calls this with each move, and unchanged guides must not cause a rebuild each time.
    if (c.guideXs == xs && c.guideYs == ys)
        return;
    c.guideXs = std::move(xs);
    c.guideYs = std::move(ys);
    rebuild();
}

// Adds up the raw movement of a drag, apart from the snapped position. Starting at 0.500 with
// three moves of 0.004, the anchor reaches 0.512 even if the item is still held at 0.500; adding
// each move to the snapped place would keep it stuck there. The starting point is used on the
// first step only, until endSnap clears the anchor.
CanvasSnapAnchor PcLayout::snapAnchorStep(double fromX, double fromY, double dx, double dy)
{
    CanvasEditState& c = edit();
    if (!c.snapAnchor)
        c.snapAnchor = CanvasSnapAnchor{fromX, fromY};
    c.snapAnchor->x += dx;
    c.snapAnchor->y += dy;
    return *c.snapAnchor;
}

// Returns the adjusted position and shows the matching guides, but leaves the scene unchanged: the
// caller stores the result. The guides stay until another snap replaces them or endSnap removes
// them.
std::pair<double, double> PcLayout::snapBox(const LiveScene& scene, int index, double x, double y, double w, double h,
                                            double usableWpx, double usableHpx)
{
    CanvasSnapResult r = canvasSnapBox(scene, index, x, y, w, h, usableWpx, usableHpx, state().desk.showSafe);
    setGuides(std::move(r.guideXs), std::move(r.guideYs));
    return {r.x, r.y};
}

std::pair<double, double> PcLayout::snapText(const LiveScene& scene, const QString& textId, double x, double y,
                                             double boxW, double boxH, double previewW, double previewH)
{
    CanvasSnapResult r = canvasSnapText(scene, textId, x, y, boxW, boxH, previewW, previewH, state().desk.showSafe);
    setGuides(std::move(r.guideXs), std::move(r.guideYs));
    return {r.x, r.y};
}

// Works from a centre point and takes no scene, so the other elements on the canvas play no part
// in the result.
std::pair<double, double> PcLayout::snapCenter(double cx, double cy, double w, double h, double previewW,
                                               double previewH)
{
    CanvasSnapResult r = canvasSnapCenter(cx, cy, w, h, previewW, previewH, state().desk.showSafe);
    setGuides(std::move(r.guideXs), std::move(r.guideYs));
    return {r.x, r.y};
}

// ---- Canvas aids ----

void PcLayout::setShowGrid(bool on)
{
    state().desk.showGrid = on;
    rebuild();
    saveAidPrefs();
}

void PcLayout::setShowSafe(bool on)
{
    state().desk.showSafe = on;
    rebuild();
    saveAidPrefs();
}

void PcLayout::setSnapOn(bool on)
{
    state().desk.snapOn = on;
    rebuild();
    saveAidPrefs();
}

// Unlike the grid, safe area and snap switches, this one also clears the sync key and asks for a
// preview sync, besides redrawing and saving the preference.
void PcLayout::setPvCue(bool on)
{
    state().desk.pvCue = on;
    state().desk.pvSyncKey.clear();
    rebuild();
    saveAidPrefs();
    requestPreviewSync();
}

void PcLayout::saveAidPrefs()
{
    // The desk keeps the whole preference map (and restores it on opening): it writes
    // these toggles with the rest.
    if (StudioDesk* desk = screen_.deskFrame())
        desk->saveStudioPrefs();
}

// ---- The work area's view ----

CanvasView PcLayout::view() const
{
    // Returns a copy. Changes to it take effect only when it is handed back through setView.
    const CanvasEditState& c = edit();
    CanvasView v;
    v.zoom = c.zoom;
    v.pan = QPointF(c.panX, c.panY);
    v.areaW = c.areaW;
    v.areaH = c.areaH;
    v.fitW = c.fitW;
    v.fitH = c.fitH;
    return v;
}

// Does not rebuild, because layoutArea calls it in the middle of a layout. zoomTo and panBy ask
// for the rebuild themselves.
void PcLayout::setView(const CanvasView& v)
{
    CanvasEditState& c = edit();
    c.zoom = v.zoom;
    c.panX = v.pan.x();
    c.panY = v.pan.y();
    c.areaW = v.areaW;
    c.areaH = v.areaH;
    c.fitW = v.fitW;
    c.fitH = v.fitH;
}

void PcLayout::layoutArea(double maxW, double maxH, double aspect)
{
    // Written on every layout; no rebuild, the layout is part of one.
    CanvasView v = view();
    canvasLayoutArea(v, maxW, maxH, aspect);
    setView(v);
}

void PcLayout::zoomTo(double zoom, std::optional<QPointF> focus)
{
    setView(canvasZoomTo(view(), zoom, focus));
    rebuild();
}

void PcLayout::panBy(QPointF delta)
{
    setView(canvasPanBy(view(), delta));
    rebuild();
}

// Resets zoom and pan only. The area and fit sizes come from the last layout and remain valid, as
// the window itself has not changed size.
void PcLayout::zoomFit()
{
    CanvasEditState& c = edit();
    c.zoom = 1.0;
    c.panX = 0;
    c.panY = 0;
    rebuild();
}

// ---- The wheel on the preview ----

void PcLayout::touchedPreview()
{
    // Outside studio mode, work on the preview goes to the active scene, so the edit index is
    // brought back to it first. In studio mode the choice of edited scene is left alone.
    LiveStudioState& s = state();
    if (!s.desk.studioMode && s.editIdx != s.scenes().active)
        s.editIdx = s.scenes().active;
}

void PcLayout::pushSourceTransform(int window, const LiveSource& source)
{
    // A scene only on the Preview reaches its engine through the studio preview sync.
    if (!state().stageLive())
        return;
    auto sending = LiveStreamService::updateWindowTransform(window, source.scale, source.offX, source.offY, source.alpha,
                                                            source.srcFit, source.stretchX, source.stretchY);
    Q_UNUSED(sending);
}


// Must run before the first windowScale of a gesture. Each step passes this stored zoom on
// together with the factor, so without a fresh value the pinch would work from the zoom of an
// earlier one.
void PcLayout::windowScaleStart(int window)
{
    touchedPreview();
    const LiveSource* source = pcStageSource(state(), window);
    // The background is the target only while the box has one: otherwise the picture moves.
    const bool background = bgTargetActive && bgTargetActive(window);
    scaleStartZoom_ = !source ? 1.0 : (background ? source->bgScale : source->scale);
}

// Handles one step of a pinch on either the background picture or the source, never both. It shows
// the result and sends it while the stage is live, but does not save: windowScaleEnd writes the
// book once when the gesture is over.
void PcLayout::windowScale(int window, double factor, QPointF focalDelta, double boxW, double boxH)
{
    LiveSource* source = pcStageSource(state(), window);
    if (!source)
        return;
    if (bgTargetActive && bgTargetActive(window)) {
        const CanvasPictureZoom z = canvasPinch({source->bgScale, source->bgOffX, source->bgOffY}, scaleStartZoom_, factor,
                                                focalDelta, boxW, boxH);
        source->bgScale = z.scale;
        source->bgOffX = z.offX;
        source->bgOffY = z.offY;
        rebuild();
        if (state().stageLive()) {
            auto sending = LiveStreamService::updateWindowBg(window, source->bgOffX, source->bgOffY, source->bgScale);
            Q_UNUSED(sending);
        }
        return;
    }
    const CanvasPictureZoom z = canvasPinch({source->scale, source->offX, source->offY}, scaleStartZoom_, factor, focalDelta,
                                            boxW, boxH);
    source->scale = z.scale;
    source->offX = z.offX;
    source->offY = z.offY;
    rebuild();
    pushSourceTransform(window, *source);
}

void PcLayout::windowScaleEnd()
{
    try {
        screen_.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
}

void PcLayout::resetSource(int window)
{
    touchedPreview();
    LiveSource* source = pcStageSource(state(), window);
    if (!source)
        return;
    // With the background as the target, only its zoom and offsets are reset; the source picture
    // in the same box keeps its own.
    if (bgTargetActive && bgTargetActive(window)) {
        source->bgScale = 1;
        source->bgOffX = 0;
        source->bgOffY = 0;
        rebuild();
        if (state().stageLive()) {
            auto sending = LiveStreamService::updateWindowBg(window, 0.0, 0.0, 1.0);
            Q_UNUSED(sending);
        }
        windowScaleEnd();
        return;
    }
    // Crop, rotation, blurred fill, the box's own turn, pin and reflection stay.
    source->scale = 1;
    source->offX = 0;
    source->offY = 0;
    source->alpha = 1;
    source->srcFit = 0;
    source->stretchX = 1;
    source->stretchY = 1;
    rebuild();
    pushSourceTransform(window, *source);
    windowScaleEnd();
}

bool PcLayout::graphicScrolls() const
{
    // Tests the same conditions as graphicScroll, and the two must be changed together:
    // previewScroll asks here before it uses up any of the wheel turn.
    const LiveChannelGraphics* graphics = LiveChannelGraphics::of(&screen_);
    if (!graphics)
        return false;
    const LiveLogoState& logo = graphics->logo;
    const StudioInspector panel = state().inspector;
    return (panel == StudioInspector::logo && logo.logoPath && logo.logoVisible)
           || (panel == StudioInspector::overlay && logo.overlayPath && logo.overlayVisible);
}

bool PcLayout::graphicScroll(QPointF at, double step, double w, double h)
{
    LiveChannelGraphics* graphics = LiveChannelGraphics::of(&screen_);
    if (!graphics)
        return false;
    LiveLogoState& logo = graphics->logo;
    const StudioInspector panel = state().inspector;
    if (panel == StudioInspector::logo && logo.logoPath && logo.logoVisible) {
        // The logo scales without regard to the pointer position. The overlay below zooms inside
        // its own frame around the pointer, so its centre and scale are sent on unchanged.
        logo.logoPos.scale = canvasLogoWheel(logo.logoPos.scale, step);
        rebuild();
        auto sending = LiveStreamService::updateLogo(logo.logoPos.cx, logo.logoPos.cy, logo.logoPos.scale);
        Q_UNUSED(sending);
        auto saving = graphics->saveLogo();
        Q_UNUSED(saving);
        return true;
    }
    if (panel == StudioInspector::overlay && logo.overlayPath && logo.overlayVisible) {
        const CanvasOverlayView v = canvasOverlayWheel({logo.overlayCx, logo.overlayCy, logo.overlayScale, logo.overlayAspect,
                                                        logo.overlayZoom, logo.overlayPanX, logo.overlayPanY},
                                                       step, at.x(), at.y(), w, h);
        logo.overlayZoom = v.zoom;
        logo.overlayPanX = v.panX;
        logo.overlayPanY = v.panY;
        graphics->syncActiveOverlay();
        rebuild();
        auto sending = LiveStreamService::updateOverlay(logo.overlayCx, logo.overlayCy, logo.overlayScale, logo.overlayZoom,
                                                        logo.overlayPanX, logo.overlayPanY);
        Q_UNUSED(sending);
        auto saving = graphics->saveLogo();
        Q_UNUSED(saving);
        return true;
    }
    return false;
}

bool PcLayout::boxWheel(int window, double dy, double boxW, double boxH)
{
    LiveStudioState& s = state();
    const LiveScene* stage = s.stageScene();
    if (!stage || boxW <= 0 || boxH <= 0 || window < 0 || window >= static_cast<int>(stage->windows.size())
        || !stage->windows[static_cast<std::size_t>(window)])
        return false;
    LiveSource& source = *s.scenes().scenes[static_cast<std::size_t>(s.stageIdx())].windows[static_cast<std::size_t>(window)];
    if (dy == 0)
        return false;
    // With the box's background picture as the edit target the wheel zooms the picture.
    const bool background = bgTargetActive && bgTargetActive(window);
    // A reference to the chosen field, so the zoom is read from and written to the same place
    // whether the background or the source is the target.
    double& target = background ? source.bgScale : source.scale;
    // The remainder of a turn is kept in notches_, which previewScroll uses too, so slow turns add
    // up over several events.
    const std::optional<double> zoom = canvasBoxWheelZoom(target, canvasTakeNotch(notches_, dy));
    if (!zoom)
        return true;   // a part of a notch: taken, the rest to come
    target = *zoom;
    rebuild();
    if (!background) {
        pushSourceTransform(window, source);
    } else if (s.stageLive()) {
        auto sending = LiveStreamService::updateWindowBg(window, source.bgOffX, source.bgOffY, source.bgScale);
        Q_UNUSED(sending);
    }
    try {
        screen_.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    // Taken: the surface's own anchored zoom never sees this turn.
    return true;
}

bool PcLayout::previewScroll(QPointF at, double dy, bool ctrl, double w, double h)
{
    LiveStudioState& s = state();
    if (s.desk.studioMode) {
        // In studio mode the plain wheel and Ctrl with the wheel have different owners. In the
        // stage layout only a turn with Ctrl goes on from here; in other layouts, or with the
        // program enlarged, only one without it does. Outside studio mode Ctrl makes no
        // difference.
        const bool stageLayout = s.desk.monLayout == QLatin1String("stage") && !s.desk.programEnlarged;
        if (stageLayout ? !ctrl : ctrl)
            return false;
    }
    touchedPreview();
    // A trial on the bare turn, without taking anything from notches_, so a turn refused here or
    // just below leaves the stored remainder untouched.
    if (!canvasPictureStep(dy) || !s.previewOn || w <= 0 || h <= 0)
        return false;
    LiveScene* scene = s.editScene() ? &s.scenes().scenes[static_cast<std::size_t>(s.edit())] : nullptr;
    const int box = s.selWindow.value_or(-1);
    // The selected box must exist and hold a source. Otherwise the turn can still go to a logo or
    // overlay whose panel is open.
    const bool picture = scene && box >= 0 && box < static_cast<int>(scene->windows.size())
                         && scene->windows[static_cast<std::size_t>(box)];
    if (!picture && !graphicScrolls())
        return false;
    // Taken from here on: a part of a notch waits for the rest.
    const std::optional<double> step = canvasPictureStep(canvasTakeNotch(notches_, dy));
    if (!step)
        return true;
    if (!picture)
        return graphicScroll(at, *step, w, h);
    if (s.desk.studioMode && scene->customRects && box < static_cast<int>(scene->customRects->size())
        && (*scene->customRects)[static_cast<std::size_t>(box)].pinned)
        return false;
    const std::vector<SceneRect> rects = scene->effectiveRects(s.portrait());
    if (box >= static_cast<int>(rects.size()))
        return false;
    const SceneRect& r = rects[static_cast<std::size_t>(box)];
    const double bw = r.w * w;
    const double bh = r.h * h;
    if (bw <= 0 || bh <= 0)
        return false;
    LiveSource& source = *scene->windows[static_cast<std::size_t>(box)];
    // Turns the pointer into a position within the box, from -0.5 at the left or top edge to 0.5
    // at the opposite one, with 0 in the middle. On a preview 1000 wide with a box at x 0.5 and
    // width 0.5, a pointer at 625 gives (625 - 500) / 500 - 0.5 = -0.25. The size check above
    // keeps the division away from zero.
    const CanvasPictureZoom zoomed = canvasAnchoredZoom({source.scale, source.offX, source.offY}, *step,
                                                        (at.x() - r.x * w) / bw - 0.5, (at.y() - r.y * h) / bh - 0.5);
    source.scale = zoomed.scale;
    source.offX = zoomed.offX;
    source.offY = zoomed.offY;
    rebuild();
    pushSourceTransform(box, source);
    try {
        screen_.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(lpl::kPcLayoutLog, QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    return true;
}

// ---- The frame's key colour ----

QCoro::Task<void> PcLayout::framePickAt(double x, double y)
{
    QPointer<PcLayout> self(this);
    // Taken before the wait, so that the answer can be matched with the scene the user clicked on.
    const PcEditTicket ticket = editTicket();
    auto asking = LivePreviewSession::instance().pickColor(x, y);
    const std::optional<std::uint32_t> colour = co_await asking;
    // This object may be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    CanvasEditState& c = edit();
    // Pick mode ends whatever the answer is, even if the scene has changed and the colour is
    // thrown away.
    c.keyPickMode = false;
    rebuild();
    // Another scene (or the same one replaced) meanwhile: the answer is for a picture gone.
    LiveScene* scene = stillSameDraft(ticket);
    if (!scene || !frameKey || !setFrameKey)
        co_return;
    std::optional<PcFrameKey> key = frameKey(*scene);
    if (!key)
        co_return;
    if (colour) {
        // Keeps the red, green and blue bytes and forces full opacity: 0x0012AB34 becomes
        // 0xFF12AB34.
        key->colour = (*colour & 0x00FFFFFFu) | 0xFF000000u;
        key->on = true;
        setFrameKey(*scene, *key);
        rebuild();
        layoutCheckpoint();
        co_return;
    }
    // No colour was picked, so the key returns to the on or off state it had before the pick. That
    // is no new edit, and no checkpoint is asked for.
    key->on = c.keyPickWasOn;
    setFrameKey(*scene, *key);
    rebuild();
}

// ---- The studio preview sync ----

void PcLayout::requestPreviewSync()
{
    // One edit can ask more than once: layoutChanged, for example, asks again after
    // layoutCheckpoint has already done so through editCommit. Requests made here go through the
    // one syncTurn_ instead of calling the sync directly.
    syncTurn_.request(this, [this] { syncPreviewNow(); });
}

void PcLayout::syncPreviewNow()
{
    // A filled hook does the whole sync by itself; the fallback below runs only when there is
    // none, so the two never work on the same request.
    if (screen_.hooks().syncStudioPreview) {
        screen_.hooks().syncStudioPreview();
        return;
    }
    pcSyncStudioPreviewLeast(state(), screen_.hooks());
}
