/*
 * Turns the canvas selection into a list of element ids and runs order moves, alignment and even
 * spacing on it. The primary element is worked out from the studio state, the extra members come
 * from multiSel in the edit state, and groupIds joins the two for the other methods. Order moves
 * go through canvasOrderScene, which works on the scene alone; align and distribute compute frames
 * first and let applyFrames write them. A change to the scene ends in layoutChanged, while a
 * change to the group itself just rebuilds the view.
 */
#include "app/screens/live_studio/canvas/live_pc_arrange.h"

#include "app/models/live/elements/canvas_space.h"
#include "app/models/live/elements/scene_element_writer.h"
#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_order.h"
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <QKeyEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <iterator>
#include <limits>

PcArrange::PcArrange(PcLayout& layout)
    : layout_(layout)
{
}

// Derives the id on demand from the selection fields, so nothing has to be kept in step. The order
// of the tests is the precedence: a box counts when no text is selected, then a text, then a
// selected table.
std::optional<QString> PcArrange::primaryId(const LiveScene& scene) const
{
    const LiveStudioState& s = layout_.state();
    if (s.selWindow && !s.selText)
        return QStringLiteral("box:%1").arg(*s.selWindow);
    // The index is checked because selText may outlast the text it pointed at; a stale one falls
    // through to the table selection.
    if (s.selText && *s.selText >= 0 && *s.selText < static_cast<int>(scene.texts.size())) {
        const LiveText& text = scene.texts[static_cast<std::size_t>(*s.selText)];
        // A text that belongs to a table stands for the whole table, so a selected cell moves and
        // aligns its table rather than itself.
        if (text.tableId)
            return QStringLiteral("table:") + *text.tableId;
        return QStringLiteral("text:") + text.id;
    }
    if (layout_.edit().tableSel)
        return QStringLiteral("table:") + *layout_.edit().tableSel;
    return std::nullopt;
}

// Extras count while multiAnchor still equals the primary. After the selection moves on they are
// ignored here without being erased; multiToggle or clearGroup drops them later. The primary is at
// the front, which groupMembers and multiOutlines rely on.
std::vector<QString> PcArrange::groupIds(const LiveScene& scene) const
{
    const std::optional<QString> primary = primaryId(scene);
    if (!primary)
        return {};
    std::vector<QString> out{*primary};
    const CanvasEditState& c = layout_.edit();
    if (c.multiAnchor != primary)
        return out;
    for (const QString& id : c.multiSel) {
        // Keeps ids unique, the primary included, so that no element is aligned or spaced twice.
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

bool PcArrange::inGroup(const LiveScene& scene, const QString& id) const
{
    const std::vector<QString> ids = groupIds(scene);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<LiveElement> PcArrange::groupElements(const LiveScene& scene) const
{
    const std::vector<QString> ids = groupIds(scene);
    if (ids.empty())
        return {};
    const std::vector<LiveElement> all = SceneElements::of(scene, layout_.state().portrait());
    std::vector<LiveElement> out;
    // Walking the ids rather than the elements gives group order. An id that matches no element is
    // skipped, so the result can be shorter than groupIds.
    for (const QString& id : ids) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const LiveElement& e) { return e.id == id; });
        if (found != all.end())
            out.push_back(*found);
    }
    return out;
}

