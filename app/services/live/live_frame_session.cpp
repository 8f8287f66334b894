/*
 * Finds the media boxes of a frame design that hold a live fill and reads their fill colour, both
 * from markers in the media file paths. It also keeps two process-wide values through which the
 * frame flow hands data on: callers get references to them, so they read, set and clear them in
 * place.
 */
#include "app/services/live/live_frame_session.h"

#include <algorithm>

#include "app/models/project_model.h"

std::optional<std::uint32_t> LiveFrameSession::fillColourFromInputs(const std::vector<TemplateInput>& inputs)
{
    for (const TemplateInput& input : inputs)
        for (const VideoFileItem& item : input.videoFiles) {
            if (item.path.contains(QLatin1String("fill_Green_")))
                return 0xFF00FF00u;
            if (item.path.contains(QLatin1String("fill_Blue_")))
                return 0xFF0000FFu;
        }
    return std::nullopt;
}

nlohmann::ordered_json LiveFrameSession::sourceRects(const ProjectModel& project)
{
    nlohmann::ordered_json rects = nlohmann::ordered_json::array();
    if (project.steps.empty())
        return rects;
    const TemplateJson& body = project.steps.front().template_.json;
    // Both sizes divide below, so a canvas without them gives no boxes.
    if (body.width <= 0 || body.height <= 0)
        return rects;
    // Each fraction is clamped by itself: on a canvas 1000 wide, x = -50 gives 0 and w = 1200
    // gives 1, without x + w being kept within 1.
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    for (const TemplateInput& input : body.inputs) {
        if (input.type != InputType::video && input.type != InputType::sticker)
            continue;
        const bool filled = std::any_of(input.videoFiles.begin(), input.videoFiles.end(), [](const VideoFileItem& item) {
            return item.path.contains(QLatin1String("live_frames/fill_"));
        });
        if (!filled)
            continue;
        rects.push_back({{"kind", input.type == InputType::video ? "video" : "sticker"},
                         {"x", unit(input.position.x / body.width)},
                         {"y", unit(input.position.y / body.height)},
                         {"w", unit(input.position.w / body.width)},
                         {"h", unit(input.position.h / body.height)}});
    }
    return rects;
}

std::optional<nlohmann::ordered_json>& LiveFrameSession::original()
{
    static std::optional<nlohmann::ordered_json> value;
    return value;
}

std::optional<LiveFrameSession::Result>& LiveFrameSession::result()
{
    static std::optional<Result> value;
    return value;
}
