/*
 * Takes finished pictures of an export run and turns them into a file that appears at the output
 * path once the run succeeds. Opening picks a pixel layout from the GL renderer and the kind of
 * run, and that choice fixes how later pictures are read back and how many bytes they take. Both
 * submit routes wrap their read-back in a fill callback and meet in one queueing step, which hands
 * it to the encode pipeline or encodes inline. Calls go open, then submits, then finish; abort can
 * stand in for finish, and the destructor runs it too.
 */
#include "core/render/export_output.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/encode/patched_yuv_frame.h"
#include "core/gl/gl_renderer.h"
#include "core/job/export_step_params.h"

namespace tarnwick {

namespace {

constexpr int32_t kQueueDepth = 2;

bool softwareRenderer()
{
    // A null or empty name counts as software too, which sends open() down the route that needs no
    // shader conversion.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string text = name ? name : "";
    return text.empty() || text.find("llvmpipe") != std::string::npos
           || text.find("softpipe") != std::string::npos || text.find("swrast") != std::string::npos;
}

// The video's planes packed as PatchedYuvFrame holds them.
void packVideo(const CanvasVideo& video, int32_t w, int32_t h, uint8_t* into)
{
    // Rows are copied one at a time because the source stride may be wider than the picture, while
    // the packed planes have no padding.
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(into + static_cast<size_t>(w) * r, video.y + static_cast<ptrdiff_t>(video.yStride) * r, w);
    // Each chroma row is w bytes: U in the left half, V in the right. For a 4x4 picture luma takes
    // bytes 0-15, the first chroma row has U at 16-17 and V at 18-19, and the whole is 24 bytes.
    // Width and height have to be even for the halves to fit.
    uint8_t* chroma = into + static_cast<size_t>(w) * h;
    for (int32_t r = 0; r < h / 2; ++r) {
        uint8_t* u = chroma + static_cast<size_t>(w) * r;
        uint8_t* v = u + w / 2;
        const uint8_t* src = video.u + static_cast<ptrdiff_t>(video.uvStride) * r;
        if (video.nv12) {
            for (int32_t x = 0; x < w / 2; ++x) {
                u[x] = src[2 * x];
                v[x] = src[2 * x + 1];
            }
        } else {
            std::memcpy(u, src, w / 2);
            std::memcpy(v, video.v + static_cast<ptrdiff_t>(video.uvStride) * r, w / 2);
        }
    }
}

} // namespace

void layPatchOverRgba(const uint8_t* patch, const CanvasRect& at, uint8_t* picture, int32_t pictureWidth)
{
    const size_t stride = static_cast<size_t>(at.w) * 4;
    for (int32_t row = 0; row < at.h; ++row) {
        // The patch is stored bottom row first, so its last row lands on the top row of the
        // rectangle. Nothing is clipped here: `at` must lie inside the picture.
        const uint8_t* p = patch + stride * (at.h - 1 - row);
        uint8_t* q = picture + (static_cast<size_t>(at.y + row) * pictureWidth + at.x) * 4;
        for (int32_t x = 0; x < at.w; ++x, p += 4, q += 4) {
            // The patch colour already contains its alpha, so only the picture is scaled. Colour
            // 100 with alpha 128 over 200 gives (25500 + 127 * 200 + 127) / 255 = 200. The 127
            // rounds to nearest, and the cap stops a colour larger than its alpha from wrapping
            // round. The picture's own alpha byte is left as it is.
            const int keep = 255 - p[3];
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<uint8_t>(std::min((p[c] * 255 + keep * q[c] + 127) / 255, 255));
        }
    }
}

void readCanvasRgba(GlRenderer& renderer, int32_t w, int32_t h, std::vector<uint8_t>& px,
                    std::vector<uint8_t>& row)
{
    const size_t stride = static_cast<size_t>(w) * 4;
    px.resize(stride * h);
    renderer.readPixels(px.data(), w, h);
    row.resize(stride);
    // Swaps rows in place from the outside in; with an odd height the middle row is already where
    // it belongs.
    for (int32_t i = 0; i < h / 2; ++i) {
        uint8_t* a = px.data() + stride * i;
        uint8_t* b = px.data() + stride * (h - 1 - i);
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

ExportOutput::~ExportOutput()
{
    abort();
}

bool ExportOutput::fail(const std::string& why)
{
    // The first reason is kept, as later failures tend to follow from it; they still reach the
    // log. Returning false lets callers write `return fail(...)`.
    if (errorText.empty())
        errorText = why;
    std::fprintf(stderr, "[RenderEngine] %s\n", why.c_str());
    return false;
}

bool ExportOutput::open(const ExportStepParams& job, int32_t w, int32_t h, bool overVideo)
{
    width = w;
    height = h;
    layersOverVideo = overVideo;
    file = std::make_unique<OutputFile>(job.outputPath);
    // A software rasteriser spends more CPU converting in a shader than the encoder's
    // worker does converting the plain read-back, in parallel with the next frame's
    // drawing; a GPU does it for free.
    const bool yuvOnGpu = !overVideo && !softwareRenderer() && yuvReader.init(w, h);
    const HwEncoder::Input input = overVideo  ? HwEncoder::Input::PatchedYuv420
                                   : yuvOnGpu ? HwEncoder::Input::PackedYuv420
                                              : HwEncoder::Input::RgbaBottomFirst;
    // The input layout must agree with what submit() reads, and submit() decides by
    // yuvReader.isReady(). That holds because the reader is initialised here for the packed layout
    // alone, after the two cheaper tests have passed.
    encoder.setInput(input);
    if (!encoder.open(file->tempPath(), w, h, job.fps, job.videoBitrate, job.hwAccel == 2,
                      job.videoEncoder)) {
        const std::string why = encoder.lastError().empty() ? "no H.264 encoder could be opened"
                                                            : encoder.lastError();
        // The output file object stays after a failed open; abort() or the destructor drops it.
        return fail("Cannot write the output " + job.outputPath + ": " + why);
    }
    const auto bytes = HwEncoder::pictureBytes(input, w, h);
    // Two pictures ahead are enough to keep the encoder fed (it buffers frames of its own);
    // each more costs a canvas of memory.
    pipelineOn = pipeline.start(&encoder, static_cast<int32_t>(bytes), kQueueDepth);
    std::fprintf(stderr, "[RenderEngine] Encode pipeline: %s (queueDepth=%d), %s\n",
                 pipelineOn ? "ON (threaded)" : "OFF (inline fallback)", kQueueDepth,
                 overVideo  ? "layers laid over the video by the encode worker"
                 : yuvOnGpu ? "4:2:0 made on the GPU"
                            : "4:2:0 made by the encode worker");
    return true;
}

bool ExportOutput::submit(GlRenderer& renderer, int32_t frameIndex)
{
    // The callbacks below refer to the renderer and to this object, so the fill has to run before
    // this call returns, while the canvas still holds the picture.
    std::function<bool(uint8_t*)> readInto;
    size_t bytes = 0;
    if (yuvReader.isReady()) {
        readInto = [&](uint8_t* into) { return yuvReader.read(renderer.canvasTexture(), into); };
        bytes = yuvReader.frameBytes();
    } else {
        // Read as OpenGL gives it (bottom row first): the encoder turns it the right way up
        // while converting.
        readInto = [&](uint8_t* into) {
            renderer.readPixels(into, width, height);
            return true;
        };
        // For 1920x1080 this is 8,294,400 bytes, against 3,110,400 for the same picture in 4:2:0.
        bytes = static_cast<size_t>(width) * height * 4;
    }
    return queue(readInto, frameIndex, bytes);
}

bool ExportOutput::queue(const std::function<bool(uint8_t*)>& fill, int32_t frameIndex, size_t bytes)
{
    bool ok = false;
    if (pipelineOn) {
        // hasError() is asked as well, so an error the pipeline has already recorded stops the run
        // at this submit even if the picture was accepted.
        ok = pipeline.submitFilled(fill, frameIndex, bytes) && !pipeline.hasError();
    } else {
        // The buffer grows but does not shrink, since layered pictures differ in size from frame
        // to frame.
        if (picture.size() < bytes)
            picture.resize(bytes);
        ok = fill(picture.data()) && encoder.encodeFrame(picture.data(), frameIndex);
    }
    if (!ok) {
        const std::string why = encoder.lastError().empty() ? "encode error" : encoder.lastError();
        return fail("Encode failed at frame " + std::to_string(frameIndex) + ": " + why);
    }
    return true;
}

bool ExportOutput::submitLayers(const std::vector<CanvasRect>& drawn, const RectReader& read, int32_t frameIndex,
                                const CanvasVideo* video)
{
    if (!layersOverVideo)
        return fail("Layers submitted to an output not opened for them");
    const std::vector<CanvasRect> patches = drawn;
    auto fill = [&](uint8_t* into) {
        // The planes go to the start of the buffer. The header call then returns where the patch
        // pixels begin.
        if (video)
            packVideo(*video, width, height, into);
        using Planes = PatchedYuvFrame::Planes;
        const Planes kind = !video ? Planes::None : video->bt709 ? Planes::Bt709 : Planes::Bt601;
        uint8_t* pixels = PatchedYuvFrame::writeHeader(into, width, height, kind, patches);
        // Pixels follow in the order of the list given to the header, without gaps: a 100x50
        // rectangle moves the pointer on by 20,000 bytes. Changing the order in one place alone
        // would pair pixels with the wrong rectangle.
        for (const CanvasRect& r : patches) {
            read(pixels, r);
            pixels += static_cast<size_t>(r.w) * r.h * 4;
        }
        return true;
    };
    return queue(fill, frameIndex, PatchedYuvFrame::bytes(width, height, patches));
}

bool ExportOutput::finish()
{
    // A successful finish() drops the file object, so a second call ends here.
    if (!file)
        return fail("The output was never opened");
    // The queue is emptied before the encoder is finished, since queued pictures still have to
    // pass through it. If draining fails, the encoder is not finished at all.
    const bool drained = !pipelineOn || pipeline.drain();
    pipelineOn = false;
    const bool finished = drained && encoder.finish();
    encoder.close();
    yuvReader.release();
    if (!finished) {
        // A cut-short file is not a finished export.
        abort();
        return fail("Export failed: " + (encoder.lastError().empty() ? std::string("encode error")
                                                                     : encoder.lastError()));
    }
    std::string why;
    // The encoder was closed above, so the file is no longer being written when it is moved into
    // place.
    if (!file->commit(&why))
        return fail(why);
    std::fprintf(stderr, "[RenderEngine] TWK-ENCODE done output=%s\n", file->finalPath().c_str());
    file.reset();
    return true;
}

void ExportOutput::abort()
{
    // The pipeline was given a pointer to the encoder, so it is stopped before the encoder closes.
    // Clearing the flag keeps a repeated call from stopping it twice.
    if (pipelineOn)
        pipeline.abort();
    pipelineOn = false;
    encoder.close();
    yuvReader.release();
    file.reset(); // removes the unfinished temporary file
}

} // namespace tarnwick
