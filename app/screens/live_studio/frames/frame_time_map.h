#pragma once
// Clip time and timeline time of a frame. The timeline plays the frame's kept parts one
// after another; the engine only knows clip seconds, so every play head, seek and gap
// skip goes through this one pair of mappings (the trim dialog's too).

#include "app/models/studio_data.h"

#include <optional>
#include <vector>

class FrameTimeMap {
public:
    // Timeline seconds to clip seconds: past the last part its end; no parts: x itself.
    static double toSrc(const std::vector<StudioSegment>& kept, double x);
    // Clip seconds to timeline seconds: a place in a cut-out stretch maps to where the
    // next kept part begins; past the last part the kept total.
    static double toOut(const std::vector<StudioSegment>& kept, double x);
    // The sum of the parts' lengths (a reversed part counts 0).
    static double total(const std::vector<StudioSegment>& kept);
    // The index of the first part holding x (both ends count), else none.
    static std::optional<int> partAt(const std::vector<StudioSegment>& kept, double x);
    // The frame's kept parts as the timeline plays them, `engineSec` the clip length the
    // engine reported (0 while unknown): the cut list with its ends clamped to that
    // length, or one part over the whole clip. A clip the engine reports shorter than the
    // stored length ends where the engine says.
    static std::vector<StudioSegment> kept(const std::optional<StudioData>& frame, double engineSec);
};
