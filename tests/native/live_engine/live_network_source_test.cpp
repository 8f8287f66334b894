// The network source against real servers on 127.0.0.1: an ffmpeg RTMP sender, HLS
// segments served by cpp-httplib, a listener that never answers, a refused port.
#include "live/sources/live_network_source_win.h"
#include "live/sources/live_network_share.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwicklive;
using liveoutputtest::freeLoopbackPort;
using liveoutputtest::StderrCapture;
using liveoutputtest::waitUntil;

namespace {

// An ffmpeg process sending test pictures and a tone, started by argument list, killed by pid.
class NetTestSender {
public:
    explicit NetTestSender(const QStringList& output)
    {
        QStringList args{"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                         "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                         "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g", "25", "-c:a", "aac"};
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start("ffmpeg", args + output);
        process_.waitForStarted(10000);
    }
    ~NetTestSender() { kill(); }
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

// One port in front of single-client senders (ffmpeg -listen serves one client): the n-th
// admitted connection is relayed to the n-th upstream port, so the picture and sound
// threads each reach a sender of their own. As a single-client sender, it may instead shut
// every connection that comes while one is served, and the first ones at once (a sender
// not yet up).
struct NetTestAdmission {
    bool oneAtATime = false;
    int shutFirst = 0;
};

class NetTestFanOut {
public:
    explicit NetTestFanOut(std::vector<int> upstream, NetTestAdmission admission = {})
        : upstream_(std::move(upstream)), admission_(admission)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~NetTestFanOut()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        {
            std::lock_guard guard(lock_);
            for (int fd : sockets_)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : relays_)
            t.join();
        for (int fd : sockets_)
            ::close(fd);
    }
    int port() const { return port_; }
    // Connections relayed to a sender so far (those shut at once not counted).
    size_t admitted() const { return admitted_.load(); }

private:
    void acceptLoop()
    {
        for (size_t arrived = 0, admitted = 0;; ++arrived) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            if (arrived < size_t(admission_.shutFirst) || (admission_.oneAtATime && serving_ > 0)) {
                ::close(client);
                continue;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(upstream_[admitted++ % upstream_.size()]));
            if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
                ::close(server);
                ::close(client);
                continue;
            }
            serving_ += 1;
            admitted_ += 1;
            auto directionsLeft = std::make_shared<std::atomic<int>>(2);
            const auto relayOne = [this, directionsLeft](int from, int to) {
                relay(from, to);
                if (--*directionsLeft == 0)
                    serving_ -= 1;
            };
            std::lock_guard guard(lock_);
            sockets_.push_back(client);
            sockets_.push_back(server);
            relays_.emplace_back([relayOne, client, server] { relayOne(client, server); });
            relays_.emplace_back([relayOne, client, server] { relayOne(server, client); });
        }
    }
    static void relay(int from, int to)
    {
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::recv(from, chunk, sizeof chunk, 0);
            if (got <= 0 || ::send(to, chunk, static_cast<size_t>(got), MSG_NOSIGNAL) != got)
                break;
        }
        ::shutdown(to, SHUT_RDWR);
        ::shutdown(from, SHUT_RDWR);
    }

    std::vector<int> upstream_;
    NetTestAdmission admission_;
    std::atomic<int> serving_{0};
    std::atomic<size_t> admitted_{0};
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<int> sockets_;
    std::vector<std::thread> relays_;
};

// A virtual clock per thread: sleeping moves it on at once, with a real pause of a
// millisecond so that threads polling on it do not spin. While held, a sleep goes on in
// real time until let go: the test acts inside a wait without racing it. The flag is
// shared: the source's threads may still sleep on it after the case has ended.
LiveNetworkClock virtualNetClock(std::shared_ptr<const std::atomic<bool>> held)
{
    static thread_local int64_t now = 0;
    return LiveNetworkClock{[] { return now; },
                            [held](int64_t ms) {
                                now += ms;
                                do
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                while (held->load());
                            }};
}

