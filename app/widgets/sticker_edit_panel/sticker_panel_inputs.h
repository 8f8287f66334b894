#pragma once
// What the editor hands its sticker panel: the step whose sticker list the panel edits
// in place, the selection the editor owns, and the callbacks the panel answers with.

#include <QString>

#include <functional>
#include <optional>
#include <set>

struct StepData;

struct StickerPanelInputs {
    // Fetched on each use (the step list may grow while the panel is shown).
    std::function<StepData&()> step;
    // Every sticker id of the project (new and pasted stickers step past them).
    std::function<std::set<QString>()> usedIds;
    std::function<double()> stepDurationSec;
    std::function<std::optional<int>()> selectedIndex;
    std::function<void()> onChanged;
    std::function<void()> onClose;
    std::function<void(std::optional<int>)> onSelect;
    std::function<void(int)> onPreviewAnimation;
};
