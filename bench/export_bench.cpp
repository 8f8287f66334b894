// Export benchmark, run by hand:  export_bench [seconds=10] [rounds=5] [workDir] [case]
//
// Each case renders one composition three ways, each as a whole process:
//   ours     frame_forge_run (the job map through the frame_forge channel, as the app does);
//   command  the ffmpeg command drawing exactly the same layers at the same places with
//            the same x264 options;
//   encoder  the ffmpeg command decoding the clip and encoding it with the same options
//            (no layers): the floor for any export of that clip.
// The three take turns in every round (the order rotates), so a burst of load on the
// shared machine hits all of them alike. Printed: medians with min-max of wall time, CPU
// time and peak memory (wait4's rusage), the per-round ratios ours/command and
// ours/encoder, the PSNR of our file against the command's, and whether both files carry
// the same x264 option string.
//
// Cases: "lower-third" (1080p: clip, 1920x200 lower third with alpha, 200x200 logo with
// alpha), "ticker" (the same with a 1600-wide third and a ticker strip moving every
// frame), "portrait" (720x1280: clip, 720x120 lower third, 120x120 logo), "journey" (the
// journey test's project at 854x480: headline box, logo and ticker over the clip), "boxed"
// (1080p: a 1280x720 background stretched, a 640x360 clip in a box, lower third, logo).
//
// Where the time goes (perf on llvmpipe, 6 cores, "boxed"): with the whole canvas drawn
// in GL, llvmpipe's shaders took half the process's CPU (the YUV shader's bilinear pass
// over 1920x1080, the blends, the read-back) and x264 a third. With the clips scaled by
// swscale into the planes under the layers, GL drew and read back only the layers, and
// llvmpipe still took 8 % of the CPU; now the CPU canvas draws those layers and GL never
// starts.
//
// Perf on 4 cores (taskset -c 8-11), 1080p cases, with those changes: x264 takes 77-78 %
// of our CPU, decoding the clips 8-11 %, swscale 3 % ("boxed"), the copies of the planes
// 2-3 %, laying the layers over them 2 %, the kernel 3 % (mostly x264 touching its own
// pictures for the first time, as in the command). "journey" (854x480): x264 70 %,
// decoding 18 % (a 10 Mb/s clip), the CPU canvas re-blending the ticker's strip 2 %.
// So on cores that x264 keeps busy the floor is the encoder alone, which is itself about
// 0.9x the command's wall on "lower-third": 0.75x needs cores to spare, where the
// command's filters run on one thread and ours run beside the encoder.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Args = std::vector<std::string>;

struct Usage {
    bool ok = false;
    double wallSec = 0, cpuSec = 0, peakMiB = 0;
};

// Runs a program to its end; its output goes to `log` (appended).
Usage run(const Args& args, const fs::path& log)
{
    Usage u;
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return u;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid)
        return u;
    u.wallSec = std::chrono::duration<double>(Clock::now() - t0).count();
    u.cpuSec = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    u.peakMiB = ru.ru_maxrss / 1024.0;
    u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return u;
}

bool ffmpeg(Args args, const fs::path& log)
{
    Args all = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all, log).ok;
}

// One layer picture placed in canvas pixels.
struct Placed {
    fs::path picture;
    int x, y, w, h;
};

struct Case {
    std::string name;
    int W, H;
    Placed third, logo;
    bool ticker = false;
    // A background clip of this size stretched over the canvas (0: the canvas size), and
    // a second clip of its own size shown in a box (w 0: none): the GL canvas case.
    int clipW = 0, clipH = 0;
    Placed box{{}, 0, 0, 0, 0};
};

constexpr int kFps = 30, kBitrate = 8000000, kTickerSpeed = 240, kTickerH = 48, kTickerW = 2400;
constexpr unsigned kTickerBg = 0xFF202020u;

// The x264 options of our encoder, written out for the command.
Args x264Options()
{
    return {"-c:v", "libx264", "-preset", "fast", "-b:v", std::to_string(kBitrate), "-g", std::to_string(kFps),
            "-pix_fmt", "yuv420p", "-colorspace", "smpte170m", "-color_range", "tv"};
}

