// The crop screen's geometry against the worked examples: the box-shaped rectangle, the
// manual crop saved in raw frame space for every rotation, the even cut at the edges,
// the free rectangle's handles and limits, and the time texts.
#include <gtest/gtest.h>

#include "app/widgets/video_crop_screen/crop_geometry.h"

using namespace cropgeom;

namespace {

const SizeD kArea{1000, 600};

CropView viewOf(double w, double h, int rotation = 0, double scale = 1, PointD offset = {})
{
    CropView v;
    v.sourceSize = SizeD{w, h};
    v.setRotation(rotation);
    v.scale = scale;
    v.offset = offset;
    return v;
}

// A PAL frame: 720 x 576 stored, pixels 16:15 wide, seen 768 x 576.
CropView palView(int rotation = 0, double scale = 1)
{
    CropView v = viewOf(720, 576, rotation, scale);
    v.sampleAspect = 16.0 / 15.0;
    return v;
}

TEST(CropGeometry, CropRectAndFit)
{
    EXPECT_EQ(cropRect(kArea, 16.0 / 9.0), (RectD{100, 75, 800, 450}));
    EXPECT_EQ(cropRect(kArea, 9.0 / 16.0), (RectD{365, 60, 270, 480}));
    // Wider media than the area: full width, bars above and below.
    EXPECT_EQ(videoFitRect(kArea, {2000, 500}), (RectD{0, 175, 1000, 250}));
    EXPECT_EQ(videoFitRect(kArea, {1080, 1920}), (RectD{331.25, 0, 337.5, 600}));
    EXPECT_DOUBLE_EQ(baseScale({1920, 1080}, cropRect(kArea, 16.0 / 9.0)), 800.0 / 1920.0);
}

TEST(CropGeometry, ManualCropTable)
{
    struct Case {
        const char* what;
        CropView view;
        double ratio;
        bool picture;
        PixelCrop expected;
    };
    const Case cases[] = {
        {"picture zoom 1", viewOf(1920, 1080), 16.0 / 9.0, true, {0, 0, 1920, 1080}},
        {"picture zoom 2", viewOf(1920, 1080, 0, 2), 16.0 / 9.0, true, {480, 270, 960, 540}},
        {"picture zoom 2 panned", viewOf(1920, 1080, 0, 2, {100, 50}), 16.0 / 9.0, true, {360, 210, 960, 540}},
        {"rotation 90 zoom 2", viewOf(1920, 1080, 90, 2), 9.0 / 16.0, false, {480, 270, 960, 540}},
        {"rotation 90 zoom 2 panned", viewOf(1920, 1080, 90, 2, {40, -30}), 9.0 / 16.0, false, {540, 350, 960, 540}},
        // The same view of a clip turned upside down mirrors the pan in the stored frame.
        {"rotation 180 zoom 2 panned", viewOf(1920, 1080, 180, 2, {100, 50}), 16.0 / 9.0, false, {600, 330, 960, 540}},
        {"rotation 270 zoom 2 panned", viewOf(1920, 1080, 270, 2, {40, -30}), 9.0 / 16.0, false, {420, 190, 960, 540}},
        // A picture ignores a rotation it does not have.
        {"picture with a stray rotation", viewOf(1920, 1080, 90, 2, {100, 50}), 16.0 / 9.0, true, {360, 210, 960, 540}},
        // An odd source: x and width lowered to even, the cut at the right edge even too.
        {"odd source at the right edge", viewOf(1921, 1081, 0, 1), 16.0 / 9.0, true, {0, 0, 1920, 1080}},
        // Pixels that are not square: the box is laid over the frame as seen, the crop
        // kept in stored pixels (seen 768 wide, a 4:3 box takes all of it).
        {"PAL frame in a 4:3 box", palView(), 4.0 / 3.0, false, {0, 0, 720, 576}},
        {"PAL frame in a square box", palView(), 1.0, false, {90, 0, 540, 576}},
        {"PAL frame turned 90 in a square box", palView(90), 1.0, false, {90, 0, 540, 576}},
        {"PAL frame zoom 2 in a 4:3 box", palView(0, 2), 4.0 / 3.0, false, {180, 144, 360, 288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(calculateCropData(c.view, kArea, c.ratio, c.picture), c.expected);
    }
}

TEST(CropGeometry, EvenCutAtTheRightEdge)
{
    // A pan kept from a larger area reaches past the right edge of a 1001-wide source:
    // x 626 is even, and the width is cut to the even remainder 374, not left at 500.
    const PixelCrop c = calculateCropData(viewOf(1001, 563, 0, 2, {-600, 0}), kArea, 16.0 / 9.0, true);
    EXPECT_EQ(c.x, 626);
    EXPECT_EQ(c.width, 374);
    EXPECT_EQ(c.y % 2, 0);
    EXPECT_EQ(c.height % 2, 0);
    EXPECT_LE(c.y + c.height, 563);
}

TEST(CropGeometry, PanLimitsAndZoomClamps)
{
    // A picture of the box's own aspect at zoom 1 cannot move at all.
    EXPECT_EQ(constrainOffset(viewOf(1600, 900, 0, 1, {50, -40}), kArea, 16.0 / 9.0), (PointD{0, 0}));
    // At zoom 2 the media is 1600 x 900 on screen over an 800 x 450 rectangle.
    EXPECT_EQ(constrainOffset(viewOf(1920, 1080, 0, 2, {900, -900}), kArea, 16.0 / 9.0), (PointD{400, -225}));
    CropView v = viewOf(1920, 1080, 0, 4, {300, 0});
    panAndZoom(v, {}, 2.0, kArea, 16.0 / 9.0);
    EXPECT_EQ(v.scale, kZoomMax);
    EXPECT_LE(v.offset.x, 1600.0);
    panAndZoom(v, {}, 0.01, kArea, 16.0 / 9.0);
    EXPECT_EQ(v.scale, kZoomMin);
    EXPECT_EQ(v.offset, (PointD{0, 0}));
}

TEST(CropGeometry, FreeCropOfARotatedClipIsInUprightSpace)
{
    // Stored 1920 x 1080, shown 1080 x 1920: the fit in a 1000 x 600 area is 337.5 x 600
    // at x 331.25, so one area pixel is 3.2 media pixels.
    const SizeD upright = *viewOf(1920, 1080, 90).displaySize();
    EXPECT_EQ(upright, (SizeD{1080, 1920}));
    const RectD fit = videoFitRect(kArea, upright);
    const RectD free = initialFreeRect(fit);
    EXPECT_EQ(freeRectCrop(free, kArea, upright), (PixelCrop{108, 192, 864, 1536}));
    // A rectangle hanging past the picture is cut at its edge.
    EXPECT_EQ(freeRectCrop({fit.left + 300, 500, 100, 200}, kArea, upright), (PixelCrop{960, 1600, 120, 320}));
}

TEST(CropGeometry, FreeCropOfAPalClipIsInStoredPixels)
{
    // Seen 768 x 576, fitted 800 x 600 at x 100: an area pixel is 0.9 stored pixels
    // across and 0.96 down.
    const CropView view = palView();
    EXPECT_EQ(view.displaySize(), (SizeD{768, 576}));
    EXPECT_EQ(view.storedUprightSize(), (SizeD{720, 576}));
    const RectD fit = videoFitRect(kArea, *view.displaySize());
    EXPECT_EQ(fit, (RectD{100, 0, 800, 600}));
    EXPECT_EQ(freeRectCrop(initialFreeRect(fit), kArea, *view.displaySize(), *view.storedUprightSize()),
              (PixelCrop{72, 58, 576, 461}));
}

TEST(CropGeometry, FreeHandles)
{
    const RectD r{100, 100, 40, 200};
    EXPECT_EQ(hitFreeHandle({110, 105}, r), kTopLeft);  // also within reach of the top right
    EXPECT_EQ(hitFreeHandle({119, 299}, r), kBottomLeft); // bottom left is tried before bottom right
    EXPECT_EQ(hitFreeHandle({120, 200}, r), kInside);
    EXPECT_EQ(hitFreeHandle({400, 400}, r), kHandleNone);
    EXPECT_EQ(hitFreeHandle({175, 100}, RectD{100, 100, 100, 100}), kTopRight);
}

TEST(CropGeometry, ResizeFreeStopsAtTheMinimumAndAtThePicture)
{
    const RectD bounds{100, 50, 800, 500};
    const RectD r{200, 150, 300, 200};
    struct Case {
        const char* what;
        int handle;
        PointD delta;
        RectD expected;
    };
    const Case cases[] = {
        {"bottom right towards the top left stops at 32 x 32", kBottomRight, {-1000, -1000}, {200, 150, 32, 32}},
        {"top left past the other corner stops at 32 x 32", kTopLeft, {1000, 1000}, {468, 318, 32, 32}},
        {"bottom right past the picture stops at its edge", kBottomRight, {2000, 2000}, {200, 150, 700, 400}},
        {"top left past the picture stops at its edge", kTopLeft, {-1000, -1000}, {100, 50, 400, 300}},
        {"moved against the right edge gets narrower", kInside, {500, 0}, {700, 150, 200, 200}},
        {"moved far past the right edge keeps 32 inside", kInside, {5000, 0}, {868, 150, 32, 200}},
        {"moved far past the bottom keeps 32 inside", kInside, {0, 5000}, {200, 518, 300, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RectD out = resizeFree(r, c.handle, c.delta, bounds);
        EXPECT_EQ(out, c.expected);
        EXPECT_GE(out.left, bounds.left);
        EXPECT_GE(out.top, bounds.top);
        EXPECT_LE(out.right(), bounds.right());
        EXPECT_LE(out.bottom(), bounds.bottom());
    }
}

TEST(CropGeometry, TimeTexts)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"}, {7, "00:07"}, {59.6, "01:00"}, {75, "01:15"}, {3725, "62:05"}, {-3, "00:00"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(formatTimeSec(seconds), text) << seconds;
}

} // namespace
