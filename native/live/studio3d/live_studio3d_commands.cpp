// The operator's camera commands (compose thread) and the pick and status answers (any
// thread, from the status block only).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "live/json/json_reader.h"
#include "live/studio3d/live_studio3d_win.h"

namespace tarnwicklive {

namespace {

// Names go into the answers without control bytes, quotes or backslashes.
std::string answerName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name)
        if (c >= 32 && c != '"' && c != '\\')
            out += char(c);
    return out;
}

// The format must take exactly one double. A non-finite value is written as 0, because JSON has no
// form for nan or inf.
std::string answerNumber(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, std::isfinite(v) ? v : 0.0);
    return text;
}

std::string answerVec3(const char* format, float x, float y, float z)
{
    return "[" + answerNumber(format, x) + "," + answerNumber(format, y) + "," + answerNumber(format, z) + "]";
}

struct PickVec {
    float x, y, z;
};

PickVec pickSub(PickVec a, PickVec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

PickVec pickCross(PickVec a, PickVec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float pickDot(PickVec a, PickVec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A vector of length zero comes back unchanged, which avoids a division by zero.
PickVec pickNormalize(PickVec v)
{
    const float length = std::sqrt(pickDot(v, v));
    return length > 0.0f ? PickVec{v.x / length, v.y / length, v.z / length} : v;
}

// Slab test over distances 0..1e30; the entry distance, or false when the ray misses.
bool pickBox(PickVec origin, PickVec dir, const Vec3& lo, const Vec3& hi, float& entry)
{
    // Starting at 0 cuts off what lies behind the origin, and makes the entry 0 when the ray
    // starts inside the box.
    float tMin = 0.0f, tMax = 1e30f;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    for (int axis = 0; axis < 3; ++axis) {
        // The ray runs parallel to this pair of planes, so there is no usable distance to divide
        // for. It can only hit if the origin already lies between them.
        if (std::fabs(d[axis]) < 1e-9f) {
            if (o[axis] < lo[size_t(axis)] || o[axis] > hi[size_t(axis)])
                return false;
            continue;
        }
        float t1 = (lo[size_t(axis)] - o[axis]) / d[axis];
        float t2 = (hi[size_t(axis)] - o[axis]) / d[axis];
        // A ray with a negative direction meets the upper plane first. From 5 with direction -1
        // through the slab 0..2, t1 is 5 and t2 is 3; swapped, the ray is inside from 3 to 5.
        if (t1 > t2)
            std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax)
            return false;
    }
    entry = tMin;
    return true;
}

} // namespace

// A shot takes the camera back from a set view and from a running sequence. The move starts at
// frameTimeMs, the time of the last render call, so it runs on the same clock that render passes
// to the camera.
bool LiveStudio3dWin::setShot(const std::string& id, int32_t ms)
{
    viewOverride = false;
    camera.stopSequence();
    float drift = 0.0f;
    // Edit mode keeps the camera still. Otherwise a shot marked in floatShots drifts by at least
    // 0.3: a general amount of 0.1 is raised to 0.3, while 0.5 stays.
    if (!edit) {
        drift = driftAmount;
        const auto floating = floatShots.find(id);
        if (floating != floatShots.end() && floating->second)
            drift = std::max(drift, 0.3f);
    }
    camera.driftAmount = drift;
    camera.driftSpeed = driftSpeed;
    return camera.playShot(id, ms, frameTimeMs);
}

// An empty id stops the sequence. An unknown id changes nothing, and a set view is given up only
// once the sequence has been found.
void LiveStudio3dWin::startSequence(const std::string& id)
{
    if (id.empty()) {
        camera.stopSequence();
        return;
    }
    for (const StudioSequenceSpec& sequence : sequences)
        if (sequence.id == id) {
            viewOverride = false;
            camera.startSequence(sequence, frameTimeMs);
            return;
        }
}

void LiveStudio3dWin::playMotion(const std::string& id, double fromSeconds, bool playing)
{
    // The render key holds only the size and the pose, but a motion also drives the placed lights
    // and the glow. Starting or stopping one must therefore force a new picture even if the camera
    // stands still.
    pictureFresh = false;
    if (id.empty()) {
        camera.motionActive = false;
        return;
    }
    for (const StudioMotionSpec& motion : motions)
        if (motion.id == id) {
            camera.playMotion(motion, fromSeconds, playing, frameTimeMs);
            return;
        }
}

void LiveStudio3dWin::setView(const std::string& text)
{
    pictureFresh = false;
    if (text.empty()) {
        // The camera takes over the pose of the view before the override ends, so the picture does
        // not jump back to an older camera position.
        if (viewOverride)
            camera.snapTo(viewPose);
        viewOverride = false;
        return;
    }
    JsonValue root;
    // Text that is no JSON object leaves the current view as it was.
    if (!parseJson(text, root) || !root.isObject())
        return;
    viewPose = parseStudioPose(root, viewPose);
    viewOverride = true;
}

std::string LiveStudio3dWin::pick(double x, double y) const
{
    // The shared pointer keeps the picked model alive after the lock is released, even if the
    // studio changes to another model meanwhile.
    std::shared_ptr<const GltfModel> shown;
    std::vector<std::string> hiddenCopy;
    StudioPose pose;
    float aspect = 16.0f / 9.0f, floorHeight = 0.0f;
    bool floorKnown = false;
    {
        // Only the copies are made under the lock. The walk over the triangles comes after it, so
        // that a pick on a large model does not hold up the frame.
        std::lock_guard lock(statusLock);
        shown = pickModel;
        hiddenCopy = pickHidden;
        pose = statusPose;
        aspect = pickAspect;
        floorHeight = pickFloorY;
        floorKnown = pickFloorFound;
    }
    const PickVec origin{pose.px, pose.py, pose.pz};
    PickVec f{pose.tx - pose.px, pose.ty - pose.py, pose.tz - pose.pz};
    // With position and target in the same place there is no direction to normalize, so the ray
    // looks along -Z.
    f = std::sqrt(pickDot(f, f)) < 1e-6f ? PickVec{0, 0, -1} : pickNormalize(f);
    // Looking almost straight up or down, the Y axis would be nearly parallel to f and the cross
    // product close to zero. Z serves as the up direction then.
    const PickVec up = std::fabs(f.y) > 0.999f ? PickVec{0, 0, 1} : PickVec{0, 1, 0};
    PickVec r = pickCross(f, up);
    const float rl = std::max(std::sqrt(pickDot(r, r)), 1e-6f);
    r = {r.x / rl, r.y / rl, r.z / rl};
    const PickVec u = pickCross(r, f);
    // The field of view is the full vertical angle in degrees, so half of it in radians is fov *
    // pi / 360: 90 degrees gives t = 1.
    const float t = std::tan(std::clamp(pose.fov, 5.0f, 150.0f) * 3.1415927f / 360.0f);
    // x and y are fractions of the picture counted from its top left corner. The centre (0.5, 0.5)
    // gives 0 and 0; the top right corner (1, 0) at 90 degrees and 16:9 gives sx = 1.778 and sy =
    // 1.
    const float sx = float(2.0 * x - 1.0) * t * aspect, sy = float(1.0 - 2.0 * y) * t;
    const PickVec dir =
        pickNormalize({f.x + r.x * sx + u.x * sy, f.y + r.y * sx + u.y * sy, f.z + r.z * sx + u.z * sy});

    float best = 1e30f;
    std::string hitName;
    Vec3 hitNormal{};
    if (shown)
        for (const GltfDraw& draw : shown->draws) {
            if (std::find(hiddenCopy.begin(), hiddenCopy.end(), draw.nodeName) != hiddenCopy.end())
                continue;
            float entry = 0.0f;
            // A box entered farther away than the best hit cannot hold a nearer triangle, so its
            // triangles are not tested.
            if (!pickBox(origin, dir, draw.boundsMin, draw.boundsMax, entry) || entry > best)
                continue;
            const auto vertex = [&](uint32_t i) {
                // A vertex is eight floats: the position in the first three, the normal in the
                // next three.
                const float* v = &draw.vertices[size_t(i) * 8];
                return PickVec{v[0], v[1], v[2]};
            };
            // The form k + 2 < size ends the loop before an incomplete last triple and also holds
            // for an empty index list.
            for (size_t k = 0; k + 2 < draw.indices.size(); k += 3) {
                const PickVec a = vertex(draw.indices[k]);
                const PickVec e1 = pickSub(vertex(draw.indices[k + 1]), a);
                const PickVec e2 = pickSub(vertex(draw.indices[k + 2]), a);
                const PickVec p = pickCross(dir, e2);
                const float det = pickDot(e1, p);
                // A determinant near zero means the ray runs along the triangle's plane or the
                // triangle has no area. Its sign is not looked at, so triangles are hit from both
                // sides.
                if (std::fabs(det) < 1e-9f)
                    continue;
                const float inv = 1.0f / det;
                const PickVec s = pickSub(origin, a);
                // bu and bv are the weights of the second and third corner (Möller-Trumbore). The
                // point is inside when neither is negative and their sum is at most 1.
                const float bu = pickDot(s, p) * inv;
                if (bu < 0.0f || bu > 1.0f)
                    continue;
                const PickVec q = pickCross(s, e1);
                const float bv = pickDot(dir, q) * inv;
                if (bv < 0.0f || bu + bv > 1.0f)
                    continue;
                const float distance = pickDot(e2, q) * inv;
                // dir has length 1, so distance is in model units. The lower limit passes over
                // surfaces that touch the eye point.
                if (distance > 1e-4f && distance < best) {
                    best = distance;
                    hitName = draw.nodeName;
                    // The normal is that of the triangle's first corner, not a blend of the three.
                    const float* n = &draw.vertices[size_t(draw.indices[k]) * 8 + 3];
                    hitNormal = {n[0], n[1], n[2]};
                }
            }
        }
    // Without a detected floor, the lowest point of the model serves as the floor, or 0 without a
    // model.
    if (!floorKnown)
        floorHeight = shown ? shown->boundsMin[1] : 0.0f;

    std::string out = "{";
    if (!hitName.empty()) {
        out += "\"object\":\"" + answerName(hitName) + "\",\"hit\":" +
               answerVec3("%.4f", origin.x + best * dir.x, origin.y + best * dir.y, origin.z + best * dir.z) +
               ",\"normal\":" + answerVec3("%.3f", hitNormal[0], hitNormal[1], hitNormal[2]) + ",";
    }
    if (std::fabs(dir.y) > 1e-6f) {
        // The floor point is found apart from any object hit. From a height of 1.6 with dir.y =
        // -0.5 and the floor at 0, s is 3.2; a ray going upwards from there gives a negative s and
        // no floor entry.
        const float s = (floorHeight - origin.y) / dir.y;
        if (s > 0.0f)
            out += "\"floor\":" + answerVec3("%.4f", origin.x + s * dir.x, floorHeight, origin.z + s * dir.z) + ",";
    }
    out += "\"floorY\":" + answerNumber("%.4f", floorHeight) + "}";
    return out;
}

std::string LiveStudio3dWin::statusJson() const
{
    // p refers straight into the status block, so the lock is held until the text is built.
    std::lock_guard lock(statusLock);
    const StudioPose& p = statusPose;
    return "{\"state\":\"" + answerName(statusState_) + "\",\"pos\":" + answerVec3("%.4f", p.px, p.py, p.pz) +
           ",\"target\":" + answerVec3("%.4f", p.tx, p.ty, p.tz) + ",\"fov\":" + answerNumber("%.3f", p.fov) +
           ",\"roll\":" + answerNumber("%.3f", p.roll) + ",\"floor\":\"" + answerName(floorName) +
           "\",\"floorY\":" + answerNumber("%.4f", floorY) + "}";
}

} // namespace tarnwicklive
