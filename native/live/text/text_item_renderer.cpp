/*
 * Draws a styled text item with Cairo and hands it back as RGBA pixels. renderTextItem limits the
 * style values, makes a surface, paints box fill and plate, then gathers the glyph outlines of the
 * text into one path. paintTextPath appends a copy of that path anew for each shadow copy, the
 * stroke and the fill, since a Cairo fill or stroke uses up the current path. renderStrip goes the
 * same way with the box fill alone. Painting order is stacking order.
 */
#include "live/text/text_item_renderer.h"

#include "live/common/live_numbers.h"
#include "live/text/text_bitmap.h"
#include "live/text/text_font.h"

#include <algorithm>
#include <cmath>

namespace tarnwicklive {

namespace {

constexpr double kItemPi = 3.14159265358979323846;

// An alphaOverride of 0 to 255 replaces the alpha in the colour's top byte; a negative one keeps
// it. 0x80FF0000 gives red at 128/255, about 0.5.
void setItemArgb(cairo_t* cr, uint32_t argb, int alphaOverride = -1)
{
    const double a = alphaOverride >= 0 ? alphaOverride / 255.0 : ((argb >> 24) & 0xFF) / 255.0;
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, a);
}

// A rectangle, or with r above half a pixel one with quarter-arc corners of radius r
// (limited to half the shorter side, which makes fully rounded ends).
void roundedItemRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min(r, std::min(w, h) / 2);
    if (r <= 0.5) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Keeps the first arc from being joined to an earlier current point. Cairo links each arc to
    // the one before with a straight line, so the corners must follow each other round the box.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + r, y + r, r, kItemPi, 1.5 * kItemPi);
    cairo_arc(cr, x + w - r, y + r, r, 1.5 * kItemPi, 2 * kItemPi);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, 0.5 * kItemPi);
    cairo_arc(cr, x + r, y + h - r, r, 0.5 * kItemPi, kItemPi);
    cairo_close_path(cr);
}


// Paragraphs at line feeds (carriage returns dropped), words at blanks, lines filled
// greedily by measured width; a word wider than the box keeps a line of its own.
std::vector<std::string> breakItemLines(const std::string& text, const TextFont& font, double width)
{
    // Begins with one empty paragraph, so back() is valid at once and a text ending in a line feed
    // yields a last empty line.
    std::vector<std::string> paragraphs(1);
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            paragraphs.emplace_back();
        else
            paragraphs.back().push_back(c);
    }
    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs) {
        std::vector<std::string> words;
        size_t at = 0;
        while (at < paragraph.size()) {
            while (at < paragraph.size() && paragraph[at] == ' ')
                ++at;
            size_t end = at;
            while (end < paragraph.size() && paragraph[end] != ' ')
                ++end;
            if (end > at)
                words.push_back(paragraph.substr(at, end - at));
            at = end;
        }
        // A paragraph without words still takes a line, which keeps blank lines as vertical space.
        if (words.empty()) {
            lines.emplace_back();
            continue;
        }
        std::string current;
        for (const std::string& word : words) {
            const std::string candidate = current.empty() ? word : current + " " + word;
            if (!current.empty() && font.measure(candidate) > width) {
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
        }
        lines.push_back(current);
    }
    return lines;
}

} // namespace

void paintTextPath(cairo_t* cr, const cairo_path_t* path, const LiveTextStyle& style)
{
    if (!cr || !path)
        return;
    cairo_new_path(cr);
    // With the winding rule, overlapping outlines that run the same way fill solid; even-odd would
    // cut holes where they cross.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (style.shadowEnabled) {
        const double blur = tolerantClamp<double>(style.shadowBlur, 0.0, 200.0);
        const int alpha = static_cast<int>((style.shadowColor >> 24) & 0xFF);
        // Appends the path under a shifted matrix, so dx and dy move the copy; the restore puts
        // the matrix back for the next one.
        auto fillMoved = [&](double dx, double dy, int a) {
            cairo_save(cr);
            cairo_translate(cr, dx, dy);
            cairo_append_path(cr, path);
            setItemArgb(cr, style.shadowColor, a);
            cairo_fill(cr);
            cairo_restore(cr);
        };
        if (!(blur > 0.5)) {
            fillMoved(style.shadowDx, style.shadowDy, -1);
        } else {
            // Imitates a blur with eight faint copies on a ring of radius blur / 2 and a stronger
            // one in the middle. For blur 8 and alpha 255 the ring lies 4 units out at alpha 28
            // and the centre has alpha 85.
            for (int k = 0; k < 8; ++k) {
                const double angle = k * kItemPi / 4;
                fillMoved(style.shadowDx + std::cos(angle) * blur / 2, style.shadowDy + std::sin(angle) * blur / 2,
                          std::max(1, alpha / 9));
            }
            fillMoved(style.shadowDx, style.shadowDy, std::max(1, alpha / 3));
        }
    }
    if (style.strokeEnabled && style.strokeWidth > 0) {
        cairo_append_path(cr, path);
        // Centred on the outline: the fill covers the inner half.
        cairo_set_line_width(cr, tolerantClamp<double>(2.0 * style.strokeWidth, 0.1, 400.0));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setItemArgb(cr, style.strokeColor);
        cairo_stroke(cr);
    }
    // A stroke clears the path as a fill does, so it is appended once more.
    cairo_append_path(cr, path);
    setItemArgb(cr, style.color);
    cairo_fill(cr);
}

