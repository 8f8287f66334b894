#include "core/util/output_file.h"

#include <cstdio>
#include <filesystem>

namespace tarnwick {

bool removeUnfinishedOutput(const std::string& path, const char* tag)
{
    if (path.empty())
        return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
        return false;
    if (!std::filesystem::remove(path, ec))
        return false;
    std::fprintf(stderr, "%s Removed unfinished output %s\n", tag, path.c_str());
    return true;
}

} // namespace tarnwick
