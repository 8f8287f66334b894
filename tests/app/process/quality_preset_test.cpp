// Quality presets by id and output size, and the frame-rate grid's snapping.
#include <gtest/gtest.h>

#include "app/models/quality_preset.h"

// Bitrate bands follow the preset as well as the output size, so the table pairs the two: 1000x500
// under "ok" gives 1000k, while 1000x1000 under "best" gives 8000k.
TEST(QualityPresets, IdsAndBitrateBands)
{
    EXPECT_EQ(QualityPreset::fromId(QStringLiteral("best")).label, QStringLiteral("Best"));
    // Ids match by exact case, so "BEST" counts as unknown and falls back to the "good" preset.
    EXPECT_EQ(QualityPreset::fromId(QStringLiteral("BEST")).id, QStringLiteral("good"));
    EXPECT_EQ(QualityPreset::fromId(QString()).audioBitrate, QStringLiteral("128k"));
    struct Case {
        const char* id;
        int w, h;
        const char* rate;
    } cases[] = {{"ok", 640, 360, "1000k"},     {"good", 1280, 720, "5000k"}, {"good", 1920, 1080, "8000k"},
                 {"best", 3840, 2160, "20000k"}, {"ok", 1000, 500, "1000k"},  {"best", 1000, 1000, "8000k"}};
    for (const auto& c : cases)
        EXPECT_EQ(QualityPreset::fromId(QString::fromLatin1(c.id)).getVideoBitrate(c.w, c.h), QString::fromLatin1(c.rate))
            << c.id << " " << c.w << "x" << c.h;
    // A preset built by hand with its last two fields empty hands back its own 777k, whatever band
    // 1920x1080 would fall into.
    QualityPreset custom{QStringLiteral("custom"), QStringLiteral("Custom"), QStringLiteral("777k"), {}, {}};
    EXPECT_EQ(custom.getVideoBitrate(1920, 1080), QStringLiteral("777k"));
}

TEST(QualityPresets, FpsSnapsToTheGrid)
{
    // Ties go to the lower step: 39 lies 9 from both 30 and 48 and becomes 30, 49 becomes 48 and
    // 55 becomes 50. Input beyond either end is held at 15 or 60.
    const std::pair<int, int> cases[] = {{15, 15}, {24, 24}, {25, 25}, {39, 30}, {49, 48}, {55, 50}, {1000, 60}, {0, 15}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FpsPreset::snap(in), out) << in;
    EXPECT_EQ(FpsPreset::grid().size(), 7u);
}
