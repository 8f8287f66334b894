#pragma once

#include <cstdint>

#include "live/sources/live_plane_scaler.h"

namespace tarnwicklive {

// A part asked at half the size of another part of the same pixels (the preview's window
// beside the program's showing one clip, the preview's canvas being half the output's) can
// be made from that one's RGBA: half each way, within a pixel of rounding.
bool liveShownReducible(const LiveShownPart& from, const LiveShownPart& to);

// The RGBA `from` (from.outWidth x from.outHeight) scaled down to to.outWidth x
// to.outHeight into `rgba`: each pixel the filtered mean of those it covers (the exact mean
// of four at half size), as the shown-size conversion from the planes gives it within
// rounding, at a fraction of its cost. False, writing nothing, when the parts do not fit.
bool liveReduceShown(const LiveShownPart& from, const uint8_t* fromRgba, const LiveShownPart& to, uint8_t* rgba);

// RGBA of fromWidth x fromHeight scaled bilinearly into toWidth x toHeight, edges padded,
// on this thread. False when a picture could not be set up.
bool liveScaleRgba(const uint8_t* from, int32_t fromWidth, int32_t fromHeight, uint8_t* to, int32_t toWidth,
                   int32_t toHeight);

} // namespace tarnwicklive