// Handles boxes and free texts as two separate stacks, so a group holding both moves within each.
// Boxes change their z number and keep their index; texts change their place in the list, which is
// why a selected text index has to be carried along.
PcOrderOutcome canvasOrderScene(LiveScene& scene, const std::vector<int>& boxes, const std::vector<QString>& textIds,
                                const QString& move, bool portrait, std::optional<int>* selText)
{
    PcOrderOutcome outcome;
    if (!boxes.empty()) {
        // Free rectangles taken from the preset are a change of their own: the scene is
        // committed even when the order then stays.
        if (!scene.customRects)
            outcome.boxesChanged = canvasMaterialize(scene, portrait);
        // Asked again because materializing can leave the scene without free rectangles; the boxes
        // then keep their order.
        if (scene.customRects) {
            const std::vector<int> before = scene.drawOrder(portrait);
            const std::vector<int> after = canvasOrderMoved<int>(
                before, [&](const int& i) { return std::find(boxes.begin(), boxes.end(), i) != boxes.end(); }, move);
            if (!canvasSameOrder(before, after)) {
                auto& rects = *scene.customRects;
                // The place in the new order becomes the z. With after = {2, 0, 1}, box 2 gets z
                // 0, box 0 gets z 1 and box 1 gets z 2. An index without a rectangle is passed
                // over but still uses up its number.
                for (std::size_t z = 0; z < after.size(); ++z) {
                    const int box = after[z];
                    if (box >= 0 && box < static_cast<int>(rects.size()))
                        rects[static_cast<std::size_t>(box)].z = static_cast<int>(z);
                }
                outcome.boxesChanged = true;
            }
        }
    }
    if (!textIds.empty()) {
        // Positions in scene.texts held by texts outside tables. The move permutes the texts among
        // these positions, so table cells stay where they are.
        std::vector<std::size_t> freeSlots;
        for (std::size_t i = 0; i < scene.texts.size(); ++i) {
            if (!scene.texts[i].tableId)
                freeSlots.push_back(i);
        }
        std::vector<std::size_t> before = freeSlots;
        const std::vector<std::size_t> after = canvasOrderMoved<std::size_t>(
            before,
            [&](const std::size_t& i) {
                return std::find(textIds.begin(), textIds.end(), scene.texts[i].id) != textIds.end();
            },
            move);
        if (!canvasSameOrder(before, after)) {
            // Remembers the selected text by id, since its index may name another text once the
            // slots are rewritten. It stays empty without a valid selection, and the index is then
            // left alone.
            const QString selectedId = selText && *selText && **selText >= 0
                                               && **selText < static_cast<int>(scene.texts.size())
                                           ? scene.texts[static_cast<std::size_t>(**selText)].id
                                           : QString();
            // The texts are copied out in their new order before any slot is written; writing in
            // place would overwrite texts still to be read. With texts A, cell, B, C the free
            // slots are 0, 2, 3, and an order of 2, 0, 3 gives B, cell, A, C.
            std::vector<LiveText> reordered;
            reordered.reserve(after.size());
            for (std::size_t from : after)
                reordered.push_back(scene.texts[from]);
            for (std::size_t k = 0; k < freeSlots.size(); ++k)
                scene.texts[freeSlots[k]] = std::move(reordered[k]);
            if (!selectedId.isEmpty()) {
                for (std::size_t i = 0; i < scene.texts.size(); ++i) {
                    if (scene.texts[i].id == selectedId)
                        *selText = static_cast<int>(i);
                }
            }
            outcome.textsChanged = true;
        }
    }
    return outcome;
}

void PcArrange::order(const QString& move)
{
    LiveScene* scene = layout_.draft();
    if (!scene)
        return;
    std::vector<int> boxes;
    std::vector<QString> texts;
    // Splits the group by id prefix, cutting off 4 characters for "box:" and 5 for "text:". Tables
    // match neither, so a group made of tables alone ends without a change.
    for (const QString& id : groupIds(*scene)) {
        if (id.startsWith(QLatin1String("box:"))) {
            bool ok = false;
            const int index = id.mid(4).toInt(&ok);
            if (ok)
                boxes.push_back(index);
        } else if (id.startsWith(QLatin1String("text:"))) {
            texts.push_back(id.mid(5));
        }
    }
    if (boxes.empty() && texts.empty())
        return;
    const PcOrderOutcome outcome =
        canvasOrderScene(*scene, boxes, texts, move, layout_.state().portrait(), &layout_.state().selText);
    if (outcome.boxesChanged || outcome.textsChanged)
        layout_.layoutChanged();
}

// ---- Multi-selection ----

bool PcArrange::multiKey(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier);
}

// A false answer leaves the group untouched and tells the caller to handle the click as a plain
// selection. The anchor is settled before the id is looked up, so a first click under a new
// primary adds rather than removes.
bool PcArrange::multiToggle(const LiveScene& scene, const QString& id)
{
    const std::optional<QString> primary = primaryId(scene);
    if (!primary || id == *primary)
        return false;
    CanvasEditState& c = layout_.edit();
    // Members collected for another primary belong to a set that is over.
    if (c.multiAnchor != primary) {
        c.multiSel.clear();
        c.multiAnchor = primary;
    }
    const auto found = std::find(c.multiSel.begin(), c.multiSel.end(), id);
    if (found != c.multiSel.end())
        c.multiSel.erase(found);
    else
        c.multiSel.push_back(id);
    layout_.rebuild();
    return true;
}

