#pragma once
// The flat view of one live scene in one orientation: background, boxes, overlay frame,
// texts and tables, stickers and the channel graphics the caller passes, each a
// LiveElement in design-canvas pixels, sorted bottom first. Building it changes nothing;
// SceneElementWriter writes an edited frame back.

#include "app/models/live/elements/global_layer.h"
#include "app/models/live/elements/live_element.h"

#include <QString>

#include <vector>

class LiveScene;

class SceneElements {
public:
    // Sorted by ascending z; equal z values keep the order they were built in, so the
    // scene's frame stays under the global overlay graphic that shares its z.
    static std::vector<LiveElement> of(const LiveScene& scene, bool portrait,
                                       const std::vector<GlobalLayer>& globals = {});
    // of() top first.
    static std::vector<LiveElement> layersTopFirst(const LiveScene& scene, const std::vector<GlobalLayer>& globals,
                                                   bool portrait);

    // The text trimmed, each run of white space made one blank; the fallback when that is
    // empty; above 30 characters (code points) its first 29 and "…".
    static QString _clip(const QString& text, const QString& fallback);
};
