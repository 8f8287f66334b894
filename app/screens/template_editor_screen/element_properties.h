#pragma once

#include <QPointer>
#include <QString>

class QWidget;
class TemplateEditorScreen;
struct EditorElement;

// The selected box's properties in the template editor's side panel. Every control
// writes one field of the box at once and, where the page canvas shows that field,
// sends the box on; the preview picture of video and sticker boxes comes from the
// server's input preview library, and a chosen font is handed to the page canvas.
class ElementProperties {
public:
    // Preview pictures larger than this or that do not decode are not shown.
    static constexpr qint64 kMaxPreviewBytes = 10 * 1024 * 1024;
    // Families the page has without being sent the font file.
    static bool pageHasFamily(const QString& family);

    static QWidget* build(TemplateEditorScreen& screen, EditorElement& box);

    // Sends a text box, or the placeholders for another kind.
    static void syncElementForType(TemplateEditorScreen& screen, const EditorElement& box);
    // Hands the font's file to the page canvas (nothing for the page's own families, a
    // font without local bytes or while the page is not ready).
    static void ensureFontInWebView(TemplateEditorScreen& screen, const QString& family, bool italic, int weight);
    // Opens the input preview picker; a picked path becomes the box's preview picture.
    static void pickElementImage(TemplateEditorScreen& screen, const QString& id);
    static void applyPreviewImage(TemplateEditorScreen& screen, const QString& id, const QString& path);
    // A plain GET of the stored picture; shown only when it arrives whole with status
    // 200, within the size cap, and decodes.
    static void loadPreviewImageFromServer(TemplateEditorScreen& screen, const QString& id, const QString& path);
    static void removeElementImage(TemplateEditorScreen& screen, const QString& id);
};
