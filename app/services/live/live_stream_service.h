#pragma once
// The application's only client of the program live engine: one awaitable static
// wrapper per channel method. No wrapper lets a channel failure escape: commands
// complete, queries answer a neutral value (false, nothing, an empty text, map or
// list). Only the engine start and the two going-live operations keep a failure text
// (`lastStartError`); the recording repack returns its own. The engine never calls the
// application: starts, stops and the repack are followed by polling its status on
// `LivePollClock`.
//
// The channel graphics sent to the program engine (logo, overlay, clock, tickers) are
// remembered in order, so the desk can replay them to the preview engine, and the preset
// layers are shown only when the user's master switch and the studio's per-scene gate
// both allow it.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/live/browser_media.h"
#include "app/services/live/live_device.h"
#include "app/services/live/live_output_state.h"
#include "app/services/live/live_output_target.h"
#include "app/services/live/live_window_status.h"
#include "app/services/live/network_source_status.h"
#include "engine/encodable_value.h"

class LiveStreamService {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/live_stream";

    // ---- Engine state kept for the screens ----
    // Texture of the program picture from the last start; -1 when that start failed or
    // the engine answered no integer (show the picture only at 0 or more).
    static std::int64_t lastTextureId;
    // Failure text of the last engine start or live start; cleared by a success.
    static std::optional<QString> lastStartError;
    // Destinations whose secure relay did not start in the last multistream start.
    static std::vector<QString> multiRelayFailed;
    // The last camera switch the studio sent.
    static std::optional<bool> cameraOn;

    // ---- Lifecycle, status and scene ----
    struct StartOptions {
        int width = 1280;
        int height = 720;
        int fps = 30;
        bool frontCamera = false;
        std::optional<QString> logoPath;
        bool logoIsVideo = false;
        bool logoChroma = false;
        std::int64_t chromaColor = 0xFF00FF00;
        double chromaThreshold = 0.3;
        double chromaSoftness = 0.05;
        double chromaSpill = 0.5;
        double chromaClipBlack = 0.0;
        double chromaClipWhite = 1.0;
    };
    // Waits out a stop still running, sends the sound settings, then starts the engine.
    static QCoro::Task<bool> startPreview(StartOptions options);
    // The engine status object; nothing when the engine gives none.
    static QCoro::Task<std::optional<nlohmann::json>> status();
    static QCoro::Task<std::optional<QString>> ping();
    static QCoro::Task<bool> concurrentCameras();
    static QCoro::Task<void> keepScreenOn(bool on);
    static QCoro::Task<void> updateOrientation();
    // Stops streaming, recording and the picture; true when the recording was kept.
    // `onStopPhase` hears each new stop phase. Every secure relay is stopped after.
    static QCoro::Task<bool> stopLive(std::function<void(int phase)> onStopPhase = {});
    static QCoro::Task<void> setScene(QString sceneJson);
    static QCoro::Task<void> sceneTxn(bool open);
    // The cover of the next scene switch: no type is a cut; `key` (a clip's colour key)
    // only when given; the cover's sound is sent only when it is off.
    static QCoro::Task<void> setNextCover(std::optional<QString> type, std::int64_t color,
                                          std::optional<QString> path, int durMs,
                                          std::optional<engine::EncodableMap> key = std::nullopt, bool sound = true);
    static QCoro::Task<void> prepareScene(QString sceneJson);
    static QCoro::Task<void> setLayoutOnly(bool on);

    // ---- Going live ----
    // Only the engine status decides success; an "rtmps://" URL goes through the secure
    // relay unless this is the recording-only start (`record` true).
    static QCoro::Task<bool> goLive(QString url, QString streamKey, int videoBitrateKbps, bool record = false,
                                    QString recordPath = {});
    static QCoro::Task<bool> goLiveMulti(std::vector<LiveOutputTarget> targets, int videoBitrateKbps);
    static QCoro::Task<void> armRecording();
    static std::map<QString, LiveOutputState> outputStates(const std::optional<nlohmann::json>& status);
    static QCoro::Task<void> retryOutput(QString id);
    static QCoro::Task<std::optional<NetworkSourceStatus>> networkStatus(int win);
    static QCoro::Task<void> reconnectNetwork(int win);
    // Repacks a recording; the empty text on success, else what went wrong.
    static QCoro::Task<QString> remuxRecording(QString src, QString dst,
                                               std::function<void(double fraction)> onProgress = {});

