#pragma once
// The preview engine on the desk's Preview scene. While studio mode and the engine
// preview are on it runs the preview engine at the size of the Preview monitor (with the
// output size as the size its layers are given in) and the Preview monitor's frame
// rate, replays the remembered channel graphics to it and mirrors every later one; each
// sync sends only what changed since the last send (scene, stickers, background, frame,
// frame rectangle), idles the engine while Preview shows the program scene, and lets the
// program engine load the Preview scene ahead of a TAKE.
//
// A sync runs at most once per event-loop turn; an unchanged Preview sends nothing, so
// a plain rebuild costs no engine call.

#include "app/utils/turn_once.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/encodable_value.h"

class LiveScene;
class LiveStudioDesk;
struct LiveStudioState;

class StudioPreview : public QObject {
    Q_OBJECT
public:
    using LayerMessage = std::pair<QString, engine::EncodableMap>;

    explicit StudioPreview(LiveStudioDesk& desk);
    ~StudioPreview() override;

    // Asks for one sync in this event-loop turn.
    void request();
    // After a desk build: the engine follows studio mode, and a sync runs only when one
    // is owed (a new Preview scene, an emptied `pvSyncKey`); an edit in progress is sent
    // when it is committed, not by the rebuilds it causes.
    void afterBuild();
    void syncNow();
    int syncs() const { return syncs_; }
    bool running() const { return running_; }

    // Starts the preview engine when studio mode and the engine preview are on, stops it
    // when either is off; nothing while it already is as it should be.
    void followStudioMode();
    QCoro::Task<void> startEngine();
    QCoro::Task<void> stopEngine();
    // The canvas the running engine was started with (empty while none runs).
    QSize canvas() const { return canvas_; }

    // The preview engine's canvas: the output fitted into `monitor` (device pixels), even
    // sides, never above the output; without a monitor laid out, the output fitted into
    // 960 × 540 (540 × 960 upright).
    static QSize previewCanvas(QSize output, QSize monitor);

    // The remembered layer messages the preview engine is sent after its start, in the
    // order the engine expects them; "logoCfg" goes with the start instead.
    static std::vector<LayerMessage> replayOrder(const std::vector<LayerMessage>& remembered);
    // The remembered logo configuration, the start's extra entries.
    static engine::EncodableMap logoConfig(const std::vector<LayerMessage>& remembered);

    // The Preview scene's engine map with the cue marks of the videos the Preview holds.
    QString sceneText(const LiveScene& scene, bool portrait) const;

private:
    void sendChangedParts(const LiveScene& scene);
    void sendIdle(const LiveStudioState& s);
    void prepareOnProgram(const LiveScene& scene);
    void installTap();
    // A monitor that grew well past the canvas (the work area opened) gets an engine
    // drawn at its new size: a small canvas blown up would show its texts blocky.
    void followMonitorSize();
    QCoro::Task<void> restartEngine();

    LiveStudioDesk& desk_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TurnOnce syncTurn_;
    bool starting_ = false;
    bool running_ = false;
    bool restarting_ = false;
    QSize canvas_;
    int syncs_ = 0;
    std::optional<bool> idleSent_;
    QString preparedSceneId_;
    QString syncedSceneId_;
};
