#include "live/sources/live_shown_reduction.h"

#include <pixman.h>

namespace tarnwicklive {

bool liveShownReducible(const LiveShownPart& from, const LiveShownPart& to)
{
    const bool samePixels = from.x == to.x && from.y == to.y && from.width == to.width && from.height == to.height;
    // At half size a bilinear tap is the mean of the four pixels it covers, as the area
    // filter of the conversion gives it; at other ratios the two filters part on fine detail.
    auto fits = [](int32_t large, int32_t small) { return small > 0 && large >= 2 * small - 1 && large <= 2 * small + 1; };
    return samePixels && !(from == to) && fits(from.outWidth, to.outWidth) && fits(from.outHeight, to.outHeight);
}

bool liveReduceShown(const LiveShownPart& from, const uint8_t* fromRgba, const LiveShownPart& to, uint8_t* rgba)
{
    if (!fromRgba || !rgba || !liveShownReducible(from, to))
        return false;
    return liveScaleRgba(fromRgba, from.outWidth, from.outHeight, rgba, to.outWidth, to.outHeight);
}

bool liveScaleRgba(const uint8_t* from, int32_t fromWidth, int32_t fromHeight, uint8_t* to, int32_t toWidth,
                   int32_t toHeight)
{
    // Every channel is filtered alike and nothing is blended: the byte order pixman is told
    // does not change a byte of the result.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, fromWidth, fromHeight,
                                                      reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(from)), fromWidth * 4);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, toWidth, toHeight, reinterpret_cast<uint32_t*>(to), toWidth * 4);
    bool done = false;
    if (source && target) {
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(fromWidth) / toWidth),
                                    pixman_double_to_fixed(double(fromHeight) / toHeight));
        pixman_image_set_transform(source, &scale);
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, toWidth, toHeight);
        done = true;
    }
    if (source)
        pixman_image_unref(source);
    if (target)
        pixman_image_unref(target);
    return done;
}

} // namespace tarnwicklive