bool PcArrange::addToGroup(const LiveScene& scene, const QString& id)
{
    // multiToggle would take out an id that is already a member, so members are turned away first.
    // The primary is not in this list, but multiToggle refuses it itself.
    const std::vector<QString> members = groupMembers(scene);
    if (std::find(members.begin(), members.end(), id) != members.end())
        return false;
    return multiToggle(scene, id);
}

std::vector<QString> PcArrange::groupMembers(const LiveScene& scene) const
{
    std::vector<QString> ids = groupIds(scene);
    if (!ids.empty())
        ids.erase(ids.begin());
    return ids;
}

void PcArrange::clearGroup()
{
    CanvasEditState& c = layout_.edit();
    // With nothing collected and no anchor there is nothing to redraw, so the rebuild is skipped.
    if (c.multiSel.empty() && !c.multiAnchor)
        return;
    c.multiSel.clear();
    c.multiAnchor.reset();
    layout_.rebuild();
}

std::vector<QRectF> PcArrange::multiOutlines(const LiveScene& scene, double W, double H) const
{
    const std::vector<QString> ids = groupIds(scene);
    if (ids.size() < 2)
        return {};
    const bool portrait = layout_.state().portrait();
    const CanvasSpace space = CanvasSpace::of(portrait);
    std::vector<QRectF> out;
    for (const LiveElement& e : SceneElements::of(scene, portrait)) {
        if (e.id == ids.front() || std::find(ids.begin() + 1, ids.end(), e.id) == ids.end())
            continue;
        // Scales from canvas units to the shown size. On a canvas 1000 units wide shown at W =
        // 500, an x of 300 lands at 150.
        out.emplace_back(e.frame.x * W / space.width, e.frame.y * H / space.height, e.frame.w * W / space.width,
                         e.frame.h * H / space.height);
    }
    return out;
}

// ---- Align and distribute ----

PcFrames PcArrange::alignFrames(const std::vector<LiveElement>& elements, PcAlign how, double cw, double ch)
{
    if (elements.empty())
        return {};
    // Locked members still count for the bounds; they only stay where they are.
    double left = 0, top = 0, right = cw, bottom = ch;
    // One element aligns to the canvas, several to the box around them all. The bounds start at
    // the infinities so that the first element sets every side, even with negative coordinates.
    if (elements.size() > 1) {
        left = top = std::numeric_limits<double>::infinity();
        right = bottom = -std::numeric_limits<double>::infinity();
        for (const LiveElement& e : elements) {
            left = std::min(left, e.frame.x);
            top = std::min(top, e.frame.y);
            right = std::max(right, e.frame.x + e.frame.w);
            bottom = std::max(bottom, e.frame.y + e.frame.h);
        }
    }
    PcFrames out;
    // Take x 100, width 200 and x 400, width 100: the bounds run from 100 to 500. Aligning right
    // gives x 300 and 400; hCentre gives 200 and 250, both centred on 300. With every element
    // locked the result is empty and align writes nothing.
    for (const LiveElement& e : elements) {
        if (e.locked)
            continue;
        ElementRect f = e.frame;
        switch (how) {
        case PcAlign::left: f.x = left; break;
        case PcAlign::hCentre: f.x = left + (right - left) / 2 - f.w / 2; break;
        case PcAlign::right: f.x = right - f.w; break;
        case PcAlign::top: f.y = top; break;
        case PcAlign::vMiddle: f.y = top + (bottom - top) / 2 - f.h / 2; break;
        case PcAlign::bottom: f.y = bottom - f.h; break;
        }
        out.emplace_back(e.id, f);
    }
    return out;
}

