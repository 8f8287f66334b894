/*
 * Drives a StudioCamera with clock values passed in by hand, in milliseconds, so the expected
 * poses can be worked out on paper. Moves, sequences and motions start at a given time, and poseAt
 * is then asked about later ones. That call also advances the camera's state, so fields such as
 * seqIndex and seqActive are read after it. Times inside a motion are in seconds. The matrix
 * checks at the end need no camera object, only a pose.
 */
#include "live/studio3d/studio_camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarnwicklive;

namespace {

StudioPose poseAtX(float x, float z = 5.0f)
{
    StudioPose p;
    p.px = x;
    p.py = 1.0f;
    p.pz = z;
    p.tx = 0.0f;
    p.ty = 1.0f;
    p.tz = 0.0f;
    return p;
}

// Angle around the target's vertical axis: 0 on its +z side, 90 on its +x side, with the jump from
// 180 to -180 on the -z side.
float orbitAngleDeg(const StudioPose& p)
{
    return std::atan2(p.px - p.tx, p.pz - p.tz) * 180.0f / 3.1415927f;
}

TEST(StudioCameraTest, MovesAndOrbits)
{
    StudioCamera cam;
    cam.snapTo(poseAtX(0.0f));
    cam.moveTo(poseAtX(4.0f), 1000, 0, 0, 10000.0);
    // Halfway through a move from 0 to 4. At 11000, exactly one duration after the start, the move
    // already counts as finished.
    EXPECT_FLOAT_EQ(cam.poseAt(10500.0).px, 2.0f);
    EXPECT_TRUE(cam.isMoving(10500.0));
    EXPECT_FLOAT_EQ(cam.poseAt(11000.0).px, 4.0f);
    EXPECT_FALSE(cam.isMoving(11000.0));

    // 170 degrees to -170 degrees goes the short way through 180.
    const float a = 170.0f * 3.1415927f / 180.0f, b = -170.0f * 3.1415927f / 180.0f;
    StudioPose from = poseAtX(5.0f * std::sin(a), 5.0f * std::cos(a));
    StudioPose to = poseAtX(5.0f * std::sin(b), 5.0f * std::cos(b));
    cam.snapTo(from);
    // With 1 as the fourth argument the camera circles its target. The 20 degree arc is covered
    // evenly, so 250 of 1000 ms gives 170 + 5 = 175; a straight line would cut inside the radius
    // of 5.
    cam.moveTo(to, 1000, 0, 1, 0.0);
    const float mid = orbitAngleDeg(cam.poseAt(500.0));
    // The middle may come out as 180 or as -180, so the sign is dropped.
    EXPECT_NEAR(std::fabs(mid), 180.0f, 0.01f);
    const StudioPose quarter = cam.poseAt(250.0);
    EXPECT_NEAR(orbitAngleDeg(quarter), 175.0f, 0.01f);
    EXPECT_NEAR(std::hypot(quarter.px, quarter.pz), 5.0f, 1e-4f) << "radius kept on the way round";

    // A move started mid-way continues from where the camera is.
    cam.snapTo(poseAtX(0.0f));
    cam.moveTo(poseAtX(4.0f), 1000, 0, 0, 0.0);
    cam.moveTo(poseAtX(0.0f), 1000, 0, 0, 500.0);
    EXPECT_FLOAT_EQ(cam.poseAt(500.0).px, 2.0f);
    EXPECT_FLOAT_EQ(cam.poseAt(1000.0).px, 1.0f);
}

TEST(StudioCameraTest, SequencesStepOnTheirOwnSchedule)
{
    StudioCamera cam;
    cam.shots = {{"a", poseAtX(0.0f), 1500, 0, 0}, {"b", poseAtX(4.0f), 1500, 0, 0}};
    StudioSequenceSpec seq;
    // A step lasts 1000 ms of move plus 3000 ms of hold, so the next one is due every 4000 ms, and
    // the boundary itself already belongs to it.
    seq.steps = {{"a", 1000, 3000, 0, 0}, {"b", 1000, 3000, 0, 0}};
    seq.play = 2;
    cam.startSequence(seq, 0.0);
    const std::vector<std::pair<double, int32_t>> expected = {
        {3999, 0}, {4000, 1}, {7999, 1}, {8000, 0}, {12000, 1}, {16000, 0}, {20000, 1}};
    for (const auto& [now, index] : expected) {
        cam.poseAt(now);
        EXPECT_EQ(cam.seqIndex, index) << now;
    }
    // A stall of the render loop catches up at most 8 steps a frame, on schedule.
    cam.poseAt(20000.0 + 4000.0 * 10);
    EXPECT_DOUBLE_EQ(cam.stepStart, 20000.0 + 4000.0 * 8);
    cam.poseAt(20000.0 + 4000.0 * 10);
    EXPECT_DOUBLE_EQ(cam.stepStart, 20000.0 + 4000.0 * 10);

    seq.play = 0;
    cam.startSequence(seq, 0.0);
    EXPECT_FLOAT_EQ(cam.poseAt(4500.0).px, 2.0f) << "step b moves from a over 1000 ms from 4000";
    cam.poseAt(8000.0);
    EXPECT_FALSE(cam.seqActive) << "once mode ends after the last hold";
    EXPECT_FALSE(cam.isMoving(8000.0));
    EXPECT_FLOAT_EQ(cam.poseAt(9000.0).px, 4.0f);
}

TEST(StudioCameraTest, MotionClockAndKeys)
{
    StudioCamera cam;
    StudioMotionSpec motion;
    motion.length = 10.0;
    motion.end = 2;
    cam.playMotion(motion, 0.0, true, 1000.0);
    // The clock is 13 s into a motion of 10 s: turning back at the end gives 20 - 13 = 7, wrapping
    // gives 13 - 10 = 3, and stopping gives 10.
    EXPECT_DOUBLE_EQ(cam.motionTime(1000.0 + 13000.0), 7.0) << "back and forth";
    cam.motionEnd = 1;
    EXPECT_DOUBLE_EQ(cam.motionTime(1000.0 + 13000.0), 3.0) << "loop";
    cam.motionEnd = 0;
    EXPECT_DOUBLE_EQ(cam.motionTime(1000.0 + 13000.0), 10.0) << "once stops on its last frame";
    cam.playMotion(motion, 4.0, false, 1000.0);
    EXPECT_DOUBLE_EQ(cam.motionTime(99000.0), 4.0) << "frozen";
    EXPECT_FALSE(cam.isMoving(99000.0));

    const StudioPose none = motionCameraPose({}, 3.0);
    EXPECT_FLOAT_EQ(none.pz, 6.0f);
    EXPECT_FLOAT_EQ(none.ty, 1.2f);
    EXPECT_FLOAT_EQ(none.fov, 40.0f);

    StudioCamKey one{2.0, poseAtX(3.0f), 0};
    EXPECT_FLOAT_EQ(motionCameraPose({one}, 0.0).px, 3.0f);
    EXPECT_FLOAT_EQ(motionCameraPose({one}, 9.0).px, 3.0f);

    // Keys at 0, 2, 4 s: at 1 s the first of three keys eases to 2u^2 - u^3 = 0.375.
    std::vector<StudioCamKey> keys = {{0.0, poseAtX(0.0f), 0}, {2.0, poseAtX(8.0f), 0}, {4.0, poseAtX(8.0f), 0}};
    keys[1].pose.fov = 60.0f;
    const StudioPose at1 = motionCameraPose(keys, 1.0);
    // The first key has no predecessor and stands in for it, hence the two zeros. The field of
    // view is blended straight between its two keys, 40 + 20 * 0.375 = 47.5, not along the spline.
    EXPECT_FLOAT_EQ(at1.px, catmullRom(0.0f, 0.0f, 8.0f, 8.0f, 0.375f));
    EXPECT_FLOAT_EQ(at1.fov, 40.0f + 20.0f * 0.375f);
    keys[0].ease = 1;
    EXPECT_FLOAT_EQ(motionCameraPose(keys, 1.0).px, 4.0f) << "linear segment";
    // The ease belongs to the key that opens the segment; a hold keeps that key's pose until the
    // next key is reached at 2 s.
    keys[0].ease = 2;
    EXPECT_FLOAT_EQ(motionCameraPose(keys, 1.9).px, 0.0f) << "hold segment";

    // A motion with camera keys drives the camera; a move ends it from where it stands.
    motion.cam = {{0.0, poseAtX(0.0f), 1}, {10.0, poseAtX(10.0f), 1}};
    motion.end = 0;
    cam.playMotion(motion, 0.0, true, 0.0);
    EXPECT_FLOAT_EQ(cam.poseAt(5000.0).px, 5.0f);
    cam.moveTo(poseAtX(-5.0f), 1000, 0, 0, 5000.0);
    EXPECT_FALSE(cam.motionActive);
    EXPECT_FLOAT_EQ(cam.poseAt(5500.0).px, 0.0f);

    float r = 0, g = 0, b = 0, v = 0;
    EXPECT_FALSE(colorTrackAt({}, 1.0, r, g, b, v));
    ASSERT_TRUE(colorTrackAt({{0.0, 0, 0, 0, 0}, {2.0, 1, 1, 1, 4}}, 1.0, r, g, b, v));
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(v, 2.0f);
}

TEST(StudioCameraTest, Drift)
{
    StudioCamera cam;
    cam.snapTo(poseAtX(0.0f));
    // An amount this small counts as no drift at all: the pose stays exact and the camera reports
    // itself at rest.
    cam.driftAmount = 0.0005f;
    EXPECT_FLOAT_EQ(cam.poseAt(12345.0).px, 0.0f);
    EXPECT_FALSE(cam.isMoving(12345.0));
    cam.driftAmount = 1.0f;
    cam.driftSpeed = 0.25f;
    EXPECT_TRUE(cam.isMoving(0.0));
    float largest = 0.0f;
    for (double now = 0.0; now < 120000.0; now += 250.0)
        largest = std::max(largest, std::fabs(cam.poseAt(now).px));
    EXPECT_GT(largest, 0.01f);
    // The bound is 0.1875 for a camera 5 units from its target, with 1e-4 for rounding.
    EXPECT_LE(largest, 1.5f * 0.025f * 5.0f + 1e-4f);
}

TEST(StudioCameraTest, Matrices)
{
    const M4 wide = perspectiveProjection(200.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    const M4 capped = perspectiveProjection(150.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(wide.m[i], capped.m[i]);
    // An aspect ratio of 0 is raised to 0.01, which keeps m[0] finite.
    EXPECT_FLOAT_EQ(perspectiveProjection(90.0f, 0.0f, 0.1f, 100.0f).m[0], 1.0f / 0.01f);
    EXPECT_FLOAT_EQ(capped.m[11], -1.0f);

    StudioPose down;
    down.px = 0;
    down.py = 5;
    down.pz = 0;
    down.tx = 0;
    down.ty = 0;
    down.tz = 0;
    // Looking straight down makes the view direction parallel to the y axis, where a plain cross
    // product with that axis is zero and normalising it would give NaN.
    const M4 view = lookAtView(down);
    for (float v : view.m)
        EXPECT_TRUE(std::isfinite(v));
    // The target lands on the view axis in front of the camera.
    const float z = view.m[2] * 0 + view.m[6] * 0 + view.m[10] * 0 + view.m[14];
    EXPECT_FLOAT_EQ(z, -5.0f);

    // VP maps the target to the centre of the picture.
    const StudioPose pose = poseAtX(3.0f);
    const M4 vp = perspectiveProjection(40.0f, 1.5f, 0.1f, 100.0f).mul(lookAtView(pose));
    const float x = vp.m[0] * pose.tx + vp.m[4] * pose.ty + vp.m[8] * pose.tz + vp.m[12];
    const float y = vp.m[1] * pose.tx + vp.m[5] * pose.ty + vp.m[9] * pose.tz + vp.m[13];
    const float w = vp.m[3] * pose.tx + vp.m[7] * pose.ty + vp.m[11] * pose.tz + vp.m[15];
    EXPECT_NEAR(x / w, 0.0f, 1e-5f);
    EXPECT_NEAR(y / w, 0.0f, 1e-5f);
    EXPECT_GT(w, 0.0f);
}

} // namespace
