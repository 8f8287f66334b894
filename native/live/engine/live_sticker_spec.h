#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwicklive {

// One sticker of a sticker list: a picture placed by its centre, its width a fraction of
// the canvas width, with its own delay, stay and repeat timeline and in and out animations.
// The JSON key of each field is its name.
struct LiveStickerSpec {
    std::string path;
    double cx = 0.5;
    double cy = 0.5;
    double scale = 0.2;
    bool loop = false;
    bool once = false;
    int64_t delayMs = 0;
    int64_t stayMs = 3000;
    int64_t cycleMs = 5000;
    std::string inAnim;
    std::string outAnim;
    int64_t inMs = 500;
    int64_t outMs = 500;
};

// The sticker list of a JSON text: every object element with a path, in order. Text that
// does not parse or is not an array gives an empty list.
std::vector<LiveStickerSpec> parseStickerList(const std::string& json);

} // namespace tarnwicklive