PcFrames PcArrange::distributeFrames(const std::vector<LiveElement>& elements, bool across)
{
    std::vector<LiveElement> free;
    // Unlike in alignFrames, locked elements are left out altogether and do not count for the
    // span. At least three must remain, as the outer ones fix the span and something has to move
    // between them; this also keeps the divisor for the gap above zero.
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(free), [](const LiveElement& e) { return !e.locked; });
    if (free.size() < 3)
        return {};
    const auto start = [across](const ElementRect& r) { return across ? r.x : r.y; };
    const auto size = [across](const ElementRect& r) { return across ? r.w : r.h; };
    std::stable_sort(free.begin(), free.end(),
                     [&](const LiveElement& a, const LiveElement& b) { return start(a.frame) < start(b.frame); });
    const double first = start(free.front().frame);
    double end = -std::numeric_limits<double>::infinity();
    double total = 0;
    for (const LiveElement& e : free) {
        // The furthest edge need not belong to the element that starts last, since a long one
        // further forward can reach past it.
        end = std::max(end, start(e.frame) + size(e.frame));
        total += size(e.frame);
    }
    // Negative when they overlap more than they leave free.
    const double gap = (end - first - total) / static_cast<double>(free.size() - 1);
    PcFrames out;
    double cursor = first;
    for (const LiveElement& e : free) {
        ElementRect f = e.frame;
        (across ? f.x : f.y) = cursor;
        cursor += size(f) + gap;
        out.emplace_back(e.id, f);
    }
    return out;
}

void PcArrange::align(PcAlign how)
{
    LiveScene* scene = layout_.draft();
    if (!scene)
        return;
    const CanvasSpace space = CanvasSpace::of(layout_.state().portrait());
    const PcFrames frames = alignFrames(groupElements(*scene), how, space.width, space.height);
    if (!frames.empty())
        applyFrames(*scene, frames);
}

void PcArrange::distribute(bool across)
{
    LiveScene* scene = layout_.draft();
    if (!scene)
        return;
    const PcFrames frames = distributeFrames(groupElements(*scene), across);
    if (!frames.empty())
        applyFrames(*scene, frames);
}

void PcArrange::applyFrames(LiveScene& scene, const PcFrames& frames)
{
    const bool boxes = std::any_of(frames.begin(), frames.end(),
                                   [](const auto& f) { return f.first.startsWith(QLatin1String("box:")); });
    // Box frames need free rectangles to be written to, so a scene still on its preset gets them
    // before the first write. Frames for texts or tables alone do not trigger this.
    if (boxes && !scene.customRects)
        layout_.materialize(scene);
    const bool portrait = layout_.state().portrait();
    bool changed = false;
    std::vector<QString> tables;
    for (const auto& [id, frame] : frames) {
        // Read afresh for each frame, so that the element handed to the writer reflects the writes
        // made before it.
        const std::vector<LiveElement> all = SceneElements::of(scene, portrait);
        const auto found = std::find_if(all.begin(), all.end(), [&](const LiveElement& e) { return e.id == id; });
        if (found == all.end())
            continue;
        const WriteResult result = SceneElementWriter::setFrame(scene, *found, frame, portrait);
        if (result.status != WriteStatus::changed)
            continue;
        changed = true;
        // Several written elements may report the same table; collecting ids once means one commit
        // per table, after the scene change has been reported.
        if (result.tableId && std::find(tables.begin(), tables.end(), *result.tableId) == tables.end())
            tables.push_back(*result.tableId);
    }
    if (!changed)
        return;
    layout_.layoutChanged();
    for (const QString& table : tables) {
        if (std::any_of(scene.tables.begin(), scene.tables.end(), [&](const auto& t) { return t.id == table; })) {
            // The commit is started but not waited for, so this method can return before its
            // outcome is known.
            auto committing = layout_.tables().tableCommit(table);
            Q_UNUSED(committing);
        }
    }
}

bool PcArrange::arrangeKey(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || !(event->modifiers() & Qt::ControlModifier))
        return false;
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    QString move;
    // Shift with a bracket key arrives as a brace on some keyboard layouts and as the bracket plus
    // Shift on others, so both forms are accepted. The shifted case must be tested before the
    // plain bracket, which would otherwise catch it.
    if (key == Qt::Key_BraceRight || (key == Qt::Key_BracketRight && shift))
        move = QStringLiteral("top");
    else if (key == Qt::Key_BracketRight)
        move = QStringLiteral("up");
    else if (key == Qt::Key_BraceLeft || (key == Qt::Key_BracketLeft && shift))
        move = QStringLiteral("bottom");
    else if (key == Qt::Key_BracketLeft)
        move = QStringLiteral("down");
    else
        return false;
    const LiveScene* scene = layout_.draft();
    // Without a group the key is reported as unused. With one it counts as used even if the order
    // stays the same.
    if (!scene || groupIds(*scene).empty())
        return false;
    order(move);
    return true;
}
