#pragma once
// The spine of canvas editing on the live studio screen: which scene the desk edits
// (the edited scene, none outside studio mode and while the program scene is locked on
// air), committing every edit to the scene book and the engines, marking a change for
// undo, the preview engine and the thumbnail, turning a preset layout into free
// rectangles, removing an abandoned empty box or blank scene, the selection and hand
// tool, undo and redo by scene snapshots, snapping and the canvas aids' toggles.
//
// Nothing here keeps a pointer into the scene book across a wait: a step that waits
// takes an edit ticket and finds the scene again with stillSameDraft().

#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/canvas/live_pc_arrange.h"
#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layers.h"
#include "app/screens/live_studio/canvas/pc_overlay_item.h"
#include "app/utils/turn_once.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LiveScene;
class LiveSource;
class LiveStudio;
class QWidget;
class PcTextHandles;
class PcBoxFit;
class FrameTimelineMoves;
class FrameTimelinePlayback;
class FramePlacement;
class SceneFrameOverlay;
class PcSourceShapes;
class PcTables;
class PcGraphicHandles;
class LiveShapes;
class PcLayoutChooser;
class TemplateSaver;
class QAbstractScrollArea;
class QKeyEvent;
struct DeskHooks;
struct CanvasEditState;
struct CanvasSnapAnchor;
struct LiveStudioState;

// The frame's chroma key as the frame panel keeps it: switched on, and its colour (ARGB).
struct PcFrameKey {
    bool on = false;
    std::uint32_t colour = 0;
};

class PcLayout : public StudioCanvas {
public:
    static constexpr int kUndoLimit = 80;

    explicit PcLayout(LiveStudio& screen);
    ~PcLayout() override;

    LiveStudioState& state() override;
    const LiveStudioState& state() const override;
    LiveStudio& screen() override { return screen_; }
    CanvasEditState& edit() override;
    const CanvasEditState& edit() const override;
    PcArrange& arrange() { return arrange_; }
    PcLayers& layers() { return layers_; }

    // ---- The edited scene ----
    LiveScene* draft() override;
    PcEditTicket editTicket() override;
    // The edited scene again when it is still the scene the ticket was taken on (same
    // book, same orientation, same id, not replaced or left meanwhile); else none.
    LiveScene* stillSameDraft(const PcEditTicket& ticket) override;

    // Saves the book; pushes the scene to the program engine when it is the program scene.
    void editCommit(LiveScene& scene) override;
    // After any change of the edited scene: preview resend, checkpoint, thumbnail.
    void layoutChanged() override;
    void enterLayoutMode() override;
    void exitLayoutMode();
    void materialize(LiveScene& scene) override;
    // The one way a box leaves a scene: the box, its window and look, reflection targets
    // and every desk index that names a box of that scene move with it.
    void removeBox(LiveScene& scene, int index);
    void dropPendingBox();
    void dropFreshIfEmpty();

    // A text's canvas lock: a locked text is freed, else its pin flips; one undo step.
    void toggleTextLock(int index) override;

    // ---- Selection and hand tool ----
    void selectOnly(std::optional<int> sticker = std::nullopt) override;
    void deselectAll() override;
    bool hasSelection() const;
    bool handOn() const;
    void handOff();
    void endSnap();

    // ---- Undo and redo ----
    // Takes the edited scene's history, anew when the scene changed; true then.
    bool undoScope();
    // True when it recorded (and committed) a change.
    bool layoutCheckpoint() override;
    void layoutUndo();
    void layoutRedo();
    void layoutRestore(const QString& snapshot);
    bool canUndo();
    bool canRedo();

    // ---- Snapping: each sets the guides and answers the snapped position ----
    // One step of a snapping drag: the pointer's movement since the last step is added to
    // the unsnapped position (snapAnchor, taken from `fromX`, `fromY` at the first step)
    // and that sum is what the caller snaps, so an item caught by a line leaves it once
    // the pointer is farther than the pull. endSnap() forgets it.
    CanvasSnapAnchor snapAnchorStep(double fromX, double fromY, double dx, double dy);
    std::pair<double, double> snapBox(const LiveScene& scene, int index, double x, double y, double w, double h,
                                      double usableWpx, double usableHpx);
    std::pair<double, double> snapText(const LiveScene& scene, const QString& textId, double x, double y, double boxW,
                                       double boxH, double previewW, double previewH);
    std::pair<double, double> snapCenter(double cx, double cy, double w, double h, double previewW, double previewH);

    // ---- Canvas aids: the desk's toggles, kept in the studio preferences ----
    void setShowGrid(bool on);
    void setShowSafe(bool on);
    void setSnapOn(bool on);
    // "Videos cued (first frame)" / "Videos playing": the Preview scene goes out again.
    void setPvCue(bool on);

