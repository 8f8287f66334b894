#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnwicklive {

// A look override of a model object (keyed by object name) or of a material (keyed by
// material name).
struct StudioObjectSpec {
    bool hasColor = false;
    std::array<float, 3> color{1, 1, 1};
    float strength = 1.0f; // multiplies the emission
    float rough = -1.0f;   // below 0 keeps the material's roughness
};

// A presenter standing in the set (anchor) or a screen showing a picture on a model object.
struct StudioSlotSpec {
    std::string id;
    bool isAnchor = true;
    int32_t win = -1;
    std::array<float, 3> pos{0, 0, 0};
    float height = 1.75f;
    float yaw = 0.0f;
    bool faceCam = true;
    float refl = 0.35f;
    float reflFade = 0.6f;
    float shadow = 0.45f;
    std::array<float, 4> crop{0, 0, 0, 0}; // left, top, right, bottom
    float rim = 0.0f;
    std::array<float, 3> rimColor{1, 1, 1};
    float rimAngle = 45.0f;
    float tint = 0.0f;
    std::array<float, 3> tintColor{0x40 / 255.0f, 0x60 / 255.0f, 1.0f};
    float lift = 0.0f;
    std::string object;
    float bright = 1.0f;
};

// A placed light: 0 bulb, 1 spot, 2 sun.
struct StudioLightSpec {
    std::string id;
    int32_t type = 0;
    std::array<float, 3> pos{0, 2, 2};
    std::string aim; // "centre", a slot id, or empty for target
    std::array<float, 3> target{0, 1, 0};
    std::array<float, 3> color{1, 1, 1};
    float intensity = 1.0f;
    float range = 8.0f;
    float soft = 0.5f;
    float cone = 35.0f;
};

} // namespace tarnwicklive
