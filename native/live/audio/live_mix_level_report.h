#pragma once

#include <string>
#include <string_view>

namespace tarnwicklive {

// The desk's one-line level report, "key=level" pairs joined by "|". Guest ids and music
// paths come from outside and may hold "|" (legal in a file name) or a line break, which
// would split the line for the reader; "%", "|" and line breaks inside them are written
// as "%25", "%7C", "%0A", "%0D". Levels are written as "%f" in the C locale whatever the
// process locale is.
class LiveMixLevelReport {
public:
    void add(std::string_view key, double level);
    void addFlag(std::string_view key, bool on);
    // prefix is the desk's own word ("guest:", "musicpath:"); name is escaped.
    void addNamed(std::string_view prefix, std::string_view name, double level);
    const std::string& text() const { return text_; }

    static std::string escapeName(std::string_view name);

private:
    std::string text_;
};

} // namespace tarnwicklive
