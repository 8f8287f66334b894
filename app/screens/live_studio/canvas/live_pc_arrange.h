#pragma once
// Drawing order and selection groups of the edited scene: the primary selected element
// and the extra members of the multi-selection name a group by element ids ("box:N",
// "text:<id>", "table:<id>"); the order moves bring a group to the front or the back or
// one step past its neighbours, boxes by renumbering their z, free texts by permuting
// their slots around the table cells.

#include "app/models/live/elements/live_element.h"

#include <QString>

#include <optional>
#include <vector>

class LiveScene;
class PcLayout;

class PcArrange {
public:
    explicit PcArrange(PcLayout& layout);

    std::optional<QString> primaryId(const LiveScene& scene) const;
    // The primary id first, then the multi-selection's members collected for it.
    std::vector<QString> groupIds(const LiveScene& scene) const;
    bool inGroup(const LiveScene& scene, const QString& id) const;
    // The scene's elements (current orientation) that are in the group, in group order.
    std::vector<LiveElement> groupElements(const LiveScene& scene) const;
    // "top", "up", "down" or "bottom" for the group of the edited scene; one undo step
    // when something changed, none otherwise.
    void order(const QString& move);

private:
    PcLayout& layout_;
};

// The order move on a scene for boxes with the given indices and free texts with the
// given ids (ids that name nothing are skipped). Boxes of a scene on its preset layout
// are given their own rectangles first (unless it has a frame), which counts as a change
// of the boxes. Answers whether the boxes or the texts changed; a selected text index
// follows its text.
struct PcOrderOutcome {
    bool boxesChanged = false;
    bool textsChanged = false;
};
PcOrderOutcome canvasOrderScene(LiveScene& scene, const std::vector<int>& boxes, const std::vector<QString>& textIds,
                                const QString& move, bool portrait, std::optional<int>* selText = nullptr);
