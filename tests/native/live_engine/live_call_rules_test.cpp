// The pure rules under the call transport: the ICE list, the answer's Opus parameters,
// relay addresses, the halved host picture, the host sound chunks and the link watch.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "live/guests/gst/live_call_stats.h"
#include "live/guests/gst/live_host_picture_convert.h"
#include "live/guests/gst/live_host_sound_chunker.h"
#include "live/guests/gst/live_ice_servers.h"
#include "live/guests/gst/live_link_watch.h"
#include "live/guests/gst/live_sdp_rewrite.h"

using namespace tarnwicklive;

namespace {

const char kStun[] = "stun:stun.example.net:3478";

std::string iceRows(const std::vector<LiveIceServer>& servers)
{
    std::string out;
    for (const auto& s : servers)
        out += s.uri + "|" + s.username + "|" + s.password + "\n";
    return out;
}

TEST(LiveCallRules, IceListsBecomeServerEntries)
{
    std::string twelve = "[";
    for (int i = 0; i < 12; ++i)
        twelve += std::string(i ? "," : "") + R"({"urls":"turn:h)" + std::to_string(i) + R"(:3478"})";
    twelve += "]";
    const struct {
        const char* what;
        std::string text;
        std::string servers;
    } rows[] = {
        {"empty", "", std::string(kStun) + "||\n"},
        {"not JSON", "[{\"urls\":", std::string(kStun) + "||\n"},
        {"one object, two addresses",
         R"([{"urls":["stun:s:3478","turn:t:3478"],"username":"u","credential":"c"}])",
         "stun:s:3478|u|c\nturn:t:3478|u|c\n"},
        {"url with a password only", R"([{"url":"turn:t:3478","password":"p"}])", "turn:t:3478||p\n"},
        {"the credential wins", R"([{"url":"turns:t:443","credential":"c","password":"p"}])", "turns:t:443||c\n"},
        {"other schemes and capitals skipped",
         R"([{"urls":["http://x","STUN:s:1","TURN:t:1"]},{"urls":"stun:ok:1"}])", "stun:ok:1||\n"},
        {"only other schemes", R"([{"urls":["http://x"]}])", std::string(kStun) + "||\n"},
        {"username before urls keeps its credentials",
         R"([{"username":"u","credential":"c","urls":"turn:t:3478"}])", "turn:t:3478|u|c\n"},
        {"escaped quotes decoded", R"([{"urls":"turn:t:1","username":"a\"b","credential":"c"}])",
         "turn:t:1|a\"b|c\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(iceRows(parseIceServers(row.text, kStun)), row.servers) << row.what;

    const auto eight = parseIceServers(twelve, kStun);
    ASSERT_EQ(eight.size(), kMaxIceServers);
    EXPECT_EQ(eight.back().uri, "turn:h7:3478");
    EXPECT_TRUE(parseIceServers("", "").empty()) << "an emptied default gives no server";
    EXPECT_FALSE(iceListHasServers("no list"));
    EXPECT_TRUE(iceListHasServers(R"([{"urls":"stun:s:1"}])"));
}

TEST(LiveCallRules, RelayAddressesCarryPercentEncodedCredentials)
{
    EXPECT_EQ(turnServerUri({"turn:relay.example.net:3478", "a:b@c", "p/w d"}),
              "turn://a%3Ab%40c:p%2Fw%20d@relay.example.net:3478");
    EXPECT_EQ(turnServerUri({"turns:relay:443?transport=tcp", "u", "p"}), "turns://u:p@relay:443?transport=tcp");
    EXPECT_EQ(stunServerUri({"stun:stun.example.net:3478", "", ""}), "stun://stun.example.net:3478");
    EXPECT_EQ(turnServerUri({"turn:", "u", "p"}), "");
}

TEST(LiveCallRules, AnswersCarryStereoOpusParameters)
{
    const std::string pre = "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n";
    const std::string all = "stereo=1;sprop-stereo=1;maxaveragebitrate=128000;useinbandfec=1;usedtx=0;maxplaybackrate=48000";
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } rows[] = {
        {"parameters kept, missing ones appended", pre + "a=fmtp:111 minptime=10;useinbandfec=1\r\n",
         pre + "a=fmtp:111 minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1;maxaveragebitrate=128000;usedtx=0;"
               "maxplaybackrate=48000\r\n"},
        {"usedtx replaced, another case left", pre + "a=fmtp:111 usedtx=1;Stereo=0\r\n",
         pre + "a=fmtp:111 usedtx=0;Stereo=0;stereo=1;sprop-stereo=1;maxaveragebitrate=128000;useinbandfec=1;"
               "maxplaybackrate=48000\r\n"},
        {"no fmtp line: one inserted after the rtpmap line", pre + "a=sendrecv\r\n",
         pre + "a=fmtp:111 " + all + "\r\na=sendrecv\r\n"},
        {"capitals of the codec", "a=rtpmap:96 OPUS/48000/2\na=fmtp:96 x\n", "a=rtpmap:96 OPUS/48000/2\na=fmtp:96 x;" + all + "\n"},
        {"opus at 16 kHz is not ours", "a=rtpmap:100 opus/16000\r\na=fmtp:100 usedtx=1\r\n",
         "a=rtpmap:100 opus/16000\r\na=fmtp:100 usedtx=1\r\n"},
        {"no rtpmap at all", "v=0\r\nm=video 9 RTP 96\r\n", "v=0\r\nm=video 9 RTP 96\r\n"},
        {"rtpmap without a line end and no fmtp", "a=rtpmap:111 opus/48000/2", "a=rtpmap:111 opus/48000/2"},
        {"names without values and spaces", pre + "a=fmtp:111  flag; ;x=1\r\n",
         pre + "a=fmtp:111 flag;x=1;" + all + "\r\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(mungeSdp(row.in), row.out) << row.what;
}

struct I420 {
    std::vector<uint8_t> planes;
    int32_t w = 0, h = 0;
};

I420 halfOf(int32_t width, int32_t height, uint32_t rgb)
{
    std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8_t(rgb >> 16);
        rgba[i + 1] = uint8_t(rgb >> 8);
        rgba[i + 2] = uint8_t(rgb);
        rgba[i + 3] = 255;
    }
    I420 out;
    if (!halfSizeI420(rgba.data(), width, height, out.planes, out.w, out.h))
        out.w = out.h = -1;
    return out;
}

TEST(LiveCallRules, TheHostPictureIsHalvedIntoBt601LimitedRange)
{
    const struct {
        int32_t width, height, w, h;
    } sizes[] = {{1280, 720, 640, 360}, {1281, 721, 640, 360}, {1920, 1080, 960, 540}, {3, 3, 2, 2},
                 {2, 2, -1, -1},       {3, 2, -1, -1}};
    for (const auto& s : sizes) {
        const I420 out = halfOf(s.width, s.height, 0x808080);
        EXPECT_EQ(out.w, s.w) << s.width << "x" << s.height;
        EXPECT_EQ(out.h, s.h) << s.width << "x" << s.height;
        if (out.w > 0) {
            EXPECT_EQ(out.planes.size(), std::size_t(s.w * s.h * 3 / 2));
        }
    }
    const struct {
        uint32_t rgb;
        uint8_t y, u, v;
    } colours[] = {{0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0xFF0000, 82, 90, 240},
                   {0x00FF00, 144, 54, 34},  {0x0000FF, 41, 240, 110}};
    for (const auto& c : colours) {
        const I420 out = halfOf(8, 8, c.rgb);
        ASSERT_EQ(out.w, 4);
        EXPECT_EQ(out.planes[0], c.y) << std::hex << c.rgb;
        EXPECT_EQ(out.planes[16], c.u) << std::hex << c.rgb;
        EXPECT_EQ(out.planes[20], c.v) << std::hex << c.rgb;
    }
}

TEST(LiveCallRules, HostSoundLeavesIn480FrameChunksAndLeftoversWait)
{
    LiveHostSoundChunker chunker;
    std::vector<std::vector<int16_t>> chunks;
    const auto keep = [&](const int16_t* s, int32_t frames) { chunks.emplace_back(s, s + frames * 2); };
    std::vector<float> block(200, 0.5f);
    block[0] = 1.5f;
    block[1] = -1.5f;
    for (int call = 0; call < 4; ++call)
        chunker.push(block.data(), 100, keep);
    EXPECT_TRUE(chunks.empty());
    chunker.push(block.data(), 100, keep);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].size(), 960u);
    EXPECT_EQ(chunker.pendingSamples(), 40u);
    EXPECT_EQ(chunks[0][0], 32767);
    EXPECT_EQ(chunks[0][1], -32767);
    EXPECT_EQ(chunks[0][2], 16383) << "toward zero";
}

