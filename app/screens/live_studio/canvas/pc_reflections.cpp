/*
 * Keeps the rules for a box's reflection: what it may fall on, where it sits and how the engines
 * learn of it. Offsets are stored as canvas fractions relative to the box's left and bottom edges,
 * so the reflection follows its box. A choice runs from pick through applyPick, which changes the
 * draft, places the reflection and pushes it, or hands over to remove. Both push after the draft
 * is changed, because push sends what the draft holds at that moment.
 */
#include "app/screens/live_studio/canvas/pc_reflections.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "engine/encodable_json.h"

#include <qcoro/qcorotask.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {
namespace pc_reflections_parts {

// Accepts any index, including a stale stored target: one out of range or pointing at an empty
// slot gives false.
bool picturesOrVideo(const LiveScene& scene, int j)
{
    if (j < 0 || j >= static_cast<int>(scene.windows.size()) || !scene.windows[static_cast<std::size_t>(j)])
        return false;
    const LiveSourceType t = scene.windows[static_cast<std::size_t>(j)]->type;
    return t == LiveSourceType::video || t == LiveSourceType::image;
}

bool framed(const LiveScene& scene)
{
    return scene.framePath && !scene.framePath->isEmpty();
}

// The pointer leads into the scene's own window list, so it must not be kept across changes to
// that list. A null scene, a bad index or an empty slot gives null.
LiveSource* sourceAt(LiveScene* scene, int index)
{
    if (!scene || index < 0 || index >= static_cast<int>(scene->windows.size()) || !scene->windows[static_cast<std::size_t>(index)])
        return nullptr;
    return &*scene->windows[static_cast<std::size_t>(index)];
}

} // namespace pc_reflections_parts
} // namespace

namespace prf = pc_reflections_parts;

bool PcReflections::canReflect(const LiveSource& source)
{
    return PcBoxFit::canReflect(source);
}

// A frame serves any box; without one, another box must hold a video or picture, as a box cannot
// reflect on itself.
bool PcReflections::hasTarget(const LiveScene& scene, int index)
{
    if (prf::framed(scene))
        return true;
    for (int j = 0; j < static_cast<int>(scene.windows.size()); ++j)
        if (j != index && prf::picturesOrVideo(scene, j))
            return true;
    return false;
}

// Target -1 means the frame; other negative values fail the index test and count as gone.
bool PcReflections::targetLive(const LiveScene& scene, const LiveReflection& refl)
{
    return refl.target == -1 ? prf::framed(scene) : prf::picturesOrVideo(scene, refl.target);
}

std::optional<QRectF> PcReflections::reflRect(const LiveScene& scene, bool portrait, int index, double W, double H)
{
    const std::vector<SceneRect> rects = scene.effectiveRects(portrait);
    // Rectangles and windows are separate lists, so the index is checked against both before
    // either is read.
    if (index < 0 || index >= static_cast<int>(rects.size()) || index >= static_cast<int>(scene.windows.size())
        || !scene.windows[static_cast<std::size_t>(index)] || !scene.windows[static_cast<std::size_t>(index)]->refl)
        return std::nullopt;
    const SceneRect& b = rects[static_cast<std::size_t>(index)];
    const LiveReflection& r = *scene.windows[static_cast<std::size_t>(index)]->refl;
    // A box at (0.1, 0.2) sized 0.3 × 0.4 with dx = 0 and dy = 0.05 on a 1000 × 1000 canvas gives
    // (100, 650), sized 300 × 400.
    return QRectF((b.x + r.dx) * W, (b.y + b.h + r.dy) * H, b.w * W, b.h * H);
}

void PcReflections::keepOnCanvas(const SceneRect& b, LiveReflection& refl)
{
    // The clamp works on the edge and dx is derived from it afterwards. With b.x = 0.1, b.w = 0.3
    // and dx = -0.6 the left edge -0.5 becomes -0.27, so dx ends at -0.37 and the right edge at
    // 0.03.
    const double left = std::clamp(b.x + refl.dx, 0.03 - b.w, 0.97);
    refl.dx = left - b.x;
    const double top = std::clamp(b.y + b.h + refl.dy, 0.03 - b.h, 0.97);
    refl.dy = top - (b.y + b.h);
}

void PcReflections::place(const LiveScene& scene, bool portrait, int index, LiveReflection& refl)
{
    const std::vector<SceneRect> rects = scene.effectiveRects(portrait);
    if (index < 0 || index >= static_cast<int>(rects.size()))
        return;
    const SceneRect& b = rects[static_cast<std::size_t>(index)];
    // Old offsets are dropped first; for the frame or a target without a rectangle they stay 0,
    // directly below the box, subject to the final clamp.
    refl.dx = 0;
    refl.dy = 0;
    if (refl.target >= 0 && refl.target < static_cast<int>(rects.size())) {
        const SceneRect& t = rects[static_cast<std::size_t>(refl.target)];
        // A box ending at 0.4 with a target starting at 0.6 gets dy = 0.2.
        refl.dy = t.y - (b.y + b.h);
        // The comparison is horizontal and strict, so boxes that only touch at an edge do not
        // overlap and the reflection is centred on the target.
        const bool overlap = b.x < t.x + t.w && t.x < b.x + b.w;
        if (!overlap)
            refl.dx = (t.x + t.w / 2) - (b.x + b.w / 2);
    }
    keepOnCanvas(b, refl);
}

