// Clip planes converted with their own colour matrix and range, network stream and screen
// capture windows across scene switches and live fades, pool cameras that did not open,
// and the per-window delays of the age pass; checked through the colours a 320 × 180
// engine delivers and the fakes of the source factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "../core_video/clip_maker.h"
#include "live/engine/live_engine_win.h"
#include "live/guests/live_guest_source_win.h"
#include "fake_camera_backend.h"
#include "fake_capture_cards.h"
#include "live/capture/live_deck_link_source_win.h"
#include "compose_thread.h"
#include "live_fakes.h"
#include "steady_now.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

constexpr int32_t kStW = 320;
constexpr int32_t kStH = 180;

struct StreamRgb {
    int r, g, b;
};

// 8-bit Y, Cb, Cr of an RGB colour in a matrix (601, 709 or 2020) and range.
struct StreamYuv {
    uint8_t y, cb, cr;
};

StreamYuv streamEncode(StreamRgb c, int matrix, bool full)
{
    const double kr = matrix == 601 ? 0.299 : matrix == 2020 ? 0.2627 : 0.2126;
    const double kb = matrix == 601 ? 0.114 : matrix == 2020 ? 0.0593 : 0.0722;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double y = kr * r + (1.0 - kr - kb) * g + kb * b;
    const double cb = (b - y) / (2.0 * (1.0 - kb));
    const double cr = (r - y) / (2.0 * (1.0 - kr));
    auto byte = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    if (full)
        return {byte(255.0 * y), byte(128.0 + 255.0 * cb), byte(128.0 + 255.0 * cr)};
    return {byte(16.0 + 219.0 * y), byte(128.0 + 224.0 * cb), byte(128.0 + 224.0 * cr)};
}

// A clip of one solid colour handed out as 4:2:0 planes, rows padded to the given strides
// with bytes that must never show.
class PlaneClip final : public LiveClipSource {
public:
    PlaneClip(StreamRgb colour, int matrix, bool full, bool nv12, int32_t padding)
        : matrix_(matrix), full_(full), nv12_(nv12)
    {
        const StreamYuv yuv = streamEncode(colour, matrix, full);
        strideY_ = kW + padding;
        strideUV_ = (nv12 ? kW : kW / 2) + padding;
        y_.assign(size_t(strideY_) * kH, 0xFF);
        u_.assign(size_t(strideUV_) * (kH / 2), 0x00);
        v_.assign(size_t(strideUV_) * (kH / 2), 0xFF);
        for (int row = 0; row < kH; ++row)
            std::fill_n(&y_[size_t(row) * strideY_], kW, yuv.y);
        for (int row = 0; row < kH / 2; ++row)
            for (int col = 0; col < kW / 2; ++col) {
                if (nv12) {
                    u_[size_t(row) * strideUV_ + col * 2] = yuv.cb;
                    u_[size_t(row) * strideUV_ + col * 2 + 1] = yuv.cr;
                } else {
                    u_[size_t(row) * strideUV_ + col] = yuv.cb;
                    v_[size_t(row) * strideUV_ + col] = yuv.cr;
                }
            }
    }
    bool open(const std::vector<std::string>&, bool) override { return true; }
    void stop() override {}
    bool ended() const override { return false; }
    bool currentPicture(LiveSourcePicture& out) override
    {
        out.yuv = true;
        out.nv12 = nv12_;
        out.width = kW;
        out.height = kH;
        out.planeY = y_.data();
        out.planeU = u_.data();
        out.planeV = nv12_ ? nullptr : v_.data();
        out.strideY = strideY_;
        out.strideUV = strideUV_;
        out.matrix = matrix_;
        out.fullRange = full_;
        return true;
    }

private:
    static constexpr int32_t kW = 64, kH = 36;
    int matrix_;
    bool full_, nv12_;
    int32_t strideY_ = 0, strideUV_ = 0;
    std::vector<uint8_t> y_, u_, v_;
};

// The fakes, with clip sources taken from a list the test fills.
class PlaneClipFactory final : public LiveSourceFactory {
public:
    std::shared_ptr<LiveClipSource> makeClipSource() override
    {
        std::lock_guard lock(mutex);
        if (next >= clips.size())
            return fakes.makeClipSource();
        return clips[next++];
    }
    std::shared_ptr<LivePageSource> makePageSource() override { return fakes.makePageSource(); }
    std::unique_ptr<LiveDeskPort> makeDesk() override { return fakes.makeDesk(); }
    std::unique_ptr<LiveCameraPool> makeCameraPool() override { return fakes.makeCameraPool(); }
    std::unique_ptr<LiveProjectorPort> makeProjector() override { return fakes.makeProjector(); }

    std::mutex mutex;
    std::vector<std::shared_ptr<LiveClipSource>> clips;
    size_t next = 0;
    livetest::FakeSourceFactory fakes;
};