StatsRecord statsEntry(std::string type, std::string id, int64_t us, std::map<std::string, double> numbers,
                       std::map<std::string, std::string> texts)
{
    return {std::move(type), std::move(id), us, std::move(numbers), std::move(texts)};
}

struct StatsFixture {
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(100000);
    LiveCallStats stats{[t = now] { return t->load(); }};
    std::vector<LiveAvSample> samples;

    std::string line(const std::vector<StatsRecord>& report)
    {
        testing::internal::CaptureStderr();
        stats.read("ann", report, [&](const std::string&, const LiveAvSample& s) { samples.push_back(s); });
        return testing::internal::GetCapturedStderr();
    }
};

StatsRecord statsVideo(int64_t us, double bytes)
{
    return statsEntry("inbound-rtp", "v", us,
                      {{"bytesReceived", bytes}, {"frameWidth", 640}, {"frameHeight", 360}, {"framesPerSecond", 30},
                       {"framesDecoded", 300}, {"packetsLost", 2}, {"nackCount", 3}, {"pliCount", 1}},
                      {{"kind", "video"}});
}

StatsRecord statsAudio(int64_t us)
{
    return statsEntry("inbound-rtp", "a", us, {{"packetsLost", 1}, {"jitter", 0.004}}, {{"kind", "audio"}});
}

