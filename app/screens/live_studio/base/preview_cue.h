#pragma once
// The studio preview's cue marks on a scene's engine map. While videos are cued (or the
// frame timeline runs) the map itself carries "cue" (and "cueKeep" with the timeline, so
// that re-sending a scene keeps each clip where the timeline put it); the engine reads
// both from the scene. A window the user set playing carries "cuePlay".

#include "app/models/json_read.h"

#include <QSet>

class PreviewCue {
public:
    static void mark(Json& map, bool keep, const QSet<int>& playing);
};
