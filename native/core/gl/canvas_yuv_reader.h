#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// Turns the RGBA canvas into 8-bit 4:2:0 planes on the GPU and reads them back, 1.5
// bytes a pixel instead of 4, already in top-first row order. The picture read is one
// block of width-byte rows: `height` rows of Y, then height/2 rows each holding a row of
// U (the first width/2 bytes) and the matching row of V (the last width/2 bytes).
// BT.601 matrix, limited range; each chroma sample is the mean of its 2x2 block, so a
// picture whose chroma was repeated over 2x2 blocks gets its chroma back unchanged.
// Used only while the creating thread's GL context is current.
class CanvasYuvReader {
public:
    CanvasYuvReader() = default;
    ~CanvasYuvReader();
    CanvasYuvReader(const CanvasYuvReader&) = delete;
    CanvasYuvReader& operator=(const CanvasYuvReader&) = delete;

    // Width a multiple of 8, even height. False for other sizes, or when the program or
    // the target cannot be made.
    bool init(int32_t width, int32_t height);
    void release();
    bool isReady() const { return program != 0; }

    // Converts the canvas texture (rows bottom first, as drawn) and reads the planes into
    // `destination` (frameBytes() bytes). Leaves the default framebuffer bound.
    bool read(uint32_t canvasTexture, uint8_t* destination);

    size_t frameBytes() const { return static_cast<size_t>(width) * height * 3 / 2; }
    static size_t frameBytes(int32_t width, int32_t height)
    {
        return static_cast<size_t>(width) * height * 3 / 2;
    }

private:
    int32_t width = 0, height = 0;
    uint32_t program = 0;
    int32_t uCanvas = -1, uSize = -1;
    uint32_t vao = 0;
    uint32_t target = 0, framebuffer = 0;
};

} // namespace tarnwick
