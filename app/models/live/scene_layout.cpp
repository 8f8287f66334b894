/*
 * Ties each layout preset to its saved name and its window rectangles, and reads and writes a
 * single scene box. The enum value serves as the index into the name table and both rectangle
 * tables, so a preset that is added or moved must change at the same position in all of them.
 * Boxes are stored sparsely: members at their default are left out where reading restores them.
 */
#include "app/models/live/scene_layout.h"

#include <array>

using namespace jsonread;

namespace {

constexpr std::array<const char*, 6> kSceneLayoutNames{"full", "pip", "dual", "vdual", "triple", "quad"};

SceneRect sceneLayoutBox(double x, double y, double w, double h)
{
    SceneRect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

} // namespace

const char* sceneLayoutName(SceneLayout layout)
{
    return kSceneLayoutNames[static_cast<std::size_t>(layout)];
}

// The match is exact and respects letter case, so "quad" gives quad, while "Quad", a number or
// null gives full.
SceneLayout sceneLayoutByName(const Json& value)
{
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < kSceneLayoutNames.size(); ++i) {
            if (name == kSceneLayoutNames[i])
                return static_cast<SceneLayout>(i);
        }
    }
    return SceneLayout::full;
}

// An empty map reads as a video box over the whole canvas: 0, 0, 1, 1.
SceneRect SceneRect::fromJson(const Json& map)
{
    requireMap(map, "box");
    SceneRect r;
    r.x = real(map, "x", 0);
    r.y = real(map, "y", 0);
    r.w = real(map, "w", 1);
    r.h = real(map, "h", 1);
    if (const Json* kind = find(map, "kind"))
        r.kind = textForm(kind);
    // The flags are lenient, unlike the numbers: a value that is not a boolean, such as 1, reads
    // as false and does not fail the box.
    const Json* userAdded = find(map, "userAdded");
    r.userAdded = userAdded && userAdded->is_boolean() && userAdded->get<bool>();
    const Json* pinned = find(map, "pinned");
    r.pinned = pinned && pinned->is_boolean() && pinned->get<bool>();
    r.z = optInt32(map, "z");
    return r;
}

Json SceneRect::toJson() const
{
    Json m = Json::object();
    m["x"] = x;
    m["y"] = y;
    m["w"] = w;
    m["h"] = h;
    // Any kind other than "sticker" is left out and reads back as "video".
    if (kind == QLatin1String("sticker"))
        m["kind"] = "sticker";
    if (userAdded)
        m["userAdded"] = true;
    if (pinned)
        m["pinned"] = true;
    // Tests whether a level is set, not its value, so an explicit z of 0 is written too.
    if (z)
        m["z"] = *z;
    return m;
}

const std::vector<SceneRect>& layoutRects(SceneLayout layout, bool portrait)
{
    using R = std::vector<SceneRect>;
    // Built once on the first call and never changed, so the returned reference stays valid. In
    // pip the small window comes second and ends at 0.66 + 0.3 = 0.96 of the width.
    static const std::array<R, 6> landscape{
        R{sceneLayoutBox(0, 0, 1, 1)},
        R{sceneLayoutBox(0, 0, 1, 1), sceneLayoutBox(0.66, 0.05, 0.3, 0.3)},
        R{sceneLayoutBox(0, 0, 0.5, 1), sceneLayoutBox(0.5, 0, 0.5, 1)},
        R{sceneLayoutBox(0, 0, 1, 0.5), sceneLayoutBox(0, 0.5, 1, 0.5)},
        R{sceneLayoutBox(0, 0, 0.5, 1), sceneLayoutBox(0.5, 0, 0.5, 0.5), sceneLayoutBox(0.5, 0.5, 0.5, 0.5)},
        R{sceneLayoutBox(0, 0, 0.5, 0.5), sceneLayoutBox(0.5, 0, 0.5, 0.5), sceneLayoutBox(0, 0.5, 0.5, 0.5),
          sceneLayoutBox(0.5, 0.5, 0.5, 0.5)},
    };
    // In dual each window starts at (1 - 0.28125) / 2 = 0.359375, which centres the pair
    // vertically. On a 9:16 canvas each is square: 0.5 x 9 and 0.28125 x 16 are both 4.5.
    static const std::array<R, 6> upright{
        R{sceneLayoutBox(0, 0, 1, 1)},
        R{sceneLayoutBox(0, 0, 1, 1), sceneLayoutBox(0.6, 0.03, 0.37, 0.21)},
        R{sceneLayoutBox(0, 0.359375, 0.5, 0.28125), sceneLayoutBox(0.5, 0.359375, 0.5, 0.28125)},
        R{sceneLayoutBox(0, 0, 1, 0.5), sceneLayoutBox(0, 0.5, 1, 0.5)},
        R{sceneLayoutBox(0, 0, 1, 0.5), sceneLayoutBox(0, 0.5, 0.5, 0.5), sceneLayoutBox(0.5, 0.5, 0.5, 0.5)},
        R{sceneLayoutBox(0, 0, 0.5, 0.5), sceneLayoutBox(0.5, 0, 0.5, 0.5), sceneLayoutBox(0, 0.5, 0.5, 0.5),
          sceneLayoutBox(0.5, 0.5, 0.5, 0.5)},
    };
    return (portrait ? upright : landscape)[static_cast<std::size_t>(layout)];
}

// The landscape table can answer for both orientations as long as each preset has equally many
// boxes in the two tables.
int layoutWindowCount(SceneLayout layout)
{
    return static_cast<int>(layoutRects(layout, false).size());
}
