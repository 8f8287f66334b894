// Scene switching through the fakes of a 320 × 180 engine: what a switch keeps and opens,
// presets, cue scenes, prepared clips, covers, and the hold with times fed by a test clock
// (checked through the delivered pictures and the "[LiveHold]" lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <functional>
#include <future>
#include <thread>

#include "live/engine/live_cef_page_source.h"
#include "live/engine/live_engine_win.h"
#include "live/sources/live_music_source_win.h"
#include "live/web/live_cef_source_win.h"
#include "fake_camera_backend.h"
#include "compose_thread.h"
#include "live_fakes.h"
#include "steady_now.h"
#include "tone_clip.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

constexpr int32_t kSwW = 320;
constexpr int32_t kSwH = 180;

// One full-canvas window.
std::string switchScene(const std::string& sceneId, const std::string& window, const std::string& extra = "")
{
    // The extra text is spliced in right after the scene id and must begin with its own comma.
    // Nothing is escaped, so ids and windows have to be valid JSON already; several windows can be
    // passed joined by commas.
    return R"({"sceneId":")" + sceneId + R"(")" + extra + R"(,"windows":[)" + window + "]}";
}

// Builds a video window that fills the canvas and plays one clip. As above, additional keys must
// start with a comma.
std::string switchVideo(int id, const std::string& clip, const std::string& more = "")
{
    return R"({"win":)" + std::to_string(id) + R"(,"type":"video","x":0,"y":0,"w":1,"h":1,"clips":[")" + clip +
           R"("])" + more + "}";
}

