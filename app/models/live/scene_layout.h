#pragma once
// Where the boxes of a live scene lie: the layout presets with their rectangles for
// landscape and portrait output. Rectangles are fractions of the output canvas (x and
// w of its width, y and h of its height, origin top left).

#include "app/models/json_read.h"

#include <QString>

#include <optional>
#include <vector>

// Saved by name; the order is part of the record.
enum class SceneLayout { full, pip, dual, vdual, triple, quad };

const char* sceneLayoutName(SceneLayout layout);
// The preset of that name; full for anything else.
SceneLayout sceneLayoutByName(const Json& value);

struct SceneRect {
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    QString kind = QStringLiteral("video");   // "video" or "sticker"
    bool userAdded = false;
    bool pinned = false;
    std::optional<int> z{}; // explicit stacking level

    // A present x, y, w, h or z that is not a number fails the read.
    static SceneRect fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const SceneRect&) const = default;
};

// Kind "video", neither user-added nor pinned, no z.
const std::vector<SceneRect>& layoutRects(SceneLayout layout, bool portrait);
int layoutWindowCount(SceneLayout layout);