    // ---- Layer memory and preset gates ----
    using LayerMessage = std::pair<QString, engine::EncodableMap>; // method, arguments
    // Hears every newly remembered layer message, before the engine gets it.
    static std::function<void(const QString& method, const engine::EncodableMap& arguments)> layerTap;
    // The studio's per-scene gate of a preset key ("logo", "overlay", "clock", "scroll0", "scroll1").
    static std::function<bool(const QString& presetKey)> presetGate;
    static std::vector<LayerMessage> studioLayers();
    static std::vector<std::pair<QString, LayerMessage>> studioLayerEntries();
    // The master switch last given for a preset key.
    static std::optional<bool> presetMaster(const QString& presetKey);
    // Empties the layer memory and the master switches. The studio never calls it (its
    // graphics stay remembered for the life of the process); tests start from empty.
    static void forgetLayers();
    // Re-sends the gated visibility of every preset key, one call after another.
    static QCoro::Task<void> reapplyPresetGates();

    static QCoro::Task<void> setLogoActive();
    static QCoro::Task<void> setLogoVisible(bool visible);
    static QCoro::Task<void> updateLogo(double cx, double cy, double scale);
    static QCoro::Task<void> setOverlay(std::optional<QString> path);
    static QCoro::Task<void> setOverlayVisible(bool visible);
    static QCoro::Task<void> updateOverlay(double cx, double cy, double scale, double zoom, double panX, double panY);
    static QCoro::Task<void> setStamp(std::optional<engine::EncodableMap> style);
    static QCoro::Task<void> setStampVisible(bool visible);
    static QCoro::Task<void> setScroll(int index, std::optional<QString> text, engine::EncodableMap style,
                                       std::int64_t bgColor, int barH, int posY, double speed, bool ltr,
                                       int gapL = 0, int gapR = 0);
    static QCoro::Task<void> updateScroll(int index, int barH, int posY, double speed, int gapL, int gapR);
    static QCoro::Task<void> setScrollVisible(bool visible, int index);
    static QCoro::Task<void> setStickers(QString sceneId, engine::EncodableList stickers);
    static QCoro::Task<void> setFrame(std::optional<QString> path, bool chroma = true,
                                      std::int64_t color = 0xFF00FF00, double threshold = 0.3,
                                      double softness = 0.05, double spill = 0.5, double clipBlack = 0.0,
                                      double clipWhite = 1.0);
    // x, y, width, height; nothing sends the whole canvas, a missing number its default,
    // fewer than four numbers send nothing.
    static QCoro::Task<void> setFrameRect(std::optional<std::vector<std::optional<double>>> rect);
    static QCoro::Task<void> setFrameGap(double l, double t, double r, double b);
    static QCoro::Task<void> setBackground(std::int64_t color, std::optional<QString> path);
    static QCoro::Task<void> previewAd(int index, int durMs);
    static QCoro::Task<void> reloadTextItems(int index, std::vector<QString> lines, std::vector<QString> sigs,
                                             engine::EncodableMap style, int stayMs, QString anim, int animMs,
                                             int inTimeMs);
    static QCoro::Task<void> updateText(int index, double x, double y);

    // ---- Windows of the scene ----
    static QCoro::Task<void> updateWindowCrop(int win, double left, double top, double right, double bottom);
    static QCoro::Task<void> updateWindowRotation(int win, double degrees);
    static QCoro::Task<void> setWindowBoxRotation(int win, double degrees);
    static QCoro::Task<void> updateWindowTransform(int win, double scale, double offX, double offY, double alpha,
                                                   int srcFit, double stretchX, double stretchY);
    static QCoro::Task<void> updateWindowBg(int win, double offX, double offY, double scale,
                                            std::optional<int> fit = std::nullopt,
                                            std::optional<bool> always = std::nullopt);
    static QCoro::Task<void> setWindowFitBlur(int win, bool on);
    static QCoro::Task<void> setWindowReflection(int win, std::optional<engine::EncodableMap> reflection);
    static QCoro::Task<void> setWindowPin(int win, std::vector<double> pin);
    static QCoro::Task<void> setWindowAudioEnabled(int win, bool on);
    static QCoro::Task<void> setWindowMonitor(int win, bool on);
    static QCoro::Task<void> setWindowPaused(int win, bool paused);
    static QCoro::Task<void> setWindowLoop(int win, bool loop);
    static QCoro::Task<void> setWindowClip(int win, int index);
    static QCoro::Task<void> seekWindow(int win, double fraction);
    static QCoro::Task<std::optional<LiveWindowStatus>> windowStatus(int win);

