#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/video/video_decoder.h"

namespace tarnwickeditorcanvas {

// One image or video layer of the editor canvas. Its GL textures are created and
// deleted on the canvas's render thread only. A layer with a decoder is a video layer,
// one with an image texture an image layer.
struct CanvasLayer {
    int32_t z = 0;
    bool visible = true;
    float alpha = 1.0f;
    int32_t x = 0, y = 0, w = 0, h = 0;  // target rectangle, canvas pixels
    std::string fit = "stretch";         // "fit", "cover", anything else stretches
    std::string path;
    uint32_t imageTexture = 0;
    int32_t imageWidth = 0, imageHeight = 0;
    std::unique_ptr<tarnwick::VideoDecoder> decoder;
    std::vector<uint8_t> pictureBuffer;  // RGBA of the decoder's size
    uint32_t videoTexture = 0;
    bool loop = true;
    bool ended = false;                  // a non-looping video reached its end
    double time = 0.0;                   // seconds of the picture shown
    double nextDue = 0.0;                // steady-clock seconds of the next picture
    int32_t keyMode = 0;                 // 0 unkeyed, else the renderer's key mode
    float keyR = 0.0f, keyG = 1.0f, keyB = 0.0f;
    float threshold = 0.1f, softness = 0.1f, spill = 0.5f;
};

} // namespace tarnwickeditorcanvas
