// The live plug-ins: registration on both channels, the preview texture and guest textures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <mutex>
#include <set>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

#include "engine/method_channel.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "live/guests/live_guest_share_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live/plugin/live_monitor_scaler.h"
#include "live/plugin/live_stream_plugin.h"
#include "live_fakes.h"

using namespace tarnwicklive;

namespace {

// Hands out increasing ids and records marks and removals.
class RecordingTextures final : public engine::TextureRegistrar {
public:
    int64_t registerTexture(engine::TextureVariant* texture) override
    {
        textures[next] = texture;
        return next++;
    }
    bool markTextureFrameAvailable(int64_t id) override
    {
        std::lock_guard lock(markLock);
        ++marks[id];
        return true;
    }
    // The marks so far; the monitor's pictures are marked from a thread of their own.
    int marked(int64_t id)
    {
        std::lock_guard lock(markLock);
        return marks[id];
    }
    // Waits up to 3 s (`tries` times 10 ms) for the `n`th mark.
    bool waitForMarks(int64_t id, int n, int tries = 300)
    {
        for (int i = 0; i < tries && marked(id) < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return marked(id) >= n;
    }
    void unregisterTexture(int64_t id, std::function<void()> callback) override
    {
        removed.insert(id);
        textures.erase(id);
        if (callback)
            callback();
    }
    // What the view would copy now (null when the texture offers nothing).
    std::vector<uint8_t> copy(int64_t id, size_t width = 0, size_t height = 0, size_t* gotWidth = nullptr)
    {
        auto& cb = std::get<engine::PixelBufferTexture>(*textures.at(id)).callback();
        const engine::PixelBuffer* buf = cb(width, height);
        if (!buf)
            return {};
        if (gotWidth)
            *gotWidth = buf->width;
        std::vector<uint8_t> out(buf->buffer, buf->buffer + buf->width * buf->height * 4);
        if (buf->releaseCallback)
            buf->releaseCallback();
        return out;
    }
    int64_t next = 1;
    std::map<int64_t, engine::TextureVariant*> textures;
    std::mutex markLock;
    std::map<int64_t, int> marks; // markLock
    std::set<int64_t> removed;
};

TEST(LivePlugin, BothChannelsAnswerThroughTheRunnersRegistration)
{
    engine_qt::Embedding embedding;
    const auto plugins =
        LiveStreamPlugin::registerChannels(embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    ASSERT_TRUE(plugins.program && plugins.preview);
    EXPECT_FALSE(plugins.program->engine().preview);
    EXPECT_TRUE(plugins.preview->engine().preview);
    // One camera share and one guest share between them; the guests are the program's.
    EXPECT_EQ(plugins.program->engine().camShare, plugins.preview->engine().camShareProgram);
    ASSERT_EQ(plugins.program->engine().guestShare, plugins.preview->engine().guestSharePreview);
    EXPECT_EQ(plugins.preview->engine().guestSharePreview->call, &plugins.program->engine().videoCall());
    for (const char* name : {tarnwick::kLiveStreamChannel, tarnwick::kLiveStreamPreviewChannel}) {
        bool success = false;
        bool isText = false;
        engine::MethodChannel channel(embedding.messenger(), name);
        channel.invokeMethod("status", {},
                             std::make_unique<engine::MethodResultFunctions>(
                                 [&](const engine::EncodableValue& v) {
                                     success = true;
                                     isText = v.is<std::string>();
                                 },
                                 nullptr, nullptr));
        QElapsedTimer t;
        t.start();
        QTimer wake; // the loop below sleeps until an event or this tick
        wake.start(10);
        while (!success && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        EXPECT_TRUE(success) << name;
        EXPECT_TRUE(isText) << name;
    }
    embedding.shutdown();
}

TEST(LivePlugin, PreviewTextureKeepsItsIdForTheSameSizeAndIsReplacedForAnother)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    const int64_t first = plugin.setPreviewSize(320, 180);
    EXPECT_GE(first, 0);
    EXPECT_EQ(plugin.setPreviewSize(320, 180), first);
    EXPECT_TRUE(textures.removed.empty());
    const int64_t second = plugin.setPreviewSize(160, 90);
    EXPECT_NE(second, first);
    EXPECT_EQ(textures.removed, std::set<int64_t>{first});
}

TEST(LivePlugin, OnlyAPictureOfTheTexturesSizeReachesTheMonitorScaledToTheSizeItShows)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    const int64_t id = plugin.setPreviewSize(1280, 720);
    EXPECT_TRUE(textures.copy(id).empty()); // no picture yet: nothing offered, nothing held

    // Another size would be sheared into the rows or cut: neither copied nor marked.
    const auto big = livetest::solidRgba(1920, 1080, 0xFFFF0000u);
    plugin.onEngineFrame(big.data(), 1920, 1080);
    const auto small = livetest::solidRgba(640, 360, 0xFFFF0000u);
    plugin.onEngineFrame(small.data(), 640, 360);
    EXPECT_TRUE(textures.copy(id).empty());

    const auto fit = livetest::solidRgba(1280, 720, 0xFF00FF00u);
    plugin.onEngineFrame(fit.data(), 1280, 720);
    ASSERT_TRUE(textures.waitForMarks(id, 1));
    EXPECT_EQ(textures.marked(id), 1);
    const auto whole = textures.copy(id); // asked at no size: the whole picture
    ASSERT_EQ(whole.size(), fit.size());
    EXPECT_EQ(whole[1], 0xFF);

    // A view of 640 x 400 asked: the next picture comes fitted into it, the shape kept.
    textures.copy(id, 640, 400);
    plugin.onEngineFrame(fit.data(), 1280, 720);
    ASSERT_TRUE(textures.waitForMarks(id, 2));
    size_t width = 0;
    const auto shown = textures.copy(id, 640, 400, &width);
    EXPECT_EQ(width, 640u);
    ASSERT_EQ(shown.size(), size_t(640 * 360 * 4));
    EXPECT_EQ(shown[0], 0x00);
    EXPECT_EQ(shown[1], 0xFF);
    EXPECT_EQ(shown[3], 0xFF);
}

// A white left half on black: the column where a row turns from light to dark, and how
// many pixels of that row lie between the two (0 for a hard edge).
struct MonitorEdge {
    int column = -1;
    int blurred = 0;
};
MonitorEdge monitorEdgeOf(const std::vector<uint8_t>& rgba, size_t width, size_t row)
{
    MonitorEdge edge;
    for (size_t x = 0; x < width; ++x) {
        const uint8_t v = rgba[(row * width + x) * 4];
        if (v > 20 && v < 235)
            ++edge.blurred;
        if (edge.column < 0 && v < 128)
            edge.column = int(x);
    }
    return edge;
}

TEST(LivePlugin, TwoViewsOfOneTextureGetThePictureAtTheLargerViewsSize)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    const int64_t id = plugin.setPreviewSize(1280, 720);
    std::vector<uint8_t> halves = livetest::solidRgba(1280, 720, 0xFF000000u);
    for (size_t y = 0; y < 720; ++y)
        std::fill_n(&halves[y * 1280 * 4], 640 * 4, uint8_t(0xFF));
    int marks = 0;
    // A picture offered until the scaler takes it (it refuses one while the last is scaled).
    auto offer = [&] {
        ++marks;
        for (int i = 0; i < 300 && textures.marked(id) < marks; ++i) {
            plugin.onEngineFrame(halves.data(), 1280, 720);
            textures.waitForMarks(id, marks, 10);
        }
        const bool taken = textures.marked(id) >= marks;
        marks = textures.marked(id);
        return taken;
    };
    // One picture, then what the two views read of it (the small one painting last).
    auto showBoth = [&](bool large) {
        ASSERT_TRUE(offer());
        if (large)
            textures.copy(id, 640, 400);
        textures.copy(id, 200, 120);
    };
    showBoth(true);
    showBoth(true);
    size_t width = 0;
    const std::vector<uint8_t> shown = textures.copy(id, 640, 400, &width);
    ASSERT_EQ(width, 640u) << "the large monitor blows up the small monitor's picture";
    ASSERT_EQ(shown.size(), size_t(640 * 360 * 4));
    const MonitorEdge edge = monitorEdgeOf(shown, 640, 180);
    EXPECT_NEAR(edge.column, 320, 1);
    EXPECT_LE(edge.blurred, 2) << "the edge is drawn at the size the large monitor shows";

