/*
 * Derives what the desk edits, stages and locks, and which scene comes next, from the values
 * passed in; no state is kept between calls.
 */
#include "app/models/live/studio_selection.h"

#include <algorithm>

StudioSelection StudioSelection::of(const Situation& s)
{
    const auto inList = [&](int index) { return index >= 0 && index < s.length; };
    StudioSelection out;
    // An empty list is handled apart, because std::clamp needs an upper bound that is not below
    // the lower one, and length - 1 would be -1.
    out.edit = s.length <= 0 ? 0 : std::clamp(s.editIndex, 0, s.length - 1);
    out.stageIdx = s.studioMode ? out.edit : s.activeIndex;
    out.activeValid = inList(s.activeIndex);
    out.editValid = inList(out.edit);
    out.stageValid = inList(out.stageIdx);
    out.editingProgram = out.edit == s.activeIndex;
    out.stageLive = !s.studioMode || out.editingProgram;
    out.editLocked = s.studioMode && s.onAir && out.stageValid && out.stageIdx == s.activeIndex;
    out.pvSep = s.studioMode && !out.editingProgram;
    return out;
}

std::optional<int> StudioSelection::targetIndex(const std::vector<QString>& sceneIds, int activeIndex,
                                                const std::optional<QString>& sceneId)
{
    const int count = static_cast<int>(sceneIds.size());
    if (count < 2)
        return std::nullopt;
    if (sceneId) {
        const auto found = std::find(sceneIds.begin(), sceneIds.end(), *sceneId);
        if (found != sceneIds.end() && found - sceneIds.begin() != activeIndex)
            return static_cast<int>(found - sceneIds.begin());
    }
    // Wraps past the end: active 2 of 3 gives 0. The added count keeps the result in range for a
    // negative index too: -5 gives -4 % 3 = -1, then 2.
    return ((activeIndex + 1) % count + count) % count;
}
