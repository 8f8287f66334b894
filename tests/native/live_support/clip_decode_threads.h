#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

// The nice values of this process's clip decode threads (the decode threads and the decoder
// threads they start, which carry their name "clip-decode"), read from /proc: the priority
// the clips a test opened decode at.
inline std::set<int> clipDecodeNiceValues()
{
    std::set<int> values;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "clip-decode")
            continue;
        std::ifstream statFile(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 > stat.size())
            continue;
        // After the name: the state is field 3, the nice value field 19.
        std::istringstream fields(stat.substr(paren + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i)
            if (i == 19)
                values.insert(std::stoi(field));
    }
    return values;
}
