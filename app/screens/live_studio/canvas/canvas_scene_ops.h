#pragma once
// Scene arithmetic of canvas editing that needs no screen: turning a preset layout into
// free rectangles, whether a scene holds nothing, undo snapshots, and the index fixes
// after a box or a scene is removed.

#include <QString>

#include <optional>
#include <vector>

class LiveScene;

// Gives a preset-layout scene its own rectangles, copied from the preset for the
// orientation, and marks its boxes editable. A scene with its own rectangles or with a
// frame (which keeps its preset) is left alone. True when the scene changed.
bool canvasMaterialize(LiveScene& scene, bool portrait);

// No frame, texts or tables, an empty list of its own rectangles and no source in any
// window. A scene on its preset layout is never empty.
bool canvasSceneEmpty(const LiveScene& scene);

// The undo snapshot: the scene's JSON without its thumbnail, as compact text.
QString canvasSceneJson(const LiveScene& scene);
// A snapshot read back; throws JsonReadError (or nlohmann's parse error) on bad text.
LiveScene canvasSceneFrom(const QString& snapshot);
// Whether a number of the scene is NaN or infinite: its JSON would store null there and
// read back as the default, so the scene would differ from its own snapshot.
bool canvasSceneHasNonFinite(const LiveScene& scene);
// The scene as its snapshot reads back (thumbnail kept): non-finite numbers become the
// defaults a read gives them.
void canvasSceneNormalize(LiveScene& scene);
// The snapshot a checkpoint compares: the scene is normalised first when it holds a
// non-finite number (`normalized` tells), so it always equals its own snapshot.
QString canvasCheckpointJson(LiveScene& scene, bool* normalized = nullptr);

// An index into a list after the entry at `removed` went and `length` entries are left:
// past the end it becomes the last; above the removed one it goes down by one.
int canvasIndexAfterSceneRemoval(int index, int removed, int length);

// A desk index naming a box after box `removed` went: none for the removed box itself,
// one lower for a box above it.
std::optional<int> canvasBoxAfterRemoval(std::optional<int> index, int removed);
// The same for an element id of the multi-selection: "box:N" renumbered or dropped,
// every other id kept.
std::optional<QString> canvasElementIdAfterBoxRemoval(const QString& id, int removed);
// Reflection targets of the scene's sources: the removed box → −1 (the frame), higher ones − 1.
void canvasRetargetReflections(LiveScene& scene, int removed);
