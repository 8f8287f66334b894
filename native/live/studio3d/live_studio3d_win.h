#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/studio3d/gltf_model.h"
#include "live/studio3d/studio_camera.h"
#include "live/studio3d/studio_config.h"
#include "live/studio3d/studio_model_loader.h"

namespace tarnwicklive {

struct JsonValue;

// One uploaded triangle list of the studio's model (GL names of the compose context).
struct StudioDraw {
    uint32_t vertexArray = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t indexCount = 0;
    int32_t material = -1;
    std::string objectName;
    bool isFloor = false;
    bool isBlend = false;
    Vec3 boundsMin{};
    Vec3 boundsMax{};
};

// The source of a 3D studio window: a set loaded from a glTF/GLB model, lit, with
// presenters and screens showing other windows, filmed by the camera director. The
// engine's compose thread configures, renders and commands it; only the status block
// (statusLock) is read from other threads.
class LiveStudio3dWin {
public:
    LiveStudio3dWin();
    ~LiveStudio3dWin();
    LiveStudio3dWin(const LiveStudio3dWin&) = delete;
    LiveStudio3dWin& operator=(const LiveStudio3dWin&) = delete;

    // Compose thread: applies the studio JSON unless it equals the last text; malformed
    // text (or a root that is no object) changes nothing and is not stored.
    void setConfig(const std::string& text);
    // Compose thread: takes a finished background load without waiting. A model with
    // draws becomes the studio's model (status "ready"); anything else keeps the old one
    // and sets "error". True when a load finished.
    bool adoptFinishedLoad();
    // Compose thread: marks the floor draws from the "floor" setting or automatically.
    void findFloor();

    // Any thread.
    std::string statusState() const;

    // --- Configuration (compose thread)
    std::string lastConfig;
    std::string modelPath;
    bool liveLighting = true;
    float exposure = 0.0f;
    float ambient = 0.55f;
    float key = 0.75f;
    float keyYaw = 35.0f;
    float keyPitch = 50.0f;
    float glow = 1.0f;
    std::string floor;
    float vignette = 0.12f;
    int32_t quality = 1;
    bool reflectionOn = true;
    float reflectionStrength = 0.35f;
    float reflectionBlur = 0.25f;
    bool bloomOn = true;
    float bloomAmount = 0.6f;
    float bloomThreshold = 0.75f;
    std::vector<std::string> hidden;
    std::map<std::string, StudioObjectSpec> objects;
    std::map<std::string, StudioObjectSpec> groups;
    std::vector<StudioSlotSpec> slots;
    std::map<std::string, bool> floatShots;
    std::vector<StudioSequenceSpec> sequences;
    bool edit = false;
    float driftAmount = 0.0f;
    float driftSpeed = 0.25f;
    std::vector<StudioMotionSpec> motions;
    std::vector<StudioLightSpec> lights;
    std::string startShot;
    std::string startMotion;
    int32_t restart = 0;
    bool startApplied = false;
    bool viewOverride = false;
    StudioPose viewPose;

    StudioCamera camera;

    // --- Model and scene (compose thread)
    StudioModelLoader loader;
    std::string loadingPath;
    std::string loadedPath; // the model on the GPU
    bool glReady = false;
    std::shared_ptr<GltfModel> model;
    std::vector<StudioDraw> draws;
    std::vector<GltfMaterial> materials;
    std::vector<uint32_t> textures;
    Vec3 boundsMin{};
    Vec3 boundsMax{};
    bool floorFound = false;
    float floorY = 0.0f;
    StudioPose homePose;
    double frameTimeMs = 0.0;
    bool pictureFresh = false;

    // --- Status block, read by other threads
    mutable std::mutex statusLock;
    std::string statusState_ = "idle";          // statusLock
    StudioPose statusPose;                      // statusLock
    std::string floorName;                      // statusLock
    std::shared_ptr<const GltfModel> pickModel; // statusLock
    std::vector<std::string> pickHidden;        // statusLock
    float pickFloorY = 0.0f;                    // statusLock
    bool pickFloorFound = false;                // statusLock
    float pickAspect = 16.0f / 9.0f;            // statusLock

private:
    void setStatus(const char* state);
    friend void parseStudioConfig(LiveStudio3dWin& studio, const JsonValue& root);
};

// Fills the studio's configuration from its parsed JSON object.
void parseStudioConfig(LiveStudio3dWin& studio, const JsonValue& root);
// 0xRRGGBB (low 24 bits) as three fractions.
std::array<float, 3> rgbFromColor(double color);
// "pos", "target", "fov", "roll" over def.
StudioPose parseStudioPose(const JsonValue& object, const StudioPose& def);
// Writes up to three items of an array member into v; the rest stay.
void readVec3(const JsonValue& object, const char* name, std::array<float, 3>& v);
// Colour keys sorted by time.
std::vector<StudioColorKey> parseColorKeys(const JsonValue* array);

} // namespace tarnwicklive