class LiveStreamWindows : public ::testing::Test {
protected:
    void start(std::shared_ptr<LiveSourceFactory> sources, int32_t compositor = LiveEngineWin::kCompositorAuto)
    {
        engine = std::make_unique<LiveEngineWin>();
        engine->compositor.store(compositor);
        engine->setSourceFactory(std::move(sources));
        engine->clockNs = [this] { return livetest::steadyNowNs() + shiftNs.load(); };
        LivePreviewConfig c;
        c.width = kStW;
        c.height = kStH;
        ASSERT_TRUE(engine->StartPreview(c)) << engine->previewError();
    }
    void SetUp() override
    {
        factory = std::make_shared<livetest::FakeSourceFactory>();
    }
    void TearDown() override
    {
        if (engine)
            engine->StopLive();
        engine.reset();
    }
    void onCompose(const std::function<void()>& body) { livetest::onComposeThread(*engine, body); }
    void send(const std::string& json)
    {
        onCompose([&] {
            engine->SetScene(json);
            engine->ApplyPendingScene();
        });
    }
    void frames(int n = 3)
    {
        const int64_t start = engine->framesDelivered.load();
        for (int i = 0; i < 400 && engine->framesDelivered.load() < start + n; ++i)
            std::this_thread::sleep_for(5ms);
    }
    // The delivered colour at a canvas fraction.
    StreamRgb colourAt(double x, double y)
    {
        const uint32_t argb = engine->PickColor(x, y);
        return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
    }
    static void expectNear(StreamRgb got, StreamRgb want, int tolerance, const std::string& what)
    {
        EXPECT_NEAR(got.r, want.r, tolerance) << what;
        EXPECT_NEAR(got.g, want.g, tolerance) << what;
        EXPECT_NEAR(got.b, want.b, tolerance) << what;
    }

    std::atomic<int64_t> shiftNs{0};
    std::shared_ptr<livetest::FakeSourceFactory> factory;
    std::unique_ptr<LiveEngineWin> engine;
};

std::string streamBox(int id, const char* type, double x, double y, const std::string& more)
{
    char box[160];
    std::snprintf(box, sizeof box, R"({"win":%d,"type":"%s","x":%.2f,"y":%.2f,"w":0.5,"h":0.5)", id, type, x, y);
    return box + more + "}";
}

TEST_F(LiveStreamWindows, ClipPlanesConvertWithTheirOwnMatrixRangeAndStrides)
{
    // Colours far from grey, where the matrices and ranges part the most.
    struct Case {
        StreamRgb colour;
        int matrix;
        bool full;
        bool nv12;
        int32_t padding;
        double x, y;
        const char* name;
    };
    const Case cases[] = {
        {{220, 40, 30}, 601, false, false, 0, 0.0, 0.0, "BT.601 studio range, planar"},
        {{30, 200, 90}, 709, true, false, 16, 0.5, 0.0, "BT.709 full range, padded rows"},
        {{30, 200, 40}, 601, false, true, 24, 0.0, 0.5, "BT.601 studio range, NV12 padded"},
        {{20, 230, 40}, 2020, false, true, 0, 0.5, 0.5, "BT.2020 studio range, NV12"},
    };
    auto sources = std::make_shared<PlaneClipFactory>();
    std::string windows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        sources->clips.push_back(std::make_shared<PlaneClip>(c.colour, c.matrix, c.full, c.nv12, c.padding));
        windows += (i ? "," : "") + streamBox(int(i) + 1, "video", c.x, c.y, R"(,"clips":["c)" + std::to_string(i) +
                                                                               R"(.mp4"])");
        // The fixture must tell the matrices apart: read as BT.709 studio range (what a
        // converter that ignores the clip's colour standard does), each colour lands well off.
        const StreamYuv e = streamEncode(c.colour, c.matrix, c.full);
        const double y = (e.y - 16) * 255.0 / 219.0, cb = (e.cb - 128) * 255.0 / 224.0,
                     cr = (e.cr - 128) * 255.0 / 224.0;
        const double off[3] = {y + 1.5748 * cr - c.colour.r, y - 0.187324 * cb - 0.468124 * cr - c.colour.g,
                               y + 1.8556 * cb - c.colour.b};
        EXPECT_GT(std::max({std::abs(off[0]), std::abs(off[1]), std::abs(off[2])}), 8.0)
            << c.name << ": the fixture does not tell";
    }
    // The GPU's colour pass, and the CPU's when it composes.
    for (const int32_t compositor : {LiveEngineWin::kCompositorGpu, LiveEngineWin::kCompositorCpu}) {
        const std::string on = compositor == LiveEngineWin::kCompositorGpu ? " (GPU)" : " (CPU)";
        sources->next = 0; // the same clips again
        start(sources, compositor);
        send(R"({"sceneId":"planes","windows":[)" + windows + "]}");
        frames(4);
        for (const Case& c : cases)
            expectNear(colourAt(c.x + 0.25, c.y + 0.25), c.colour, 4, c.name + on);
        int32_t definitions = 0;
        onCompose([&] { definitions = engine->yuvTargetDefinitions(); });
        if (compositor == LiveEngineWin::kCompositorGpu)
            EXPECT_EQ(definitions, 4) << "each window's texture keeps its storage while the clip keeps its size";
        else
            EXPECT_GT(engine->cpuFramesWhole.load(), 0) << "the CPU converted the planes";
        engine->StopLive();
    }
}

