// The duration texts of the media item card and the editor, the duration dialog's
// parsing and the volume stepper.
#include <gtest/gtest.h>

#include "app/widgets/video_edit_panel/duration_texts.h"

namespace {

// Checks, table by table, how a length in seconds becomes text, how typed seconds become
// milliseconds, and how the volume stepper moves and labels a level. The tests share no state, and
// each loop over lengths or typed text prints the failing input beside the mismatch.
TEST(MediaToolTexts, FormatDuration)
{
    // The unit is chosen before rounding: 0.9996 is under one second, so its 999.6 ms rounds to
    // "1000 ms", not "00:01". Zero is the exception and reads "00:00".
    const std::pair<double, const char*> cases[] = {{0.25, "250 ms"}, {0, "00:00"},       {45, "00:45"},
                                                    {65, "01:05"},    {119.6, "02:00"},   {3600, "01:00:00"},
                                                    {45296, "12:34:56"}, {0.9996, "1000 ms"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST(MediaToolTexts, DurationLabelAndSecondsInput)
{
    // Rounding comes after the choice of form here too: 59.96 is below 60, so it gives "60s",
    // while 60 itself gives "01:00".
    const std::pair<double, const char*> labels[] = {{0.5, "500 ms"}, {0, "0 ms"},     {0.999, "999 ms"}, {1, "1s"},
                                                     {4, "4s"},       {4.5, "4.5s"},   {59.5, "59.5s"},   {59.96, "60s"},
                                                     {60, "01:00"},   {75, "01:15"}};
    for (auto [seconds, text] : labels)
        EXPECT_EQ(durationLabel(seconds), text) << seconds;
    const std::pair<double, const char*> inputs[] = {{4, "4"}, {2.5, "2.5"}, {0.1, "0.1"}, {10, "10"}, {1.05, "1.05"}};
    for (auto [seconds, text] : inputs)
        EXPECT_EQ(secondsInput(seconds), text) << seconds;
}

TEST(MediaToolTexts, DurationDialogInput)
{
    // Small and large values are clamped, 0.01 s up to 100 ms and 5000 s down to one hour, but
    // zero and negatives are refused.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"7.5", 7500},  {" 7.5 ", 7500},         {"7,5", std::nullopt}, {"0.01", 100},
        {"5000", 3600000}, {"0", std::nullopt}, {"-2", std::nullopt},  {"abc", std::nullopt},
        {"", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}};
    for (const auto& [text, ms] : cases)
        EXPECT_EQ(parseSecondsInputMs(QString::fromUtf8(text)), ms) << text;
}

TEST(MediaToolTexts, VolumeStepper)
{
    EXPECT_FALSE(VolumeStepper::canLower(-20));
    EXPECT_TRUE(VolumeStepper::canRaise(-20));
    EXPECT_FALSE(VolumeStepper::canRaise(20));
    EXPECT_TRUE(VolumeStepper::canRaise(19.5));
    // A step is 1 dB, cut at the limit: 19.5 + 1 would be 20.5, so it stops at 20.
    EXPECT_EQ(VolumeStepper::raised(19.5), 20);
    EXPECT_EQ(VolumeStepper::lowered(-19.5), -20);
    EXPECT_EQ(VolumeStepper::raised(3), 4);
    const std::pair<double, const char*> labels[] = {{0, "0dB"}, {3, "+3dB"}, {-4, "-4dB"}, {20, "+20dB"}};
    for (auto [db, text] : labels)
        EXPECT_EQ(VolumeStepper::label(db), text);
}

} // namespace
