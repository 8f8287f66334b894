// Multistream destinations against loopback RTMP servers, a closed port and a silent
// listener.
#include "live/output/live_multistream.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarnwicklive;
using namespace liveoutputtest;

namespace {

// Offers the clip's packets to the set at about real time until stopped.
class MultiFeeder {
public:
    // Starts the feeding thread at once. It keeps references to the clip and the set, so both must
    // outlive the feeder, and the clip must hold at least one packet because the index is taken
    // modulo the packet count.
    MultiFeeder(EncodedClip& clip, LiveMultistream& set) : clip_(clip), set_(set)
    {
        thread_ = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; !stop_.load(); ++i) {
                const auto& p = clip_.packets[i % clip_.packets.size()];
                const AVRational tb = p.isVideo ? clip_.video.codecContext()->time_base
                                                : clip_.audio.codecContext()->time_base;
                const int64_t round = static_cast<int64_t>(i / clip_.packets.size());
                // The due time is the packet's own time plus the length of the rounds already
                // played. With a 2 s clip, a packet at 500,000 us is due at 2,500,000 us in round
                // 1.
                const int64_t dueUs = av_rescale_q(p.packet->dts, tb, AVRational{1, 1000000}) + round * clip_.lengthUs;
                // Sleeping until a time counted from the fixed start keeps delays from adding up.
                // The first AAC packets can have a negative stamp from priming, which is raised to
                // 0.
                std::this_thread::sleep_until(start + std::chrono::microseconds(std::max<int64_t>(0, dueUs)));
                clip_.offer(i, [this](AVPacket* packet, bool isVideo) {
                    return isVideo ? set_.pushVideo(packet) : set_.pushAudio(packet);
                });
            }
        });
    }
    ~MultiFeeder()
    {
        // Set before the join, since the loop has no other end. The thread notices it after its
        // current sleep and push.
        stop_ = true;
        thread_.join();
    }

private:
    EncodedClip& clip_;
    LiveMultistream& set_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Returns the state text of one destination, or an empty string if the id is not found. The id
// must be given as it appears in the JSON, with its escapes.
std::string multiJsonState(const std::string& json, const std::string& id)
{
    const size_t at = json.find("{\"id\":\"" + id + "\",\"state\":\"");
    if (at == std::string::npos)
        return {};
    // The 18 is the fixed text around the id: 7 characters before it and 11 after it, up to the
    // opening quote of the state value.
    const size_t from = at + id.size() + 18;
    return json.substr(from, json.find('"', from) - from);
}

} // namespace

TEST(LiveMultistream, StartCountsTheLiveDestinationsAndMarksTheUnreachableFailed)
{
    testsupport::TempDir dir;
    LoopbackRtmpServer first(freeLoopbackPort(), (dir / "a.flv").string());
    LoopbackRtmpServer second(freeLoopbackPort(), (dir / "b.flv").string());
    ASSERT_TRUE(first.started() && second.started());
    // Nothing is started on this port, so a connection to it is refused.
    const int closedPort = freeLoopbackPort();
    EncodedClip clip;
    ASSERT_TRUE(clip.make(320, 180, 30, 1500, 2.0));
    // Capturing begins before the set starts, so that the lines logged while connecting are
    // included.
    StderrCapture log(dir / "stderr.txt");
    LiveMultistream set;
    EXPECT_EQ(set.outputsJson(), "[]");
    const std::string oddId = "c\"x\ny";
    const int live = set.start({{"a", first.url()}, {"b", second.url()},
                                {oddId, "rtmp://127.0.0.1:" + std::to_string(closedPort) + "/app/SECRETKEY123"}},
                               clip.video.codecContext(), clip.audio.codecContext());
    EXPECT_EQ(live, 2);
    // A search with rfind from position 0 can only match at the start, so this checks the
    // beginning of the message.
    EXPECT_EQ(set.firstFailure().rfind(oddId + ": connect failed: ", 0), 0u) << set.firstFailure();
    {
        MultiFeeder feeder(clip, set);
        // The failed destination stays at 0 kbps. The first and the last zero rate are the same
        // match once both live destinations report a rate.
        ASSERT_TRUE(waitUntil([&] { return set.outputsJson().find("\"kbps\":0,") == set.outputsJson().rfind("\"kbps\":0,"); },
                              5000));
        const std::string json = set.outputsJson();
        EXPECT_EQ(multiJsonState(json, "a"), "live") << json;
        EXPECT_EQ(multiJsonState(json, "b"), "live") << json;
        // the id's quote escaped, its line break left out; the failed one sends nothing
        const size_t odd = json.find("{\"id\":\"c\\\"xy\",\"state\":\"failed\",\"kbps\":0,\"dropped\":0,\"error\":\"connect failed: ");
        EXPECT_NE(odd, std::string::npos) << json;
        EXPECT_EQ(json.find("\"id\":\"a\",\"state\":\"live\",\"kbps\":0,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"id\":\"a\",\"state\":\"live\",\"kbps\":"), std::string::npos) << json;

        // retrying a live destination does nothing; a failed one is tried again at once
        const int attemptsA = set.attemptCount("a");
        const int attemptsOdd = set.attemptCount(oddId);
        set.retryOutput("a");
        set.retryOutput(oddId);
        ASSERT_TRUE(waitUntil([&] { return set.attemptCount(oddId) == attemptsOdd + 1; }, 5000));
        ASSERT_TRUE(waitUntil([&] { return multiJsonState(set.outputsJson(), "c\\\"xy") == "failed"; }, 5000));
        // Checked only after the other retry has run its course, so a wrongly started attempt on
        // the live destination has had time to show.
        EXPECT_EQ(set.attemptCount("a"), attemptsA);
        EXPECT_EQ(multiJsonState(set.outputsJson(), "a"), "live");
    }
    // The feeder has been joined by now, so no packet is pushed while the set stops. Stopping
    // comes before the servers are finished and their files probed.
    set.stop();
    EXPECT_EQ(set.outputsJson(), "[]");
    EXPECT_TRUE(first.finish());
    EXPECT_TRUE(second.finish());
    EXPECT_GT(testsupport::ffprobe({"-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames",
                                    "-of", "csv=p=0", QString::fromStdString((dir / "a.flv").string())})
                  .toInt(),
              0);
    const std::string text = log.release();
    // The stream key is part of the failed destination's URL and must not reach the log.
    EXPECT_EQ(text.find("SECRETKEY123"), std::string::npos) << text;
    EXPECT_NE(text.find("[LiveMulti] a: live\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[LiveMulti] c\"x?y: failed - connect failed: "), std::string::npos) << text; // one line
}

