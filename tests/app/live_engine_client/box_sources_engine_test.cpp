// Box sources with the real program engine, started by the studio: this machine has no
// capture node, so the camera list comes back empty, once per load, and a load asked
// while one runs starts no second engine poll; a phone photo stored sideways with an
// orientation tag is drawn upright in the engine's composed frame.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/live_studio_state.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/ffmpeg_tool.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

class BoxSourcesOnTheEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        LiveStreamService::forgetLayers();
    }
    void TearDown() override
    {
        screen.reset();
        run(LiveStreamService::stopLive());
        embedding.shutdown();
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

TEST_F(BoxSourcesOnTheEngine, TheListOfAMachineWithoutCamerasIsEmptyAndLoadsOneAtATime)
{
    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    studio.windows[0] = LiveSource(LiveSourceType::camera);
    book.landscape = LiveScenes({studio}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Cameras"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    EXPECT_TRUE(screen->state().cameraOn) << "a camera box asks for the camera";

    PcCameras& cameras = *PcCameras::of(screen.get());
    auto first = cameras.loadPcCameras();
    ASSERT_TRUE(cameras.loading());
    auto second = cameras.loadPcCameras();
    EXPECT_TRUE(second.isReady()) << "no second poll while one runs";
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }, 30000));
    EXPECT_TRUE(cameras.cameras().empty());
    EXPECT_FALSE(cameras.loading());
}

TEST_F(BoxSourcesOnTheEngine, APictureTaggedSidewaysIsComposedUpright)
{
    // Stored 400 × 300, red left and blue right, tagged "turn 90° clockwise": upright it
    // is 300 × 400, red on top, blue below.
    const QString plain = home.path("plain.jpg");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=400x300", "-frames:v", "1", "-vf",
                                     "drawbox=x=200:y=0:w=200:h=300:color=blue:t=fill", plain}));
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray jpeg = in.readAll();
    static const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A,
                                         0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00,
                                         0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    const QString turned = home.path("turned.jpg");
    QFile out(turned);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size());
    out.close();

    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Photo"));
    SceneRect whole;
    whole.w = 1;
    whole.h = 1;
    studio.customRects = std::vector<SceneRect>{whole};
    LiveSource photo(LiveSourceType::image, turned);
    photo.srcFit = 1;   // the whole picture, with bars where the shapes differ
    studio.windows = {photo};
    book.landscape = LiveScenes({studio}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Photo"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();

    struct Px {
        int r = 0, g = 0, b = 0;
    };
    int w = 0, h = 0;
    QByteArray frame;
    const auto at = [&](double fx, double fy) {
        const int x = int(fx * (w - 1)), y = int(fy * (h - 1));
        const auto* p = reinterpret_cast<const unsigned char*>(frame.constData()) + 8 + (std::size_t(y) * w + x) * 4;
        return Px{p[0], p[1], p[2]};
    };
    const auto red = [](Px p) { return p.r > 180 && p.b < 80; };
    const auto blue = [](Px p) { return p.b > 180 && p.r < 80; };
    const bool upright = waitUntil(
        [&] {
            const std::optional<QByteArray> grabbed = run(LiveStreamService::grabPreview());
            if (!grabbed || grabbed->size() < 8)
                return false;
            frame = *grabbed;
            const auto* b = reinterpret_cast<const unsigned char*>(frame.constData());
            w = int(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
            h = int(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
            return w > 0 && h > 0 && frame.size() >= 8 + qsizetype(w) * h * 4 && red(at(0.5, 0.2)) && blue(at(0.5, 0.8));
        },
        30000);
    ASSERT_TRUE(upright) << "top " << at(0.5, 0.2).r << "," << at(0.5, 0.2).b << " bottom " << at(0.5, 0.8).r << ","
                         << at(0.5, 0.8).b;
    const Px bar = at(0.05, 0.5);
    EXPECT_LT(bar.r + bar.g + bar.b, 90) << "a tall picture leaves bars at the sides";
}

// A playlist of two short clips, not looping, whose end goes to the next scene: on air,
// the status poll finds its end on the engine and the program switches once.
TEST_F(BoxSourcesOnTheEngine, APlaylistPlaysOutAndItsEndSwitchesTheProgramOnce)
{
    QStringList clips;
    for (const char* name : {"one.mp4", "two.mp4"}) {
        const QString path = home.path(name);
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v", "libx264",
                                         "-preset", "ultrafast", "-pix_fmt", "yuv420p", path}));
        clips << path;
    }
    SceneBook book;
    LiveScene news(QStringLiteral("a"), QStringLiteral("News"));
    LiveSource playlist(LiveSourceType::video);
    playlist.addClips(clips);
    playlist.loop = false;
    playlist.setAutoNextScene(true);
    news.windows[0] = playlist;
    book.landscape = LiveScenes({news, LiveScene(QStringLiteral("b"), QStringLiteral("After"))}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Playout"), book.encode()));
    int switches = 0;
    StudioHooks hooks;
    hooks.sceneSelected = [&switches] { ++switches; };
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    switches = 0;
    // Output runs: the flag the output controls set.
    screen->state().onAir = true;
    ASSERT_TRUE(waitUntil([&] { return screen->state().scenes().active == 1; }, 30000))
        << "the program stayed on scene " << screen->state().scenes().active;
    EXPECT_EQ(switches, 1);
}
