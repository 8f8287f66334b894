// Calls over the real media engine on this machine: an in-process webrtcbin guest with
// test pictures, a test tone and a data channel, host candidates on 127.0.0.1 only and no
// STUN server, so no call leaves the machine.
#include <gtest/gtest.h>

#include <httplib.h>

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_gst_plugins.h"
#include "support/event_wait.h"
#include "support/loopback_guest.h"
#include "live_call_loopback_support.h"

using namespace tarnwicklive;
using testsupport::LoopbackGuest;
using livetest::LoopbackHost;
using livetest::loopbackConnect;
using livetest::loopbackOptions;

namespace {

class LiveCallLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!checkLiveGstPlugins().library)
            GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
    }
};

TEST_F(LiveCallLoopback, AGuestIsAnsweredConnectsAndItsPicturesSoundAndTextsArrive)
{
    LoopbackHost host;
    LibWebrtcTransport transport(loopbackOptions());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(transport.start("[]", host.callbacks()));
    LoopbackGuest guest(true);
    std::string answer;
    const bool connected = loopbackConnect(transport, host, guest, "g", &answer);
    const bool media = connected && testsupport::waitUntil([&] { return host.pictures.load() > 5 && host.soundFrames.load() > 4800; });
    const std::string callLog = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected) << "offer, answer, candidates both ways";
    EXPECT_TRUE(media);
    // The console tells the start, the answer and the first media, in this order.
    const std::string lines[] = {"[LiveRTC] starting the library\n",
                                 "[LiveRTC] creating the peer factory\n",
                                 "[LiveRTC] starting the peer factory\n",
                                 "[LiveRTC] vtable check: desktop slot ok\n",
                                 "[LiveRTC] fetching the audio and video devices\n",
                                 "[LiveRTC] devices: audio ok, video ok\n",
                                 "[LiveRTC] reading the ice list\n",
                                 "[LiveRTC] ice ready (0 servers)\n",
                                 "[LiveRTC] creating the host microphone track\n",
                                 "[LiveRTC] creating the host picture track\n",
                                 "[LiveRTC] ready (host audio yes, host video yes)\n",
                                 "[LiveRTC] guest g: peer open\n",
                                 "[LiveRTC] guest g: answering their offer (",
                                 "[LiveRTC] their offer accepted, building the answer\n",
                                 "[LiveRTC] answer requested\n",
                                 "[LiveRTC] answer ready (" + std::to_string(answer.size()) + " bytes)\n"};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = callLog.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "after offset " << at << " in\n" << callLog;
        at = found + line.size();
    }
    for (const char* line : {"[LiveRTC] guest g: a track arrived\n", "[LiveRTC] guest g: attaching their video\n",
                             "[LiveRTC] guest g: attaching their audio\n",
                             "[LiveRTC] guest g: first picture in (320x240)\n",
                             "[LiveRTC] guest g: their voice is reaching the desk (peak "})
        EXPECT_NE(callLog.find(line, at), std::string::npos) << line << " in\n" << callLog;
    const std::size_t fmtp = answer.find("a=fmtp:97 ");
    ASSERT_NE(fmtp, std::string::npos) << answer;
    const std::string opus = answer.substr(fmtp, answer.find('\r', fmtp) - fmtp);
    for (const char* parameter : {";stereo=1", "sprop-stereo=1", "maxaveragebitrate=128000", "useinbandfec=1", "usedtx=0",
                                  "maxplaybackrate=48000"})
        EXPECT_NE(opus.find(parameter), std::string::npos) << parameter << " in " << opus;
    EXPECT_TRUE(testsupport::waitUntil([&] { return host.pictures.load() > 5 && host.soundFrames.load() > 4800; }));
    EXPECT_EQ(host.width.load(), 320);
    EXPECT_EQ(host.height.load(), 240);

    ASSERT_TRUE(testsupport::waitUntil([&] { return guest.send("hello host"); }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard guard(host.lock);
        return !host.texts.empty() && host.texts.front() == "hello host";
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return transport.sendCtrl("g", "hello guest"); }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const auto texts = guest.receivedTexts();
        return !texts.empty() && texts.front() == "hello guest";
    }));

    // Statistics: the timing sample for lip sync and the network line of a direct call.
    std::atomic<int> samples{0};
    ::testing::internal::CaptureStderr();
    transport.getStats();
    std::string netLog;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        transport.getStats();
        return host.statsSamples.load() > 0;
    }));
    netLog = ::testing::internal::GetCapturedStderr();
    const std::size_t net = netLog.find("[LiveNet] g: direct (same network) local=host remote=host udp");
    ASSERT_NE(net, std::string::npos) << netLog;
    std::fprintf(stderr, "%s\n", netLog.substr(net, netLog.find('\n', net) - net).c_str());
    (void)samples;

    ::testing::internal::CaptureStderr();
    transport.closePeer("g");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[LiveRTC] guest g closed"), std::string::npos);
    transport.stop();
}

