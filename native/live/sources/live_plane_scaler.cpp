/*
 * Turns a texture rectangle into a pixel rectangle, then converts and shrinks that part of a YUV
 * picture to RGBA through libswscale. liveShownPart() keeps the corner even, and convert() insists
 * on that before halving it to find the chroma samples. convert() gets its scaler from
 * contextFor(), which reuses one by exact shape and ages the kept ones by a use counter. The
 * scalers belong to the LivePlaneScaler and are freed on eviction or in its destructor.
 */
#include "live/sources/live_plane_scaler.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

namespace tarnwicklive {

namespace {

// A matrix other than 601 and 2020, 0 included, is read as 709.
int32_t swsMatrix(int32_t matrix)
{
    if (matrix == 601)
        return SWS_CS_ITU601;
    if (matrix == 2020)
        return SWS_CS_BT2020;
    return SWS_CS_ITU709;
}

} // namespace

LiveShownPart liveShownPart(int32_t width, int32_t height, double u, double v, double du, double dv,
                            double drawnWidth, double drawnHeight)
{
    LiveShownPart part;
    if (width <= 0 || height <= 0)
        return part;
    // One axis: start 0.75 with extent -0.5 over 1920 pixels gives lo 0.25 and hi 0.75, so at is
    // 480 and extent 960.
    auto span = [](double a, double d, int32_t size, int32_t& at, int32_t& extent) {
        double lo = std::min(a, a + d), hi = std::max(a, a + d);
        // Casting a NaN to an integer is undefined, so an end that is not finite selects the whole
        // axis.
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            lo = 0.0;
            hi = 1.0;
        }
        int32_t first = static_cast<int32_t>(std::floor(std::clamp(lo, 0.0, 1.0) * size));
        int32_t last = static_cast<int32_t>(std::ceil(std::clamp(hi, 0.0, 1.0) * size));
        first &= ~1; // the chroma pair starts there
        last = std::clamp(std::max(last, first + 1), 1, size);
        // A start at the far edge steps back to the last even pixel: lo 1.0 over size 4 gives
        // first 4, at 2, extent 2.
        at = std::min(first, std::max(size - 1, 0) & ~1);
        extent = std::max(last - at, 1);
    };
    span(u, du, width, part.x, part.width);
    span(v, dv, height, part.y, part.height);
    auto drawn = [](double d, int32_t extent) {
        // The tolerance keeps rounding noise from adding a pixel: 480.0000001 stays 480, while
        // 480.3 becomes 481.
        const double n = std::isfinite(d) ? std::ceil(std::abs(d) - 1e-6) : double(extent);
        return static_cast<int32_t>(std::clamp(n, 1.0, double(extent)));
    };
    part.outWidth = drawn(drawnWidth, part.width);
    part.outHeight = drawn(drawnHeight, part.height);
    return part;
}

LivePlaneScaler::~LivePlaneScaler()
{
    for (Kept& k : kept_)
        sws_freeContext(k.context);
}

SwsContext* LivePlaneScaler::contextFor(const Shape& shape)
{
    ++uses_;
    for (Kept& k : kept_)
        if (k.shape == shape) {
            k.lastUse = uses_;
            return k.context;
        }
    // The area filter: each drawn pixel is the mean of the pixels it covers, as a picture
    // drawn smaller should be, and the scaler's fastest path (measured at a quarter of the
    // cost of bilinear with accurate rounding and full chroma).
    SwsContext* context =
        sws_getContext(shape.width, shape.height, shape.nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P, shape.outWidth,
                       shape.outHeight, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    if (!context)
        return nullptr;
    const int* coefficients = sws_getCoefficients(swsMatrix(shape.matrix));
    // Full-range RGB out, brightness 0, contrast and saturation at 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(context, coefficients, shape.fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    // Evicts only once the new scaler exists, so a failed creation leaves the kept ones alone.
    if (kept_.size() >= kKept) {
        auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                       [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
        sws_freeContext(oldest->context);
        kept_.erase(oldest);
    }
    kept_.push_back({shape, context, uses_});
    return context;
}

bool LivePlaneScaler::convert(const LiveYuvPlanes& planes, const LiveShownPart& part, uint8_t* rgba)
{
    const int32_t w = planes.width, h = planes.height;
    if (!planes.y || !planes.u || (!planes.nv12 && !planes.v) || !rgba || w <= 0 || h <= 0 || part.width <= 0 ||
        part.height <= 0 || part.outWidth <= 0 || part.outHeight <= 0 || (part.x & 1) || (part.y & 1) ||
        part.x + part.width > w || part.y + part.height > h)
        return false;
    SwsContext* context = contextFor(
        {part.width, part.height, part.outWidth, part.outHeight, planes.matrix, planes.nv12, planes.fullRange});
    if (!context)
        return false;
    // Chroma rounds up for odd widths: 5 pixels have 3 samples, which is 6 bytes a row in NV12.
    const int32_t cw = (w + 1) / 2;
    const int32_t strideY = planes.strideY > 0 ? planes.strideY : w;
    const int32_t strideUV = planes.strideUV > 0 ? planes.strideUV : (planes.nv12 ? cw * 2 : cw);
    const size_t cx = size_t(part.x / 2), cy = size_t(part.y / 2);
    // The scaler is built for the part alone, so the plane pointers move to its corner and the
    // slice starts at row 0.
    const uint8_t* src[4] = {planes.y + size_t(part.y) * strideY + size_t(part.x), nullptr, nullptr, nullptr};
    int srcStride[4] = {strideY, strideUV, 0, 0};
    if (planes.nv12) {
        src[1] = planes.u + cy * strideUV + cx * 2;
    } else {
        src[1] = planes.u + cy * strideUV + cx;
        src[2] = planes.v + cy * strideUV + cx;
        srcStride[2] = strideUV;
    }
    uint8_t* dst[4] = {rgba, nullptr, nullptr, nullptr};
    const int dstStride[4] = {part.outWidth * 4, 0, 0, 0};
    // sws_scale returns the rows it wrote; fewer than asked, or a negative error, counts as
    // failure.
    return sws_scale(context, src, srcStride, 0, part.height, dst, dstStride) == part.outHeight;
}

} // namespace tarnwicklive