TEST_F(LiveStreamWindows, NetworkAndScreenWindowsShowTheirSourcesAndKeepThemByIdentity)
{
    start(factory);
    auto scene = [](const char* sceneId, const std::string& url, const std::string& title, double screenX) {
        return std::string(R"({"sceneId":")") + sceneId + R"(","windows":[)" +
               streamBox(1, "network", 0.0, 0.25, R"(,"path":")" + url + R"(","audioOn":true)") + "," +
               streamBox(2, "screen", screenX, 0.25, R"(,"scMode":1,"scWinTitle":")" + title + R"(")") + "]}";
    };
    send(scene("A", "rtsp://cam.example/one", "Editor", 0.5));
    frames();
    expectNear(colourAt(0.25, 0.5), {0, 0, 255}, 3, "the stream's picture");
    expectNear(colourAt(0.75, 0.5), {255, 0, 0}, 3, "the capture's picture");
    {
        const auto desk = factory->deskLog();
        EXPECT_NE(std::find(desk.begin(), desk.end(), "attach 1 network:1 stream=1 monitor=0"), desk.end())
            << "the stream's sound is on the desk under its window, named without its address";
    }

    // Another scene with the same stream and capture (the capture moved): both are kept.
    send(scene("B", "rtsp://cam.example/one", "Editor", 0.0));
    frames();
    {
        std::lock_guard lock(factory->mutex);
        ASSERT_EQ(factory->networks.size(), 1u);
        ASSERT_EQ(factory->screens.size(), 1u);
        EXPECT_EQ(factory->networks[0]->starts.load(), 1);
        EXPECT_EQ(factory->networks[0]->stops.load(), 0);
        EXPECT_EQ(factory->screens[0]->stops.load(), 0);
        EXPECT_EQ(factory->screens[0]->settings.windowTitle, "Editor");
        EXPECT_EQ(factory->screens[0]->settings.captureMode, 1);
    }

    // Another address and another capture setting: new sources, the old ones stopped.
    send(scene("C", "rtsp://cam.example/two", "Browser", 0.5));
    frames();
    {
        std::lock_guard lock(factory->mutex);
        ASSERT_EQ(factory->networks.size(), 2u);
        ASSERT_EQ(factory->screens.size(), 2u);
        EXPECT_EQ(factory->networks[0]->stops.load(), 1);
        EXPECT_EQ(factory->networks[1]->url, "rtsp://cam.example/two");
        EXPECT_EQ(factory->networks[1]->starts.load(), 1);
        EXPECT_EQ(factory->screens[0]->glReleases.load(), 1);
        EXPECT_EQ(factory->screens[0]->stops.load(), 1);
        EXPECT_EQ(factory->screens[1]->settings.windowTitle, "Browser");
    }

    // A capture that closed hides its window.
    {
        std::lock_guard lock(factory->mutex);
        factory->screens[1]->closed = true;
    }
    frames();
    const StreamRgb closed = colourAt(0.75, 0.5);
    EXPECT_LT(closed.r, 60) << "a closed capture draws nothing but the empty box";

    // The preview ends: everything still open is stopped.
    engine->StopLive();
    std::lock_guard lock(factory->mutex);
    EXPECT_EQ(factory->networks[1]->stops.load(), 1);
    EXPECT_EQ(factory->screens[1]->stops.load(), 1);
    EXPECT_EQ(factory->screens[1]->glReleases.load(), 1);
}

TEST_F(LiveStreamWindows, TheOutgoingScenesStreamAndCaptureStopWhenTheFadeEnds)
{
    start(factory);
    send(R"({"sceneId":"A","windows":[)" + streamBox(1, "network", 0.0, 0.0, R"(,"path":"rtmp://in.example/a")") +
         "," + streamBox(2, "screen", 0.5, 0.0, "") + "]}");
    frames();
    engine->ArmCover(4, 0, 400, "", LiveChromaKey{}, false);
    frames(); // the picture on air is kept for the fade
    send(R"({"sceneId":"B","windows":[)" + streamBox(3, "video", 0.0, 0.0, R"(,"clips":["b.mp4"])") + "]}");
    bool fading = false;
    onCompose([&] { fading = engine->outgoing.active; });
    ASSERT_TRUE(fading) << "a fade with a picture on air keeps the old scene";
    frames();
    {
        std::lock_guard lock(factory->mutex);
        EXPECT_EQ(factory->networks[0]->stops.load(), 0) << "the old scene plays on while it fades";
        EXPECT_EQ(factory->screens[0]->stops.load(), 0);
    }
    // The fade ends: the loop lets the old scene go in its next frame.
    onCompose([&] {
        engine->holdOn = false;
        engine->fadeCoverRunning = false;
    });
    frames();
    onCompose([&] { fading = engine->outgoing.active; });
    EXPECT_FALSE(fading);
    std::lock_guard lock(factory->mutex);
    EXPECT_EQ(factory->networks[0]->stops.load(), 1);
    EXPECT_EQ(factory->screens[0]->glReleases.load(), 1);
    EXPECT_EQ(factory->screens[0]->stops.load(), 1);
}

TEST_F(LiveStreamWindows, APoolCameraShowsOnlyWhileItsDeviceIsOpen)
{
    start(factory);
    // Camera 20 gives grey 200; the own camera (index 0) is not the pool's.
    send(R"({"sceneId":"A","windows":[{"win":1,"type":"camera","camId":20,"x":0,"y":0,"w":1,"h":1}]})");
    frames();
    expectNear(colourAt(0.5, 0.5), {200, 200, 200}, 3, "an open camera shows");
    {
        std::lock_guard lock(factory->cameraFigures->mutex);
        factory->cameraFigures->unopened = {20};
    }
    frames();
    const StreamRgb shut = colourAt(0.5, 0.5);
    EXPECT_LT(shut.r, 60) << "a camera the pool did not open is an empty box";
}

// Camera windows that name a camera by its id show that camera through the real camera
// pool: the test's cameras sit at the device's edge (node scan and device open) and their
// frames go through the same decode and conversion as a V4L2 camera's. The engine's own
// camera (id 0) is never the pool's, and a camera the scene no longer shows is closed.
TEST_F(LiveStreamWindows, ACameraWindowShowsTheCameraOfItsIdThroughThePool)
{
    using Kind = CameraFrameKind;
    std::vector<livetest::FakeCameraNode> nodes(3);
    const char* const colours[] = {"color=c=0xF0F0F0", "color=c=0xC83214", "color=c=0x3060C0"};
    for (int i = 0; i < 3; ++i) {
        nodes[size_t(i)].number = i;
        nodes[size_t(i)].formats = {{Kind::Yuy2, 64, 36, 30.0}};
        nodes[size_t(i)].source = colours[i];
    }
    auto cameras = std::make_shared<livetest::FakeCameraBackend>(nodes);
    factory->poolCameras = cameras;
    start(factory);
    const struct {
        int camId;
        StreamRgb colour;
    } rows[] = {{2, {0x30, 0x60, 0xC0}}, {1, {0xC8, 0x32, 0x14}}};
    for (const auto& row : rows) {
        SCOPED_TRACE("camera " + std::to_string(row.camId));
        send(R"({"sceneId":"cam)" + std::to_string(row.camId) + R"(","windows":[{"win":1,"type":"camera","camId":)" +
             std::to_string(row.camId) + R"(,"x":0,"y":0,"w":1,"h":1}]})");
        StreamRgb seen{};
        const auto until = std::chrono::steady_clock::now() + 10s;
        do {
            frames();
            seen = colourAt(0.5, 0.5);
        } while (std::abs(seen.r - row.colour.r) + std::abs(seen.g - row.colour.g) + std::abs(seen.b - row.colour.b) > 24 &&
                 std::chrono::steady_clock::now() < until);
        expectNear(seen, row.colour, 10, "the camera of the window's id fills it");
    }
    EXPECT_EQ(cameras->opensOf(0), 0) << "the own camera is not opened by the pool";
    EXPECT_EQ(cameras->opensOf(2), 1);
    EXPECT_EQ(cameras->opensOf(1), 1);
    for (const livetest::FakeCameraOpen& open : cameras->opens())
        EXPECT_TRUE(open.width == kStW && open.height == kStH) << "camera " << open.number << " opened at " << open.width
                                                               << "x" << open.height << ", not the program's size";
    engine->StopLive();
    engine.reset(); // the pool's worker and captures are gone with the engine
}

TEST_F(LiveStreamWindows, TheAgePassDelaysFasterWindowsToTheSlowestCamera)
{
    start(factory);
    {
        std::lock_guard lock(factory->cameraFigures->mutex);
        factory->cameraFigures->ageMs = {{2, 120}, {5, 400}};
        factory->cameraFigures->sinceLastMs = {{2, 10}, {5, 5000}};
    }
    send(R"({"sceneId":"A","windows":[)" + streamBox(1, "video", 0.0, 0.0, R"(,"clips":["a.mp4"])") + "," +
         streamBox(2, "camera", 0.5, 0.0, R"(,"camId":2)") + "," + streamBox(3, "guest", 0.0, 0.5, R"(,"path":"g")") +
         "," + streamBox(4, "camera", 0.5, 0.5, R"(,"camId":5)") + "]}");
    frames();
    const size_t before = factory->deskLog().size();
    shiftNs = 2500000000LL; // the next frame runs the two-second pass
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        const auto all = factory->deskLog();
        lines.assign(all.begin() + long(std::min(before, all.size())), all.end());
        if (std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("wdelay", 0) == 0; }) >= 4)
            break;
        std::this_thread::sleep_for(10ms);
    }
    auto said = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(said("wdelay 1 120")) << "a clip waits for the camera";
    EXPECT_TRUE(said("wdelay 2 0")) << "the slowest camera itself does not wait";
    EXPECT_TRUE(said("wdelay 3 0")) << "guests keep their own timing";
    EXPECT_TRUE(said("wdelay 4 120")) << "a stalled camera counts as age 0";
    std::lock_guard lock(factory->mutex);
    ASSERT_FALSE(factory->clips.empty());
    EXPECT_DOUBLE_EQ(factory->clips[0]->soundDelay.load(), 0.12);
}

