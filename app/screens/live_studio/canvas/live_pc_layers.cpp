/*
 * Builds the rows of the layer list from the scene and carries out what is done to a row: picking,
 * deleting, locking and dragging. layerRows gives every row an id whose prefix names its kind, and
 * the other methods branch on that prefix. Text ids hold the position in scene.texts, so rows
 * describe the scene as it was when they were built and must be made again after the texts are
 * rearranged. Most actions are handed to the canvas helpers; table removal, the frame lock and
 * reordering change the scene here and report it through layoutChanged.
 */
#include "app/screens/live_studio/canvas/live_pc_layers.h"

#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_graphic_handles.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/graphics/live_scene_graphics.h"
#include "app/screens/live_studio/base/scene_words.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

PcLayers::PcLayers(PcLayout& layout)
    : layout_(layout)
{
}

// Gathers the shared graphics settings from the studio state into one value, so that
// canvasLayerGlobals can place logo, clock, tickers and ads without reading the state itself.
CanvasGraphics PcLayers::graphics() const
{
    const LiveStudioState& s = layout_.state();
    const LiveGraphicsState& g = s.graphics;
    CanvasGraphics out;
    out.logoReady = livePresetReady(s, QStringLiteral("logo"));
    out.logoMasterOn = livePresetMasterOn(s, QStringLiteral("logo"));
    out.logoCx = g.logoGlobalCx;
    out.logoCy = g.logoGlobalCy;
    out.logoScale = g.logoGlobalScale;
    out.clockMasterOn = livePresetMasterOn(s, QStringLiteral("clock"));
    out.clockX = g.stampGlobalX;
    out.clockY = g.stampGlobalY;
    const int outH = s.outH();
    // Captures the graphics state and output height by value, so the function can outlive this
    // call. It keeps the settings of this moment and does not follow later changes.
    out.clockSize = [g, outH](double cw, double ch) { return liveClockSize(g, cw, ch, outH); };
    for (int i = 0; i < 2; ++i) {
        const QString key = i == 0 ? QStringLiteral("scroll0") : QStringLiteral("scroll1");
        CanvasGraphics::Ticker& t = out.tickers[i];
        t.ready = livePresetReady(s, key);
        t.masterOn = livePresetMasterOn(s, key);
        t.barH = g.tickers[i].barH;
        t.gapL = g.tickers[i].gapL;
        t.gapR = g.tickers[i].gapR;
        t.posY = g.tickers[i].posY;
    }
    out.adsReady = livePresetReady(s, QStringLiteral("ads"));
    out.adsMasterOn = livePresetMasterOn(s, QStringLiteral("ads"));
    return out;
}

std::vector<GlobalLayer> PcLayers::layerGlobals(const LiveScene& scene) const
{
    const LiveStudioState& s = layout_.state();
    return canvasLayerGlobals(graphics(), scene, s.portrait(), s.outW(), s.outH());
}

// ---- Rows ----

namespace {
namespace pc_layers_parts {

std::optional<LiveSource> layerBoxSource(const LiveScene& scene, int index)
{
    // An index outside the windows reads as an empty box, so callers can pass a row's index
    // unchecked.
    if (index < 0 || index >= static_cast<int>(scene.windows.size()))
        return std::nullopt;
    return scene.windows[static_cast<std::size_t>(index)];
}

PcLayerIcon layerBoxIcon(const std::optional<LiveSource>& source)
{
    if (!source)
        return PcLayerIcon::emptyBox;
    switch (source->type) {
    case LiveSourceType::camera:
        return PcLayerIcon::camera;
    case LiveSourceType::image:
        return PcLayerIcon::picture;
    case LiveSourceType::video:
        return PcLayerIcon::film;
    default:
        return PcLayerIcon::layers;
    }
}

// A reflection shows while its target is there: a box with a source, or the frame.
bool layerReflTargetLive(const LiveScene& scene, const LiveReflection& refl)
{
    // A negative target stands for the scene's frame, which counts as present while it has a
    // non-empty path.
    if (refl.target < 0)
        return scene.framePath && !scene.framePath->isEmpty();
    return layerBoxSource(scene, refl.target).has_value();
}

// Turns a text's lasting id into its current position, or -1 when the scene has no such text.
int layerTextPosition(const LiveScene& scene, const QString& textId)
{
    for (std::size_t j = 0; j < scene.texts.size(); ++j)
        if (scene.texts[j].id == textId)
            return static_cast<int>(j);
    return -1;
}

PcLayerIcon layerGraphicIcon(const QString& key)
{
    if (key == QLatin1String("logo"))
        return PcLayerIcon::watermark;
    if (key == QLatin1String("clock"))
        return PcLayerIcon::clock;
    if (key == QLatin1String("ads"))
        return PcLayerIcon::megaphone;
    // Keys other than the three above, such as the tickers "scroll0" and "scroll1", share this
    // icon.
    return PcLayerIcon::subtitles;
}

} // namespace pc_layers_parts
} // namespace

