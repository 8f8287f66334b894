/*
 * Measures one line of text and adds its outline to a Cairo path, using the font a spec resolves
 * to. The constructor resolves the spec once; each method then takes a font map lease, builds a
 * fresh layout, reads it and lets both go. measure and addOutline share the same layout setup, so
 * measured widths match what is drawn. Resolving may add a font file, which waits for all leases,
 * so it has to happen before a lease is taken.
 */
#include "live/text/text_font.h"

#include "live/text/font_map_lease.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <memory>

namespace tarnwicklive {

namespace {

struct GObjectUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;

// Pango replaces invalid UTF-8 itself but warns about it on every layout; one bad byte
// in a live text would log each frame.
std::string validUtf8(std::string_view text)
{
    // The length is passed because a string_view need not end in a zero byte. A zero byte inside
    // the text counts as invalid and is replaced as well.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(fixed ? fixed : "");
    g_free(fixed);
    return out;
}

// One unwrapped line; called with a lease held.
LayoutPtr makeTextFontLayout(PangoFontMap* map, const LiveFontInfo& info, bool fakeBold, float size,
                             std::string_view text)
{
    if (!map)
        return nullptr;
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Outlines are scaled and transformed freely: unhinted metrics keep widths linear.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // A fixed language keeps the choice of fonts and glyphs independent of the system locale.
    pango_context_set_language(context, pango_language_from_string("en-us"));

    PangoLayout* layout = pango_layout_new(context);
    // The layout holds its own reference to the context, so this one can go.
    g_object_unref(context);
    pango_layout_set_width(layout, -1);
    // Line breaks in the text do not start a new line, so the single line read by the methods
    // below is the whole text.
    pango_layout_set_single_paragraph_mode(layout, TRUE);

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, info.family.c_str());
    int weight = info.weight;
    // Only raises the weight: 400 becomes 700, while 900 stays 900.
    if (fakeBold && weight < 700)
        weight = 700;
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(desc, info.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Absolute size is in pixels rather than points, so the screen resolution plays no part; 40
    // becomes 40 * 1024 = 40960 Pango units.
    pango_font_description_set_absolute_size(desc, static_cast<double>(size) * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);

    const std::string valid = validUtf8(text);
    pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
    return LayoutPtr(layout);
}

} // namespace

// A size of zero, below zero or NaN becomes 1. With the default metrics, size 40 gives an ascent
// of 37.12 and a descent of 9.44.
TextFont::TextFont(const std::string& spec, bool fakeBold, float size)
    : info_(fontInfoFor(spec))
    , fakeBold_(fakeBold)
    , size_(size > 0.0f ? size : 1.0f)
{
    ascent_ = size_ * info_.ascentPerEm;
    descent_ = size_ * info_.descentPerEm;
}

void TextFont::addOutline(cairo_t* cr, std::string_view text, double x, double baselineY) const
{
    if (text.empty() || !cr)
        return;
    // The lease is declared before the layout so that the layout is destroyed first, while the
    // lock is still held; the other methods keep this order.
    FontMapLease lease;
    LayoutPtr layout = makeTextFontLayout(lease.map(), info_, fakeBold_, size_, text);
    if (!layout)
        return;
    // Pango places a layout by its top left corner, so the start moves up by the layout's own
    // baseline: 100 with a baseline of 37 starts at 63. The path is only added; filling it is left
    // to the caller.
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    cairo_move_to(cr, x, baselineY - baseline);
    pango_cairo_layout_path(cr, layout.get());
}

double TextFont::measure(std::string_view text) const
{
    if (text.empty())
        return 0.0;
    FontMapLease lease;
    LayoutPtr layout = makeTextFontLayout(lease.map(), info_, fakeBold_, size_, text);
    if (!layout)
        return 0.0;
    PangoRectangle logical{};
    // The logical width counts advances, blanks included, rather than the inked area.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

// Counts the glyphs Pango could find in no font; 0 also comes back when no layout could be made.
int TextFont::unknownGlyphs(std::string_view text) const
{
    if (text.empty())
        return 0;
    FontMapLease lease;
    LayoutPtr layout = makeTextFontLayout(lease.map(), info_, fakeBold_, size_, text);
    return layout ? pango_layout_get_unknown_glyphs_count(layout.get()) : 0;
}

std::string TextFont::fileFor(std::string_view text) const
{
    if (text.empty())
        return {};
    FontMapLease lease;
    LayoutPtr layout = makeTextFontLayout(lease.map(), info_, fakeBold_, size_, text);
    if (!layout)
        return {};
    // Only the first run is looked at, so when fallback fonts mix within the text, the file is
    // that of the font drawing its first part.
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    if (!line || !line->runs)
        return {};
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    if (!run || !run->item || !run->item->analysis.font || !PANGO_IS_FC_FONT(run->item->analysis.font))
        return {};
    // The pattern belongs to the font and is not destroyed here; the file name is copied into the
    // result before the layout goes.
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font));
    FcChar8* file = nullptr;
    if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
        return {};
    return reinterpret_cast<const char*>(file);
}

} // namespace tarnwicklive