    // The large view gone: after a while the pictures come at the small view's size.
    for (int i = 0; i < LiveMonitorScaler::kShrinkAfter + 2; ++i)
        showBoth(false);
    ASSERT_TRUE(offer());
    textures.copy(id, 200, 120, &width);
    EXPECT_EQ(width, 200u) << "no larger picture than any view shows";
}

TEST(LivePlugin, TheMonitorsScalingRunsBehindTheOutputAndSkipsPicturesWhileBusy)
{
    // The compose thread offers the picture; the scaler's thread holds it in `ready` here,
    // as a busy machine would hold it in the scaling.
    std::mutex hold;
    hold.lock();
    std::atomic<int> readies{0};
    std::atomic<int> niceShown{-100};
    LiveMonitorScaler scaler([&] {
        errno = 0;
        niceShown = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        ++readies;
        std::lock_guard wait(hold);
    });
    const auto picture = livetest::solidRgba(64, 36, 0xFF0000FFu);
    EXPECT_TRUE(scaler.offer(picture.data(), 64, 36));
    for (int i = 0; i < 300 && readies.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(readies.load(), 1);
    EXPECT_FALSE(scaler.offer(picture.data(), 64, 36)) << "the monitor is behind: the picture is left to the output";
    const int niceOutput = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    EXPECT_GT(niceShown.load(), niceOutput) << "the monitor's thread yields to the output's";
    hold.unlock();
    for (int i = 0; i < 300 && !scaler.offer(picture.data(), 64, 36); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 300 && readies.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readies.load(), 2);
}

TEST(LivePlugin, APictureBeingCopiedIsNotOverwrittenUntilTheViewReleasesIt)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    const int64_t id = plugin.setPreviewSize(64, 32);
    const auto green = livetest::solidRgba(64, 32, 0xFF00FF00u);
    const auto red = livetest::solidRgba(64, 32, 0xFFFF0000u);
    plugin.onEngineFrame(green.data(), 64, 32);
    ASSERT_TRUE(textures.waitForMarks(id, 1));

    auto& callback = std::get<engine::PixelBufferTexture>(*textures.textures.at(id)).callback();
    const engine::PixelBuffer* held = callback(0, 0);
    ASSERT_TRUE(held && held->releaseCallback);
    std::atomic<bool> delivered{false};
    std::thread compose([&] {
        plugin.onEngineFrame(red.data(), 64, 32);
        delivered = true;
    });
    // While the view copies, the compose thread's next picture waits.
    for (int i = 0; i < 20 && !delivered.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::vector<uint8_t> seen(held->buffer, held->buffer + held->width * held->height * 4);
    EXPECT_FALSE(delivered.load());
    held->releaseCallback();
    compose.join();
    EXPECT_EQ(seen, green);
    ASSERT_TRUE(textures.waitForMarks(id, 2));
    EXPECT_EQ(textures.copy(id), red);
}

TEST(LivePlugin, AGuestRegisteredTwiceHasOneIdAndANewOneAfterRemoval)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    auto guest = std::make_shared<LiveGuestSourceWin>("g1");
    const int64_t id = plugin.registerGuestTexture("g1", guest);
    EXPECT_EQ(plugin.registerGuestTexture("g1", std::make_shared<LiveGuestSourceWin>("g1")), id);
    EXPECT_TRUE(textures.copy(id).empty());

    // A guest with a new picture is marked even without a preview texture.
    const auto px = livetest::solidRgba(4, 2, 0xFF0000FFu);
    guest->pushPicture(px.data(), 4, 2);
    plugin.onEngineFrame(px.data(), 4, 2);
    EXPECT_EQ(textures.marks[id], 1);
    EXPECT_EQ(textures.copy(id), px);
    EXPECT_EQ(textures.copy(id), px); // keeps its last picture

    plugin.unregisterGuestTexture("g1");
    EXPECT_TRUE(textures.removed.count(id));
    EXPECT_NE(plugin.registerGuestTexture("g1", guest), id);
}

} // namespace