// Runs a started engine against fake sources. The engine composes on its own thread while the test
// body runs on another, so engine state is read and scenes are applied through onCompose, and the
// factory's lists are copied under its mutex. Time for the holds is real time plus shiftNs, which
// lets a test jump ahead without sleeping.
class LiveSceneSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        factory = std::make_shared<livetest::FakeSourceFactory>();
        engine = std::make_unique<LiveEngineWin>();
        // The factory and the clock are set before StartPreview, because the loop starts using
        // them from there on.
        engine->setSourceFactory(factory);
        // Real time moved on by the test: pacing keeps running while holds see jumps.
        engine->clockNs = [this] { return livetest::steadyNowNs() + shiftNs.load(); };
        LivePreviewConfig c;
        c.width = kSwW;
        c.height = kSwH;
        ASSERT_TRUE(engine->StartPreview(c)) << engine->previewError();
    }
    void TearDown() override
    {
        // The loop is stopped and the engine destroyed while the fixture still exists, since the
        // engine's clock reads shiftNs through this.
        engine->StopLive();
        engine.reset();
    }

    // The body has finished when this returns. Callers rely on that: they capture locals by
    // reference and read them straight afterwards.
    void onCompose(const std::function<void()>& body) { livetest::onComposeThread(*engine, body); }
    // Applies the text at once on the compose thread.
    void send(const std::string& json)
    {
        // Both calls share one task, so no frame is composed between handing over the text and
        // applying it, and the scene is in place when send returns.
        onCompose([&] {
            engine->SetScene(json);
            engine->ApplyPendingScene();
        });
    }
    bool held()
    {
        bool on = false;
        onCompose([&] { on = engine->holdOn; });
        return on;
    }
    // Lets the loop run a few frames (pictures pulled, hold checked).
    void frames(int n = 3)
    {
        // Waits until n more pictures have been delivered, or for about 1.5 s (300 rounds of 5
        // ms). Running out of time is not reported here; the caller's next check shows it.
        const int64_t start = engine->framesDelivered.load();
        for (int i = 0; i < 300 && engine->framesDelivered.load() < start + n; ++i)
            std::this_thread::sleep_for(5ms);
    }
    // Gives the i-th clip source the engine has asked for, counted from SetUp, or null if there is
    // none yet. The returned pointer is itself an owner, which matters where use_count is
    // compared.
    std::shared_ptr<livetest::FakeClipSource> clip(size_t i)
    {
        std::lock_guard lock(factory->mutex);
        return i < factory->clips.size() ? factory->clips[i] : nullptr;
    }
    size_t clipCount()
    {
        std::lock_guard lock(factory->mutex);
        return factory->clips.size();
    }
    // The centre pixel of the next delivered picture (0xRRGGBB).
    uint32_t grabCentre()
    {
        // Asks for the next picture and reads the pixel at (160, 90): byte offset (90 * 320 + 160)
        // * 4 = 115840, with four bytes per pixel in the order red, green, blue, alpha. A failed
        // grab is recorded and returns a colour that no test expects.
        std::vector<uint8_t> px;
        int32_t w = 0, h = 0;
        if (!engine->GrabPreview(px, w, h) || w != kSwW || h != kSwH) {
            ADD_FAILURE() << "no picture grabbed";
            return 0xDEADBEu;
        }
        const uint8_t* p = &px[(size_t(h / 2) * w + w / 2) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    // Nanoseconds added to real time. Atomic because the test thread moves it while the compose
    // thread reads the clock.
    std::atomic<int64_t> shiftNs{0};
    std::shared_ptr<livetest::FakeSourceFactory> factory;
    std::unique_ptr<LiveEngineWin> engine;
};

TEST_F(LiveSceneSwitch, MatchingKeepsOrOpensSourcesByTheRules)
{
    struct Case {
        const char* what;
        std::string first, second;
        size_t opens; // clip sources made over both scenes
    };
    // An opens value of 1 means the second scene goes on with the first scene's source, and 2
    // means it opened another. The rows vary the scene id, the window id, the clip list, resume
    // and the preset name, so that each row shows what is enough to keep a video or to restart it.
    const std::vector<Case> cases = {
        {"the same scene with a moved box", switchScene("A", switchVideo(1, "a.mp4")),
         switchScene("A", R"({"win":1,"type":"video","x":0.5,"y":0,"w":0.5,"h":1,"clips":["a.mp4"]})"), 1},
        {"an empty scene id keeps videos without resume", switchScene("A", switchVideo(1, "a.mp4")),
         switchScene("", switchVideo(1, "a.mp4")), 1},
        {"a scene change restarts a video without resume", switchScene("A", switchVideo(1, "a.mp4")),
         switchScene("B", switchVideo(1, "a.mp4")), 2},
        {"a new window id restarts the video", switchScene("A", switchVideo(1, "a.mp4")), switchScene("B", switchVideo(2, "a.mp4")),
         2},
        {"resume with the same list carries it to a new id", switchScene("A", switchVideo(1, "a.mp4")),
         switchScene("B", switchVideo(2, "a.mp4", R"(,"resume":true)")), 1},
        {"resume with another list opens anew", switchScene("A", switchVideo(1, "a.mp4")),
         switchScene("B", switchVideo(2, "b.mp4", R"(,"resume":true)")), 2},
        {"a shared preset carries the video", switchScene("A", switchVideo(1, "a.mp4", R"(,"presetVideo":"p")")),
         switchScene("B", switchVideo(7, "a.mp4", R"(,"presetVideo":"p")")), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new engine and an empty clip list, or the counts would add up across
        // rows. The test framework has already run SetUp once, so the row starts by tearing that
        // one down.
        TearDown();
        SetUp();
        send(c.first);
        frames();
        // The texture id is compared too: keeping the source but making a new texture would still
        // pass the count.
        uint32_t texture = 0;
        onCompose([&] { texture = engine->sceneWindows.at(0).picture.texture; });
        send(c.second);
        EXPECT_EQ(clipCount(), c.opens);
        if (c.opens == 1) {
            onCompose([&] { EXPECT_EQ(engine->sceneWindows.at(0).picture.texture, texture) << "texture kept"; });
            EXPECT_TRUE(clip(0)->running());
        } else {
            // Let go off the compose thread, soon after.
            for (int i = 0; i < 400 && clip(0).use_count() > 2; ++i)
                std::this_thread::sleep_for(5ms);
            // The two owners are the factory's list and the temporary that clip(0) returns. A
            // third would mean that the engine still holds the old source after up to 2 s of
            // waiting.
            EXPECT_EQ(clip(0).use_count(), 2) << "the old source is released (only the fake list holds it)";
        }
    }
}

TEST_F(LiveSceneSwitch, FirstSceneAndEmptyIdsNeverHold)
{
    // Lets the engine deliver pictures before the first scene, so the missing hold comes from the
    // scene ids and not from having nothing to freeze.
    frames();
    send(switchScene("A", switchVideo(1, "a.mp4")));
    EXPECT_FALSE(held()) << "the first scene after start is a same-scene update";
    frames();
    send(switchScene("", switchVideo(1, "b.mp4")));
    EXPECT_FALSE(held());
    send(switchScene("B", switchVideo(1, "c.mp4")));
    EXPECT_FALSE(held()) << "after a scene without id the next one is an update too";
    // A silent clip cannot become ready, so the hold cannot end between the switch and the
    // question. B to C is the first change here between two ids that are both set.
    factory->clipsSilent = true;
    send(switchScene("C", switchVideo(1, "d.mp4")));
    EXPECT_TRUE(held()) << "a real change with a program picture holds";
}

TEST_F(LiveSceneSwitch, OnlyTheFirstWindowOfAPresetUsesIt)
{
    send(switchScene("A", switchVideo(1, "a.mp4", R"(,"presetVideo":"p")")));
    // Both windows have new ids and the same preset. Only the preset can carry the running clip
    // over, and it does so once: the total is the clip from scene A plus one for window 4.
    send(R"({"sceneId":"B","windows":[)" + switchVideo(3, "a.mp4", R"(,"presetVideo":"p")") + "," +
         switchVideo(4, "a.mp4", R"(,"presetVideo":"p")") + "]}");
    ASSERT_EQ(clipCount(), 2u);
    onCompose([&] {
        EXPECT_EQ(engine->sceneWindows.at(0).run.clip, clip(0)) << "the first window takes the preset source";
        EXPECT_EQ(engine->sceneWindows.at(1).run.clip, clip(1)) << "the second opens its own";
        EXPECT_EQ(engine->presetSources.at("p"), clip(0));
    });
}

TEST_F(LiveSceneSwitch, CueScenesPauseAndSeekBackUnlessAskedNotTo)
{
    // All scenes in this test share the id A, so the video is reused by the same-scene rule and
    // only the cue flags change what happens to it.
    send(switchScene("A", switchVideo(1, "a.mp4")));
    send(switchScene("A", switchVideo(1, "a.mp4"), R"(,"cue":true)"));
    EXPECT_TRUE(clip(0)->paused_.load()) << "a cue scene without cue-play is silent";
    EXPECT_EQ(clip(0)->seeks.load(), 1) << "a reused clip goes back to the start";
    // The seek counter runs from the opening of the clip, so an unchanged 1 means that this scene
    // caused no further seek.
    send(switchScene("A", switchVideo(1, "a.mp4"), R"(,"cue":true,"cueKeep":true)"));
    EXPECT_EQ(clip(0)->seeks.load(), 1) << "cueKeep keeps the position";
    // cuePlay belongs to the window, while cue and cueKeep belong to the scene. One window can
    // thus play in a scene that otherwise stays paused.
    send(switchScene("A", switchVideo(1, "a.mp4", R"(,"cuePlay":true)"), R"(,"cue":true)"));
    EXPECT_FALSE(clip(0)->paused_.load()) << "cue-play plays";
    send(switchScene("A", switchVideo(2, "n.mp4"), R"(,"cue":true)"));
    EXPECT_TRUE(clip(1)->paused_.load()) << "a new clip in a cue scene opens paused";
}

TEST_F(LiveSceneSwitch, UnreadableTextKeepsTheSceneAndArmedCoverAndTellsOnlyItsSize)
{
    send(switchScene("A", switchVideo(1, "a.mp4")));
    engine->ArmCover(1, 0xFF336699u, 0, "", LiveChromaKey{}, false);
    // The text stops in the middle of a window. The parser has by then passed the new scene id and
    // an address with a login and a query, and neither the id may be applied nor the address
    // logged.
    const std::string broken = R"({"sceneId":"B","windows":[{"browserUrl":"https://user:pw@example.org/?k=secret")";
    testing::internal::CaptureStderr();
    send(broken);
    const std::string err = testing::internal::GetCapturedStderr();
    // The byte count is all that the message tells about the text, which is enough to recognise a
    // cut-off one without printing its content.
    EXPECT_NE(err.find("[live-win] scene text not read (" + std::to_string(broken.size()) + " bytes)"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("secret"), std::string::npos);
    onCompose([&] { EXPECT_EQ(engine->currentScene.sceneId, "A"); });
    // The cover was armed for the next scene that gets applied. Taking it for a refused text would
    // leave the following real switch without its cover.
    EXPECT_TRUE(engine->nextCoverArmed.load()) << "only a text that parses takes the cover";
    EXPECT_EQ(engine->nextCoverDurationMs.load(), 1500) << "a duration of 0 means 1500";
}

TEST_F(LiveSceneSwitch, ReadySourcesReleaseAfter80MsSilentOnesAt700)
{
    // Set before the scene is sent, so that the clip opened for it shows this colour. Each scene
    // here gets its own colour, and the centre pixel then tells which one is on air.
    factory->clipColor = 0xFF00FF00u;
    send(switchScene("A", switchVideo(1, "a.mp4")));
    frames();
    EXPECT_EQ(grabCentre(), 0x00FF00u);

    factory->clipColor = 0xFF0000FFu;
    testing::internal::CaptureStderr();
    // Everything runs in one task so that the loop cannot compose or check the hold in between.
    // The clip delivers at once, SceneReady is true, and the hold still stays, which isolates the
    // 80 ms floor.
    onCompose([&] {
        engine->SetScene(switchScene("B", switchVideo(2, "b.mp4")));
        engine->ApplyPendingScene();
        engine->PullWindowPictures();
        EXPECT_TRUE(engine->SceneReady());
        engine->CheckSceneHold(kSwW, kSwH, true);
        EXPECT_TRUE(engine->holdOn) << "ready, but 80 ms have not passed";
    });
    shiftNs += 80'000'000;
    frames();
    EXPECT_FALSE(held());
    EXPECT_EQ(grabCentre(), 0x0000FFu);

    factory->clipsSilent = true;
    send(switchScene("C", switchVideo(3, "c.mp4")));
    // 500 ms is under the limit of 700 ms for sources that never deliver. Real time counts on top
    // of the jump, so 200 ms remain for the checks below on a slow machine.
    shiftNs += 500'000'000;
    EXPECT_EQ(grabCentre(), 0x0000FFu) << "the old program picture stays on air while held";
    EXPECT_TRUE(held()) << "a silent clip is waited for";
    // The jumps now add up to 700 ms since the switch to C, so the hold ends without a picture
    // from the new clip.
    shiftNs += 200'000'000;
    frames();
    EXPECT_FALSE(held());
    const std::string err = testing::internal::GetCapturedStderr();
    // The two endings are logged differently: the switch to B ended because its source was ready,
    // and the switch to C because time ran out.
    EXPECT_NE(err.find("[LiveHold] scene switch held "), std::string::npos) << err;
    EXPECT_NE(err.find(" ms (ready)\n"), std::string::npos) << err;
    EXPECT_NE(err.find(" ms (timed out)\n"), std::string::npos) << err;
}

// The frame in which a ready switch has been held for its floor shows the new scene, on
// either compositor: a frame more of the frozen picture is a repeat more at every cut.
TEST_F(LiveSceneSwitch, TheFrameThatEndsAHoldShowsTheNewSceneOnEitherCompositor)
{
    struct Case {
        const char* name;
        int32_t compositor;
    };
    for (const Case& c : {Case{"GPU path", LiveEngineWin::kCompositorGpu}, Case{"CPU path", LiveEngineWin::kCompositorCpu}}) {
        SCOPED_TRACE(c.name);
        // The compositor, the readback setting and the callback are changed only while the loop is
        // stopped; none of them takes a lock against a running frame.
        engine->StopLive();
        std::mutex lock;
        std::vector<uint32_t> centres; // the centre pixel (0xRRGGBB) of every picture delivered
        engine->compositor.store(c.compositor);
        // The checks below index pictures by frame, so a frame has to deliver its own picture and
        // not one whose readback finishes some frames later.
        engine->allowAsyncReadback.store(false);
        engine->frameCallback = [&](const uint8_t* rgba, int32_t w, int32_t h) {
            const uint8_t* p = rgba + (size_t(h / 2) * w + w / 2) * 4;
            std::lock_guard guard(lock);
            centres.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        };
        LivePreviewConfig config;
        config.width = kSwW;
        config.height = kSwH;
        ASSERT_TRUE(engine->StartPreview(config)) << engine->previewError();
        factory->clipColor = 0xFF00FF00u;
        send(switchScene("A", switchVideo(1, "a.mp4")));
        frames();
        factory->clipColor = 0xFF0000FFu;
        // Stays -1 until the switch has run. After that it is the number of pictures delivered
        // before the switch's own frame, which is also that frame's index in centres.
        std::atomic<int64_t> switched{-1};
        // At the start of one frame the switch (its clip ready at once); at the start of
        // the next, 80 ms on. Tasks posted from the loop wait for the next frame.
        onCompose([&] {
            // The first posted task runs at the start of the next frame, and the one it posts runs
            // a frame later. If 7 pictures exist when the switch runs, centres[7] must still be
            // green from the hold and centres[8], composed with the clock 80 ms on, must be blue.
            engine->PostToRenderThread([&] {
                engine->SetScene(switchScene("B", switchVideo(2, "b.mp4")));
                engine->ApplyPendingScene();
                {
                    std::lock_guard guard(lock);
                    switched = int64_t(centres.size());
                }
                engine->PostToRenderThread([&] { shiftNs += 80'000'000; });
            });
        });
        for (int i = 0; i < 400; ++i) {
            {
                std::lock_guard guard(lock);
                // Three pictures are waited for, although two are looked at, so that both indexes
                // exist whenever the loop leaves here early.
                if (switched >= 0 && int64_t(centres.size()) >= switched + 3)
                    break;
            }
            std::this_thread::sleep_for(5ms);
        }
        // Stopped before anything is read: the callback and the posted tasks refer to the locals
        // of this round, and after this call centres can be read without the lock.
        engine->StopLive();
        engine->frameCallback = nullptr;
        ASSERT_GE(switched.load(), 0) << "the switch never ran";
        ASSERT_GE(int64_t(centres.size()), switched + 2);
        EXPECT_EQ(centres[size_t(switched)], 0x00FF00u) << "the switch's own frame holds the old picture";
        EXPECT_EQ(centres[size_t(switched) + 1], 0x0000FFu) << "the frame 80 ms on shows the new scene";
        if (c.compositor == LiveEngineWin::kCompositorCpu) {
            // Shows that the CPU really composed whole frames, so this round is not just the GPU
            // round run twice.
            EXPECT_GT(engine->cpuFramesWhole.load(), 0) << "the CPU composed nothing";
        }
    }
}

TEST_F(LiveSceneSwitch, ASwitchDuringAHoldKeepsTheFrozenPictureAndRestartsTheLimit)
{
    factory->clipColor = 0xFFFF0000u;
    send(switchScene("A", switchVideo(1, "a.mp4")));
    frames();
    factory->clipsSilent = true;
    send(switchScene("B", switchVideo(2, "b.mp4")));
    shiftNs += 500'000'000;
    frames();
    // This switch comes 500 ms into the first hold. A limit still counted from the first switch
    // would run out 200 ms later, before the next check; counted anew, it runs until 1200 ms.
    send(switchScene("C", switchVideo(3, "c.mp4")));
    shiftNs += 500'000'000; // 1000 ms after the first switch, 500 after the second
    frames();
    EXPECT_TRUE(held()) << "the limit restarted";
    // Red is scene A. A picture frozen afresh at the second switch would have to be red as well,
    // so what this rules out is either silent scene reaching the air.
    EXPECT_EQ(grabCentre(), 0xFF0000u) << "still the picture frozen at the first switch";
    // 750 ms after the second switch, which is past its limit of 700 ms.
    shiftNs += 250'000'000;
    frames();
    EXPECT_FALSE(held());
}

TEST_F(LiveSceneSwitch, AnOpenTransactionHoldsUntilClosedOrASecondOld)
{
    send(switchScene("A", switchVideo(1, "a.mp4")));
    frames();
    // Opens a transaction at time 0. The switch follows at 300 ms and the check at 500 ms, when
    // the clip has long been ready and the 80 ms floor has passed, so the open transaction is all
    // that keeps the hold.
    engine->SceneTxn(true);
    shiftNs += 300'000'000;
    send(switchScene("B", switchVideo(2, "b.mp4")));
    shiftNs += 200'000'000;
    frames();
    EXPECT_TRUE(held()) << "ready, but the transaction is 500 ms young";
    engine->SceneTxn(false);
    frames();
    EXPECT_FALSE(held());

    // The second round never closes the transaction. It opens at 0, the switch comes at 300 ms,
    // and the hold is still on at 800 ms. At 1000 ms the transaction has reached its own limit and
    // stops counting.
    engine->SceneTxn(true);
    shiftNs += 300'000'000;
    send(switchScene("C", switchVideo(3, "c.mp4")));
    shiftNs += 500'000'000;
    frames();
    EXPECT_TRUE(held()) << "the transaction is 800 ms old";
    shiftNs += 200'000'000;
    frames();
    EXPECT_FALSE(held()) << "a transaction a second old holds no more (held 700 ms only at 700)";
}

TEST_F(LiveSceneSwitch, KindsThatAreNotWaitedForAndClipsThatNeverOpen)
{
    send(switchScene("A", switchVideo(1, "a.mp4")));
    frames();
    testing::internal::CaptureStderr();
    // No camera delivers anything here. If cameras were waited for, the hold would last the full
    // 700 ms instead of ending right after the 80 ms floor.
    send(switchScene("B", R"({"win":1,"type":"camera","camId":0})"));
    shiftNs += 80'000'000;
    frames();
    EXPECT_FALSE(held()) << "cameras are not waited for";

    // The source ends without a single picture, so waiting for one would be pointless. The hold
    // ends at the floor again, and the reason goes to the log.
    factory->clipsEndAtOnce = true;
    send(switchScene("C", switchVideo(2, "broken.mp4")));
    shiftNs += 80'000'000;
    frames();
    EXPECT_FALSE(held()) << "a clip that ended before its first picture is not waited for";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("clip ended before its first picture"), std::string::npos) << err;
}

TEST_F(LiveSceneSwitch, PreparedClipsOpenPausedAndASwitchTakesThem)
{
    send(switchScene("A", switchVideo(1, "a.mp4")));
    onCompose([&] {
        // The prepared scene names three videos but only two are opened ahead. With the clip on
        // air that makes three sources, and d.mp4 is not among them.
        engine->PrepareScene(R"({"sceneId":"B","windows":[)" + switchVideo(2, "b.mp4") + "," + switchVideo(3, "c.mp4") + "," +
                             switchVideo(4, "d.mp4") + "]}");
        engine->ApplyPreparedScene();
        EXPECT_EQ(engine->preparedClips.size(), 2u) << "two clips ahead at most";
    });
    ASSERT_EQ(clipCount(), 3u);
    EXPECT_TRUE(clip(1)->paused_.load());
    // The switch wants window 2 with b.mp4, which matches the first prepared clip. It is taken
    // over and starts to play, so the number of sources stays at three.
    send(switchScene("B", switchVideo(2, "b.mp4")));
    EXPECT_EQ(clipCount(), 3u) << "the switch opened nothing";
    EXPECT_FALSE(clip(1)->paused_.load());
    onCompose([&] {
        EXPECT_EQ(engine->sceneWindows.at(0).run.clip, clip(1));
        // An empty text withdraws the preparation. c.mp4, which no scene took, has to be stopped
        // by this.
        engine->PrepareScene("");
        engine->ApplyPreparedScene();
        EXPECT_TRUE(engine->preparedClips.empty());
    });
    // Stopped off the compose thread, soon after.
    for (int i = 0; i < 400 && clip(2)->running(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(clip(2)->running()) << "a prepared clip no longer asked for stops";
}

TEST_F(LiveSceneSwitch, CoversStartWithTheNextScene)
{
    send(switchScene("A", switchVideo(1, "a.mp4")));
    frames();
    // Arming only stores the cover. It starts with the next scene that is applied, here a colour
    // wipe of 900 ms, and since the wipe itself hides the cut, no hold is needed.
    engine->ArmCover(1, 0xFF8040C0u, 900, "", LiveChromaKey{}, false);
    send(switchScene("B", switchVideo(2, "b.mp4")));
    onCompose([&] {
        EXPECT_FALSE(engine->holdOn) << "a colour wipe hides the switch";
        EXPECT_TRUE(engine->fadeCoverRunning);
        EXPECT_EQ(engine->coverDurationMs, 900);
        for (uint32_t t : engine->wipeTextures)
            EXPECT_NE(t, 0u);
    });

    engine->ArmCover(3, 0, 0, "cover.mp4", LiveChromaKey{}, true);
    send(switchScene("C", switchVideo(3, "c.mp4")));
    onCompose([&] { EXPECT_EQ(engine->activeCoverType, 3); });
    bool attached = false;
    // The cover clip gets a desk entry of its own, -1002, clear of the window ids, and is heard
    // both in the stream and on the monitor.
    for (const auto& line : factory->deskLog())
        attached = attached || line == "attach -1002 cover:clip stream=1 monitor=1";
    EXPECT_TRUE(attached);

    // Scene D's own clip stays silent, so the hold that replaces the cancelled cover is still on
    // when it is checked.
    factory->clipsSilent = true;
    engine->ArmCover(3, 0, 0, "", LiveChromaKey{}, true); // a clip that does not open
    send(switchScene("D", switchVideo(4, "d.mp4")));
    onCompose([&] {
        EXPECT_EQ(engine->activeCoverType, 0);
        EXPECT_FALSE(engine->fadeCoverRunning);
        EXPECT_TRUE(engine->holdOn) << "a cancelled cover switches as a cut with the hold";
    });
}

} // namespace

namespace {

// Returns the desk log lines added since the last call and moves the caller's mark to the end. The
// min keeps the start inside the list if the mark lies beyond it.
std::vector<std::string> switchDeskSince(livetest::FakeSourceFactory& factory, size_t& seen)
{
    const auto all = factory.deskLog();
    std::vector<std::string> fresh(all.begin() + std::min(seen, all.size()), all.end());
    seen = all.size();
    return fresh;
}

// Compares whole lines, so the expected text must match the log entry to the last digit.
bool switchSaid(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A "keep" line names the desk entries that stay after a switch, and the last one counts. The
// result is empty when no such line was written, which differs from a bare "keep" that keeps
// nothing.
std::string switchLastKeep(const std::vector<std::string>& lines)
{
    std::string keep;
    for (const auto& line : lines)
        if (line.rfind("keep", 0) == 0)
            keep = line;
    return keep;
}

TEST_F(LiveSceneSwitch, TheDeskFollowsWindowsAndSceneMusic)
{
    size_t seen = 0;
    send(R"({"sceneId":"A","audios":[{"id":"m","path":"one.mp3","gain":1.7}],"windows":[)" +
         switchVideo(1, "a.mp4", R"(,"audioOn":true,"gain":1.7)") + "]}");
    auto lines = switchDeskSince(*factory, seen);
    EXPECT_TRUE(switchSaid(lines, "gain 1 1.000000")) << "a gain above 1 plays at 1";
    // The window asks for sound in the stream but not on the monitor, and the entry is attached
    // just so. Scene music below starts with both.
    EXPECT_TRUE(switchSaid(lines, "attach 1 clip:1 stream=1 monitor=0"));
    EXPECT_TRUE(switchSaid(lines, "music -1100 one.mp3 gain 1.000000 loop=1 monitor=1"));
    EXPECT_EQ(switchLastKeep(lines), "keep 1 -1100");

    send(switchScene("B", switchVideo(1, "a.mp4")));
    lines = switchDeskSince(*factory, seen);
    EXPECT_EQ(switchLastKeep(lines), "keep 1 -1100") << "no audios key keeps the music";

    // one.mp3 comes without the id it had in scene A and still keeps -1100, so it is recognised by
    // its path. The new track gets the next number, and the keep line follows the order of this
    // list.
    send(R"({"sceneId":"C","audios":[{"path":"two.mp3"},{"path":"one.mp3"}],"windows":[]})");
    lines = switchDeskSince(*factory, seen);
    EXPECT_TRUE(switchSaid(lines, "music -1101 two.mp3 gain 1.000000 loop=1 monitor=1")) << "ids are never reused";
    EXPECT_EQ(switchLastKeep(lines), "keep -1101 -1100");

    // An empty list differs from the missing key in scene B: it says that no music is wanted, so
    // no entry is kept.
    send(R"({"sceneId":"D","audios":[],"windows":[]})");
    lines = switchDeskSince(*factory, seen);
    EXPECT_EQ(switchLastKeep(lines), "keep") << "an empty list stops the music";
}

TEST_F(LiveSceneSwitch, ALiveFadeKeepsTheOldSoundAndMutesTheNewWhileHeld)
{
    send(switchScene("A", switchVideo(1, "a.mp4", R"(,"audioOn":true,"gain":0.8)")));
    frames();
    // Kind 4 is the fade. With a picture on air it runs as a live fade, in which the old scene
    // goes on playing beside the new one.
    engine->ArmCover(4, 0, 1000, "", LiveChromaKey{}, false);
    frames(); // the picture on air is copied for the fade
    factory->clipsSilent = true;
    size_t seen = factory->deskLog().size();
    send(switchScene("B", switchVideo(2, "b.mp4", R"(,"audioOn":true,"gain":0.5)")));
    onCompose([&] {
        EXPECT_TRUE(engine->outgoing.active) << "a fade with a picture on air is a live fade";
        EXPECT_TRUE(engine->holdOn);
    });
    const auto lines = switchDeskSince(*factory, seen);
    // The old window's sound moves to the desk id -100001, so it can go on under an id that the
    // new scene's windows do not use, with its gain of 0.8 unchanged.
    EXPECT_TRUE(switchSaid(lines, "attach -100001 clip:1 stream=1 monitor=0"));
    EXPECT_TRUE(switchSaid(lines, "gain -100001 0.800000"));
    // The new clip asks for 0.5 but starts at 0 while the hold is on; otherwise it would be heard
    // before its picture is seen.
    EXPECT_TRUE(switchSaid(lines, "gain 2 0.000000"));
}

} // namespace

namespace {

TEST_F(LiveSceneSwitch, CoverNamesAreExactAndPathsAreNeeded)
{
    struct Case {
        const char* type;
        const char* path;
        int32_t duration;
        bool armed;
        int32_t kind;
        int32_t durationMs;
    };
    // Names are matched with case, so "Fade" arms nothing. Video and image need a path, and
    // without one the kind is 0. The duration is stored even when nothing is armed, and 0 or less
    // becomes 1500. "colour" and "wipe" are two names for kind 1.
    const Case cases[] = {
        {"Fade", "", 800, false, 0, 800},        {"fade", "", -5, true, 4, 1500},
        {"video", "", 700, false, 0, 700},       {"video", "c.mp4", 0, true, 3, 1500},
        {"image", "", 700, false, 0, 700},       {"image", "p.png", 700, true, 2, 700},
        {"colour", "", 700, true, 1, 700},       {"wipe", "", 700, true, 1, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.path + "'");
        // The same engine serves all rows, so the flag is cleared first; otherwise a row that must
        // not arm would see the previous row's result.
        engine->nextCoverArmed.store(false);
        engine->SetNextCover(c.type, 0xFF112233u, c.path, c.duration, LiveChromaKey{}, false);
        EXPECT_EQ(engine->nextCoverArmed.load(), c.armed);
        EXPECT_EQ(engine->nextCoverType.load(), c.kind);
        EXPECT_EQ(engine->nextCoverDurationMs.load(), c.durationMs);
    }
    engine->SetFadeToBlack(true, 0);
    EXPECT_EQ(engine->fadeDurationMs.load(), 600);
}

TEST_F(LiveSceneSwitch, PickColorSamplesClampedPositionsOfTheNextPicture)
{
    // The window below covers only the right half, which leaves the left half in this red. The
    // colour returned therefore tells on which side the sampled position landed.
    engine->backgroundColor.store(0xFFFF0000u);
    send(switchScene("A", R"({"win":1,"type":"video","x":0.5,"y":0,"w":0.5,"h":1,"srcFit":2,"clips":["a.mp4"]})"));
    frames();
    EXPECT_EQ(engine->PickColor(1.0, 1.0), 0xFF00FF00u) << "bottom-right";
    EXPECT_EQ(engine->PickColor(-0.5, 2.0), 0xFFFF0000u) << "bottom-left";
    // Positions are fractions of the picture and are clamped to its edges. NaN ends at the left
    // edge, so the red background is sampled, while positive infinity in the next check ends at
    // the right edge inside the green window.
    EXPECT_EQ(engine->PickColor(std::numeric_limits<double>::quiet_NaN(), 1e300), 0xFFFF0000u) << "NaN and huge values saturate";
    EXPECT_EQ(engine->PickColor(std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()), 0xFF00FF00u);

    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(engine->GrabPreview(px, w, h));
    EXPECT_EQ(w, kSwW);
    EXPECT_EQ(h, kSwH);

    // This engine was never started, so no picture will ever come. Both calls must answer at once
    // instead of waiting for one, and 100 ms is a generous bound for that.
    LiveEngineWin stopped;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(stopped.PickColor(0.5, 0.5), 0u);
    EXPECT_FALSE(stopped.GrabPreview(px, w, h));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << "no waiting before the preview runs";
}

TEST_F(LiveSceneSwitch, AnIdlePreviewEngineGrabsNothing)
{
    LiveEngineWin previewEngine;
    previewEngine.preview = true;
    previewEngine.setSourceFactory(factory);
    LivePreviewConfig c;
    c.width = 64;
    c.height = 36;
    ASSERT_TRUE(previewEngine.StartPreview(c));
    previewEngine.SetIdle(true);
    // Gives the loop time to go idle, so that a frame still under way does not answer the grab.
    std::this_thread::sleep_for(60ms);
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(previewEngine.GrabPreview(px, w, h));
    EXPECT_FALSE(previewEngine.grabRequest.load()) << "a grab that gave up clears its request";
    previewEngine.StopLive();
}

TEST_F(LiveSceneSwitch, FrameSlotGenerationsAndWindowSettings)
{
    onCompose([&] {
        // Requests are numbered from 1. Nothing can answer them until the slots are measured, and
        // the single task keeps the loop from doing that in between. The measurement then answers
        // all numbers handed out so far, 1 and 2, but not 3.
        EXPECT_EQ(engine->RequestFrameSlots(), 1);
        EXPECT_EQ(engine->RequestFrameSlots(), 2);
        std::vector<LiveFrameSlot> slots;
        EXPECT_FALSE(engine->FrameSlots(1, slots));
        EXPECT_FALSE(engine->FrameSlots(2, slots));
        engine->MeasureFrameSlots(kSwW, kSwH);
        EXPECT_TRUE(engine->FrameSlots(2, slots));
        EXPECT_TRUE(engine->FrameSlots(1, slots)) << "a later generation answers an earlier one";
        EXPECT_FALSE(engine->FrameSlots(3, slots));
    });

    // Two windows share the id 4 on purpose: settings addressed by id have to reach both of them.
    send(R"({"sceneId":"A","windows":[{"win":4,"type":"image"},{"win":4,"type":"image","x":0.5}]})");
    // Copies the settings on the compose thread. The change made just before from the test thread
    // has been carried out by then, so no waiting is needed.
    auto windowSpec = [&](size_t i) {
        LiveWindowSpec spec;
        onCompose([&] { spec = engine->sceneWindows.at(i).spec; });
        return spec;
    };
    // Eight zeros mean no pin. A single value other than 0 turns it on, and NaN does so too,
    // because it compares unequal to 0.
    engine->SetWindowPin(4, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(windowSpec(0).pinActive);
    engine->SetWindowPin(4, {0, 0, 0.1, 0, 0, 0, 0, 0});
    EXPECT_TRUE(windowSpec(0).pinActive);
    EXPECT_TRUE(windowSpec(1).pinActive) << "every window with the id";
    engine->SetWindowPin(4, {0, 0, 0, 0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()});
    EXPECT_TRUE(windowSpec(1).pinActive) << "NaN counts as set";

    engine->SetWindowReflection(4, R"({"dx":0.1,"strength":0.9,"hidden":true})");
    LiveWindowSpec spec = windowSpec(0);
    EXPECT_TRUE(spec.reflGiven);
    EXPECT_TRUE(spec.reflHidden);
    EXPECT_DOUBLE_EQ(spec.reflStrength, 0.9);
    // An empty text does not leave the old values in place: strength goes from 0.9 back to 0.45
    // and the hidden flag is cleared.
    engine->SetWindowReflection(4, "");
    spec = windowSpec(1);
    EXPECT_FALSE(spec.reflGiven) << "an empty text restores the default";
    EXPECT_FALSE(spec.reflHidden);
    EXPECT_DOUBLE_EQ(spec.reflStrength, 0.45);

    engine->UpdateWindowBg(4, 2.0, 0.1, 0.2, -1, false, true);
    spec = windowSpec(0);
    EXPECT_DOUBLE_EQ(spec.bgScale, 2.0);
    EXPECT_EQ(spec.bgFit, 0) << "fit -1 leaves the fit";
    EXPECT_FALSE(spec.bgAlways) << "always not given leaves it";
}

// A desk that stops lets go of the music it played; the scene's music keeps its source
// and plays again on the desk's next run (a recording after a show ends, say).
TEST(LiveSceneMusic, MusicKeptByTheSceneStartsAgainWithTheDesksNextRun)
{
    // The process id in the name keeps test processes that run at the same time from sharing the
    // file.
    const std::string tone = "/tmp/scene-music-" + std::to_string(::getpid()) + ".mov";
    ASSERT_TRUE(livetest::makeToneClip(tone, 4, 20000));
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    // Uses the real desk, because the test is about music being decoded for it, which a desk that
    // only logs calls could not show.
    factory->realDesk = true;
    LiveEngineWin engine;
    engine.setSourceFactory(factory);
    LivePreviewConfig c;
    c.width = kSwW;
    c.height = kSwH;
    const std::string scene = R"({"sceneId":"A","audios":[{"id":"bed","path":")" + tone + R"("}],"windows":[]})";
    auto sendScene = [&] {
        livetest::onComposeThread(engine, [&] {
            engine.SetScene(scene);
            engine.ApplyPendingScene();
        });
    };
    // Polls for about 4 s (400 rounds of 10 ms) until the one track reports that it is ready. The
    // list is read on the compose thread, which owns it.
    auto musicReady = [&] {
        bool ready = false;
        for (int i = 0; i < 400 && !ready; ++i) {
            livetest::onComposeThread(engine, [&] {
                ready = engine.sceneMusic.size() == 1 && engine.sceneMusic[0].source && engine.sceneMusic[0].source->ready.load();
            });
            if (!ready)
                std::this_thread::sleep_for(10ms);
        }
        return ready;
    };
    // Both rounds use the same engine, and the second is the one that counts: the scene text has
    // not changed and the track was already played, yet it must become ready again after StopLive
    // and a new start.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("desk run " + std::to_string(run));
        ASSERT_TRUE(engine.StartPreview(c)) << engine.previewError();
        sendScene();
        EXPECT_TRUE(musicReady()) << "the music decodes for the desk";
        engine.StopLive();
    }
    ::unlink(tone.c_str());
}

TEST_F(LiveSceneSwitch, SceneMusicGainIsClamped)
{
    send(R"({"sceneId":"A","audios":[{"id":"bed","path":"bed.mp3"}],"windows":[]})");
    size_t seen = factory->deskLog().size();
    engine->UpdateSceneAudio("bed", 1.7, false);
    // An empty task waits until the compose thread has carried out the call above, so the two
    // gains reach the desk one after the other and both appear in the log.
    onCompose([] {});
    engine->UpdateSceneAudio("bed", -0.2, true);
    onCompose([] {});
    const auto lines = switchDeskSince(*factory, seen);
    EXPECT_TRUE(switchSaid(lines, "gain -1100 1.000000"));
    EXPECT_TRUE(switchSaid(lines, "gain -1100 0.000000"));
    onCompose([&] {
        ASSERT_EQ(engine->sceneMusic.size(), 1u);
        ASSERT_TRUE(engine->sceneMusic[0].source) << "the music plays through a music source";
        EXPECT_EQ(engine->sceneMusic[0].source->path(), "bed.mp3");
        // The gain is held in the music source as well as on the desk, and here too -0.2 has
        // become 0.
        EXPECT_DOUBLE_EQ(engine->sceneMusic[0].source->gain.load(), 0.0);
        EXPECT_TRUE(engine->sceneMusic[0].source->loop.load());
    });
}

} // namespace

namespace {

TEST(LiveDeskBlock, EncodesOnlyLiveAndArmedAndPadsAShortGapOnce)
{
    // The engine is never started. The test hands it sound blocks directly, with a clock that
    // stands still, so the computed gaps are exact.
    LiveEngineWin engine;
    std::atomic<int64_t> now{10'000'000'000};
    engine.clockNs = [&] { return now.load(); };
    // Notes only the number of frames in each encoded block, which is enough to tell filled-in
    // silence from the blocks themselves.
    std::vector<int32_t> encoded;
    engine.encodeAudio = [&](const float*, int32_t frames) { encoded.push_back(frames); };
    std::vector<float> block(1024 * 2, 0.25f);

    engine.OnDeskBlock(block.data(), 1024);
    EXPECT_TRUE(encoded.empty()) << "not live: only the capture-card output";

    engine.live.store(true);
    // Live and recording are on, but the start is not armed yet. Sound arriving now would come
    // before the start of the recording, so it is not encoded.
    engine.recording.store(true);
    engine.OnDeskBlock(block.data(), 1024);
    EXPECT_TRUE(encoded.empty()) << "a recording start not yet marked";

    engine.armed.store(true);
    // The start lies 150 ms back and no sound has been encoded since. At 48 frames per millisecond
    // the gap is 150 * 48 = 7200 frames, which go out as silence before the first block. The
    // second block adds none, because the sound then counts as aligned.
    engine.liveStartNs.store(now.load() - 150'000'000);
    testing::internal::CaptureStderr();
    engine.OnDeskBlock(block.data(), 1024);
    engine.OnDeskBlock(block.data(), 1024);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(encoded, (std::vector<int32_t>{7200, 1024, 1024})) << "150 ms of silence once, then the blocks";
    EXPECT_NE(err.find("[LiveSync] sound clock aligned to picture: +150ms"), std::string::npos) << err;

    encoded.clear();
    // Clearing the flag makes the engine look at the gap once more. It is now 250 ms, which is too
    // long to fill, so the block goes out alone.
    engine.soundAligned.store(false);
    engine.liveStartNs.store(now.load() - 250'000'000);
    engine.OnDeskBlock(block.data(), 1024);
    EXPECT_EQ(encoded, (std::vector<int32_t>{1024})) << "a gap of 200 ms or more is not filled";
}

} // namespace

namespace {

std::string switchPage(int id, const std::string& url)
{
    // The size of 100 by 5000 is out of range on both sides on purpose, so that the clamping
    // shows.
    return R"({"win":)" + std::to_string(id) + R"(,"type":"browser","browserUrl":")" + url +
           R"(","browserW":100,"browserH":5000})";
}

TEST_F(LiveSceneSwitch, PagesWaitParkedAndTheSixthStopsTheOldest)
{
    // Each scene shows another address, so the page before it is parked. After seven scenes six
    // pages have left the air and four may stay parked, so the first two are stopped and the pages
    // at index 2 to 5 wait paused.
    for (int i = 1; i <= 7; ++i)
        send(switchScene("S" + std::to_string(i), switchPage(1, "http://127.0.0.1/p" + std::to_string(i))));
    std::vector<std::shared_ptr<livetest::FakePageSource>> pages;
    {
        std::lock_guard lock(factory->mutex);
        pages = factory->pages;
    }
    ASSERT_EQ(pages.size(), 7u);
    EXPECT_EQ(pages[0]->width, 160) << "page sizes are clamped";
    EXPECT_EQ(pages[0]->height, 2160);
    EXPECT_FALSE(pages[0]->started.load()) << "beyond four parked pages the oldest stop";
    EXPECT_FALSE(pages[1]->started.load());
    for (int i = 2; i < 6; ++i) {
        EXPECT_TRUE(pages[size_t(i)]->started.load()) << i;
        EXPECT_TRUE(pages[size_t(i)]->paused.load()) << "a parked page is paused";
    }
    EXPECT_FALSE(pages[6]->paused.load());

    // The address p4 belongs to the page at index 3. The window id differs from the one it was
    // opened for, so the address alone finds it, and the page is woken instead of opened again.
    send(switchScene("S8", switchPage(3, "http://127.0.0.1/p4")));
    {
        std::lock_guard lock(factory->mutex);
        EXPECT_EQ(factory->pages.size(), 7u) << "a parked page with the address is taken";
    }
    EXPECT_FALSE(pages[3]->paused.load());
    onCompose([&] { EXPECT_EQ(engine->sceneWindows.at(0).run.page, pages[3]); });
}

TEST_F(LiveSceneSwitch, ASilentPageHoldsTheSwitchUntil700Ms)
{
    send(switchScene("A", switchVideo(1, "a.mp4")));
    frames();
    // Pages are waited for like clips: a page without a picture holds the old scene until 700 ms
    // have passed. 500 ms are not enough, and the next 200 reach the limit.
    factory->pagesSilent = true;
    testing::internal::CaptureStderr();
    send(switchScene("B", switchPage(2, "http://127.0.0.1/slow")));
    shiftNs += 500'000'000;
    frames();
    EXPECT_TRUE(held());
    shiftNs += 200'000'000;
    frames();
    EXPECT_FALSE(held());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" ms (timed out)\n"), std::string::npos) << err;
}

} // namespace

