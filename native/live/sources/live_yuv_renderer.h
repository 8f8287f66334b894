#pragma once

#include "live/sources/live_yuv_planes.h"

#include <cstdint>

namespace tarnwicklive {

// Turns the YUV planes of a clip picture into an RGBA texture on the GPU, honouring the
// clip's matrix and range. Compose thread only, with the engine's GL context current;
// the destructor makes no GL call, so the owner calls release there first.
class LiveYuvRenderer {
public:
    // The target texture (created when 0) filled with the converted picture; its storage
    // is defined again only when the picture's size differs. The target comes back
    // untouched, with no GL call at all, when the planes are incomplete.
    uint32_t draw(uint32_t target, const LiveYuvPlanes& planes);
    void release();

    // What the plane textures were last allocated as (for checks of their reuse).
    struct PlaneSize {
        int32_t width = 0;
        int32_t height = 0;
    };
    PlaneSize ySize() const { return {yW_, yH_}; }
    PlaneSize uSize() const { return {uW_, uH_}; }
    PlaneSize vSize() const { return {vW_, vH_}; }
    bool uTwoChannel() const { return uTwoChannel_; }
    // How often the U texture was allocated anew.
    int32_t uAllocations() const { return uAllocations_; }
    // How often a target's storage was defined (created or resized).
    int32_t targetDefinitions() const { return targetDefinitions_; }

private:
    bool build();
    void upload(uint32_t& texture, int32_t& haveW, int32_t& haveH, int32_t w, int32_t h, bool twoChannel,
                bool haveTwoChannel, const uint8_t* data, int32_t rowPixels, bool* reallocated);

    bool failed_ = false;
    bool notDrawableLogged_ = false;
    uint32_t program_ = 0;
    uint32_t vertexArray_ = 0;
    uint32_t vertexBuffer_ = 0;
    uint32_t framebuffer_ = 0;
    int32_t locY_ = -1, locU_ = -1, locV_ = -1, locNv12_ = -1;
    int32_t locYOff_ = -1, locYScale_ = -1, locCScale_ = -1, locCoef_ = -1;
    uint32_t texY_ = 0, texU_ = 0, texV_ = 0;
    int32_t yW_ = 0, yH_ = 0, uW_ = 0, uH_ = 0, vW_ = 0, vH_ = 0;
    bool uTwoChannel_ = false;
    int32_t uAllocations_ = 0;
    int32_t targetDefinitions_ = 0;
};

} // namespace tarnwicklive
