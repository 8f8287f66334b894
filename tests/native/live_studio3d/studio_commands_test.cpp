/*
 * Exercises the commands a studio receives while running and the JSON it answers with. Shot,
 * sequence, motion and view commands act on one shared camera, so the checks follow which command
 * ends which other one. Picking and status read a separate block of fields guarded by statusLock,
 * which the tests fill directly instead of drawing a frame. Floor detection works on draws and
 * bounds set by hand in the same way.
 */
#include "live/studio3d/live_studio3d_win.h"

#include <gtest/gtest.h>

#include "live/json/json_reader.h"
#include "support/test_paths.h"
#include "studio_model_files.h"

using namespace tarnwicklive;
using namespace studiotest;

namespace {

// The outer brace is left open on purpose, so that a test can append further members before
// closing it.
const char* kShots = R"({"shots":[{"id":"a","pos":[0,1,4],"moveMs":2000},{"id":"float","pos":[1,1,4],"float":true}],
    "sequences":[{"id":"tour","steps":[{"shot":"a"},{"shot":"float"}]}],
    "motions":[{"id":"m","length":3}],"drift":{"amount":0.1})";

TEST(StudioCommandsTest, ShotsSequencesMotionsAndViews)
{
    LiveStudio3dWin studio;
    studio.setConfig(std::string(kShots) + "}");
    studio.frameTimeMs = 1000.0;
    // A negative time asks for the shot's own moveMs, while 0 is taken literally and cuts at once.
    EXPECT_TRUE(studio.setShot("a", -1));
    EXPECT_DOUBLE_EQ(studio.camera.durationMs, 2000.0) << "the shot's own move time";
    EXPECT_TRUE(studio.setShot("a", 0));
    EXPECT_DOUBLE_EQ(studio.camera.durationMs, 0.0);
    EXPECT_FLOAT_EQ(studio.camera.driftAmount, 0.1f);
    studio.setShot("float", 0);
    // The configured drift of 0.1 is raised to 0.3 for this shot.
    EXPECT_FLOAT_EQ(studio.camera.driftAmount, 0.3f) << "a floating shot floats at least 0.3";

    studio.startSequence("tour");
    EXPECT_TRUE(studio.camera.seqActive);
    // The view is set while the sequence runs, so the one failing command below can be seen to end
    // both.
    studio.setView(R"({"pos":[5,5,5]})");
    EXPECT_FALSE(studio.setShot("nope", 0));
    EXPECT_FALSE(studio.camera.seqActive) << "an unknown shot still stops the sequence";
    EXPECT_FALSE(studio.viewOverride) << "and ends the view";

    studio.playMotion("m", 0.0, true);
    EXPECT_TRUE(studio.camera.motionActive);
    studio.startSequence("");
    EXPECT_TRUE(studio.camera.motionActive) << "an empty sequence id stops only the sequence";
    studio.playMotion("", 0.0, true);
    EXPECT_FALSE(studio.camera.motionActive);

    studio.setView(R"({"pos":[5,4,3],"target":[1,1,1]})");
    // A view text changes only the members it names: the position and target of the call before
    // stay, and a text that does not parse changes nothing.
    studio.setView(R"({"fov":30})");
    EXPECT_TRUE(studio.viewOverride);
    EXPECT_FLOAT_EQ(studio.viewPose.px, 5.0f);
    EXPECT_FLOAT_EQ(studio.viewPose.tz, 1.0f);
    EXPECT_FLOAT_EQ(studio.viewPose.fov, 30.0f);
    studio.setView("{bad");
    EXPECT_FLOAT_EQ(studio.viewPose.fov, 30.0f);
    studio.setView("");
    EXPECT_FALSE(studio.viewOverride);
    EXPECT_FLOAT_EQ(studio.camera.transitionPose(2000.0).py, 4.0f) << "clearing the view leaves the camera there";

    // The added member makes this a different text, so it is parsed again.
    studio.setConfig(std::string(kShots) + R"(,"edit":true})");
    studio.setShot("float", 0);
    EXPECT_FLOAT_EQ(studio.camera.driftAmount, 0.0f) << "no float in edit mode";
}

// A studio whose status block holds a model seen from (0, 0, 10) towards the origin.
class StudioPickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SceneGlb scene;
        scene.box("Center", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, -1);
        // Towards the top-left corner of a 40 degree, 16:9 picture at distance 10.
        const float t = std::tan(20.0f * 3.1415927f / 180.0f);
        // Half the picture height at distance 10 is tan 20 * 10 = 3.64 and half the width is 3.64
        // * 16 / 9 = 6.47. The box reaches 0.6 to each side of that corner, enough for the ray
        // through it to hit.
        const float x = -t * 16.0f / 9.0f * 10.0f, y = t * 10.0f;
        scene.box("Top\\\"Left", {x - 0.6f, y - 0.6f, -0.5f}, {x + 0.6f, y + 0.6f, 0.5f}, -1);
        auto model = std::make_shared<GltfModel>();
        ASSERT_TRUE(loadGltfModel(writeFile(dir / "pick.glb", scene.file("")), *model, false)) << model->error;
        std::lock_guard lock(studio.statusLock);
        studio.pickModel = model;
        studio.statusPose = StudioPose{0, 0, 10, 0, 0, 0, 40, 0};
        studio.pickAspect = 16.0f / 9.0f;
    }

    testsupport::TempDir dir;
    LiveStudio3dWin studio;
};

