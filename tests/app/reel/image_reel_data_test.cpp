// The reel records: their JSON form, presets, interpolation and the two lengths.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/image_reel_data.h"
#include "app/models/json_read.h"

namespace {

// Pins down the stored text of a reel, the reading of incomplete or wrong text, the keyframes
// behind each preset and the rules for lengths and interpolation. Reels are built in memory, here
// as three equally long pictures with default preset and keyframes, then written, read back or
// measured. Reading is lenient about absent values and unknown names but throws on values of the
// wrong kind.
ImageReelData threeImages(double seconds, double crossfade)
{
    ImageReelData reel;
    reel.crossfadeSec = crossfade;
    for (const char* p : {"/a.png", "/b.png", "/c.png"})
        reel.images.emplace_back(p, seconds);
    return reel;
}

TEST(ImageReelData, JsonRoundTripKeepsTextAndValues)
{
    ImageReelData reel = threeImages(4.0, 0.5);
    reel.images[1].preset = ReelAnimationPreset::custom;
    reel.images[1].transitionIn = ReelTransition::slideUp;
    reel.images[1].keyframes = {{0.0, 0.2, 0.3, 1.5}, {0.6, 0.8, 0.1, 2.0}};
    reel.images[2].preset = ReelAnimationPreset::kenBurns;
    // An empty keyframe list has to come back empty, not as the single default keyframe that a
    // missing list gets.
    reel.images[2].keyframes.clear();
    const QString text = reel.toJsonString();
    // The whole text is compared, so key order, the trailing underscore of "static_" and the ".0"
    // of whole seconds are part of the stored form.
    EXPECT_TRUE(text.startsWith(R"({"images":[{"path":"/a.png","durationSec":4.0,"preset":"static_","transitionIn":"none","keyframes":[{"timeSec":0.0,"centerX":0.5,"centerY":0.5,"scale":1.0}]})"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(R"("outputWidth":1920,"outputHeight":1080,"fps":30,"crossfadeSec":0.5})"));
    const ImageReelData back = ImageReelData::fromJsonString(text);
    EXPECT_EQ(back, reel);
    EXPECT_EQ(back.toJsonString(), text);
}

TEST(ImageReelData, ReadsDefaultsAndFallbacks)
{
    const ImageReelData empty = ImageReelData::fromJsonString("{}");
    EXPECT_TRUE(empty.images.empty());
    EXPECT_EQ(empty.outputWidth, 1920);
    EXPECT_EQ(empty.fps, 30);
    EXPECT_EQ(empty.crossfadeSec, 0.5);

    // Absent keyframes give one default keyframe, while an explicit empty list stays empty. Names
    // match by case, so "ZoomIn" falls back to static_, and so does the number 3.
    const ImageReelData reel = ImageReelData::fromJsonString(
        R"({"images":[{"path":"/a"},{"path":"/b","keyframes":[],"preset":"ZoomIn","transitionIn":"wipe"},
                      {"path":"/c","preset":3,"transitionIn":"fade"}]})");
    ASSERT_EQ(reel.images.size(), 3u);
    EXPECT_EQ(reel.images[0].durationSec, 4.0);
    EXPECT_EQ(reel.images[0].keyframes, std::vector<ReelKeyframe>{ReelKeyframe{}});
    EXPECT_TRUE(reel.images[1].keyframes.empty());
    EXPECT_EQ(reel.images[1].preset, ReelAnimationPreset::static_);
    EXPECT_EQ(reel.images[1].transitionIn, ReelTransition::none);
    EXPECT_EQ(reel.images[2].preset, ReelAnimationPreset::static_);
    EXPECT_EQ(reel.images[2].transitionIn, ReelTransition::fade);
}

TEST(ImageReelData, WrongKindsFailTheWholeRead)
{
    // One bad value anywhere, even deep in a keyframe, rejects the whole reel, and text that is
    // not JSON throws the same error type.
    for (const char* text : {R"({"images":{}})", R"({"images":[3]})", R"({"images":[{"path":7}]})",
                             R"({"images":[{"path":"/a","keyframes":[{"scale":"big"}]}]})",
                             R"({"crossfadeSec":"x"})", "not json"})
        EXPECT_THROW(ImageReelData::fromJsonString(text), JsonReadError) << text;
}

