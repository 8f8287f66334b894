// Shaping a picture's motion by hand: the cover fit, the centre clamp, the keyframe at a
// moment of the picture, keyframe insertion, wheel zoom and pan.
#include <gtest/gtest.h>

#include "app/models/image_reel_data.h"
#include "app/models/reel_motion.h"

namespace {

TEST(ReelMotion, CoverFitShowsTheFramesShareOfThePicture)
{
    struct Case { QSize picture; double wf, hf; };
    for (const Case& c : {Case{{3200, 900}, 0.5, 1.0},     // twice as wide as 16:9
                          Case{{800, 900}, 1.0, 0.5},      // half as wide
                          Case{{1600, 900}, 1.0, 1.0},     // the frame's own shape
                          Case{{}, 1.0, 1.0}, Case{{0, 900}, 1.0, 1.0}}) {
        const ReelCoverFit fit = reelCoverFit(c.picture, 1600, 900);
        EXPECT_DOUBLE_EQ(fit.wf, c.wf) << c.picture.width();
        EXPECT_DOUBLE_EQ(fit.hf, c.hf) << c.picture.width();
    }
    EXPECT_EQ(reelClampCenter(0.1, 1.0), 0.5);
    EXPECT_EQ(reelClampCenter(0.1, 0.5), 0.25);
    EXPECT_EQ(reelClampCenter(0.9, 0.5), 0.75);
    EXPECT_EQ(reelClampCenter(0.6, 0.5), 0.6);
}

TEST(ReelMotion, KeyframeAtAMomentKeepsThePresetsMotion)
{
    ReelImage image("/a.png", 4.0, ReelAnimationPreset::zoomIn);
    const ReelKeyframeAt mid = reelKeyframeAtProgress(image, 0.5);
    EXPECT_EQ(image.preset, ReelAnimationPreset::custom);
    ASSERT_EQ(image.keyframes.size(), 3u);
    EXPECT_TRUE(mid.inserted);
    EXPECT_EQ(mid.index, 1);
    EXPECT_EQ(image.keyframes[0], presetKeyframes(ReelAnimationPreset::zoomIn)[0]);
    EXPECT_EQ(image.keyframes[2], presetKeyframes(ReelAnimationPreset::zoomIn)[1]);
    EXPECT_NEAR(image.keyframes[1].scale, 1.15, 1e-9);
    EXPECT_EQ(image.keyframes[1].timeSec, 0.5);

    // Within 0.015 of a keyframe that keyframe is taken; nothing is inserted.
    struct Case { double p; int index; };
    for (const Case& c : {Case{0.014, 0}, Case{0.51, 1}, Case{0.99, 2}}) {
        const ReelKeyframeAt at = reelKeyframeAtProgress(image, c.p);
        EXPECT_FALSE(at.inserted) << c.p;
        EXPECT_EQ(at.index, c.index) << c.p;
    }
    EXPECT_EQ(image.keyframes.size(), 3u);
    const ReelKeyframeAt late = reelKeyframeAtProgress(image, 0.8);
    EXPECT_EQ(late.index, 2);
    EXPECT_EQ(image.keyframes.size(), 4u);
}

TEST(ReelMotion, InsertedKeyframeLiesHalfwayToTheNext)
{
    std::vector<ReelKeyframe> keys{{0.2, 0.3, 0.4, 1.5}, {0.6, 0.5, 0.5, 1.0}};
    EXPECT_EQ(reelInsertKeyframeAfter(keys, 0), 1);
    EXPECT_EQ(keys[1], (ReelKeyframe{0.4, 0.3, 0.4, 1.5}));
    std::vector<ReelKeyframe> last{{0.0, 0.5, 0.5, 1.0}, {1.0, 0.5, 0.5, 2.0}};
    EXPECT_EQ(reelInsertKeyframeAfter(last, 1), 2);
    EXPECT_EQ(last[2].timeSec, 1.0);
}

TEST(ReelMotion, WheelZoomStaysInsideThePicture)
{
    const ReelCoverFit frameShaped{1.0, 1.0};
    ReelKeyframe k;
    k.scale = 4.0;
    EXPECT_FALSE(reelZoomKeyframe(k, 0.2, 0.2, frameShaped, 1.12));
    EXPECT_EQ(k.scale, 4.0);

    // Zooming in about a point keeps the picture point under it.
    ReelKeyframe in;
    ASSERT_TRUE(reelZoomKeyframe(in, 0.75, 0.5, frameShaped, 2.0));
    EXPECT_EQ(in.scale, 2.0);
    EXPECT_DOUBLE_EQ(in.centerX + (0.75 - 0.5) * 1.0 / 2.0, 0.5 + (0.75 - 0.5) * 1.0);

    // Back out to 1 near a corner: the centre returns to the middle so the picture covers.
    ReelKeyframe corner{0, 0.8, 0.8, 1.5};
    ASSERT_TRUE(reelZoomKeyframe(corner, 0.95, 0.95, frameShaped, 0.5));
    EXPECT_EQ(corner.scale, 1.0);
    EXPECT_EQ(corner.centerX, 0.5);
    EXPECT_EQ(corner.centerY, 0.5);
}

TEST(ReelMotion, PanAtScaleOneMovesOnlyAlongTheSpareSide)
{
    struct Case { ReelCoverFit fit; bool movesX, movesY; };
    for (const Case& c : {Case{{1.0, 1.0}, false, false}, Case{{0.5, 1.0}, true, false}, Case{{1.0, 0.5}, false, true}}) {
        ReelKeyframe k;
        const ReelPanAnchor anchor = reelPanAnchor(k, c.fit, 1.0, 0.5, 0.5);
        reelPanKeyframe(k, anchor, c.fit, 1.0, 1.0, 0.3, 0.3);
        EXPECT_EQ(k.centerX != 0.5, c.movesX) << c.fit.wf << " " << c.fit.hf;
        EXPECT_EQ(k.centerY != 0.5, c.movesY) << c.fit.wf << " " << c.fit.hf;
        EXPECT_EQ(k.scale, 1.0);
    }
    // Zoomed in, the picture point under the finger stays under it.
    ReelKeyframe k{0, 0.5, 0.5, 2.0};
    const ReelPanAnchor anchor = reelPanAnchor(k, {1.0, 1.0}, 2.0, 0.6, 0.5);
    reelPanKeyframe(k, anchor, {1.0, 1.0}, 2.0, 1.0, 0.4, 0.5);
    EXPECT_DOUBLE_EQ(k.centerX + (0.4 - 0.5) / 2.0, anchor.x);
    EXPECT_DOUBLE_EQ(k.centerX, 0.6);
}

} // namespace
