/*
 * Changes the box list, the selection and the layer numbers held in TemplateEditorState, then
 * tells the page canvas what it has to redraw. Layer numbers are meant to run from 0 without gaps:
 * a new box takes the list size as its number, deletion renumbers, and a move swaps two numbers.
 * The state is changed completely before the page is called, because the page calls receive that
 * state.
 */
#include "app/screens/template_editor_screen/element_operations.h"

#include <algorithm>
#include <cmath>

#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/template_editor_state.h"

namespace {

QString kindName(EditorElementType type)
{
    switch (type) {
    case EditorElementType::text: return QStringLiteral("Text");
    case EditorElementType::video: return QStringLiteral("Video");
    case EditorElementType::sticker: return QStringLiteral("Sticker");
    }
    return {};
}

// The counter only moves forward here, so deleting a box does not free its id: 3 gives "el_3" and
// leaves 4.
QString takeId(TemplateEditorState& state)
{
    return QStringLiteral("el_") + QString::number(state.nextElementNo++);
}

EditorElement newBox(const TemplateEditorState& state, EditorElementType type)
{
    // The number in the name counts the boxes of this kind present now, so with two text boxes the
    // next is "Text 3". Boxes are told apart by id, not by this name.
    const auto sameKind = std::count_if(state.elements.begin(), state.elements.end(),
                                        [type](const EditorElement& e) { return e.type == type; });
    EditorElement e;
    e.type = type;
    e.displayName = kindName(type) + QLatin1Char(' ') + QString::number(sameKind + 1);
    switch (type) {
    case EditorElementType::text:
        e.w = 300;
        e.h = 50;
        e.stayTimeMs = 3000;
        e.backColor = QStringLiteral("rgba(0,0,0,0)");
        e.textColor = QStringLiteral("rgba(255,255,255,1)");
        break;
    case EditorElementType::video:
    case EditorElementType::sticker:
        e.w = type == EditorElementType::video ? 320 : 120;
        e.h = type == EditorElementType::video ? 240 : 120;
        e.stayTimeMs = 0;
        e.backColor = QString();
        e.textColor = QStringLiteral("rgba(255, 255, 255, 0)");
        break;
    }
    // On a canvas 1280 wide a text box of 300 starts at 640 - 150 = 490.
    e.x = std::round(state.canvasW / 2 - e.w / 2);
    e.y = std::round(state.canvasH / 2 - e.h / 2);
    e.rotation = 0;
    // Equals the highest layer plus one as long as the layers run from 0 without gaps.
    e.order = int(state.elements.size());
    e.visible = true;
    e.required = true;
    e.inTimeMs = 0;
    return e;
}

} // namespace

void ElementOperations::addElement(TemplateEditorState& state, EditorElementType type, PageCanvasLink& page)
{
    EditorElement e = newBox(state, type);
    e.id = takeId(state);
    state.selectedId = e.id;
    state.elements.push_back(std::move(e));
    ++state.panelRev;
    if (type != EditorElementType::text)
        page.syncElements(state);
}

void ElementOperations::duplicateSelected(TemplateEditorState& state, PageCanvasLink& page)
{
    const EditorElement* source = state.selectedElement();
    if (!source)
        return;
    // `source` points into the vector, which push_back() may reallocate, so all that is needed
    // from it is read before then.
    const QString oldId = source->id;
    EditorElement copy = source->copyWith(takeId(state), int(state.elements.size()));
    copy.displayName += QStringLiteral(" copy");
    copy.x += 20;
    copy.y += 20;
    if (auto it = state.previewImages.find(oldId); it != state.previewImages.end())
        state.previewImages[copy.id] = it->second;
    if (auto it = state.previewTexts.find(oldId); it != state.previewTexts.end())
        state.previewTexts[copy.id] = it->second;
    // The kind and the id are read before the move below empties `copy`; after it the box is
    // reached through the list's back.
    const bool isText = copy.type == EditorElementType::text;
    state.selectedId = copy.id;
    state.elements.push_back(std::move(copy));
    ++state.panelRev;
    if (isText)
        page.sendTextElement(state, state.elements.back());
    else
        page.syncElements(state);
}

void ElementOperations::deleteSelected(TemplateEditorState& state, PageCanvasLink& page)
{
    if (!state.selectedId)
        return;
    const QString id = *state.selectedId;
    const EditorElement* box = state.find(id);
    // The kind must be read before the erase, which leaves `box` dangling.
    const bool wasText = box && box->type == EditorElementType::text;
    state.previewImages.erase(id);
    state.previewTexts.erase(id);
    std::erase_if(state.elements, [&id](const EditorElement& e) { return e.id == id; });
    state.selectedId.reset();
    // Closes the gap that the removed box left: layers 0, 1, 3 become 0, 1, 2.
    reindexLayers(state);
    ++state.panelRev;
    if (!wasText)
        page.syncElements(state);
}

void ElementOperations::reindexLayers(TemplateEditorState& state)
{
    // Boxes with equal layers keep their list order. Sorting moves the boxes inside the vector, so
    // pointers taken earlier may now show another box.
    std::stable_sort(state.elements.begin(), state.elements.end(),
                     [](const EditorElement& a, const EditorElement& b) { return a.order < b.order; });
    for (std::size_t i = 0; i < state.elements.size(); ++i)
        state.elements[i].order = int(i);
}

void ElementOperations::moveLayer(TemplateEditorState& state, int delta, PageCanvasLink& page)
{
    EditorElement* box = state.selectedElement();
    if (!box)
        return;
    // With three boxes, layer 2 plus 1 gives 3, which is out of range, so the top box stays where
    // it is.
    const int target = box->order + delta;
    if (target < 0 || target >= int(state.elements.size()))
        return;
    auto other = std::find_if(state.elements.begin(), state.elements.end(),
                              [target](const EditorElement& e) { return e.order == target; });
    if (other == state.elements.end())
        return;
    // Only the two numbers are swapped; the vector keeps its order, and byLayer() gives the layer
    // order to those who need it.
    other->order = box->order;
    box->order = target;
    ++state.panelRev;
    page.syncElements(state);
}

void ElementOperations::select(TemplateEditorState& state, const QString& id)
{
    // The id is stored unchecked; duplicateSelected() and moveLayer() return early when no
    // selected box is found.
    state.selectedId = id;
    ++state.panelRev;
}

void ElementOperations::clearSelection(TemplateEditorState& state)
{
    state.selectedId.reset();
    ++state.panelRev;
}

void ElementOperations::toggleVisible(TemplateEditorState& state, const QString& id, PageCanvasLink& page)
{
    EditorElement* box = state.find(id);
    if (!box)
        return;
    box->visible = !box->visible;
    ++state.panelRev;
    page.syncElements(state);
    page.sendAllTexts(state);
}

std::vector<EditorElement> ElementOperations::byLayer(const TemplateEditorState& state)
{
    std::vector<EditorElement> sorted = state.elements;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EditorElement& a, const EditorElement& b) { return a.order < b.order; });
    return sorted;
}
