#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/encode/encode_pipeline.h"
#include "core/encode/hw_encoder.h"
#include "core/util/output_file.h"

namespace tarnwick {

struct ExportStepParams;

// The MP4 side of an export run: the encoder writing under a temporary name beside the
// output, the threaded pipeline feeding it, and the move into place once every frame
// and the trailer are written. A run that is abandoned leaves nothing at the output path.
class ExportOutput {
public:
    ExportOutput() = default;
    ~ExportOutput();
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    bool open(const ExportStepParams& job, int32_t width, int32_t height);
    // Queues one canvas picture (RGBA, rows top first) for encoding.
    bool submit(const uint8_t* rgba, int32_t frameIndex);
    // Encodes what is queued, writes the trailer and moves the file to the output path.
    bool finish();
    // Drops what is queued and removes the unfinished file.
    void abort();

    // Why open, submit or finish failed.
    const std::string& error() const { return errorText; }
    const std::string& encoderName() const { return encoder.encoderName; }

private:
    bool fail(const std::string& why);

    std::unique_ptr<OutputFile> file;
    HwEncoder encoder;
    EncodePipeline pipeline;
    bool pipelineOn = false;
    std::string errorText;
};

} // namespace tarnwick