// The real clock run ten times as fast: back-off waits of seconds pass in tenths, while
// the senders, the network and the decoders keep their own pace.
LiveNetworkClock fastNetClock()
{
    constexpr int64_t kPace = 10;
    return LiveNetworkClock{[] {
                                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                                return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() * kPace;
                            },
                            [](int64_t ms) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(ms / kPace, 1)));
                            }};
}

bool hasPicture(LiveNetworkSourceWin& source, int32_t* w, int32_t* h)
{
    const uint8_t* pixels = nullptr;
    return source.currentPicture(&pixels, w, h) && pixels;
}

// Takes pictures and sound the way the compose and desk threads do, one 20 ms block a
// call, and notes whether the window read "could not open" while something played.
struct NetPlayback {
    LiveNetworkSourceWin& source;
    int pictures = 0;
    double energy = 0.0;
    bool openFailureWhilePlaying = false;

    void poll()
    {
        int32_t w = 0, h = 0;
        bool played = hasPicture(source, &w, &h);
        pictures += played ? 1 : 0;
        std::vector<float> block(960 * 2);
        source.pullAudio(block.data(), 960);
        for (float v : block) {
            energy += double(v) * v;
            played = played || v != 0.0f;
        }
        if (played && source.statusText().find("could not open") != std::string::npos)
            openFailureWhilePlaying = true;
    }
    // From now on, that many more pictures and some sound arrive.
    bool bothArrive(int morePictures)
    {
        const int picturesBefore = pictures;
        const double energyBefore = energy;
        return waitUntil(
            [&] {
                poll();
                return pictures >= picturesBefore + morePictures && energy > energyBefore + 1.0;
            },
            20000);
    }
};

} // namespace

TEST(LiveNetworkSource, LogsNameAStreamWithoutItsSecrets)
{
    const std::pair<const char*, const char*> cases[] = {
        {"rtmp://user:pa55word@127.0.0.1:1935/live/s", "rtmp://127.0.0.1:1935/live/…"},
        {"rtsp://cam.local:554/stream1?token=abc", "rtsp://cam.local:554/…"},
        {"https://example.org/a/b/index.m3u8", "https://example.org/a/b/…"},
        {"http://example.org", "http://example.org"},
        {"not a url", "…"},
    };
    for (const auto& [url, masked] : cases)
        EXPECT_EQ(LiveNetworkSourceWin::maskedUrl(url), masked) << url;
}

TEST(LiveNetworkSource, BacksOffTwoFourEightThenTenSecondsAndReconnectsAtOnce)
{
    const int port = freeLoopbackPort(); // refused at once
    const auto held = std::make_shared<std::atomic<bool>>(false);
    auto source = std::make_shared<LiveNetworkSourceWin>("http://127.0.0.1:" + std::to_string(port) + "/s.ts", 1.0,
                                                         virtualNetClock(held));
    std::mutex lock;
    std::vector<int64_t> attempts;
    source->setAttemptObserver([&](int64_t at) {
        std::lock_guard guard(lock);
        attempts.push_back(at);
        if (attempts.size() == 6)
            *held = true; // the wait after this attempt lasts until the test reconnects
    });
    const auto count = [&] {
        std::lock_guard guard(lock);
        return attempts.size();
    };
    EXPECT_EQ(source->stateName(), "connecting");
    source->start();
    // Six failures counted: the picture thread has gone on into the wait after the sixth.
    ASSERT_TRUE(waitUntil([&] { return count() >= 6 && source->failures() >= 6; }, 20000));
    EXPECT_EQ(source->stateName(), "reconnecting");
    EXPECT_EQ(source->statusText(), "could not open the stream (address, network or server)");
    source->reconnect(); // during the wait after the sixth attempt
    *held = false;
    ASSERT_TRUE(waitUntil([&] { return count() >= 8; }, 20000));
    source->stop();
    std::lock_guard guard(lock);
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < 8; ++i)
        gaps.push_back(attempts[i] - attempts[i - 1]);
    EXPECT_EQ(std::vector<int64_t>(gaps.begin(), gaps.begin() + 5), (std::vector<int64_t>{2000, 4000, 8000, 10000, 10000}));
    EXPECT_LT(gaps[5], 10000); // the reconnect cut the wait short
    EXPECT_EQ(gaps[6], 2000);  // and started the back-off again
    EXPECT_GE(source->failures(), 7);
}

