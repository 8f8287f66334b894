// Clip conversion benchmark, run by hand:  convert_bench [seconds=10] [workDir] [rounds=1]
//
// Converts one 1920x1080 60 fps clip to a 720x1280 30 fps "fit" clip three ways and
// compares the wall-clock times:
//   1. ConvertEngine PARALLEL (decode worker + draw / read / encode on the caller);
//   2. ConvertEngine SEQUENTIAL (one thread);
//   3. the ffmpeg command doing fps, scale and pad with the same x264 settings.
// With several rounds the runs take turns and the best time of each counts (the machine
// may be shared). Speed ratios above 1 mean ours is faster.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/convert/convert_engine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool ffmpeg(std::vector<std::string> args)
{
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename F>
double timed(F&& f, bool& ok)
{
    const auto t0 = Clock::now();
    ok = f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/dev/shm/tarnwick_convert_bench");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    fs::create_directories(dir);
    const int fps = 30, W = 720, H = 1280, bitrate = 4000000;

    std::printf("Preparing a %.0f s 1920x1080 60 fps clip in %s ...\n", seconds, dir.c_str());
    const fs::path clip = dir / "clip1080p60.mp4";
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=60:d=" + std::to_string(seconds), "-c:v",
                 "libx264", "-preset", "veryfast", "-b:v", "12M", "-pix_fmt", "yuv420p", clip.string()})) {
        std::fprintf(stderr, "could not prepare the clip (is ffmpeg installed?)\n");
        return 1;
    }

    tarnwick::ExportStepParams job;
    job.canvasWidth = W;
    job.canvasHeight = H;
    job.fps = fps;
    job.durationSec = seconds;
    job.videoBitrate = bitrate;
    job.videoEncoder = "libx264";
    job.hwAccel = 2;
    tarnwick::VideoInputSpec in;
    in.width = W;
    in.height = H;
    tarnwick::VideoFileSpec file;
    file.path = clip.string();
    file.scaleMode = "fit";
    in.files = {file};
    job.videoInputs = {in};

    auto ours = [&](bool parallel, const char* name) {
        job.outputPath = (dir / name).string();
        std::atomic<bool> cancel{false};
        return !tarnwick::ConvertEngine::convert(job, parallel, nullptr, cancel).empty();
    };
    // The same x264 settings as our encoder: preset fast, the bit rate, a GOP of one second.
    const std::vector<std::string> cli = {
        "-i", clip.string(), "-vf",
        "fps=" + std::to_string(fps) + ",scale=" + std::to_string(W) + ":" + std::to_string(H)
            + ":force_original_aspect_ratio=decrease,pad=" + std::to_string(W) + ":" + std::to_string(H)
            + ":(ow-iw)/2:(oh-ih)/2:black",
        "-t", std::to_string(seconds), "-an", "-c:v", "libx264", "-preset", "fast", "-b:v",
        std::to_string(bitrate), "-g", std::to_string(fps), "-pix_fmt", "yuv420p",
        (dir / "ffmpeg_cli.mp4").string()};

    double parallelTime = 1e30, sequentialTime = 1e30, cliTime = 1e30;
    bool ok = true;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d of %d\n", round, rounds);
        std::printf("1/3 PARALLEL ...\n");
        parallelTime = std::min(parallelTime, timed([&] { return ours(true, "parallel.mp4"); }, ok));
        if (!ok)
            return std::fprintf(stderr, "the parallel conversion failed\n"), 1;
        std::printf("2/3 SEQUENTIAL ...\n");
        sequentialTime = std::min(sequentialTime, timed([&] { return ours(false, "sequential.mp4"); }, ok));
        if (!ok)
            return std::fprintf(stderr, "the sequential conversion failed\n"), 1;
        std::printf("3/3 ffmpeg command ...\n");
        cliTime = std::min(cliTime, timed([&] { return ffmpeg(cli); }, ok));
        if (!ok)
            return std::fprintf(stderr, "the ffmpeg command failed\n"), 1;
    }

    const double frames = fps * seconds;
    std::printf("\nConvert benchmark: %.0f s of 1920x1080 @ 60 fps -> %dx%d @ %d fps fit (%.0f frames), "
                "libx264 preset fast, %d b/s, best of %d\n",
                seconds, W, H, fps, frames, bitrate, rounds);
    std::printf("  PARALLEL        %7.2f s  %6.1f fps\n", parallelTime, frames / parallelTime);
    std::printf("  SEQUENTIAL      %7.2f s  %6.1f fps\n", sequentialTime, frames / sequentialTime);
    std::printf("  ffmpeg command  %7.2f s  %6.1f fps\n", cliTime, frames / cliTime);
    std::printf("  speed PARALLEL / ffmpeg command   = %.2f\n", cliTime / parallelTime);
    std::printf("  speed SEQUENTIAL / ffmpeg command = %.2f\n", cliTime / sequentialTime);
    return 0;
}
