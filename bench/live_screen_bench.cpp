// Screen capture and projector benchmark (run by hand, on an X server):
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" sh -c build/bin/live_screen_bench
//
// ScreenGrab: one shared-memory grab of a 1920x1080 monitor, the capture's own call.
// ScreenUpload: the screen source's upload of that picture into a GL texture (llvmpipe
// where there is no GPU). ProjectorLetterbox: fitting a 1920x1080 program picture into a
// 1080p, a 4:3 and a 4K projector window on the projector's thread.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "core/gl/gl_context.h"
#include "live/sources/projector_letterbox.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

void ScreenGrab(benchmark::State& state)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        state.SkipWithError("no X display");
        return;
    }
    const int screen = DefaultScreen(d);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr,
                                    &info, 1920, 1080);
    info.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * 1080, IPC_CREAT | 0600);
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    XShmAttach(d, &info);
    XSync(d, False);
    shmctl(info.shmid, IPC_RMID, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(XShmGetImage(d, DefaultRootWindow(d), image, 0, 0, AllPlanes));
    XShmDetach(d, &info);
    shmdt(info.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    XCloseDisplay(d);
}
BENCHMARK(ScreenGrab)->Unit(benchmark::kMillisecond);

void ScreenUpload(benchmark::State& state)
{
    tarnwick::GlContext gl;
    if (!gl.init()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<uint8_t> bgra(size_t(1920) * 1080 * 4, 0x80);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1920, 1080, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
    for (auto _ : state) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
}
BENCHMARK(ScreenUpload)->Unit(benchmark::kMillisecond);

void ProjectorLetterbox(benchmark::State& state)
{
    std::vector<uint8_t> rgba(size_t(1920) * 1080 * 4, 0x60);
    tarnwicklive::ProjectorLetterbox box;
    for (auto _ : state)
        benchmark::DoNotOptimize(box.draw(rgba.data(), 1920, 1080, int32_t(state.range(0)), int32_t(state.range(1))));
}
BENCHMARK(ProjectorLetterbox)
    ->Args({1920, 1080})
    ->Args({1440, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
