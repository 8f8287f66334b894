/*
 * Keeps the edited document together with two cameras: the goal, which commands set, and the shown
 * one, which follows it. Presets, framing, focusing, zooming and scrubbing go through setGoal(),
 * which applies the limits, and easeStep() then closes the gap frame by frame. Playback is the
 * exception: playbackTick() writes both cameras straight from the motion's keys. Lookups return
 * pointers into the document, valid only until the list they point into changes. The hooks may be
 * unset, so each is tested before it is called.
 */
#include "app/screens/live_studio_workspace/studio_workspace_model.h"

#include "app/screens/live_studio_workspace/studio_motion.h"
#include "app/utils/tolerant_clamp.h"

#include <cmath>
#include <numbers>

using namespace StudioVec;

namespace {

QString textOf(const nlohmann::ordered_json& obj, const char* key)
{
    return StudioWorkspaceModel::text(obj, key);
}

const nlohmann::ordered_json* findById(const nlohmann::ordered_json& list, const QString& id)
{
    if (!list.is_array())
        return nullptr;
    for (const auto& e : list)
        if (e.is_object() && textOf(e, "id") == id)
            return &e;
    return nullptr;
}

} // namespace

// A key that holds an empty text returns that empty text, not the fallback.
QString StudioWorkspaceModel::text(const Json& obj, const char* key, const QString& fallback)
{
    if (!obj.is_object())
        return fallback;
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

double StudioWorkspaceModel::numberOr(const Json& obj, const char* key, double fallback)
{
    return StudioMotion::num(obj, key, fallback);
}

// A slot without a height counts as 1.75 high. The knob, the presenter preset and the focus
// distance all scale with this value.
double StudioWorkspaceModel::heightOf(const Json& slot)
{
    return numberOr(slot, "height", 1.75);
}

// Uses the shown camera, so what is drawn with it lines up with the picture during an ease.
StudioProj StudioWorkspaceModel::proj() const
{
    return StudioProj(cur.pos(), cur.target, viewSize, cur.fov);
}

LiveStudioService::Sphere StudioWorkspaceModel::sphere() const
{
    return LiveStudioService::sphere(asset);
}

std::vector<const StudioWorkspaceModel::Json*> StudioWorkspaceModel::anchors() const
{
    std::vector<const Json*> out;
    if (!asset.contains("slots") || !asset["slots"].is_array())
        return out;
    for (const Json& s : asset["slots"])
        if (textOf(s, "type") == QLatin1String("anchor"))
            out.push_back(&s);
    return out;
}

const StudioWorkspaceModel::Json* StudioWorkspaceModel::slotById(const QString& id) const
{
    return asset.contains("slots") ? findById(asset["slots"], id) : nullptr;
}

const StudioWorkspaceModel::Json* StudioWorkspaceModel::lightById(const QString& id) const
{
    return asset.contains("lights") ? findById(asset["lights"], id) : nullptr;
}

QString StudioWorkspaceModel::label(const QString& objectId) const
{
    const Json labels = asset.value("labels", Json::object());
    if (labels.is_object()) {
        // Trimming only decides whether the label counts: three spaces are ignored, while " Desk "
        // is returned with its spaces.
        const QString custom = textOf(labels, objectId.toStdString().c_str()).trimmed();
        if (!custom.isEmpty())
            return textOf(labels, objectId.toStdString().c_str());
    }
    // floorName() is empty when the document chooses "none"; without the first test an empty id
    // would then be called "Floor".
    if (!objectId.isEmpty() && objectId == floorName())
        return QStringLiteral("Floor");
    return objectId;
}

std::vector<QString> StudioWorkspaceModel::objectNames() const
{
    std::vector<QString> names;
    const Json list = asset.value("objectNames", Json::array());
    if (list.is_array())
        for (const Json& n : list)
            if (n.is_string())
                names.push_back(QString::fromStdString(n.get<std::string>()));
    return names;
}

QString StudioWorkspaceModel::floorName() const
{
    const QString chosen = text(asset, "floor");
    if (chosen == QLatin1String("none"))
        return {};
    return chosen.isEmpty() ? floorObject : chosen;
}

std::optional<QPointF> StudioWorkspaceModel::turnKnob(const Json& anchor, const StudioProj& p) const
{
    const StudioVec3 pos = StudioCam::vec3(anchor.value("pos", Json()));
    const double h = heightOf(anchor);
    const double yaw = numberOr(anchor, "yaw", 0.0) * std::numbers::pi / 180.0;
    return p.project({pos[0] + std::sin(yaw) * 0.35 * h, pos[1], pos[2] + std::cos(yaw) * 0.35 * h});
}

// Takes the camera of the start view, else of "wide", else the shown one. From the origin, a
// camera at (3, 5, 4) gives (0.6, 0, 0.8), as height is ignored.
StudioVec3 StudioWorkspaceModel::frontOf(const StudioVec3& p) const
{
    const QString start = textOf(asset, "startShot").isEmpty() ? QStringLiteral("wide") : textOf(asset, "startShot");
    const Json* view = asset.contains("shots") ? findById(asset["shots"], start) : nullptr;
    if (!view && asset.contains("shots"))
        view = findById(asset["shots"], QStringLiteral("wide"));
    const StudioVec3 camera = view ? StudioCam::vec3(view->value("pos", Json())) : cur.pos();
    const StudioVec3 d{camera[0] - p[0], 0.0, camera[2] - p[2]};
    const double l = len(d);
    // A camera straight above the point has no horizontal direction; +z stands in and avoids
    // dividing by almost zero.
    return l >= 0.0001 ? mul(d, 1.0 / l) : StudioVec3{0.0, 0.0, 1.0};
}

void StudioWorkspaceModel::setGoal(const StudioCam& cam, bool jump)
{
    goal = cam;
    // Limits come before the jump, so the shown camera gets the limited values too.
    clampGoal();
    if (jump)
        cur = goal;
    if (refresh)
        refresh();
}

// Distance and target are limited before pitch, because the lowest pitch is worked out from both.
// With a radius of 4 the distance ends at 14 and the target stays within 6 of the centre on each
// axis.
void StudioWorkspaceModel::clampGoal()
{
    const auto s = sphere();
    const double r = s.radius;
    goal.distance = tolerantClamp(goal.distance, 0.3, 3.5 * r);
    goal.fov = tolerantClamp(goal.fov, 10.0, 100.0);
    for (int i = 0; i < 3; ++i) {
        const double c = i < static_cast<int>(s.centre.size()) ? s.centre[i] : 0.0;
        goal.target[i] = tolerantClamp(goal.target[i], c - 1.5 * r, c + 1.5 * r);
    }
    // When the target lies so far below the floor that no allowed pitch lifts the camera
    // above it, the floor wins: a camera under the floor shows nothing of the studio.
    const double lower = std::max(
        std::asin(tolerantClamp((floorY + 0.1 - goal.target[1]) / goal.distance, -1.0, 1.0)), -1.2);
    // The lower limit keeps the camera 0.1 above the floor. With the floor at 0, the target at
    // height 1.1 and distance 2, it is asin(-0.5), about -0.52.
    goal.pitch = tolerantClamp(goal.pitch, lower, 1.45);
}

bool StudioWorkspaceModel::easeStep()
{
    if (cur.near(goal)) {
        // Compared exactly, so a camera that is near but not equal still snaps to the goal and
        // reports that last move.
        if (cur.yaw == goal.yaw && cur.pitch == goal.pitch && cur.distance == goal.distance && cur.fov == goal.fov
            && cur.target == goal.target)
            return false;
        cur = goal;
        return true;
    }
    // A gap of 10 shrinks to 6.5, then 4.225. It would never quite close this way, hence the snap
    // once the cameras are near.
    auto toward = [](double& a, double b) { a += (b - a) * 0.35; };
    toward(cur.yaw, goal.yaw);
    toward(cur.pitch, goal.pitch);
    toward(cur.distance, goal.distance);
    toward(cur.fov, goal.fov);
    for (int i = 0; i < 3; ++i)
        toward(cur.target[i], goal.target[i]);
    if (cur.near(goal))
        cur = goal;
    return true;
}

StudioWorkspaceModel::Json* StudioWorkspaceModel::motion()
{
    if (motionId.isEmpty() || !asset.contains("motions") || !asset["motions"].is_array())
        return nullptr;
    for (Json& m : asset["motions"])
        if (m.is_object() && textOf(m, "id") == motionId)
            return &m;
    return nullptr;
}

void StudioWorkspaceModel::play()
{
    Json* m = motion();
    if (!m)
        return;
    const double l = StudioMotion::motionLength(*m);
    if (l <= 0.0)
        return;
    // A stopping motion resting at its end starts over; otherwise it would end again at once.
    // Looping motions go on from the playhead.
    if (static_cast<int>(numberOr(*m, "end", 0.0)) == StudioMotion::Stop && playhead >= l - 0.01)
        playhead = 0.0;
    // The document goes out before the play call, so the engine is not asked to play an outdated
    // motion.
    if (pushNow)
        pushNow();
    playing = true;
    playFrom = playhead;
    // playbackTick() records the tick even while nothing plays, so this is the latest frame's time
    // and playing starts from there.
    playStartTick = lastTick;
    if (motionCall)
        motionCall(motionId, playhead, true);
}

void StudioWorkspaceModel::stopPlay()
{
    playing = false;
    if (motionCall)
        motionCall(motionId, playhead, false);
}

void StudioWorkspaceModel::scrub(double t)
{
    Json* m = motion();
    if (!m)
        return;
    // The playhead may run 2 seconds past the end: a 5 second motion scrubs from 0 to 7.
    playhead = tolerantClamp(t, 0.0, std::max(StudioMotion::motionLength(*m) + 2.0, 0.1));
    if (const auto pose = StudioMotion::evalCam(StudioMotion::camKeys(*m), playhead))
        setGoal(StudioCam::fromPose(*pose), true);
    if (motionCall)
        motionCall(motionId, playhead, false);
}

void StudioWorkspaceModel::playbackTick(double tick)
{
    lastTick = tick;
    if (!playing)
        return;
    Json* m = motion();
    // The motion can vanish from the document during playback; playing then just ends.
    if (!m) {
        playing = false;
        return;
    }
    const double l = StudioMotion::motionLength(*m);
    // Worked out from the start tick and not added up per frame, so late or missed frames cause no
    // drift.
    double p = playFrom + (tick - playStartTick);
    const int end = static_cast<int>(numberOr(*m, "end", 0.0));
    if (end == StudioMotion::Loop && l > 0.0) {
        p = std::fmod(p, l);
        // fmod keeps the sign of its input, so a tick before the start tick would give a negative
        // time.
        if (p < 0.0)
            p += l;
    } else if (end == StudioMotion::BackAndForth && l > 0.0) {
        p = std::fmod(p, 2.0 * l);
        if (p < 0.0)
            p += 2.0 * l;
        // The second half of the round runs backwards: with length 4, time 5 shows 3, and time 9
        // wraps to 1.
        if (p > l)
            p = 2.0 * l - p;
    } else if (p >= l) {
        // Motions that stop arrive here at their end, as do looping ones of length zero. The
        // engine is told to hold the last moment.
        playing = false;
        if (motionCall)
            motionCall(motionId, l, false);
        p = l;
    }
    playhead = p;
    // Playback shows the motion as stored: no limits, no easing.
    if (const auto pose = StudioMotion::evalCam(StudioMotion::camKeys(*m), p)) {
        goal = StudioCam::fromPose(*pose);
        cur = goal;
    }
    if (refresh)
        refresh();
}

// The side presets change only the angles and keep target and distance. An unknown name, or
// "presenter" without an anchor, leaves the camera as it is.
void StudioWorkspaceModel::viewPreset(const QString& name)
{
    StudioCam c = goal;
    const double pi = std::numbers::pi;
    if (name == QLatin1String("front") || name == QLatin1String("left") || name == QLatin1String("right")) {
        c.yaw = name == QLatin1String("front") ? 0.0 : (name == QLatin1String("left") ? -pi / 2 : pi / 2);
        c.pitch = 0.15;
    } else if (name == QLatin1String("top")) {
        const auto s = sphere();
        // The highest pitch clampGoal() allows, a little short of straight down.
        c.pitch = 1.45;
        for (int i = 0; i < 3; ++i)
            c.target[i] = i < static_cast<int>(s.centre.size()) ? s.centre[i] : 0.0;
        c.distance = 2.2 * s.radius;
    } else if (name == QLatin1String("presenter")) {
        const auto a = anchors();
        if (a.empty())
            return;
        const StudioVec3 p = StudioCam::vec3(a.front()->value("pos", Json()));
        const double h = heightOf(*a.front());
        const StudioVec3 front = frontOf(p);
        // Puts the camera on the side the start view looks from. For a height of 1.75 it aims 1.4
        // above the anchor's position from a distance of 3.15.
        c.yaw = std::atan2(front[0], front[2]);
        c.pitch = 0.05;
        c.target = {p[0], p[1] + 0.8 * h, p[2]};
        c.distance = 1.8 * h;
    } else {
        return;
    }
    setGoal(c);
}

void StudioWorkspaceModel::frameAll()
{
    setGoal(StudioCam::fromPose(LiveStudioService::frameAll(asset, goal.fov, goal.yaw)));
}

void StudioWorkspaceModel::focusOn(const StudioVec3& point, std::optional<double> dist)
{
    StudioCam c = goal;
    c.target = point;
    if (dist)
        c.distance = *dist;
    setGoal(c);
}

void StudioWorkspaceModel::focusSelected()
{
    switch (sel) {
    case Sel::None:
    case Sel::View:
    case Sel::Key:
        // These selections offer no point to aim at, so the whole studio is framed instead.
        frameAll();
        return;
    case Sel::Object:
        if (objectHit)
            focusOn(*objectHit);
        return;
    case Sel::Slot: {
        const Json* s = slotById(selId);
        if (!s)
            return;
        if (textOf(*s, "type") == QLatin1String("anchor")) {
            const StudioVec3 p = StudioCam::vec3(s->value("pos", Json()));
            const double h = heightOf(*s);
            // Aims a little above the middle: for a height of 1.75, 1.05 up from a distance of
            // 4.2. The other cases pass no distance and keep the present one.
            focusOn({p[0], p[1] + 0.6 * h, p[2]}, 2.4 * h);
        } else if (s->contains("mark")) {
            focusOn(StudioCam::vec3((*s)["mark"]));
        }
        return;
    }
    case Sel::Light:
        if (const Json* l = lightById(selId))
            focusOn(StudioCam::vec3(l->value("pos", Json())));
        return;
    }
}

void StudioWorkspaceModel::zoom(double factor)
{
    StudioCam c = goal;
    // Scales the goal and not the shown camera, so quick steps add up even while easing: two steps
    // of 0.5 give a quarter of the distance, within the limits.
    c.distance *= factor;
    setGoal(c);
}