bool prepare(const Case& c, const fs::path& dir, double seconds, const fs::path& log)
{
    const std::string size = std::to_string(c.clipW ? c.clipW : c.W) + "x" + std::to_string(c.clipH ? c.clipH : c.H);
    auto still = [&](const std::string& src, const Placed& p) {
        return fs::exists(p.picture)
               || ffmpeg({"-f", "lavfi", "-i", src + ":s=" + std::to_string(p.w) + "x" + std::to_string(p.h) + ",format=rgba",
                          "-frames:v", "1", p.picture.string()}, log);
    };
    // The clip says which matrix it uses (the one our export writes), so the command,
    // which blends straight onto the clip's planes, keeps the same colours as ours.
    const fs::path clip = dir / (c.name + "_clip.mp4");
    bool ok = fs::exists(clip)
              || ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=30:d=" + std::to_string(seconds), "-vf",
                         "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-c:v", "libx264", "-preset",
                         "veryfast", "-b:v", "10M", "-colorspace", "smpte170m", "-color_range", "tv", clip.string()},
                        log);
    if (c.box.w > 0)
        ok = ok && (fs::exists(c.box.picture)
                    || ffmpeg({"-f", "lavfi", "-i", "testsrc=s=" + std::to_string(c.box.w) + "x" + std::to_string(c.box.h) + ":r=30:d="
                                   + std::to_string(seconds), "-vf", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p",
                               "-c:v", "libx264", "-preset", "veryfast", "-b:v", "4M", "-colorspace", "smpte170m", "-color_range", "tv",
                               c.box.picture.string()}, log));
    ok = ok && still("color=c=0x0050A0@0.85", c.third);
    // A logo with soft alpha: a test pattern whose alpha falls off towards the corner.
    ok = ok && (fs::exists(c.logo.picture)
                || ffmpeg({"-f", "lavfi", "-i", "testsrc=s=" + std::to_string(c.logo.w) + "x" + std::to_string(c.logo.h),
                           "-vf", "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255-(X+Y)*100/W'",
                           "-frames:v", "1", c.logo.picture.string()}, log));
    if (c.ticker)
        ok = ok && (fs::exists(dir / "ticker.png")
                    || ffmpeg({"-f", "lavfi", "-i", "color=c=white:s=" + std::to_string(kTickerW) + "x" + std::to_string(kTickerH)
                                   + ",drawgrid=w=120:h=48:t=20:c=black,format=rgba",
                               "-frames:v", "1", (dir / "ticker.png").string()}, log));
    return ok;
}

// A fraction whose product with the canvas side lands a quarter pixel above the wanted
// whole pixel, so the engine's truncation gives exactly that pixel.
double at(int pixel, int side) { return (pixel + 0.25) / side; }

void writeJob(const Case& c, const fs::path& dir, double seconds, const fs::path& jobFile)
{
    using nlohmann::ordered_json;
    ordered_json file = {{"path", (dir / (c.name + "_clip.mp4")).string()}, {"durationSec", seconds}};
    ordered_json input = {{"posX", 0}, {"posY", 0}, {"width", c.W}, {"height", c.H}, {"files", {file}}};
    ordered_json inputs = {input};
    if (c.box.w > 0)
        inputs.push_back({{"posX", c.box.x}, {"posY", c.box.y}, {"width", c.box.w}, {"height", c.box.h},
                          {"files", {{{"path", c.box.picture.string()}, {"durationSec", seconds}}}}});
    ordered_json third = {{"path", c.third.picture.string()},
                          {"posX", at(c.third.x + c.third.w / 2, c.W)},
                          {"posY", at(c.third.y + c.third.h / 2, c.H)},
                          {"scale", (c.third.w + 0.5) / c.W},
                          {"displayMode", "always"}};
    ordered_json job = {{"outputPath", (dir / "ours.mp4").string()},
                        {"canvasWidth", c.W},
                        {"canvasHeight", c.H},
                        {"fps", kFps},
                        {"durationSec", seconds},
                        {"videoBitrate", kBitrate},
                        {"hwAccel", 2},
                        {"videoInputs", inputs},
                        {"stickerInputs", {third}},
                        {"logoPath", c.logo.picture.string()},
                        {"logoScale", (c.logo.w + 0.5) / c.W},
                        {"logoPosX", at(c.logo.x + c.logo.w / 2, c.W)},
                        {"logoPosY", at(c.logo.y + c.logo.h / 2, c.H)}};
    if (c.ticker) {
        job["scrollPngPath"] = (dir / "ticker.png").string();
        job["scrollHeight"] = kTickerH;
        job["scrollPosY"] = 0;
        job["scrollSpeed"] = kTickerSpeed;
        job["scrollBgColor"] = kTickerBg;
    }
    std::ofstream(jobFile) << job.dump(2);
}

