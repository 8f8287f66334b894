/*
 * Measures the logical height of a line of text with Pango. The font set and font map are built on
 * first use and shared by later calls, which run one at a time under its lock. A given font file
 * is added to that set first, and the family name found in it then replaces the caller's for the
 * layout.
 */
#include "app/utils/pango_line_height.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <QFileInfo>

#include <map>
#include <mutex>
#include <string>

namespace {

// One private font set for the process, like the engine's: the system fonts plus every
// face file measured so far, with the family each file names itself.
struct LineHeightFonts {
    // Held for the whole measurement, since the map, the config and the family cache are all
    // shared.
    std::mutex lock;
    FcConfig* config = nullptr;
    PangoFontMap* map = nullptr;
    std::map<std::string, std::string> familyOfFile;
};

LineHeightFonts& lineHeightFonts()
{
    // Built once, on the first call, and never freed, so it outlives static destruction at exit.
    static LineHeightFonts* fonts = [] {
        auto* f = new LineHeightFonts;
        f->config = FcInitLoadConfigAndFonts();
        f->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (f->map && f->config)
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(f->map), f->config);
        return f;
    }();
    return *fonts;
}

// The family the file's name table gives, after adding the file to the set; empty when
// the file is no font.
std::string lineHeightFamilyOf(LineHeightFonts& f, const std::string& file)
{
    // A file is examined once per path; failures are remembered too, as an empty family.
    if (const auto it = f.familyOfFile.find(file); it != f.familyOfFile.end())
        return it->second;
    std::string family;
    int count = 0;
    if (FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch && name)
            family = reinterpret_cast<const char*>(name);
        FcPatternDestroy(pattern);
    }
    // The font map caches what it has looked up, so it must be told that the config gained a font,
    // or the new family might not be found.
    if (!family.empty() && f.config && FcConfigAppFontAddFile(f.config, reinterpret_cast<const FcChar8*>(file.c_str())))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(f.map));
    else
        family.clear();
    f.familyOfFile[file] = family;
    return family;
}

} // namespace

double pangoLineHeight(const QString& fontFile, const QString& family, const QString& text, double pixelSize)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(pixelSize > 0))
        return 0;
    LineHeightFonts& f = lineHeightFonts();
    std::lock_guard guard(f.lock);
    if (!f.map)
        return 0;
    std::string useFamily = family.toStdString();
    if (!fontFile.isEmpty() && QFileInfo(fontFile).isFile()) {
        const std::string fromFile = lineHeightFamilyOf(f, fontFile.toStdString());
        // A file that gave no family leaves the caller's `family` in use.
        if (!fromFile.empty())
            useFamily = fromFile;
    }
    PangoContext* context = pango_font_map_create_context(f.map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, useFamily.c_str());
    pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    // An absolute size is in device units, so the resolution does not scale it: 20 pixels is
    // passed as 20 * PANGO_SCALE.
    pango_font_description_set_absolute_size(desc, pixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_auto_dir(layout, FALSE);
    pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    const QByteArray utf8 = text.toUtf8();
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    double height = 0;
    // Only the first line counts; further lines in `text` add nothing to the height.
    if (PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0)) {
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        height = double(logical.height) / PANGO_SCALE;
    }
    pango_font_description_free(desc);
    g_object_unref(layout);
    g_object_unref(context);
    return height;
}
