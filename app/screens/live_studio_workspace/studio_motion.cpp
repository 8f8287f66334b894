/*
 * Computes the camera pose of a motion at a given time, and reads, creates, measures and sorts the
 * key lists of its tracks. evalCam finds the segment around the time, reduces the keys to plain
 * poses and blends them as the segment's first key asks. It relies on ascending "t", which
 * sortKeys and sortAllKeys provide. For a missing track the reading methods return a shared empty
 * list, while trackKeys writes a new list into the motion.
 */
#include "app/screens/live_studio_workspace/studio_motion.h"

#include "app/screens/live_studio_workspace/studio_cam.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps only the pose fields, so "t" and "ease" stay out of the result and evalCam can read "fov"
// unchecked. A key that is no object still gives a pose, with fov 40.
StudioMotion::Json keyPose(const StudioMotion::Json& key)
{
    StudioMotion::Json p = StudioMotion::Json::object();
    p["pos"] = StudioCam::toJson(StudioCam::vec3(key.is_object() ? key.value("pos", StudioMotion::Json()) : StudioMotion::Json()));
    p["target"] = StudioCam::toJson(StudioCam::vec3(key.is_object() ? key.value("target", StudioMotion::Json()) : StudioMotion::Json()));
    p["fov"] = StudioMotion::num(key, "fov", 40.0);
    return p;
}

// Passes through p1 at s = 0 and p2 at s = 1; p0 and p3 only bend the curve. For 0, 0, 10, 10 and
// s = 0.5 it gives 5.
double catmullRom(double p0, double p1, double p2, double p3, double s)
{
    return 0.5 * (2 * p1 + (-p0 + p2) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s
                  + (-p0 + 3 * p1 - 3 * p2 + p3) * s * s * s);
}

} // namespace

double StudioMotion::num(const Json& key, const char* name, double fallback)
{
    if (!key.is_object())
        return fallback;
    // A plain value() call would throw on a field of another type, such as a string; this lookup
    // falls back instead.
    const auto it = key.find(name);
    return it != key.end() && it->is_number() ? it->get<double>() : fallback;
}

// The one-sided curves have slope 0 at the resting end and slope 1 at the other. At s = 0.5 the
// first segment gives 0.375, the last 0.625 and a lone segment 0.5.
double StudioMotion::easeSeg(bool first, bool last, double s)
{
    s = std::clamp(s, 0.0, 1.0);
    if (first && last)
        return 3 * s * s - 2 * s * s * s;
    if (first)
        return 2 * s * s - s * s * s;
    if (last) {
        const double u = 1.0 - s;
        return 1.0 - (2 * u * u - u * u * u);
    }
    return s;
}

std::optional<StudioMotion::Json> StudioMotion::evalCam(const Json& keys, double t)
{
    if (!keys.is_array() || keys.empty())
        return std::nullopt;
    const std::size_t n = keys.size();
    auto time = [&](std::size_t i) { return num(keys[i], "t", 0.0); };
    if (n == 1 || t <= time(0))
        return keyPose(keys[0]);
    if (t >= time(n - 1))
        return keyPose(keys[n - 1]);
    // Stops at n - 2 so that keys[i + 1] exists. Where two keys share a time, the later one starts
    // the segment.
    std::size_t i = 0;
    while (i < n - 2 && t >= time(i + 1))
        ++i;
    const Json& a = keys[i];
    const Json& b = keys[i + 1];
    // The ease belongs to the key that starts the segment; a number other than Straight or Hold is
    // treated as Smooth.
    const int ease = static_cast<int>(num(a, "ease", 0.0));
    if (ease == Hold)
        return keyPose(a);
    // With times 0, 2, 6 and t = 3, i is 1 and s = (3 - 2) / 4 = 0.25. The floor keeps a zero or
    // negative gap out of the division.
    const double span = std::max(time(i + 1) - time(i), 0.000001);
    double s = (t - time(i)) / span;
    const Json pa = keyPose(a), pb = keyPose(b);
    Json out = Json::object();
    if (ease == Straight) {
        for (const char* k : {"pos", "target"}) {
            const StudioVec3 va = StudioCam::vec3(pa[k]), vb = StudioCam::vec3(pb[k]);
            out[k] = StudioCam::toJson(StudioVec::add(va, StudioVec::mul(StudioVec::sub(vb, va), s)));
        }
    } else {
        s = easeSeg(i == 0, i + 2 == n, s);
        // At either end of the list there is no outer neighbour, so the end key stands in for it.
        const Json p0 = keyPose(keys[i == 0 ? 0 : i - 1]);
        const Json p3 = keyPose(keys[std::min(i + 2, n - 1)]);
        for (const char* k : {"pos", "target"}) {
            const StudioVec3 v0 = StudioCam::vec3(p0[k]), v1 = StudioCam::vec3(pa[k]);
            const StudioVec3 v2 = StudioCam::vec3(pb[k]), v3 = StudioCam::vec3(p3[k]);
            StudioVec3 v{};
            for (int c = 0; c < 3; ++c)
                v[c] = catmullRom(v0[c], v1[c], v2[c], v3[c], s);
            out[k] = StudioCam::toJson(v);
        }
    }
    // The angle is blended linearly even on a smooth segment, but with the eased s, so it keeps
    // pace with the movement without overshooting either key.
    const double fa = pa["fov"].get<double>(), fb = pb["fov"].get<double>();
    out["fov"] = fa + (fb - fa) * s;
    return out;
}