// A guest window looks its guest up by the window's key every frame: a guest who joins
// after the scene shows and goes on the desk; one who leaves, and a new guest under the
// same key before their first picture, leave the box empty, never the last picture.
TEST_F(LiveStreamWindows, AGuestWindowFollowsWhoIsInTheCallUnderItsKey)
{
    start(factory);
    engine->videoCall().setTransportFactory([] { return nullptr; });
    send(R"({"sceneId":"A","windows":[)" + streamBox(3, "guest", 0.0, 0.0, R"(,"path":"ann")") + "]}");
    frames();
    const StreamRgb empty = colourAt(0.25, 0.25);
    EXPECT_LT(empty.r + empty.g + empty.b, 120) << "no guest yet: an empty box";
    auto show = [](LiveGuestSourceWin& guest, uint32_t argb) {
        const std::vector<uint8_t> rows = livetest::solidRgba(16, 9, argb);
        guest.pushPicture(rows.data(), 16, 9);
    };

    const size_t logged = factory->deskLog().size();
    std::shared_ptr<LiveGuestSourceWin> ann = engine->videoCall().addGuest("ann", "box-1");
    ASSERT_TRUE(ann);
    show(*ann, 0xFFC81E1Eu);
    frames();
    expectNear(colourAt(0.25, 0.25), {200, 30, 30}, 3, "the guest's picture in the box");
    const auto lines = factory->deskLog();
    EXPECT_TRUE(std::any_of(lines.begin() + long(logged), lines.end(),
                            [](const std::string& l) { return l.rfind("attach 3 guest:ann", 0) == 0; }))
        << "the guest who joined goes on the desk";

    engine->videoCall().removeGuest("ann");
    frames();
    expectNear(colourAt(0.25, 0.25), empty, 3, "the guest left: the box is empty again");
    std::shared_ptr<LiveGuestSourceWin> again = engine->videoCall().addGuest("ann", "box-1");
    ASSERT_NE(again, ann);
    frames();
    expectNear(colourAt(0.25, 0.25), empty, 3, "a new guest without a picture shows nothing of the last one");
    show(*again, 0xFF1EC81Eu);
    frames();
    expectNear(colourAt(0.25, 0.25), {30, 200, 30}, 3, "the new guest's picture");
}