namespace {

std::string switchCard(int id, const std::string& device, bool deactivate = false)
{
    return R"({"win":)" + std::to_string(id) + R"(,"type":"decklink","dlDevice":")" + device + R"(","dlDeactivate":)" +
           (deactivate ? "true" : "false") + "}";
}

TEST_F(LiveSceneSwitch, CaptureCardInputsStayOpenForLaterScenesAndSoundOnce)
{
    size_t seen = factory->deskLog().size();
    // Two windows show the same device. The card is opened once and both share the input, and its
    // sound gets a single desk entry, under the first window's id. The line break in the name
    // tests that log lines stay in one piece.
    send(R"({"sceneId":"A","windows":[)" + switchCard(1, "card\nA") + "," + switchCard(2, "card\nA") + "]}");
    std::shared_ptr<LiveDeckLinkSourceWin> input;
    onCompose([&] {
        input = engine->sceneWindows.at(0).run.deckLink;
        EXPECT_EQ(engine->sceneWindows.at(1).run.deckLink, input) << "one input per device";
    });
    ASSERT_TRUE(input);
    auto lines = switchDeskSince(*factory, seen);
    EXPECT_TRUE(switchSaid(lines, "attach 1 card:card A stream=0 monitor=0")) << "line breaks become blanks";
    EXPECT_EQ(switchLastKeep(lines), "keep 1") << "the second window adds no desk entry";

    // After the local share is dropped, only the engine can keep the input alive. The weak pointer
    // then tells when the engine has let go of it.
    std::weak_ptr<LiveDeckLinkSourceWin> watch = input;
    input.reset();
    send(switchScene("B", switchVideo(1, "a.mp4")));
    onCompose([&] { EXPECT_EQ(engine->idleDeckLinks.size(), 1u); });
    EXPECT_FALSE(watch.expired()) << "an input no window shows stays open";
    send(switchScene("C", switchCard(5, "card\nA")));
    onCompose([&] {
        EXPECT_EQ(engine->sceneWindows.at(0).run.deckLink, watch.lock()) << "the next scene reuses it";
        EXPECT_TRUE(engine->idleDeckLinks.empty());
    });

    // The input is taken over again, this time with dlDeactivate set. The next scene without the
    // card must then close it instead of setting it aside as idle.
    send(switchScene("D", switchCard(5, "card\nA", true)));
    send(switchScene("E", switchVideo(1, "a.mp4")));
    EXPECT_TRUE(watch.expired()) << "an input set to deactivate closes when no window shows it";
}

} // namespace