namespace plp = pc_layers_parts;

// Walks the elements from top to bottom and keeps that order, which layerReorder depends on when
// it turns rows back into z numbers. An element of a kind not handled here gets no row. The row's
// own id and element.id can differ: a text row uses its position, while selection groups go by
// element.id.
std::vector<PcLayerRow> PcLayers::layerRows(const LiveScene& scene) const
{
    const LiveStudioState& s = layout_.state();
    std::vector<PcLayerRow> rows;
    for (const LiveElement& e : SceneElements::layersTopFirst(scene, layerGlobals(scene), s.portrait())) {
        // Elements inside another one are represented by their parent's row.
        if (e.parent)
            continue;
        const QString& kind = e.origin.kind;
        if (kind == QLatin1String("box") && e.origin.index) {
            const int n = *e.origin.index;
            const std::optional<LiveSource> source = plp::layerBoxSource(scene, n);
            // The layout may supply its own wording for a source; without it the general source
            // label is used.
            const QString label = !source ? tr("Empty box")
                                          : (layout_.sourceLabel ? layout_.sourceLabel(*source) : SceneWords::sourceLabel(*source));
            rows.push_back({e, QStringLiteral("box:%1").arg(n), plp::layerBoxIcon(source), label, false});
            // The reflection row follows right below its box and shares the box's element, so the
            // id and the reflection flag are what tell the two apart.
            if (source && source->refl && plp::layerReflTargetLive(scene, *source->refl))
                rows.push_back({e, QStringLiteral("refl:%1").arg(n), PcLayerIcon::drop,
                                tr("Reflection · ") + label, true});
        } else if (kind == QLatin1String("text") && e.origin.ref) {
            const int j = plp::layerTextPosition(scene, *e.origin.ref);
            // Without a position the row could not be picked or changed, so it is left out.
            if (j < 0)
                continue;
            const PcLayerIcon icon = e.type == QLatin1String("shape") ? PcLayerIcon::shape
                : e.type == QLatin1String("image")                    ? PcLayerIcon::picture
                                                                      : PcLayerIcon::text;
            const QString label = e.type == QLatin1String("image") ? tr("Image box") : e.name;
            rows.push_back({e, QStringLiteral("text:%1").arg(j), icon, label, false});
        } else if (kind == QLatin1String("table") && e.origin.ref) {
            rows.push_back({e, QStringLiteral("table:") + *e.origin.ref, PcLayerIcon::table, tr("Table"), false});
        } else if (kind == QLatin1String("frame")) {
            rows.push_back({e, QStringLiteral("frame:0"), PcLayerIcon::wallpaper, tr("Frame"), false});
        } else if (kind == QLatin1String("sticker") && e.origin.index) {
            rows.push_back({e, QStringLiteral("sticker:%1").arg(*e.origin.index), PcLayerIcon::sticker, e.name, false});
        } else if (kind == QLatin1String("background")) {
            rows.push_back({e, QStringLiteral("background"), PcLayerIcon::paintBucket, e.name, false});
        } else if (kind == QLatin1String("global") && e.origin.ref) {
            const std::optional<CanvasGraphicNames> names = canvasGraphicByGlobalKey(*e.origin.ref);
            if (!names || names->graphicKey.isEmpty())
                continue;
            rows.push_back({e, QStringLiteral("gfx:") + names->graphicKey, plp::layerGraphicIcon(names->graphicKey),
                            LiveSceneGraphics::graphicName(names->graphicKey), false});
        }
    }
    return rows;
}

