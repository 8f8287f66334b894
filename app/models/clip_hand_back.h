#pragma once
// What the clip editor hands back, stored on the clip's media item: kept parts as trim
// information, the tracking effect and the per-file watermark (as the 17-key watermark
// map the editor edits).

#include <optional>

#include "app/models/video_file_item.h"

class ClipHandBack {
public:
    // Kept parts, effect (when edited) and watermark (when edited) of `result`.
    static void applyToItem(VideoFileItem& item, const StudioData& result);
    // Copies a map with a PNG into the watermark fields; otherwise clears the watermark
    // (PNG, picture, text and effective width; the rest keep their values).
    static void applyWmMap(VideoFileItem& item, const std::optional<Json>& wm);
    // The item's watermark as a map, or nothing without a PNG.
    static std::optional<Json> wmMapFromItem(const VideoFileItem& item);
};
