// Engine threads: what starts and stops them, both engines at once, and the hand-over of
// pictures decoded off the compose thread.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <thread>

#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_engine_win.h"
#include "fake_camera_backend.h"
#include "live_fakes.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

// Starts, stops and destroys engines from the test's thread and checks what their own threads
// leave behind. Pictures come through a callback into a locked sink, and tests wait for them, or
// for the engine's state flags, with bounded polls. Layer pictures carry a generation, so a late
// decode cannot replace a newer one. The race rig takes an engine live in a temporary folder and
// stops it while other threads still call it. The thread count used for the idle engine comes from
// /proc/self/task, which has one entry for each thread of the process besides the two dot entries.
int threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

// Records the size of every delivered picture.
struct FrameSink {
    // Guards the three fields below: pictures are delivered on a thread of the engine while the
    // test reads them.
    std::mutex mutex;
    int frames = 0;
    int32_t width = 0, height = 0;
    // The callback keeps a pointer to this sink, so the sink has to live as long as pictures can
    // arrive. The tests attach before the start, so that the first picture is recorded too.
    void attach(LiveEngineWin& engine)
    {
        engine.frameCallback = [this](const uint8_t*, int32_t w, int32_t h) {
            std::lock_guard lock(mutex);
            ++frames;
            width = w;
            height = h;
        };
    }
    // Waits (bounded) for a picture of that size.
    bool waitFor(int32_t w, int32_t h)
    {
        // Compares the size of the latest picture, so after a restart with a new size the old one
        // does not count. The lock is released before each sleep, otherwise the delivery would be
        // held up. Gives up after 500 polls, about 5 s.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex);
                if (frames > 0 && width == w && height == h)
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

LivePreviewConfig canvasOf(int32_t w, int32_t h, int32_t fps = 30)
{
    LivePreviewConfig c;
    c.width = w;
    c.height = h;
    c.fps = fps;
    return c;
}

// GL starts many times slower under the thread sanitiser on a busy machine than the
// engine's own start wait allows for.
bool startPatiently(LiveEngineWin& engine, const LivePreviewConfig& config)
{
    engine.startWaitPolls = 6000;
    return engine.StartPreview(config);
}

TEST(LiveEngineLifecycle, ConstructAndDestroyWithoutPreviewStartsNoThread)
{
    const int before = threadCount();
    {
        LiveEngineWin engine;
        // The engine has task queues that also work without a preview, so their threads must start
        // on first use and not with the engine.
        EXPECT_EQ(threadCount(), before);
        EXPECT_FALSE(engine.previewRunning.load());
    }
    EXPECT_EQ(threadCount(), before);
}

TEST(LiveEngineLifecycle, StartStopAndStartAgainWithANewSize)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    LiveEngineWin engine;
    engine.setSourceFactory(factory);
    FrameSink sink;
    sink.attach(engine);

    ASSERT_TRUE(startPatiently(engine, canvasOf(320, 180))) << engine.previewError();
    EXPECT_EQ(engine.composeState.load(), 1);
    EXPECT_TRUE(sink.waitFor(320, 180));
    EXPECT_FALSE(engine.StopLive()); // no recording was finished
    EXPECT_FALSE(engine.previewRunning.load());

    ASSERT_TRUE(startPatiently(engine, canvasOf(160, 90))) << engine.previewError();
    // The sink still holds 320x180 from the first run, so this passes only once a picture of the
    // second run has arrived.
    EXPECT_TRUE(sink.waitFor(160, 90));
    engine.StopLive();
    engine.StopLive(); // idle already: nothing to stop

    // The factory's desk runs with each preview and stops with it; a stop on an idle engine
    // stops it again (safe when it is not running).
    std::vector<std::string> runs;
    // Keeps the two lines about running and skips the rest of the desk log. The engine is still
    // alive here, so a stop caused by its destruction is not in the list.
    for (const std::string& line : factory->deskLog())
        if (line == "start" || line == "stop")
            runs.push_back(line);
    EXPECT_EQ(runs, (std::vector<std::string>{"start", "stop", "start", "stop", "stop"}));
}

TEST(LiveEngineLifecycle, ProgramAndPreviewEnginesRunAtOnceAndShareTheContext)
{
    // One object joins the two engines: the program holds it as camShare, the preview as
    // camShareProgram. Both are set before either engine starts.
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    FrameSink programFrames, previewFrames;
    programFrames.attach(program);
    previewFrames.attach(preview);

    // The program starts first, so that its context exists when the preview comes to share it.
    ASSERT_TRUE(startPatiently(program, canvasOf(320, 180))) << program.previewError();
    ASSERT_TRUE(startPatiently(preview, canvasOf(320, 180))) << preview.previewError();
    EXPECT_TRUE(programFrames.waitFor(320, 180));
    EXPECT_TRUE(previewFrames.waitFor(320, 180));
    EXPECT_TRUE(share->previewSharesGpu.load());

    // The preview stops first, while the context it shares is still there. Its flag falls with it;
    // the program's own stop then clears the context, which is read under the share's lock.
    preview.StopLive();
    EXPECT_FALSE(share->previewSharesGpu.load());
    program.StopLive();
    std::lock_guard lock(share->shareLock);
    EXPECT_EQ(share->programContext, nullptr);
}

TEST(LiveEngineLifecycle, TwoPictureRequestsFinishedInReverseOrderKeepTheSecond)
{
    LiveEngineWin engine;
    for (auto group : {LiveEngineWin::LayerPicture::Logo, LiveEngineWin::LayerPicture::Overlay,
                       LiveEngineWin::LayerPicture::Background}) {
        // Each request takes a new generation and makes the one before it out of date, whatever
        // order the decodes finish in.
        const int32_t first = engine.requestLayerPicture(group);
        const int32_t second = engine.requestLayerPicture(group);
        EXPECT_TRUE(engine.handOverLayerPicture(group, second, livetest::solidRgba(2, 2, 0xFF0000FFu), 2, 2));
        // The older decode ends last and is refused, so its 4x4 picture does not replace the 2x2
        // one.
        EXPECT_FALSE(engine.handOverLayerPicture(group, first, livetest::solidRgba(4, 4, 0xFFFF0000u), 4, 4));
        const auto pic = engine.layerPicture(group);
        EXPECT_EQ(pic.width, 2);
        EXPECT_TRUE(pic.fresh);
        // 2 x 2 pixels of 4 bytes are 16. The bytes lie in the order red, green, blue, alpha, so
        // the blue 0xFF0000FF has 0xFF at index 2, where the red of the first request would have
        // 0.
        ASSERT_EQ(pic.pixels.size(), 16u);
        EXPECT_EQ(pic.pixels[2], 0xFF); // blue of the second request
    }
    // A background whose decode failed still settles its generation.
    const int32_t gen = engine.requestLayerPicture(LiveEngineWin::LayerPicture::Background);
    // Empty pixels are refused as a picture, yet the generation counts as applied. Otherwise code
    // that compares the two numbers would see this background as still loading.
    EXPECT_FALSE(engine.handOverLayerPicture(LiveEngineWin::LayerPicture::Background, gen, {}, 0, 0));
    EXPECT_EQ(engine.appliedBackgroundGeneration.load(), gen);
}

TEST(LiveEngineLifecycle, LoadsOnTheAssetQueueAndAnEmptyPathClears)
{
    LiveEngineWin engine;
    // Atomic because the decoder runs on the asset queue while the test reads the count.
    std::atomic<int> decodes{0};
    auto decode = [&](const std::string& path, std::vector<uint8_t>& px, int32_t& w, int32_t& h) {
        ++decodes;
        w = h = path == "big" ? 4 : 2;
        px = livetest::solidRgba(w, h, 0xFFFFFFFFu);
        return true;
    };
    engine.loadLayerPicture(LiveEngineWin::LayerPicture::Overlay, "big", decode);
    for (int i = 0; i < 500 && !engine.layerPicture(LiveEngineWin::LayerPicture::Overlay).fresh; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(engine.layerPicture(LiveEngineWin::LayerPicture::Overlay).width, 4);
    engine.loadLayerPicture(LiveEngineWin::LayerPicture::Overlay, "", decode);
    // Read without a wait: the empty path has to clear the picture within the call itself. The
    // count of 1 below shows that the decoder was not asked for it.
    const auto cleared = engine.layerPicture(LiveEngineWin::LayerPicture::Overlay);
    EXPECT_EQ(cleared.width, 0);
    EXPECT_FALSE(cleared.fresh);
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_EQ(engine.backgroundColor.load(), 0xFF000000u);
}

TEST(LiveEngineLifecycle, LayerSettersFromTheCallersThreadWhileTheCompositionDraws)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    LiveEngineWin engine;
    engine.setSourceFactory(factory);
    // Supplies sticker pictures from memory, so the paths s0 to s2 used below need no files. It is
    // set before the start, ahead of the first sticker list.
    engine.stickerLoader = [](const std::string&, std::vector<uint8_t>& px, int32_t& w, int32_t& h) {
        w = h = 8;
        px = livetest::solidRgba(w, h, 0xFFFF0000u);
        return true;
    };
    FrameSink sink;
    sink.attach(engine);
    ASSERT_TRUE(startPatiently(engine, canvasOf(160, 90))) << engine.previewError();
    LiveScrollStyle scroll;
    scroll.fontSize = 12.0f;
    LiveStampStyle stamp;
    stamp.type = "custom";
    engine.stampShown.store(true);
    // The settings change at different rhythms so that their combinations vary: the ticker is
    // emptied at 4, 9, 14 and 19, the stamp is hidden at 6 and 13, and the sticker list changes
    // its id at 10. With 5 ms between rounds the calls last about 100 ms, some three pictures at
    // 30 a second, so they meet the drawing at different points.
    for (int i = 0; i < 20; ++i) {
        engine.SetScroll(i % 5 == 4 ? "" : "ticker " + std::to_string(i), scroll, 0xFF0000FFu, 20, i, 60.0 + i, i % 2,
                         0, 0, i % 2);
        engine.UpdateScroll(20, i, 90.0, 1, 1, 0);
        stamp.customText = "stamp " + std::to_string(i);
        engine.SetStamp(stamp, i % 7 != 6);
        engine.SetStickers(i < 10 ? "a" : "b", "[{\"path\":\"s" + std::to_string(i % 3) + "\",\"loop\":true}]");
        engine.SetFrameRect(0.1 * (i % 3), 0.0, 0.5, 0.5);
        engine.SetBackground(0xFF000000u + uint32_t(i), "");
        engine.fadeToBlack.store(i % 2 == 0);
        engine.PreviewAd(0, 100);
        engine.UpdateText(0, 0.1, 0.1);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(sink.waitFor(160, 90));
    engine.StopLive();
}

} // namespace

namespace {

TEST(LiveEngineLifecycle, TheOwnCameraStatusesAndPreviewCamerasCrossThreadsUnderTheirLocks)
{
    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    livetest::FakeCameraNode node;
    node.formats = {{CameraFrameKind::Yuy2, 64, 48, 30.0}};
    factory->ownCameras = std::make_shared<livetest::FakeCameraBackend>(std::vector<livetest::FakeCameraNode>{node});
    auto share = std::make_shared<LiveCamShareWin>();
    LiveEngineWin program, preview;
    program.setSourceFactory(factory);
    program.camShare = share;
    preview.preview = true;
    // The preview gets a factory of its own, so the fake camera backend belongs to the program
    // alone.
    preview.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    preview.camShareProgram = share;
    ASSERT_TRUE(startPatiently(program, canvasOf(160, 90))) << program.previewError();
    ASSERT_TRUE(startPatiently(preview, canvasOf(160, 90))) << preview.previewError();
    program.SetScene(R"({"sceneId":"A","windows":[{"win":1,"type":"camera","camId":0},)"
                     R"({"win":2,"type":"video","clips":["a.mp4"]},{"win":3,"type":"browser","browserUrl":"http://127.0.0.1/"}]})");
    preview.SetScene(R"({"sceneId":"B","windows":[{"win":1,"type":"camera","camId":2}]})");
    // The camera is opened on the camera queue, while the calls below come from the test's thread
    // and the composition runs on its own.
    program.cameraQueue().post([&] { program.OpenOwnCamera(); });
    LiveWindowStatus status;
    bool found = false;
    // Window 2 has a status only after the scene has been applied, so the loop asks until then, at
    // most 600 times. The browser titles and the sound switch are called in the same rounds to
    // meet the scene while it is being set up.
    for (int i = 0; i < 600 && !found; ++i) {
        found = program.WindowStatus(2, status);
        program.BrowserTitles();
        program.SetWindowAudioEnabled(2, i % 2 == 0);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(found);
    // Waited for separately, because the camera opens on its queue and may be later than the
    // scene.
    for (int i = 0; i < 600 && !program.ownCameraOpen.load(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(program.ownCameraOpen.load());
    preview.StopLive();
    program.StopLive();
    EXPECT_FALSE(program.ownCameraOpen.load());
}

// A program engine over the fakes whose desk sounds, for the going-live races.
struct LiveRaceRig {
    std::shared_ptr<livetest::FakeSourceFactory> factory = std::make_shared<livetest::FakeSourceFactory>();
    std::string dir;
    // Held by pointer so that a test can destroy the engine at a moment of its choice, even while
    // a stop is running.
    std::unique_ptr<LiveEngineWin> engine = std::make_unique<LiveEngineWin>();
    LiveRaceRig()
    {
        char folder[] = "/tmp/live_race_XXXXXX";
        dir = mkdtemp(folder) ? folder : "/tmp";
        factory->deskSounds = true;
        engine->setSourceFactory(factory);
    }
    ~LiveRaceRig()
    {
        // The engine goes before its folder, because it may still be finishing a recording there.
        // A test that has already reset it makes this a no-op.
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    // Waits up to about a minute for both flags to fall and returns their state, so a timeout
    // gives false. Tests call it directly after an asynchronous call, so that call must raise its
    // flag before it returns; otherwise the wait would end too early.
    bool waitIdle()
    {
        for (int i = 0; i < 6000 && (engine->starting.load() || engine->stopping.load()); ++i)
            std::this_thread::sleep_for(10ms);
        return !engine->starting.load() && !engine->stopping.load();
    }
};

TEST(LiveEngineLifecycle, GoLiveThenStopLiveAsyncAtOnceEndsIdle)
{
    LiveRaceRig rig;
    // The status is polled throughout, as the app does, while a clip window is drawn.
    std::atomic<bool> polling{true};
    std::thread poller([&] {
        while (polling.load()) {
            const std::string status = rig.engine->Status();
            EXPECT_EQ(status.front(), '{');
            std::this_thread::sleep_for(5ms);
        }
    });
    // The second round starts the same engine again, which shows that an asynchronous stop leaves
    // nothing behind that blocks a new start.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(startPatiently(*rig.engine, canvasOf(320, 180))) << rig.engine->previewError();
        rig.engine->SetScene(R"({"sceneId":"s","windows":[{"win":0,"type":"video","x":0,"y":0,"w":1,"h":1,)"
                             R"("clips":["a.mp4"]}]})");
        rig.engine->GoLive(400, "", "", true, rig.dir + "/r" + std::to_string(round) + ".mp4");
        rig.engine->ArmRecording();
        // Nothing waits for GoLive first, so the stop can arrive while going live is still under
        // way.
        rig.engine->StopLiveAsync();
        rig.engine->GoLive(400, "", "", true, rig.dir + "/late.mp4"); // ignored while stopping
        ASSERT_TRUE(rig.waitIdle());
        EXPECT_FALSE(rig.engine->live.load());
        EXPECT_FALSE(rig.engine->previewRunning.load());
        EXPECT_EQ(rig.engine->stopPhase.load(), 0);
    }
    // Cleared before the join, since the poller's loop ends on this flag alone.
    polling = false;
    poller.join();
}

TEST(LiveEngineLifecycle, DestroyWhileAStopThreadRuns)
{
    LiveRaceRig rig;
    ASSERT_TRUE(startPatiently(*rig.engine, canvasOf(320, 180)));
    rig.engine->GoLive(400, "", "", true, rig.dir + "/r.mp4");
    // Unlike the test above, going live is allowed to finish, so the recording is armed on an
    // engine that is already live. The sleep below gives it time to take some pictures.
    ASSERT_TRUE(rig.waitIdle());
    rig.engine->ArmRecording();
    std::this_thread::sleep_for(200ms);
    rig.engine->StopLiveAsync();
    rig.engine.reset(); // joins the stop thread before its own stop
    // The file has to be there as soon as the destructor returns, so the stop must have finished
    // with the recording by then.
    EXPECT_TRUE(std::filesystem::exists(rig.dir + "/r.mp4"));
}

TEST(LiveEngineLifecycle, AGrabWhileStoppingEndsWithinItsWait)
{
    LiveRaceRig rig;
    ASSERT_TRUE(startPatiently(*rig.engine, canvasOf(320, 180)));
    std::atomic<bool> stopped{false};
    std::thread grabber([&] {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        // Results are ignored; what counts is that each call returns. A grab that waited without
        // end for a picture from the stopped engine would keep the join below from returning.
        while (!stopped.load())
            rig.engine->GrabPreview(pixels, w, h);
    });
    std::this_thread::sleep_for(100ms);
    rig.engine->StopLiveAsync();
    EXPECT_TRUE(rig.waitIdle());
    // Set after the engine is idle, so the grabs run through the whole stop and may also meet the
    // idle engine.
    stopped = true;
    grabber.join();
    EXPECT_FALSE(rig.engine->previewRunning.load());
}

} // namespace