// A guest whose link stalls (no picture for a while, the call reporting it "disconnected")
// keeps their last picture in the program until pictures come again; a link that is over
// ("failed", "closed") and a guest who left the call leave the box empty.
TEST_F(LiveStreamWindows, AStalledGuestKeepsTheLastPictureAndAGoneOneLeavesTheBox)
{
    start(factory);
    engine->videoCall().setTransportFactory([] { return nullptr; });
    send(R"({"sceneId":"A","windows":[)" + streamBox(3, "guest", 0.0, 0.0, R"(,"path":"ann")") + "]}");
    frames();
    const StreamRgb empty = colourAt(0.25, 0.25);
    auto show = [](LiveGuestSourceWin& guest, uint32_t argb) {
        const std::vector<uint8_t> rows = livetest::solidRgba(16, 9, argb);
        guest.pushPicture(rows.data(), 16, 9);
    };
    const struct {
        const char* state; // reported by the call; "" for a guest removed from it
        bool keeps;
    } rows[] = {{"disconnected", true}, {"failed", false}, {"closed", false}, {"", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(*row.state ? row.state : "removed from the call");
        std::shared_ptr<LiveGuestSourceWin> ann = engine->videoCall().addGuest("ann", "box-1");
        ASSERT_TRUE(ann);
        show(*ann, 0xFFC81E1Eu);
        frames();
        expectNear(colourAt(0.25, 0.25), {200, 30, 30}, 3, "the guest's picture in the box");

        // Nothing more arrives, for longer than a frame of the program.
        if (*row.state)
            engine->videoCall().onPeerState("ann", row.state);
        else
            engine->videoCall().removeGuest("ann");
        frames(10);
        if (row.keeps) {
            expectNear(colourAt(0.25, 0.25), {200, 30, 30}, 3, "a stalled guest keeps the last picture");
            show(*ann, 0xFF1EC81Eu);
            frames();
            expectNear(colourAt(0.25, 0.25), {30, 200, 30}, 3, "and shows the next one when it comes");
        } else {
            expectNear(colourAt(0.25, 0.25), empty, 3, "a guest that is gone leaves the box");
        }
        engine->videoCall().removeGuest("ann");
        frames();
    }
}

TEST_F(LiveStreamWindows, TheOwnCameraStandsInForThePoolsFiguresInTheAgePass)
{
    start(factory);
    engine->ownCamera.running = true;
    engine->ownCamera.captureDelayMs = 200;
    send(R"({"sceneId":"A","windows":[)" + streamBox(1, "video", 0.0, 0.0, R"(,"clips":["a.mp4"])") + "," +
         streamBox(2, "camera", 0.5, 0.0, "") + "]}");
    frames();
    const size_t before = factory->deskLog().size();
    shiftNs = 2500000000LL;
    const std::vector<uint8_t> rows = livetest::solidRgba(16, 9, 0xFF808080u);
    engine->ownCamera.store(rows.data(), 16, 9, livetest::steadyNowNs() + shiftNs.load());
    int32_t clipDelay = -1;
    for (int i = 0; i < 200 && clipDelay < 0; ++i) {
        const auto all = factory->deskLog();
        for (size_t k = std::min(before, all.size()); k < all.size(); ++k)
            if (all[k].rfind("wdelay 1 ", 0) == 0)
                clipDelay = std::atoi(all[k].c_str() + 9);
        std::this_thread::sleep_for(10ms);
    }
    // The device delay plus however long the picture waited for the compose thread.
    EXPECT_GE(clipDelay, 200);
    EXPECT_LE(clipDelay, 400);
}

TEST_F(LiveStreamWindows, TheAdvertisementBandSqueezesTheProgramUnlessItIsAnOverlay)
{
    // A 64 × 16 red band picture; the window (green) fills the lower half of the canvas.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "live_stream_ads";
    std::filesystem::create_directories(dir);
    const std::string band = (dir / "band.ppm").string();
    {
        std::ofstream out(band, std::ios::binary);
        out << "P6\n64 16\n255\n";
        for (int i = 0; i < 64 * 16; ++i)
            out.put(char(255)).put(char(0)).put(char(0));
    }
    struct Case {
        const char* name;
        const char* options;
        double bandY;       // inside the 40 px band
        double programY;    // green only when the program area is squeezed as it should
        double uncoveredY;  // black: no window there in the squeezed (or plain) layout
    };
    const Case cases[] = {
        {"band at the bottom", "", 170.0, 81.0, 60.0},
        {"overlay band", R"(,"overlay":true)", 170.0, 120.0, 81.0},
        {"band on top", R"(,"bannerTop":true)", 10.0, 170.0, 100.0},
    };
    start(factory);
    for (const Case& c : cases) {
        const bool top = std::string(c.options).find("bannerTop") != std::string::npos;
        const std::string item = std::string(R"({"path":")") + band + R"(","stretch":true)" + (top ? "" : c.options) + "}";
        send(std::string(R"({"sceneId":"ads","ads":{"bandH":40)") + (top ? c.options : "") + R"(,"items":[)" + item +
             R"(]},"windows":[{"win":1,"type":"video","x":0,"y":0.5,"w":1,"h":0.5,"clips":["a.mp4"]}]})");
        onCompose([&] {
            engine->adPreviewIndex.store(0);
            engine->adPreviewEndMs.store((livetest::steadyNowNs() + shiftNs.load()) / 1000000 + 60000);
        });
        bool shows = false;
        for (int i = 0; i < 200 && !shows; ++i) {
            frames(1);
            onCompose([&] { shows = engine->PickAdBand(kStW).shows; });
        }
        ASSERT_TRUE(shows) << c.name;
        frames(2);
        expectNear(colourAt(0.5, c.bandY / kStH), {255, 0, 0}, 3, std::string(c.name) + ": the band");
        expectNear(colourAt(0.5, c.programY / kStH), {0, 255, 0}, 3, std::string(c.name) + ": the program");
        expectNear(colourAt(0.5, c.uncoveredY / kStH), {0, 0, 0}, 3, std::string(c.name) + ": outside the window");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(LiveStreamWindows, AnLBandSqueezesAClipShownAtItsOwnSizeOnEveryFrame)
{
    // A 64 x 36 picture: a red left column 16 wide and a red bottom strip 8 high, see-through
    // elsewhere. With a left column of 80 and a band of 40 on the 320 x 180 canvas, the
    // program lies in x 80..320, y 0..140. The clip fills the canvas at its own size (blue
    // left half, green right half), so squeezed its halves meet at x 200, not at x 160.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "live_stream_lband";
    std::filesystem::create_directories(dir);
    const std::string band = (dir / "lband.png").string();
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x36,format=rgba", "-vf",
                                  "geq=r=255:g=0:b=0:a='if(lt(X,16)+gte(Y,28),255,0)'", "-frames:v", "1", band}));
    const std::string clip = (dir / "halves.mp4").string();
    ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", "color=c=0x0000FF:s=160x180:d=4:r=50", "-f", "lavfi", "-i",
                                  "color=c=0x00FF00:s=160x180:d=4:r=50", "-filter_complex", "hstack", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip}));
    factory->realClips = true;
    start(factory);
    send(std::string(R"({"sceneId":"lband","ads":{"bandH":40,"items":[{"path":")") + band +
         R"(","leftW":80,"stretch":true}]},"windows":[{"win":1,"type":"video","x":0,"y":0,"w":1,"h":1,"loop":true,"clips":[")" +
         clip + R"("]}]})");
    onCompose([&] {
        engine->adPreviewIndex.store(0);
        engine->adPreviewEndMs.store((livetest::steadyNowNs() + shiftNs.load()) / 1000000 + 60000);
    });
    bool shows = false;
    for (int i = 0; i < 200 && !shows; ++i) {
        frames(1);
        onCompose([&] { shows = engine->PickAdBand(kStW).shows; });
    }
    ASSERT_TRUE(shows);
    // A clip's new picture taken to its texture on the way must not undo the squeeze: each
    // frame here finds the picture the CPU keeps newer than the texture.
    for (int frame = 0; frame < 8; ++frame) {
        onCompose([&] {
            for (LiveComposedWindow& w : engine->sceneWindows)
                if (w.picture.cpu)
                    w.picture.cpu->textureStale = true;
        });
        // The pictures delivered next, the one drawn with that upload among them.
        for (int next = 0; next < 3; ++next) {
            const std::string at = " (frame " + std::to_string(frame) + "." + std::to_string(next) + ")";
            expectNear(colourAt(0.1, 0.3), {255, 0, 0}, 3, "the left column" + at);
            expectNear(colourAt(0.55, 0.3), {0, 0, 255}, 12, "the clip's left half, squeezed right" + at);
            expectNear(colourAt(0.8, 0.3), {0, 255, 0}, 12, "the clip's right half" + at);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(LiveStreamWindows, AFrameOverlayClipBringsItsPictureAndReadiness)
{
    start(factory);
    engine->SetFrame("no-picture-here.mp4", LiveChromaKey{});
    bool ready = false;
    int32_t width = 0;
    for (int i = 0; i < 200 && !ready; ++i) {
        frames(1);
        onCompose([&] {
            ready = engine->frameReady() && engine->frameClip() != nullptr;
            width = engine->frameWidth;
        });
    }
    EXPECT_TRUE(ready) << "a frame clip's first picture makes the frame ready";
    EXPECT_EQ(width, 64);
}

TEST_F(LiveStreamWindows, RealClipsOfTheStandardSourcesKeepTheirColourStandard)
{
    // Two flat clips made at test time, each tagged with the standard it was made in.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "live_stream_clips";
    std::filesystem::create_directories(dir);
    struct Case {
        StreamRgb colour;
        const char* colourText;
        const char* filter;
        const char* space;
        const char* range;
        const char* file;
        double x;
    };
    const Case cases[] = {
        {{220, 40, 30}, "0xDC281E", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "bt470bg", "tv",
         "studio601.mp4", 0.25},
        {{30, 200, 90}, "0x1EC85A", "scale=out_color_matrix=bt709:out_range=full,format=yuv420p", "bt709", "pc",
         "full709.mp4", 0.75},
    };
    std::string windows;
    for (const Case& c : cases) {
        const std::string path = (dir / c.file).string();
        ASSERT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", std::string("color=c=") + c.colourText + ":s=64x36:d=2:r=10",
                                      "-vf", c.filter, "-colorspace", c.space, "-color_range", c.range, "-c:v",
                                      "libx264", "-preset", "ultrafast", path}))
            << c.file;
        windows += std::string(windows.empty() ? "" : ",") + streamBox(c.x < 0.5 ? 1 : 2, "video", c.x - 0.25, 0.25,
                                                                   R"(,"loop":true,"clips":[")" + path + R"("])");
    }
    engine = std::make_unique<LiveEngineWin>(); // the standard sources
    LivePreviewConfig config;
    config.width = kStW;
    config.height = kStH;
    config.fps = 10;
    ASSERT_TRUE(engine->StartPreview(config)) << engine->previewError();
    send(R"({"sceneId":"clips","windows":[)" + windows + "]}");
    bool shown = false;
    for (int i = 0; i < 300 && !shown; ++i) {
        frames(1);
        onCompose([&] {
            shown = std::all_of(engine->sceneWindows.begin(), engine->sceneWindows.end(),
                                [](const LiveComposedWindow& w) { return w.picture.width == 64; });
        });
    }
    ASSERT_TRUE(shown) << "both clips bring pictures";
    frames(2);
    for (const Case& c : cases)
        expectNear(colourAt(c.x, 0.5), c.colour, 6, c.file);
    std::filesystem::remove_all(dir);
}

