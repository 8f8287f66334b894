// The studio's camera director and the matrix helpers that turn its pose into the view
// and projection of a frame. Pure arithmetic: every time comes from the caller.
#include "live/studio3d/studio_camera.h"

#include <algorithm>
#include <cmath>

namespace tarnwicklive {

namespace {

constexpr float kCamPi = 3.1415927f;
constexpr float kCamTurn = 6.2831855f;

float easeMove(int32_t code, float u)
{
    if (code == 0)
        return u;
    if (code == 1)
        return u < 0.5f ? 2.0f * u * u : 1.0f - (2.0f - 2.0f * u) * (2.0f - 2.0f * u) / 2.0f;
    return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f);
}

float mixf(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Blends each field on its own. Roll is plain degrees without wrapping, so 350 to 10 turns back
// through 180.
StudioPose mixPose(const StudioPose& a, const StudioPose& b, float t)
{
    StudioPose p;
    p.px = mixf(a.px, b.px, t);
    p.py = mixf(a.py, b.py, t);
    p.pz = mixf(a.pz, b.pz, t);
    p.tx = mixf(a.tx, b.tx, t);
    p.ty = mixf(a.ty, b.ty, t);
    p.tz = mixf(a.tz, b.tz, t);
    p.fov = mixf(a.fov, b.fov, t);
    p.roll = mixf(a.roll, b.roll, t);
    return p;
}

// The key segment holding t (keys sorted, at least two): the last key at or before t,
// at most the second-to-last, with the parameter inside it.
template <typename Key>
size_t keySegment(const std::vector<Key>& keys, double t, float& u)
{
    size_t i = 0;
    // The test includes equality, so of several keys with one time the last starts the segment.
    // With times 0, 2, 5 and t = 2 this gives i = 1 and u = 0.
    while (i + 2 < keys.size() && keys[i + 1].t <= t)
        ++i;
    // The floor keeps the division finite when two keys share a time.
    const double span = std::max(keys[i + 1].t - keys[i].t, 1e-6);
    u = float((t - keys[i].t) / span);
    return i;
}

struct CamVec3 {
    float x, y, z;
};

// A vector too short to normalize comes back unchanged, which avoids dividing by zero.
CamVec3 camNormalize(CamVec3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 1e-8f)
        return {v.x / length, v.y / length, v.z / length};
    return v;
}

CamVec3 camCross(CamVec3 a, CamVec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float camDot(CamVec3 a, CamVec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

M4 M4::mul(const M4& other) const
{
    M4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[k * 4 + r] * other.m[c * 4 + k];
            out.m[c * 4 + r] = sum;
        }
    return out;
}

// The first match wins for duplicate ids. The pointer refers into shots and is valid only until
// that vector changes.
const StudioShotSpec* StudioCamera::findShot(const std::string& id) const
{
    for (const StudioShotSpec& shot : shots)
        if (shot.id == id)
            return &shot;
    return nullptr;
}

// Leaves the sequence state alone: a running sequence stays active and moves on at its next step
// unless stopSequence is called.
bool StudioCamera::playShot(const std::string& id, int32_t moveMs, double now)
{
    const StudioShotSpec* shot = findShot(id);
    if (!shot)
        return false;
    const StudioShotSpec copy = *shot;
    moveTo(copy.pose, moveMs < 0 ? copy.moveMs : moveMs, copy.ease, copy.path, now);
    return true;
}

void StudioCamera::moveTo(const StudioPose& target, int32_t moveMs, int32_t easeCode, int32_t pathCode, double now)
{
    moveFrom(target, moveMs, easeCode, pathCode, now, now);
}

// Starts a move from the pose shown at now, but times it from at. Sequences pass the step's due
// time as at, so a step due at 5000 and noticed at 5016 is already 16 ms into its move.
void StudioCamera::moveFrom(const StudioPose& target, int32_t moveMs, int32_t easeCode, int32_t pathCode, double now,
                            double at)
{
    StudioPose current;
    // Only a motion with camera keys is ended here; one that drives just lights or glow keeps
    // running. Its time must be read before motionActive is cleared, because motionTime returns 0
    // for an inactive motion.
    if (motionActive && !motionCam.empty()) {
        current = motionCameraPose(motionCam, motionTime(now));
        motionActive = false;
    } else {
        // This must run before the fields below are overwritten, since it reads the old move.
        // Drift is not part of this pose; poseAt adds it afterwards, so it is not counted twice.
        current = transitionPose(now);
    }
    from = current;
    to = target;
    ease = easeCode;
    path = pathCode;
    start = at;
    durationMs = moveMs < 0 ? 0.0 : double(moveMs);
}

void StudioCamera::snapTo(const StudioPose& pose)
{
    from = pose;
    to = pose;
    durationMs = 0.0;
}

// Copies the steps, so the spec need not outlive the call. An empty list leaves the sequence
// inactive, and an unknown first shot starts no move while its step still takes its time.
void StudioCamera::startSequence(const StudioSequenceSpec& sequence, double now)
{
    seqId = sequence.id;
    seqSteps = sequence.steps;
    seqPlay = sequence.play;
    stepStart = now;
    seqIndex = 0;
    seqDir = 1;
    seqActive = !seqSteps.empty();
    if (seqActive)
        if (const StudioShotSpec* shot = findShot(seqSteps[0].shot)) {
            const StudioPose pose = shot->pose;
            moveTo(pose, seqSteps[0].moveMs, seqSteps[0].ease, seqSteps[0].path, now);
        }
}

// Takes copies of the tracks and stops the sequence. With play false the clock is ignored and
// motionTime stays at the start offset, which shows a still frame of the motion.
void StudioCamera::playMotion(const StudioMotionSpec& motion, double startSeconds, bool play, double now)
{
    motionId = motion.id;
    motionLength = motion.length;
    motionEnd = motion.end;
    motionCam = motion.cam;
    motionLights = motion.lights;
    motionGlow = motion.glow;
    motionActive = true;
    motionPlaying = play;
    motionClock = now;
    motionOffset = startSeconds > 0.0 ? startSeconds : 0.0;
    seqActive = false;
}

StudioPose StudioCamera::transitionPose(double now) const
{
    // The zero check comes first to protect the division. A finished move returns the target
    // itself, free of blending error.
    if (durationMs <= 0.0 || (now - start) / durationMs >= 1.0)
        return to;
    const float u = std::clamp(float((now - start) / durationMs), 0.0f, 1.0f);
    const float e = easeMove(ease, u);
    StudioPose p = mixPose(from, to, e);
    // An orbit blends angle and radius around the moving target in the xz plane instead of cutting
    // straight across. Angle 0 points along +z, hence atan2(x, z) here and sine for x, cosine for
    // z below.
    if (path == 1) {
        const float dx0 = from.px - from.tx, dz0 = from.pz - from.tz;
        const float dx1 = to.px - to.tx, dz1 = to.pz - to.tz;
        const float r0 = std::sqrt(dx0 * dx0 + dz0 * dz0), r1 = std::sqrt(dx1 * dx1 + dz1 * dz1);
        const float a0 = std::atan2(dx0, dz0);
        float a1 = std::atan2(dx1, dz1);
        // Takes the shorter way round: from 170 to -170 degrees, the end becomes 190 and the
        // camera turns 20 degrees, not 340.
        while (a1 - a0 > kCamPi)
            a1 -= kCamTurn;
        while (a0 - a1 > kCamPi)
            a1 += kCamTurn;
        const float angle = mixf(a0, a1, e);
        const float radius = mixf(r0, r1, e);
        p.px = p.tx + std::sin(angle) * radius;
        p.pz = p.tz + std::cos(angle) * radius;
        p.py = p.ty + mixf(from.py - from.ty, to.py - to.ty, e);
    }
    return p;
}

// Camera keys of an active motion win and get no drift. Otherwise the sequence is advanced to now,
// the current move is sampled and drift is added last. Advancing changes the sequence state, so
// this is not a const query like transitionPose.
StudioPose StudioCamera::poseAt(double now)
{
    if (motionActive && !motionCam.empty())
        return motionCameraPose(motionCam, motionTime(now));
    if (seqActive && !seqSteps.empty()) {
        // Catches up after a late frame, by at most eight steps per call; the rest follows in
        // later calls.
        for (int advanced = 0; advanced < 8; ++advanced) {
            const StudioSequenceStep& step = seqSteps[size_t(seqIndex)];
            // At least 1 ms per step, so steps with zero times still move stepStart forward.
            const double length = std::max(1.0, double(step.moveMs) + double(step.holdMs));
            if (now - stepStart < length)
                break;
            int32_t next = seqIndex + seqDir;
            if (next < 0 || size_t(next) >= seqSteps.size()) {
                if (seqPlay == 1) {
                    next = 0;
                } else if (seqPlay == 2 && seqSteps.size() >= 2) {
                    // Turns round without repeating the end step: at index 2 of three going up,
                    // next becomes 1; at index 0 going down, it becomes 1 too.
                    const int32_t oldDir = seqDir;
                    seqDir = -seqDir;
                    next = seqIndex - oldDir;
                } else {
                    // The last move stays in place, so the camera comes to rest on the final shot.
                    seqActive = false;
                    break;
                }
            }
            seqIndex = next;
            // Adding the length instead of taking now keeps late frames from shifting the
            // schedule.
            stepStart += length;
            const StudioSequenceStep& nextStep = seqSteps[size_t(seqIndex)];
            if (const StudioShotSpec* shot = findShot(nextStep.shot)) {
                const StudioPose pose = shot->pose;
                moveFrom(pose, nextStep.moveMs, nextStep.ease, nextStep.path, now, stepStart);
            }
        }
    }
    StudioPose pose = transitionPose(now);
    if (driftAmount > 0.001f) {
        const float dx = pose.px - pose.tx, dy = pose.py - pose.ty, dz = pose.pz - pose.tz;
        // Drift grows with the distance to the target, so it looks alike in close and wide shots.
        // At distance 6 and amount 1, a is 0.15.
        const double d = std::max(0.5, double(std::sqrt(dx * dx + dy * dy + dz * dz)));
        const double a = d * driftAmount * 0.025;
        // Seconds scaled by speed; the default 0.25 gives 0.2 per second, and the 0.05 keeps drift
        // moving at speed 0.
        const double s = (double(driftSpeed) * 0.6 + 0.05) * now / 1000.0;
        pose.px += float((std::sin(1.37 * s + 1.3) * 0.5 + std::sin(0.71 * s)) * a);
        pose.py += float((std::sin(1.11 * s) * 0.5 + std::sin(0.53 * s + 0.7)) * a * 0.4);
        pose.pz += float(std::sin(0.37 * s + 2.1) * a * 0.6);
        pose.tx += float(std::sin(0.43 * s + 0.4) * a * 0.3);
        pose.ty += float(std::sin(0.61 * s + 1.9) * a * 0.2);
    }
    return pose;
}

// An active motion alone decides the answer. Otherwise a sequence counts as moving even during its
// holds, and the drift threshold matches the one in poseAt.
bool StudioCamera::isMoving(double now) const
{
    if (motionActive)
        return motionPlaying;
    return seqActive || driftAmount > 0.001f || (durationMs > 0.0 && now - start < durationMs);
}

double StudioCamera::motionTime(double now) const
{
    if (!motionActive)
        return 0.0;
    // The span stretches to the latest key of any track, so a length of 4 with a light key at 5
    // plays for 5 seconds.
    double span = motionLength;
    for (const StudioCamKey& key : motionCam)
        span = std::max(span, key.t);
    for (const StudioLightTrack& track : motionLights)
        for (const StudioColorKey& key : track.keys)
            span = std::max(span, key.t);
    for (const StudioColorKey& key : motionGlow)
        span = std::max(span, key.t);
    double t = motionPlaying ? motionOffset + (now - motionClock) / 1000.0 : motionOffset;
    // A clock before the start would give a negative time, which fmod would pass on.
    if (t < 0.0)
        t = 0.0;
    if (span <= 0.0)
        return 0.0;
    if (motionEnd == 1)
        return std::fmod(t, span);
    // The second half of the double span runs backwards: with span 4, time 5 gives 3 and time 9
    // gives 1.
    if (motionEnd == 2) {
        const double m = std::fmod(t, 2.0 * span);
        return m > span ? 2.0 * span - m : m;
    }
    return std::min(t, span);
}

// The curve meets p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the slopes there. It can
// overshoot between the points.
float catmullRom(float p0, float p1, float p2, float p3, float u)
{
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u * u +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u * u * u);
}

// Before the first and after the last key the end pose holds. Inside, the ease of the segment's
// first key picks hold, linear or spline. Keys must be sorted by time.
StudioPose motionCameraPose(const std::vector<StudioCamKey>& keys, double t)
{
    if (keys.empty())
        return StudioPose{};
    if (keys.size() == 1 || t <= keys.front().t)
        return keys.front().pose;
    if (t >= keys.back().t)
        return keys.back().pose;
    float u = 0.0f;
    const size_t i = keySegment(keys, t, u);
    const size_t count = keys.size();
    const StudioCamKey& a = keys[i];
    const StudioCamKey& b = keys[i + 1];
    if (a.ease == 2)
        return a.pose;
    if (a.ease == 1)
        return mixPose(a.pose, b.pose, u);
    u = std::clamp(u, 0.0f, 1.0f);
    // The track starts and ends at rest. The first segment speeds up from zero to normal pace (0.5
    // becomes 0.375), the last mirrors it (0.5 becomes 0.625), and a lone segment does both.
    if (i == 0)
        u = count == 2 ? 3.0f * u * u - 2.0f * u * u * u : 2.0f * u * u - u * u * u;
    else if (i == count - 2) {
        const float w = 1.0f - u;
        u = 1.0f - (2.0f * w * w - w * w * w);
    }
    // At the ends of the track the missing neighbour is replaced by the segment's own key.
    const StudioPose& p0 = keys[i == 0 ? 0 : i - 1].pose;
    const StudioPose& p3 = keys[i + 2 < count ? i + 2 : i + 1].pose;
    // Field of view and roll keep this plain blend, so spline overshoot cannot push them beyond
    // their two keys.
    StudioPose out = mixPose(a.pose, b.pose, u);
    out.px = catmullRom(p0.px, a.pose.px, b.pose.px, p3.px, u);
    out.py = catmullRom(p0.py, a.pose.py, b.pose.py, p3.py, u);
    out.pz = catmullRom(p0.pz, a.pose.pz, b.pose.pz, p3.pz, u);
    out.tx = catmullRom(p0.tx, a.pose.tx, b.pose.tx, p3.tx, u);
    out.ty = catmullRom(p0.ty, a.pose.ty, b.pose.ty, p3.ty, u);
    out.tz = catmullRom(p0.tz, a.pose.tz, b.pose.tz, p3.tz, u);
    return out;
}

// Returns false for an empty track and leaves the outputs untouched, so the caller's values stand.
// Times outside the keys take the nearest end key.
bool colorTrackAt(const std::vector<StudioColorKey>& keys, double t, float& red, float& green, float& blue,
                  float& value)
{
    if (keys.empty())
        return false;
    const StudioColorKey* key = nullptr;
    if (keys.size() == 1 || t <= keys.front().t)
        key = &keys.front();
    else if (t >= keys.back().t)
        key = &keys.back();
    if (key) {
        red = key->red;
        green = key->green;
        blue = key->blue;
        value = key->value;
        return true;
    }
    float u = 0.0f;
    const size_t i = keySegment(keys, t, u);
    const StudioColorKey& a = keys[i];
    const StudioColorKey& b = keys[i + 1];
    red = mixf(a.red, b.red, u);
    green = mixf(a.green, b.green, u);
    blue = mixf(a.blue, b.blue, u);
    value = mixf(a.value, b.value, u);
    return true;
}

M4 lookAtView(const StudioPose& pose)
{
    const CamVec3 position{pose.px, pose.py, pose.pz};
    CamVec3 f{pose.tx - pose.px, pose.ty - pose.py, pose.tz - pose.pz};
    // With the camera on its target there is no direction, so it looks along -z.
    if (std::sqrt(camDot(f, f)) < 1e-6f)
        f = {0.0f, 0.0f, -1.0f};
    f = camNormalize(f);
    // Looking almost straight up or down, the y axis is nearly parallel to f and the cross product
    // would collapse, so z serves as up.
    const CamVec3 up = std::fabs(f.y) > 0.999f ? CamVec3{0.0f, 0.0f, 1.0f} : CamVec3{0.0f, 1.0f, 0.0f};
    CamVec3 s = camNormalize(camCross(f, up));
    CamVec3 u = camCross(s, f);
    if (std::fabs(pose.roll) > 0.01f) {
        const float angle = pose.roll * kCamPi / 180.0f;
        const float c = std::cos(angle), sn = std::sin(angle);
        // Both rolled axes are computed from the old pair before either is replaced.
        const CamVec3 s2{c * s.x + sn * u.x, c * s.y + sn * u.y, c * s.z + sn * u.z};
        const CamVec3 u2{c * u.x - sn * s.x, c * u.y - sn * s.y, c * u.z - sn * s.z};
        s = s2;
        u = u2;
    }
    M4 view;
    view.m[0] = s.x;
    view.m[4] = s.y;
    view.m[8] = s.z;
    // Moves the camera to the origin; it then looks along -z, which is why the forward row is
    // negated.
    view.m[12] = -camDot(s, position);
    view.m[1] = u.x;
    view.m[5] = u.y;
    view.m[9] = u.z;
    view.m[13] = -camDot(u, position);
    view.m[2] = -f.x;
    view.m[6] = -f.y;
    view.m[10] = -f.z;
    view.m[14] = camDot(f, position);
    view.m[3] = view.m[7] = view.m[11] = 0.0f;
    view.m[15] = 1.0f;
    return view;
}

// Clip depth runs from -1 at the near plane to 1 at the far plane, which must differ. The field of
// view is vertical: 90 degrees gives f = 1, and a 16:9 aspect makes the x scale 0.5625.
M4 perspectiveProjection(float fovDeg, float aspect, float nearPlane, float farPlane)
{
    const float fov = std::clamp(fovDeg, 5.0f, 150.0f);
    const float a = std::max(aspect, 0.01f);
    // Dividing by 360 converts degrees to radians and halves the angle in one step.
    const float f = 1.0f / std::tan(fov * kCamPi / 360.0f);
    M4 p;
    for (float& v : p.m)
        v = 0.0f;
    p.m[0] = f / a;
    p.m[5] = f;
    p.m[10] = (nearPlane + farPlane) / (nearPlane - farPlane);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    return p;
}

} // namespace tarnwicklive