namespace {

std::string switchCamera(int id, int camId)
{
    return R"({"win":)" + std::to_string(id) + R"(,"type":"camera","camId":)" + std::to_string(camId) + "}";
}

TEST_F(LiveSceneSwitch, ThePoolIsAskedForSceneCamerasOnlyWhenTheyChange)
{
    engine->cameraIndex.store(0); // the own camera
    // The cameras are 2, 0, -1, 2 and 3. Camera 0 is the engine's own, -1 means none, and the
    // second 2 is a repeat, which leaves "want 2 3". Scene B needs the same two in other windows
    // and asks nothing, and scene C needs only 3.
    send(R"({"sceneId":"A","windows":[)" + switchCamera(1, 2) + "," + switchCamera(2, 0) + "," + switchCamera(3, -1) +
         "," + switchCamera(4, 2) + "," + switchCamera(5, 3) + "]}");
    frames();
    send(R"({"sceneId":"B","windows":[)" + switchCamera(7, 2) + "," + switchCamera(8, 3) + "]}");
    frames();
    send(switchScene("C", switchCamera(1, 3)));
    frames();
    std::vector<std::string> asked;
    {
        std::lock_guard lock(factory->cameraRequests->mutex);
        asked = factory->cameraRequests->lines;
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"want 2 3", "want 3"}))
        << "the own camera and -1 are not asked; an unchanged list asks nothing";
}

} // namespace

