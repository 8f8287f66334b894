#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/job/export_step_params.h"
#include "core/render/studio_live_settings.h"
#include "core/video/i_video_decoder.h"

namespace tarnwick {

class GlRenderer;

// One drawn studio composite: its decoders, textures and last pictures.
struct StudioCompState {
    bool active = false;
    bool bgIsVideo = false;
    std::unique_ptr<IVideoDecoder> bgDecoder;
    uint32_t bgTexture = 0;
    int32_t bgWidth = 0;
    int32_t bgHeight = 0;
    std::vector<uint8_t> bgPixels;
    int64_t bgLastUs = -1;
    std::unique_ptr<IVideoDecoder> fgDecoder;
    bool fgIsStill = false;
    uint32_t fgTexture = 0;
    int32_t fgWidth = 0;
    int32_t fgHeight = 0;
    std::vector<uint8_t> fgPixels;
    int64_t fgLastUs = -1;
    int32_t segmentIndex = -1;
    double sourceSec = 0.0;
    const uint8_t* fgY = nullptr;
    const uint8_t* fgUV = nullptr;
    const uint8_t* fgV = nullptr;
    int32_t fgYStride = 0;
    int32_t fgUVStride = 0;
    bool fgNv12 = false;
    bool planesValid = false;
    uint32_t overlayTexture = 0;
    int32_t overlayWidth = 0;
    int32_t overlayHeight = 0;
};

// Draws studio composites (background, keyed foreground, overlay) into a box.
class StudioComp {
public:
    using DecoderFactory = std::function<std::unique_ptr<IVideoDecoder>()>;
    // Loads a still into a new texture: (path, texture out, width out, height out).
    using TextureLoader =
        std::function<bool(const std::string&, uint32_t&, int32_t&, int32_t&)>;

    static void open(StudioCompState& state, const StudioSpec& spec, const DecoderFactory& factory,
                     const TextureLoader& loader);
    static void renderFrame(GlRenderer& r, int32_t x, int32_t y, int32_t w, int32_t h,
                            const StudioSpec& spec, StudioCompState& state,
                            const StudioLiveSettings& live, uint32_t backdrop, bool previewOnly,
                            int32_t capW, int32_t capH, std::vector<uint8_t>& scratch);
    // Brings a CPU-decoded clip to a time and uploads its picture.
    static void advance(GlRenderer& r, IVideoDecoder* dec, uint32_t& texture, int32_t w, int32_t h,
                        std::vector<uint8_t>& pixels, int64_t& lastUs, double t, double loop,
                        bool force, bool downscale, int32_t capW, int32_t capH,
                        std::vector<uint8_t>& scratch);
    static bool advanceYuv(IVideoDecoder* dec, int32_t w, int32_t h, int64_t& lastUs, double t,
                           double loop, bool force, const uint8_t** y, const uint8_t** uv,
                           const uint8_t** v, int32_t* yStride, int32_t* uvStride, bool* nv12);
    static void downscaleBox(const uint8_t* src, int32_t sw, int32_t sh, std::vector<uint8_t>& dst,
                             int32_t dw, int32_t dh);
    // Closes the decoders and deletes the textures; true when anything was closed.
    static int32_t release(StudioCompState& state);
};

} // namespace tarnwick
