#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "live/text/font_resolution.h"

namespace tarnwicklive {

// A font spec at one pixel size, for one call of a text renderer: texts become glyph
// outline paths on a Cairo context (one line, bidi and shaping by Pango, fallback faces
// per glyph) and are measured the same way. Texts are UTF-8; invalid bytes are replaced.
class TextFont {
public:
    TextFont(const std::string& spec, bool fakeBold, float size);

    // Adds the outline of text with its baseline starting at (x, baselineY) in the
    // context's user space, so a transform set on the context shapes the path.
    void addOutline(cairo_t* cr, std::string_view text, double x, double baselineY) const;

    // Logical width in pixels; trailing blanks count.
    double measure(std::string_view text) const;

    // Glyphs no face of the configuration could draw (shown as boxes).
    int unknownGlyphs(std::string_view text) const;

    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    const LiveFontInfo& info() const { return info_; }
    // The file Pango chose for the first character of text (tests check a spec's file wins).
    std::string fileFor(std::string_view text) const;

private:
    LiveFontInfo info_;
    bool fakeBold_ = false;
    float size_ = 1.0f;
    double ascent_ = 0.0;
    double descent_ = 0.0;
};

} // namespace tarnwicklive