    // ---- Web-page windows ----
    static QCoro::Task<void> setBrowserMuted(int win, bool on);
    static QCoro::Task<void> setBrowserPaused(int win, bool on);
    static QCoro::Task<void> setBrowserInteractive(int win, bool on);
    static QCoro::Task<void> reloadBrowser(int win);
    static QCoro::Task<void> browserVolume(int win, double volume);
    static QCoro::Task<void> browserSeek(int win, double seconds);
    static QCoro::Task<void> browserPlay(int win, bool on);
    static QCoro::Task<std::map<int, QString>> browserTitles();
    static QCoro::Task<std::map<int, BrowserMedia>> browserMedia();
    static QCoro::Task<std::optional<int>> browserInteracting();

    // ---- Cameras ----
    // Enumerated on the engine's worker, then polled every 50 ms for up to 10 s.
    static QCoro::Task<std::vector<LiveDevice>> availableCameras();
    static QCoro::Task<int> currentCamera();
    static QCoro::Task<void> setCameraDevice(int id);
    static QCoro::Task<void> switchCamera(bool front);
    static QCoro::Task<void> restartCamera();
    // Remembers the switch in `cameraOn` before the engine hears it.
    static QCoro::Task<void> setCameraEnabled(bool on);
    static QCoro::Task<void> setBrightness(double value);
    // The engine has no camera zoom; accepted and ignored.
    static QCoro::Task<void> setCameraZoom(double zoom);

    // ---- Microphones and the audio desk ----
    // Never empty: without a list it offers the automatic choice {-1, "Automatic"}.
    static QCoro::Task<std::vector<LiveDevice>> availableMics();
    static QCoro::Task<QString> currentMic();
    static QCoro::Task<void> setMicSource(int id);
    static QCoro::Task<void> retryMic();
    static QCoro::Task<void> setMicMuted(bool on);
    static QCoro::Task<void> setMicMonitor(bool on);
    // True when the engine answered, so the desk can send again a routing that was lost.
    static QCoro::Task<bool> setExtraMic(int slot, int device, bool stream, bool monitor, double gain);
    static QCoro::Task<void> setSourceGain(QString tag, double gain);
    static QCoro::Task<void> setMonitorAudio(bool on);
    // The stored words are sent as they are; the engine takes a word it does not know as "auto".
    static QCoro::Task<void> setLiveSoundEngine(QString engine, QString guestCushion, int monitorBufferMs);
    static QCoro::Task<QString> soundDiagnostics();
    static QCoro::Task<void> setAudioBitrate(int bps);
    static QCoro::Task<void> updateSceneAudio(QString id, double gain, bool loop);
    // The level feed of the desk's meters, on or off.
    static QCoro::Task<void> setMixerOpen(bool on);
    // Level of every measured source by its tag; empty when there is none.
    static QCoro::Task<std::map<QString, double>> sourceLevels();