TEST_F(StudioPickTest, RaysHitTheNearestShownObject)
{
    // Pick coordinates run from 0 to 1 starting at the top-left corner, so this ray goes straight
    // down the z axis and meets the front face of the box at z = 0.5. Searching with rfind from
    // position 0 tests for a prefix.
    const std::string centre = studio.pick(0.5, 0.5);
    EXPECT_EQ(centre.rfind(R"({"object":"Center","hit":[0.0000,0.0000,0.5000],"normal":[0.000,0.000,1.000],)", 0), 0u)
        << centre;
    EXPECT_EQ(studio.pick(0.0, 0.0).rfind(R"({"object":"TopLeft",)", 0), 0u) << "the name loses its quote";
    {
        std::lock_guard lock(studio.statusLock);
        studio.pickHidden = {"Center"};
    }
    // The level ray never meets the floor, so no floor point is given. The height is still the
    // bottom of the hidden box.
    EXPECT_EQ(studio.pick(0.5, 0.5), R"({"floorY":-0.5000})") << "hidden objects are never hit";
    // A ray below the middle slopes down and reaches the floor height.
    const std::string down = studio.pick(0.5, 0.9);
    EXPECT_NE(down.find(R"("floor":[)"), std::string::npos) << down;

    // Without a model the default pose looks slightly down onto a floor at y = 0.
    LiveStudio3dWin empty;
    const std::string none = empty.pick(0.5, 0.8);
    EXPECT_EQ(none.rfind(R"({"floor":[)", 0), 0u) << none;
    EXPECT_NE(none.find(R"(,0.0000,)"), std::string::npos);
    // The last 16 characters are exactly the floorY member and its closing brace.
    EXPECT_EQ(none.substr(none.size() - 16), R"("floorY":0.0000})");
}

TEST_F(StudioPickTest, StatusIsWholeJsonWithLongNames)
{
    EXPECT_EQ(LiveStudio3dWin().statusJson(),
              R"({"state":"idle","pos":[0.0000,1.6000,6.0000],"target":[0.0000,1.2000,0.0000],"fov":40.000,)"
              R"("roll":0.000,"floor":"","floorY":0.0000})");
    std::string name(2000, 'f');
    name[10] = '"';
    name[20] = '\\';
    name[30] = '\n';
    {
        std::lock_guard lock(studio.statusLock);
        studio.floorName = name;
    }
    JsonValue status;
    ASSERT_TRUE(parseJson(studio.statusJson(), status));
    // The quote, backslash and newline are removed, not escaped, so 2000 characters become 1997,
    // and a name this long is not cut short.
    EXPECT_EQ(status.getString("floor").size(), 1997u);
    EXPECT_EQ(status.getString("state"), "idle");
}

} // namespace

namespace {

StudioDraw floorDraw(const std::string& name, Vec3 lo, Vec3 hi)
{
    StudioDraw draw;
    draw.objectName = name;
    draw.boundsMin = lo;
    draw.boundsMax = hi;
    return draw;
}

TEST(StudioFloorTest, NamedOrFlatLargeAndLow)
{
    struct Case {
        const char* name;
        std::string floor;
        std::vector<StudioDraw> draws;
        bool found;
        float y;
    };
    const StudioDraw desk = floorDraw("Desk", {-1, 0, -1}, {1, 0.8f, 1});
    const StudioDraw wall = floorDraw("Wall", {-5, 0, -5}, {5, 3, -4.9f});
    // The bounds below give a footprint of 10 x 10 = 100 and a height of 3. The rug covers 3.2 x
    // 3.2 = 10.24, just short of 12 %, while Ground covers all of it. A floor named in the config
    // skips these limits: the desk is neither flat nor large, yet its top at 0.8 becomes the
    // floor.
    const std::vector<Case> cases = {
        {"flat, large and low", "", {desk, floorDraw("Ground", {-5, -0.02f, -5}, {5, 0, 5}), wall}, true, 0.0f},
        {"under 12 % of the footprint", "", {desk, floorDraw("Rug", {-1.6f, 0, -1.6f}, {1.6f, 0.01f, 1.6f}), wall},
         false, 0.0f},
        {"too high", "", {floorDraw("Shelf", {-5, 2.9f, -5}, {5, 3, 5}), wall}, false, 0.0f},
        {"not flat", "", {floorDraw("Block", {-5, 0, -5}, {5, 1, 5}), wall}, false, 0.0f},
        {"none", "none", {desk, floorDraw("Ground", {-5, -0.02f, -5}, {5, 0, 5}), wall}, false, 0.0f},
        {"named", "Desk", {desk, floorDraw("Ground", {-5, -0.02f, -5}, {5, 0, 5}), wall}, true, 0.8f},
        {"named but missing", "Stage", {desk, wall}, false, 0.0f},
    };
    for (const Case& c : cases) {
        LiveStudio3dWin studio;
        studio.floor = c.floor;
        studio.draws = c.draws;
        studio.boundsMin = {-5, 0, -5};
        studio.boundsMax = {5, 3, 5};
        // Reads the floor text, the draws and the bounds, so those must be set first.
        studio.findFloor();
        EXPECT_EQ(studio.floorFound, c.found) << c.name;
        if (c.found) {
            EXPECT_FLOAT_EQ(studio.floorY, c.y) << c.name;
            // The name is searched without its closing quote, so the case with an empty floor text
            // accepts whichever name was found.
            EXPECT_NE(studio.statusJson().find("\"floor\":\"" + c.floor), std::string::npos) << c.name;
        }
    }
}

} // namespace
