// The chroma key with the real program engine: a box holding a solid green clip over a
// red background picture; a pick at the box's centre reads green from the engine's
// composed frame, switches the key on, and the composed frame then shows the red
// picture in that box.
#include <gtest/gtest.h>

#include "app/screens/live_studio/sources/box_chroma.h"
#include "composed_frame.h"
#include "studio_on_the_engine.h"
#include "support/ffmpeg_tool.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

class BoxChromaOnTheEngine : public enginefixtures::StudioOnTheEngine {};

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
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Keyed"), book));

    using KeyPx = enginefixtures::ComposedFrame::Pixel;
    enginefixtures::ComposedFrame frame;
    const auto showing = [&](auto wanted) {
        return waitUntil([&] { return frame.grab() && wanted(frame.centre()); }, 30000);
    };
    ASSERT_TRUE(showing([](KeyPx p) { return p.g > 200 && p.r < 60 && p.b < 60; }))
        << "centre " << frame.centre().r << "," << frame.centre().g << "," << frame.centre().b;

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
        << "centre " << frame.centre().r << "," << frame.centre().g << "," << frame.centre().b;
}
