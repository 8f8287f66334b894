#pragma once
// What the scene markup reader hands to the scene-code tool: the new texts (text boxes,
// shapes, icons, vectors, picture boxes) and source boxes in document order, the
// background colour, new places of the channel graphics and what was not used.

#include "app/models/live/elements/element_rect.h"
#include "app/models/live/live_source.h"
#include "app/models/live/live_text.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// One tk-box tag.
struct SceneCodeBox {
    std::optional<QString> id;
    ElementRect rect;                  // canvas pixels, clamped
    QString source = QStringLiteral("empty");
    std::optional<QString> variable;
    std::optional<QString> url;        // web boxes only, http(s) and under 2000 units
    double rotation = 0;               // -180..180
    double opacity = 1;                // 0..1
    int fit = 0;                       // 0 cover, 1 contain, 2 fill
    bool fitBlur = false;
    bool aboveOverlay = false;
    std::optional<LiveReflection> reflection;   // target -1: the caller resolves reflectOn
    std::optional<QString> reflectOn;

    bool operator==(const SceneCodeBox&) const = default;
};

struct SceneCodeResult {
    std::vector<LiveText> texts;
    std::vector<SceneCodeBox> boxes;
    int ignored = 0;    // items not used
    int skipped = 0;    // tags recognised and set aside
    std::optional<std::int64_t> background;
    std::map<QString, ElementRect> graphics;   // "logo", "clock", "scroll", "scroll2"

    int added() const { return static_cast<int>(texts.size() + boxes.size()); }
};
