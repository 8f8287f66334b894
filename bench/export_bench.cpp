// Export benchmark, run by hand:  export_bench [seconds=10] [workDir] [rounds=1]
//
// Renders the same 1080p30 composite (one full-frame clip, a lower-third picture, a
// logo and a ticker strip) three ways and compares the wall-clock times:
//   1. our export (RenderEngine::exportStep, libx264 preset "fast", 8 Mb/s);
//   2. the ffmpeg command doing the same overlays with the same x264 settings;
//   3. x264 alone (the ffmpeg command) on the already decoded frames, read from memory.
// With several rounds the three runs take turns and the best time of each counts (the
// machine may be shared). Speed ratios above 1 mean ours is faster.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <algorithm>
#include <string>
#include <vector>

#include "core/render/render_engine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ffmpeg(std::vector<std::string> args)
{
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all);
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
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::path("/dev/shm/tarnwick_export_bench");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    fs::create_directories(dir);
    const std::string secs = std::to_string(seconds);
    const int fps = 30, W = 1920, H = 1080, bitrate = 8000000, tickerSpeed = 200;

    std::printf("Preparing inputs in %s ...\n", dir.c_str());
    const fs::path clip = dir / "clip.mp4", lower = dir / "lower_third.png", logo = dir / "logo.png",
                   ticker = dir / "ticker.png", raw = dir / "decoded.yuv";
    bool ok = ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + secs, "-c:v", "libx264",
                      "-preset", "veryfast", "-b:v", "10M", "-pix_fmt", "yuv420p", clip.string()})
              && ffmpeg({"-f", "lavfi", "-i", "color=c=0x0050A0@0.85:s=1600x180,format=rgba", "-frames:v",
                         "1", lower.string()})
              && ffmpeg({"-f", "lavfi", "-i", "testsrc=s=200x200,format=rgba", "-frames:v", "1",
                         logo.string()})
              && ffmpeg({"-f", "lavfi", "-i",
                         "color=c=white:s=2400x48,drawgrid=w=120:h=48:t=20:c=black,format=rgba",
                         "-frames:v", "1", ticker.string()})
              && ffmpeg({"-i", clip.string(), "-f", "rawvideo", "-pix_fmt", "yuv420p", raw.string()});
    if (!ok) {
        std::fprintf(stderr, "could not prepare the inputs (is ffmpeg installed?)\n");
        return 1;
    }

    // 1. Our export.
    tarnwick::ExportStepParams job;
    job.outputPath = (dir / "ours.mp4").string();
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
    file.durationSec = seconds;
    in.files = {file};
    job.videoInputs = {in};
    tarnwick::StickerInputSpec third; // lower third: 1600 x 180 at (160, 820)
    third.path = lower.string();
    third.scale = 1600.0 / W;
    third.posX = 960.0 / W;
    third.posY = 910.0 / H;
    third.displayMode = "always";
    job.stickerInputs = {third};
    job.logoPath = logo.string(); // 200 x 200 at (1680, 40)
    job.logoScale = 200.0 / W;
    job.logoPosX = 1780.0 / W;
    job.logoPosY = 140.0 / H;
    job.scrollPngPath = ticker.string(); // 48-pixel strip on the bottom row of the canvas
    job.scrollHeight = 48;
    job.scrollPosY = 0;
    job.scrollSpeed = tickerSpeed;
    job.scrollBgColor = 0xFF202020u;

    double ours = 1e30, cliTime = 1e30, encTime = 1e30;
    std::map<std::string, double> result;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d of %d\n", round, rounds);
        std::printf("1/3 our export ...\n");
        std::map<std::string, double> roundResult;
        const double oursRound = timed(
            [&] {
                tarnwick::RenderEngine engine;
                std::atomic<bool> cancel{false};
                roundResult = engine.exportStep(job, nullptr, cancel, nullptr);
                return !roundResult.empty();
            },
            ok);
        if (!ok) {
            std::fprintf(stderr, "our export failed\n");
            return 1;
        }
        if (oursRound < ours) {
            ours = oursRound;
            result = roundResult;
        }

        // 2. The ffmpeg command with the same overlays and x264 settings.
        std::printf("2/3 ffmpeg command with overlays ...\n");
        const std::string graph =
            "color=c=0x202020:s=1920x48:r=30[bar];"
            "[0:v][bar]overlay=0:H-48:shortest=1[a];"
            "[a][3:v]overlay=x='W-mod(t*" + std::to_string(tickerSpeed) + ",w+W)':y=H-48[b];"
            "[b][1:v]overlay=160:820[c];"
            "[c][2:v]overlay=1680:40,format=yuv420p[out]";
        const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset", "fast", "-b:v",
                                               std::to_string(bitrate), "-g", std::to_string(fps),
                                               "-pix_fmt", "yuv420p"};
        std::vector<std::string> cli = {"-i", clip.string(), "-loop", "1", "-i", lower.string(), "-loop", "1",
                                        "-i", logo.string(), "-loop", "1", "-i", ticker.string(),
                                        "-filter_complex", graph, "-map", "[out]", "-t", secs};
        cli.insert(cli.end(), x264.begin(), x264.end());
        cli.push_back((dir / "ffmpeg_cli.mp4").string());
        cliTime = std::min(cliTime, timed([&] { return ffmpeg(cli); }, ok));
        if (!ok) {
            std::fprintf(stderr, "the ffmpeg command failed\n");
            return 1;
        }

        // 3. x264 alone on decoded frames (read from memory).
        std::printf("3/3 x264 alone on decoded frames ...\n");
        std::vector<std::string> enc = {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "1920x1080", "-r", "30",
                                        "-i", raw.string()};
        enc.insert(enc.end(), x264.begin(), x264.end());
        enc.push_back((dir / "encoder_only.mp4").string());
        encTime = std::min(encTime, timed([&] { return ffmpeg(enc); }, ok));
        if (!ok) {
            std::fprintf(stderr, "the encoder-only run failed\n");
            return 1;
        }
    }

    const double frames = fps * seconds;
    std::printf("\nExport benchmark: %.0f s of 1920x1080 @ %d fps (%.0f frames), libx264 preset fast, %d b/s, best of %d\n",
                seconds, fps, frames, bitrate, rounds);
    std::printf("  ours (RenderEngine)      %7.2f s  %6.1f fps  (decode %.0f ms, draw+read+hand-off %.0f ms)\n",
                ours, frames / ours, result["videoDecodeMs"], result["encodeMs"]);
    std::printf("  ffmpeg command overlays  %7.2f s  %6.1f fps\n", cliTime, frames / cliTime);
    std::printf("  x264 alone (decoded)     %7.2f s  %6.1f fps\n", encTime, frames / encTime);
    std::printf("  speed ours / ffmpeg command = %.2f\n", cliTime / ours);
    std::printf("  speed ours / encoder only   = %.2f\n", encTime / ours);
    std::error_code ec;
    fs::remove(raw, ec);
    return 0;
}
