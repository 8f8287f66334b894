/*
 * Pure arithmetic that turns a view's zoom, pan and turn, or a rectangle drawn by hand, into a
 * crop in media pixels. cropRect and baseScale fix where the crop box sits and how large the media
 * is; constrainOffset and calculateCropData both build on that pair, so pan limits and saved crop
 * agree only while they share it. The free rectangle goes another way: videoFitRect places the
 * media, resizeFree moves the edges within it, and freeRectCrop scales the result back.
 */
#include "app/widgets/video_crop_screen/crop_geometry.h"

#include "app/utils/tolerant_clamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cropgeom {

namespace {

// Lowers a non-negative value to an even number.
int evenDown(int v)
{
    return v - (v % 2);
}

// The rounded crop clamped into the source and made even on one axis.
void settleCropAxis(int& pos, int& len, int srcSide)
{
    // The start is held first, then both values go down to even, and the length is cut last: on a
    // side of 1080, start 501 and length 601 become 500 and 600, which pass the end, so the length
    // drops to 580.
    pos = tolerantClamp(pos, 0, srcSide);
    len = tolerantClamp(len, 1, srcSide);
    pos = evenDown(pos);
    len = evenDown(len);
    if (pos + len > srcSide)
        len = ((srcSide - pos) / 2) * 2;
    if (len < 2)
        len = 2;
}

} // namespace

void CropView::setRotation(int degrees)
{
    rotationDeg = degrees;
    // The mask wraps whole turns and negative angles: 450 gives 5 & 3 = 1, and -90 gives -1 & 3 =
    // 3.
    quarterTurns = (degrees / 90) & 3;
}

std::optional<SizeD> CropView::shownSize() const
{
    if (!sourceSize)
        return std::nullopt;
    return SizeD{sourceSize->width * (sampleAspect > 0 ? sampleAspect : 1.0), sourceSize->height};
}

namespace {

std::optional<SizeD> upright(const std::optional<SizeD>& size, int quarterTurns)
{
    if (size && (quarterTurns == 1 || quarterTurns == 3))
        return SizeD{size->height, size->width};
    return size;
}

} // namespace

std::optional<SizeD> CropView::displaySize() const
{
    // The aspect is applied before the sides are swapped, because it belongs to the stored width:
    // 720 x 576 at 16:15 becomes 768 x 576, then 576 x 768 after a quarter turn.
    return upright(shownSize(), quarterTurns);
}

std::optional<SizeD> CropView::storedUprightSize() const
{
    return upright(sourceSize, quarterTurns);
}

RectD cropRect(SizeD area, double cropRatio)
{
    double w = 0;
    double h = 0;
    if (area.height > 0 && area.width / area.height > cropRatio) {
        h = area.height * 0.8;
        w = cropRatio * h;
    } else {
        w = area.width * 0.8;
        h = cropRatio > 0 ? w / cropRatio : 0;
    }
    return {(area.width - w) / 2, (area.height - h) / 2, w, h};
}

double baseScale(SizeD media, const RectD& crop)
{
    if (media.isEmpty())
        return 1;
    return std::max(crop.width / media.width, crop.height / media.height);
}

RectD videoFitRect(SizeD area, SizeD media)
{
    if (media.isEmpty() || area.isEmpty())
        return {0, 0, area.width, area.height};
    const double aspect = media.width / media.height;
    double w = area.width;
    double h = area.height;
    if (area.width / area.height > aspect)
        w = aspect * h;
    else
        h = w / aspect;
    return {(area.width - w) / 2, (area.height - h) / 2, w, h};
}

PointD constrainOffset(const CropView& view, SizeD area, double cropRatio)
{
    const std::optional<SizeD> disp = view.displaySize();
    if (!disp)
        return view.offset;
    const RectD crop = cropRect(area, cropRatio);
    const double s = baseScale(*disp, crop) * view.scale;
    // Half the surplus is the room on either side: 1920 wide at 0.370 is about 711, so a box of
    // 400 leaves about 156. The floor of zero matters when rounding makes the surplus slightly
    // negative, since std::clamp needs a low bound not above the high one.
    const double maxX = std::max(0.0, (disp->width * s - crop.width) / 2);
    const double maxY = std::max(0.0, (disp->height * s - crop.height) / 2);
    return {std::clamp(view.offset.x, -maxX, maxX), std::clamp(view.offset.y, -maxY, maxY)};
}

void panAndZoom(CropView& view, PointD pan, double factor, SizeD area, double cropRatio)
{
    view.offset.x += pan.x;
    view.offset.y += pan.y;
    if (std::isfinite(factor) && factor > 0) {
        view.scale = std::clamp(view.scale * factor, kZoomMin, kZoomMax);
        // The pan grows with the zoom, so that the point at the area's centre stays put while the
        // zoom is within its limits: an offset of 40 with factor 1.5 becomes 60. A factor that is
        // zero, negative or not finite leaves just the pan.
        view.offset.x *= factor;
        view.offset.y *= factor;
    }
    view.offset = constrainOffset(view, area, cropRatio);
}

