#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tarnwicklive {

// One object of a peer's statistics report ("inbound-rtp", "candidate-pair",
// "local-candidate", "remote-candidate" or "transport"), members under their W3C names.
struct StatsRecord {
    std::string type;
    std::string id;
    int64_t timestampUs = 0;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;

    double number(const std::string& name, double fallback) const
    {
        auto it = numbers.find(name);
        return it == numbers.end() ? fallback : it->second;
    }
    std::string text(const std::string& name) const
    {
        auto it = texts.find(name);
        return it == texts.end() ? std::string() : it->second;
    }
};

} // namespace tarnwicklive
