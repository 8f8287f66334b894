/*
 * Turns a scene's boxes into overlay items and decides which box a click or drag on them means.
 * build() reads the stage scene and the studio state and returns a list in which later items lie
 * over earlier ones. Each item carries its own paint and input closures, and those closures call
 * back into PcLayout or into the static helpers here. The looks are fixed when the list is built,
 * so a change of hover, selection or playback shows only after another build. Boxes are stored as
 * fractions of the canvas and scaled by W and H, which the closures also keep by value, so a
 * resized canvas needs a new list.
 */
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/widgets/desk/zq_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <exception>

namespace {
namespace pc_window_boxes_parts {

// A scene can have more rectangles than window slots; an index past the slots counts as an empty
// box, as does a slot holding nothing. Only the upper bound is tested, so callers must rule out
// negative indexes first.
bool boxEmpty(const LiveScene& scene, int i)
{
    return i >= static_cast<int>(scene.windows.size()) || !scene.windows[static_cast<std::size_t>(i)];
}

// The shared look of the edit and play buttons; the caller adds onClick. The paint closure copies
// its colours and icon because it runs after this function has returned.
PcOverlayItem roundButton(const QString& key, const QRectF& rect, QColor disc, QColor ring, ZqIcon icon, double iconPx,
                          QColor ink)
{
    PcOverlayItem item;
    item.key = key;
    item.rect = rect;
    item.cursor = Qt::PointingHandCursor;
    item.paint = [disc, ring, icon, iconPx, ink](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(disc);
        p.setPen(QPen(ring, 1.5));
        // Half of the 1.5 px ring falls outside the ellipse's path, so the 0.75 px inset keeps the
        // whole stroke within the item's rectangle.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        icon.paint(p, r, iconPx, ink);
    };
    return item;
}

} // namespace pc_window_boxes_parts
} // namespace

namespace pwb = pc_window_boxes_parts;

std::optional<PcOverlayItem> PcWindowBoxes::emptyAddButton(PcLayout& layout, int index, const QRectF& box)
{
    // This takes the full box, while build() passes its own label a rectangle already inset by 2
    // px a side, so the two change form at slightly different box sizes.
    const int parts = emptyLabelParts(box.width(), box.height());
    if (parts == 0)
        return std::nullopt;
    QFont font;
    font.setPixelSize(11);
    const QString text = QObject::tr("Add source");
    // Icon over text needs 24 + 3 + 14 = 41 px of height, and the text's width when that exceeds
    // the icon's 24 px.
    const QSizeF content = parts == 2 ? QSizeF(std::max(24.0, QFontMetricsF(font).horizontalAdvance(text)), 24 + 3 + 14)
                                      : QSizeF(24, 24);
    // The padded pill, shrunk to the box when the box is the smaller.
    const QSizeF size(std::min(content.width() + 20, box.width() - 9), std::min(content.height() + 12, box.height() - 9));
    PcOverlayItem add;
    add.key = QStringLiteral("add%1").arg(index);
    add.rect = QRectF(QPointF(), size);
    add.rect.moveCenter(box.center());
    add.cursor = Qt::PointingHandCursor;
    // Read once here and copied into the paint closure, so the darker hover fill appears only
    // after a rebuild.
    const bool hovered = layout.edit().hoverKey == add.key;
    add.paint = [parts, hovered, text, font](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        p.fillPath(path, QColor(0, 0, 0, hovered ? 140 : 97));
        if (parts == 1) {
            // The glyph shrinks with the pill: 21 px in a 21 × 21 pill, never more than 24.
            ZqIcon(ZqIcon::Glyph::add).paint(p, r, std::min(24.0, std::min(r.width(), r.height())), Qt::white);
            return;
        }
        const QRectF icon(r.center().x() - 12, r.top() + 6, 24, 24);
        ZqIcon(ZqIcon::Glyph::add).paint(p, icon, 24, Qt::white);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(r.left(), icon.bottom() + 3, r.width(), 14), Qt::AlignHCenter | Qt::AlignTop, text);
    };
    // The selection is changed and the desk rebuilt before the picker is called. The picker is a
    // hook that may be unset, in which case the click still does the rest.
    add.onClick = [&layout, index](QPointF, Qt::KeyboardModifiers) {
        layout.touchedPreview();
        layout.selectOnly();
        layout.rebuild();
        if (layout.pickSourceForWindow)
            layout.pickSourceForWindow(index);
    };
    return add;
}

