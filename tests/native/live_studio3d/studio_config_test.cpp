/*
 * Feeds configuration texts to a studio and checks the fields they end up in, then follows the
 * model loads they start. A text is parsed only when it differs from the last one applied; its
 * model path may then start a load on a thread of its own. The result reaches the studio only when
 * adoptFinishedLoad is called, which is why the load tests poll it. LiveThreadReaper tells them
 * when the load threads are gone.
 */
#include "live/studio3d/live_studio3d_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "live/sources/live_thread_reaper.h"
#include "support/test_paths.h"
#include "studio_model_files.h"

using namespace tarnwicklive;
using namespace studiotest;

namespace {

// Polls with short sleeps (loads run on their own threads) until done answers true, at
// most 30 s; done is asked once per turn, since taking a load is itself the answer.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Asked before the deadline is looked at, so the condition gets at least one turn even on
        // a stalled machine.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(StudioConfigTest, KeysAndRecords)
{
    LiveStudio3dWin studio;
    EXPECT_EQ(studio.statusState(), "idle");
    // One text with out-of-range numbers, wrong types, duplicates and short arrays, so the lines
    // below show how each is settled: numbers are clamped, unusable items are skipped and absent
    // values get defaults.
    studio.setConfig(R"({"quality":7,"lighting":"baked","exposure":1,"hidden":["A",3,"B"],
        "objects":[{"color":255},{"name":"Desk","color":255,"rough":0.2},{"name":"Desk","strength":3}],
        "groups":[{"match":["Wood","Steel"],"color":16711680},{"match":["Wood"],"strength":2}],
        "slots":[{"id":"p1","win":4,"pos":[1,2],"crop":[0.1,0.2]},{"id":"s1","type":"screen","object":"Wall"}],
        "shots":[{"id":"wide","pos":[0,2],"float":true},{"id":"close","fov":20}],
        "sequences":[{"id":"tour","play":1,"steps":[{"shot":"wide"},{"shot":"close","holdMs":500}]}],
        "motions":[{"id":"m","end":2,"cam":[{"t":3},{"t":1},{"t":2}],
                    "lights":{"key":[{"t":2,"color":65280},{"t":1}],"bad":4},"glow":[{"t":1,"value":3}]}],
        "lights":[{"id":"l1","type":9,"color":16711680,"aim":"centre"},{"type":-2}],
        "drift":{"amount":0.4,"speed":0.5}})");
    // Quality is held between 0 and 2, so 7 becomes 2 here and -3 becomes 0 further down.
    EXPECT_EQ(studio.quality, 2);
    EXPECT_FALSE(studio.liveLighting);
    EXPECT_FLOAT_EQ(studio.exposure, 1.0f);
    EXPECT_EQ(studio.hidden, (std::vector<std::string>{"A", "B"}));

    ASSERT_EQ(studio.objects.size(), 1u) << "an item without name is skipped";
    // A repeated name replaces the whole record instead of merging with it, so the colour given
    // first is gone.
    EXPECT_FALSE(studio.objects["Desk"].hasColor) << "the later Desk wins";
    EXPECT_FLOAT_EQ(studio.objects["Desk"].strength, 3.0f);
    EXPECT_FLOAT_EQ(studio.groups["Wood"].strength, 2.0f) << "a later group replaces the look of Wood";
    EXPECT_FALSE(studio.groups["Wood"].hasColor);
    EXPECT_TRUE(studio.groups["Steel"].hasColor);
    // Colours are packed as 0xRRGGBB: 16711680 is 0xFF0000, full red.
    EXPECT_FLOAT_EQ(studio.groups["Steel"].color[0], 1.0f);

