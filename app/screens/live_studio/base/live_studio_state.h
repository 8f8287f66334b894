#pragma once
// What the live studio screen knows of the open show: the project and its scene book,
// the orientation and the desk's choices, and the state of the engine preview and the
// output. Plain data with the questions the desk asks of it; the screen owns one.

#include "app/models/live/scene_book.h"
#include "app/models/live/studio_selection.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/base/live_run_state.h"
#include "app/services/live/live_output_state.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

enum class StudioOrientation { landscape, portrait };

// The properties panel the desk shows, in panel order.
enum class StudioInspector {
    scene, logo, sticker, overlay, scroll, stamp, background, audio, camera, source, chroma, text, settings,
    transition, ads
};

// The desk's own state, one per studio screen for its whole life.
struct DeskState {
    bool studioMode = false;
    std::optional<QString> pendingBoxScene;
    int pendingBox = -1;
    QStringList pinnedTools;
    bool studioWorkspaceOpen = false;
    // What the preview engine was sent last, so the studio preview sends only changes.
    QString previewSentScene;
    QString previewSentStickers;
    QString previewSentBackground;
    QString previewSentFrame;
    QString previewSentFrameRect;
    QString pvSyncKey;
    QSet<int> pvPlaying;
    bool pvCue = true;
    bool showGrid = false;
    bool showSafe = false;
    bool snapOn = true;
    QString dockTab;
    // The tab the shared bottom dock shows when the row folds docks into one ("sources",
    // "audio", "controls"); apart from dockTab, the sources dock's own tab.
    QString sharedDockTab;
    QString dockSceneId;
    double dockScroll = 0;
    QString dockFollowKey;
    QString dockScrollKey;
    QString sourcesView;
    QString sourcesTab;
    int selectedRefl = -1;
    bool frameSelected = false;
    int selectedTable = -1;
    QString sideTab = QStringLiteral("props");
    std::optional<QString> audioKey;
    QString mediaKind;
    QString mediaFolder;
    bool mediaSeeded = false;
    bool callsExpanded = false;
    // The calls bus of the audio desk.
    double callsGain = 1.0;
    bool callsMonitor = true;
    QSet<QString> mutedKeys;
    QString lastExtraMicsSent;
    QString lastCallsAudioSent;

    // ---- The desk frame: preferences (stored in "live_studio_prefs") and view keys ----
    int quality = 20;                       // the Preview monitor's frame rate: 10 or 20
    QString take = QStringLiteral("cut");   // TAKE's transition: "cut", "fade" or "cover"
    int fadeMs = 500;                       // TAKE's fade length
    int propsW = 320;                       // the side panel's width
    bool propsPin = true;                   // the side panel stays open without a selection
    int layoutBottomH = 260;                // the bottom dock's height in studio mode
    std::optional<int> dockH;               // the bottom dock's height outside it, once set
    QString bottomView = QStringLiteral("panels");   // "panels" or "timeline"
    bool takeSwap = false;                  // after TAKE, Preview shows the former program scene
    QString monLayout = QStringLiteral("side");      // "side" or "stage"
    // The frame timeline's time: the play head and length in timeline seconds (the kept
    // parts laid end to end), the clip's length as the engine last said (0 until known),
    // whether the timeline holds the clip paused, a scrub under way, and the moment until
    // which poll answers leave the play head where a seek put it.
    double tlHead = 0;
    double tlLength = 0;
    double tlSourceSec = 0;
    bool tlPaused = false;
    bool tlScrubbing = false;
    std::optional<std::int64_t> tlHoldUntilMs;
    std::optional<int> tlPart;              // the frame part selected on the timeline
    // The hand tool, Ctrl and the zoom are the canvas's (CanvasEditState).
    bool programEnlarged = false;
    int scrollTab = 0;                      // the ticker the ticker panel edits
    bool timelineKeys = false;              // the arrow keys go to the timeline (set by a press in it)

