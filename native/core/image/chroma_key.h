#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

struct ChromaKeyParams {
    float keyR = 0.0f;
    float keyG = 1.0f;
    float keyB = 0.0f;
    float threshold = 0.3f;
    float softness = 0.05f;
};

// Keys a still picture on the CPU by its CbCr distance from the key colour (luma is
// ignored). Returns empty on failure, else a 32-bit width, a 32-bit height (native byte
// order) and width * height * 4 RGBA bytes whose alpha holds the key.
std::vector<uint8_t> chromaKeyImage(const std::string& path, const ChromaKeyParams& params);

// The alpha (0-255) that the key gives one pixel.
uint8_t chromaKeyAlpha(uint8_t r, uint8_t g, uint8_t b, const ChromaKeyParams& params);

} // namespace tarnwick