TEST(ImageReelData, StoredLengthSubtractsJoinsButTheEngineSumDoesNot)
{
    struct Case { int count; double seconds, crossfade, stored, engine; };
    // The stored length is the sum less one crossfade per join, never below zero: 3 x 4 - 2 x 0.5
    // = 11, and 0.4 - 1 gives 0. The engine's sum ignores joins but counts a picture as at least
    // 0.01 s, so two of 0.001 s make 0.02.
    for (const Case& c : {Case{0, 4, 0.5, 0, 0}, Case{1, 4, 3, 4, 4}, Case{3, 4, 0.5, 11, 12},
                          Case{2, 0.2, 1, 0, 0.4}, Case{2, 0.001, 0, 0.002, 0.02}}) {
        ImageReelData reel;
        reel.crossfadeSec = c.crossfade;
        for (int i = 0; i < c.count; ++i)
            reel.images.emplace_back("/x.png", c.seconds);
        EXPECT_NEAR(reel.totalDurationSec(), c.stored, 1e-9) << c.count << " x " << c.seconds;
        EXPECT_NEAR(reel.playbackSumSec(), c.engine, 1e-9) << c.count << " x " << c.seconds;
    }
    EXPECT_NEAR(threeImages(4, 0.5).startOfImageSec(2), 8.0, 1e-9);
}

TEST(ImageReelData, PresetsGiveFreshKeyframes)
{
    auto ken = presetKeyframes(ReelAnimationPreset::kenBurns);
    ASSERT_EQ(ken.size(), 2u);
    EXPECT_EQ(ken[0], (ReelKeyframe{0, 0.35, 0.65, 1}));
    EXPECT_EQ(ken[1], (ReelKeyframe{1, 0.55, 0.35, 1.35}));
    ken[0].scale = 9;
    EXPECT_EQ(presetKeyframes(ReelAnimationPreset::kenBurns)[0].scale, 1.0);
    for (auto p : {ReelAnimationPreset::static_, ReelAnimationPreset::custom})
        EXPECT_EQ(presetKeyframes(p), std::vector<ReelKeyframe>{ReelKeyframe{}});
    // The five stored keyframes are ignored under zoomIn, which uses its own two, but they are
    // kept and count again once the preset is custom.
    ReelImage image("/a", 4, ReelAnimationPreset::zoomIn, ReelTransition::none,
                    std::vector<ReelKeyframe>(5, ReelKeyframe{0.1, 0.1, 0.1, 2}));
    EXPECT_EQ(image.effectiveKeyframes().size(), 2u);
    image.preset = ReelAnimationPreset::custom;
    EXPECT_EQ(image.effectiveKeyframes().size(), 5u);
}

TEST(ImageReelData, InterpolationHoldsEndsAndTiesTakeTheFirst)
{
    const std::vector<ReelKeyframe> ramp{{0, 0.5, 0.5, 1.0}, {1, 0.5, 0.5, 1.3}};
    struct Case { double t, time, scale; };
    // Halfway up the ramp the scale is 1.0 + 0.5 x 0.3 = 1.15. Outside the ramp the end keyframe
    // is returned with its own time, not the requested one.
    for (const Case& c : {Case{0.5, 0.5, 1.15}, Case{-0.2, 0, 1.0}, Case{1.4, 1, 1.3}}) {
        const ReelKeyframe k = interpolateKeyframes(ramp, c.t);
        EXPECT_NEAR(k.timeSec, c.time, 1e-9) << c.t;
        EXPECT_NEAR(k.scale, c.scale, 1e-9) << c.t;
    }
    // Two keyframes at the same moment leave no span to interpolate over: up to and including 0.5
    // the first one holds, after it the second.
    const std::vector<ReelKeyframe> tie{{0.5, 0.1, 0.5, 1}, {0.5, 0.9, 0.5, 1}};
    EXPECT_EQ(interpolateKeyframes(tie, 0.5).centerX, 0.1);
    EXPECT_EQ(interpolateKeyframes(tie, 0.4).centerX, 0.1);
    EXPECT_EQ(interpolateKeyframes(tie, 0.6).centerX, 0.9);
    EXPECT_EQ(interpolateKeyframes({}, 0.3), ReelKeyframe{});
}

} // namespace
