/*
 * Converts between clip seconds and timeline seconds by walking the kept parts in order and
 * summing their lengths. kept() builds the part list the other functions take, and toSrc and toOut
 * only match each other when given the same list.
 */
#include "app/screens/live_studio/frames/frame_time_map.h"

#include <algorithm>

// With parts 2 to 5 and 8 to 10, x = 4 skips the first 3 s and gives 8 + 1 = 9; x = 3, exactly on
// the join, stays in the first part and gives 5.
double FrameTimeMap::toSrc(const std::vector<StudioSegment>& kept, double x)
{
    double sum = 0;
    for (const StudioSegment& part : kept) {
        const double d = part.duration();
        if (x > sum + d) {
            sum += d;
            continue;
        }
        return part.s + (x - sum);
    }
    return kept.empty() ? x : kept.back().e;
}

double FrameTimeMap::toOut(const std::vector<StudioSegment>& kept, double x)
{
    double sum = 0;
    for (const StudioSegment& part : kept) {
        if (x < part.s)
            return sum;
        if (x > part.e) {
            sum += part.duration();
            continue;
        }
        return sum + (x - part.s);
    }
    return sum;
}

double FrameTimeMap::total(const std::vector<StudioSegment>& kept)
{
    double sum = 0;
    for (const StudioSegment& part : kept)
        sum += part.duration();
    return sum;
}

std::optional<int> FrameTimeMap::partAt(const std::vector<StudioSegment>& kept, double x)
{
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].s <= x && x <= kept[i].e)
            return static_cast<int>(i);
    return std::nullopt;
}

std::vector<StudioSegment> FrameTimeMap::kept(const std::optional<StudioData>& frame, double engineSec)
{
    const double known = engineSec > 0 ? engineSec : 0;
    if (frame && !frame->fgSegments.empty()) {
        std::vector<StudioSegment> parts = frame->fgSegments;
        // In a 10 s clip a part from 12 to 15 becomes 12 to 10, which counts as length 0 but keeps
        // its index.
        if (known > 0)
            for (StudioSegment& part : parts)
                part.e = std::clamp(part.e, 0.0, known);
        return parts;
    }
    double length = frame ? frame->fgDurationSec : 0;
    if (!(length > 0) || (known > 0 && length >= known))
        length = known;
    return {StudioSegment{0, length}};
}
