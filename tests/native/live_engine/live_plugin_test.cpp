// The live plug-ins: registration on both channels, the preview texture and guest textures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <set>

#include "engine/method_channel.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "live/guests/live_guest_share_win.h"
#include "live/guests/live_guest_source_win.h"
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
        ++marks[id];
        return true;
    }
    void unregisterTexture(int64_t id, std::function<void()> callback) override
    {
        removed.insert(id);
        textures.erase(id);
        if (callback)
            callback();
    }
    // What the view would copy now (null when the texture offers nothing).
    std::vector<uint8_t> copy(int64_t id)
    {
        auto& cb = std::get<engine::PixelBufferTexture>(*textures.at(id)).callback();
        const engine::PixelBuffer* buf = cb(0, 0);
        if (!buf)
            return {};
        std::vector<uint8_t> out(buf->buffer, buf->buffer + buf->width * buf->height * 4);
        if (buf->releaseCallback)
            buf->releaseCallback();
        return out;
    }
    int64_t next = 1;
    std::map<int64_t, engine::TextureVariant*> textures;
    std::map<int64_t, int> marks;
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

TEST(LivePlugin, OnlyAPictureOfTheTexturesSizeIsCopiedButEveryFrameIsMarked)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    const int64_t id = plugin.setPreviewSize(1280, 720);
    EXPECT_TRUE(textures.copy(id).empty()); // no picture yet: nothing offered, nothing held

    const auto big = livetest::solidRgba(1920, 1080, 0xFFFF0000u);
    plugin.onEngineFrame(big.data(), 1920, 1080);
    EXPECT_EQ(textures.marks[id], 1);
    EXPECT_TRUE(textures.copy(id).empty());

    // A smaller one would be sheared into the wider rows: not copied either.
    const auto small = livetest::solidRgba(640, 360, 0xFFFF0000u);
    plugin.onEngineFrame(small.data(), 640, 360);
    EXPECT_EQ(textures.marks[id], 2);
    EXPECT_TRUE(textures.copy(id).empty());

    const auto fit = livetest::solidRgba(1280, 720, 0xFF00FF00u);
    plugin.onEngineFrame(fit.data(), 1280, 720);
    EXPECT_EQ(textures.marks[id], 3);
    const auto shown = textures.copy(id);
    ASSERT_EQ(shown.size(), fit.size());
    EXPECT_EQ(shown[1], 0xFF);
    // The copy released the picture: a new frame is taken at once.
    plugin.onEngineFrame(fit.data(), 1280, 720);
    EXPECT_EQ(textures.marks[id], 4);
}

TEST(LivePlugin, APictureBeingCopiedIsNotOverwrittenUntilTheViewReleasesIt)
{
    RecordingTextures textures;
    LiveStreamPlugin plugin(nullptr, &textures, false);
    const int64_t id = plugin.setPreviewSize(64, 32);
    const auto green = livetest::solidRgba(64, 32, 0xFF00FF00u);
    const auto red = livetest::solidRgba(64, 32, 0xFFFF0000u);
    plugin.onEngineFrame(green.data(), 64, 32);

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
