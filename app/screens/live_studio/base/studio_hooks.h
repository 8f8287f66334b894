#pragma once
// The steps of the live studio that belong to the desk's other parts (logo and stickers,
// guest boxes, the audio desk, texts, the output, the data desk…). The studio shell calls
// each slot at its place in opening, saving, pushing and closing; an empty slot is
// skipped, so the shell runs on its own until those parts fill their slots.

#include "app/models/json_read.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/base/scene_panel_hooks.h"

#include <functional>
#include <vector>

class LiveScene;
class LiveSource;
class QWidget;
enum class StudioOrientation;

struct StudioHooks {
    using Step = std::function<void()>;

    // ---- Scene book ----
    // Owners of the book's bulletins, election board and preset audio and video, and the
    // migration of older books.
    SceneBookOwners bookOwners;

    // ---- Opening ----
    Step exitLayoutMode;
    Step foldOverlayIntoStickers;
    // Start steps of the screen, in this order: guest box callback, logo, tickers, clock,
    // quality settings, microphones, account statuses.
    Step installGuestBoxCallback;
    Step loadSavedLogo;
    Step loadTickers;
    Step loadStamp;
    // Loads the advertisements again (after a project package wrote their setting).
    Step loadAds;
    Step loadQualitySettings;
    Step loadMics;
    Step loadFacebookStatus;
    Step loadYoutubeStatus;
    // After the first frame: offers the recordings that were never saved.
    Step offerUnsavedRecordings;
    // The recording being written, kept by the sweep of the recordings folder.
    std::function<QString()> runningRecordingPath;
    // The three polls of the 400 ms timer, started without waiting for them.
    Step pollSourceStatus;
    Step pollBrowserInteract;
    Step pollBrowserMedia;
    // Run on each tick of the output's one-second status poll, without waiting.
    Step pollNetworkSources;
    // A scene was selected (the program may have changed): marks of the old one go.
    Step sceneSelected;

    // ---- Saving ----
    Step bakeShapes;
    Step syncBlankFrame;
    Step syncCameraNeed;

    // ---- Pushing the program scene ----
    Step applyExtraMics;
    Step applyCallsAudio;
    Step syncDeskPeers;
    Step applyMicStreamRule;
    // Clears the paused and muted marks of the web-page boxes.
    Step clearBrowserMarks;
    // Rewrites the guest boxes of a book's scene to their call slots and answers the copy
    // the engine gets (with the slots' photos); without it the scene goes as it is.
    std::function<LiveScene(LiveScene& scene)> normalizeGuestSources;
    // The preset audio entries that follow the scene's own in the engine map's "audios".
    std::function<Json()> presetAudioEngine;
    // The advertisement layer of a scene's engine map, when the show has one.
    std::function<std::optional<Json>(const LiveScene& scene)> adsPayload;
    Step pushGuestBoxSizes;
    std::function<void(bool force)> applySceneBackground;
    Step applySceneCamera;
    Step applyLogoForScene;
    std::function<void(bool force)> applyLayerPositions;
    Step pushStickers;
    Step applyAutoSwitch;
    // Sends the visibility of the logo, the clock and the tickers; the shell calls it only
    // when the orientation, the program scene or its hidden layers changed.
    Step applySceneLayerHides;
    Step maybeRenderTexts;
    Step forgetDroppedTextCaches;
    Step resetTextBatches;

    // ---- The engine preview ----
    // Whether the project's scenes use the camera (the camera switch sent after a start).
    std::function<bool()> projectUsesCamera;
    // The frame rate the preview (and so every output) starts at; 30 without it.
    std::function<int()> previewFps;
    Step deckLinkAutoStart;
    Step applyMonitorOutput;
    Step applyMicMonitor;
    Step applyMicSource;
    // Once after the studio's first frame: the microphone tip, unless it was seen.
    Step maybeShowMicTip;
    // The channel graphics sent after a start: background with force, logo, overlay,
    // tickers, clock.
    Step replayLayers;
    // Applies a new orientation through the output settings; without it the shell
    // changes the orientation itself while nothing is on air.
    std::function<void(StudioOrientation)> setOutput;

    // ---- Hotkeys ----
    // Mutes or unmutes the main microphone; without it the audio desk does.
    Step toggleMainMic;
    // Switches the engine camera on or off (the state's cameraOn follows).
    Step toggleCamera;

    // ---- Closing ----
    Step endLive;
    Step persistStreamTargets;
    Step disposeSourceTexts;
    Step cancelTextRenderTimers;

    // ---- Canvas editing ----
    // Asks for the studio preview sync; the shell asks after every save of the book. The
    // canvas fills it with a request that runs the sync at most once per event-loop turn.
    Step requestPreviewSync;
    // The studio preview sync itself; while it is empty the canvas sends the Preview
    // scene and its frame rectangle to the preview engine whenever they changed.
    Step syncStudioPreview;
    // (Re)starts the wait after which the stage scene's thumbnail is taken.
    Step thumbSchedule;
    // Marks a text box's rendered picture stale (by text id) so it is rendered again.
    std::function<void(const QString& textId)> textPanelStale;

    // ---- The source panel of a guest box ----
    // Its guest photo sections, and the key that tells when they must be built again
    // (the guest photos fill both; without them the panel has no such sections).
    std::function<QString(int window, const LiveSource& source)> guestPhotoKey;
    std::function<std::vector<QWidget*>(int window, const LiveSource& source, QWidget* parent)> guestPhotoSections;

    // ---- The channel graphics panel ----
    // The preset audio sections under the scene's graphics switches (the studio fills it).
    std::function<QWidget*(QWidget* parent)> presetAudioSections;

    // ---- The desk frame ----
    DeskHooks desk;

    // ---- The scene panels ----
    ScenePanelHooks scenes;
};
