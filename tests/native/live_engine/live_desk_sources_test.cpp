// A network stream window of a running engine on the real audio desk: an ffmpeg sender on
// 127.0.0.1 serves pictures and a tone, the standard network source reads it, and its
// sound reaches the desk as a network stream. A sender that serves one client, shown by
// the preview engine and the program engine at once, gives both its pictures over one
// connection and the program its sound.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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

// A sender of pictures of one colour and a tone that serves one client, as `ffmpeg -listen 1`
// and many cameras, encoders and phones do.
bool startOneClientSender(testsupport::SpawnedProcess& sender, const std::string& url, const std::string& log)
{
    return sender.start({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                         "color=c=0x2080E0:size=160x90:rate=25", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
                         "zerolatency", "-g", "25", "-c:a", "aac", "-f", "flv", "-listen", "1", url},
                        log);
}

// Whether the sender still runs: it ends (a zombie until reaped) once it lost its client.
bool senderRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool showsTheStream(LiveEngineWin& engine)
{
    const uint32_t argb = engine.PickColor(0.5, 0.5);
    return (argb & 0xFF) > 0xC0 && (argb >> 16 & 0xFF) < 0x50;
}

// Studio mode shows the program's scene on the preview engine too. The preview connects
// first here (as it may under load): the program, which is on air, still gets the picture
// and the sound, and the preview keeps its picture without taking the sound.
TEST(LiveDeskSources, BothEnginesShowAOneClientStreamAndTheProgramHearsIt)
{
    testsupport::TempDir dir;
    const int port = liveoutputtest::freeLoopbackPort();
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/cam";
    testsupport::SpawnedProcess sender;
    ASSERT_TRUE(startOneClientSender(sender, url, (dir / "sender.txt").string()));
    ASSERT_TRUE(liveoutputtest::waitUntil([port] { return liveoutputtest::loopbackListening(port); }, 10000));

    auto factory = std::make_shared<livetest::FakeSourceFactory>();
    factory->realDesk = true;
    factory->realNetworks = true;
    LiveEngineWin program, preview;
    program.setSourceFactory(factory);
    preview.preview = true;
    preview.setSourceFactory(factory);
    LivePreviewConfig config;
    config.width = 320;
    config.height = 180;
    const std::string scene = R"({"sceneId":"A","windows":[{"win":1,"type":"network","path":")" + url +
                              R"(","audioOn":true,"x":0,"y":0,"w":1,"h":1}]})";
    ASSERT_TRUE(preview.StartPreview(config)) << preview.previewError();
    preview.SetScene(scene);
    ASSERT_TRUE(liveoutputtest::waitUntil([&] { return showsTheStream(preview); }, 20000)) << "the preview's picture";
    ASSERT_TRUE(program.StartPreview(config)) << program.previewError();
    program.SetScene(scene);

    std::string levels;
    const bool heard = liveoutputtest::waitUntil(
        [&] {
            levels = program.SourceLevels();
            return livetest::deskLevel(levels, "win:1") > 0.01;
        },
        20000);
    const bool shown = liveoutputtest::waitUntil([&] { return showsTheStream(program); }, 10000);
    // Pictures go on arriving on both: the preview's did not stop with the program's.
    const bool bothShowNewPictures = liveoutputtest::waitUntil(
        [&] { return program.NetworkStatus(1).rfind("live|", 0) == 0 && showsTheStream(preview); }, 10000);
    const std::string previewLevels = preview.SourceLevels();
    program.StopLive();
    preview.StopLive();
    EXPECT_TRUE(heard) << levels;
    EXPECT_TRUE(shown) << "the program's picture";
    EXPECT_TRUE(bothShowNewPictures) << program.NetworkStatus(1);
    EXPECT_LE(livetest::deskLevel(previewLevels, "win:1"), 0.0) << previewLevels;
    EXPECT_TRUE(senderRunning(sender.pid())) << "the sender's one client is still served";
}

} // namespace
