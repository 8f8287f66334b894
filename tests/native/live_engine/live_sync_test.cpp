// Lip sync with time fed in: where the gap comes from, how the delays move towards it,
// and which samples it ignores.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_sync.h"

using namespace tarnwicklive;

namespace {

// Drives the sync and one guest source from a fake clock, so minutes of lip-sync behaviour run
// instantly and give the same result each time. A case feeds samples into the sync, which sets the
// delays on the source; the case then reads those delays back or checks the lines captured from
// stderr. Both objects hold the same clock pointer, so moving it once moves time for both.
struct SyncFixture {
    // Must stay declared before the source and the sync, whose initialisers copy this pointer.
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(100000);
    LiveGuestSourceWin share{"ann", "box", [t = now] { return t->load(); }};
    LiveSync sync{[t = now] { return t->load(); }};
    int64_t timestampUs = 5000000;
    uint64_t frames = 1000;

    // A measured cushion of 40 ms: the newest sound came 20 ms before the pull, with 20 ms
    // of sound queued ahead of it.
    void cushionAt40ms()
    {
        // Two floats make one stereo frame: 1920 floats are 960 frames, or 20 ms at 48 kHz, and
        // 3840 floats are 40 ms.
        const std::vector<float> ahead(1920, 0.1f), newest(3840, 0.1f);
        share.pushSound(ahead.data(), 960, 48000, 2);
        share.pushSound(newest.data(), 1920, 48000, 2);
        *now += 20;
        std::vector<float> out(1920);
        share.pullSound(out.data(), 960);
    }
    // One sample a second at 30 pictures a second with a playout gap of rawGap.
    void sample(int32_t rawGap)
    {
        LiveAvSample s;
        // Media time and frame count advance together, 30 frames per 1,000,000 us, which yields
        // the 30 fps seen in the log.
        timestampUs += 1000000;
        frames += 30;
        s.timestamp = timestampUs;
        s.framesDecoded = frames;
        s.audioPlayout = 50000.0 + rawGap;
        s.videoPlayout = 50000.0;
        sync.onSample("ann", s, share);
        *now += 1000;
    }
};

// Records only changes of the chosen delay, leaving out the initial zero: readings 0, 0, 40, 40,
// 80 give {40, 80}. A later return to zero would be recorded.
std::vector<int32_t> syncMoves(SyncFixture& f, int32_t rawGap, int samples, bool picture)
{
    std::vector<int32_t> moves;
    for (int i = 0; i < samples; ++i) {
        f.sample(rawGap);
        const int32_t v = picture ? f.share.pictureDelayMs() : f.share.heldSoundMs();
        if (moves.empty() ? v != 0 : v != moves.back())
            moves.push_back(v);
    }
    return moves;
}

TEST(LiveSync, DelaysMoveTowardsASteadyGapIn40msStepsAndStopWithinTolerance)
{
    SyncFixture ahead;
    ahead.cushionAt40ms();
    ASSERT_EQ(ahead.share.cushionMs(), 40);
    EXPECT_EQ(syncMoves(ahead, 200, 60, false), (std::vector<int32_t>{40, 80, 120, 160}))
        << "+200 ms less the 40 ms cushion";
    EXPECT_EQ(ahead.share.pictureDelayMs(), 0);

    SyncFixture behind;
    // No cushion is set up here, so the target is 100 ms; the picture stops at 80 because the
    // remaining 20 ms is within tolerance.
    EXPECT_EQ(syncMoves(behind, -100, 60, true), (std::vector<int32_t>{40, 80}));
    EXPECT_EQ(behind.share.heldSoundMs(), 0);
}

TEST(LiveSync, ALastingJumpIsFollowedAfterEightCandidates)
{
    SyncFixture f;
    // Builds a settled history around 0 ms, against which 400 ms counts as a jump.
    for (int i = 0; i < 15; ++i)
        f.sample(0);
    testing::internal::CaptureStderr();
    std::vector<int32_t> held;
    for (int i = 0; i < 7; ++i) {
        f.sample(400);
        held.push_back(f.share.heldSoundMs());
    }
    EXPECT_EQ(held, std::vector<int32_t>(7, 0)) << "seven candidates are skipped";
    f.sample(400);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[LiveSync] box ann: the gap has moved to about +400ms — following it\n"), std::string::npos)
        << log;
    // The eight candidates become the new history, so two more samples are needed to reach the ten
    // gaps a move requires.
    EXPECT_EQ(f.share.heldSoundMs(), 0) << "eight gaps: no move yet";
    f.sample(400);
    EXPECT_EQ(f.share.heldSoundMs(), 0);
    f.sample(400);
    EXPECT_EQ(f.share.heldSoundMs(), 40) << "ten gaps again: the first step";
}

TEST(LiveSync, OutliersAndSamplesWithoutTimingAreDroppedAndLinesComeEvery10Seconds)
{
    SyncFixture f;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 30; ++i)
        f.sample(i == 8 ? 500 : 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.share.heldSoundMs(), 0);
    EXPECT_EQ(log.find("has moved"), std::string::npos);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(log.substr(at, end - at));
    // Samples fall at 0 to 29 s on the fake clock, so lines come at 0, 10 and 20 s.
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_EQ(lines[0], "[LiveSync] box ann: gap +0ms (playout, skipped), picture 0 fps, cushion 0ms, picture wait "
                        "0ms | middle +0ms over 0, spread 0ms, 1 dropped -> hold sound 0ms, picture 0ms")
        << "the first sample has no picture rate";
    // Samples 1 to 10 less the outlier at 8 leave nine gaps. The dropped count covers only the
    // time since the previous line, so the first sample is not in it.
    EXPECT_EQ(lines[1], "[LiveSync] box ann: gap +0ms (playout, used), picture 30 fps, cushion 0ms, picture wait "
                        "0ms | middle +0ms over 9, spread 0ms, 1 dropped -> hold sound 0ms, picture 0ms")
        << "the outlier was skipped";
}

