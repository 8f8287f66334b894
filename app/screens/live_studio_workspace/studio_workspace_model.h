#pragma once
// What the studio workspace knows besides its widgets: the studio document being edited,
// the goal and shown cameras, the selection, the floor the engine reports and the motion
// playhead. The viewport, the overlay, the pointer and the motion panels read and change
// it; the engine hears of it only through the hooks the workspace installs.

#include "app/screens/live_studio_workspace/studio_cam.h"
#include "app/screens/live_studio_workspace/studio_proj.h"
#include "app/services/live/live_studio_service.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class StudioWorkspaceModel {
public:
    using Json = nlohmann::ordered_json;

    enum class Sel { None, Object, Slot, Light, View, Key };

    Json asset = Json::object();
    StudioCam goal;
    StudioCam cur;
    double floorY = 0.0;
    QString floorObject;       // the floor object the engine reports
    QSizeF viewSize{16.0, 9.0};
    Sel sel = Sel::None;
    QString selId;
    QString keyTrack;          // the selected key's track: "cam", "glow" or a light id
    int keyIndex = -1;         // its index in the track's sorted list
    std::optional<StudioVec3> objectHit;
    QString drag;              // "orbit", "pan" or a handle being dragged; empty when none
    QString placing;           // "screen" while waiting for a surface click
    QString engineState;       // "loading", "ready", "error" or empty
    bool leftDragOrbits = true;

    QString motionId;
    double playhead = 0.0;
    bool playing = false;
    double playFrom = 0.0;
    double playStartTick = 0.0;
    double lastTick = 0.0;

    // The engine's motion call: hold (play false) or play the motion from a time.
    std::function<void(const QString& id, double fromSec, bool play)> motionCall;
    // Sends the studio at once (a pending delayed push is dropped).
    std::function<void()> pushNow;
    // Asks the screen to repaint what the camera or the playhead moved.
    std::function<void()> refresh;

    StudioProj proj() const;
    LiveStudioService::Sphere sphere() const;
    // The presenter places ("slots" entries of type "anchor"), in list order.
    std::vector<const Json*> anchors() const;
    const Json* slotById(const QString& id) const;
    const Json* lightById(const QString& id) const;
    // The model's object names, in the model's order.
    std::vector<QString> objectNames() const;
    // The label of an object: its custom label, "Floor" for the floor object, else its name.
    QString label(const QString& objectId) const;
    // The floor object: the document's choice, the engine's when that is automatic, none
    // (empty) for "none".
    QString floorName() const;
    std::optional<QPointF> turnKnob(const Json& anchor, const StudioProj& p) const;
    // The horizontal direction from a point toward the start view's camera.
    StudioVec3 frontOf(const StudioVec3& p) const;

    void setGoal(const StudioCam& cam, bool jump = false);
    void clampGoal();
    // One frame of easing: moves the shown camera 35 % toward the goal; true when it moved.
    bool easeStep();

    Json* motion();
    void play();
    void stopPlay();
    void scrub(double t);
    // The playback rule for a frame at ticker time `tick` (seconds).
    void playbackTick(double tick);

    void viewPreset(const QString& name);
    void frameAll();
    void focusOn(const StudioVec3& point, std::optional<double> dist = std::nullopt);
    void focusSelected();
    void zoom(double factor);

    static double heightOf(const Json& slot);
    // The text under a key of a map, or the fallback when it is missing or not a text.
    static QString text(const Json& obj, const char* key, const QString& fallback = {});
    static double numberOr(const Json& obj, const char* key, double fallback);
};