    // ---- The work area's view: zoom 0.25 .. 8 about a point, pan keeping 60 px in view ----
    CanvasView view() const;
    // A layout of the work area at maxW × maxH for the aspect ratio (kept for the zooms).
    void layoutArea(double maxW, double maxH, double aspect);
    void zoomTo(double zoom, std::optional<QPointF> focus = std::nullopt);
    void panBy(QPointF delta);
    void zoomFit();

    // ---- The wheel on the preview and a source's framing ----
    // A wheel turn over a surface of w × h at `at`: zooms the selected box's picture
    // about the pointer (scale 0.2 .. 5, saved, sent when the stage is live). In studio
    // mode only the plain wheel in the side layout and Ctrl + wheel in the stage layout
    // do. Without a selected picture it sizes the logo or zooms the overlay's picture
    // while their panel is open. True when it zoomed.
    bool previewScroll(QPointF at, double dy, bool ctrl, double w, double h);
    // Sends a box's framing to the program engine when the stage shows the program scene.
    void pushSourceTransform(int window, const LiveSource& source);
    // Outside studio mode, edits on the preview go to the scene on air.
    void touchedPreview();
    // The notch (−120 or +120) a wheel delta completes, or 0: handlers that take one step
    // per notch share one gathering, so a touchpad's small deltas take notch-sized steps.
    double wheelNotch(double dy) { return canvasTakeNotch(notches_, dy); }
    // The selected box's own wheel (outside studio mode): 1.06 a step, saved and sent.
    bool boxWheel(int window, double dy, double boxW, double boxH);
    // A pinch on the selected box (outside studio mode): the zoom from the one at its
    // start times the factor, the focal point's movement shifts the picture; sent while
    // the stage is live, saved once at its end.
    void windowScaleStart(int window);
    void windowScale(int window, double factor, QPointF focalDelta, double boxW, double boxH);
    void windowScaleEnd();
    // A double tap or the source panel's Reset: the box's picture back to its own size,
    // place and Fill, or its background picture's framing while that is the target.
    void resetSource(int window);
    // Whether edits of box `window` go to its background picture (the backgrounds' owner fills it).
    std::function<bool(int window)> bgTargetActive;
    // The source picker for an empty box (the sources' owner fills it).
    std::function<void(int window)> pickSourceForWindow;

    // ---- Texts, boxes and the program's sources ----
    PcTextHandles& textHandles() { return *textHandles_; }
    // Boxes fitted to the media put into them, with the shapes measured so far.
    PcBoxFit& boxFit() { return *boxFit_; }
    // Where pictures sit in their boxes, the engine's picture shapes and free size.
    PcSourceShapes& sourceShapes() { return *sourceShapes_; }
    // The edited scene's tables: gallery, commit, frames' and panel's changes, binding.
    PcTables& tables() { return *tables_; }
    // The clock, ticker, sticker, overlay and logo handles.
    PcGraphicHandles& graphicHandles() { return *graphicHandles_; }
    // Vector shapes baked to pictures, and the layout chooser of a scene.
    LiveShapes& shapes() { return *shapes_; }
    PcLayoutChooser& chooser() { return *chooser_; }
    // Selects box `index` of the edited scene and shows its properties (the Source
    // segment unless it was already the selected box).
    void layoutSelectBox(int index) override;
    // A new empty box on the edited scene, selected and pending; none without an edited scene.
    std::optional<int> newSourceBox();
    // The scene the desk's panels act on (also the on-air scene while it is locked for
    // layout editing); none for an empty list.
    LiveScene* editScene();
    // Refreshes the camera list (a camera box newly selected); the cameras' owner fills it.
    std::function<void()> loadCameras;
    // Switches the engine camera on or off (a scene code that shows a camera); the
    // cameras' owner fills it.
    std::function<void()> toggleCamera;
    // The program scene's video sound and loop, and the web page that takes the mouse.
    // Without their owners' hooks the flag flips in the scene, which is saved and pushed.
    void toggleSourceMute(int window, int sceneIndex);
    void toggleSourceLoop(int window, int sceneIndex);
    void toggleBrowserInteract(int window);
    std::function<void(int window, int sceneIndex)> sourceMuteHook;
    std::function<void(int window, int sceneIndex)> sourceLoopHook;
    std::function<void(int window)> browserInteractHook;
    std::optional<int> interactiveBrowser;
    // The pointer came onto (or left) the item of `key`; `hoverKey` follows, redrawn.
    void setHover(const QString& key, bool entered);
    // Under the preview: the output's health meter (on air) and the player bars of the
    // program's playing boxes; their owners fill these, the stage draws stand-ins without.
    std::function<QWidget*(QWidget* parent)> healthMeter;
    std::function<double()> healthLevel;
    std::function<std::vector<int>()> playerBarWins;
    std::function<QWidget*(int window, QWidget* parent)> playerBar;
    // Calls `follow` (while `receiver` lives) after every change of the output's status
    // text; the preview's status line follows through it.
    std::function<void(QObject* receiver, std::function<void()> follow)> followStatus;
    // The multi-selection's toggle of an element id ("box:N"); true when it toggled.
    std::function<bool(const QString& elementId)> multiToggle;