// RTMP and HTTP MPEG-TS from ffmpeg senders, each URL carrying a user name and password.
TEST(LiveNetworkSource, StreamGoesLiveAndReconnectsWhenTheServerStops)
{
    struct Case {
        const char* format;
        const char* scheme;
        const char* path;
        const char* secretPath;
    };
    const Case cases[] = {{"flv", "rtmp", "/live/s", "live/s"}, {"mpegts", "http", "/feed/s.ts", "s.ts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        testsupport::TempDir dir;
        StderrCapture log(dir / "log.txt");
        std::vector<std::unique_ptr<NetTestSender>> senders;
        std::vector<int> ports;
        for (int i = 0; i < 2; ++i) {
            ports.push_back(freeLoopbackPort());
            senders.push_back(std::make_unique<NetTestSender>(QStringList{
                "-f", c.format, "-listen", "1", QString("%1://127.0.0.1:%2%3").arg(c.scheme).arg(ports.back()).arg(c.path)}));
        }
        for (int p : ports)
            ASSERT_TRUE(waitUntil([p] { return liveoutputtest::loopbackListening(p); }, 10000));
        NetTestFanOut front(ports);
        const std::string hostPort = "127.0.0.1:" + std::to_string(front.port());
        auto source = makeLiveNetworkSource(std::string(c.scheme) + "://user:pa55word@" + hostPort + c.path, 1.0);
        EXPECT_EQ(source->stateName(), "connecting");
        source->start();
        int32_t w = 0, h = 0;
        ASSERT_TRUE(waitUntil([&] { return hasPicture(*source, &w, &h); }, 20000)) << log.text();
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        EXPECT_EQ(source->stateName(), "live");
        EXPECT_EQ(source->statusText(), "");

        double energy = 0.0;
        EXPECT_TRUE(waitUntil(
            [&] {
                std::vector<float> block(960 * 2);
                source->pullAudio(block.data(), 960);
                for (float v : block)
                    energy += double(v) * v;
                return energy > 1.0;
            },
            20000));
        for (auto& sender : senders)
            sender->kill();
        ASSERT_TRUE(waitUntil([&] { return source->stateName() == "reconnecting"; }, 20000));
        EXPECT_EQ(source->statusText(), "the stream stopped (connection dropped or the server closed it)");
        source->stop();
        const std::string text = log.release();
        const std::string path = c.path;
        EXPECT_NE(text.find("[LiveNet] video open 320x240 " + std::string(c.scheme) + "://" + hostPort +
                            path.substr(0, path.rfind('/') + 1) + "…"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("pa55word"), std::string::npos) << text;
        EXPECT_EQ(text.find(c.secretPath), std::string::npos) << text;
    }
}

TEST(LiveNetworkSource, HlsStreamBringsPicturesAndSound)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f", "lavfi",
                                     "-i", "sine=frequency=440:sample_rate=48000:duration=6", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-f", "hls", "-hls_time", "1",
                                     "-hls_list_size", "0", "-hls_playlist_type", "vod",
                                     QString::fromStdString((dir / "index.m3u8").string())}));
    httplib::Server server;
    ASSERT_TRUE(server.set_mount_point("/hls", dir.path().string()));
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    auto source = makeLiveNetworkSource("http://127.0.0.1:" + std::to_string(port) + "/hls/index.m3u8", 1.0);
    source->start();
    int32_t w = 0, h = 0;
    EXPECT_TRUE(waitUntil([&] { return hasPicture(*source, &w, &h); }, 20000));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    double energy = 0.0;
    EXPECT_TRUE(waitUntil(
        [&] {
            std::vector<float> block(960 * 2);
            source->pullAudio(block.data(), 960);
            for (float s : block)
                energy += double(s) * s;
            return energy > 1.0;
        },
        20000));
    // The whole 6 s arrive in one burst: only the newest 0.6 s stay unread.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    size_t sounding = 0;
    for (int i = 0; i < 60; ++i) {
        std::vector<float> block(960 * 2);
        source->pullAudio(block.data(), 960);
        sounding += size_t(std::count_if(block.begin(), block.end(), [](float v) { return v != 0.0f; }));
    }
    EXPECT_LE(sounding, 57600u);
    EXPECT_GT(sounding, 0u);
    source->stop();
    std::weak_ptr<LiveNetworkSourceWin> gone = source;
    source.reset();
    EXPECT_TRUE(waitUntil([&] { return gone.expired(); }, 15000));
    server.stop();
    serving.join();
}

