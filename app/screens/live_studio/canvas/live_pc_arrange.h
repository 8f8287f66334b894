#pragma once
// Drawing order and selection groups of the edited scene: the primary selected element
// and the extra members of the multi-selection name a group by element ids ("box:N",
// "text:<id>", "table:<id>"); the order moves bring a group to the front or the back or
// one step past its neighbours, boxes by renumbering their z, free texts by permuting
// their slots around the table cells. With Shift held a click adds an element to the
// primary's group or takes it out; the group is aligned and spaced evenly, and the new
// frames go back through the scene's element writer.

#include "app/models/live/elements/element_rect.h"
#include "app/models/live/elements/live_element.h"

#include <QRectF>
#include <QString>

#include <Qt>

#include <optional>
#include <utility>
#include <vector>

class LiveScene;
class PcLayout;
class QKeyEvent;

enum class PcAlign { left, hCentre, right, top, vMiddle, bottom };

// New frames by element id, written in this order.
using PcFrames = std::vector<std::pair<QString, ElementRect>>;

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

    // ---- Multi-selection ----
    // Shift without Ctrl, read from the click's own modifiers.
    static bool multiKey(Qt::KeyboardModifiers mods);
    // Adds the id to the primary's group or takes it out; false without a primary id or
    // for the primary itself (the click then selects as usual). Nothing is recorded.
    bool multiToggle(const LiveScene& scene, const QString& id);
    // Adds the id to the primary's group (nothing when it is the primary or already in).
    bool addToGroup(const LiveScene& scene, const QString& id);
    // The group's extra members, empty unless they were collected for the primary now.
    std::vector<QString> groupMembers(const LiveScene& scene) const;
    void clearGroup();
    // The extra members' frames on a canvas shown W × H, bottom to top; none for a group
    // of fewer than two.
    std::vector<QRectF> multiOutlines(const LiveScene& scene, double W, double H) const;

    // ---- Align and distribute the group of the edited scene ----
    void align(PcAlign how);
    void distribute(bool across);
    // Writes the frames through the element writer; one undo step when anything changed,
    // and every written table laid out again.
    void applyFrames(LiveScene& scene, const PcFrames& frames);
    // Ctrl+] / Ctrl+Shift+] and Ctrl+[ / Ctrl+Shift+[ (and their brace keys); true when used.
    bool arrangeKey(QKeyEvent* event);

    // Aligned frames of the unlocked elements: against their bounds, or the canvas for one.
    static PcFrames alignFrames(const std::vector<LiveElement>& elements, PcAlign how, double cw, double ch);
    // Even gaps between the unlocked elements along one axis; none for fewer than three.
    static PcFrames distributeFrames(const std::vector<LiveElement>& elements, bool across);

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
