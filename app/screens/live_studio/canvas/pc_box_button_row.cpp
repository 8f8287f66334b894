/*
 * Builds the badge row for a selected box and carries out its commands on the edited scene. The
 * row is collected first and placed afterwards, because its width depends on which badges the box
 * gets. Badge handlers keep the layout and the box index and look the scene up again when clicked.
 * Reordering goes through one combined stack of boxes and frame, from which the stored ranks and
 * above-frame flags are written back. Deleting works from the current selection, so the delete
 * badge sets that selection first.
 */
#include "app/screens/live_studio/canvas/pc_box_button_row.h"

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_corner_pin.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace {
namespace pc_box_button_row_parts {

const QColor kIdle(0, 0, 0, 138);

// The reflection cyan taken down just enough for the badge's white drop to read at 3:1
// (the bright cyan gives it 2.4:1).
QColor reflectionOnGround()
{
    return AppTheme::readableOn(PcReflHandles::kCyan, Qt::white, 3.0);
}

// Also false for an index out of range or a slot that holds no source, so callers test this before
// they dereference the window.
bool hasSource(const LiveScene& scene, int index)
{
    return index >= 0 && index < static_cast<int>(scene.windows.size()) && scene.windows[static_cast<std::size_t>(index)];
}

// The lock is stored in the custom rect; a scene without custom rects has no locked box.
bool locked(const LiveScene& scene, int index)
{
    return scene.customRects && index >= 0 && index < static_cast<int>(scene.customRects->size())
           && (*scene.customRects)[static_cast<std::size_t>(index)].pinned;
}

bool framed(const LiveScene& scene)
{
    return scene.framePath && !scene.framePath->isEmpty();
}



} // namespace pc_box_button_row_parts
} // namespace

namespace pbr = pc_box_button_row_parts;

PcOverlayItem PcBoxButtonRow::badge(const QString& key, QColor fill, std::function<void(QPainter&, const QRectF&)> icon,
                                    const QString& tooltip, std::function<void()> tap)
{
    PcOverlayItem item;
    item.key = key;
    item.rect = QRectF(0, 0, PcBoxButtonRow::kBadge, PcBoxButtonRow::kBadge);
    item.tooltip = tooltip;
    item.paint = [fill, icon](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.fillPath(path, fill);
        icon(p, r);
    };
    // Without a tap the item gets neither a click handler nor the hand cursor, which is how a
    // disabled arrow is made.
    if (tap) {
        item.cursor = Qt::PointingHandCursor;
        item.onClick = [tap](QPointF, Qt::KeyboardModifiers) { tap(); };
    }
    return item;
}

// The row is 20 px per badge less the last gap: three badges take 58 px and go inside a box at
// least 62 px wide. Above the box they need 22 px, a badge plus a 4 px gap; a narrow box whose top
// is at 10 gets them 4 px under its bottom edge instead.
PcBoxButtonRow::Place PcBoxButtonRow::place(int badges, const QRectF& box, double W, double H)
{
    const double g = kStep * badges - 2;
    Place out;
    if (g <= box.width() - 4) {
        out.left = box.left() + 2;
        out.top = box.top() + 2;
    } else if (box.top() - 22 >= 0) {
        out.left = box.left();
        out.top = box.top() - 22;
    } else {
        out.left = box.left();
        out.top = box.bottom() + 4;
        out.below = true;
    }
    // A canvas narrower than the row starts it at 0.
    out.left = tolerantClamp(out.left, 0.0, W - g);
    // This can pull the row back over the box: under a box that reaches the canvas bottom it would
    // start at H + 4, but ends up at H − 18 with below still set.
    out.top = tolerantClamp(out.top, 0.0, H - kBadge);
    return out;
}

