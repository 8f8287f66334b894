#include "core/render/export_output.h"

#include <cstdio>

#include "core/job/export_step_params.h"

namespace tarnwick {

ExportOutput::~ExportOutput()
{
    abort();
}

bool ExportOutput::fail(const std::string& why)
{
    if (errorText.empty())
        errorText = why;
    std::fprintf(stderr, "[RenderEngine] %s\n", why.c_str());
    return false;
}

bool ExportOutput::open(const ExportStepParams& job, int32_t width, int32_t height)
{
    file = std::make_unique<OutputFile>(job.outputPath);
    if (!encoder.open(file->tempPath(), width, height, job.fps, job.videoBitrate, job.hwAccel == 2,
                      job.videoEncoder)) {
        const std::string why = encoder.lastError().empty() ? "no H.264 encoder could be opened"
                                                            : encoder.lastError();
        return fail("Cannot write the output " + job.outputPath + ": " + why);
    }
    pipelineOn = pipeline.start(&encoder, width * height * 4, 4);
    std::fprintf(stderr, "[RenderEngine] Encode pipeline: %s (queueDepth=4)\n",
                 pipelineOn ? "ON (threaded)" : "OFF (inline fallback)");
    return true;
}

bool ExportOutput::submit(const uint8_t* rgba, int32_t frameIndex)
{
    const bool ok = pipelineOn ? pipeline.submit(rgba, frameIndex) && !pipeline.hasError()
                               : encoder.encodeFrame(rgba, frameIndex);
    if (!ok) {
        const std::string why = encoder.lastError().empty() ? "encode error" : encoder.lastError();
        return fail("Encode failed at frame " + std::to_string(frameIndex) + ": " + why);
    }
    return true;
}

bool ExportOutput::finish()
{
    if (!file)
        return fail("The output was never opened");
    const bool drained = !pipelineOn || pipeline.drain();
    pipelineOn = false;
    const bool finished = drained && encoder.finish();
    encoder.close();
    if (!finished) {
        // A cut-short file is not a finished export.
        abort();
        return fail("Export failed: " + (encoder.lastError().empty() ? std::string("encode error")
                                                                     : encoder.lastError()));
    }
    std::string why;
    if (!file->commit(&why))
        return fail(why);
    std::fprintf(stderr, "[RenderEngine] TWK-ENCODE done output=%s\n", file->finalPath().c_str());
    file.reset();
    return true;
}

void ExportOutput::abort()
{
    if (pipelineOn)
        pipeline.abort();
    pipelineOn = false;
    encoder.close();
    file.reset(); // removes the unfinished temporary file
}

} // namespace tarnwick