TEST_F(LiveCallLoopback, TheGuestSeesTheHostPictureAtHalfSizeAndHearsTheHost)
{
    LoopbackHost host;
    LibWebrtcTransport transport(loopbackOptions());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(transport.start("[]", host.callbacks()));
    const std::string startLog = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(startLog.find("[LiveRTC] ready (host audio yes, host video yes)"), std::string::npos) << startLog;
    transport.setHostPicture(true);

    // A guest that offered no media gets no host tracks: nothing is converted, counted or failed.
    LoopbackGuest textOnly(false);
    ASSERT_TRUE(loopbackConnect(transport, host, textOnly, "t"));
    std::vector<uint8_t> black(std::size_t(1280) * 720 * 4);
    std::vector<float> quiet(960 * 2);
    for (int i = 0; i < 5; ++i) {
        transport.sendHostPicture(black.data(), 1280, 720);
        transport.sendHostAudio(quiet.data(), 960);
    }
    EXPECT_EQ(transport.hostFeedCounts().pictures, 0u);
    EXPECT_EQ(transport.hostFeedCounts().soundChunks, 0u);
    EXPECT_EQ(transport.hostFeedCounts().guardFailures, 0u);
    {
        std::lock_guard guard(host.lock);
        host.states.clear();
    }

    LoopbackGuest guest(true);
    std::string answer;
    ASSERT_TRUE(loopbackConnect(transport, host, guest, "g", &answer));
    EXPECT_EQ(answer.find("a=recvonly"), std::string::npos) << answer;
    EXPECT_NE(answer.find("a=sendrecv"), std::string::npos) << answer;
    {
        livetest::LoopbackHostFeeder feeder(transport);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const auto media = guest.hostMedia();
            return media.pictures > 5 && media.soundFrames > 4800 && media.soundPeak > 8000;
        }));
    }
    const auto media = guest.hostMedia();
    EXPECT_EQ(media.width, 640);
    EXPECT_EQ(media.height, 360);
    EXPECT_NEAR(media.leftLuma, 82, 8) << "red in BT.601 limited range";
    EXPECT_NEAR(media.rightLuma, 145, 8) << "green";
    EXPECT_GT(media.soundPeak, 8000) << "the tone is heard, not silence";
    const auto counts = transport.hostFeedCounts();
    EXPECT_GT(counts.pictures, 0u);
    EXPECT_GT(counts.soundChunks, 0u);
    EXPECT_EQ(counts.guardFailures, 0u);

    // With the host picture off nothing is converted or counted; the voice goes on.
    transport.setHostPicture(false);
    transport.sendHostPicture(std::vector<uint8_t>(1280 * 720 * 4).data(), 1280, 720);
    EXPECT_EQ(transport.hostFeedCounts().pictures, counts.pictures);
    transport.stop();
}

// The guest sends a flash and, 200 ms later in its own media time, a beep, once a second,
// its pictures held 150 ms like a slow camera's. When they reach our callbacks shows how
// much later the picture comes than the sound; the statistics' playout estimates must tell
// lip sync the same gap.
TEST_F(LiveCallLoopback, PlayoutGapsMatchAFlashAndABeep200msApart)
{
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::vector<double> flashes, beeps, gaps;
    int samplesWithoutSource = 0;
    bool lit = false, loud = false;
    const auto ms = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count(); };
    LoopbackHost host;
    LiveTransportCallbacks callbacks = host.callbacks();
    callbacks.onPicture = [&](const std::string&, const uint8_t* rgba, int32_t w, int32_t h) {
        const bool bright = rgba[(std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)) * 4] > 128;
        std::lock_guard guard(lock);
        if (bright && !lit)
            flashes.push_back(ms(Clock::now()));
        lit = bright;
    };
    callbacks.onSound = [&](const std::string&, const float* samples, int32_t frames, int32_t, int32_t channels) {
        const double now = ms(Clock::now());
        std::lock_guard guard(lock);
        for (int32_t f = 0; f < frames; ++f) {
            const bool on = std::abs(samples[f * channels]) > 0.05f;
            if (on && !loud)
                beeps.push_back(now + f / 48.0); // the onset's place in its block
            // A beep of 1 kHz crosses zero: only a long quiet ends it.
            if (on)
                loud = true;
            else if (loud && f + 240 < frames && std::abs(samples[(f + 240) * channels]) <= 0.05f)
                loud = false;
        }
    };
    callbacks.onAvSample = [&](const std::string&, const LiveAvSample& s) {
        std::lock_guard guard(lock);
        if (s.audioPlayout > 0 && s.videoPlayout > 0)
            gaps.push_back(s.audioPlayout - s.videoPlayout);
        else
            ++samplesWithoutSource;
    };
    LibWebrtcTransport transport(loopbackOptions());
    ASSERT_TRUE(transport.start("[]", callbacks));
    LoopbackGuest guest(true, "ctrl", true, 150);
    ASSERT_TRUE(loopbackConnect(transport, host, guest, "g"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        transport.getStats();
        std::lock_guard guard(lock);
        return flashes.size() >= 6 && beeps.size() >= 6 && gaps.size() >= 10;
    }, 60000));
    transport.stop();

    // Each flash with the first beep after it; the first pair may have started mid-call.
    std::vector<double> apart;
    for (double flash : flashes)
        if (auto beep = std::find_if(beeps.begin(), beeps.end(), [&](double b) { return b > flash; });
            beep != beeps.end() && *beep - flash < 700)
            apart.push_back(*beep - flash);
    ASSERT_GE(apart.size(), 4u);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double pictureLate = 200 - median(apart); // how much longer the picture travelled
    const double gap = median(gaps);
    std::fprintf(stderr, "lip sync: flash to beep %.0f ms (sent 200 ms apart) over %zu pairs, so the picture is %+.0f ms "
                 "late; playout gap %+.0f ms over %zu samples, %d samples without a source\n",
                 median(apart), apart.size(), pictureLate, gap, gaps.size(), samplesWithoutSource);
    EXPECT_NEAR(pictureLate, 150, 60) << "the guest's held pictures";
    EXPECT_NEAR(gap, pictureLate, 60) << "the playout estimates tell the gap the flash and the beep show";
}