TEST_F(LiveStreamWindows, ACaptureCardWindowShowsItsInputAndHidesWithoutOne)
{
    // One fake card with a PAL input; its frames are one light grey (luma 180, no colour).
    livetest::FakeCardSpec spec;
    spec.attributes->persistentId = 0x21;
    spec.inputModes = {livetest::fakeCardMode(0x70616c20, "PAL", 720, 576)};
    auto cards = std::make_shared<livetest::FakeCaptureCards>(std::vector<livetest::FakeCardSpec>{spec});
    LiveDeckLinkConfig config;
    config.deviceKey = "p21";
    auto input = std::make_shared<LiveDeckLinkSourceWin>(config, cards);
    std::vector<uint8_t> uyvy(size_t(8) * 4 * 4);
    for (size_t i = 0; i < uyvy.size(); i += 4) {
        uyvy[i] = uyvy[i + 2] = 128;
        uyvy[i + 1] = uyvy[i + 3] = 180;
    }
    CaptureCardVideoFrame frame;
    frame.bytes = uyvy.data();
    frame.rowBytes = 32;
    frame.width = 16;
    frame.height = 4;
    frame.pixelFormat = kCardFormat8BitYUV;

    start(factory);
    send(R"({"sceneId":"card","windows":[{"win":1,"type":"decklink","dlDevice":"","x":0,"y":0,"w":1,"h":1}]})");
    onCompose([&] { engine->sceneWindows[0].run.deckLink = input; });
    StreamRgb seen{};
    for (int i = 0; i < 300 && seen.r < 150; ++i) {
        cards->device(0)->fakeInput()->deliver(&frame, nullptr);
        frames(1);
        seen = colourAt(0.5, 0.5);
    }
    const int luma = int(std::lround((180 - 16) * 255.0 / 219.0));
    expectNear(seen, {luma, luma, luma}, 4, "the input's picture fills the window");

    onCompose([&] { engine->sceneWindows[0].run.deckLink.reset(); });
    frames(2);
    int32_t width = -1;
    onCompose([&] { width = engine->sceneWindows[0].picture.width; });
    EXPECT_EQ(width, 0) << "a window whose input is gone is not drawn";
    EXPECT_LT(colourAt(0.5, 0.5).r, 60);
}

