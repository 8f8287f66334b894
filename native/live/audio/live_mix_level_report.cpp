/*
 * Builds the report by appending to one string, with a "|" before each pair but the first, so
 * pairs stand in the order of the calls.
 */
#include "live/audio/live_mix_level_report.h"

#include "live/common/live_numbers.h"

namespace tarnwicklive {

void LiveMixLevelReport::add(std::string_view key, double level) {
    if (!text_.empty()) text_ += '|';
    text_ += key;
    text_ += '=';
    text_ += writeFixed(level, 6);
}

void LiveMixLevelReport::addFlag(std::string_view key, bool on) {
    if (!text_.empty()) text_ += '|';
    text_ += key;
    text_ += on ? "=1" : "=0";
}

void LiveMixLevelReport::addNamed(std::string_view prefix, std::string_view name, double level) {
    std::string key(prefix);
    key += escapeName(name);
    add(key, level);
}

// "%" is escaped too, so that a name which already holds "%7C" becomes "%257C" and cannot be
// mistaken for an escaped "|".
std::string LiveMixLevelReport::escapeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
        case '%': out += "%25"; break;
        case '|': out += "%7C"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace tarnwicklive
