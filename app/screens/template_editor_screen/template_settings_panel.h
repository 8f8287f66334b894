#pragma once

#include <QString>

class QWidget;
class TemplateEditorScreen;

// The template as a whole in the editor's side panel: canvas size, thumbnail and
// graphics files, and where the template goes (category, subcategory and keywords of a
// server template, or the badge of a personal template or an agency frame).
class TemplateSettingsPanel {
public:
    // Canvas sides outside this range are ignored.
    static constexpr double kMinSide = 100;
    static constexpr double kMaxSide = 4096;

    static QWidget* build(TemplateEditorScreen& screen);
    // A file name without its last extension ("my.photo.png" -> "my.photo"; ".png" stays).
    static QString withoutExtension(const QString& name);
    // Applies a typed canvas side; true when it was taken.
    static bool setCanvasSide(TemplateEditorScreen& screen, bool width, const QString& text);
    // Picks a thumbnail picture from the computer.
    static void pickImage(TemplateEditorScreen& screen);
};
