/*
 * Lays out text by family name and reports its logical width in pixels, together with the family
 * Pango really used. The two can differ, because Pango substitutes another font when the requested
 * one is absent or lacks the glyphs.
 */
#include "app/utils/pango_text_probe.h"

#include <pango/pangocairo.h>

PangoTextRun pangoTextRun(const QString& family, const QString& text, int pixelSize)
{
    // The small surface only backs the cairo context; nothing is drawn, so its size does not limit
    // the text.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.toUtf8().constData());
    pango_font_description_set_absolute_size(desc, pixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    PangoTextRun out;
    out.width = double(logical.width) / PANGO_SCALE;
    // Empty text has no runs, which leaves `family` unset. Otherwise only the first run of the
    // first line is asked.
    if (PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0); line && line->runs) {
        auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        // The name belongs to `used`, so it is copied before that is freed.
        out.family = QString::fromUtf8(pango_font_description_get_family(used));
        pango_font_description_free(used);
    }
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}
