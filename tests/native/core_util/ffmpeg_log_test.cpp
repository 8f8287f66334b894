// The rate limit of FFmpeg's log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/ffmpeg_log.h"

namespace {

class FfmpegLogRateLimit : public ::testing::Test {
protected:
    void SetUp() override { tarnwick::resetLogRateLimit(); }
    void TearDown() override { tarnwick::resetLogRateLimit(); }
};

// A looping clip with a damaged tail: one decoder object after another says the same.
TEST_F(FfmpegLogRateLimit, ARepeatedLineIsShownFiveTimesAWindowAndTheRestCounted)
{
    int printed = 0;
    for (int i = 0; i < 1024; ++i) {
        const std::string line = "[mp3float @ 0x55d0c8a1b" + std::to_string(100 + i % 7) + "] Header missing";
        printed += int(tarnwick::rateLimitedLogLines(line, i * 6).size()); // 1,024 lines in 6 s
    }
    EXPECT_EQ(printed, tarnwick::kLogRepeatsShown);

    // Another text has its own count.
    EXPECT_EQ(tarnwick::rateLimitedLogLines("[aac @ 0x1] Too many bits", 6200).size(), 1u);

    // The next window tells how many were held, then shows the line again.
    const std::vector<std::string> next = tarnwick::rateLimitedLogLines("[mp3float @ 0x77] Header missing", 10001);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0], "(1019 more like this in 10 s) [mp3float @ 0x77] Header missing");
    EXPECT_EQ(next[1], "[mp3float @ 0x77] Header missing");
}

TEST_F(FfmpegLogRateLimit, DifferentLinesAreAllShown)
{
    int printed = 0;
    for (int i = 0; i < 100; ++i)
        printed += int(tarnwick::rateLimitedLogLines("[tcp @ 0x1] Connection to port " + std::to_string(i) + " failed", i).size());
    EXPECT_EQ(printed, 100);
}

} // namespace
