#pragma once

#include "app/models/editor_element.h"

class PageCanvasLink;
struct TemplateEditorState;

// The operations that change the set and the layer order of the editor's boxes. Each
// one that changes what the side panel shows raises `panelRev`; changes of video and
// sticker boxes re-send the placeholders to the page canvas.
class ElementOperations {
public:
    // A new box of the kind, centred, on top and selected; its id takes the next number.
    static void addElement(TemplateEditorState& state, EditorElementType type, PageCanvasLink& page);
    // A copy of the selected box 20 px right and down, on top and selected, with the
    // preview picture and sample text of the original under its new id.
    static void duplicateSelected(TemplateEditorState& state, PageCanvasLink& page);
    // Removes the selected box at once and renumbers the layers from 0.
    static void deleteSelected(TemplateEditorState& state, PageCanvasLink& page);
    // Swaps the selected box with the box one layer above (+1) or below (-1).
    static void moveLayer(TemplateEditorState& state, int delta, PageCanvasLink& page);
    // Layers 0, 1, 2, ... in their present order; the list ends up in layer order.
    static void reindexLayers(TemplateEditorState& state);
    static void select(TemplateEditorState& state, const QString& id);
    static void clearSelection(TemplateEditorState& state);
    // Shows or hides a box; the page canvas gets the placeholders and texts again so a
    // hidden box disappears there too.
    static void toggleVisible(TemplateEditorState& state, const QString& id, PageCanvasLink& page);
    // The boxes sorted by ascending layer (a copy).
    static std::vector<EditorElement> byLayer(const TemplateEditorState& state);
};
