// A failure that repeats is told when it starts, then as a count once per pace, and when it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/util/repeat_limited_log.h"

using namespace std::chrono_literals;
using tarnwick::RepeatLimitedLog;

namespace {

class RepeatLimitedLogTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> lines;
    RepeatLimitedLog log{60s, [this] { return now; }, [this](const std::string& line) { lines.push_back(line); }};

    // A retry every 500 ms for that long, each failing with the line.
    void retry(const std::string& line, std::chrono::milliseconds span)
    {
        for (auto end = now + span; now < end; now += 500ms)
            log.failed(line);
    }
};

constexpr const char* kNoDevice = "[AudioOutputRt] No sound device could be opened";

} // namespace

TEST_F(RepeatLimitedLogTest, AnHourOfRetriesIsItsStartACountAMinuteAndItsEnd)
{
    retry(kNoDevice, 3600s); // 7,200 failures
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[0], kNoDevice);
    EXPECT_EQ(lines[1], std::string(kNoDevice) + " (120 times more in the last 60 s)");
    EXPECT_EQ(lines[59], std::string(kNoDevice) + " (120 times more in the last 60 s)");
    EXPECT_EQ(log.running(), 1u);

    now += 250ms;
    log.ended(); // the device opened
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(lines[60], std::string(kNoDevice) + ": over (7200 times in 3600 s)");
    EXPECT_EQ(log.running(), 0u);

    // A new failure later is a new start, told at once.
    now += 10s;
    log.failed(kNoDevice);
    ASSERT_EQ(lines.size(), 62u);
    EXPECT_EQ(lines[61], kNoDevice);
}

TEST_F(RepeatLimitedLogTest, LinesCountApartAndEachEndsWithItsOwnCount)
{
    const std::string pulse = "[AudioOutputRt] pulse: no server";
    for (int i = 0; i < 3; ++i) {
        log.failed(pulse);
        log.failed(kNoDevice);
        now += 500ms;
    }
    // A short spell: its repeats are told only at the end, which also ends once.
    EXPECT_EQ(lines, (std::vector<std::string>{pulse, kNoDevice}));
    log.ended();
    log.ended();
    EXPECT_EQ(lines, (std::vector<std::string>{pulse, kNoDevice, pulse + ": over (3 times in 1 s)",
                                               std::string(kNoDevice) + ": over (3 times in 1 s)"}));

    // A failure that did not repeat ends as plainly.
    lines.clear();
    log.failed(pulse);
    log.ended();
    EXPECT_EQ(lines, (std::vector<std::string>{pulse, pulse + ": over (1 time in 0 s)"}));
}