    // ---- Multistream outputs ----
    bool msHaveStates = false;                       // msStates holds the running multistream's outputs
    std::map<QString, LiveOutputState> msStates;     // last known state per platform id
};

struct LiveStudioState {
    // The open project; an empty id until it is loaded.
    QString projectId;
    QString projectName;
    SceneBook book;
    // The book as last stored on the project record.
    QString bookText;
    // Grows with every book load and every replacement of the edited scene, so a step
    // that waited can tell that the scene it started on is gone.
    std::uint64_t loadEpoch = 0;

    StudioOrientation orientation = StudioOrientation::landscape;
    int editIdx = 0;
    std::optional<int> selWindow;
    std::optional<int> selText;
    std::optional<int> selSticker;
    StudioInspector inspector = StudioInspector::scene;
    bool portraitScenesTab = false;
    // The scene whose sources view is open (from its tile's "Sources" button), or none.
    std::optional<QString> sourcesSceneId;

    bool previewOn = false;        // the program engine's preview runs
    bool onAir = false;            // streaming or recording runs
    bool starting = false;         // a start of the preview or of the output is under way
    bool busy = false;
    bool restarting = false;
    std::int64_t previewTexture = -1;
    QString lastScenePayload;      // the engine map last sent; emptied to force a send
    int outputQuality = 720;       // the output's short side: 720 or 1080
    bool recordMode = false;
    std::optional<QString> pendingTransition;   // asked for by TAKE, used by the next push
    // The camera and the sound the engine preview starts with.
    bool frontCamera = false;
    bool cameraOn = false;
    double brightness = 0;
    double mic1Gain = 1.0;
    int audioBitrate = 128000;
    // The logo the engine start carries.
    std::optional<QString> logoPath;
    // The channel graphics' switches and global places.
    LiveGraphicsState graphics;
    bool logoIsVideo = false;
    bool logoChroma = false;
    bool logoActiveSent = false;
    // What the layer hides were last applied for: orientation, program scene, its hidden layers.
    QString layerHidesKey;

    DeskState desk;

    // ---- Canvas editing ----
    // Layout mode, selections, hand tool and view, undo history and snapping of the canvas.
    CanvasEditState canvas;

    // ---- The desk frame ----
    bool editBoxes = false;                 // box editing: the top bar shows the add pills
    bool fullScreen = false;                // the full screen program picture
    bool textPortrait = false;              // the full screen typing view
    std::optional<bool> startModePreset;    // the output mode a start runs with (true: record)

    // ---- The output's run: start, status poll, stop ----
    LiveRunState run;

    bool portrait() const { return orientation == StudioOrientation::portrait; }
    LiveScenes& scenes() { return book.scenes(portrait()); }
    const LiveScenes& scenes() const { return book.scenes(portrait()); }

    // The scene of the current orientation with that id, and its index; none / -1.
    LiveScene* sceneById(const QString& id);
    int sceneIndex(const QString& id) const;

    StudioSelection selection() const;
    const LiveScene* activeScene() const;
    const LiveScene* editScene() const;
    const LiveScene* stageScene() const;
    int edit() const { return selection().edit; }
    int stageIdx() const { return selection().stageIdx; }
    bool editingProgram() const { return selection().editingProgram; }
    bool stageLive() const { return selection().stageLive; }
    bool studioPc() const { return desk.studioMode; }
    bool editLocked() const { return selection().editLocked; }
    bool isProgramScene(int index) const { return index == scenes().active; }
    bool sceneOnAir(int index) const { return onAir && isProgramScene(index); }
    std::optional<int> sceneTargetIndex(const std::optional<QString>& sceneId) const;

    // The output picture in pixels: 1280 × 720 for the 720 setting, else 1920 wide and
    // as high as the setting; portrait swaps the two.
    int outW() const;
    int outH() const;
    // A channel graphic shown with its own switch on, unless the program scene hides it.
    bool layerShown(const QString& key, bool visible) const;
    // The per-scene gate of a preset graphic: never the overlay; the others unless the
    // program scene switched them off.
    bool presetGateFor(const QString& key) const;
};
