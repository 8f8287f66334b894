/*
 * Draws a ticker's text and optional picture into one wide strip and returns it as RGBA bytes. The
 * text is flattened to one line and measured to find the strip's width; drawing then happens in
 * design pixels on a surface that already carries the scale. The picture is painted first, then
 * the text as a filled outline, and the finished surface is copied out.
 */
#include "live/text/scroll_text_renderer.h"

#include "live/common/live_numbers.h"
#include "live/text/text_bitmap.h"
#include "live/text/text_font.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

namespace tarnwicklive {

bool renderScrollText(const std::string& text, const LiveScrollStyle& original, std::vector<uint8_t>& pixels,
                      int32_t& outWidth, int32_t& outHeight, const LiveDesignScale& scale)
{
    // "A\r\nB" becomes "A B"; a text of carriage returns alone ends up empty and is refused below.
    std::string line;
    for (char c : text) {
        if (c == '\r')
            continue;
        line.push_back(c == '\n' ? ' ' : c);
    }
    if (line.empty())
        return false;
    LiveScrollStyle style = original;
    // NaN is tested apart and takes the lower limit.
    style.fontSize = std::isnan(style.fontSize) ? 4.0f : tolerantClamp(style.fontSize, 4.0f, 400.0f);
    style.stripHeight = std::isnan(style.stripHeight) ? 4.0f : tolerantClamp(style.stripHeight, 4.0f, 1000.0f);
    const double fs = style.fontSize;

    const TextFont font(style.fontSpec, style.fakeBold, style.fontSize);
    const double tw = font.measure(line);

    cairo_surface_t* picture = loadTextPicture(style.picturePath);
    double pw = 0, ph = 0;
    if (picture) {
        const double iw = cairo_image_surface_get_width(picture);
        const double ih = cairo_image_surface_get_height(picture);
        ph = 0.8 * style.stripHeight;
        pw = iw * ph / ih;
    }
    // With font size 40, text 300 wide, strip height 50 and a 100 x 50 picture, the picture
    // becomes 80 x 40 and the strip 300 + 40 + 8 + 16 + 80 = 444 wide; without the picture it is
    // 348.
    double fullWidth = tw + fs + 8 + (picture ? 0.4 * fs + pw : 0.0);
    if (fullWidth > kScrollStripMaxWidth)
        std::fprintf(stderr, "[live-win] scroll text cut: %.0f px wide, strip keeps %d\n", fullWidth,
                     kScrollStripMaxWidth);
    const int w = static_cast<int>(tolerantClamp(fullWidth, 1.0, static_cast<double>(kScrollStripMaxWidth)));
    const int h = static_cast<int>(tolerantClamp<double>(style.stripHeight, 1.0, 4096.0));

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    if (!makeDesignSurface(w, h, scale, surface, cr)) {
        if (picture)
            cairo_surface_destroy(picture);
        return false;
    }
    double textX = 0.5 * fs + 4;
    if (picture) {
        // In that example a leading picture starts at 4 and the text at 100; a trailing picture
        // starts at 340, after text that starts at 24.
        const double px = style.pictureAtEnd ? tw + (0.5 * fs + 4) + 0.4 * fs : 4.0;
        if (!style.pictureAtEnd)
            textX = pw + 4 + 0.4 * fs;
        const double py = (h - ph) / 2;
        cairo_save(cr);
        cairo_translate(cr, px, py);
        cairo_scale(cr, pw / cairo_image_surface_get_width(picture), ph / cairo_image_surface_get_height(picture));
        cairo_set_source_surface(cr, picture, 0, 0);
        // The filter belongs to the source pattern, so it has to be set after the source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
    }
    const double baseline = (h - (font.ascent() + font.descent())) / 2 + font.ascent();
    cairo_save(cr);
    if (style.italic) {
        // Letters lean right around the baseline: x' = x - 0.25 y + 0.25 baseline.
        cairo_matrix_t shear;
        // Points on the baseline stay put, and a point 40 above it moves 10 to the right.
        cairo_matrix_init(&shear, 1, 0, -0.25, 1, 0.25 * baseline, 0);
        cairo_transform(cr, &shear);
    }
    font.addOutline(cr, line, textX, baseline);
    // Restoring drops the shear but keeps the path, which Cairo does not save with the state.
    cairo_restore(cr);
    const uint32_t c = style.color;
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    const bool ok = readBitmapRgba(surface, pixels, outWidth, outHeight);
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace tarnwicklive
