/*
 * Reduces a picture's alpha channel to a short list of rectangles worth drawing. Each tile is
 * classed as empty, mixed or opaque, neighbours of one class are joined into row runs, and runs
 * that line up exactly with the row above grow downwards. A run stays in the open list while it
 * can still grow and moves to the result once a row fails to continue it.
 */
#include "live/engine/layer_alpha_runs.h"

#include <algorithm>

namespace tarnwicklive {

namespace {

enum class TileClass : uint8_t { Empty, Mixed, Opaque };

// Gathers the alpha bytes of each row with OR (anything shown) and AND (all 255), and stops at the
// first row that proves the tile mixed. The tile must not be empty, since one without pixels would
// count as opaque.
TileClass classify(const uint8_t* rgba, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    bool anyShown = false, allOpaque = true;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* p = rgba + (size_t(y) * size_t(width) + size_t(x0)) * 4 + 3;
        uint8_t orAll = 0, andAll = 0xFF;
        for (int32_t x = x0; x < x1; ++x, p += 4) {
            orAll |= *p;
            andAll &= *p;
        }
        anyShown = anyShown || orAll != 0;
        allOpaque = allOpaque && andAll == 0xFF;
        if (anyShown && !allOpaque)
            return TileClass::Mixed;
    }
    return allOpaque ? TileClass::Opaque : anyShown ? TileClass::Mixed : TileClass::Empty;
}

} // namespace

LiveAlphaRuns LiveAlphaRuns::measure(const uint8_t* rgba, int32_t width, int32_t height)
{
    LiveAlphaRuns result;
    // The size stays 0 here, so measured() is false; a fully transparent picture is measured but
    // has no runs.
    if (!rgba || width <= 0 || height <= 0)
        return result;
    result.width_ = width;
    result.height_ = height;
    std::vector<LiveAlphaRun> open; // runs of the row above, still growing down
    for (int32_t ty = 0; ty < height; ty += kTile) {
        const int32_t y1 = std::min(height, ty + kTile);
        std::vector<LiveAlphaRun> row;
        for (int32_t tx = 0; tx < width; tx += kTile) {
            const int32_t x1 = std::min(width, tx + kTile);
            const TileClass c = classify(rgba, width, tx, ty, x1, y1);
            if (c == TileClass::Empty)
                continue;
            const bool opaque = c == TileClass::Opaque;
            // A skipped empty tile leaves a gap, so the runs on either side of it stay apart.
            if (!row.empty() && row.back().x + row.back().width == tx && row.back().opaque == opaque)
                row.back().width = x1 - row.back().x;
            else
                row.push_back({tx, ty, x1 - tx, y1 - ty, opaque});
        }
        std::vector<LiveAlphaRun> next;
        for (LiveAlphaRun& r : row) {
            auto same = std::find_if(open.begin(), open.end(), [&](const LiveAlphaRun& o) {
                return o.x == r.x && o.width == r.width && o.opaque == r.opaque && o.y + o.height == ty;
            });
            if (same != open.end()) {
                // Uses y1 rather than a full tile, as the bottom row may be lower than 32 px.
                same->height = y1 - same->y;
                // Copied before the erase, which invalidates the iterator. What remains in open
                // afterwards has ended.
                next.push_back(*same);
                open.erase(same);
            } else {
                next.push_back(r);
            }
        }
        // Runs are stored in the order they end, not sorted by their top.
        result.runs_.insert(result.runs_.end(), open.begin(), open.end()); // ended above this row
        open = std::move(next);
    }
    result.runs_.insert(result.runs_.end(), open.begin(), open.end());
    return result;
}

} // namespace tarnwicklive
