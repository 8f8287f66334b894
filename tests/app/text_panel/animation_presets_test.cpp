// The animation presets: the lookup table, the swapped slide previews, and every
// preview picture present in the assets as a looping GIF.
#include <gtest/gtest.h>

#include <QMovie>

#include "app/config/app_assets.h"
#include "app/data/animation_data.h"

// Each row looks up one id and compares label, preview and value, or expects no preset at all.
TEST(AnimationPresets, LookupByExactId)
{
    struct Case {
        const char* id;
        const char* label; // nullptr: no preset
        const char* preview;
    };
    // The rows without a label fix the limits of the lookup: "Fade" fails because case counts, and
    // "none" and the empty id fail although noAnimation() uses them as its value and id, since
    // that entry is not part of the table.
    const Case cases[] = {
        {"slideleft", "Slide Left", "assets/animationgif/output_slideright.gif"},
        {"slideright", "Slide Right", "assets/animationgif/output_slideleft.gif"},
        {"fade", "Fade", "assets/animationgif/output_fade.gif"},
        {"squeezeh", "Squeeze H", "assets/animationgif/output_squeezeh.gif"},
        {"wipetl", "Wipe Top-Left", "assets/animationgif/output_wipetl.gif"},
        {"Fade", nullptr, nullptr},
        {"none", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"spin", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto preset = getAnimationById(QString::fromLatin1(c.id));
        SCOPED_TRACE(c.id);
        // Ends the test on a mismatch, so the fields below are read from a preset that exists.
        ASSERT_EQ(preset.has_value(), c.label != nullptr);
        if (!preset)
            continue;
        EXPECT_EQ(preset->label, QString::fromLatin1(c.label));
        EXPECT_EQ(preset->previewAsset, QString::fromLatin1(c.preview));
        EXPECT_EQ(preset->value, preset->id);
    }
}

TEST(AnimationPresets, TableOrderAndTheNoneEntry)
{
    const auto presets = animationPresets();
    // Must hold before presets[3] is read.
    ASSERT_EQ(presets.size(), 25u);
    EXPECT_EQ(presets.front().id, QStringLiteral("fade"));
    EXPECT_EQ(presets[3].id, QStringLiteral("slideleft"));
    EXPECT_EQ(presets.back().id, QStringLiteral("squeezeh"));
    EXPECT_EQ(noAnimation().label, QStringLiteral("None"));
    EXPECT_EQ(noAnimation().value, QStringLiteral("none"));
    EXPECT_TRUE(noAnimation().id.isEmpty());
    EXPECT_TRUE(noAnimation().previewAsset.isEmpty());
}

TEST(AnimationPresets, EveryPreviewIsAnAnimatedGifInTheAssets)
{
    for (const AnimationConfig& preset : animationPresets()) {
        SCOPED_TRACE(preset.id.toStdString());
        // An ASSERT leaves the whole test, so the first missing picture ends the loop; the trace
        // names its preset.
        ASSERT_TRUE(AppAssets::exists(preset.previewAsset));
        QMovie movie(AppAssets::path(preset.previewAsset));
        ASSERT_TRUE(movie.isValid());
        // A still picture saved as GIF would load as valid too; the frame count is what tells an
        // animation from it.
        EXPECT_GT(movie.frameCount(), 4);
        EXPECT_EQ(movie.loopCount(), -1) << "loops for ever";
    }
}