TEST(LiveCallRules, NetworkLinesComeAtOnceThenEvery5SecondsWithTheAverageRate)
{
    StatsFixture f;
    const std::vector<StatsRecord> pair = {
        statsEntry("transport", "t", 0, {}, {{"selectedCandidatePairId", "p"}}),
        statsEntry("candidate-pair", "p", 0, {{"currentRoundTripTime", 0.012}, {"availableIncomingBitrate", 2500000}},
                   {{"localCandidateId", "l"}, {"remoteCandidateId", "r"}}),
        statsEntry("local-candidate", "l", 0, {}, {{"candidateType", "host"}, {"protocol", "udp"}}),
        statsEntry("remote-candidate", "r", 0, {}, {{"candidateType", "host"}}),
    };
    auto report = [&](int64_t us, double bytes) {
        std::vector<StatsRecord> r = pair;
        r.push_back(statsVideo(us, bytes));
        r.push_back(statsAudio(us));
        return r;
    };
    EXPECT_EQ(f.line(report(1000000, 10000)),
              "[LiveNet] ann: direct (same network) local=host remote=host udp rtt=12ms room=2500kbps | video 640x360 "
              "30fps -1kbps lost=2 dropped=0 freezes=0 (0.0s) nack=3 pli=1 | audio lost=1 jitter=4ms concealed=0.0%\n");
    *f.now += 4999;
    EXPECT_EQ(f.line(report(2000000, 20000)), "") << "within 5 s: no line, the previous bytes stay";
    *f.now += 1;
    EXPECT_NE(f.line(report(6000000, 635000)).find(" 1000kbps "), std::string::npos) << "(635000 - 10000) B over 5 s";
    *f.now += 5000;
    EXPECT_NE(f.line(report(11000000, 1000)).find(" -1kbps "), std::string::npos) << "a restarted stream";
    ASSERT_EQ(f.samples.size(), 4u) << "every report feeds lip sync";
    EXPECT_EQ(f.samples[0].timestamp, 1000000);
    EXPECT_EQ(f.samples[0].framesDecoded, 300u);
    EXPECT_EQ(f.samples[0].audioPlayout, -1);
}

