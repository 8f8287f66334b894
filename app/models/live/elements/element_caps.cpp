/*
 * Finds the edit flags of an element type by exact name in a fixed table; a name in another letter
 * case counts as unknown.
 */
#include "app/models/live/elements/element_caps.h"

#include <array>

ElementCaps ElementCaps::of(const QString& type)
{
    struct Row {
        const char* type;
        ElementCaps caps;
    };
    // Flags stand in the order canMove, canResize, keepAspect, canWrite. A logo thus moves and
    // resizes with its ratio kept, but its frame is not written back.
    static constexpr std::array<Row, 15> kRows = {{
        {"background", {false, false, false, false}},
        {"media", {true, true, false, true}},
        {"frame", {true, true, false, true}},
        {"text", {true, true, false, true}},
        {"image", {true, true, false, true}},
        {"table", {true, true, false, true}},
        {"sticker", {true, true, true, true}},
        {"logo", {true, true, true, false}},
        {"clock", {true, false, false, false}},
        {"scroll", {true, false, false, false}},
        {"ads", {false, false, false, false}},
        {"shape", {true, true, false, true}},
        {"vector", {true, true, false, true}},
        {"icon", {true, true, true, true}},
        {"group", {true, true, false, true}},
    }};
    for (const Row& row : kRows) {
        if (type == QLatin1String(row.type))
            return row.caps;
    }
    return {};
}