std::vector<PcOverlayItem> PcBoxButtonRow::build(PcLayout& layout, int index, const QRectF& box, double W, double H,
                                                 bool* below)
{
    std::vector<PcOverlayItem> row;
    const LiveScene* scene = layout.draft();
    if (!scene)
        return row;
    const ZqColors& colors = ZqColors::of();
    const QColor accent = QColor::fromRgba(colors.accent);
    const bool source = pbr::hasSource(*scene, index);
    const bool isLocked = pbr::locked(*scene, index);
    PcLayout* pc = &layout;
    const QString n = QString::number(index);

    PcOverlayItem tag = badge(QStringLiteral("boxrow_s_") + n, accent, [](QPainter& p, const QRectF& r) {
        QFont font;
        font.setPixelSize(11);
        font.setWeight(QFont::ExtraBold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("S"));
    }, QString(), {});
    tag.passThrough = true;
    row.push_back(std::move(tag));
    row.push_back(PcTextHandles::lockBadge(QStringLiteral("boxrow_lock_") + n, [pc, index] { toggleBoxLock(*pc, index); },
                                           isLocked, 0, 0, W, H));
    if (source && !isLocked) {
        const bool panning = layout.edit().picturePanBox == index;
        row.push_back(badge(
            QStringLiteral("boxrow_pan_") + n, panning ? PcCrop::readableGreen() : pbr::kIdle,
            [](QPainter& p, const QRectF& r) { PcGlyphs::hand(p, r, 11, Qt::white); },
            panning ? QObject::tr("Move the box") : QObject::tr("Move the picture inside"), [pc, index] {
                std::optional<int>& pan = pc->edit().picturePanBox;
                // Clicking the box that is already panning ends the mode, and clicking another
                // moves it there: with 2 active, a click on box 2 clears it and one on box 3 sets
                // 3.
                pan = pan == index ? std::nullopt : std::optional<int>(index);
                pc->rebuild();
            }));
        row.push_back(PcCornerPin::badge(layout, index, 0, 0, W, H));
        for (const bool up : {true, false}) {
            // At the end of the stack the arrow stays in the row, faded and without a handler, so
            // the badges after it keep their places.
            const bool can = canLayerStep(layout, index, up);
            const ZqIcon icon(up ? ZqIcon::Glyph::arrowUp : ZqIcon::Glyph::arrowDown);
            const QColor ink(255, 255, 255, can ? 255 : 89);
            row.push_back(badge(
                QString::fromLatin1(up ? "boxrow_up_" : "boxrow_down_") + n, pbr::kIdle,
                [icon, ink](QPainter& p, const QRectF& r) { icon.paint(p, r, 11, ink); },
                up ? QObject::tr("Layer up") : QObject::tr("Layer down"),
                can ? std::function<void()>([pc, index, up] { layerStep(*pc, index, up); }) : std::function<void()>()));
        }
    }
    // The order of the tests matters: hasSource proves the index and the pointer before the window
    // is dereferenced.
    if (source && !isLocked && PcReflections::canReflect(*scene->windows[static_cast<std::size_t>(index)])
        && PcReflections::hasTarget(*scene, index)) {
        const bool has = scene->windows[static_cast<std::size_t>(index)]->refl.has_value();
        row.push_back(badge(QStringLiteral("boxrefl_") + n, has ? pbr::reflectionOnGround() : pbr::kIdle,
                                 [](QPainter& p, const QRectF& r) { PcGlyphs::drop(p, r, 11, Qt::white); },
                                 QObject::tr("Reflection"),
                                 [pc, index] { PcReflections::pick(*pc, index, QCursor::pos(), nullptr); }));
    }
    if (!isLocked) {
        const ZqIcon bin(ZqIcon::Glyph::trash);
        row.push_back(badge(QStringLiteral("boxrow_del_") + n, QColor::fromRgba(0xFFDC2626),
                                 [bin](QPainter& p, const QRectF& r) { bin.paint(p, r, 12, Qt::white); },
                                 QObject::tr("Delete"), [pc, index] {
                                     // layoutDelete takes a selected text before a box, so a text
                                     // left selected would be deleted in place of this box.
                                     pc->state().selText.reset();
                                     pc->state().selWindow = index;
                                     layoutDelete(*pc);
                                 }));
    }
    // Only now is the number of badges known. The loop below also moves the lock and corner-pin
    // badges, which were requested at (0, 0).
    const Place at = place(static_cast<int>(row.size()), box, W, H);
    for (std::size_t k = 0; k < row.size(); ++k)
        row[k].rect.moveTopLeft(QPointF(at.left + kStep * static_cast<double>(k), at.top));
    if (below)
        *below = at.below;
    return row;
}

// The draw order is split by the above-frame flag, and each part keeps its own order. With the
// order 2, 0, 1, box 0 flagged and a frame set, the stack is 2, 1, −1, 0; without a frame it is 2,
// 1, 0.
std::vector<int> PcBoxButtonRow::layerStack(const LiveScene& scene, bool portrait)
{
    const std::vector<int> order = scene.drawOrder(portrait);
    const auto above = [&](int i) {
        return pbr::hasSource(scene, i) && scene.windows[static_cast<std::size_t>(i)]->aboveFrame;
    };
    std::vector<int> stack;
    std::copy_if(order.begin(), order.end(), std::back_inserter(stack), [&](int i) { return !above(i); });
    if (pbr::framed(scene))
        stack.push_back(-1);
    std::copy_if(order.begin(), order.end(), std::back_inserter(stack), above);
    return stack;
}

// The frame counts as a neighbour, so a lone box under it can still go up one step. An index that
// is not in the stack cannot move.
bool PcBoxButtonRow::canLayerStep(PcLayout& layout, int index, bool up)
{
    const LiveScene* scene = layout.draft();
    if (!scene)
        return false;
    const std::vector<int> stack = layerStack(*scene, layout.state().portrait());
    const auto at = std::find(stack.begin(), stack.end(), index);
    if (at == stack.end())
        return false;
    return up ? at + 1 != stack.end() : at != stack.begin();
}

