#pragma once
// Reads the audio desk's level report: "key=value" fields joined by "|".

#include <string>

namespace livetest {

// The level the desk reports under a key ("mic2", "win:1"), -1 when it reports none.
inline double deskLevel(const std::string& levels, const std::string& key)
{
    const std::string field = key + "=";
    size_t at = levels.rfind("|" + field);
    if (at == std::string::npos && levels.rfind(field, 0) == 0)
        at = 0;
    else if (at != std::string::npos)
        ++at;
    return at == std::string::npos ? -1.0 : std::stod(levels.substr(at + field.size()));
}

} // namespace livetest
