#pragma once

#include <cstdint>

namespace tarnwick {

// Something that takes RGBA canvas pictures in order: the H.264 encoder of an export run.
// The encode pipeline drives it from its worker thread.
class IFrameEncoder {
public:
    virtual ~IFrameEncoder() = default;
    // rgba: width * height * 4 bytes, rows without gaps. True when the picture was taken
    // and everything it produced was written.
    virtual bool encodeFrame(const uint8_t* rgba, int32_t frameIndex) = 0;
    // The same for a picture whose bytes are the encoder's to change until it returns
    // (the pipeline's own buffer): an encoder may build its frame in them in place.
    virtual bool encodeOwnedFrame(uint8_t* picture, int32_t frameIndex) { return encodeFrame(picture, frameIndex); }
};

} // namespace tarnwick
