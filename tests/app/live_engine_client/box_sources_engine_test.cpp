// Box sources with the real program engine, started by the studio: this machine has no
// capture node, so the camera list comes back empty, once per load, and a load asked
// while one runs starts no second engine poll; a phone photo stored sideways with an
// orientation tag is drawn upright in the engine's composed frame.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include "app/screens/live_studio/sources/pc_cameras.h"
#include "composed_frame.h"
#include "studio_on_the_engine.h"
#include "support/ffmpeg_tool.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

class BoxSourcesOnTheEngine : public enginefixtures::StudioOnTheEngine {};

} // namespace

TEST_F(BoxSourcesOnTheEngine, TheListOfAMachineWithoutCamerasIsEmptyAndLoadsOneAtATime)
{
    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    studio.windows[0] = LiveSource(LiveSourceType::camera);
    book.landscape = LiveScenes({studio}, 0);
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Cameras"), book));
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
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Photo"), book));

    using Px = enginefixtures::ComposedFrame::Pixel;
    enginefixtures::ComposedFrame frame;
    const auto at = [&](double fx, double fy) { return frame.at(int(fx * (frame.w - 1)), int(fy * (frame.h - 1))); };
    const auto red = [](Px p) { return p.r > 180 && p.b < 80; };
    const auto blue = [](Px p) { return p.b > 180 && p.r < 80; };
    const bool upright =
        waitUntil([&] { return frame.grab() && red(at(0.5, 0.2)) && blue(at(0.5, 0.8)); }, 30000);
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
    int switches = 0;
    StudioHooks hooks;
    hooks.sceneSelected = [&switches] { ++switches; };
    ASSERT_NO_FATAL_FAILURE(openStudio(QStringLiteral("Playout"), book, std::move(hooks)));
    switches = 0;
    // Output runs: the flag the output controls set.
    screen->state().onAir = true;
    ASSERT_TRUE(waitUntil([&] { return screen->state().scenes().active == 1; }, 30000))
        << "the program stayed on scene " << screen->state().scenes().active;
    EXPECT_EQ(switches, 1);
}