// Colour or gradient goes first and the picture over it, both through one rounded path, which the
// preserving fills keep between them.
void paintBoxFill(cairo_t* cr, const LiveTextStyle& style, double width, double height)
{
    // Written as negated comparisons so a NaN size also returns here.
    if (!cr || style.fillMode <= 0 || !(width >= 1) || !(height >= 1))
        return;
    const double radius = tolerantClamp<double>(height * style.fillRadius, 0.0, height / 2);
    cairo_new_path(cr);
    roundedItemRect(cr, 0, 0, width, height, radius);
    if (style.fillMode == 1) {
        setItemArgb(cr, style.fillColor);
        cairo_fill_preserve(cr);
    } else if (style.fillMode == 2) {
        // Built in the unit square so the angle scales with the box, then mapped onto it
        // with a pixel of margin on each side.
        const double theta = static_cast<double>(style.fillAngle) * kItemPi / 180.0;
        const double c = std::cos(theta), s = std::sin(theta);
        // e is half the extent of the unit square along the gradient's direction. At 0 degrees e
        // is 0.5 and the line runs from (0, 0.5) to (1, 0.5); at 45 degrees e is about 0.707 and
        // it runs from corner (0, 0) to corner (1, 1).
        const double e = (std::fabs(c) + std::fabs(s)) / 2;
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0.5 - e * c, 0.5 - e * s, 0.5 + e * c, 0.5 + e * s);
        auto stop = [gradient](double at, uint32_t argb) {
            cairo_pattern_add_color_stop_rgba(gradient, at, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                              (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
        };
        stop(0.0, style.fillColor);
        stop(1.0, style.fillColor2);
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_REFLECT);
        cairo_matrix_t m;
        // A pattern matrix maps user space to pattern space, the reverse of a drawing transform.
        // The translation applies first, so (-1, -1) lands on (0, 0) and (width + 1, height + 1)
        // on (1, 1).
        cairo_matrix_init_scale(&m, 1.0 / (width + 2), 1.0 / (height + 2));
        cairo_matrix_translate(&m, 1, 1);
        cairo_pattern_set_matrix(gradient, &m);
        cairo_set_source(cr, gradient);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(gradient);
    }
    if (!style.fillImage.empty()) {
        if (cairo_surface_t* picture = loadTextPicture(style.fillImage)) {
            const double iw = cairo_image_surface_get_width(picture);
            const double ih = cairo_image_surface_get_height(picture);
            if (style.fillImageTile) {
                cairo_pattern_t* tile = cairo_pattern_create_for_surface(picture);
                cairo_pattern_set_extend(tile, CAIRO_EXTEND_REPEAT);
                cairo_set_source(cr, tile);
                cairo_fill_preserve(cr);
                cairo_pattern_destroy(tile);
            } else {
                // A 100 by 100 picture in a 400 by 200 box: contain takes k = 2 and leaves 100
                // free at each side; cover takes k = 4 and reaches 100 past top and bottom, which
                // the clip cuts off.
                const double k = style.fillImageContain ? std::min(width / iw, height / ih)
                                                        : std::max(width / iw, height / ih);
                cairo_save(cr);
                cairo_clip(cr);
                cairo_translate(cr, (width - iw * k) / 2, (height - ih * k) / 2);
                cairo_scale(cr, k, k);
                cairo_set_source_surface(cr, picture, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
                cairo_rectangle(cr, 0, 0, iw, ih);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(picture);
        }
    }
    // Drops the outline the preserving fills left, so the caller's next path starts empty.
    cairo_new_path(cr);
}

bool renderTextItem(const std::string& text, const LiveTextStyle& original, std::vector<uint8_t>& pixels,
                    int32_t& outWidth, int32_t& outHeight, const LiveDesignScale& scale)
{
    LiveTextStyle style = original;
    style.width = tolerantClamp(style.width, 1, 8192);
    style.height = tolerantClamp(style.height, 1, 8192);
    // NaN is sorted out before the clamp because it compares false with both limits.
    style.fontSize = std::isnan(style.fontSize) ? 1.0f : tolerantClamp(style.fontSize, 1.0f, 4000.0f);
    style.lineHeight = std::isnan(style.lineHeight) ? 0.5f : tolerantClamp(style.lineHeight, 0.5f, 4.0f);
    style.plateRadius = std::isnan(style.plateRadius) ? 0.0f : tolerantClamp(style.plateRadius, 0.0f, 0.5f);
    const int w = style.width, h = style.height;

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    if (!makeDesignSurface(w, h, scale, surface, cr))
        return false;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);

    if (style.fillGroup) {
        style.fillRadius = std::isnan(style.fillRadius) ? 0.0f : tolerantClamp(style.fillRadius, 0.0f, 0.5f);
        paintBoxFill(cr, style, w, h);
    }
    if (style.plateEnabled) {
        const double m = tolerantClamp(h * 0.04, 1.0, 12.0);
        const double r = tolerantClamp(h * static_cast<double>(style.plateRadius), 0.0, h / 2.0);
        // A box too small for the margin gets no plate: at height 2 the margin is 1 and nothing is
        // left between.
        if (m < w - m && m < h - m) {
            cairo_new_path(cr);
            roundedItemRect(cr, m, m, w - 2 * m, h - 2 * m, r);
            setItemArgb(cr, style.plateColor);
            cairo_fill(cr);
        }
    }

    std::string shown;
    if (style.multiline) {
        shown = text;
    } else {
        for (char c : text) {
            if (c == '\r')
                continue;
            shown.push_back(c == '\n' ? ' ' : c);
        }
    }
    if (!shown.empty()) {
        const TextFont font(style.fontSpec, style.fakeBold, style.fontSize);
        cairo_new_path(cr);
        if (!style.multiline) {
            const double u = font.measure(shown);
            // Text wider than the box is squeezed across, not cut: 600 in a box of 300 gives q =
            // 0.5 and offset 0. An align other than 0 or 2 centres.
            const double q = (u > w && u > 0) ? w / u : 1.0;
            const double offset = style.align == 0 ? 0.0 : style.align == 2 ? w - q * u : (w - q * u) / 2;
            // Centres the span from ascent to descent: height 100 with ascent 40 and descent 10
            // puts the baseline at 65.
            const double baseline = (h - (font.ascent() + font.descent())) / 2 + font.ascent();
            // The squeeze shapes the outline only; the stroke below is drawn at identity.
            cairo_save(cr);
            cairo_translate(cr, offset, 0);
            cairo_scale(cr, q, 1);
            font.addOutline(cr, shown, 0, baseline);
            cairo_restore(cr);
        } else {
            const std::vector<std::string> lines = breakItemLines(shown, font, w);
            const double step = static_cast<double>(style.lineHeight) * style.fontSize;
            // Centres the block of lines. Two lines at size 40 and line height 1.5 in a box 200
            // high give step 60 and baselines at 72 and 132.
            const double first = (h - static_cast<double>(lines.size()) * step) / 2 + 0.8 * style.fontSize;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].empty())
                    continue;
                const double u = font.measure(lines[i]);
                const double x = style.align == 0 ? 0.0 : style.align == 2 ? w - u : (w - u) / 2;
                font.addOutline(cr, lines[i], x, first + static_cast<double>(i) * step);
            }
        }
        // Copied after the restore, so its coordinates belong to the matrix under which
        // paintTextPath appends it again.
        cairo_path_t* path = cairo_copy_path(cr);
        cairo_new_path(cr);
        paintTextPath(cr, path, style);
        cairo_path_destroy(path);
    }
    cairo_destroy(cr);
    const bool ok = readBitmapRgba(surface, pixels, outWidth, outHeight);
    cairo_surface_destroy(surface);
    return ok;
}

// Paints the box fill whatever fillGroup says. A fillMode below 1 returns false before a surface
// is made, even with a fill picture set, as paintBoxFill would draw nothing.
bool LiveTextStyle::renderStrip(std::vector<uint8_t>& pixels, int32_t& outWidth, int32_t& outHeight,
                                const LiveDesignScale& scale) const
{
    if (fillMode < 1)
        return false;
    LiveTextStyle style = *this;
    style.width = tolerantClamp(style.width, 1, 8192);
    style.height = tolerantClamp(style.height, 1, 8192);
    style.fillRadius = std::isnan(style.fillRadius) ? 0.0f : tolerantClamp(style.fillRadius, 0.0f, 0.5f);
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    if (!makeDesignSurface(style.width, style.height, scale, surface, cr))
        return false;
    paintBoxFill(cr, style, style.width, style.height);
    cairo_destroy(cr);
    const bool ok = readBitmapRgba(surface, pixels, outWidth, outHeight);
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace tarnwicklive
