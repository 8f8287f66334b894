// A network stream window of a running engine on the real audio desk: an ffmpeg sender on
// 127.0.0.1 serves pictures and a tone, the standard network source reads it, and its
// sound reaches the desk as a network stream.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "desk_level.h"
#include "live/engine/live_engine_win.h"
#include "live_fakes.h"
#include "live_output_fixture.h"
#include "support/spawned_process.h"

using namespace tarnwicklive;

namespace {

TEST(LiveDeskSources, AStreamWindowsSoundIsOnTheDeskAsANetworkStream)
{
    testsupport::TempDir dir;
    const int port = liveoutputtest::freeLoopbackPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/feed/s.ts";
    testsupport::SpawnedProcess sender;
    ASSERT_TRUE(sender.start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              "color=c=0x2080E0:size=160x90:rate=25", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast",
                              "-tune", "zerolatency", "-g", "25", "-c:a", "aac", "-f", "mpegts", "-listen", "1", url},
                             (dir / "sender.txt").string()));
    ASSERT_TRUE(liveoutputtest::waitUntil([port] { return liveoutputtest::loopbackListening(port); }, 10000));

    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    factory->realDesk = true;
    factory->realNetworks = true;
    LiveEngineWin engine;
    engine.setSourceFactory(factory);
    liveoutputtest::StderrCapture log(dir / "log.txt");
    LivePreviewConfig config;
    config.width = 320;
    config.height = 180;
    ASSERT_TRUE(engine.StartPreview(config)) << engine.previewError();
    engine.SetScene(R"({"sceneId":"A","windows":[{"win":1,"type":"network","path":")" + url +
                    R"(","audioOn":true,"x":0,"y":0,"w":1,"h":1}]})");

    std::string levels;
    const bool heard = liveoutputtest::waitUntil(
        [&] {
            levels = engine.SourceLevels();
            return livetest::deskLevel(levels, "win:1") > 0.01;
        },
        20000);
    const bool shown = liveoutputtest::waitUntil(
        [&] {
            const uint32_t argb = engine.PickColor(0.5, 0.5);
            return (argb & 0xFF) > 0xC0 && (argb >> 16 & 0xFF) < 0x50;
        },
        10000);
    engine.StopLive();
    const std::string text = log.release();
    EXPECT_TRUE(heard) << levels;
    EXPECT_TRUE(shown) << "the stream's picture in its window";
    EXPECT_EQ(liveoutputtest::countOf(text, "[LiveMix] window 1: network stream attached on the desk (stream ON, monitor off)\n"),
              1)
        << text;
    EXPECT_EQ(text.find("[LiveMix] window 1: sound attached"), std::string::npos) << text;
}

} // namespace