PixelCrop calculateCropData(const CropView& view, SizeD area, double cropRatio, bool picture)
{
    const SizeD src = view.sourceSize.value_or(SizeD{});
    const SizeD disp = picture ? src : view.displaySize().value_or(src);
    const RectD crop = cropRect(area, cropRatio);
    const double s = baseScale(disp, crop) * view.scale;
    const double left = area.width / 2 + view.offset.x - disp.width * s / 2;
    const double top = area.height / 2 + view.offset.y - disp.height * s / 2;
    const double xd = (crop.left - left) / s;
    const double yd = (crop.top - top) / s;
    const double wd = crop.width / s;
    const double hd = crop.height / s;

    double x = xd, y = yd, w = wd, h = hd;
    // Undoes the display turn. After one clockwise quarter a 1920 x 1080 frame is seen as 1080 x
    // 1920, and a box at (0, 420) of 1080 x 1080 maps to x = 420, y = 1080 - 0 - 1080 = 0.
    switch (picture ? 0 : view.quarterTurns) {
    case 1:
        x = yd, y = disp.width - xd - wd, w = hd, h = wd;
        break;
    case 2:
        x = disp.width - xd - wd, y = disp.height - yd - hd;
        break;
    case 3:
        x = disp.height - yd - hd, y = xd, w = hd, h = wd;
        break;
    default:
        break;
    }
    if (!picture && view.sampleAspect > 0) {
        // From shown pixels back to stored ones, across the stored frame's width.
        x /= view.sampleAspect;
        w /= view.sampleAspect;
    }
    PixelCrop out{int(std::round(x)), int(std::round(y)), int(std::round(w)), int(std::round(h))};
    settleCropAxis(out.x, out.width, int(src.width));
    settleCropAxis(out.y, out.height, int(src.height));
    return out;
}

PixelCrop freeRectCrop(const RectD& freeRect, SizeD area, SizeD shown, SizeD stored)
{
    const RectD fit = videoFitRect(area, shown);
    // The axes have separate factors, because stored pixels may not be square. With 768 x 576
    // shown and 720 x 576 stored in a 1000 x 500 area, the fit is 666.7 x 500, so kx = 1.08 and ky
    // = 1.152.
    const double kx = fit.width > 0.5 ? stored.width / fit.width : 1.0;
    const double ky = fit.height > 0.5 ? stored.height / fit.height : 1.0;
    const int mw = int(stored.width);
    const int mh = int(stored.height);
    PixelCrop out{int(std::round((freeRect.left - fit.left) * kx)), int(std::round((freeRect.top - fit.top) * ky)),
                  int(std::round(freeRect.width * kx)), int(std::round(freeRect.height * ky))};
    out.x = tolerantClamp(out.x, 0, mw);
    out.y = tolerantClamp(out.y, 0, mh);
    out.width = tolerantClamp(out.width, 1, mw - out.x);
    out.height = tolerantClamp(out.height, 1, mh - out.y);
    return out;
}

int hitFreeHandle(PointD p, const RectD& r)
{
    const PointD corners[] = {{r.left, r.top}, {r.right(), r.top}, {r.left, r.bottom()}, {r.right(), r.bottom()}};
    for (int i = 0; i < 4; ++i) {
        // The index doubles as the FreeHandle value, so the array order must follow the enum.
        // Corners come before the inside: on a 32 x 32 rectangle the centre is 22.6 from the top
        // left corner and grabs that corner.
        if (std::hypot(p.x - corners[i].x, p.y - corners[i].y) < kHandleReach)
            return i;
    }
    return r.contains(p) ? kInside : kHandleNone;
}

RectD resizeFree(const RectD& r, int handle, PointD delta, const RectD& bounds)
{
    double l = r.left, t = r.top, rt = r.right(), b = r.bottom();
    const bool movesLeft = handle == kTopLeft || handle == kBottomLeft || handle == kInside;
    const bool movesRight = handle == kTopRight || handle == kBottomRight || handle == kInside;
    const bool movesTop = handle == kTopLeft || handle == kTopRight || handle == kInside;
    const bool movesBottom = handle == kBottomLeft || handle == kBottomRight || handle == kInside;
    if (movesLeft)
        l += delta.x;
    if (movesRight)
        rt += delta.x;
    if (movesTop)
        t += delta.y;
    if (movesBottom)
        b += delta.y;

    if (rt - l < kFreeMinSide) {
        if (handle == kTopLeft || handle == kBottomLeft)
            l = rt - kFreeMinSide;
        else
            rt = l + kFreeMinSide;
    }
    if (b - t < kFreeMinSide) {
        if (handle == kTopLeft || handle == kTopRight)
            t = b - kFreeMinSide;
        else
            b = t + kFreeMinSide;
    }
    l = std::max(l, bounds.left);
    t = std::max(t, bounds.top);
    rt = std::min(rt, bounds.right());
    b = std::min(b, bounds.bottom());
    if (rt - l < kFreeMinSide)
        rt = l + kFreeMinSide;
    if (b - t < kFreeMinSide)
        b = t + kFreeMinSide;
    // Pressed against the far edge the minimum grows towards the inside instead, so the
    // rectangle on screen is always the crop that is saved.
    if (rt > bounds.right()) {
        // With the right bound at 100, moving a rectangle of 60 to 100 by 30 gives 90 to 100,
        // widened to 122; here it is set back to 68 to 100.
        rt = bounds.right();
        l = std::max(bounds.left, std::min(l, rt - kFreeMinSide));
    }
    if (b > bounds.bottom()) {
        b = bounds.bottom();
        t = std::max(bounds.top, std::min(t, b - kFreeMinSide));
    }
    return {l, t, rt - l, b - t};
}

RectD initialFreeRect(const RectD& fit)
{
    return {fit.left + fit.width / 10, fit.top + fit.height / 10, fit.width * 0.8, fit.height * 0.8};
}

std::string formatTimeSec(double seconds)
{
    // Rounded before the split, so 59.6 gives "01:00" and not "00:60"; negative times give
    // "00:00".
    const long long n = std::max(0LL, std::llround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", n / 60, n % 60);
    return text;
}

} // namespace cropgeom