std::vector<int> PcWindowBoxes::boxesAt(const LiveScene& scene, bool portrait, QPointF at, double W, double H)
{
    // On a preset layout the empty answer makes clickChoice() fall back to the box that received
    // the click.
    if (!scene.customRects)
        return {};
    // With the far edges counted, two boxes that share an edge are both found by a point on it.
    return boxesUnder(scene, portrait, at, W, H, true);
}

// Walks the draw order backwards, since the box drawn last is on top. Two half-width boxes side by
// side on an 800 px canvas meet at x = 400: a point there is in both with farEdgesInside, and only
// in the right-hand one without it.
std::vector<int> PcWindowBoxes::boxesUnder(const LiveScene& scene, bool portrait, QPointF at, double W, double H,
                                           bool farEdgesInside)
{
    std::vector<int> out;
    const std::vector<SceneRect> rects = scene.effectiveRects(portrait);
    const std::vector<int> order = scene.drawOrder(portrait);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // The draw order may name boxes that have no rectangle in this orientation, so each index
        // is checked before use.
        if (*it < 0 || *it >= static_cast<int>(rects.size()))
            continue;
        const SceneRect& r = rects[static_cast<std::size_t>(*it)];
        const double left = r.x * W, top = r.y * H, right = (r.x + r.w) * W, bottom = (r.y + r.h) * H;
        const bool inX = farEdgesInside ? at.x() <= right : at.x() < right;
        const bool inY = farEdgesInside ? at.y() <= bottom : at.y() < bottom;
        if (at.x() >= left && at.y() >= top && inX && inY)
            out.push_back(*it);
    }
    return out;
}

int PcWindowBoxes::clickChoice(const std::vector<int>& under, int clicked, std::optional<int> selected, bool alt)
{
    if (under.empty())
        return clicked;
    // With `under` = {3, 1, 0} and box 1 selected, Alt gives 0; with 0 selected it wraps round to
    // 3; with nothing selected it gives 1, the box just below the top. With a single box there is
    // nothing to step to, and that box is returned.
    if (alt && under.size() >= 2) {
        const auto at = selected ? std::find(under.begin(), under.end(), *selected) : under.end();
        if (at == under.end())
            return under[1];
        return under[(static_cast<std::size_t>(at - under.begin()) + 1) % under.size()];
    }
    return under.front();
}

int PcWindowBoxes::pressTarget(const std::vector<int>& under, int pressed, std::optional<int> selected)
{
    // Keeps a selected box draggable while another box covers it and receives the press.
    if (selected && std::find(under.begin(), under.end(), *selected) != under.end())
        return *selected;
    return pressed;
}

// Measures what is left after the same 9 px that emptyAddButton() holds back. A 71 × 55 box leaves
// 62 × 46 and just gets icon and text; 100 × 40 leaves a height of 31 and gets the icon alone;
// anything under 25 px either way gets nothing.
int PcWindowBoxes::emptyLabelParts(double boxW, double boxH)
{
    const double w = boxW - 9;
    const double h = boxH - 9;
    if (w < 16 || h < 16)
        return 0;
    return w >= 62 && h >= 46 ? 2 : 1;
}

void PcWindowBoxes::boxClick(PcLayout& layout, int clicked, QPointF at, double W, double H, Qt::KeyboardModifiers mods)
{
    // A true result from the hook means it has used the click, so the single selection is left
    // alone. Its key, "box:3", is not the overlay item's key "box3".
    if (PcArrange::multiKey(mods) && layout.multiToggle && layout.multiToggle(QStringLiteral("box:%1").arg(clicked)))
        return;
    const LiveScene* scene = layout.draft();
    if (!scene)
        return;
    // Hits are tested against the draft, so without one the click selects nothing.
    const std::vector<int> under = boxesAt(*scene, layout.state().portrait(), at, W, H);
    layout.layoutSelectBox(clickChoice(under, clicked, layout.state().selWindow, mods & Qt::AltModifier));
}

