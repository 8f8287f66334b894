/*
 * Takes one snapshot of the numeric entries in /proc, then picks out the root and its descendants
 * by following parent ids within that snapshot.
 */
#include "live/web/process_tree.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace tarnwick::web {

namespace {

// Fields after the command name of /proc/<pid>/stat (the name may hold spaces and
// parentheses, so it is cut at the last ')').
bool readStat(const std::filesystem::path& dir, ProcessInfo& out)
{
    std::ifstream stat(dir / "stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return false;
    // The list starts at the state letter, so index 1 is the parent's pid, and 11 and 12 are user
    // and system time in clock ticks. With 100 ticks a second, 250 and 50 give 3.0 seconds.
    std::istringstream rest(line.substr(close + 2));
    const std::vector<std::string> f{std::istream_iterator<std::string>(rest), {}};
    if (f.size() < 13)
        return false;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    out.parent = pid_t(std::stol(f[1]));
    out.cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / tick;
    return true;
}

} // namespace

std::vector<ProcessInfo> processTree(pid_t root)
{
    std::vector<ProcessInfo> all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcessInfo info;
        info.pid = pid_t(std::stol(name));
        // A process that exits between the listing and this read fails here and is left out.
        if (readStat(entry.path(), info))
            all.push_back(info);
    }
    std::vector<ProcessInfo> tree;
    for (const auto& p : all)
        if (p.pid == root)
            tree.push_back(p);
    // The list grows while it is walked, hence the index: push_back may reallocate and would
    // invalidate iterators. With root 10, 11 under 10 and 12 under 11, the passes append 11, then
    // 12.
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& p : all)
            if (p.parent == tree[i].pid && p.pid != root)
                tree.push_back(p);
    return tree;
}

} // namespace tarnwick::web