// The command drawing the same layers in the same order: ticker strip, lower third,
// logo. The strip is made in RGB (bar, then the ticker at the engine's exact left edge,
// which may be odd; the overlay counts frames from 1, and (n-1)/30*speed repeats the
// engine's arithmetic bit for bit) and laid on the clip at its (even) row; the other
// layers blend straight onto the 4:2:0 clip at even positions.
Args commandArgs(const Case& c, const fs::path& dir, double seconds, const fs::path& out)
{
    const std::string secs = std::to_string(seconds);
    Args a = {"-i", (dir / (c.name + "_clip.mp4")).string(), "-loop", "1", "-i", c.third.picture.string(),
              "-loop", "1", "-i", c.logo.picture.string()};
    std::string graph;
    std::string base = "[0:v]";
    if (c.clipW) { // the background stretched over the canvas, the second clip in its box
        graph += "[0:v]scale=" + std::to_string(c.W) + ":" + std::to_string(c.H) + "[scaled];";
        base = "[scaled]";
    }
    if (c.box.w > 0) {
        const std::string input = std::to_string(std::count(a.begin(), a.end(), std::string("-i")));
        a.insert(a.end(), {"-i", c.box.picture.string()});
        graph += base + "[" + input + ":v]overlay=" + std::to_string(c.box.x) + ":" + std::to_string(c.box.y) + ":shortest=1[boxed];";
        base = "[boxed]";
    }
    if (c.ticker) {
        const std::string input = std::to_string(std::count(a.begin(), a.end(), std::string("-i")));
        a.insert(a.end(), {"-loop", "1", "-i", (dir / "ticker.png").string()});
        char bar[64];
        std::snprintf(bar, sizeof bar, "0x%06X", kTickerBg & 0xFFFFFFu);
        graph += std::string("color=c=") + bar + ":s=" + std::to_string(c.W) + "x" + std::to_string(kTickerH)
                 + ":r=30,format=rgba[bar];"
                 "[bar][" + input + ":v]overlay=x='W-mod((n-1)/30*" + std::to_string(kTickerSpeed) + ",w+W)':y=0:format=rgb:shortest=1[strip];"
                 + base + "[strip]overlay=0:H-" + std::to_string(kTickerH) + ":shortest=1[base];";
        base = "[base]";
    }
    graph += base + "[1:v]overlay=" + std::to_string(c.third.x) + ":" + std::to_string(c.third.y) + ":shortest=1[t];"
             "[t][2:v]overlay=" + std::to_string(c.logo.x) + ":" + std::to_string(c.logo.y) + ":shortest=1,format=yuv420p[out]";
    a.insert(a.end(), {"-filter_complex", graph, "-map", "[out]", "-t", secs});
    const Args x = x264Options();
    a.insert(a.end(), x.begin(), x.end());
    a.push_back(out.string());
    return a;
}

Args encoderOnlyArgs(const Case& c, const fs::path& dir, double seconds, const fs::path& out)
{
    Args a = {"-i", (dir / (c.name + "_clip.mp4")).string(), "-t", std::to_string(seconds)};
    const Args x = x264Options();
    a.insert(a.end(), x.begin(), x.end());
    a.push_back(out.string());
    return a;
}

// The option string x264 writes into its stream ("options: ...").
std::string x264OptionString(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t at = bytes.find("options: ");
    if (at == std::string::npos)
        return {};
    return bytes.substr(at, bytes.find('\0', at) - at);
}

