#include "core/util/repeat_limited_log.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick {

namespace {

std::string seconds(std::chrono::steady_clock::duration d)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

std::string times(int64_t n)
{
    return std::to_string(n) + (n == 1 ? " time" : " times");
}

} // namespace

RepeatLimitedLog::RepeatLimitedLog(std::chrono::milliseconds pace, Clock clock, Sink sink)
    : pace_(pace), clock_(std::move(clock)), sink_(std::move(sink))
{
}

std::chrono::steady_clock::time_point RepeatLimitedLog::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void RepeatLimitedLog::write(const std::string& line) const
{
    if (sink_)
        sink_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void RepeatLimitedLog::failed(const std::string& line)
{
    std::lock_guard lock(lock_);
    const auto at = now();
    auto run = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.line == line; });
    if (run == runs_.end()) {
        runs_.push_back({line, at, at, 1, 0});
        write(line);
        return;
    }
    ++run->total;
    ++run->untold;
    if (at - run->told < pace_)
        return;
    write(line + " (" + times(run->untold) + " more in the last " + seconds(at - run->told) + ")");
    run->told = at;
    run->untold = 0;
}

void RepeatLimitedLog::ended()
{
    std::lock_guard lock(lock_);
    const auto at = now();
    for (const Run& run : runs_)
        write(run.line + ": over (" + times(run.total) + " in " + seconds(at - run.started) + ")");
    runs_.clear();
}

size_t RepeatLimitedLog::running() const
{
    std::lock_guard lock(lock_);
    return runs_.size();
}

} // namespace tarnwick
