/*
 * Turns the cut timeline into a JSON array of sound sources for the foreground file, beginning at
 * startSec. It walks the segments in order, joins those whose source times meet into one run, and
 * writes out a run when a gap or the end is reached.
 */
#include "app/screens/studio_editor/studio_playback_audio.h"

#include <algorithm>
#include <cmath>
#include <optional>

Json StudioPlaybackAudio::sources(const StudioData& data, double startSec)
{
    Json out = Json::array();
    if (data.fgPath.isEmpty())
        return out;
    std::optional<double> runStart;
    double runEnd = 0;
    double offset = 0;
    const auto flushRun = [&] {
        if (runStart && *runStart < runEnd) {
            out.push_back(Json{{"path", data.fgPath.toStdString()},
                               {"volume", 1.0},
                               {"startOffsetSec", offset},
                               {"trimStartSec", *runStart},
                               {"trimEndSec", runEnd},
                               {"loop", false},
                               {"muted", false},
                               {"type", 0}});
            offset += runEnd - *runStart;
        }
        runStart.reset();
    };
    double acc = 0;
    for (const StudioSegment& seg : data.effectiveSegments()) {
        const double d = std::max(0.0, seg.e - seg.s);
        if (startSec < acc + d) {
            const double from = std::max(startSec, acc);
            // With segments 0–4 and 6–10 and startSec 3, the first run is source 3–4 at offset 0.
            // The second segment starts at source 6, not 4, so that run is flushed and 6–10
            // follows at offset 1.
            const double src = seg.s + (from - acc);
            if (seg.e > src) {
                if (!runStart)
                    runStart = src;
                else if (std::abs(src - runEnd) >= 0.001) {
                    flushRun();
                    runStart = src;
                }
                runEnd = seg.e;
            }
        }
        acc += d;
    }
    flushRun();
    return out;
}