TEST_F(LiveCallLoopback, OffersWithoutAPeerRefusedAndStalledGetEmptyAnswers)
{
    LoopbackHost host;
    {
        LibWebrtcTransport notStarted(loopbackOptions());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(notStarted.handleOffer("g", "v=0"), "");
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                      "[LiveRTC] guest g: an offer arrived with no peer to answer it"),
                  std::string::npos);
    }
    {
        LibWebrtcTransport transport(loopbackOptions());
        ASSERT_TRUE(transport.start("[]", host.callbacks()));
        ::testing::internal::CaptureStderr();
        // A media section without ICE credentials or a fingerprint cannot be answered.
        const std::string refused = transport.handleOffer(
            "g", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                 "c=IN IP4 0.0.0.0\r\na=mid:0\r\na=rtpmap:111 opus/48000/2\r\na=sendonly\r\n");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, "");
        EXPECT_EQ(log.find("no answer in 6s"), std::string::npos) << log;
    }
    {
        LibWebrtcTransport::Options o = loopbackOptions();
        o.stallAnswers = true;
        o.answerWait = std::chrono::milliseconds(300);
        LibWebrtcTransport transport(o);
        ASSERT_TRUE(transport.start("[]", host.callbacks()));
        LoopbackGuest guest(false);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !guest.takeOffer().empty(); }));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(transport.handleOffer("g", guest.takeOffer()), "");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[LiveRTC] guest g: no answer in 6s — the peer is dropped"), std::string::npos) << log;
        EXPECT_NE(log.find("[LiveRTC] guest g closed"), std::string::npos) << "dropped before the empty answer";
        EXPECT_FALSE(transport.sendCtrl("g", "x")) << "no peer is left";
    }
}

TEST_F(LiveCallLoopback, ATunnelGuestReachesALocalServerAndASecondChannelReplacesThePump)
{
    std::string body(1 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 253);
    httplib::Server server;
    server.Get("/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/octet-stream"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { server.listen_after_bind(); });

    LoopbackHost host;
    {
        LibWebrtcTransport transport(loopbackOptions());
        ASSERT_TRUE(transport.start("[]", host.callbacks()));
        transport.addTunnel("t", port);
        LoopbackGuest guest(false, "tun");
        ASSERT_TRUE(loopbackConnect(transport, host, guest, "t"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return guest.channelOpen(); }));
        const std::string get = "GET /big HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        guest.sendTunnel(nullptr, 1, 0xFFFFFFFFu);
        guest.sendTunnel(nullptr, 2, 0xFFFFFFFFu, get);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !guest.received(0xFFFFFFFFu).empty(); }));
        const std::string answer = guest.received(0xFFFFFFFFu);
        ASSERT_GE(answer.size(), body.size());
        EXPECT_TRUE(answer.compare(answer.size() - body.size(), body.size(), body) == 0) << "byte for byte";

        // A new "tun" channel takes over; the old pump ends off the media engine's threads.
        GstWebRTCDataChannel* second = guest.openChannel("tun");
        ASSERT_TRUE(testsupport::waitUntil([&] { return guest.channelOpen(second); }));
        guest.sendTunnel(second, 1, 7);
        guest.sendTunnel(second, 2, 7, get);
        EXPECT_TRUE(testsupport::waitUntil([&] { return guest.received(7).size() >= body.size(); }));
        gst_object_unref(second);
        transport.stop();
    }
    server.stop();
    listening.join();
}

} // namespace
