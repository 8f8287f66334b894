/*
 * Keeps the project sizes in one constant table, handed out whole or searched by exact width and
 * height; results point into static storage, so callers neither free nor outlive them.
 */
#include "app/models/project_type_config.h"

namespace {
constexpr ProjectTypeConfig kRows[] = {
    {"1080x1080", 1080, 1080, 0, 216, 55, 1025},
    {"1280x720", 1280, 720, 256, 144, 45, 675},
    {"720x1280", 720, 1280, 0, 256, 45, 1235},
    {"864x1080", 864, 1080, 0, 216, 45, 1035},
};
} // namespace

std::span<const ProjectTypeConfig> ProjectTypeConfig::all()
{
    return kRows;
}

const ProjectTypeConfig* ProjectTypeConfig::lookup(int width, int height)
{
    for (const auto& row : kRows)
        if (row.width == width && row.height == height)
            return &row;
    return nullptr;
}