void PcReflections::push(PcLayout& layout, int index)
{
    const LiveSource* source = prf::sourceAt(layout.draft(), index);
    // Stays empty when the box has no reflection; sending it empty is how a removal reaches the
    // engines.
    std::optional<engine::EncodableMap> map;
    if (source && source->refl) {
        const engine::EncodableValue value = EncodableJson::toEncodable(source->refl->toJson());
        if (const auto* m = value.getIf<engine::EncodableMap>())
            map = *m;
    }
    // The result is not waited for, so a failure goes unnoticed here.
    auto toPreview = LivePreviewSession::instance().setWindowReflection(index, map);
    Q_UNUSED(toPreview);
    if (layout.state().editingProgram()) {
        auto toProgram = LiveStreamService::setWindowReflection(index, map);
        Q_UNUSED(toProgram);
    }
}

void PcReflections::applyPick(PcLayout& layout, int index, int value)
{
    LiveScene* scene = layout.draft();
    LiveSource* source = prf::sourceAt(scene, index);
    if (!source)
        return;
    // Tested before the value is used as a target, otherwise -99 would be stored as one.
    if (value == kRemove) {
        remove(layout, index);
        return;
    }
    // Worked out before a reflection is created, since a new one could already carry the chosen
    // target by default and would then miss its placement. Picking the current target again keeps
    // the position the user gave it.
    const bool changes = !source->refl || source->refl->target != value;
    if (!source->refl)
        source->refl = LiveReflection();
    source->refl->target = value;
    if (changes)
        place(*scene, layout.state().portrait(), index, *source->refl);
    layout.rebuild();
    push(layout, index);
    // The reflection is selected for its panel and handles.
    PcReflHandles::select(layout, index);
    layout.layoutChanged();
}

void PcReflections::remove(PcLayout& layout, int index)
{
    LiveSource* source = prf::sourceAt(layout.draft(), index);
    if (!source)
        return;
    source->refl.reset();
    // The selection is cleared before the rebuild, so the canvas is not rebuilt with a removed
    // reflection still selected.
    if (layout.state().desk.selectedRefl == index)
        layout.state().desk.selectedRefl = -1;
    layout.edit().reflPinEdit = false;
    layout.rebuild();
    push(layout, index);
    layout.layoutChanged();
}

void PcReflections::pick(PcLayout& layout, int index, QPoint globalPos, QWidget* parent)
{
    LiveScene* scene = layout.draft();
    const LiveSource* source = prf::sourceAt(scene, index);
    if (!source)
        return;
    std::vector<std::pair<int, QString>> targets;
    if (prf::framed(*scene))
        targets.emplace_back(-1, QObject::tr("Frame"));
    for (int j = 0; j < static_cast<int>(scene->windows.size()); ++j) {
        if (j == index || !prf::picturesOrVideo(*scene, j))
            continue;
        const LiveSource& s = *scene->windows[static_cast<std::size_t>(j)];
        const QString label = layout.sourceLabel ? layout.sourceLabel(s) : s.path.value_or(QString());
        targets.emplace_back(j, QObject::tr("Source %1 · %2").arg(j + 1).arg(label));
    }
    if (targets.empty()) {
        layout.screen().toast(QObject::tr("Add a frame or another video or picture first."));
        return;
    }
    auto* menu = new QMenu(parent);
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* heading = menu->addAction(QObject::tr("Where to reflect?"));
    heading->setEnabled(false);
    // Empty without a reflection, which leaves every target unchecked.
    const std::optional<int> current = source->refl ? std::optional<int>(source->refl->target) : std::nullopt;
    for (const auto& [value, text] : targets) {
        QAction* a = menu->addAction(text);
        a->setData(value);
        a->setCheckable(true);
        a->setChecked(current == value);
    }
    if (source->refl) {
        menu->addSeparator();
        menu->addAction(QObject::tr("Remove reflection"))->setData(kRemove);
    }
    // The choice belongs to the scene the menu opened on: a Preview switch or an undo
    // meanwhile leaves it unapplied.
    const PcEditTicket ticket = layout.editTicket();
    // The layout can be destroyed while the menu is open, so the handler tests this pointer before
    // asking it about the ticket. Actions without data, such as the heading, are ignored.
    QPointer<PcLayout> alive(&layout);
    QObject::connect(menu, &QMenu::triggered, menu, [alive, ticket, index](QAction* action) {
        if (!alive || !action->data().isValid() || !alive->stillSameDraft(ticket))
            return;
        applyPick(*alive, index, action->data().toInt());
    });
    menu->popup(globalPos);
}
