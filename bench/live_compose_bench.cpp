// Live compose benchmark (run by hand): the program and the preview engine compose an
// empty scene at the same time, and each engine's delivered pictures and skipped frame
// slots are printed. Meant to run as the build machines' software renderer runs it:
//
//   taskset -c 0,1 env LP_NUM_THREADS=2 build/bin/live_compose_bench [--size WxH] [--fps N] [--seconds S]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_engine_win.h"

int main(int argc, char** argv)
{
    int width = 1920, height = 1080, fps = 30;
    double seconds = 60.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--size")
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (a == "--fps")
            fps = std::atoi(argv[i + 1]);
        else if (a == "--seconds")
            seconds = std::atof(argv[i + 1]);
    }
    tarnwicklive::LivePreviewConfig config;
    config.width = width;
    config.height = height;
    config.fps = fps;

    auto share = std::make_shared<tarnwicklive::LiveCamShareWin>();
    tarnwicklive::LiveEngineWin program, preview;
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    if (!program.StartPreview(config) || !preview.StartPreview(config)) {
        std::fprintf(stderr, "engines did not start: %s %s\n", program.previewError().c_str(),
                     preview.previewError().c_str());
        return 1;
    }
    // Counted from here: the start-up pictures are not part of the figure.
    const long long p0 = program.framesDelivered.load(), s0 = program.slotsSkipped.load();
    const long long q0 = preview.framesDelivered.load(), t0 = preview.slotsSkipped.load();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long long p1 = program.framesDelivered.load(), s1 = program.slotsSkipped.load();
    const long long q1 = preview.framesDelivered.load(), t1 = preview.slotsSkipped.load();
    preview.StopLive();
    program.StopLive();
    const double slots = seconds * fps;
    std::printf("%dx%d at %d fps for %.0f s (%.0f slots per engine)\n", width, height, fps, seconds, slots);
    std::printf("program: delivered %lld, skipped %lld slots\n", p1 - p0, s1 - s0);
    std::printf("preview: delivered %lld, skipped %lld slots\n", q1 - q0, t1 - t0);
    return 0;
}
