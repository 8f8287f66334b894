#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "live/studio3d/m4.h"

namespace tarnwicklive {

using Vec3 = std::array<float, 3>;

// One glTF primitive of one node, placed in the world: 8 floats per vertex (position,
// normal, texture u v) and triangle indices, each below the vertex count.
struct GltfDraw {
    std::string nodeName;
    std::string meshName;
    int32_t material = -1;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    Vec3 boundsMin{};
    Vec3 boundsMax{};
};

struct GltfMaterial {
    std::string name;
    std::array<float, 4> baseColor{1, 1, 1, 1};
    int32_t baseColorImage = -1;
    Vec3 emissive{}; // already times the emissive strength
    int32_t emissiveImage = -1;
    float metallic = 1.0f;
    float roughness = 1.0f;
    bool blend = false;
    bool mask = false;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
};

// RGBA pixels as the image file stores its rows; empty when not decoded or unreadable.
struct GltfImage {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
};

struct GltfCamera {
    std::string name;
    Vec3 position{};
    Vec3 forward{};
    Vec3 up{};
    float fovDeg = 40.0f;
};

struct GltfMarker {
    std::string name;
    Vec3 position{};
    Vec3 forward{};
    float scale = 0.0f;
};

// A loaded model. Once loaded it is not changed, so threads may share it read-only.
struct GltfModel {
    std::vector<GltfDraw> draws;
    std::vector<GltfMaterial> materials;
    std::vector<GltfImage> images;
    std::vector<GltfCamera> cameras;
    std::vector<GltfMarker> markers;
    std::vector<std::string> objects;
    Vec3 boundsMin{};
    Vec3 boundsMax{};
    uint64_t triangles = 0;
    std::string error;
};

// Loads a .gltf or .glb file (UTF-8 path). True when the model has at least one draw;
// otherwise false with the reason in model.error. External buffers and images are read
// only from inside the model's folder. Touches no shared state.
bool loadGltfModel(const std::string& path, GltfModel& model, bool decodeImages);

} // namespace tarnwicklive
