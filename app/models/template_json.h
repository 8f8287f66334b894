#pragma once
// The body of a template: canvas size, input boxes, graphics files.

#include "app/models/json_read.h"
#include "app/models/template_input.h"

#include <QString>

#include <optional>
#include <vector>

struct WipeInfo {
    int videoTimeSec = 0; // key "videotime", lenient integer

    static WipeInfo fromJson(const Json& map);
};

struct TemplateJson {
    QString name;
    bool isVideo = false;                 // "isvideo" whose text form is exactly "true"
    std::vector<TemplateInput> inputs;    // "input", else "inputs"
    QString img;                          // thumbnail path
    QString path;                         // still graphics path (PNG or WebP)
    QString gfxMp4;                       // "gfx_mp4"
    std::optional<Json> gfxChroma;        // "gfx_chroma", only when a map
    int width = 1280;                     // "width", else "canvas.width"
    int height = 720;                     // "height", else "canvas.height"
    WipeInfo wipeInfo;                    // "wipeinfo"

    // Throws JsonReadError when the input list is not a list of maps, when postions,
    // texttime or wipeinfo is not a map, or when canvas.width/height is needed and not
    // a number. Everything else falls back to its default.
    static TemplateJson fromJson(const Json& map);

    std::vector<TemplateInput> textInputs() const;
    std::vector<TemplateInput> videoInputs() const;
    std::vector<TemplateInput> stickerInputs() const;
};
