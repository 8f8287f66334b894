// Motions as data and time: the camera trajectory, its easing, the end modes of
// playback, scrubbing and the goal camera's limits.
#include <gtest/gtest.h>

#include "app/screens/live_studio_workspace/studio_motion.h"
#include "app/screens/live_studio_workspace/studio_workspace_model.h"

#include <cmath>
#include <numbers>

namespace {

using Json = nlohmann::ordered_json;

// Builds a camera key whose position and target share the same x, so the camera slides sideways
// without turning and one number tells where it is. An ease of 0 is smooth, 1 straight and 2 hold.
// Without a fov the field is left out altogether, which lets a test reach the default.
Json key(double t, double x, int ease = 0, std::optional<double> fov = std::nullopt)
{
    Json k = {{"t", t}, {"pos", {x, 1.0, 5.0}}, {"target", {x, 1.0, 0.0}}, {"ease", ease}};
    if (fov)
        k["fov"] = *fov;
    return k;
}

double posX(const std::optional<Json>& pose) { return pose->at("pos")[0].get<double>(); }

// A studio of radius large enough that no limit touches the motions below.
StudioWorkspaceModel modelWith(Json motion)
{
    StudioWorkspaceModel m;
    m.asset = {{"bounds", {{"min", {-50, 0, -50}}, {"max", {50, 20, 50}}}}, {"motions", Json::array({motion})}};
    m.motionId = QString::fromStdString(motion["id"].get<std::string>());
    return m;
}

} // namespace