// Matches what layerReorder can rewrite: z numbers of boxes and slots of texts.
bool PcLayers::layerDraggable(const PcLayerRow& row)
{
    return !row.reflection && (row.id.startsWith(QLatin1String("box:")) || row.id.startsWith(QLatin1String("text:")));
}

// Mirrors layerDelete, which has no branch for the background or for stickers.
bool PcLayers::layerCanDelete(const PcLayerRow& row)
{
    return row.id != QLatin1String("background") && !row.id.startsWith(QLatin1String("sticker:"));
}

// No value means the row has no lock to show, while false means it has one that is open. The kinds
// answered here are the ones layerToggleLock can switch; an index out of range reads as unlocked.
std::optional<bool> PcLayers::layerLocked(const LiveScene& scene, const PcLayerRow& row)
{
    if (row.reflection)
        return std::nullopt;
    const int n = row.index();
    if (row.id.startsWith(QLatin1String("box:"))) {
        // A scene still on its preset has no rectangles of its own, so the pinned flag is read
        // from the preset's.
        const std::vector<SceneRect>& rects = scene.customRects ? *scene.customRects : scene.baseRects(false);
        return n >= 0 && n < static_cast<int>(rects.size()) && rects[static_cast<std::size_t>(n)].pinned;
    }
    if (row.id.startsWith(QLatin1String("text:"))) {
        if (n < 0 || n >= static_cast<int>(scene.texts.size()))
            return false;
        const LiveText& t = scene.texts[static_cast<std::size_t>(n)];
        // Either flag makes the row show as locked.
        return t.locked || t.pinned;
    }
    if (row.id == QLatin1String("frame:0"))
        return scene.frameLocked;
    return std::nullopt;
}

bool PcLayers::layerSelected(const LiveScene& scene, const PcLayerRow& row) const
{
    const LiveStudioState& s = layout_.state();
    const CanvasEditState& c = layout_.edit();
    // selectedRefl may still be set when something else has been selected, so the reflection
    // counts only while box, text, frame and table are all unselected.
    if (row.reflection)
        return !s.selWindow && !s.selText && !s.desk.frameSelected && !c.tableSel && s.desk.selectedRefl == row.index();
    // While boxes are edited, every member of the group is marked, not just the primary. The group
    // holds element ids, hence element.id rather than the row's id.
    if (s.editBoxes && layout_.arrange().inGroup(scene, row.element.id))
        return true;
    const QString& id = row.id;
    if (id.startsWith(QLatin1String("box:")))
        return s.selWindow == row.index() && !s.selText;
    if (id.startsWith(QLatin1String("text:")))
        return s.selText == row.index();
    if (id.startsWith(QLatin1String("table:")))
        return c.tableSel == id.mid(6);
    if (id == QLatin1String("frame:0"))
        return s.desk.frameSelected;
    if (id.startsWith(QLatin1String("sticker:")))
        return s.selSticker == row.index();
    if (id == QLatin1String("background"))
        return s.inspector == StudioInspector::background;
    if (id.startsWith(QLatin1String("gfx:")))
        return InspectorRouter::inspectorGraphic(s.inspector, s.desk.scrollTab) == row.graphicKey()
            && !InspectorRouter::graphicGone(s);
    return false;
}

// ---- What the rows do ----

