#pragma once
// The way back from the flat element view into the stored scene: an element moved or
// resized on the canvas is checked against what its type allows and its locks, turned
// into the fractions the scene stores and clamped, then written in place.

#include "app/models/live/elements/element_rect.h"
#include "app/models/live/elements/live_element.h"

#include <QString>

#include <optional>

class LiveScene;

enum class WriteStatus { changed, unchanged, locked, missing, notAllowed };

struct WriteResult {
    WriteStatus status = WriteStatus::unchanged;
    std::optional<QString> tableId;   // set only when a table was written

    bool operator==(const WriteResult&) const = default;
};

class SceneElementWriter {
public:
    // `element` comes from SceneElements::of(scene, portrait); `rect` is in canvas
    // pixels of that orientation. The scene changes only when the answer is `changed`.
    static WriteResult setFrame(LiveScene& scene, const LiveElement& element, ElementRect rect, bool portrait);
};