namespace {

// Copies the list under the lock, so a test can go through it while the engine goes on opening
// pages.
std::vector<std::shared_ptr<livetest::FakePageSource>> switchPages(livetest::FakeSourceFactory& factory)
{
    std::lock_guard lock(factory.mutex);
    return factory.pages;
}

TEST_F(LiveSceneSwitch, PreparedPagesOpenAheadKeepRenderingAndASwitchTakesThem)
{
    const std::string p1 = "http://127.0.0.1/p1", p2 = "http://127.0.0.1/p2", p3 = "http://127.0.0.1/p3";
    auto prepare = [&](const std::string& json) {
        onCompose([&] {
            engine->PrepareScene(json);
            engine->ApplyPreparedScene();
        });
    };
    // Five windows name four addresses. The repeated p1 is opened once, and p4 is beyond the limit
    // of three pages opened ahead.
    prepare(R"({"sceneId":"N","windows":[)" + switchPage(1, p1) + "," + switchPage(2, p1) + "," + switchPage(3, p2) +
            "," + switchPage(4, p3) + "," + switchPage(5, "http://127.0.0.1/p4") + "]}");
    auto pages = switchPages(*factory);
    ASSERT_EQ(pages.size(), 3u) << "three pages ahead, each address once";
    EXPECT_EQ(pages[0]->url, p1);
    EXPECT_EQ(pages[2]->url, p3);
    onCompose([&] {
        EXPECT_EQ(engine->preparedPages.size(), 3u);
        // Prepared pages are also listed as parked ones, which is why both counts are 3 before any
        // scene has used them.
        EXPECT_EQ(engine->parkedPages.size(), 3u);
    });

    send(switchScene("A", switchVideo(1, "a.mp4")));
    for (const auto& page : pages)
        EXPECT_FALSE(page->paused.load()) << "a switch does not pause prepared pages";

    // Window 7 is new, but its address is that of the second prepared page. The page goes on air
    // and leaves the prepared list, so two remain there.
    send(switchScene("N", switchPage(7, p2)));
    EXPECT_EQ(switchPages(*factory).size(), 3u) << "the switch takes the prepared page";
    onCompose([&] {
        EXPECT_EQ(engine->sceneWindows.at(0).run.page, pages[1]);
        EXPECT_EQ(engine->preparedPages.size(), 2u);
    });

    // A text that is not a scene asks for no pages. The two still waiting are stopped, while the
    // one on air is not touched.
    prepare("not a scene");
    EXPECT_FALSE(pages[0]->started.load()) << "pages the prepare step opened stop when no longer asked";
    EXPECT_FALSE(pages[2]->started.load());
    EXPECT_TRUE(pages[1]->started.load());
    onCompose([&] {
        EXPECT_TRUE(engine->preparedPages.empty());
        EXPECT_TRUE(engine->parkedPages.empty());
    });

    // A parked page asked for again is woken instead of opened anew.
    send(switchScene("B", switchVideo(1, "a.mp4")));
    // A page that leaves the air is paused while parked, unlike pages that are prepared. Preparing
    // the same address then turns this one into a prepared page and it renders again.
    EXPECT_TRUE(pages[1]->paused.load());
    prepare(switchScene("N", switchPage(7, p2)));
    EXPECT_EQ(switchPages(*factory).size(), 3u);
    EXPECT_FALSE(pages[1]->paused.load());
}

TEST_F(LiveSceneSwitch, APageLosesItsOwnWindowWhenTheSceneLeavesItsAddress)
{
    const std::string x = "http://127.0.0.1/x";
    size_t seen = factory->deskLog().size();
    send(switchScene("A", switchPage(1, x)));
    const auto lines = switchDeskSince(*factory, seen);
    EXPECT_TRUE(switchSaid(lines, "attach 1 page:1 stream=0 monitor=0")) << "a page sounds under its window id";
    EXPECT_EQ(switchLastKeep(lines), "keep 1");
    auto page = switchPages(*factory).at(0);
    // Sets the flag on the fake page as if its own window had been opened. The loop notices it
    // within a few frames and publishes the id of the window that shows the page.
    page->interactive = true;
    frames();
    EXPECT_EQ(engine->interactivePageWindow.load(), 1);
    const auto titles = engine->BrowserTitles();
    ASSERT_EQ(titles.size(), 1u);
    // The title reaches the caller with its tab character unchanged.
    EXPECT_EQ(titles[0], (std::pair<int32_t, std::string>{1, "page\ttitle"}));

    send(switchScene("A", R"({"win":1,"type":"browser","x":0.5,"browserUrl":")" + x + R"("})"));
    EXPECT_TRUE(page->interactive.load()) << "the same window at the same address keeps it";
    // The same window id now has another address, so the page behind it is a different one. The
    // old page must give up its own window, and the published id goes back to -1, which stands for
    // none.
    send(switchScene("B", switchPage(1, "http://127.0.0.1/y")));
    EXPECT_FALSE(page->interactive.load());
    frames();
    EXPECT_EQ(engine->interactivePageWindow.load(), -1);
}

// The answer to "which page has its own window" never predates the operator's last switch,
// however far behind the compose thread is; once the switch is carried out, what the
// page does with its window (closed by its close box) is the answer again.
TEST_F(LiveSceneSwitch, APagesOwnWindowIsAnsweredAsSwitchedUntilTheSwitchIsCarriedOut)
{
    send(switchScene("A", switchPage(1, "http://127.0.0.1/x")));
    auto page = switchPages(*factory).at(0);
    // Polls until the answer is the wanted one and returns as soon as it is. The 20 s are only a
    // ceiling for very slow machines.
    const auto answerBecomes = [this](int32_t win) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (engine->BrowserInteracting() != win && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        return engine->BrowserInteracting() == win;
    };
    // Holds the compose thread, as a long frame would; the switch waits behind it.
    const auto switchWhileHeld = [this](bool on) {
        // The first promise reports that the compose thread has stopped inside the task, the
        // second lets it go on. The shared future is copied into the task, which may still be
        // using it after this function has returned.
        std::promise<void> holding, go;
        std::shared_future<void> released = go.get_future().share();
        engine->PostToRenderThread([&holding, released] {
            holding.set_value();
            released.wait();
        });
        holding.get_future().wait();
        // With the compose thread stopped, the switch can only be queued. The answer read next
        // must already reflect it, although the page has not changed yet.
        engine->SetBrowserInteractive(1, on);
        const int32_t answer = engine->BrowserInteracting();
        go.set_value();
        return answer;
    };
    ASSERT_TRUE(answerBecomes(-1));
    EXPECT_EQ(switchWhileHeld(true), 1) << "a poll right after the switch on";
    onCompose([] {});
    EXPECT_TRUE(page->interactive.load());
    EXPECT_TRUE(answerBecomes(1));
    // The page changes this by itself, without a call to the engine. As no switch is pending any
    // more, the page's own state has to win over the last requested one.
    page->interactive = false; // its close box
    EXPECT_TRUE(answerBecomes(-1));

    engine->SetBrowserInteractive(1, true);
    onCompose([] {});
    ASSERT_TRUE(page->interactive.load());
    EXPECT_EQ(switchWhileHeld(false), -1) << "a poll right after the switch off";
    onCompose([] {});
    EXPECT_FALSE(page->interactive.load());
    EXPECT_TRUE(answerBecomes(-1));
}

TEST_F(LiveSceneSwitch, WindowStatusesClipJumpsAndSoundFlagsOfAWindow)
{
    send(switchScene("A", switchVideo(3, "a.mp4", R"(,"loop":true,"audioOn":true,"monitorOn":true)")));
    frames();
    // The fake's values change here, and the loop needs a few frames to copy them into the status
    // that WindowStatus hands out.
    clip(0)->position = 1500;
    clip(0)->duration = 10000;
    frames();
    LiveWindowStatus status;
    ASSERT_TRUE(engine->WindowStatus(3, status));
    EXPECT_EQ(status.positionMs, 1500);
    EXPECT_EQ(status.durationMs, 10000);
    EXPECT_TRUE(status.loop);
    EXPECT_FALSE(status.paused);
    // The scene lists a single clip, so this 2 comes from the source and not from the scene text.
    EXPECT_EQ(status.clipCount, 2);
    EXPECT_FALSE(engine->WindowStatus(4, status)) << "no window with that id";

    engine->SetWindowClip(3, 1);
    engine->SetWindowPaused(3, true);
    frames();
    EXPECT_EQ(clip(0)->selected.load(), 1);
    ASSERT_TRUE(engine->WindowStatus(3, status));
    EXPECT_EQ(status.clipIndex, 1);
    EXPECT_TRUE(status.paused);

    size_t seen = factory->deskLog().size();
    engine->SetWindowAudioEnabled(3, false);
    engine->SetWindowMonitor(3, false);
    auto lines = switchDeskSince(*factory, seen);
    // No frame is waited for, and the list must match exactly: both switches reach the desk during
    // the calls themselves, in call order. The window's stored settings follow on the compose
    // thread.
    EXPECT_EQ(lines, (std::vector<std::string>{"stream 3 off", "monitor 3 off"})) << "the desk hears it at once";
    onCompose([&] {
        EXPECT_FALSE(engine->sceneWindows.at(0).spec.audioOn);
        EXPECT_FALSE(engine->sceneWindows.at(0).spec.monitorOn);
    });
}

TEST_F(LiveSceneSwitch, TheOwnCameraFeedsItsWindowAndTheCamerasNotFoundSayWhy)
{
    livetest::FakeCameraNode node;
    node.number = 0;
    node.formats = {{CameraFrameKind::Yuy2, 64, 48, 30.0}};
    // The only camera offers 64 by 48, which is smaller than the canvas. The width checked below
    // is still 320, since the engine asks for the canvas size.
    factory->ownCameras = std::make_shared<livetest::FakeCameraBackend>(std::vector<livetest::FakeCameraNode>{node});
    engine->cameraIndex.store(0);
    testing::internal::CaptureStderr();
    // A colour with three different bytes, so that background pixels can be counted exactly and
    // are not mistaken for the camera picture.
    engine->backgroundColor.store(0xFF123456u);
    ASSERT_TRUE(engine->OpenOwnCamera());
    EXPECT_TRUE(engine->OpenOwnCamera()) << "an open camera stays open";
    int32_t width = 0;
    // The first camera picture arrives some time after the opening, so the texture is polled for
    // on the compose thread, 300 times at most.
    for (int i = 0; i < 300 && width == 0; ++i) {
        onCompose([&] {
            auto it = engine->cameraTextures.find(0);
            width = it != engine->cameraTextures.end() && it->second.texture ? it->second.width : 0;
        });
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(width, kSwW) << "opened at the canvas size";
    EXPECT_GE(engine->ownCameraAgeMs.load(), 0);

    // Before any scene the camera fills the canvas; a zoom of 0.5 leaves three quarters free.
    auto backgroundShare = [&] {
        std::vector<uint8_t> px;
        int32_t w = 0, h = 0;
        engine->GrabPreview(px, w, h); // a picture drawn before a change may still be on its way
        if (!engine->GrabPreview(px, w, h))
            return -1.0;
        size_t n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            n += px[i] == 0x12 && px[i + 1] == 0x34 && px[i + 2] == 0x56;
        return double(n) / double(size_t(w) * size_t(h));
    };
    EXPECT_LT(backgroundShare(), 0.01);
    engine->UpdateCamera(0.5, 0.0, 0.0);
    // At half zoom the picture covers half the width and half the height, a quarter of the canvas,
    // and 0.75 of it shows the background. The tolerance allows for pixels along the edges.
    EXPECT_NEAR(backgroundShare(), 0.75, 0.02);
    // A window showing camera 0 does not go to the pool, because that is the engine's own camera.
    // This still holds with the camera closed right after.
    send(switchScene("A", switchCamera(1, 0)));
    engine->StopOwnCamera();
    EXPECT_FALSE(engine->ownCameraOpen.load());
    {
        std::lock_guard lock(factory->cameraRequests->mutex);
        EXPECT_TRUE(factory->cameraRequests->lines.empty()) << "the pool never opens the own camera";
    }

    // A second engine with no cameras at all: the opening fails, the open flag stays off, and the
    // reason appears both in the log and in previewError.
    LiveEngineWin other;
    auto empty = std::make_shared<livetest::FakeSourceFactory>();
    empty->ownCameras = std::make_shared<livetest::FakeCameraBackend>(std::vector<livetest::FakeCameraNode>{});
    other.setSourceFactory(empty);
    EXPECT_FALSE(other.OpenOwnCamera());
    EXPECT_FALSE(other.ownCameraOpen.load());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[LiveCam] camera did not open: "), std::string::npos) << err;
    EXPECT_FALSE(other.previewError().empty());
}

TEST(LiveSharedPages, ThePreviewDrawsTheProgramsPageAndOpensItsOwnOnlyAfterFourSeconds)
{
    auto programFactory = std::make_shared<livetest::FakeSourceFactory>();
    auto previewFactory = std::make_shared<livetest::FakeSourceFactory>();
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, previewEngine;
    program.setSourceFactory(programFactory);
    program.camShare = share;
    previewEngine.preview = true;
    previewEngine.setSourceFactory(previewFactory);
    previewEngine.camShareProgram = share;
    std::atomic<int64_t> shift{0};
    // Only the preview's clock can be moved. The wait before it opens a page itself is measured
    // there, while the program goes on in real time.
    previewEngine.clockNs = [&] { return livetest::steadyNowNs() + shift.load(); };
    LivePreviewConfig c;
    c.width = kSwW;
    c.height = kSwH;
    ASSERT_TRUE(program.StartPreview(c)) << program.previewError();
    ASSERT_TRUE(previewEngine.StartPreview(c)) << previewEngine.previewError();
    ASSERT_TRUE(previewEngine.sharesProgramGpu());

    const std::string x = "http://127.0.0.1/x", y = "http://127.0.0.1/y", z = "http://127.0.0.1/z";
    // The three addresses cover the three cases: the program shows x, has z prepared and knows
    // nothing of y. The preview asks for all of them.
    program.SetScene(switchScene("P", switchPage(1, x)));
    program.PrepareScene(switchScene("R", switchPage(1, z)));
    previewEngine.SetScene(R"({"sceneId":"Q","windows":[)" + switchPage(1, x) + "," + switchPage(2, y) + "," +
                           switchPage(3, z) + "]}");
    bool seen = false;
    // The shared picture appears only after the program has composed its page and the preview has
    // looked for it. The question is put on the preview's compose thread and answered through a
    // promise.
    for (int i = 0; i < 300 && !seen; ++i) {
        std::promise<bool> found;
        previewEngine.PostToRenderThread(
            [&] { found.set_value(previewEngine.FindSharedPicture(pageSourceKey(x, false)) != nullptr); });
        seen = found.get_future().get();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(seen) << "the program shares its page picture";
    EXPECT_TRUE(switchPages(*previewFactory).empty()) << "the preview opens no page of its own at first";

    // Jumps past the four seconds for which the preview waits for the program to share a page.
    shift += 4'100'000'000;
    std::vector<std::shared_ptr<livetest::FakePageSource>> opened;
    for (int i = 0; i < 300 && opened.empty(); ++i) {
        std::this_thread::sleep_for(5ms);
        opened = switchPages(*previewFactory);
    }
    // Allows more frames after the first page has opened, so that a wrongly opened second one
    // would be there when they are counted.
    std::this_thread::sleep_for(50ms);
    opened = switchPages(*previewFactory);
    ASSERT_EQ(opened.size(), 1u) << "only the page the program neither shows nor prepared";
    EXPECT_EQ(opened[0]->url, y);
    EXPECT_FALSE(opened[0]->paused.load());
    previewEngine.StopLive();
    program.StopLive();
}

TEST(LiveSharedPages, ThePreviewsCamerasAreOpenedByTheProgramsPoolWhileItComposes)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, previewEngine;
    program.setSourceFactory(factory);
    program.camShare = share;
    program.cameraIndex.store(0);
    previewEngine.preview = true;
    // The preview gets a factory of its own, so a request seen in the other factory can only have
    // been made by the program.
    previewEngine.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    previewEngine.camShareProgram = share;
    LivePreviewConfig c;
    c.width = kSwW;
    c.height = kSwH;
    ASSERT_TRUE(program.StartPreview(c)) << program.previewError();
    ASSERT_TRUE(previewEngine.StartPreview(c)) << previewEngine.previewError();
    // Camera 4 has to be opened for the preview, while camera 0 is the program's own and is
    // already in its hands.
    previewEngine.SetScene(R"({"sceneId":"Q","windows":[)" + switchCamera(1, 4) + "," + switchCamera(2, 0) + "]}");
    auto asked = [&] {
        std::lock_guard lock(factory->cameraRequests->mutex);
        return factory->cameraRequests->lines;
    };
    for (int i = 0; i < 400 && asked().empty(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(asked(), (std::vector<std::string>{"want 4"})) << "the program's own camera is not asked";

    previewEngine.SetIdle(true);
    for (int i = 0; i < 400 && asked().size() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    // The request list becomes empty instead of staying as it was, so the pool can let go of
    // camera 4 while nobody looks at the preview.
    EXPECT_EQ(asked(), (std::vector<std::string>{"want 4", "want"})) << "an idle preview wants nothing";
    previewEngine.StopLive();
    program.StopLive();
}

TEST(LivePageAddresses, OnlyWebAddressesOpenAndLogsShowNoCredentialsOrQueries)
{
    // The scheme is matched without regard to case, but a host has to follow it. Of the about:
    // pages only the blank one is allowed, and files, scripts and inline data are refused.
    const struct {
        const char* url;
        bool allowed;
    } opens[] = {
        {"http://127.0.0.1/a", true},  {"HTTPS://example.org", true}, {"about:blank", true},
        {"https://", false},           {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"about:config", false},       {"data:text/html,x", false},   {"", false},
    };
    for (const auto& c : opens)
        EXPECT_EQ(LiveCefPageSource::addressAllowed(c.url), c.allowed) << c.url;

    // The login, the query and the fragment are cut from the logged form, while host, port and
    // path stay. A line break turns into a blank, so an address takes up one log line.
    const struct {
        const char* url;
        const char* logged;
    } logs[] = {
        {"https://user:pw@example.org/a/b?key=1#top", "https://example.org/a/b"},
        {"http://127.0.0.1:8080?x=1", "http://127.0.0.1:8080"},
        {"about:blank", "about:blank"},
        {"http://host/a\nb", "http://host/a b"},
    };
    for (const auto& c : logs)
        EXPECT_EQ(LiveCefSourceWin::loggedAddress(c.url), c.logged) << c.url;

    // The page refuses the address by itself, before any engine is involved, and its error text
    // does not repeat the address.
    LiveCefPageSource page;
    EXPECT_FALSE(page.start("file:///etc/passwd", 320, 180, 30));
    EXPECT_EQ(page.errorText(), "The page could not be opened.");
}

} // namespace