    ASSERT_EQ(studio.slots.size(), 2u);
    const StudioSlotSpec& presenter = studio.slots[0];
    // A slot without a type is an anchor; the screen slot is not.
    EXPECT_TRUE(presenter.isAnchor);
    EXPECT_EQ(presenter.win, 4);
    // Short arrays of a slot are filled up with zeros, whereas a shot takes the missing numbers
    // from the home pose.
    EXPECT_EQ(presenter.pos, (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(presenter.crop, (std::array<float, 4>{0.1f, 0.2f, 0, 0}));
    EXPECT_FLOAT_EQ(presenter.tintColor[2], 1.0f);
    EXPECT_FALSE(studio.slots[1].isAnchor);
    EXPECT_EQ(studio.slots[1].win, -1);

    ASSERT_EQ(studio.camera.shots.size(), 2u);
    EXPECT_FLOAT_EQ(studio.camera.shots[0].pose.py, 2.0f);
    EXPECT_FLOAT_EQ(studio.camera.shots[0].pose.pz, 6.0f) << "beyond the array: the home pose";
    EXPECT_FLOAT_EQ(studio.camera.shots[1].pose.fov, 20.0f);
    EXPECT_TRUE(studio.floatShots["wide"]);
    EXPECT_FALSE(studio.floatShots["close"]);
    ASSERT_EQ(studio.sequences.size(), 1u);
    EXPECT_EQ(studio.sequences[0].steps[1].holdMs, 500);
    // The step gives no move time, so the default of 1500 ms applies.
    EXPECT_EQ(studio.sequences[0].steps[0].moveMs, 1500);

    ASSERT_EQ(studio.motions.size(), 1u);
    const StudioMotionSpec& motion = studio.motions[0];
    ASSERT_EQ(motion.cam.size(), 3u);
    // Keys are sorted by time on parsing: the text lists 3, 1, 2.
    EXPECT_EQ(motion.cam[0].t, 1.0);
    EXPECT_EQ(motion.cam[2].t, 3.0);
    ASSERT_EQ(motion.lights.size(), 1u) << "a number-valued light member is ignored";
    EXPECT_EQ(motion.lights[0].light, "key");
    EXPECT_EQ(motion.lights[0].keys[0].t, 1.0);
    // The green key (65280 is 0x00FF00) came first in the text, but its time of 2 puts it behind
    // the key at 1.
    EXPECT_FLOAT_EQ(motion.lights[0].keys[1].green, 1.0f);
    EXPECT_FLOAT_EQ(motion.lights[0].keys[1].red, 0.0f);
    EXPECT_FLOAT_EQ(motion.glow[0].value, 3.0f);

    ASSERT_EQ(studio.lights.size(), 2u);
    // Light types are clamped like quality: 9 becomes 2 and -2 becomes 0.
    EXPECT_EQ(studio.lights[0].type, 2);
    EXPECT_EQ(studio.lights[1].type, 0);
    EXPECT_EQ(studio.lights[0].aim, "centre");
    EXPECT_EQ(studio.lights[1].pos, (std::array<float, 3>{0, 2, 2}));
    EXPECT_FLOAT_EQ(studio.camera.driftAmount, 0.4f);
    EXPECT_FLOAT_EQ(studio.camera.driftSpeed, 0.5f);

    // Lists this text leaves out are emptied, not kept. Edit mode silences the drift in the camera
    // only; the configured amount stays in the studio.
    studio.setConfig(R"({"quality":-3,"edit":true,"drift":{"amount":0.4}})");
    EXPECT_EQ(studio.quality, 0);
    EXPECT_FLOAT_EQ(studio.camera.driftAmount, 0.0f) << "no drift in edit mode";
    EXPECT_FLOAT_EQ(studio.driftAmount, 0.4f);
    EXPECT_TRUE(studio.slots.empty());
    EXPECT_TRUE(studio.camera.shots.empty());
}

TEST(StudioConfigTest, TextsAppliedOnceAndStartInstructions)
{
    LiveStudio3dWin studio;
    const std::string first = R"({"startShot":"wide","startSeq":"intro","view":{"fov":30},
                                 "reflection":{"on":false},"bloom":{"amount":0.1}})";
    studio.setConfig(first);
    EXPECT_EQ(studio.startMotion, "intro") << "startSeq is the default start motion";
    EXPECT_TRUE(studio.viewOverride);
    EXPECT_FLOAT_EQ(studio.viewPose.fov, 30.0f);
    // The view names only a field of view, so the rest comes from the home pose.
    EXPECT_FLOAT_EQ(studio.viewPose.pz, 6.0f);
    EXPECT_FALSE(studio.reflectionOn);
    EXPECT_FLOAT_EQ(studio.bloomAmount, 0.1f);

    // The same text again is not parsed: a field changed since stays.
    studio.quality = 0;
    // Set by hand, as if the start shot and motion had already been carried out; a later text
    // clears it when they have to run again.
    studio.startApplied = true;
    studio.setConfig(first);
    EXPECT_EQ(studio.quality, 0);
    EXPECT_TRUE(studio.startApplied);

    // Malformed text, or a root that is no object, is neither applied nor stored.
    studio.setConfig(R"({"quality":2)");
    studio.setConfig("[1,2]");
    EXPECT_EQ(studio.quality, 0);
    // Had a rejected text been stored, sending the good one again would look like a change.
    EXPECT_EQ(studio.lastConfig, first);

    // The start motion is now named directly, but it equals the one startSeq supplied, so nothing
    // about the start has changed.
    const std::string second = R"({"startShot":"wide","startMotion":"intro","quality":2})";
    studio.setConfig(second);
    EXPECT_TRUE(studio.startApplied) << "same start shot and motion keep the start applied";
    EXPECT_FALSE(studio.viewOverride) << "no view: the override ends";
    EXPECT_FALSE(studio.reflectionOn) << "no reflection object keeps it off";
    // Reflection and bloom keep their values when a text leaves them out, unlike the lists of
    // shots and slots.
    EXPECT_FLOAT_EQ(studio.bloomAmount, 0.1f);

    studio.setConfig(R"({"startShot":"wide","startMotion":"intro","restart":1})");
    EXPECT_FALSE(studio.startApplied) << "restart raised by one re-applies the start";
    studio.startApplied = true;
    // Here restart stays at 1 and the new start shot alone is enough to clear the flag.
    studio.setConfig(R"({"startShot":"close","startMotion":"intro","restart":1})");
    EXPECT_FALSE(studio.startApplied);
}

class StudioModelLoadTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Writes a one-triangle model whose single node carries the given name, so a test can tell
    // from the object list which file is on screen.
    std::string model(const std::string& name, const std::string& nodeName)
    {
        const std::string json =
            std::string("{") + kTriangleParts + R"(,"nodes":[{"name":")" + nodeName + R"(","mesh":0}]})";
        return writeFile(dir / name, glb(json, triangleBin().data));
    }

    static std::string config(const std::string& path, const std::string& extra = "")
    {
        return R"({"model":")" + path + "\"" + extra + "}";
    }

    void TearDown() override
    {
        // Load threads may still be reading from the temporary directory, which is removed after
        // this, so they have to end first.
        EXPECT_TRUE(waitFor([] { return LiveThreadReaper::instance().reap() == 0; }));
    }
};

TEST_F(StudioModelLoadTest, LoadsInTheBackgroundAndKeepsTheModelOnScreen)
{
    const std::string desk = model("desk.glb", "Desk");
    LiveStudio3dWin studio;
    studio.setConfig(config(desk));
    EXPECT_EQ(studio.statusState(), "loading");
    // Answers true once for a finished load, whether it succeeded or failed; the failing load
    // further down is taken the same way.
    ASSERT_TRUE(waitFor([&] { return studio.adoptFinishedLoad(); }));
    EXPECT_EQ(studio.statusState(), "ready");
    ASSERT_TRUE(studio.model);
    EXPECT_EQ(studio.model->objects, (std::vector<std::string>{"Desk"}));
    EXPECT_EQ(studio.loadedPath, desk);

    // The model on screen starts no load, whatever else changed.
    studio.setConfig(config(desk, R"(,"quality":0)"));
    EXPECT_FALSE(studio.loader.pending());
    EXPECT_EQ(studio.statusState(), "ready");

    // An unreadable model keeps the old one and reports the error.
    studio.setConfig(config((dir / "broken.glb").string()));
    // No such file was written. The state says loading until the failure is adopted.
    EXPECT_EQ(studio.statusState(), "loading");
    ASSERT_TRUE(waitFor([&] { return studio.adoptFinishedLoad(); }));
    EXPECT_EQ(studio.statusState(), "error");
    EXPECT_EQ(studio.loadedPath, desk);
    EXPECT_EQ(studio.model->objects, (std::vector<std::string>{"Desk"}));

    // An empty model text unloads nothing.
    studio.setConfig(config(""));
    EXPECT_FALSE(studio.loader.pending());
    EXPECT_EQ(studio.loadedPath, desk);
}

TEST_F(StudioModelLoadTest, TheLatestModelTextWins)
{
    const std::string first = model("first.glb", "First");
    const std::string second = model("second.glb", "Second");
    // The first load is held until the second one was adopted, so it finishes last.
    std::mutex lock;
    // The load threads use these by reference, so they are declared before the studio and the test
    // waits for the threads before it returns.
    std::condition_variable wake;
    bool release = false;
    std::atomic<int> finished{0};
    LiveStudio3dWin studio;
    // Replaces the loader with one that stops at a gate for the first path and otherwise runs the
    // real load task. The count goes up only after the task is done, so it also covers loads whose
    // result is dropped.
    studio.loader = StudioModelLoader([&, first](const std::string& path) {
        if (path == first) {
            std::unique_lock hold(lock);
            wake.wait(hold, [&] { return release; });
        }
        auto loaded = studioModelLoadTask(path);
        ++finished;
        return loaded;
    });
    studio.setConfig(config(first));
    studio.setConfig(config(second));
    ASSERT_TRUE(waitFor([&] { return studio.adoptFinishedLoad(); }));
    EXPECT_EQ(studio.model->objects, (std::vector<std::string>{"Second"}));
    {
        // Changed under the mutex so that a thread between testing the flag and going to sleep
        // cannot miss the wake-up.
        std::lock_guard hold(lock);
        release = true;
    }
    wake.notify_all();
    // Waits until both loads are done and their threads gone, so the late result has had its
    // chance to arrive before it is checked to be ignored.
    ASSERT_TRUE(waitFor([&] { return finished == 2 && LiveThreadReaper::instance().reap() == 0; }));
    EXPECT_FALSE(studio.adoptFinishedLoad()) << "the superseded load is ignored";
    EXPECT_EQ(studio.loadedPath, second);

    // Away from the model on screen and straight back: the pending load is dropped.
    release = false;
    studio.setConfig(config(first));
    EXPECT_EQ(studio.statusState(), "loading");
    studio.setConfig(config(second));
    EXPECT_FALSE(studio.loader.pending());
    EXPECT_EQ(studio.statusState(), "ready");
    {
        std::lock_guard hold(lock);
        release = true;
    }
    wake.notify_all();
    // The third count is the dropped load, which still runs to its end once released.
    ASSERT_TRUE(waitFor([&] { return finished == 3 && LiveThreadReaper::instance().reap() == 0; }));
    EXPECT_FALSE(studio.adoptFinishedLoad());
    EXPECT_EQ(studio.model->objects, (std::vector<std::string>{"Second"}));
}

} // namespace