TEST(StudioMotion, EvaluationFollowsTheKeysEasesAndHolds)
{
    struct Case {
        const char* what;
        Json keys;
        double t;
        double x;
    };
    // Outside the keys the nearest one holds: t = -5 gives the first key's 3 and t = 9 the last
    // key's 10. A straight segment is a plain share of the way, 1/4 of 10 = 2.5. A hold stays on 0
    // up to 3.99 and takes the next key exactly at its time, 4.
    const Case cases[] = {
        {"two smooth keys meet at the midpoint", Json::array({key(0, 0), key(4, 10)}), 2, 5},
        {"first segment eased in", Json::array({key(0, 0), key(2, 0), key(4, 0)}), 1, 0},
        {"before the first key", Json::array({key(1, 3), key(4, 10)}), -5, 3},
        {"after the last key", Json::array({key(1, 3), key(4, 10)}), 9, 10},
        {"one key at any time", Json::array({key(2, 7)}), 100, 7},
        {"hold stays on its key", Json::array({key(0, 0, 2), key(4, 10)}), 3.99, 0},
        {"hold jumps at the next key", Json::array({key(0, 0, 2), key(4, 10)}), 4, 10},
        {"straight is linear", Json::array({key(0, 0, 1), key(4, 10)}), 1, 2.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(posX(StudioMotion::evalCam(c.keys, c.t)), c.x, 1e-9) << c.what;
    EXPECT_FALSE(StudioMotion::evalCam(Json::array(), 1));

    // The first flag eases the start, so half the time covers 0.375 of the way; the second eases
    // the end, covering 0.625. With both the halves balance at 0.5, with neither the result is the
    // input, and an input past the end is held at 1.
    EXPECT_DOUBLE_EQ(StudioMotion::easeSeg(true, true, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(StudioMotion::easeSeg(true, false, 0.5), 0.375);
    EXPECT_DOUBLE_EQ(StudioMotion::easeSeg(false, true, 0.5), 0.625);
    EXPECT_DOUBLE_EQ(StudioMotion::easeSeg(false, false, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(StudioMotion::easeSeg(false, false, 7), 1.0);

    // A key without "fov" evaluates with 40; a pose without "fov" becomes a 45° camera.
    const Json keys = Json::array({key(0, 0, 1), key(2, 0, 1, 50.0)});
    // Halfway along a straight segment from the default 40 to 50 gives 45.
    EXPECT_DOUBLE_EQ(StudioMotion::evalCam(keys, 1)->at("fov").get<double>(), 45.0);
    EXPECT_DOUBLE_EQ(StudioMotion::evalCam(keys, 0)->at("fov").get<double>(), 40.0);
    EXPECT_DOUBLE_EQ(StudioCam::fromPose({{"pos", {0, 0, 3}}, {"target", {0, 0, 0}}}).fov, 45.0);
}

TEST(StudioMotion, ReadingNeverReordersKeysAndTheLengthCoversEveryTrack)
{
    // The camera keys are stored out of order on purpose. Evaluation has to cope without sorting
    // the stored motion, because merely reading would then change the studio's data.
    Json motion = {{"id", "motion_1"}, {"length", 2.0},
                   {"cam", Json::array({key(3, 9), key(0, 0)})},
                   {"glow", Json::array({{{"t", 6.5}}})},
                   {"lights", {{"gone", Json::array({{{"t", 8.0}}})}}}};
    const Json before = motion;
    (void)StudioMotion::evalCam(StudioMotion::camKeys(motion), 1);
    EXPECT_EQ(motion, before);
    // The stated length is 2.0, but the latest key decides when it lies further out. Here that is
    // the light key at 8.0, counted even though no light called "gone" is set up.
    EXPECT_DOUBLE_EQ(StudioMotion::motionLength(motion), 8.0);

    Json asset = {{"motions", Json::array({motion})}};
    StudioMotion::sortAllKeys(asset);
    EXPECT_EQ(asset["motions"][0]["cam"][0]["t"], 0);
    // A light without a track gives an empty-handed but valid array, so callers can loop over it
    // without checking first.
    EXPECT_TRUE(StudioMotion::trackKeys(asset["motions"][0], "light_2").is_array());
}

TEST(StudioMotion, PlaybackLoopsReflectsAndStopsAtTheEnd)
{
    struct Case {
        const char* what;
        int end;
        double from;
        double after;
        double playhead;
        bool playing;
    };
    // The motion is 5 long. From 4, two seconds reach 6: a loop wraps to 1, back and forth
    // reflects to 10 - 6 = 4, and stop holds 5. Eight seconds reach 12, one full round trip of 10
    // plus 2, so the playhead is at 2 and moving forward again.
    const Case cases[] = {
        {"loop wraps", 1, 4, 2, 1, true},
        {"back and forth reflects", 1 + 1, 4, 2, 4, true},
        {"back and forth comes back", 2, 4, 8, 2, true},
        {"stop holds at the end", 0, 4, 2, 5, false},
    };
    for (const auto& c : cases) {
        StudioWorkspaceModel m = modelWith({{"id", "motion_1"}, {"length", 5.0}, {"end", c.end},
                                            {"cam", Json::array({key(0, 0), key(5, 10)})}});
        std::vector<std::pair<double, bool>> calls;
        m.motionCall = [&](const QString&, double from, bool play) { calls.emplace_back(from, play); };
        m.playhead = c.from;
        // Playback advances by the time since the last tick, so fixing it at 100 makes the tick
        // below advance by exactly c.after.
        m.lastTick = 100;
        m.play();
        m.playbackTick(100 + c.after);
        EXPECT_NEAR(m.playhead, c.playhead, 1e-9) << c.what;
        EXPECT_EQ(m.playing, c.playing) << c.what;
        EXPECT_EQ(calls.front(), std::make_pair(c.from, true)) << c.what;
        // Stopping by itself must also be passed on: the last call names the end time with play
        // off, so the receiver holds the same frame as the model.
        if (!c.playing) {
            EXPECT_EQ(calls.back(), std::make_pair(5.0, false)) << c.what;
        }
    }
}

TEST(StudioMotion, PlayRestartsAStoppedMotionAndIgnoresAnEmptyOne)
{
    StudioWorkspaceModel m = modelWith({{"id", "motion_1"}, {"length", 5.0}, {"end", 0}, {"cam", Json::array()}});
    int pushes = 0;
    m.pushNow = [&] { ++pushes; };
    // The playhead sits at the end of a motion that stops there. Playing on from it would finish
    // at once, so play() goes back to 0 first and pushes once.
    m.playhead = 5;
    m.play();
    EXPECT_EQ(m.playhead, 0);
    EXPECT_TRUE(m.playing);
    EXPECT_EQ(pushes, 1);

    // A single key at time 0 and a length of 0 leave no time to play through, so play() does not
    // start.
    StudioWorkspaceModel empty = modelWith({{"id", "motion_2"}, {"length", 0}, {"cam", Json::array({key(0, 1)})}});
    empty.play();
    EXPECT_FALSE(empty.playing);

    // The selected motion disappears while playing: playing stops.
    m.asset["motions"] = Json::array();
    m.playbackTick(1);
    EXPECT_FALSE(m.playing);
}

TEST(StudioMotion, ScrubClampsTheTimeAndLiftsAKeyBelowTheFloorButPlayShowsItAsStored)
{
    // The stored camera is 2 below the floor, a place the limits would not allow.
    Json low = key(0, 0);
    low["pos"] = {0.0, -2.0, 5.0};
    StudioWorkspaceModel m = modelWith({{"id", "motion_1"}, {"length", 3.0}, {"cam", Json::array({low})}});
    std::vector<double> holds;
    m.motionCall = [&](const QString&, double from, bool) { holds.push_back(from); };
    m.scrub(-3);
    EXPECT_EQ(m.playhead, 0);
    m.scrub(100);
    // The time is held at 5 although the motion's length is 3.0, so scrubbing may go beyond the
    // motion's end. Both scrubs are passed on with the clamped times, 0 and 5, not the requested
    // ones.
    EXPECT_EQ(m.playhead, 5);
    EXPECT_EQ(holds, (std::vector<double>{0, 5}));
    EXPECT_GT(m.cur.pos()[1], 0.1 - 1e-9) << "the pitch limit keeps the camera above the floor";

    m.playhead = 0;
    m.play();
    // Half a second of playback shows the key as stored, at -2.0, since playing does not apply the
    // limits that scrubbing does.
    m.playbackTick(m.lastTick + 0.5);
    EXPECT_NEAR(m.cur.pos()[1], -2.0, 1e-9);
}

TEST(StudioMotion, GoalLimitsHoldAndTheFloorWinsWhenTheyCross)
{
    StudioWorkspaceModel m;
    m.asset = {{"bounds", {{"min", {-1, 0, -1}}, {"max", {1, 2, 1}}}}};
    const auto s = m.sphere();
    StudioCam c;
    // Each value lies far outside its limit, so the results are the limits themselves: 3.5 radii
    // for the distance, 100 for the field of view, and 1.5 radii from the centre for the target's
    // x.
    c.distance = 1000;
    c.fov = 170;
    c.pitch = -1.5;
    c.target = {100, 100, -100};
    m.setGoal(c, true);
    EXPECT_NEAR(m.goal.distance, 3.5 * s.radius, 1e-9);
    EXPECT_EQ(m.goal.fov, 100);
    EXPECT_NEAR(m.goal.target[0], s.centre[0] + 1.5 * s.radius, 1e-9);
    EXPECT_EQ(m.cur.distance, m.goal.distance) << "a jump shows the goal at once";

    // A target panned 1 below the floor with the camera 0.3 from it: no pitch up to 1.45
    // lifts the camera above the floor, and the floor limit wins.
    m.floorY = m.sphere().centre[1] - 1.5 * s.radius + 1;
    c = StudioCam();
    c.distance = 0.3;
    c.target = {0, -100, 0};
    m.setGoal(c);
    EXPECT_NEAR(m.goal.pitch, std::numbers::pi / 2, 1e-9);
}
