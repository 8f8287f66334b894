#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live/studio3d/m4.h"

namespace tarnwicklive {

// Where the camera stands, what it looks at, its vertical field of view and its roll
// (both in degrees).
struct StudioPose {
    float px = 0.0f, py = 1.6f, pz = 6.0f;
    float tx = 0.0f, ty = 1.2f, tz = 0.0f;
    float fov = 40.0f;
    float roll = 0.0f;
};

struct StudioShotSpec {
    std::string id;
    StudioPose pose;
    int32_t moveMs = 1500;
    int32_t ease = 2;
    int32_t path = 0; // 1 orbit, else straight
};

struct StudioSequenceStep {
    std::string shot;
    int32_t moveMs = 1500;
    int32_t holdMs = 3000;
    int32_t ease = 2;
    int32_t path = 0;
};

struct StudioSequenceSpec {
    std::string id;
    std::vector<StudioSequenceStep> steps;
    int32_t play = 0; // 1 loop, 2 back and forth, else once
};

struct StudioCamKey {
    double t = 0.0;
    StudioPose pose;
    int32_t ease = 0; // of the segment starting here: 2 hold, 1 linear, else smooth
};

struct StudioColorKey {
    double t = 0.0;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    float value = 1.0f;
};

struct StudioLightTrack {
    std::string light;
    std::vector<StudioColorKey> keys;
};

struct StudioMotionSpec {
    std::string id;
    double length = 0.0;
    int32_t end = 0; // 1 loop, 2 back and forth, else once
    std::vector<StudioCamKey> cam;
    std::vector<StudioLightTrack> lights;
    std::vector<StudioColorKey> glow;
};

// The studio's camera director: shot moves, sequences, motions and drift, asked for the
// pose of any frame time. Times are ms of one clock given by the owner; one thread only.
class StudioCamera {
public:
    std::vector<StudioShotSpec> shots;

    StudioPose from, to;
    double start = 0.0;
    double durationMs = 0.0;
    int32_t ease = 0;
    int32_t path = 0;

    std::string seqId;
    std::vector<StudioSequenceStep> seqSteps;
    int32_t seqPlay = 0;
    bool seqActive = false;
    int32_t seqIndex = 0;
    int32_t seqDir = 1;
    double stepStart = 0.0;

    float driftAmount = 0.0f;
    float driftSpeed = 0.25f;

    std::string motionId;
    double motionLength = 0.0;
    int32_t motionEnd = 0;
    std::vector<StudioCamKey> motionCam;
    std::vector<StudioLightTrack> motionLights;
    std::vector<StudioColorKey> motionGlow;
    bool motionActive = false;
    bool motionPlaying = false;
    double motionOffset = 0.0;
    double motionClock = 0.0;

    const StudioShotSpec* findShot(const std::string& id) const;
    // A negative move time takes the shot's own; false for an unknown id.
    bool playShot(const std::string& id, int32_t moveMs, double now);
    void moveTo(const StudioPose& target, int32_t moveMs, int32_t ease, int32_t path, double now);
    void snapTo(const StudioPose& pose);
    void startSequence(const StudioSequenceSpec& sequence, double now);
    void stopSequence() { seqActive = false; }
    void playMotion(const StudioMotionSpec& motion, double startSeconds, bool play, double now);
    StudioPose poseAt(double now);
    bool isMoving(double now) const;
    double motionTime(double now) const;
    StudioPose transitionPose(double now) const;

private:
    void moveFrom(const StudioPose& target, int32_t moveMs, int32_t ease, int32_t path, double now, double at);
};

StudioPose motionCameraPose(const std::vector<StudioCamKey>& keys, double t);
float catmullRom(float p0, float p1, float p2, float p3, float u);
bool colorTrackAt(const std::vector<StudioColorKey>& keys, double t, float& red, float& green, float& blue,
                  float& value);
M4 lookAtView(const StudioPose& pose);
M4 perspectiveProjection(float fovDeg, float aspect, float nearPlane, float farPlane);

} // namespace tarnwicklive