TEST(LiveNetworkSource, StopDuringASilentOpenEndsBothThreads)
{
    liveoutputtest::SilentListener listener;
    for (const char* scheme : {"http", "rtmp"}) {
        auto source = makeLiveNetworkSource(std::string(scheme) + "://127.0.0.1:" + std::to_string(listener.port()) +
                                                "/live/s",
                                            1.0);
        std::weak_ptr<LiveNetworkSourceWin> gone = source;
        const int before = listener.connectionsMade();
        source->start();
        // Connected and left without an answer: the open waits on the silent peer.
        ASSERT_TRUE(waitUntil([&] { return listener.connectionsMade() > before; }, 10000)) << scheme;
        source->stop();
        source.reset();
        // Well before the 10 s read time-out: the interrupt broke both opens off.
        EXPECT_TRUE(waitUntil([&] { return gone.expired(); }, 3000)) << scheme;
    }
}

TEST(LiveNetworkSource, LocalFilesAreRefused)
{
    testsupport::TempDir dir;
    const std::string clip = (dir / "clip.ts").string();
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "libx264",
                                     "-preset", "ultrafast", QString::fromStdString(clip)}));
    for (const std::string& url : {"file:" + clip, clip}) {
        StderrCapture log(dir / "log.txt");
        auto source = makeLiveNetworkSource(url, 1.0);
        source->start();
        ASSERT_TRUE(waitUntil([&] { return source->failures() >= 1; }, 10000)) << url;
        int32_t w = 0, h = 0;
        EXPECT_FALSE(hasPicture(*source, &w, &h));
        source->stop();
        EXPECT_NE(log.text().find("[LiveNet] open failed"), std::string::npos);
    }
}

