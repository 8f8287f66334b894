#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// Size limits for still pictures, checked from a picture's header before any pixel is
// decoded: a file of a few hundred bytes can claim a picture of gigabytes.
//
// Two limits apply:
// - each side at most kMaxTextureSide, the largest texture the renderer can upload
//   (GL_MAX_TEXTURE_SIZE of the software renderer; a larger picture could not be drawn);
// - width * height at most maxPixels(), kDefaultMaxPixels unless the embedding sets
//   another value with setMaxPixels (for the whole process).
// A picture with a zero side has no pixels and is refused as well.
class PictureLimits {
public:
    static constexpr int64_t kMaxTextureSide = 16384;
    // 128 Mi pixels (512 MiB as RGBA): above any camera photo, far below what a forged
    // header can claim.
    static constexpr int64_t kDefaultMaxPixels = int64_t(1) << 27;

    static int64_t maxPixels();
    // A value of 0 or less restores the default.
    static void setMaxPixels(int64_t pixels);

    // True when a width x height picture may be decoded. Otherwise logs one line with
    // the path, the claimed size and the limit it breaks, and answers false.
    static bool allows(int64_t width, int64_t height, const std::string& path);
};

} // namespace tarnwick
