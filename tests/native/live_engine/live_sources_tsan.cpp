// The window sources' threads under ThreadSanitizer: the clip source with both consumers
// and its owner at work at once, one playback read by two engines' windows (each with its
// compose and desk threads) until one leaves for its own decoder, a preview's playback
// decoding at the program's priority, the music source, a network source stopped while both
// of its threads wait in an open that never answers, and one whose sender serves a single
// client, so that its picture thread decodes the sound.
#include "live/engine/live_source_factory.h"
#include "live/engine/live_standard_sources.h"
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_music_source_win.h"
#include "live/sources/live_network_share.h"
#include "live/sources/live_network_source_win.h"
#include "clip_decode_threads.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace tarnwicklive;

namespace {

bool sourcesTsanFfmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool sourcesTsanWait(const std::function<bool()>& done, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts an ffmpeg sender that serves one RTMP client on a free local port, at the stream
// path `name`; answers its pid (0 when it could not start) and its address through `url`.
pid_t sourcesTsanOneClientSender(const std::string& name, std::string& url)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(probe);
        return 0;
    }
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe);
    url = "rtmp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/live/" + name;
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                  "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=48000",
                                  "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-f", "flv",
                                  "-listen", "1", url};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t sender = 0;
    if (posix_spawnp(&sender, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the sender listens
    return sender;
}

class LiveSourcesTsan : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/live_sources_tsan_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

} // namespace

