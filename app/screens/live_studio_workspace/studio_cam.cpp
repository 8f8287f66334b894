/*
 * Converts a camera between a JSON pose (position, target, fov) and an orbit around the target,
 * held as yaw and pitch in radians plus a distance. fromPose() and pose() are inverses, up to
 * rounding, unless the distance is under 0.05.
 */
#include "app/screens/live_studio_workspace/studio_cam.h"

#include "app/utils/tolerant_clamp.h"

#include <cmath>

StudioVec3 StudioCam::vec3(const Json& value)
{
    // One bad element zeroes the whole vector; elements past the third are ignored.
    if (!value.is_array() || value.size() < 3)
        return {0.0, 0.0, 0.0};
    StudioVec3 v{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number())
            return {0.0, 0.0, 0.0};
        v[i] = value[i].get<double>();
    }
    return v;
}

StudioCam::Json StudioCam::toJson(const StudioVec3& v)
{
    return Json::array({v[0], v[1], v[2]});
}

StudioCam StudioCam::fromPose(const Json& pose)
{
    const Json none;
    const StudioVec3 p = vec3(pose.is_object() ? pose.value("pos", none) : none);
    const StudioVec3 t = vec3(pose.is_object() ? pose.value("target", none) : none);
    const StudioVec3 d = StudioVec::sub(p, t);
    StudioCam cam;
    // The floor prevents a zero division below: with pos equal to target, both angles become 0 and
    // pos() lands 0.05 along +z.
    cam.distance = std::max(StudioVec::len(d), 0.05);
    cam.yaw = std::atan2(d[0], d[2]);
    // A ratio rounded past 1 would make asin return NaN.
    cam.pitch = std::asin(tolerantClamp(d[1] / cam.distance, -1.0, 1.0));
    const bool hasFov = pose.is_object() && pose.contains("fov") && pose["fov"].is_number();
    cam.fov = hasFov ? pose["fov"].get<double>() : 45.0;
    cam.target = t;
    return cam;
}

StudioVec3 StudioCam::pos() const
{
    return {target[0] + distance * std::sin(yaw) * std::cos(pitch), target[1] + distance * std::sin(pitch),
            target[2] + distance * std::cos(yaw) * std::cos(pitch)};
}

StudioCam::Json StudioCam::pose() const
{
    Json p = Json::object();
    p["pos"] = toJson(pos());
    p["target"] = toJson(target);
    p["fov"] = fov;
    return p;
}

bool StudioCam::near(const StudioCam& o) const
{
    // Angles compare unwrapped, so yaws a full turn apart differ.
    return std::abs(yaw - o.yaw) < 0.0001 && std::abs(pitch - o.pitch) < 0.0001
        && std::abs(distance - o.distance) < 0.0001 && std::abs(fov - o.fov) < 0.001
        && StudioVec::len(StudioVec::sub(target, o.target)) < 0.0001;
}