void PcBoxButtonRow::layerStep(PcLayout& layout, int index, bool up)
{
    LiveScene* scene = layout.draft();
    if (!scene)
        return;
    // Ranks are stored in the custom rects, so an unframed scene is materialized first. If there
    // are still no rects, as in a framed scene on its preset, the step is dropped.
    if (!scene->customRects && !pbr::framed(*scene))
        layout.materialize(*scene);
    if (!scene->customRects)
        return;
    std::vector<int> stack = layerStack(*scene, layout.state().portrait());
    const auto at = std::find(stack.begin(), stack.end(), index);
    if (at == stack.end())
        return;
    const std::ptrdiff_t i = at - stack.begin();
    const std::ptrdiff_t to = up ? i + 1 : i - 1;
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(stack.size()))
        return;
    std::swap(stack[static_cast<std::size_t>(i)], stack[static_cast<std::size_t>(to)]);
    // Searched for after the swap, since the frame itself may be what changed places.
    const auto frame = std::find(stack.begin(), stack.end(), -1);
    int k = 0;
    // Example: moving box 1 up in 2, 1, −1, 0 gives 2, −1, 1, 0. Boxes 2, 1 and 0 get the ranks 0,
    // 1 and 2, and boxes 1 and 0 are flagged above the frame; stepping past the frame thus changes
    // a flag and no rank.
    for (auto it = stack.begin(); it != stack.end(); ++it) {
        const int a = *it;
        // The frame takes no rank, so the boxes are numbered without a gap.
        if (a < 0)
            continue;
        if (a < static_cast<int>(scene->customRects->size()))
            (*scene->customRects)[static_cast<std::size_t>(a)].z = k;
        ++k;
        // Without a frame every flag written here becomes false; the order is not lost, because
        // the stack already had the flagged boxes last and the new ranks record that.
        if (pbr::hasSource(*scene, a))
            scene->windows[static_cast<std::size_t>(a)]->aboveFrame = frame != stack.end() && frame < it;
    }
    layout.layoutChanged();
}

// Does nothing without custom rects, as there is no place to keep the lock.
void PcBoxButtonRow::toggleBoxLock(PcLayout& layout, int index)
{
    LiveScene* scene = layout.draft();
    if (!scene || !scene->customRects || index < 0 || index >= static_cast<int>(scene->customRects->size()))
        return;
    SceneRect r = (*scene->customRects)[static_cast<std::size_t>(index)];
    r.pinned = !r.pinned;
    (*scene->customRects)[static_cast<std::size_t>(index)] = r;
    layout.rebuild();
    layout.layoutCheckpoint();
}

void PcBoxButtonRow::layoutDelete(PcLayout& layout)
{
    LiveScene* scene = layout.draft();
    if (!scene)
        return;
    LiveStudioState& s = layout.state();
    // A reflection is removed only when no box, text, frame or table is selected. With both a
    // reflection and a box selected, it is the box that goes.
    const bool nothing = !s.selWindow && !s.selText && !s.desk.frameSelected && !layout.edit().tableSel;
    if (nothing && s.desk.selectedRefl >= 0) {
        PcReflections::remove(layout, s.desk.selectedRefl);
        return;
    }
    if (const std::optional<int> t = s.selText) {
        // The selection is a plain index that may be out of date, so it is checked against the
        // list first.
        if (*t < 0 || *t >= static_cast<int>(scene->texts.size()))
            return;
        // This refers into the scene's own list, so it must not be read after deleteLiveText.
        const LiveText& text = scene->texts[static_cast<std::size_t>(*t)];
        if (text.tableId) {
            layout.screen().toast(QObject::tr("This is a table cell. Select the table to change it."));
            return;
        }
        if (text.pinned) {
            layout.screen().toast(QObject::tr("This text is locked. Unlock it first."));
            return;
        }
        if (LiveTextBoxes* boxes = LiveTextBoxes::of(&layout.screen()))
            boxes->deleteLiveText(*t);
        // Once a text is gone, the same index may name the one that followed it, so the selection
        // is dropped; the box branch clears its own for the same reason.
        s.selText.reset();
        layout.layoutChanged();
        return;
    }
    const std::optional<int> b = s.selWindow;
    // Reached with only a frame or a table selected as well; neither is deleted here.
    if (!b)
        return;
    if (pbr::locked(*scene, *b)) {
        layout.screen().toast(QObject::tr("This source is locked. Unlock it first."));
        return;
    }
    if (!scene->customRects)
        layout.materialize(*scene);
    // A framed scene keeps its preset's boxes: nothing is removed or renumbered.
    if (scene->customRects)
        layout.removeBox(*scene, *b);
    s.selWindow.reset();
    layout.layoutChanged();
}