TEST(LiveSync, TheGapComesFromPlayoutEstimatesElseFromBufferTimes)
{
    // Buffer times are cumulative, so the differences between the two samples count: video wait
    // 0.1 s over 1 frame is 100 ms, decoding 3 s over 300 frames is 10 ms, audio wait 0.02 s over
    // 1 is 20 ms, giving 100 + 10 - 20 = 90. In the playout row, 1000.5 - 900 = 100.5 rounds to
    // 101.
    const struct {
        const char* what;
        LiveAvSample first, second;
        const char* line;
    } rows[] = {
        {"playout, halves away from zero",
         {1000000, 1, 1, -1, 0, -1, 0, -1, 100},
         {11000000, 1000.5, 900.0, -1, 0, -1, 0, -1, 400},
         "gap +101ms (playout, used), picture 30 fps"},
        {"buffers: video wait plus decode less audio wait",
         {1000000, -1, -1, 1.0, 10, 2.0, 10, 0.5, 100},
         {11000000, -1, -1, 1.02, 11, 2.1, 11, 3.5, 400},
         "gap +90ms (buffers, used)"},
        {"no timing", {1000000}, {11000000, -1, -1, -1, 0, -1, 0, -1, 400}, "gap +0ms (none, skipped)"},
    };
    for (const auto& row : rows) {
        auto now = std::make_shared<std::atomic<int64_t>>(100000);
        LiveGuestSourceWin share("g", "b", [now] { return now->load(); });
        LiveSync sync([now] { return now->load(); });
        // Serves as the baseline for the differences; its own log line stays outside the capture.
        sync.onSample("g", row.first, share);
        *now += 10000;
        testing::internal::CaptureStderr();
        sync.onSample("g", row.second, share);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(row.line), std::string::npos) << row.what << "\n" << log;
    }
}

TEST(LiveSync, AForgottenGuestStartsAgain)
{
    SyncFixture f;
    // The first sample is skipped for lack of a picture rate, so the eleventh brings the tenth gap
    // and the step to 40.
    for (int i = 0; i < 12; ++i)
        f.sample(200);
    ASSERT_EQ(f.share.heldSoundMs(), 40);
    f.sync.forget("ann");
    testing::internal::CaptureStderr();
    *f.now += 10000;
    // Timestamps and frame counts simply carry on, so a remembered guest would show 30 fps here; 0
    // fps proves the previous sample is gone.
    f.sample(200);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("(playout, skipped), picture 0 fps"), std::string::npos) << log;
}

} // namespace
