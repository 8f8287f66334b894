// Clip decode plus colour conversion at 1080p30 (run by hand): frames per second of the
// clip source's two colour paths on this machine's GL (llvmpipe on CI).
//   GPU path: decoder planes (decodeFrameYuv) -> LiveYuvRenderer -> RGBA texture.
//   CPU path: decodeFrameRgba (swscale) -> RGBA upload into a texture.
// Usage: live_source_bench [SECONDS_OF_CLIP]   (the 1080p30 clip is made with ffmpeg)
#include "core/gl/gl_context.h"
#include "core/gl/gl_functions.h"
#include "core/video/video_decoder.h"
#include "live/sources/live_yuv_renderer.h"

#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarnwicklive;

namespace {

// Makes the clip in a child process and waits for it. No shell is involved, so the path reaches
// ffmpeg as it is, whatever characters it holds.
bool makeBenchClip(const std::string& path, int seconds)
{
    const std::string duration = std::to_string(seconds);
    const pid_t pid = fork();
    if (pid == 0) {
        // The argument list must end in a null of pointer type. The temporary duration string
        // lives until the call's full expression ends, long enough for exec to read it.
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               ("testsrc2=size=1920x1080:rate=30:duration=" + duration).c_str(), "-c:v", "libx264", "-preset",
               "veryfast", "-pix_fmt", "yuv420p", path.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails, for instance with no ffmpeg on the path. _exit leaves the
        // parent's buffered output and exit handlers alone, and 127 makes the parent return false.
        _exit(127);
    }
    int status = 0;
    // The pid test comes first because a failed fork gives -1, which waitpid would take as "any
    // child".
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Decodes the whole clip by one path and returns frames per second, or 0 if the clip does not
// open. It makes GL calls, so main sets up the context first.
double runBench(const std::string& clip, bool gpu)
{
    tarnwick::VideoDecoder decoder;
    decoder.setHwAccelOff(true);
    decoder.setOpenOptions({{"protocol_whitelist", "file"}});
    if (!decoder.open(clip))
        return 0.0;
    const int w = decoder.width(), h = decoder.height();
    LiveYuvRenderer renderer;
    GLuint texture = 0;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    // Chroma sizes round up so that an odd width or height keeps its last column or row; 1920x1080
    // gives 960x540, or 518,400 bytes a plane.
    std::vector<uint8_t> y(size_t(w) * h), u(size_t((w + 1) / 2) * ((h + 1) / 2)), v(u.size());
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (gpu) {
            const uint8_t *py = nullptr, *pu = nullptr, *pv = nullptr;
            int32_t ys = 0, uvs = 0;
            bool nv12 = false;
            if (!decoder.decodeFrameYuv(&py, &pu, &pv, &ys, &uvs, &nv12))
                break;
            // The packed copy the clip source makes of each plane.
            const int cw = (w + 1) / 2, ch = (h + 1) / 2;
            // Rows start ys bytes apart in the decoder's plane but w bytes apart in the copy, so
            // each row is copied on its own and any padding is left behind.
            for (int r = 0; r < h; ++r)
                std::copy(py + size_t(r) * ys, py + size_t(r) * ys + w, y.data() + size_t(r) * w);
            for (int r = 0; r < ch; ++r) {
                std::copy(pu + size_t(r) * uvs, pu + size_t(r) * uvs + cw, u.data() + size_t(r) * cw);
                std::copy(pv + size_t(r) * uvs, pv + size_t(r) * uvs + cw, v.data() + size_t(r) * cw);
            }
            // The texture name goes in and comes back on every frame, starting at 0, and is
            // deleted after the loop.
            texture = renderer.draw(texture, LiveYuvPlanes{y.data(), u.data(), v.data(), w, h, false, 709, false});
        } else {
            if (!decoder.decodeFrameRgba(rgba.data()))
                break;
            // Storage is allocated on the first frame only; later frames overwrite its pixels, so
            // allocation is not paid for each time.
            if (!texture) {
                glGenTextures(1, &texture);
                glBindTexture(GL_TEXTURE_2D, texture);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            }
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // Waits until GL has finished this frame; without it the clock could stop while work was
        // still queued.
        glFinish();
        ++frames;
    }
    // The clock is read before the cleanup below, and it started after the clip was opened, so
    // neither counts.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    renderer.release();
    if (texture)
        glDeleteTextures(1, &texture);
    return seconds > 0 ? frames / seconds : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/live_source_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string clip = std::string(folder) + "/clip1080p30.mp4";
    if (!makeBenchClip(clip, seconds)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    tarnwick::GlContext context;
    if (!context.init()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    std::printf("GL: %s\n", context.rendererName().c_str());
    for (int round = 0; round < 2; ++round) {
        const double gpu = runBench(clip, true);
        const double cpu = runBench(clip, false);
        std::printf("round %d: 1080p30 decode + colour: GPU path %.1f fps, CPU path %.1f fps\n", round + 1, gpu, cpu);
    }
    context.release();
    // The clip goes first because rmdir removes only an empty folder.
    std::remove(clip.c_str());
    rmdir(folder);
    return 0;
}