    // ---- Screens, capture cards, projector and pictures ----
    // The engine's lists and status objects, passed through: JSON objects only.
    static QCoro::Task<std::vector<nlohmann::json>> screenMonitors();
    static QCoro::Task<std::vector<nlohmann::json>> screenWindows();
    static QCoro::Task<std::vector<nlohmann::json>> deckLinkDevices();
    static QCoro::Task<std::vector<nlohmann::json>> deckLinkOutputDevices();
    static QCoro::Task<QString> deckLinkDriverIssue();
    // Reads `device`, `mode`, `keyer` and `forceSdr` (true unless exactly false) from the settings.
    static QCoro::Task<void> deckLinkOutputStart(engine::EncodableMap settings);
    static QCoro::Task<nlohmann::json> deckLinkOutputStatus();
    static QCoro::Task<void> deckLinkOutputStop();
    static QCoro::Task<void> deckLinkPreview(engine::EncodableMap properties);
    static QCoro::Task<nlohmann::json> deckLinkPreviewStatus();
    // The latest input picture as a raw frame (read it with `RawFrame`).
    static QCoro::Task<std::optional<QByteArray>> deckLinkPreviewFrame();
    static QCoro::Task<void> deckLinkPreviewStop();
    static QCoro::Task<bool> openProjector(QString monitorId = {}, bool fullscreen = false);
    static QCoro::Task<void> closeProjector();
    static QCoro::Task<bool> projectorOpen();
    // ARGB under (x, y), fractions of the program picture; 0 when there is none.
    static QCoro::Task<std::int64_t> pickColor(double x, double y);
    // The program picture as a raw frame.
    static QCoro::Task<std::optional<QByteArray>> grabPreview();

    // ---- Guest calls ----
    // `iceJson` empty sends "[]" (no servers: phones on the local network only).
    static QCoro::Task<void> vcInit(QString iceJson);
    static QCoro::Task<void> vcRelease();
    // The engine's slot for the guest's picture; -1 when there is none.
    static QCoro::Task<std::int64_t> vcAddGuest(QString guest, QString invite);
    static QCoro::Task<void> vcRemoveGuest(QString guest);
    // The answer to a guest's offer, made in the background and polled every 100 ms for
    // up to 12 s; nothing when none came or it is empty.
    static QCoro::Task<std::optional<QString>> vcHandleOffer(QString guest, QString sdp);
    static QCoro::Task<void> vcHandleAnswer(QString guest, QString sdp);
    static QCoro::Task<void> vcAddCandidate(QString guest, QString candidate, std::optional<QString> sdpMid,
                                            int sdpMLineIndex);
    // The events queued since the last call, JSON objects only.
    static QCoro::Task<std::vector<nlohmann::json>> vcTakeEvents();
    static QCoro::Task<bool> vcSendCtrl(QString guest, QString json);
    static QCoro::Task<void> vcSetPeerIce(QString guest, QString iceJson);
    // `iceJson` is sent only when it is not empty (else the call's own servers serve).
    static QCoro::Task<void> vcAddTunnel(QString guest, int port, QString iceJson);
    static QCoro::Task<void> vcSetPeerListen(QString slot, bool on);
    static QCoro::Task<void> vcSetPeerMuted(QString slot, bool muted);
    static QCoro::Task<void> vcSetMuted(QString guest, bool muted);
    static QCoro::Task<void> vcSetMicToGuests(bool on);
    static QCoro::Task<void> vcSetTalkback(bool on);
    static QCoro::Task<void> vcSetHostCam(bool on);
    // True when the engine answered (see setExtraMic).
    static QCoro::Task<bool> vcSetCallsBus(bool present, bool stream, bool monitor, double gain);
    // False only when the engine says a guest's sound stopped; a failed call counts as
    // alive (a dead engine shows in the studio's status poll instead).
    static QCoro::Task<bool> vcAudioAlive();

    // Picture bytes from an engine answer: a byte list as it is, a list of integers
    // copied keeping each one's low 8 bits; nothing for anything else.
    static std::optional<QByteArray> pictureBytes(const engine::EncodableValue& answer);
    // "<tag>=<level>|…" split at each piece's last "="; a later duplicate tag wins.
    static std::map<QString, double> parseSourceLevels(const QString& text);

    // The parsers of the engine's line answers (also used by the preview client).
    static std::optional<LiveWindowStatus> parseWindowStatus(const QString& line);
    static std::map<int, QString> parseBrowserTitles(const QString& text);
    static std::map<int, BrowserMedia> parseBrowserMedia(const QString& text);
    static std::optional<NetworkSourceStatus> parseNetworkStatus(const QString& text);

private:
    static void _layer(const QString& key, const QString& method, const engine::EncodableMap& arguments);
    static bool _gated(const QString& presetKey, bool visible);
    static QCoro::Task<std::optional<QString>> waitForLiveStart();
    static QCoro::Task<void> waitWhileStopping();

    static std::vector<std::pair<QString, LayerMessage>> _studioLayers;
    static std::vector<std::pair<QString, bool>> _presetMaster;
};
