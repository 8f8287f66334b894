#pragma once
// The live studio's custom-frame flow as the export sees it: the source boxes of a
// frame design, and the process-wide values the flow hands over (the frame project as
// it was before re-editing, and the result the live frames list takes).

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class ProjectModel;
class TemplateInput;

class LiveFrameSession {
public:
    // For each video or sticker input of the first step's template whose media file path
    // contains "live_frames/fill_": {"kind", "x", "y", "w", "h"} as fractions of the
    // canvas (each clamped to 0..1). Empty without steps or without a canvas size.
    static nlohmann::ordered_json sourceRects(const ProjectModel& project);

    // The fill colour some box of the step already uses: green (0xFF00FF00) for a media
    // path holding "fill_Green_", blue (0xFF0000FF) for "fill_Blue_"; the first match in
    // box and item order wins. None without a fill.
    static std::optional<std::uint32_t> fillColourFromInputs(const std::vector<TemplateInput>& inputs);

    struct Result {
        QString path;
        nlohmann::ordered_json studio;
        nlohmann::ordered_json rects;
    };
    // The frame project as the list opened it again (none for a new frame).
    static std::optional<nlohmann::ordered_json>& original();
    // Set by Use in live; the live frames list takes (and clears) it.
    static std::optional<Result>& result();
};
