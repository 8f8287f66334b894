#pragma once
// The geometry of the crop screen, free of the toolkit: where the box-shaped crop
// rectangle sits in the crop area, how the media covers or fits it, the pan limits of the
// manual view, the handles of the free rectangle, and the crop saved in source pixels.
// All lengths are logical pixels of the crop area (origin top left) unless named pixels
// of the media.

#include <optional>
#include <string>

namespace cropgeom {

struct SizeD {
    double width = 0;
    double height = 0;
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    bool operator==(const SizeD&) const = default;
};

struct PointD {
    double x = 0;
    double y = 0;
    bool operator==(const PointD&) const = default;
};

struct RectD {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool contains(PointD p) const { return p.x >= left && p.x <= right() && p.y >= top && p.y <= bottom(); }
    bool operator==(const RectD&) const = default;
};

// A crop in pixels of the media.
struct PixelCrop {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelCrop&) const = default;
};

// The view settings of one item: zoom and pan of the manual view, and the size and
// display rotation of what was decoded.
// A clip's stored pixels need not be square (a 720 x 576 PAL frame of 16:15 pixels is seen
// 4:3): the view works in shown pixels, the saved crop is in stored ones.
struct CropView {
    double scale = 1;
    PointD offset;                    // pan, measured from the centre of the crop area
    std::optional<SizeD> sourceSize;  // decoded frame or picture as stored
    int rotationDeg = 0;
    int quarterTurns = 0;             // (rotationDeg / 90) & 3
    double sampleAspect = 1;          // width / height of one stored pixel of a clip

    void setRotation(int degrees);
    // sourceSize as seen: its width times the sample aspect.
    std::optional<SizeD> shownSize() const;
    // shownSize turned upright (sides swapped for a quarter or three-quarter turn).
    std::optional<SizeD> displaySize() const;
    // sourceSize turned upright, in stored pixels.
    std::optional<SizeD> storedUprightSize() const;
};

// Free-rectangle handles.
enum FreeHandle { kHandleNone = -1, kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3, kInside = 4 };

constexpr double kZoomMin = 1.0;
constexpr double kZoomMax = 5.0;
constexpr double kFreeMinSide = 32.0;
constexpr double kHandleReach = 30.0;

// The rectangle of aspect `cropRatio` centred in the area at 80 % of its limiting side.
RectD cropRect(SizeD area, double cropRatio);
// The scale at which the media just covers the crop rectangle.
double baseScale(SizeD media, const RectD& crop);
// The largest rectangle of the media's aspect centred in the area.
RectD videoFitRect(SizeD area, SizeD media);
// The pan held so that the crop rectangle never leaves the zoomed picture.
PointD constrainOffset(const CropView& view, SizeD area, double cropRatio);
// One step of a pan-and-zoom gesture: moved by `pan`, zoomed by `factor` (about the
// area's centre), zoom held within 1..5, then the pan held.
void panAndZoom(CropView& view, PointD pan, double factor, SizeD area, double cropRatio);
// The manual view's crop in pixels of the stored frame (raw space: the display rotation
// undone), even-sized and inside the source. `picture` ignores the rotation and the
// sample aspect.
PixelCrop calculateCropData(const CropView& view, SizeD area, double cropRatio, bool picture);
// The free rectangle's crop in pixels of the upright media, shown at the size `shown`
// and stored at the size `stored`.
PixelCrop freeRectCrop(const RectD& freeRect, SizeD area, SizeD shown, SizeD stored);
inline PixelCrop freeRectCrop(const RectD& freeRect, SizeD area, SizeD media)
{
    return freeRectCrop(freeRect, area, media, media);
}
// The first free-rectangle corner within reach of p (top left first), else inside, else none.
int hitFreeHandle(PointD p, const RectD& r);
// The free rectangle after a drag of `handle` by `delta`: at least 32 on each side where
// the bounds allow, and inside the bounds at every step.
RectD resizeFree(const RectD& r, int handle, PointD delta, const RectD& bounds);
// The free rectangle a screen starts with: the fit inset by a tenth on every side.
RectD initialFreeRect(const RectD& fit);
// Seconds as "mm:ss" (minutes not wrapped: 3725 gives "62:05").
std::string formatTimeSec(double seconds);

} // namespace cropgeom
