/*
 * Turns a reel of still pictures into a video file without a playback clock: frame n is drawn for
 * the time n / fps, so the result does not depend on the speed of the machine. ReelExport checks
 * the job, builds the timeline and then, frame by frame, finds the picture on screen, has
 * advanceTo change the textures when that picture changes, composes into one reused buffer and
 * passes it to the encoder. ExportGl keeps two textures, the current picture and the one after it,
 * because a transition draws both.
 */
#include "plugins/image_reel/reel_export.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/encode/hw_encoder.h"
#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "plugins/image_reel/reel_compose.h"
#include "plugins/image_reel/reel_picture_decoder.h"

namespace tarnwick {
namespace {

// A name beside the output that no other export of this process uses at the same time.
std::string temporaryPathFor(const std::string& output)
{
    // The process id separates processes and the atomic counter separates exports within one, even
    // when two write to the same output.
    static std::atomic<uint32_t> counter{0};
    return output + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

void removeFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The textures, renderer and context of one export, released in reverse order.
struct ExportGl {
    GlContext context;
    GlRenderer renderer;
    ReelPicture current, next;
    ~ExportGl()
    {
        for (ReelPicture* p : {&current, &next})
            if (p->texture)
                glDeleteTextures(1, &p->texture);
        // Deleting textures and releasing the renderer are OpenGL work, so the context has to go
        // last.
        renderer.release();
        context.release();
    }
};

// Makes picture k current (the preloaded next one when it holds k) and preloads k + 1.
bool advanceTo(ExportGl& gl, const ReelTimeline& timeline, int32_t k)
{
    if (k == gl.next.index && gl.next.texture) {
        if (gl.current.texture)
            glDeleteTextures(1, &gl.current.texture);
        // The texture changes owner here; next is reset so that the same texture is not deleted
        // twice.
        gl.current = gl.next;
        gl.next = ReelPicture{};
    } else if (!loadReelTexture(gl.renderer, timeline, k, gl.current)) {
        return false;
    }
    gl.current.index = k;
    if (k + 1 < timeline.imageCount()) {
        // Works on a copy that carries the old texture name, so an existing texture is reused. If
        // decoding fails, next keeps its texture but gets index -1, and the export goes on until
        // that picture itself is due.
        ReelPicture preload = gl.next;
        if (loadReelTexture(gl.renderer, timeline, k + 1, preload))
            gl.next = preload;
        else
            gl.next.index = -1;
    }
    return true;
}

} // namespace

// 2.5 s at 30 fps gives 75 frames; 0.01 s gives 0.3, rounded to 0, which ReelExport refuses.
int64_t reelFrameCount(double total, int32_t fps)
{
    return int64_t(std::llround(double(fps) * total));
}

bool loadReelTexture(GlRenderer& renderer, const ReelTimeline& timeline, int32_t image,
                     ReelPicture& picture)
{
    ReelDecodedPicture decoded;
    if (!decodeReelPicture(timeline.imagePath(image), decoded))
        return false;
    uploadReelPicture(renderer, decoded, image, picture);
    return true;
}

bool ReelExport(const ReelConfig& job, const std::function<void(double)>& progress,
                const std::atomic<bool>& cancel)
{
    if (job.imagePaths.empty() || job.durations.size() != job.imagePaths.size() || job.width < 1
        || job.height < 1 || job.fps < 1)
        return false;
    ReelTimeline timeline;
    timeline.build(job.imagePaths, job.durations, job.keyLists, job.transitionCodes,
                   job.transitionDuration, job.width, job.height);
    const int64_t frames = reelFrameCount(timeline.total(), job.fps);
    if (frames < 1)
        return false;

    ExportGl gl;
    if (!gl.context.init()) {
        std::fprintf(stderr, "[ReelExport] GL ctx init failed\n");
        return false;
    }
    if (!gl.renderer.init(job.width, job.height) || !gl.renderer.createFramebuffer(job.width, job.height)) {
        std::fprintf(stderr, "[ReelExport] GL renderer / FBO failed\n");
        return false;
    }
    const std::string partPath = temporaryPathFor(job.outputPath);
    HwEncoder encoder;
    if (!encoder.open(partPath, job.width, job.height, job.fps, job.bitrate, false, "auto")) {
        std::fprintf(stderr, "[ReelExport] Encoder init failed\n");
        encoder.close();
        removeFile(partPath);
        return false;
    }

    std::vector<uint8_t> frame(size_t(job.width) * size_t(job.height) * 4, 0);
    bool complete = false;
    for (int64_t n = 0; n < frames; ++n) {
        if (cancel.load())
            break;
        // Computed from n instead of adding up 1 / fps, so rounding errors do not build up over a
        // long reel.
        const double t = double(n) / double(job.fps);
        const int32_t k = std::min(timeline.imageIndexAt(t), timeline.imageCount() - 1);
        if (k != gl.current.index && !advanceTo(gl, timeline, k))
            break;
        const ReelPicture none;
        composeReelFrame(gl.renderer, timeline, gl.current,
                         gl.next.index == k + 1 ? gl.next : none, t, frame);
        if (!encoder.encodeFrame(frame.data(), int32_t(n))) {
            std::fprintf(stderr, "[ReelExport] encode failed at frame %d\n", int(n));
            break;
        }
        // The last call reports 1.0 before the encoder has finished, so only the return value
        // tells success.
        if (progress)
            progress(double(n + 1) / double(frames));
        // Reached for the last frame only after it was encoded; a cancel or an error leaves the
        // loop earlier with complete still false.
        if (n + 1 == frames)
            complete = encoder.finish();
    }
    encoder.close();
    std::error_code ec;
    if (complete)
        std::filesystem::rename(partPath, job.outputPath, ec);
    if (!complete || ec) {
        removeFile(partPath);
        return false;
    }
    return true;
}

} // namespace tarnwick
