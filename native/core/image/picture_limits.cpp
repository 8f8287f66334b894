/*
 * Decides whether a picture of a claimed size may be decoded, and logs the reason when not. The
 * pixel cap is one atomic value for the whole process, so it can be changed while other threads
 * load.
 */
#include "core/image/picture_limits.h"

#include <atomic>
#include <cstdio>

namespace tarnwick {
namespace {

std::atomic<int64_t> gMaxPixels{PictureLimits::kDefaultMaxPixels};

} // namespace

int64_t PictureLimits::maxPixels() {
    return gMaxPixels.load(std::memory_order_relaxed);
}

void PictureLimits::setMaxPixels(int64_t pixels) {
    gMaxPixels.store(pixels > 0 ? pixels : kDefaultMaxPixels, std::memory_order_relaxed);
}

bool PictureLimits::allows(int64_t width, int64_t height, const std::string& path) {
    const auto w = static_cast<long long>(width);
    const auto h = static_cast<long long>(height);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "[RenderEngine] Picture refused: %lldx%lld has no pixels: %s\n", w, h,
                     path.c_str());
        return false;
    }
    if (width > kMaxTextureSide || height > kMaxTextureSide) {
        std::fprintf(stderr,
                     "[RenderEngine] Picture refused: %lldx%lld has a side above %lld pixels: %s\n",
                     w, h, static_cast<long long>(kMaxTextureSide), path.c_str());
        return false;
    }
    // Read once, so the message names the cap that was applied.
    const int64_t cap = maxPixels();
    // Both sides are at most 16384 here, so the product cannot overflow. With the default cap
    // 16384x8192 just passes and 16384x8193 is refused.
    if (width * height > cap) {
        std::fprintf(stderr,
                     "[RenderEngine] Picture refused: %lldx%lld is more than %lld pixels in all: %s\n",
                     w, h, static_cast<long long>(cap), path.c_str());
        return false;
    }
    return true;
}

} // namespace tarnwick