double psnr(const fs::path& a, const fs::path& b, const fs::path& dir)
{
    const fs::path out = dir / "psnr.txt";
    std::error_code ec;
    fs::remove(out, ec);
    Args args = {"ffmpeg", "-nostdin", "-hide_banner", "-i", a.string(), "-i", b.string(), "-lavfi", "[0:v][1:v]psnr", "-f", "null", "-"};
    run(args, out);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t p = text.rfind("average:");
    return p == std::string::npos ? -1 : std::atof(text.c_str() + p + 8);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

std::string spread(const std::vector<double>& v, const char* fmt)
{
    char buf[96];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::string f = std::string(fmt) + " (" + fmt + "-" + fmt + ")";
    std::snprintf(buf, sizeof buf, f.c_str(), median(v), *lo, *hi);
    return buf;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

bool benchCase(const Case& c, const fs::path& dir, double seconds, int rounds, const fs::path& runner)
{
    const fs::path log = dir / (c.name + ".log");
    std::printf("\n== %s: %dx%d, %.0f s at %d fps ==\n", c.name.c_str(), c.W, c.H, seconds, kFps);
    if (!prepare(c, dir, seconds, log)) {
        std::fprintf(stderr, "could not prepare the inputs (see %s)\n", log.c_str());
        return false;
    }
    const fs::path jobFile = dir / (c.name + "_job.json");
    writeJob(c, dir, seconds, jobFile);
    const fs::path ours = dir / (c.name + "_ours.mp4"), cmd = dir / (c.name + "_command.mp4"),
                   enc = dir / (c.name + "_encoder.mp4");
    const Args runs[3] = {{runner.string(), jobFile.string(), ours.string()},
                          [&] { Args a = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
                                Args b = commandArgs(c, dir, seconds, cmd);
                                a.insert(a.end(), b.begin(), b.end());
                                return a; }(),
                          [&] { Args a = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
                                Args b = encoderOnlyArgs(c, dir, seconds, enc);
                                a.insert(a.end(), b.begin(), b.end());
                                return a; }()};
    const char* names[3] = {"ours", "command", "encoder only"};
    std::vector<double> wall[3], cpu[3], peak[3], vsCommand, vsEncoder;
    for (int r = 0; r < rounds; ++r) {
        Usage u[3];
        for (int k = 0; k < 3; ++k) {
            const int which = (r + k) % 3;
            u[which] = run(runs[which], log);
            if (!u[which].ok) {
                std::fprintf(stderr, "%s failed (see %s)\n", names[which], log.c_str());
                return false;
            }
        }
        for (int k = 0; k < 3; ++k) {
            wall[k].push_back(u[k].wallSec);
            cpu[k].push_back(u[k].cpuSec);
            peak[k].push_back(u[k].peakMiB);
        }
        vsCommand.push_back(u[0].wallSec / u[1].wallSec);
        vsEncoder.push_back(u[0].wallSec / u[2].wallSec);
        std::printf("  round %d: ours %.2f s, command %.2f s, encoder %.2f s (load %s)\n", r + 1, u[0].wallSec,
                    u[1].wallSec, u[2].wallSec, loadAverage().c_str());
        std::fflush(stdout);
    }
    std::printf("  %-13s %-24s %-24s %-24s\n", "", "wall s", "cpu s", "peak MiB");
    for (int k = 0; k < 3; ++k)
        std::printf("  %-13s %-24s %-24s %-24s\n", names[k], spread(wall[k], "%.2f").c_str(),
                    spread(cpu[k], "%.1f").c_str(), spread(peak[k], "%.0f").c_str());
    std::printf("  ours / command       %s  (goal <= 0.75; CPU <= 1.0)\n", spread(vsCommand, "%.2f").c_str());
    std::vector<double> cpuVsCommand;
    for (size_t r = 0; r < cpu[0].size(); ++r)
        cpuVsCommand.push_back(cpu[0][r] / cpu[1][r]);
    std::printf("  ours / command CPU   %s\n", spread(cpuVsCommand, "%.2f").c_str());
    std::printf("  ours / encoder only  %s  (goal <= 1.10)\n", spread(vsEncoder, "%.2f").c_str());
    std::printf("  PSNR ours vs command %.2f dB (goal >= 45)\n", psnr(ours, cmd, dir));
    const std::string ox = x264OptionString(ours), cx = x264OptionString(cmd);
    std::printf("  x264 options identical: %s\n", ox == cx && !ox.empty() ? "yes" : "NO");
    if (ox != cx)
        std::printf("    ours:    %s\n    command: %s\n", ox.c_str(), cx.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::path("/dev/shm/tarnwick_export_bench");
    const std::string only = argc > 4 ? argv[4] : "";
    fs::create_directories(dir);
    const fs::path runner = fs::read_symlink("/proc/self/exe").parent_path() / "frame_forge_run";

    const std::vector<Case> cases = {
        {"lower-third", 1920, 1080, {dir / "third_1920.png", 0, 820, 1920, 200}, {dir / "logo_200.png", 1680, 40, 200, 200}},
        {"ticker", 1920, 1080, {dir / "third_1600.png", 160, 820, 1600, 180}, {dir / "logo_200.png", 1680, 40, 200, 200}, true},
        {"portrait", 720, 1280, {dir / "third_720.png", 0, 1000, 720, 120}, {dir / "logo_120.png", 580, 40, 120, 120}},
        // The journey's news step at its "Low" output size: the headline box, the station
        // logo and the ticker over the clip.
        // A 1280x720 background stretched over the canvas, a 640x360 clip in a box, lower
        // third and logo: the layers cannot go over one clip's planes, so GL draws it all.
        {"boxed", 1920, 1080, {dir / "third_1920.png", 0, 820, 1920, 200}, {dir / "logo_200.png", 1680, 40, 200, 200}, false,
         1280, 720, {dir / "boxed_box.mp4", 1200, 120, 640, 360}},
        {"journey", 854, 480, {dir / "third_746.png", 54, 380, 746, 74}, {dir / "logo_134.png", 700, 20, 134, 54}, true},
    };
    std::printf("Export benchmark: %d paired rounds, libx264 preset fast %d b/s; %ld cores; load %s\n", rounds,
                kBitrate, sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());
    bool ok = true;
    for (const Case& c : cases)
        if (only.empty() || only == c.name)
            ok = benchCase(c, dir, seconds, rounds, runner) && ok;
    return ok ? 0 : 1;
}