TEST_F(LiveSourcesTsan, ClipSourceConsumersAndOwnerAtOnce)
{
    const std::string a = dir_ + "/a.mp4", b = dir_ + "/b.mp4";
    for (const auto& path : {a, b})
        ASSERT_TRUE(sourcesTsanFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=1", "-f", "lavfi",
                                       "-i", "sine=duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                       "yuv420p", "-c:a", "aac", path}));
    LiveMediaSourceWin source;
    ASSERT_TRUE(source.open({a, b}, true));
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0};
    std::thread compose([&] {
        LiveClipPicture picture;
        while (!done) {
            // A picture's luma is never 0 in video range: a plane of zeros was never drawn.
            if (source.currentPicture(picture) && picture.y)
                pictures += picture.y[0] > 0 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread desk([&] {
        std::vector<float> block(960 * 2);
        while (!done) {
            source.pullAudio(block.data(), 960);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (int i = 0; i < 20; ++i) {
        source.seek(i * 0.05);
        if (i % 5 == 0)
            source.selectClip(i % 2);
        source.paused = i % 3 == 0;
        source.setLoop(i % 4 != 0);
        (void)source.positionMs();
        (void)source.durationMs();
        (void)source.clipInfo();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    source.paused = false;
    EXPECT_TRUE(sourcesTsanWait([&] { return pictures.load() > 0; }, 20000));
    done = true;
    compose.join();
    desk.join();
    source.stop();
    ASSERT_TRUE(source.open({a}, false));
    source.stop();
}

TEST_F(LiveSourcesTsan, OnePlaybackReadByTwoEnginesUntilOneLeaves)
{
    const std::string clip = dir_ + "/shared.mp4";
    ASSERT_TRUE(sourcesTsanFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=2", "-f", "lavfi",
                                   "-i", "sine=duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                   "yuv420p", "-c:a", "aac", clip}));
    const int programOwner = 0, previewOwner = 0;
    std::shared_ptr<LiveClipSource> program = makeStandardClipSource(&programOwner, true);
    std::shared_ptr<LiveClipSource> preview = makeStandardClipSource(&previewOwner, false);
    const int32_t before = LiveMediaSourceWin::runningDecoders();
    ASSERT_TRUE(program->open({clip}, true));
    ASSERT_TRUE(preview->open({clip}, true));
    EXPECT_EQ(LiveMediaSourceWin::runningDecoders() - before, 1);
    std::atomic<bool> done{false};
    std::atomic<int> pictures[2] = {0, 0};
    std::atomic<int> converted[2] = {0, 0};
    auto compose = [&](LiveClipSource& source, int which) {
        LiveSourcePicture picture;
        for (int i = 0; !done; ++i) {
            // Each window asks for its size (the decoder converts it), and changes it once.
            const int32_t drawn = (which == 0 ? 80 : 40) + (i > 20 ? 16 : 0);
            source.askShownPart(liveShownPart(160, 120, 0.0, 0.0, 1.0, 1.0, drawn, drawn * 3 / 4));
            picture.resetLent();
            if (source.currentPicture(picture) && picture.planeY)
                pictures[which] += picture.planeY[0] > 0 ? 1 : 0;   // drawn, not zeros
            if (picture.planeY && picture.shown && !picture.shown->empty())
                converted[which] += picture.shown->front().rgba.at(3) == 255 ? 1 : 0;
            // The preview's window goes its own way: paused, then sought.
            if (which == 1 && i == 40)
                source.setPaused(true);
            if (which == 1 && i == 60) {
                source.setPaused(false);
                source.seek(0.5);
            }
            (void)source.positionMs();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto desk = [&](LiveClipSource& source) {
        std::vector<float> block(960 * 2);
        while (!done) {
            source.pullAudio(block.data(), 960);
            (void)source.ended();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    std::thread threads[] = {std::thread(compose, std::ref(*program), 0), std::thread(compose, std::ref(*preview), 1),
                             std::thread(desk, std::ref(*program)), std::thread(desk, std::ref(*preview))};
    EXPECT_TRUE(sourcesTsanWait([&] { return LiveMediaSourceWin::runningDecoders() - before == 2; }, 20000));
    EXPECT_TRUE(sourcesTsanWait([&] { return pictures[0].load() > 0 && pictures[1].load() > 0; }, 20000));
    EXPECT_TRUE(sourcesTsanWait([&] { return converted[0].load() > 0 && converted[1].load() > 0; }, 20000));
    done = true;
    for (std::thread& t : threads)
        t.join();
    program->stop();
    preview->stop();
    EXPECT_TRUE(sourcesTsanWait([&] { return LiveMediaSourceWin::runningDecoders() == before; }, 20000));
}

// The program engine's windows and the preview engine's open the same clips at the same
// moment, in either order. Whatever came first, the clips decode once, behind the threads
// that make the output of their pictures (ten nice steps below the process's own priority)
// and no further: the preview's scene is the next one, and at a TAKE the program goes on
// with the preview's playbacks, so a preview that opened first is joined by the program and
// decodes at the program's priority (a lowered thread could not be raised back then).
TEST_F(LiveSourcesTsan, APreviewsClipsDecodeOnceAtTheProgramsPriorityInEitherOrder)
{
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    if (base > 8)
        GTEST_SKIP() << "the test runs at nice " << base << ": no room below";
    const int programNice = base + 10;
    const std::string clip = dir_ + "/ten.mp4";
    ASSERT_TRUE(sourcesTsanFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=10", "-f", "lavfi",
                                   "-i", "sine=duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                   "yuv420p", "-c:a", "aac", clip}));
    for (const bool previewFirst : {true, false}) {
        SCOPED_TRACE(previewFirst ? "preview first" : "program first");
        const int programOwner = 0, previewOwner = 0;
        std::shared_ptr<LiveClipSource> program = makeStandardClipSource(&programOwner, true);
        std::shared_ptr<LiveClipSource> preview = makeStandardClipSource(&previewOwner, false);
        const int32_t before = LiveMediaSourceWin::runningDecoders();
        for (LiveClipSource* source :
             previewFirst ? std::vector{preview.get(), program.get()} : std::vector{program.get(), preview.get()})
            ASSERT_TRUE(source->open({clip}, true));
        EXPECT_EQ(LiveMediaSourceWin::runningDecoders() - before, 1);
        EXPECT_TRUE(sourcesTsanWait([&] { return clipDecodeNiceValues() == std::set<int>{programNice}; }, 20000));
        // The program's window gets its pictures, from a decoder of its own or the one it joined.
        LiveSourcePicture picture;
        EXPECT_TRUE(sourcesTsanWait(
            [&] {
                std::vector<float> block(960 * 2);
                program->pullAudio(block.data(), 960);
                picture.resetLent();
                return program->currentPicture(picture) && picture.planeY;
            },
            20000));
        picture.resetLent();
        // The preview's window reads pictures of the one playback left, decoded at full priority.
        EXPECT_TRUE(sourcesTsanWait(
            [&] {
                picture.resetLent();
                return preview->currentPicture(picture) && picture.planeY;
            },
            20000));
        picture.resetLent();
        EXPECT_TRUE(sourcesTsanWait([&] { return LiveMediaSourceWin::runningDecoders() - before == 1; }, 20000));
        EXPECT_TRUE(sourcesTsanWait([&] { return clipDecodeNiceValues() == std::set<int>{programNice}; }, 20000));
        program->stop();
        preview->stop();
        EXPECT_TRUE(sourcesTsanWait([&] { return LiveMediaSourceWin::runningDecoders() == before; }, 20000));
    }
}

// At a studio-mode TAKE the preview engine may switch to its next scene a frame before the
// program takes the clips the preview held cued. The program's window still goes on with that
// playback, from the picture the preview held, and no decoder opens; cued or playing alike.
TEST_F(LiveSourcesTsan, AClipThePreviewLeftAFrameBeforeTheTakeIsTakenByTheProgram)
{
    const std::string clip = dir_ + "/left.mp4";
    ASSERT_TRUE(sourcesTsanFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=4", "-f", "lavfi",
                                   "-i", "sine=duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                   "yuv420p", "-c:a", "aac", clip}));
    for (const bool cued : {true, false}) {
        SCOPED_TRACE(cued ? "cued" : "playing");
        const int programOwner = 0, previewOwner = 0;
        std::shared_ptr<LiveClipSource> preview = makeStandardClipSource(&previewOwner, false);
        preview->setPaused(cued);
        ASSERT_TRUE(preview->open({clip}, true));
        LiveSourcePicture picture;
        ASSERT_TRUE(sourcesTsanWait(
            [&] {
                picture.resetLent();
                return preview->currentPicture(picture) && picture.planeY;
            },
            20000));
        picture.resetLent();
        const int32_t before = LiveMediaSourceWin::runningDecoders();
        preview->stop();
        std::shared_ptr<LiveClipSource> program = takeStandardShownClip(&programOwner, true, {clip}, true);
        ASSERT_TRUE(program) << "the program's window found no playback to go on with";
        EXPECT_EQ(LiveMediaSourceWin::runningDecoders(), before);
        EXPECT_FALSE(program->paused());
        EXPECT_TRUE(sourcesTsanWait(
            [&] {
                std::vector<float> block(960 * 2);
                program->pullAudio(block.data(), 960);
                return program->positionMs() > 200;
            },
            20000))
            << "the playback taken does not play on";
        program->stop();
        EXPECT_TRUE(sourcesTsanWait([&] { return LiveMediaSourceWin::runningDecoders() == before - 1; }, 20000));
    }
}

TEST_F(LiveSourcesTsan, MusicSourceStartPullStop)
{
    const std::string tone = dir_ + "/tone.wav";
    ASSERT_TRUE(sourcesTsanFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=0.3", tone}));
    LiveMusicSourceWin music("m", tone, 0.5, true);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(music.start());
        std::thread desk([&] {
            std::vector<float> block(960 * 2);
            for (int i = 0; i < 40; ++i) {
                music.pullAudio(block.data(), 960);
                music.gain = (i % 2) ? 1.0 : 0.5;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        desk.join();
        music.stop();
    }
}

TEST_F(LiveSourcesTsan, NetworkStopDuringASilentOpenEndsBothThreads)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(listener, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    auto source = makeLiveNetworkSource("rtmp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/live/s", 1.0);
    std::weak_ptr<LiveNetworkSourceWin> gone = source;
    source->start();
    std::thread compose([&, keep = source] {
        const uint8_t* pixels = nullptr;
        int32_t w = 0, h = 0;
        std::vector<float> block(960 * 2);
        for (int i = 0; i < 30; ++i) {
            keep->currentPicture(&pixels, &w, &h);
            keep->pullAudio(block.data(), 960);
            (void)keep->stateName();
            (void)keep->statusText();
            if (i == 10)
                keep->reconnect();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    compose.join();
    source->stop();
    source.reset();
    EXPECT_TRUE(sourcesTsanWait([&] { return gone.expired(); }, 5000));
    ::close(listener);
}

TEST_F(LiveSourcesTsan, NetworkOneClientSenderSoundFromThePictureThread)
{
    std::string url;
    const pid_t sender = sourcesTsanOneClientSender("s", url);
    ASSERT_GT(sender, 0) << "the one-client sender did not start";
    auto source = makeLiveNetworkSource(url, 1.0);
    source->start();
    int pictures = 0;
    bool sound = false;
    std::vector<float> block(960 * 2);
    EXPECT_TRUE(sourcesTsanWait(
        [&] {
            const uint8_t* pixels = nullptr;
            int32_t w = 0, h = 0;
            pictures += source->currentPicture(&pixels, &w, &h) ? 1 : 0;
            source->pullAudio(block.data(), 960);
            sound = sound || std::any_of(block.begin(), block.end(), [](float v) { return v != 0.0f; });
            (void)source->stateName();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            return pictures >= 10 && sound;
        },
        20000));
    source->reconnect(); // drops the shared connection while both threads are at work
    source->stop();
    std::weak_ptr<LiveNetworkSourceWin> gone = source;
    source.reset();
    EXPECT_TRUE(sourcesTsanWait([&] { return gone.expired(); }, 5000));
    ::kill(sender, SIGKILL);
    int status = 0;
    waitpid(sender, &status, 0);
}

// Two engines' compose threads read one stream's connection, the program's desk thread
// pulls its sound, and the preview leaves while the program goes on.
TEST_F(LiveSourcesTsan, NetworkOneConnectionReadByTwoEnginesUntilOneLeaves)
{
    std::string url;
    const pid_t sender = sourcesTsanOneClientSender("two", url);
    ASSERT_GT(sender, 0) << "the one-client sender did not start";
    auto program = LiveNetworkShare::process().open(url, true);
    auto preview = LiveNetworkShare::process().open(url, false);
    program->start();
    preview->start();
    std::atomic<int> previewPictures{0};
    std::atomic<bool> previewLeaves{false};
    std::thread previewCompose([&] {
        while (!previewLeaves.load()) {
            const uint8_t* pixels = nullptr;
            int32_t w = 0, h = 0;
            std::shared_ptr<const void> keep;
            if (preview->currentPicture(&pixels, &w, &h, &keep))
                previewPictures += pixels[size_t(w) * h * 4 - 1] == 255 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        preview->stop();
    });
    std::atomic<bool> deskEnds{false};
    std::atomic<bool> heard{false};
    std::thread desk([&] {
        std::vector<float> block(960 * 2);
        while (!deskEnds.load()) {
            program->soundStream()->pullAudio(block.data(), 960);
            heard = heard.load() || std::any_of(block.begin(), block.end(), [](float v) { return v != 0.0f; });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int programPictures = 0;
    const auto programPictureComes = [&](int more) {
        const int until = programPictures + more;
        return sourcesTsanWait(
            [&] {
                const uint8_t* pixels = nullptr;
                int32_t w = 0, h = 0;
                std::shared_ptr<const void> keep;
                programPictures += program->currentPicture(&pixels, &w, &h, &keep) ? 1 : 0;
                (void)program->stateName();
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
                return programPictures >= until;
            },
            20000);
    };
    EXPECT_TRUE(programPictureComes(10));
    EXPECT_TRUE(sourcesTsanWait([&] { return previewPictures.load() >= 10 && heard.load(); }, 20000));
    EXPECT_EQ(LiveNetworkShare::process().connections(), 1u);
    previewLeaves = true;
    previewCompose.join();
    EXPECT_TRUE(programPictureComes(10)) << "the program's pictures go on after the preview left";
    deskEnds = true;
    desk.join();
    std::weak_ptr<LiveNetworkReader> gone = program;
    program->stop();
    program.reset();
    preview.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(sourcesTsanWait([] { return LiveNetworkShare::process().connections() == 0; }, 5000));
    ::kill(sender, SIGKILL);
    int status = 0;
    waitpid(sender, &status, 0);
}
