// 3D studio frame benchmark (run by hand): one studio (floor, desk, an emissive screen,
// a keyed presenter, two lights) rendered at 1920x1080 at qualities 0, 1 and 2 on the
// context's renderer, printing ms per drawn frame and the cost of a cached frame.
//
//   taskset -c 0,1 env LP_NUM_THREADS=2 EGL_PLATFORM=surfaceless build/bin/studio3d_bench [frames]
#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_studio_model.h"
#include "core/gl/gl_context.h"
#include "live/studio3d/live_studio3d_win.h"

namespace {

using tarnwicklive::LiveStudio3dWin;
using tarnwicklive::StudioSlotPictures;

// Builds a picture in memory and uploads it as a texture; a GL context must be current, and the
// caller owns the returned name and must delete it. The presenter variant is a solid figure on a
// green ground, so that keying has something to remove; the other is a colour gradient.
GLuint benchTexture(int w, int h, bool presenter)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // The figure fills about the middle half of the width: at w = 540 it covers x from 136
            // to 404.
            const bool figure = std::abs(x - w / 2) < w / 4;
            p[0] = presenter ? (figure ? 220 : 0) : uint8_t(x * 255 / w);
            p[1] = presenter ? (figure ? 80 : 255) : uint8_t(y * 255 / h);
            p[2] = presenter ? 60 : 160;
            p[3] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 is uploaded, and GL's default minifying filter wants mipmaps, so without this
    // line the texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Uses the steady clock, so a change of the system time during a run cannot bend the figures.
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // At least one frame, because the drawn time is divided by this count; an argument of 0, or
    // one that is not a number, gives 1.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    tarnwick::GlContext context;
    if (!context.init()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    std::printf("renderer: %s\n", context.rendererName().c_str());
    const auto folder = std::filesystem::temp_directory_path() / "studio3d_bench";
    std::filesystem::create_directories(folder);
    const std::string model = benchstudio::writeBenchStudio(folder);
    StudioSlotPictures pictures;
    // The keys must equal the slot ids in the configuration below, and the sizes must repeat those
    // given to benchTexture.
    pictures["screen"] = {benchTexture(1280, 720, false), 1280, 720, false, false, {}};
    pictures["anchor"] = {benchTexture(540, 960, true), 540, 960, false, false, {}};
    pictures["anchor"].chroma.enabled = true;
    const StudioSlotPictures none;
    for (int quality = 0; quality <= 2; ++quality) {
        // A new studio for each quality, so no loaded model or cached picture carries over from
        // the quality before.
        LiveStudio3dWin studio;
        const std::string text = "{\"model\":\"" + model + "\",\"quality\":" + std::to_string(quality) +
                                 ",\"slots\":[{\"id\":\"anchor\",\"pos\":[1.8,0,1]},"
                                 "{\"id\":\"screen\",\"type\":\"screen\",\"object\":\"Wall\"}],"
                                 "\"lights\":[{\"type\":1,\"pos\":[3,4,4],\"aim\":\"anchor\"},{\"pos\":[-2,2,1]}]}";
        studio.setConfig(text);
        // The model becomes ready over repeated render calls, so this loop keeps calling and
        // sleeping until glReady is set. The sleeps alone allow about 10 s (2000 x 5 ms) before
        // the run is given up. None of this waiting is part of the timings.
        for (int i = 0; i < 2000 && !studio.glReady; ++i) {
            studio.render(1920, 1080, 0.0, none);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!studio.glReady) {
            std::fprintf(stderr, "model not loaded: %s\n", studio.statusState().c_str());
            return 1;
        }
        // Live pictures make every frame draw.
        auto start = std::chrono::steady_clock::now();
        // The time argument moves on by 40 with each frame (1000, 1040, 1080 and so on), so no two
        // frames ask for the same moment.
        for (int i = 0; i < frames; ++i)
            studio.render(1920, 1080, 1000.0 + i * 40, pictures);
        // GL calls may return before their work is done. Waiting here puts the rendering itself
        // into the time, not just the handing over of commands.
        glFinish();
        const double drawn = msSince(start) / frames;
        // Nothing live and nothing moving: the cached picture is returned.
        studio.render(1920, 1080, 9000.0, none);
        // The first render without pictures may still have to draw. It is finished before the
        // clock restarts, so its cost stays out of the cached figure.
        glFinish();
        const int cachedCalls = 1000;
        start = std::chrono::steady_clock::now();
        // The time still advances by 1 per call, so the figure covers calls whose time differs,
        // not repeats of one identical call.
        for (int i = 0; i < cachedCalls; ++i)
            studio.render(1920, 1080, 9000.0 + i, none);
        const double cached = msSince(start) / cachedCalls;
        std::printf("quality %d: %.1f ms per drawn frame, %.4f ms per cached frame\n", quality, drawn, cached);
        // Done while the context is still alive and before the studio is destroyed at the end of
        // this pass.
        studio.releaseGl();
    }
    // The textures belong to this function, and their names are only valid in the context, so they
    // go before it is released.
    for (auto& entry : pictures)
        glDeleteTextures(1, &entry.second.texture);
    context.release();
    std::filesystem::remove_all(folder);
    return 0;
}
