#pragma once
// The workspace's camera in orbit form around a target point. Views, camera keys and
// the engine's view call carry a camera as a pose map {"pos", "target", "fov"}.

#include "app/screens/live_studio_workspace/studio_vec.h"

#include <nlohmann/json.hpp>

class StudioCam {
public:
    using Json = nlohmann::ordered_json;

    double yaw = 0.0;       // radians around the vertical axis; 0 looks from the +z side
    double pitch = 0.0;     // radians; positive is above the target
    double distance = 5.0;  // model units
    double fov = 45.0;      // vertical, degrees
    StudioVec3 target{0.0, 0.0, 0.0};

    static StudioCam fromPose(const Json& pose);

    StudioVec3 pos() const;
    Json pose() const;
    // Close enough that easing stops and the engine need not hear of it again.
    bool near(const StudioCam& other) const;

    // Reads a list of at least three numbers, else [0, 0, 0].
    static StudioVec3 vec3(const Json& value);
    static Json toJson(const StudioVec3& v);
};