// The media engine reports decoded frames, never a frame rate: the line's rate comes from
// the count (it once read 0fps while video flowed).
TEST(LiveCallRules, TheNetworkLinesFrameRateComesFromTheDecodedFrames)
{
    StatsFixture f;
    auto engineVideo = [](int64_t us, double frames) {
        return std::vector<StatsRecord>{statsEntry("inbound-rtp", "v", us, {{"bytesReceived", 1000}, {"framesDecoded", frames}},
                                                   {{"kind", "video"}})};
    };
    EXPECT_NE(f.line(engineVideo(1000000, 300)).find(" 0fps "), std::string::npos) << "nothing to compare yet";
    *f.now += 5000;
    EXPECT_NE(f.line(engineVideo(6000000, 450)).find(" 30fps "), std::string::npos) << "150 frames in 5 s";
    *f.now += 5000;
    EXPECT_NE(f.line(engineVideo(11000000, 12)).find(" 0fps "), std::string::npos) << "a restarted count";
}

TEST(LiveCallRules, RoutesAndMissingEntriesOfANetworkLine)
{
    const auto candidates = [](const char* local, const char* remote) {
        return std::vector<StatsRecord>{
            statsEntry("candidate-pair", "p", 0, {{"nominated", 1}}, {{"state", "succeeded"}, {"localCandidateId", "l"},
                                                                      {"remoteCandidateId", "r"}}),
            statsEntry("local-candidate", "l", 0, {}, {{"candidateType", local}, {"protocol", "tcp"}}),
            statsEntry("remote-candidate", "r", 0, {}, {{"candidateType", remote}})};
    };
    const struct {
        const char* what;
        std::vector<StatsRecord> report;
        const char* part;
    } rows[] = {
        {"relay on either side", candidates("relay", "host"),
         ": RELAY (through the internet) local=relay remote=host tcp rtt=-1ms room=-1kbps | video none | audio none"},
        {"a public address", candidates("host", "srflx"), ": direct (via public address) local=host remote=srflx tcp"},
        {"no pair at all", {}, ": unknown  rtt=-1ms room=-1kbps | video none | audio none"},
        {"no samples counted", {statsEntry("inbound-rtp", "a", 5, {{"totalSamplesReceived", 0}, {"concealedSamples", 9}},
                                           {{"mediaType", "audio"}})},
         "| audio lost=0 jitter=0ms concealed=0.0%"},
    };
    for (const auto& row : rows) {
        StatsFixture f;
        EXPECT_NE(f.line(row.report).find(row.part), std::string::npos) << row.what << "\n" << f.line(row.report);
    }
    StatsFixture audioOnly;
    audioOnly.line({statsAudio(7000)});
    ASSERT_EQ(audioOnly.samples.size(), 1u);
    EXPECT_EQ(audioOnly.samples[0].timestamp, 7000);
    EXPECT_EQ(audioOnly.samples[0].videoPlayout, -1);
    EXPECT_EQ(audioOnly.samples[0].framesDecoded, 0u);
    EXPECT_EQ(LiveCallStats::memberName("selected-candidate-pair-id"), "selectedCandidatePairId");
}

} // namespace

#include "live/guests/gst/live_gst_plugins.h"

namespace {

// scripts/setup-deps installs the call's elements; an unknown element is reported absent.
TEST(LiveCallRules, TheMediaEngineFindsTheCallElements)
{
    const LiveGstPlugins plugins = checkLiveGstPlugins();
    EXPECT_TRUE(plugins.library) << ::testing::PrintToString(plugins.missing);
    EXPECT_TRUE(plugins.hostVideo);
    EXPECT_TRUE(plugins.hostAudio);
    EXPECT_FALSE(liveGstElementPresent("no-such-element-here"));
}

} // namespace

