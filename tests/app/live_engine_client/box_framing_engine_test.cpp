// The chroma key with the real program engine: a box holding a solid green clip over a
// red background picture; a pick at the box's centre reads green from the engine's
// composed frame, switches the key on, and the composed frame then shows the red
// picture in that box.
#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/live_studio_state.h"
#include "app/screens/live_studio/sources/box_chroma.h"
#include "app/screens/live_studio/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

class BoxChromaOnTheEngine : public ::testing::Test {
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

struct KeyPx {
    int r = 0, g = 0, b = 0;
};

} // namespace

TEST_F(BoxChromaOnTheEngine, APickedGreenIsKeyedAndTheBackgroundPictureShows)
{
    const QString clip = home.path("green.mkv");
    // Lossless RGB, so the composed green is the clip's own.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=0x00FF00:s=320x180:d=20:r=25", "-c:v", "ffv1",
                                     "-pix_fmt", "bgr0", clip}));
    const QString red = home.path("red.png");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180", "-frames:v", "1", red}));

    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Keyed"));
    SceneRect whole;
    whole.w = 1;
    whole.h = 1;
    studio.customRects = std::vector<SceneRect>{whole};
    LiveSource video(LiveSourceType::video, clip);
    video.bgPath = red;
    studio.windows = {video};
    book.landscape = LiveScenes({studio}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Keyed"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();

    int w = 0, h = 0;
    QByteArray frame;
    const auto centre = [&] {
        const auto* p = reinterpret_cast<const unsigned char*>(frame.constData()) + 8
                        + (std::size_t(h / 2) * w + std::size_t(w / 2)) * 4;
        return KeyPx{p[0], p[1], p[2]};
    };
    const auto showing = [&](auto wanted) {
        return waitUntil(
            [&] {
                const std::optional<QByteArray> grabbed = run(LiveStreamService::grabPreview());
                if (!grabbed || grabbed->size() < 8)
                    return false;
                frame = *grabbed;
                const auto* b = reinterpret_cast<const unsigned char*>(frame.constData());
                w = int(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
                h = int(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
                return w > 0 && h > 0 && frame.size() >= 8 + qsizetype(w) * h * 4 && wanted(centre());
            },
            30000);
    };
    ASSERT_TRUE(showing([](KeyPx p) { return p.g > 200 && p.r < 60 && p.b < 60; }))
        << "centre " << centre().r << "," << centre().g << "," << centre().b;

    LiveStudioState& s = screen->state();
    s.selWindow = 0;
    BoxChroma& chroma = *BoxChroma::of(screen.get());
    chroma.setPicking(true);
    run(chroma.pickChromaColorAt(QPointF(320, 180), 640, 360));
    EXPECT_FALSE(chroma.picking());
    const LiveSource& keyed = *s.scenes().scenes[0].windows[0];
    // The engine's colour conversion of the clip may round full green down by one step.
    const std::int64_t picked = keyed.chromaColor();
    EXPECT_EQ(picked >> 24 & 0xFF, 0xFF);
    EXPECT_LE(picked >> 16 & 0xFF, 2);
    EXPECT_GE(picked >> 8 & 0xFF, 253);
    EXPECT_LE(picked & 0xFF, 2) << std::hex << picked;
    EXPECT_TRUE(keyed.chromaOn());
    EXPECT_TRUE(showing([](KeyPx p) { return p.r > 200 && p.g < 60 && p.b < 60; }))
        << "centre " << centre().r << "," << centre().g << "," << centre().b;
}