TEST(LiveMultistream, ALostDestinationReconnectsAndComesBackOnAir)
{
    testsupport::TempDir dir;
    // The port is kept so that the second server can come up at the address the destination keeps
    // retrying.
    const int port = freeLoopbackPort();
    auto server = std::make_unique<LoopbackRtmpServer>(port, (dir / "a.flv").string());
    ASSERT_TRUE(server->started());
    EncodedClip clip;
    ASSERT_TRUE(clip.make(320, 180, 30, 1500, 2.0));
    StderrCapture log(dir / "stderr.txt");
    LiveMultistream set;
    ASSERT_EQ(set.start({{"main", server->url()}}, clip.video.codecContext(), clip.audio.codecContext()), 1);
    MultiFeeder feeder(clip, set);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server->kill();
    ASSERT_TRUE(waitUntil([&] { return log.text().find("[LiveMulti] main: connection lost - reconnecting") != std::string::npos; },
                          15000));
    // the old writer is closed first, then the state changes
    EXPECT_TRUE(waitUntil([&] { return multiJsonState(set.outputsJson(), "main") == "reconnecting"; }, 5000));
    // The new server is built before the old object is destroyed, so the port is only available
    // because the old one was killed above.
    server = std::make_unique<LoopbackRtmpServer>(port, (dir / "b.flv").string());
    ASSERT_TRUE(server->started());
    ASSERT_TRUE(waitUntil([&] { return log.text().find("[LiveMulti] main: back on air") != std::string::npos; }, 20000))
        << log.text();
    EXPECT_EQ(multiJsonState(set.outputsJson(), "main"), "live");
    set.stop();
}

TEST(LiveMultistream, ReconnectsFollowTheBackOffOnTheInjectedClock)
{
    testsupport::TempDir dir;
    LoopbackRtmpServer server(freeLoopbackPort(), (dir / "a.flv").string());
    ASSERT_TRUE(server.started());
    EncodedClip clip;
    ASSERT_TRUE(clip.make(320, 180, 30, 1500, 2.0));
    // Time stands still unless the test moves it, so the back-off is checked without waiting for
    // it. It is atomic because the set can read it while the test advances it.
    std::atomic<int64_t> fakeNs{1'000'000'000'000LL};
    LiveMultistream set;
    set.setClock([&] { return fakeNs.load(); });
    ASSERT_EQ(set.start({{"main", server.url()}}, clip.video.codecContext(), clip.audio.codecContext()), 1);
    MultiFeeder feeder(clip, set);
    server.kill();
    // lost: one attempt at once (refused), then 2, 4, 8, 16, 30, 30 s on this clock
    ASSERT_TRUE(waitUntil([&] { return set.attemptCount("main") == 2; }, 15000));
    const int delaysMs[] = {2000, 4000, 8000, 16000, 30000, 30000};
    int attempts = 2;
    for (const int delay : delaysMs) {
        // Stops 1 ms short of the delay, where no attempt may happen, then adds the last
        // millisecond. For the first delay that is 1999 ms with the count still 2, then 2000 ms
        // and a count of 3.
        fakeNs += static_cast<int64_t>(delay - 1) * 1000000;
        std::this_thread::sleep_for(std::chrono::milliseconds(600)); // more than two polls
        EXPECT_EQ(set.attemptCount("main"), attempts) << "before " << delay << " ms";
        fakeNs += 1000000;
        ASSERT_TRUE(waitUntil([&] { return set.attemptCount("main") == attempts + 1; }, 3000)) << delay;
        ++attempts;
        EXPECT_EQ(multiJsonState(set.outputsJson(), "main"), "reconnecting");
    }
    set.stop();
}

TEST(LiveMultistream, StopWhileADestinationStillConnectsReturnsPromptly)
{
    SilentListener silent;
    EncodedClip clip;
    ASSERT_TRUE(clip.make(160, 96, 30, 300, 0.2));
    LiveMultistream set;
    // Starts at -1 so that a 0 can only come from start returning with no live destination.
    std::atomic<int> result{-1};
    // Connecting to the silent listener keeps start waiting, so it runs on its own thread while
    // this one calls stop.
    std::thread starter([&] {
        result = set.start({{"slow", "rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/app/key"}},
                           clip.video.codecContext(), clip.audio.codecContext());
    });
    // Gives start time to get into the handshake, so that stop interrupts a connection under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto begun = std::chrono::steady_clock::now();
    set.stop();
    const auto waited = std::chrono::steady_clock::now() - begun;
    // Joined before the result is read, and before the set and clip it uses go out of scope.
    starter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_LT(waited, std::chrono::seconds(8)); // not the 15 s of the handshake time-out
    EXPECT_EQ(set.outputsJson(), "[]");
}