#include "live/guests/gst/live_gst_host_feed.h"

namespace {

// The host tracks are payloaded with the type the guest's offer gave the codec.
TEST(LiveCallRules, TheHostTracksTakeTheOfferedPayloadTypes)
{
    const std::string offer = "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                              "m=audio 9 UDP/TLS/RTP/SAVPF 0 111\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:111 opus/48000/2\r\n"
                              "m=video 9 UDP/TLS/RTP/SAVPF 102 120\r\na=rtpmap:102 H264/90000\r\na=rtpmap:120 VP8/90000\r\n"
                              "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n";
    GstSDPMessage* sdp = nullptr;
    ASSERT_EQ(gst_sdp_message_new_from_text(offer.c_str(), &sdp), GST_SDP_OK);
    const struct {
        const char *media, *encoding;
        int32_t payloadType;
    } cases[] = {{"audio", "OPUS", 111}, {"video", "VP8", 120} /* the first video section's */, {"video", "H264", 102},
                 {"audio", "G722", -1}, {"application", "VP8", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(LiveGstHostFeed::offeredPayloadType(sdp, c.media, c.encoding), c.payloadType) << c.media << " " << c.encoding;
    EXPECT_EQ(LiveGstHostFeed::offeredPayloadType(nullptr, "audio", "OPUS"), -1);
    gst_sdp_message_free(sdp);
}


// One script per row: at each time (ms) either a state from webrtcbin, media, a control
// text, or a check with the report it must give.
TEST(LiveCallRules, ALinkThatGoesSilentIsReportedDisconnectedThenFailed)
{
    struct Step {
        int64_t at;
        const char* what; // "state:<s>", "media", "text", or "check"
        const char* report = "";
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } rows[] = {
        {"media that stops: disconnected at 600 ms, failed at 5 s, connected when it comes back",
         {{0, "state:connected"}, {100, "media"}, {600, "check"}, {700, "check", "disconnected"}, {800, "check"},
          {5099, "check"}, {5100, "check", "failed"}, {5200, "check"}, {5300, "media"}, {5300, "check", "connected"}}},
        {"steady media keeps it quiet", {{0, "state:connected"}, {0, "media"}, {500, "media"}, {1000, "media"}, {1500, "check"}}},
        {"a peer that never sent media is not judged (text-only guests, tunnels)",
         {{0, "state:connected"}, {10, "text"}, {9000, "check"}}},
        {"control texts keep a media guest's link alive",
         {{0, "state:connected"}, {0, "media"}, {400, "text"}, {900, "check"}, {1000, "check", "disconnected"}}},
        {"webrtcbin's own states stand the watch down",
         {{0, "state:connected"}, {0, "media"}, {100, "state:disconnected"}, {9000, "check"}}},
        {"connecting again counts as something received",
         {{0, "state:connected"}, {0, "media"}, {100, "state:disconnected"}, {8000, "state:connected"}, {8500, "check"},
          {8600, "check", "disconnected"}}},
        {"media back before failing: connected, then judged afresh",
         {{0, "state:connected"}, {0, "media"}, {600, "check", "disconnected"}, {1000, "media"}, {1000, "check", "connected"},
          {1600, "check", "disconnected"}, {6000, "check", "failed"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LiveLinkWatch watch;
        for (const Step& step : row.steps) {
            const std::string what = step.what;
            if (what.rfind("state:", 0) == 0) {
                watch.onState(what.substr(6), step.at);
            } else if (what == "media" || what == "text") {
                watch.onMedia(step.at, what == "media");
            } else {
                int64_t silent = 0;
                EXPECT_EQ(watch.check(step.at, silent), step.report) << "at " << step.at << " ms";
            }
        }
    }
}

} // namespace
