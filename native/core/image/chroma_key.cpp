/*
 * Keys a picture file on the CPU: the file is decoded to RGBA, each pixel's alpha is replaced by a
 * matte value from its chroma distance to the key colour, and size and pixels are returned in one
 * buffer. A failed load gives an empty vector.
 */
#include "core/image/chroma_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_image.h>

#include "core/image/picture_limits.h"

namespace tarnwick {
namespace {

// The weights sum to zero, as do those of cbOf, so greys from black to white all land at zero
// chroma and brightness alone barely affects the key.
inline float crOf(float r, float g, float b) { return 0.5f * r - 0.418688f * g - 0.081312f * b; }
inline float cbOf(float r, float g, float b) {
    return -0.168736f * r - 0.331264f * g + 0.5f * b;
}

} // namespace

uint8_t chromaKeyAlpha(uint8_t r8, uint8_t g8, uint8_t b8, const ChromaKeyParams& p) {
    const float r = r8 / 255.0f, g = g8 / 255.0f, b = b8 / 255.0f;
    const float dCr = crOf(r, g, b) - crOf(p.keyR, p.keyG, p.keyB);
    const float dCb = cbOf(r, g, b) - cbOf(p.keyR, p.keyG, p.keyB);
    const float d = std::sqrt(dCr * dCr + dCb * dCb);
    const float inner = p.threshold * 0.8f;
    // The 0.02 floor keeps the ramp's divisor above zero at softness 0. Threshold 0.4 and softness
    // 0.1 give a ramp from 0.32 to 0.39; distance 0.355 yields alpha 127.
    const float outer = inner + std::max(0.02f, p.softness * 0.7f);
    float s = (d - inner) / (outer - inner);
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float alpha = s * s * (3.0f - 2.0f * s);
    return static_cast<uint8_t>(static_cast<int>(std::min(alpha, 1.0f) * 255.0f));
}

std::vector<uint8_t> chromaKeyImage(const std::string& path, const ChromaKeyParams& params) {
    if (path.empty())
        return {};
    int w = 0, h = 0, comp = 0;
    // Reads only the header, so an oversized picture is refused before its pixels are decoded.
    if (!stbi_info(path.c_str(), &w, &h, &comp) || !PictureLimits::allows(w, h, path))
        return {};
    uint8_t* pixels = stbi_load(path.c_str(), &w, &h, &comp, 4);
    if (!pixels)
        return {};
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        return {};
    }
    const size_t count = static_cast<size_t>(w) * h;
    // Width and height come first as native-endian int32 values, then tightly packed RGBA.
    std::vector<uint8_t> out(8 + count * 4);
    const int32_t w32 = w, h32 = h;
    std::memcpy(out.data(), &w32, 4);
    std::memcpy(out.data() + 4, &h32, 4);
    uint8_t* dst = out.data() + 8;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* px = pixels + i * 4;
        dst[i * 4 + 0] = px[0];
        dst[i * 4 + 1] = px[1];
        dst[i * 4 + 2] = px[2];
        // Any alpha in the file is discarded.
        dst[i * 4 + 3] = chromaKeyAlpha(px[0], px[1], px[2], params);
    }
    stbi_image_free(pixels);
    return out;
}

} // namespace tarnwick
