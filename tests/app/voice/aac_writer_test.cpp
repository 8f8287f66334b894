// The AAC writer under the recorder: every sample handed over reaches the file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/services/aac_file_writer.h"
#include "support/isolated_home.h"
#include "voice_fixtures.h"

namespace {

TEST(AacFileWriter, KeepsEverySampleHandedOverInBlocksOfAnySize)
{
    testsupport::IsolatedHome home;
    const QString path = home.path("take.m4a");
    const int rate = 44100;
    std::vector<std::int16_t> sine(size_t(rate * 2.5));
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::int16_t(4000 * std::sin(2 * M_PI * 1000 * double(i) / rate));
    AacFileWriter writer;
    ASSERT_TRUE(writer.open(path, rate, 128000)) << writer.error().toStdString();
    // `at` moves on by the block just written before the size switches. Neither 221 nor 97 divides
    // an AAC frame of 1024 samples, so blocks straddle frames; of the 110250 samples, the last
    // block holds just one.
    for (size_t at = 0, block = 221; at < sine.size(); at += block, block = block == 221 ? 97 : 221)
        ASSERT_TRUE(writer.write(sine.data() + at, std::min(block, sine.size() - at)));
    EXPECT_EQ(writer.samplesWritten(), std::int64_t(sine.size()));
    ASSERT_TRUE(writer.finish()) << writer.error().toStdString();
    // The 0.03 s allowed is 1323 samples, so losing two frames (2048) at the end would fail.
    EXPECT_NEAR(voicetest::durationSec(path), 2.5, 0.03);
    EXPECT_NEAR(voicetest::toneOf(path, 0.2, 2.3), 1000.0, 2.0);
}

} // namespace
