#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/encode/encode_pipeline.h"
#include "core/encode/hw_encoder.h"
#include "core/gl/canvas_yuv_reader.h"
#include "core/image/canvas_rect.h"
#include "core/util/output_file.h"

namespace tarnwick {

struct ExportStepParams;
class GlRenderer;

// A decoded picture of the canvas size, 8-bit 4:2:0 (I420, or NV12 with v unused),
// limited range, BT.601 or BT.709, that the drawn layers go over.
struct CanvasVideo {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int32_t yStride = 0, uvStride = 0;
    bool nv12 = false;
    bool bt709 = false;
};

// Lays a premultiplied RGBA patch (rows bottom first, as read back) over the rectangle
// `at` of an opaque RGBA picture (rows top first, pictureWidth pixels a row).
void layPatchOverRgba(const uint8_t* patch, const CanvasRect& at, uint8_t* picture, int32_t pictureWidth);

// Reads the bound framebuffer's (0, 0, width, height) as RGBA with the rows top first.
void readCanvasRgba(GlRenderer& renderer, int32_t width, int32_t height, std::vector<uint8_t>& pixels,
                    std::vector<uint8_t>& rowScratch);

// The MP4 side of an export run: the canvas turned into 4:2:0 planes on the GPU (RGBA
// read back and converted on the CPU where that is not available), the threaded
// pipeline feeding the encoder, the encoder writing under a temporary name beside the
// output, and the move into place once every frame and the trailer are written. A run
// that is abandoned leaves nothing at the output path. Needs the run's GL context.
class ExportOutput {
public:
    ExportOutput() = default;
    ~ExportOutput();
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    // With `layersOverVideo` every picture is submitted by submitLayers.
    bool open(const ExportStepParams& job, int32_t width, int32_t height, bool layersOverVideo = false);
    // Queues the picture now in the renderer's canvas for encoding.
    bool submit(GlRenderer& renderer, int32_t frameIndex);
    // Reads one drawn rectangle of a premultiplied canvas, rows bottom first.
    using RectReader = std::function<void(uint8_t* into, const CanvasRect& rect)>;
    // Queues `video` with the canvas's drawn rectangles laid over it (premultiplied
    // canvas, transparent elsewhere); without a video the canvas holds the whole picture.
    // The encode worker lays them, so only what was drawn is read back.
    bool submitLayers(const std::vector<CanvasRect>& drawn, const RectReader& read, int32_t frameIndex,
                      const CanvasVideo* video);
    // Encodes what is queued, writes the trailer and moves the file to the output path.
    bool finish();
    // Drops what is queued and removes the unfinished file.
    void abort();

    // Why open, submit or finish failed.
    const std::string& error() const { return errorText; }
    const std::string& encoderName() const { return encoder.encoderName; }

private:
    bool fail(const std::string& why);
    bool queue(const std::function<bool(uint8_t*)>& fill, int32_t frameIndex, size_t bytes);

    std::unique_ptr<OutputFile> file;
    HwEncoder encoder;
    EncodePipeline pipeline;
    bool pipelineOn = false;
    CanvasYuvReader yuvReader;
    int32_t width = 0, height = 0;
    bool layersOverVideo = false;
    std::vector<uint8_t> picture; // one picture when encoding inline
    std::string errorText;
};

} // namespace tarnwick