    // ---- Drops on the canvas: their owners fill these ----
    // Puts a source into box `window` of the edited scene, or empties it (the box
    // sources fill it).
    std::function<void(int window, std::optional<LiveSource> source)> setWindowSource;
    // The clip video box `window` of the program plays now, when it plays one of its
    // clips (the video boxes fill it).
    std::function<std::optional<int>(int window)> playingClip;
    // Brings the pending row into view once `keys` (a list's rows, in order) hold it
    // (the sources dock's; the box sources fill it).
    std::function<void(const QStringList& keys, QAbstractScrollArea* list)> scrollToPending;
    // Runs a tool of the tool rail: a source tool fills box `into`, or a new box when
    // none, asking for its source where it must.
    std::function<void(const QString& kind, std::optional<int> into)> runTool;

    // ---- The frame's key colour picked on the canvas ----
    // The frame data of a scene (none without a frame) and its store; the frame panel
    // fills them.
    std::function<std::optional<PcFrameKey>(const LiveScene&)> frameKey;
    std::function<void(LiveScene&, const PcFrameKey&)> setFrameKey;
    // Asks the preview engine for the colour at (x, y), canvas fractions; ends the pick.
    // A colour becomes the frame's key (opaque, switched on) as one undo step; no colour
    // puts the switch back as it was. Applied only to the scene the pick started on.
    QCoro::Task<void> framePickAt(double x, double y);

    // ---- A box's key colour and background picture on the preview ----
    // A tap on the key colour pick layer: the point and the surface's size (the chroma
    // key's owner fills it).
    std::function<void(QPointF at, double width, double height)> pickChromaAt;
    // Whether the selected box has a background picture, and the Source / Background
    // toggle for a surface of w × h (the backgrounds' owner fills them).
    std::function<bool()> selectedHasBg;
    std::function<std::optional<PcOverlayItem>(double w, double h)> bgToggle;

    // Runs the studio preview sync after the current event, once however often asked.
    void requestPreviewSync();
    // The sync now (the hook's, else the least one).
    void syncPreviewNow();

    // ---- The frame timeline's keyboard moves ----
    // Its kept parts, frame data and engine seek are filled by the timeline's owner.
    FrameTimelineMoves& timeline() { return *timeline_; }
    void tlSeek(double outputSec, bool now = true);
    void tlStep(int direction, bool seconds);
    void tlJump(int direction);
    // The clip under the timeline: time state, seeks, scrubs, play and the poll.
    FrameTimelinePlayback& playback() override { return *playback_; }
    // Studio mode with the bottom dock on the timeline.
    bool timelineOn() const;
    // The timeline is on, editing is not locked and the stage is the program scene: the
    // preview engine keeps working on that scene so the timeline can pause and seek it.
    bool timelineOwn() const;

    // ---- Source boxes into the frame's places ----
    FramePlacement& placement() override { return *placement_; }
    // The edited scene's frame: pick, trim, remove, select, key pick and baking.
    SceneFrameOverlay& overlay() override { return *overlay_; }
    // "Save as template" of the File menu.
    TemplateSaver& templates() { return *templates_; }

    void rebuild() override;

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (in studio mode); true when taken.
    bool historyKey(QKeyEvent* event);

private:
    void attachDesk(DeskHooks& desk);
    void attachTimeline();
    // The wheel with no box picture selected: the logo's size or the overlay's picture
    // zoom, while their panel is open; true when it acted.
    bool graphicScroll(QPointF at, double step, double w, double h);
    // Whether the wheel would size the logo or zoom the overlay now.
    bool graphicScrolls() const;
    void toggleSourceFlag(int window, int sceneIndex, bool LiveSource::*flag);
    void setView(const CanvasView& view);
    void setGuides(std::vector<double> xs, std::vector<double> ys);
    void saveAidPrefs();
    void afterNextFrame(void (PcLayout::*step)());

    LiveStudio& screen_;
    PcArrange arrange_;
    PcLayers layers_;
    TurnOnce syncTurn_;
    PcTextHandles* textHandles_ = nullptr;   // a child
    PcTables* tables_ = nullptr;             // a child
    std::unique_ptr<PcBoxFit> boxFit_;
    std::unique_ptr<FrameTimelineMoves> timeline_;
    std::unique_ptr<FrameTimelinePlayback> playback_;
    std::unique_ptr<FramePlacement> placement_;
    std::unique_ptr<SceneFrameOverlay> overlay_;
    std::unique_ptr<PcSourceShapes> sourceShapes_;
    PcGraphicHandles* graphicHandles_ = nullptr;   // a child
    LiveShapes* shapes_ = nullptr;                 // a child
    PcLayoutChooser* chooser_ = nullptr;           // a child
    TemplateSaver* templates_ = nullptr;           // a child
    double scaleStartZoom_ = 1.0;
    // One-step wheel handlers share one gathering: one handler takes each event.
    CanvasNotches notches_;
};
