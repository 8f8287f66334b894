/*
 * Converts between plain RGBA bytes and Cairo's premultiplied ARGB32 surfaces, and creates the
 * scaled surfaces drawn on in between. loadTextPicture multiplies colours by alpha on the way in
 * and readBitmapRgba divides them again on the way out. Surfaces and contexts handed out belong to
 * the caller, who must destroy them.
 */
#include "live/text/text_bitmap.h"

#include <stb_image.h>

#include <algorithm>

namespace tarnwicklive {

bool readBitmapRgba(cairo_surface_t* surface, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return false;
    // Cairo may still hold pending drawing; the pixel memory is complete only after a flush.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0)
        return false;
    // Filled with zeros, so pixels with alpha 0 can be skipped and come out as transparent black.
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint8_t* dst = out.data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, dst += 4) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 0)
                continue;
            if (a == 255) {
                dst[0] = static_cast<uint8_t>(p >> 16);
                dst[1] = static_cast<uint8_t>(p >> 8);
                dst[2] = static_cast<uint8_t>(p);
                dst[3] = 255;
                continue;
            }
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Adding a / 2 rounds to the nearest value: red 64 at alpha 128 gives 16384 / 128 =
            // 128. The limit of 255 catches a colour larger than its alpha, which would not fit in
            // a byte.
            dst[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (r * 255 + a / 2) / a));
            dst[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (g * 255 + a / 2) / a));
            dst[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (b * 255 + a / 2) / a));
            dst[3] = static_cast<uint8_t>(a);
        }
    }
    // The outputs are written only here, after every check has passed.
    pixels = std::move(out);
    width = w;
    height = h;
    return true;
}

bool makeDesignSurface(int32_t width, int32_t height, const LiveDesignScale& scale, cairo_surface_t*& surface,
                       cairo_t*& context)
{
    // If a design side of 101 becomes 152 pixels, the context is scaled by 152 / 101, so design x
    // = 101 lands exactly on the right edge.
    const int32_t w = std::max(scale.sideAcross(width), 1), h = std::max(scale.sideDown(height), 1);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        context = nullptr;
        return false;
    }
    context = cairo_create(surface);
    // The rounded sides, not the factors, so the design box fills the picture exactly.
    if (width > 0 && height > 0 && (w != width || h != height))
        cairo_scale(context, double(w) / width, double(h) / height);
    return true;
}

cairo_surface_t* loadTextPicture(const std::string& path)
{
    if (path.empty())
        return nullptr;
    int w = 0, h = 0, comp = 0;
    // Asking for 4 channels yields RGBA whatever the file holds, so the loop below can step by 4.
    stbi_uc* rgba = stbi_load(path.c_str(), &w, &h, &comp, 4);
    if (!rgba)
        return nullptr;
    cairo_surface_t* surface = nullptr;
    // A picture with a side over 16384 counts as not loadable; the decoded bytes are still freed
    // below.
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        } else {
            unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
                const stbi_uc* src = rgba + static_cast<size_t>(y) * w * 4;
                for (int x = 0; x < w; ++x, src += 4) {
                    const uint32_t a = src[3];
                    // Adding 127 rounds the division by 255 to the nearest value: 200 at alpha 128
                    // gives 100.
                    const uint32_t r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255, b = (src[2] * a + 127) / 255;
                    row[x] = (a << 24) | (r << 16) | (g << 8) | b;
                }
            }
            // Cairo has to be told that its memory was written directly, or it may go on using
            // older contents.
            cairo_surface_mark_dirty(surface);
        }
    }
    stbi_image_free(rgba);
    return surface;
}

} // namespace tarnwicklive
