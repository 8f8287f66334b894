// Every layer of a 1280 x 720 program at once, shown through the program plug-in's texture
// in a texture view on a virtual X server (the live_layers_x11 entry; skipped elsewhere),
// with screenshots of all layers on and of a colour wipe half-way.
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../core_video/clip_maker.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "live/plugin/live_stream_plugin.h"
#include "support/event_wait.h"
#include "support/root_shot.h"
#include "support/test_paths.h"

using namespace tarnwicklive;
namespace fs = std::filesystem;

namespace {

// Puts a whole program together in one engine and checks a few pixels of what reaches a texture
// view, which covers the path from generated pictures through the compose loop and the plug-in's
// texture to a window. It runs only where the environment variable is exactly 1 and a DISPLAY is
// set, since it opens a real window. The pictures come first, then the engine's layers, then the
// window; the checks wait for frames, because decoding and drawing go on beside the test.
bool layersScreenOnX()
{
    const char* on = std::getenv("TARNWICK_X11_TESTS");
    return on && std::string(on) == "1" && std::getenv("DISPLAY");
}

// Lets ffmpeg draw a single frame from a lavfi source description, so no picture files have to be
// kept with the tests. The path is returned even when ffmpeg fails; the failed expectation then
// names the picture.
std::string layersPicture(const fs::path& dir, const std::string& name, const std::string& source)
{
    const std::string path = (dir / name).string();
    EXPECT_TRUE(cliptest::ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", path})) << name;
    return path;
}

TEST(LiveLayersOnScreen, EveryLayerAndAColourWipeInTheProgramTexture)
{
    if (!layersScreenOnX())
        GTEST_SKIP() << "needs the virtual X server of the live_layers_x11 entry";
    // The folder lies in the build tree and is not removed afterwards, so the screenshots can be
    // looked at after the run.
    const fs::path dir = testsupport::buildDir() / "test-output" / "live_layers";
    fs::create_directories(dir);
    const std::string background = layersPicture(dir, "bg.png", "gradients=s=1280x720:c0=0x102040:c1=0x304060:d=1");
    const std::string left = layersPicture(dir, "left.png", "testsrc=s=640x360");
    const std::string right = layersPicture(dir, "right.png", "smptebars=s=640x360");
    // The geq filter makes columns 24 to 1255 and rows 24 to 695 transparent, which leaves an
    // orange border 24 pixels wide on all four sides. The format=rgba step comes first because the
    // filter needs an alpha channel to write to.
    const std::string frame = layersPicture(
        dir, "frame.png",
        "color=c=orange:s=1280x720,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
        "a='if(between(X,24,1255)*between(Y,24,695),0,255)'");
    const std::string overlay = layersPicture(dir, "overlay.png", "testsrc2=s=320x180");
    const std::string logo = layersPicture(dir, "logo.png", "color=c=white:s=200x200");
    const std::string ad = layersPicture(dir, "ad.png", "color=c=purple:s=1280x90");
    layersPicture(dir, "sticker_a.png", "color=c=red:s=160x160");
    layersPicture(dir, "sticker_b.png", "color=c=lime:s=160x120");
    layersPicture(dir, "sticker_c.png", "color=c=cyan:s=120x160");

    engine_qt::Embedding embedding;
    const auto plugins =
        LiveStreamPlugin::registerChannels(embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
    ASSERT_TRUE(plugins.program);
    LiveStreamPlugin& program = *plugins.program;
    LiveEngineWin& engine = program.engine();
    // The returned id is what the texture view shows further down; a negative one means that no
    // texture was made.
    const int64_t id = program.setPreviewSize(1280, 720);
    ASSERT_GE(id, 0);
    LivePreviewConfig config;
    config.width = 1280;
    config.height = 720;
    config.logoPath = logo;
    ASSERT_TRUE(engine.StartPreview(config)) << engine.previewError();

    engine.SetBackground(0xFF101820u, background);
    engine.SetFrame(frame, LiveChromaKey{});
    engine.SetOverlay(overlay);
    engine.UpdateOverlay(0.78, 0.3, 0.18);
    engine.UpdateLogo(0.92, 0.1, 0.08);
    LiveScrollStyle ticker;
    ticker.fontSize = 30.0f;
    engine.SetScroll("Breaking: the harbour council meets tonight.   Weather: clear, 14 degrees.", ticker,
                     0xE0802020u, 50, 90, 120.0, false, 0, 0, 0);
    LiveStampStyle stamp;
    stamp.timeFormat = "HH:mm:ss";
    engine.SetStamp(stamp, true);
    engine.stampShown.store(true);
    // None of the stickers has loop or once set, so they stay visible from their start and cannot
    // be missing because of the moment the picture is taken.
    engine.SetStickers("screen", "[{\"path\":\"" + (dir / "sticker_a.png").string() +
                                     "\",\"cx\":0.6,\"cy\":0.72,\"scale\":0.08},{\"path\":\"" +
                                     (dir / "sticker_b.png").string() +
                                     "\",\"cx\":0.7,\"cy\":0.72,\"scale\":0.08},{\"path\":\"" +
                                     (dir / "sticker_c.png").string() + "\",\"cx\":0.8,\"cy\":0.72,\"scale\":0.06}]");
    // The scene is a template with %ID% in place of its id, so that the same windows, texts and
    // advertisement can be set twice as two different scenes.
    const std::string scene =
        "{\"sceneId\":\"%ID%\",\"windows\":[{\"win\":1,\"type\":\"image\",\"path\":\"" + left +
        "\",\"x\":0.03,\"y\":0.06,\"w\":0.45,\"h\":0.5},{\"win\":2,\"type\":\"image\",\"path\":\"" + right +
        "\",\"x\":0.52,\"y\":0.06,\"w\":0.45,\"h\":0.5}],"
        "\"texts\":[{\"x\":0.04,\"y\":0.62,\"stayMs\":4000,\"anim\":\"none\",\"style\":{\"w\":620,\"h\":70,"
        "\"fontSize\":40,\"fillMode\":1,\"strokeEnabled\":true},\"items\":[{\"text\":\"Harbour vote tonight\","
        "\"sig\":\"l1\"},{\"text\":\"Live from the quay\",\"sig\":\"l2\"}]}],"
        "\"ads\":{\"bandH\":80,\"items\":[{\"id\":\"a\",\"path\":\"" + ad + "\"}]}}";
    // Works on a copy, so the template keeps its mark for the next call. The mark must be present:
    // with find returning npos, replace would throw.
    auto sceneWithId = [&](const std::string& sceneId) {
        std::string text = scene;
        text.replace(text.find("%ID%"), 4, sceneId);
        return text;
    };
    engine.SetScene(sceneWithId("a"));
    // One minute outlasts the frame wait of at most 20 s and both pauses, so the band cannot go
    // away before the checks.
    engine.PreviewAd(0, 60000);

    QWidget window;
    window.setWindowTitle("Live program");
    window.resize(1280, 720);
    // The view is declared after its parent window and so destroyed before it. The other way round
    // the window would delete a child that lives on the stack.
    engine_qt::TextureView view(&window, &embedding);
    view.setGeometry(0, 0, 1280, 720);
    view.setTextureId(id);
    window.show();
    // Ten frames show that the loop is running and the texture arrives, before the fixed pause for
    // the pictures begins.
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.framesShown() >= 10; }, 20000));
    // Pictures decode on the asset queue and the band fades in over 0.35 s.
    testsupport::spin(2500);
    const QImage all = view.lastFrame();
    ASSERT_FALSE(all.isNull());
    EXPECT_TRUE(window.grab().save(QString::fromStdString((dir / "live_layers_all.png").string())));
    EXPECT_TRUE(testsupport::saveRootShot("live_layers_all"));
    // Row 700 lies in the 80-pixel band, which starts at 640. Its purple is 128, 0, 128, so the
    // limits leave room for scaling and blending.
    const QColor band = all.pixelColor(640, 700);
    EXPECT_GT(band.red(), 90) << "the advertisement band at the bottom";
    EXPECT_GT(band.blue(), 90);
    EXPECT_LT(band.green(), 40);
    // Column 6 is well inside the 24-pixel border and row 300 is far above the band. Orange has
    // much green as well as red, which tells it from the red sticker and the wipe.
    const QColor border = all.pixelColor(6, 300);
    EXPECT_GT(border.red(), 200) << "the frame's border";
    EXPECT_GT(border.green(), 120);

    // The cover is set for the next switch, so it has to come before SetScene. The new id "b"
    // makes that call a switch although the content is the same.
    engine.SetNextCover("wipe", 0xFFD32F2Fu, "", 4000, LiveChromaKey{}, false);
    engine.SetScene(sceneWithId("b"));
    // After 1.5 s of 4 s the wipe is in its full phase, which by the wipe rules runs from 150 to
    // 3650 ms, so a slow machine has time to spare.
    testsupport::spin(1500);
    const QImage wipe = view.lastFrame();
    EXPECT_TRUE(window.grab().save(QString::fromStdString((dir / "live_layers_wipe.png").string())));
    EXPECT_TRUE(testsupport::saveRootShot("live_layers_wipe"));
    // The wipe colour is 211, 47, 47; the wide red limit allows for the pattern drawn over it.
    const QColor middle = wipe.pixelColor(640, 300);
    EXPECT_GT(middle.red(), 100) << "the wipe covers the program";
    EXPECT_LT(middle.green(), 60);
    // The engine stops first, so that composing has ended before the embedding that shows its
    // texture is shut down.
    engine.StopLive();
    embedding.shutdown();
}

} // namespace