void PcWindowBoxes::selectSourceWindow(PcLayout& layout, int index)
{
    layout.touchedPreview();
    LiveStudioState& s = layout.state();
    const LiveScene* scene = s.stageScene();
    // The negative test must come before boxEmpty(), which would turn a negative index into a huge
    // one.
    if (!scene || index < 0 || pwb::boxEmpty(*scene, index))
        return;
    // The background target and the text selection are cleared along with this, so the box is not
    // selected together with them.
    s.selWindow = index;
    s.canvas.bgTarget = false;
    s.selText.reset();
    s.inspector = scene->windows[static_cast<std::size_t>(index)]->type == LiveSourceType::camera ? StudioInspector::camera
                                                                                                 : StudioInspector::source;
    s.portraitScenesTab = false;
    layout.rebuild();
}

std::vector<PcOverlayItem> PcWindowBoxes::build(PcLayout& layout, double W, double H, const PcBoxLayerFlags& f)
{
    LiveStudioState& s = layout.state();
    const CanvasEditState& c = s.canvas;
    std::vector<PcOverlayItem> items;
    const LiveScene* scene = s.stageScene();
    if (!scene)
        return items;
    const std::vector<SceneRect> rects = scene->effectiveRects(s.portrait());
    const std::vector<int> order = scene->drawOrder(s.portrait());
    const int count = static_cast<int>(rects.size());
    // Drops a selection that no longer fits the scene before anything below reads it. An empty box
    // may stay selected in studio mode, but not outside it.
    if (s.selWindow && (*s.selWindow >= count || (!s.desk.studioMode && pwb::boxEmpty(*scene, *s.selWindow))))
        s.selWindow.reset();
    const ZqColors& colors = ZqColors::of();
    const QColor accent = QColor::fromRgba(colors.accent);
    const auto boxRect = [&](int i) {
        const SceneRect& r = rects[static_cast<std::size_t>(i)];
        return QRectF(r.x * W, r.y * H, r.w * W, r.h * H);
    };

    if (f.boxes) {
        for (int i : order) {
            if (i >= count)
                continue;
            const bool empty = pwb::boxEmpty(*scene, i);
            const bool selectedWithSource = s.selWindow == i && !empty;
            // With emptyOnly, a filled box is passed over unless it is the selected one and
            // handlesForSelected asks for it.
            if (f.emptyOnly && !empty && !(f.handlesForSelected && s.selWindow == i))
                continue;
            // Such a box is added without border, click or gestures, and serves only to carry the
            // free-size handles below.
            const bool handlesOnly = f.emptyOnly && !empty;
            const bool interactive = !handlesOnly && !s.desk.studioMode && selectedWithSource;
            PcOverlayItem box;
            box.key = QStringLiteral("box%1").arg(i);
            box.rect = boxRect(i).adjusted(2, 2, -2, -2);
            QColor fill = Qt::transparent;
            if (empty && !f.deskStage)
                fill = QColor(0, 0, 0, f.onAir ? 56 : 89);
            QPen border(Qt::NoPen);
            if (f.deskStage) {
                // The selected box's outline is the handles' (turned with the box).
                if (!handlesOnly && s.selWindow == i)
                    border = QPen(Qt::NoPen);
                else if (!handlesOnly && c.hoverKey == QStringLiteral("box%1").arg(i))
                    border = QPen(QColor::fromRgba(colors.amber), 1.5);
                else if (!handlesOnly && (empty || s.editBoxes))
                    border = QPen(QColor(255, 255, 255, 61), 1);
            } else if (!handlesOnly && (empty || s.editBoxes)) {
                border = f.onAir ? QPen(QColor(255, 255, 255, 140), 2) : QPen(accent, 2.5);
            }
            // The rectangle is already 4 px smaller than the box, so icon and text need a box of
            // at least 75 × 59 px.
            const int label = empty && !f.deskStage ? emptyLabelParts(box.rect.width(), box.rect.height()) : 0;
            box.paint = [fill, border, label](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing);
                p.fillRect(r, fill);
                if (border.style() != Qt::NoPen) {
                    p.setPen(border);
                    p.setBrush(Qt::NoBrush);
                    // Insets by half the pen so the stroke stays inside the item: 1.25 px for the
                    // 2.5 px border.
                    const double half = border.widthF() / 2;
                    p.drawRect(r.adjusted(half, half, -half, -half));
                }
                if (label == 0)
                    return;
                const QColor ink(255, 255, 255, 210);
                if (label == 1) {
                    ZqIcon(ZqIcon::Glyph::add).paint(p, r, 24, ink);
                    return;
                }
                // Icon, gap and text make a block 41 px high, so starting 19 px above the centre
                // ends it 22 px below.
                const QRectF icon(r.center().x() - 12, r.center().y() - 19, 24, 24);
                ZqIcon(ZqIcon::Glyph::add).paint(p, icon, 24, ink);
                QFont font;
                font.setPixelSize(11);
                p.setFont(font);
                p.setPen(ink);
                p.drawText(QRectF(r.left(), icon.bottom() + 3, r.width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                           QObject::tr("Add source"));
            };
            if (f.deskStage && !handlesOnly) {
                const QString key = box.key;
                PcLayout* pc = &layout;
                box.cursor = empty ? Qt::ArrowCursor : Qt::SizeAllCursor;
                box.onHover = [pc, key](bool entered) { pc->setHover(key, entered); };
                // The box that got the click is only a fallback; boxClick() looks again at
                // everything under the point.
                box.onClick = [pc, i, W, H](QPointF at, Qt::KeyboardModifiers mods) { boxClick(*pc, i, at, W, H, mods); };
            }
            // Away from the desk's stage the whole empty box acts as the add button, and unlike
            // emptyAddButton() it leaves the selection as it is.
            if (empty && !f.deskStage) {
                box.cursor = Qt::PointingHandCursor;
                box.onClick = [&layout, i](QPointF, Qt::KeyboardModifiers) {
                    layout.touchedPreview();
                    if (layout.pickSourceForWindow)
                        layout.pickSourceForWindow(i);
                };
            }
            if (interactive) {
                // Adds back the 2 px inset on each side, so the gestures are measured against the
                // full box: a 400 px box has a 396 px item and passes 400.
                const double bw = box.rect.width() + 4;
                const double bh = box.rect.height() + 4;
                box.onWheel = [&layout, i, bw, bh](QPointF, double, double dy, Qt::KeyboardModifiers) {
                    return layout.boxWheel(i, dy, bw, bh);
                };
                // Pinch and drag share one protocol: windowScaleStart(), any number of
                // windowScale() calls, then windowScaleEnd().
                box.onPinchStart = [&layout, i] { layout.windowScaleStart(i); };
                box.onPinch = [&layout, i, bw, bh](double factor, QPointF focal) {
                    layout.windowScale(i, factor, focal, bw, bh);
                };
                box.onPinchEnd = [&layout] { layout.windowScaleEnd(); };
                // A mouse drag is the one-finger form of the pinch: it moves the picture.
                box.onDragStart = [&layout, i](QPointF, Qt::KeyboardModifiers) { layout.windowScaleStart(i); };
                // A factor of 1.0 leaves the size alone, and the drag's delta goes in where a
                // pinch passes its focal point.
                box.onDragMove = [&layout, i, bw, bh](QPointF delta, QPointF, Qt::KeyboardModifiers) {
                    layout.windowScale(i, 1.0, delta, bw, bh);
                };
                box.onDragEnd = [&layout](QPointF, Qt::KeyboardModifiers) { layout.windowScaleEnd(); };
                box.onDoubleClick = [&layout, i](QPointF, Qt::KeyboardModifiers) { layout.resetSource(i); };
            }
            items.push_back(std::move(box));
            // Pushed straight after its box, the chip lies over it but under boxes later in the
            // draw order.
            if (selectedWithSource && !handlesOnly && !s.desk.studioMode) {
                if (std::optional<PcOverlayItem> chip = PcSourceShapes::hintChip(i, boxRect(i), layout.sourceShapes().freeSizeOn()))
                    items.push_back(std::move(*chip));
            }
            // The on-air chrome draws the selected box for these handles alone.
            if (selectedWithSource && !s.desk.studioMode && c.cropBox != i && layout.sourceShapes().freeSizeOn()) {
                const QRectF whole = boxRect(i);
                for (PcOverlayItem& handle : layout.sourceShapes().freeSizeHandles(i, whole.width(), whole.height())) {
                    // The handles are made from the box's size alone, so they are moved here to
                    // its place on the canvas.
                    handle.rect.translate(whole.topLeft());
                    items.push_back(std::move(handle));
                }
            }
            if (empty && f.deskStage && s.editBoxes) {
                if (std::optional<PcOverlayItem> add = emptyAddButton(layout, i, boxRect(i)))
                    items.push_back(std::move(*add));
            }
        }
    }
    // This also leaves out the play buttons, which are added after the edit buttons.
    if (!f.editButtons)
        return items;
    // A second pass over the boxes puts these buttons above every box, so an overlapping box
    // cannot cover one.
    for (int i : order) {
        if (i >= count || pwb::boxEmpty(*scene, i) || (f.skipSelected && s.selWindow == i))
            continue;
        const SceneRect& r = rects[static_cast<std::size_t>(i)];
        PcOverlayItem edit = pwb::roundButton(QStringLiteral("edit%1").arg(i), canvasEditButtonRect(QRectF(r.x, r.y, r.w, r.h), W, H),
                                              QColor(0, 0, 0, 140), f.onAir ? QColor(255, 255, 255, 140) : accent,
                                              ZqIcon(ZqIcon::Glyph::edit), 15,
                                              f.onAir ? QColor(255, 255, 255, 217) : QColor(Qt::white));
        edit.onClick = [&layout, i](QPointF, Qt::KeyboardModifiers) { selectSourceWindow(layout, i); };
        items.push_back(std::move(edit));
    }
    // The frame timeline plays the Preview's clips as cueing does; on the program scene
    // the buttons show only while the timeline holds that scene on the Preview engine.
    const bool programStage = scene == s.activeScene();
    // Play buttons need studio mode, cueing or the timeline, a stage that is not on air, and a
    // Preview that already has a texture.
    const bool plays = s.desk.studioMode && (s.desk.pvCue || layout.timelineOn()) && !f.onAir
                       && !(programStage && !layout.timelineOwn()) && LivePreviewSession::instance().textureId().has_value();
    if (!plays)
        return items;
    for (int i : order) {
        if (i >= count || pwb::boxEmpty(*scene, i))
            continue;
        const SceneRect& r = rects[static_cast<std::size_t>(i)];
        const bool video = scene->windows[static_cast<std::size_t>(i)]->type == LiveSourceType::video;
        // No place comes back for a box that gets no button, and that box is skipped.
        const std::optional<QRectF> place = canvasPlayButtonRect(QRectF(r.x, r.y, r.w, r.h), W, H, video);
        if (!place)
            continue;
        // Chooses the look only; the click reads the set again, so it toggles the state at that
        // moment.
        const bool playing = s.desk.pvPlaying.contains(i);
        PcOverlayItem play = pwb::roundButton(QStringLiteral("play%1").arg(i), *place,
                                              playing ? QColor(0, 0, 0, 140) : QColor::fromRgba(colors.green), Qt::white,
                                              ZqIcon(playing ? ZqIcon::Glyph::stop : ZqIcon::Glyph::play), 19, Qt::white);
        play.tooltip = playing ? QObject::tr("Pause") : QObject::tr("Play in Preview");
        play.onClick = [&layout, i](QPointF, Qt::KeyboardModifiers) {
            DeskState& desk = layout.state().desk;
            if (desk.pvPlaying.contains(i))
                desk.pvPlaying.remove(i);
            else
                desk.pvPlaying.insert(i);
            // The set is changed and the key cleared before the rebuild and the sync request, so
            // both work from the new state.
            desk.pvSyncKey.clear();
            layout.rebuild();
            layout.requestPreviewSync();
        };
        items.push_back(std::move(play));
    }
    return items;
}