const StudioMotion::Json& StudioMotion::camKeys(const Json& motion)
{
    static const Json empty = Json::array();
    if (!motion.is_object())
        return empty;
    const auto it = motion.find("cam");
    return it != motion.end() && it->is_array() ? *it : empty;
}

// The reference points into the motion. Adding another field to it, or another light to "lights",
// can move the stored values, so fetch the list again afterwards.
StudioMotion::Json& StudioMotion::trackKeys(Json& motion, const std::string& track)
{
    if (track == "cam" || track == "glow") {
        Json& list = motion[track];
        if (!list.is_array())
            list = Json::array();
        return list;
    }
    Json& lights = motion["lights"];
    if (!lights.is_object())
        lights = Json::object();
    Json& list = lights[track];
    if (!list.is_array())
        list = Json::array();
    return list;
}

const StudioMotion::Json& StudioMotion::keysOf(const Json& motion, const std::string& track)
{
    static const Json empty = Json::array();
    if (!motion.is_object())
        return empty;
    if (track == "cam" || track == "glow") {
        const auto it = motion.find(track);
        return it != motion.end() && it->is_array() ? *it : empty;
    }
    const auto lights = motion.find("lights");
    if (lights == motion.end() || !lights->is_object())
        return empty;
    const auto it = lights->find(track);
    return it != lights->end() && it->is_array() ? *it : empty;
}

double StudioMotion::motionLength(const Json& motion)
{
    double l = num(motion, "length", 0.0);
    auto widen = [&l](const Json& list) {
        if (!list.is_array())
            return;
        for (const Json& k : list)
            l = std::max(l, num(k, "t", 0.0));
    };
    if (!motion.is_object())
        return l;
    widen(motion.value("cam", Json()));
    widen(motion.value("glow", Json()));
    // A named copy, because items() refers to the object it iterates and must not outlive it.
    const Json lights = motion.value("lights", Json());
    if (lights.is_object())
        for (const auto& [id, list] : lights.items())
            widen(list);
    return l;
}

void StudioMotion::sortKeys(Json& keys)
{
    if (!keys.is_array())
        return;
    // The JSON iterators are not random access, which std::stable_sort needs, so the keys are
    // sorted in a vector and written back.
    std::vector<Json> v(keys.begin(), keys.end());
    std::stable_sort(v.begin(), v.end(),
                     [](const Json& a, const Json& b) { return num(a, "t", 0.0) < num(b, "t", 0.0); });
    keys = Json(v);
}

void StudioMotion::sortAllKeys(Json& asset)
{
    // The contains checks here and below keep operator[] from adding null fields to a document
    // that lacks them.
    if (!asset.is_object() || !asset.contains("motions") || !asset["motions"].is_array())
        return;
    for (Json& m : asset["motions"]) {
        if (!m.is_object())
            continue;
        for (const char* k : {"cam", "glow"})
            if (m.contains(k))
                sortKeys(m[k]);
        if (m.contains("lights") && m["lights"].is_object())
            for (auto& [id, list] : m["lights"].items())
                sortKeys(list);
    }
}