void PcLayers::layerPick(const PcLayerRow& row, bool multi)
{
    LiveStudioState& s = layout_.state();
    CanvasEditState& c = layout_.edit();
    const QString& id = row.id;
    const bool groupable = !row.reflection
        && (id.startsWith(QLatin1String("box:")) || id.startsWith(QLatin1String("text:"))
            || id.startsWith(QLatin1String("table:")));
    // A multi-click goes to the group first. When the toggle is not set or answers false, as it
    // does without a primary or for the primary itself, the row is picked in the usual way.
    if (s.editBoxes && groupable && multi && layout_.multiToggle && layout_.multiToggle(row.element.id))
        return;
    if (row.reflection) {
        PcReflHandles::select(layout_, row.index());
    } else if (id.startsWith(QLatin1String("box:"))) {
        layout_.layoutSelectBox(row.index());
    } else if (id.startsWith(QLatin1String("text:"))) {
        // Several selection fields exist side by side, so picking one kind has to clear the rest;
        // a leftover one could keep a second row marked. The inspector and side tab then switch to
        // the text's properties.
        s.selText = row.index();
        s.selWindow.reset();
        s.selSticker.reset();
        c.tableSel.reset();
        s.desk.frameSelected = false;
        s.inspector = StudioInspector::text;
        s.desk.sideTab = QStringLiteral("props");
        layout_.rebuild();
    } else if (id.startsWith(QLatin1String("table:"))) {
        s.selWindow.reset();
        // A text left selected would win over the table in PcArrange::primaryId, and group actions
        // would then act on the wrong element.
        s.selText.reset();
        s.selSticker.reset();
        s.desk.frameSelected = false;
        s.inspector = StudioInspector::scene;
        c.tableSel = id.mid(6);
        s.desk.sideTab = QStringLiteral("props");
        layout_.rebuild();
    } else if (id == QLatin1String("frame:0")) {
        layout_.overlay().selectFrame();
    } else if (id.startsWith(QLatin1String("sticker:"))) {
        layout_.selectOnly(row.index());
        s.desk.frameSelected = false;
        c.tableSel.reset();
        layout_.rebuild();
    } else if (id == QLatin1String("background")) {
        layout_.graphicHandles().selectPreviewTarget(StudioInspector::background);
    } else if (id.startsWith(QLatin1String("gfx:"))) {
        LiveSceneGraphics(layout_.screen()).openGraphic(row.graphicKey());
    }
}

void PcLayers::layerDelete(LiveScene& scene, const PcLayerRow& row)
{
    LiveStudioState& s = layout_.state();
    const QString& id = row.id;
    const int n = row.index();
    if (row.reflection) {
        if (plp::layerBoxSource(scene, n))
            PcReflections::remove(layout_, n);
    } else if (id.startsWith(QLatin1String("box:"))) {
        // layoutDelete is given no index, so the row is made the selection first. The text
        // selection is cleared because it would take precedence over the box.
        s.selWindow = n;
        s.selText.reset();
        PcBoxButtonRow::layoutDelete(layout_);
    } else if (id.startsWith(QLatin1String("text:"))) {
        s.selText = n;
        s.selWindow.reset();
        PcBoxButtonRow::layoutDelete(layout_);
    } else if (id == QLatin1String("frame:0")) {
        layout_.overlay().removeFrame();
    } else if (id.startsWith(QLatin1String("table:"))) {
        // As the list asks nothing, one undo step brings the table and its cells back.
        const LiveTable* table = scene.tableById(id.mid(6));
        if (!table)
            return;
        scene.removeTable(*table);
        // The selection must not go on naming a table that has been removed. Clearing it before
        // the rebuild lets the view be drawn without it.
        layout_.edit().tableSel.reset();
        layout_.rebuild();
        layout_.layoutChanged();
    } else if (id.startsWith(QLatin1String("gfx:"))) {
        LiveSceneGraphics(layout_.screen()).removeGraphic(scene.id, row.graphicKey());
    }
}

