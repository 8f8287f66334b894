#pragma once
// The desk's layout preferences as stored in the setting "live_studio_prefs": one JSON
// object with the members studio, grid, safe, snap, quality, take, fadeMs, propsW,
// propsPin, pvCue, srcView, layoutBottomH, dockH (only once set), bottomView,
// pinnedTools, pinnedV (always 2), takeSwap and monLayout, in that order.

#include <QString>

struct DeskState;

class StudioPrefs {
public:
    static constexpr const char* kSettingKey = "live_studio_prefs";
    static constexpr int kPinnedVersion = 2;

    struct Loaded {
        bool restored = false;   // the text was an object and its members were taken
        QString problem;         // why nothing was restored; empty when restored or absent
    };

    // Restores what the text holds into `desk`. A text that does not parse, or is not an
    // object, restores nothing; a member of the wrong type counts as absent and the others
    // still load; numbers are held within their ranges. Older pinned-tool lists (pinnedV
    // not 2) gain "video" and "image" after "media".
    static Loaded apply(const QString& text, DeskState& desk);
    static QString encode(const DeskState& desk);
};
