#pragma once
// What the studio desk asks of the parts that fill its slots later (web pages, phone
// cameras, the canvas, texts, the timeline, the output). An empty hook is skipped, or
// answers its plain default (none, false, zero), so the desk runs on its own until
// those parts fill their hooks.

#include <functional>
#include <optional>
#include <utility>

#include "engine/encodable_value.h"

class QKeyEvent;
class QString;
class QWidget;

struct DeskHooks {
    using Step = std::function<void()>;

    // ---- Slots ----
    // The widget of the named desk slot ("mLogo", "mixer", "monitors"…), built by the part
    // that owns it; none keeps the slot's placeholder.
    std::function<QWidget*(const QString& slot, QWidget* parent)> fillSlot;
    // Buttons of the properties card's title bar for the panel in the named slot; none
    // adds nothing.
    std::function<QWidget*(const QString& slot, QWidget* parent)> panelActions;

    // ---- Build ----
    // Runs first in every build of the desk.
    Step reconcilePhotoFraming;
    // A text's settings column is open (the full screen preview then shows it).
    std::function<bool()> textSettingsOpen;
    // Empties the text inputs when the full screen typing view turns on.
    Step clearTextInputs;
    // The sources view of the portrait layout is open.
    std::function<bool()> sourcesOpen;
    // The portrait layout placed its preview (the guest strip folds by its height).
    std::function<void(QWidget* preview)> portraitPreviewShown;
    // Runs last in every build of the desk.
    Step built;
    // Every build of the monitors; the texts linked to guests sync once after it.
    Step monitorsBuilt;
    // How many web page player bars stand under the program picture (the "webPlayerBars"
    // slot shows them).
    std::function<int()> webPlayerBarCount;

    // ---- Head bar ----
    std::function<int()> browserWindowsInScene;
    std::function<bool()> browserMarked;   // a paused or muted web page exists
    Step openBrowserList;
    std::function<bool()> phoneCameraConnected;
    Step openPhoneCameraPage;
    std::function<bool()> monitorOn;
    Step toggleMonitor;

    // ---- Top bar in box editing ----
    Step addBox;
    Step addText;
    Step addShape;
    Step openSceneCode;
    // The File menu's "New scene" in studio mode: the layout is chosen first.
    Step addSceneWithLayout;

    // ---- Keys and view tools ----
    // Offered every key first; answers whether it took the key.
    std::function<bool(QKeyEvent*)> layoutKey;
    Step zoomFit;
    // Takes a zoom the keys ask for; without it the desk keeps the zoom itself.
    std::function<void(double)> zoomTo;
    Step viewChanged;
    // The canvas selection; without them the desk looks at the box, text and sticker
    // selection and the open item panel.
    std::function<bool()> hasSelection;
    Step deselectAll;

    // ---- Monitors ----
    // What the canvas builds the stage surface from; `buildingStage` tells its item
    // builders they draw the stage (editing handles) rather than another surface.
    struct StageBuild {
        int width = 0;
        int height = 0;
        bool buildingStage = true;
    };
    // The stage surface of the Preview monitor; none keeps the plain picture.
    std::function<QWidget*(const StageBuild& build, QWidget* parent)> previewSurface;
    // The program picture's surface (with its handles); none keeps the plain picture.
    std::function<QWidget*(QWidget* parent)> programSurface;
    // ---- Studio preview ----
    // Whether a channel-graphics message may reach the preview engine (the per-scene
    // preset gate of the Preview scene); without it everything passes.
    std::function<bool(const QString& method, const engine::EncodableMap& arguments)> previewGate;
    // The message as the preview engine must receive it (positions and switches of the
    // Preview scene); without it a message goes as it is.
    std::function<engine::EncodableMap(const QString& method, const engine::EncodableMap& arguments)> previewRewrite;
    // After a new Preview scene went out: the preset graphics follow it.
    Step presetRefresh;
    // A pending advertisement trial (index, duration in ms), handed over once.
    std::function<std::optional<std::pair<int, int>>()> takeAdTrial;
    // An advertisement trial runs on Preview: the engine keeps working.
    std::function<bool()> adTrying;
    // The frame timeline is shown / owns the Preview (it keeps the engine working) /
    // its poll runs.
    std::function<bool()> timelineOn;
    std::function<bool()> timelineOwn;
    std::function<bool()> timelinePolling;
    // Texts linked to a guest's name; run before each sync and when the calls change.
    Step syncLinkedTexts;
    // Registers `changed` with the guest calls; answers the step that removes it.
    std::function<Step(Step changed)> watchCalls;

    // The studio's own hotkeys, offered every key-down the desk's keys did not take.
    std::function<bool(QKeyEvent*)> studioKey;

    // ---- File menu ----
    // The edited scene's undo state: whether a draft exists and its stack depths.
    std::function<bool()> hasDraft;
    std::function<int()> undoDepth;
    std::function<int()> redoDepth;
    Step undo;
    Step redo;
    Step saveAsTemplate;
    // Scene and project packages.
    Step exportScene;
    Step importScene;
    Step exportProject;
    Step importProject;

    // ---- Bottom dock ----
    Step timelineStart;
    Step timelineStop;

    // ---- Controls ----
    // Starts or stops the output; calls `finished` when the flow has ended.
    std::function<void(const Step& finished)> toggleLive;
    // The output's phase while a start or stop runs ("starting", "stopping"…).
    std::function<QString()> livePhase;
    Step exitStudio;
    Step studioModeChanged;

    // ---- Inspector ----
    // Makes ticker `index` the edited one.
    std::function<void(int index)> switchScrollTab;
    // Extra resets of the Home action (the key colour pick, for one).
    Step goHome;
};
