#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/engine/live_records.h"
#include "live/studio3d/gltf_model.h"
#include "live/studio3d/studio_gl_programs.h"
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

// What a slot shows this frame: a window's texture (rows bottom first when flip), its
// size, mirror and chroma key. Lent by the compose thread for one render.
struct StudioSlotPicture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool flip = false;
    bool mirror = false;
    LiveChromaKey chroma;
};
using StudioSlotPictures = std::map<std::string, StudioSlotPicture>;

// One placed light of the frame: 0 bulb, 1 spot, 2 sun; colour already times intensity.
struct StudioPlacedLight {
    int32_t type = 0;
    Vec3 position{};
    Vec3 direction{0, -1, 0};
    Vec3 color{};
    float range = 8.0f;
    float softness = 0.5f;
    float cosCone = 0.0f;
};

struct StudioRenderTarget {
    uint32_t framebuffer = 0;
    uint32_t texture = 0;
    uint32_t depth = 0;
    int32_t width = 0;
    int32_t height = 0;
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
    // draws becomes the studio's model, to be uploaded by the next frame (status
    // "ready"); anything else keeps the old one and sets "error". True when a load
    // finished.
    bool adoptFinishedLoad();
    // Compose thread: marks the floor draws from the "floor" setting or automatically.
    void findFloor();

    // Compose thread, engine GL context current: draws the frame into the studio's own
    // targets and returns the output texture (rows top first); the previous one when
    // nothing changed or the size is empty, 0 when the programs cannot be built.
    uint32_t render(int32_t width, int32_t height, double now, const StudioSlotPictures& pictures);
    // Compose thread, context current: deletes every GL object; the next configuration
    // text (even the same one) applies again and reloads the model.
    void releaseGl();
    int32_t outputWidth() const { return outputWidth_; }
    int32_t outputHeight() const { return outputHeight_; }
    // An engine composing on the CPU finishes the picture there (studioFinishOnCpu) when no
    // bloom is laid over it: the frame then ends with the main pass, and render() returns
    // the main target (rows bottom first) with outputRaw() set.
    void allowCpuFinish(bool allowed);
    bool outputRaw() const { return outputRaw_; }
    // The composite pass's numbers for the CPU's finish.
    float outputExposure() const;
    // What makes the picture at `now` a function of the time alone (the configuration,
    // the model and the camera at rest on its pose, drift aside), so that another studio
    // with the same key draws the same picture at the same time; empty while the camera
    // moves along a shot, sequence or motion, before the first frame, or while a slot
    // shows a window (whose pictures are each engine's own).
    std::string restingKey(double now) const;

    // Camera commands (compose thread, between frames; "now" is the last frame's time).
    bool setShot(const std::string& id, int32_t ms);
    void startSequence(const std::string& id);
    void playMotion(const std::string& id, double fromSeconds, bool playing);
    void setView(const std::string& text);

    // Any thread: what lies under (x, y) of the picture (0..1 from the top left), and the
    // camera's state, both JSON; they read only the status block.
    std::string pick(double x, double y) const;
    std::string statusJson() const;
    std::string statusState() const;

    // Frames whose passes ran (the render cache skips the others).
    uint64_t framesDrawn = 0;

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
    float floorY = 0.0f; // written under statusLock (status answers read it)
    StudioPose homePose;
    double frameTimeMs = 0.0;
    bool pictureFresh = false;
    bool uploadPending = false;
    float currentGlow = 1.0f;
    std::vector<StudioPlacedLight> placedLights;

    // --- GL objects (compose thread)
    StudioPrograms programs;
    bool programsFailed = false;
    uint32_t screenQuadArray = 0, screenQuadBuffer = 0;
    uint32_t slotQuadArray = 0, slotQuadBuffer = 0;
    uint32_t whiteTexture = 0;
    StudioRenderTarget mainTarget, reflectionTarget, bloomTargetA, bloomTargetB, outputTarget;
    uint32_t msFramebuffer = 0, msColor = 0, msDepth = 0;
    int32_t msWidth = 0, msHeight = 0, msSamples = 0;
    bool multisampleUnavailable = false;
    std::string renderKey;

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

    // Building blocks of the frame (compose thread, context current).
    bool ensurePrograms();
    bool ensureMultisample(int32_t width, int32_t height, int32_t samples);
    void drawFullScreen();
    void uploadModel();
    void releaseModelGl();
    void updatePlacedLights(double t, bool withTracks);
    void drawModel(const M4& vp, const M4& modelMatrix, const Vec3& camPos, bool reflectionPass,
                   uint32_t reflectionTexture, int32_t targetWidth, int32_t targetHeight,
                   const StudioSlotPictures& pictures);
    void drawSlots(const M4& vp, const Vec3& camPos, bool reflectionPass, const StudioSlotPictures& pictures);
    void drawShadows(const M4& vp, const Vec3& camPos, const StudioSlotPictures& pictures);
    struct SlotLight {
        Vec3 multiplier{1, 1, 1};
        float edgeAmount = 0.0f;
        Vec3 edgeColor{};
        float edgeDir[2] = {1.0f, 0.0f};
    };
    SlotLight slotLighting(const StudioSlotSpec& slot, const Vec3& right) const;

private:
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    bool cpuFinishAllowed_ = false;
    bool outputRaw_ = false;
    uint32_t outputTexture() const;
    void setStatus(const char* state);
    friend void parseStudioConfig(LiveStudio3dWin& studio, const JsonValue& root);
};

bool ensureRenderTarget(LiveStudio3dWin& studio, StudioRenderTarget& target, int32_t width, int32_t height,
                        bool withDepth);
void deleteRenderTarget(LiveStudio3dWin& studio, StudioRenderTarget& target);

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