TEST_F(LiveStreamWindows, TheOwnCamerasPicturesShowWhileItRuns)
{
    start(factory);
    // No scene yet: the running own camera fills the canvas (a 16:9 picture, bottom-up rows
    // whose first rows are blue: drawn upright, the top is red).
    std::vector<uint8_t> rows = livetest::solidRgba(64, 36, 0xFF0000FFu);
    const std::vector<uint8_t> red = livetest::solidRgba(64, 18, 0xFFFF0000u);
    std::copy(red.begin(), red.end(), rows.begin() + long(rows.size() / 2));
    engine->ownCamera.bottomUp = true;
    engine->ownCamera.running = true;
    engine->ownCamera.store(rows.data(), 64, 36, livetest::steadyNowNs());
    frames();
    expectNear(colourAt(0.5, 0.2), {255, 0, 0}, 3, "upright without a scene: top");
    expectNear(colourAt(0.5, 0.8), {0, 0, 255}, 3, "upright without a scene: bottom");
    int32_t age = engine->ownCamera.pictureAgeMs.load();
    EXPECT_GE(age, 0) << "taking a picture publishes its age";

    // A camera window asking for the current camera (-1) shows it while it runs.
    send(R"({"sceneId":"cam","windows":[{"win":1,"type":"camera","x":0,"y":0,"w":1,"h":1}]})");
    frames();
    expectNear(colourAt(0.5, 0.2), {255, 0, 0}, 3, "in a window");
    engine->ownCamera.running = false;
    engine->ownCamera.clear();
    frames();
    EXPECT_LT(colourAt(0.5, 0.2).r, 60) << "a stopped own camera is an empty box";
}

TEST_F(LiveStreamWindows, APageAfterAClipOfPlanesIsNotReadAsPlanes)
{
    // The same picture record serves every window in turn: what the clip lent must not
    // stick to the page's (white, RGBA) picture.
    auto sources = std::make_shared<PlaneClipFactory>();
    sources->clips.push_back(std::make_shared<PlaneClip>(StreamRgb{220, 40, 30}, 601, false, false, 0));
    start(sources);
    send(R"({"sceneId":"mix","windows":[)" + streamBox(1, "video", 0.0, 0.25, R"(,"clips":["a.mp4"])") + "," +
         streamBox(2, "browser", 0.5, 0.25, R"(,"browserUrl":"https://example.org/")") + "]}");
    frames(4);
    expectNear(colourAt(0.25, 0.5), {220, 40, 30}, 4, "the clip");
    expectNear(colourAt(0.75, 0.5), {255, 255, 255}, 3, "the page");
}

} // namespace

