#pragma once

#include "app/utils/template_record.h"

// A video template can only be used with a graphics file (an MP4 graphics video or a
// still graphics picture). The gate keeps such templates without one out of every
// list a browsing screen shows or counts. It changes no record and keeps no state.
namespace TemplateGate {

// True when the template has a non-blank "gfx_mp4", a "gfx_path" with a still-picture
// extension, or a body that says it is not a video template.
bool isTemplatePlayable(const nlohmann::ordered_json& record);
bool isTemplatePlayable(const TemplateRecord& record);

// The playable records of the list, in their order (the same record objects).
TemplateRecords playableTemplates(const TemplateRecords& records);

// Whether the body ("template_json", else "json"; a map or its JSON text) declares a
// video template; a missing or unreadable body, or one without "isvideo", counts as one.
bool isVideoTemplate(const nlohmann::ordered_json& record);

} // namespace TemplateGate