// A sender that serves one client, as `ffmpeg -listen 1` and many cameras do: the sound
// thread's own connection is refused, so the picture connection carries the sound too.
TEST(LiveNetworkSource, OneClientSenderGivesPicturesAndSoundFromOneConnection)
{
    struct Case {
        const char* format;
        const char* scheme;
        const char* path;
    };
    const Case cases[] = {{"flv", "rtmp", "/live/s"}, {"mpegts", "http", "/feed/s.ts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        testsupport::TempDir dir;
        StderrCapture log(dir / "log.txt");
        const int port = freeLoopbackPort();
        const QString url = QString("%1://127.0.0.1:%2%3").arg(c.scheme).arg(port).arg(c.path);
        NetTestSender sender({"-f", c.format, "-listen", "1", url});
        ASSERT_TRUE(waitUntil([port] { return liveoutputtest::loopbackListening(port); }, 10000));
        auto source = makeLiveNetworkSource(url.toStdString(), 1.0);
        source->start();
        NetPlayback playback{*source};
        ASSERT_TRUE(playback.bothArrive(1)) << log.text();
        // And go on arriving (two seconds of pictures): nothing waits on a second connection.
        EXPECT_TRUE(playback.bothArrive(50)) << log.text();
        EXPECT_FALSE(playback.openFailureWhilePlaying);
        EXPECT_EQ(source->stateName(), "live");
        EXPECT_EQ(source->statusText(), "");
        source->stop();
        EXPECT_NE(log.release().find("[LiveNet] sound from the picture connection"), std::string::npos);
    }
}

// The sound thread got the only client place (the sender came up between the picture
// thread's attempts): it hands the sender back when the picture thread is refused, and the
// picture connection then carries both.
TEST(LiveNetworkSource, SoundHoldingTheOnlyClientPlaceGivesItBackToThePictures)
{
    testsupport::TempDir dir;
    StderrCapture log(dir / "log.txt");
    std::vector<std::unique_ptr<NetTestSender>> senders;
    std::vector<int> ports;
    for (int i = 0; i < 2; ++i) {
        ports.push_back(freeLoopbackPort());
        senders.push_back(std::make_unique<NetTestSender>(
            QStringList{"-f", "flv", "-listen", "1", QString("rtmp://127.0.0.1:%1/live/s").arg(ports.back())}));
    }
    for (int p : ports)
        ASSERT_TRUE(waitUntil([p] { return liveoutputtest::loopbackListening(p); }, 10000));
    NetTestFanOut front(ports, {.oneAtATime = true, .shutFirst = 1});
    // The back-off waits between the picture thread's attempts run on a fast clock. Its
    // second attempt waits until the sound thread holds the sender, as it does whenever the
    // sender comes up while the picture thread is backing off.
    auto source = std::make_shared<LiveNetworkSourceWin>("rtmp://127.0.0.1:" + std::to_string(front.port()) + "/live/s",
                                                         1.0, fastNetClock());
    const auto attempts = std::make_shared<std::atomic<int>>(0);
    source->setAttemptObserver([attempts, &front](int64_t) {
        if (++*attempts == 2)
            waitUntil([&] { return front.admitted() >= 1; }, 10000);
    });
    source->start();
    NetPlayback playback{*source};
    ASSERT_TRUE(playback.bothArrive(25)) << log.text();
    EXPECT_EQ(source->stateName(), "live");
    EXPECT_EQ(source->statusText(), "");
    source->stop();
    const std::string text = log.release();
    EXPECT_NE(text.find("[LiveNet] sound connection handed back to the pictures"), std::string::npos) << text;
    EXPECT_NE(text.find("[LiveNet] sound from the picture connection"), std::string::npos) << text;
}

// Windows of one address share one connection whichever engine shows them; its sound goes
// to one on-air window at a time (two pulling it would each get half): the newest, as a
// scene taking over from the one before has it at once, and the one before takes it back
// when that one leaves; the connection ends with its last window.
TEST(LiveNetworkSource, WindowsOfOneAddressShareAConnectionAndItsSoundGoesToOneOnAirWindow)
{
    LiveNetworkShare& share = LiveNetworkShare::process();
    const size_t before = share.connections();
    auto preview = share.open("rtmp://127.0.0.1:1/live/shared", false);
    auto first = share.open("rtmp://127.0.0.1:1/live/shared", true);
    auto second = share.open("rtmp://127.0.0.1:1/live/shared", true);
    auto other = share.open("rtmp://127.0.0.1:1/live/other", true);
    EXPECT_EQ(share.connections(), before + 2);
    EXPECT_EQ(preview->soundStream(), nullptr);
    EXPECT_EQ(first->soundStream(), nullptr);
    ASSERT_NE(second->soundStream(), nullptr);
    EXPECT_NE(other->soundStream(), second->soundStream());
    second->stop();
    EXPECT_EQ(second->soundStream(), nullptr);
    EXPECT_NE(first->soundStream(), nullptr) << "the window before takes the sound back";
    other.reset();
    first.reset();
    EXPECT_EQ(share.connections(), before + 1) << "the preview still reads";
    preview.reset();
    EXPECT_EQ(share.connections(), before);
}
