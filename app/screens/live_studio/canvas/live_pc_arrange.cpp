#include "app/screens/live_studio/canvas/live_pc_arrange.h"

#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/canvas_order.h"
#include "app/screens/live_studio/canvas/canvas_scene_ops.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/live_studio_state.h"

#include <algorithm>

PcArrange::PcArrange(PcLayout& layout)
    : layout_(layout)
{
}

std::optional<QString> PcArrange::primaryId(const LiveScene& scene) const
{
    const LiveStudioState& s = layout_.state();
    if (s.selWindow && !s.selText)
        return QStringLiteral("box:%1").arg(*s.selWindow);
    if (s.selText && *s.selText >= 0 && *s.selText < static_cast<int>(scene.texts.size())) {
        const LiveText& text = scene.texts[static_cast<std::size_t>(*s.selText)];
        if (text.tableId)
            return QStringLiteral("table:") + *text.tableId;
        return QStringLiteral("text:") + text.id;
    }
    if (layout_.edit().tableSel)
        return QStringLiteral("table:") + *layout_.edit().tableSel;
    return std::nullopt;
}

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
    for (const QString& id : ids) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const LiveElement& e) { return e.id == id; });
        if (found != all.end())
            out.push_back(*found);
    }
    return out;
}

PcOrderOutcome canvasOrderScene(LiveScene& scene, const std::vector<int>& boxes, const std::vector<QString>& textIds,
                                const QString& move, bool portrait, std::optional<int>* selText)
{
    PcOrderOutcome outcome;
    if (!boxes.empty()) {
        // Free rectangles taken from the preset are a change of their own: the scene is
        // committed even when the order then stays.
        if (!scene.customRects)
            outcome.boxesChanged = canvasMaterialize(scene, portrait);
        if (scene.customRects) {
            const std::vector<int> before = scene.drawOrder(portrait);
            const std::vector<int> after = canvasOrderMoved<int>(
                before, [&](const int& i) { return std::find(boxes.begin(), boxes.end(), i) != boxes.end(); }, move);
            if (!canvasSameOrder(before, after)) {
                auto& rects = *scene.customRects;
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
            const QString selectedId = selText && *selText && **selText >= 0
                                               && **selText < static_cast<int>(scene.texts.size())
                                           ? scene.texts[static_cast<std::size_t>(**selText)].id
                                           : QString();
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