void PcLayers::layerToggleLock(LiveScene& scene, const PcLayerRow& row)
{
    if (row.reflection)
        return;
    if (row.id.startsWith(QLatin1String("box:"))) {
        PcBoxButtonRow::toggleBoxLock(layout_, row.index());
    } else if (row.id.startsWith(QLatin1String("text:"))) {
        layout_.toggleTextLock(row.index());
    } else if (row.id == QLatin1String("frame:0")) {
        // The frame's flag is switched right here, so the redraw and the change report follow here
        // too; boxes and texts are passed to their own toggles.
        scene.frameLocked = !scene.frameLocked;
        layout_.rebuild();
        layout_.layoutChanged();
    }
}

// Moves one row within the list and derives the new stacking from the result. from is a row, while
// to is a gap between rows, from 0 above the first to the row count below the last, as dropIndex
// returns it.
void PcLayers::layerReorder(LiveScene& scene, const std::vector<PcLayerRow>& rows, int from, int to)
{
    const int count = static_cast<int>(rows.size());
    if (from < 0 || from >= count)
        return;
    // Taking the row out shifts the gaps below it up by one. In A, B, C, D, dragging B (from 1) to
    // gap 3 gives to = 2 and the result A, C, B, D; dropping it at gap 2 gives 1, its own place,
    // and nothing happens.
    if (from < to)
        --to;
    to = std::clamp(to, 0, count - 1);
    if (from == to)
        return;
    const PcLayerRow& dragged = rows[static_cast<std::size_t>(from)];
    if (!layerDraggable(dragged))
        return;
    std::vector<PcLayerRow> moved = rows;
    PcLayerRow row = moved[static_cast<std::size_t>(from)];
    moved.erase(moved.begin() + from);
    moved.insert(moved.begin() + to, row);
    const QString prefix = dragged.id.startsWith(QLatin1String("box:")) ? QStringLiteral("box:") : QStringLiteral("text:");
    std::vector<PcLayerRow> kept;
    // Boxes and texts are stacked separately, so only rows of the dragged kind decide the new
    // order. Reflection rows have no place of their own and are dropped.
    for (const PcLayerRow& r : moved)
        if (!r.reflection && r.id.startsWith(prefix))
            kept.push_back(r);
    if (prefix == QLatin1String("box:")) {
        // Boxes on a preset layout have no z to write, so the scene and the selection are left as
        // they are.
        if (!scene.customRects)
            return;
        std::vector<SceneRect>& rects = *scene.customRects;
        int z = 0;
        // Rows run from top to bottom but z counts from the bottom, so they are read backwards.
        // For box:2, box:0, box:1 from the top, box 1 gets z 0, box 0 gets z 1 and box 2 gets z 2.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            const std::optional<int> n = it->element.origin.index;
            if (n && *n >= 0 && *n < static_cast<int>(rects.size()))
                rects[static_cast<std::size_t>(*n)].z = z;
            ++z;
        }
    } else {
        // Copies are collected before any slot is overwritten, bottom text first, because a later
        // text in the list lies higher.
        std::vector<LiveText> order;
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            const int j = it->index();
            if (j >= 0 && j < static_cast<int>(scene.texts.size()))
                order.push_back(scene.texts[static_cast<std::size_t>(j)]);
        }
        std::size_t next = 0;
        for (LiveText& slot : scene.texts)
            if (!slot.tableId && next < order.size())
                slot = order[next++];
    }
    LiveStudioState& s = layout_.state();
    // A text index kept from before could now name a different text, so the selection is dropped
    // before the rebuild.
    s.selWindow.reset();
    s.selText.reset();
    layout_.rebuild();
    layout_.layoutChanged();
}

int PcLayers::dropIndex(double y, int rowCount)
{
    // Rounds to the nearest gap between rows: with a row height of 40, a point 70 below the
    // padding is 1.75 rows down and gives gap 2. Above the list it gives 0, below it the row
    // count. The max keeps the upper bound from falling under 0, as std::clamp requires.
    return std::clamp(static_cast<int>(std::lround((y - kListPad) / kRowHeight)), 0, std::max(rowCount, 0));
}
