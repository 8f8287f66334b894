#pragma once

#include <QString>

class TemplateEditorScreen;

// Picking a template's graphics file: a video goes to TemplateGfxVideo; a PNG is
// copied under a generated work name, turned into lossy WebP (quality 90) and set as
// the template's graphics once the conversion succeeded; the earlier graphics stay on
// any failure.
class TemplateGfxStill {
public:
    static void pick(TemplateEditorScreen& screen);
    // Converts `pngPath`; the graphics name is the picked name with ".webp".
    static void convert(TemplateEditorScreen& screen, const QString& pngPath);
    // "logo.final.png" -> "logo.final.webp".
    static QString webpName(const QString& pickedName);
};
