// Live compose benchmark (run by hand): the program and the preview engine compose a
// scene at the same time, and each engine's delivered pictures and skipped frame slots
// are printed. Meant to run as the build machines' software renderer runs it:
//
//   taskset -c 0,1 env LP_NUM_THREADS=2 build/bin/live_compose_bench
//       [--case empty|windows|full|studio3d|decode] [--engines 1|2] [--still 0|1]
//       [--only IDS]
//       [--layers LETTERS] [--size WxH] [--fps N] [--seconds S] [--picture PREFIX]
//       [--compositor auto|gpu|cpu] [--preview-size WxH] [--quality 0|1|2]
//       [--frozen 0|1] [--yuv 0|1] [--clips FILE...] [--guest-page 0|1]
//       [--loop-filter auto|kept]
//
// "windows": six windows fed by synthetic moving pictures of the canvas size, uploaded
// every frame slot: two fitted with blurred fill, one keyed, one turned, one pinned and
// one with a reflection onto another window. "full": those windows under every layer at
// once: a frame layer with a transparent hole, a background picture, a logo (a picture in
// place of its clip), one moving scroll bar, the stamp, one two-line text item with its
// fill strip and three animated stickers; "--layers" keeps some of them (b background, f
// frame, g logo, s scroll bar, t stamp, x text item, k stickers) to find the dear ones.
// "studio3d": one 3D studio window over the whole canvas (floor, desk, a glowing
// wall, two lights) whose camera drifts, so every frame is drawn, at "--quality".
// "decode": real clips decoded by the engines' own clip sources, as a news desk shows
// them: four H.264 1080p30 files (made with ffmpeg at 1.5, 7.8, 9.7 and 14.9 Mb/s, or the
// files of "--clips", up to four) looping in the four quarters under the ticker, the stamp
// and the logo; the clip decoders running are printed, and then the same files decoded,
// scaled into quarters and stacked by ffmpeg on the same CPUs for the same number of
// frames, with our CPU per program frame over ffmpeg's: once as ffmpeg decodes them, once
// with its loop filter left out as well (our decoders leave it out while they would fall
// behind with it; "--loop-filter kept" keeps it in ours whatever they measure).
// "--frozen 1" holds the layers still (the ticker at speed 0, the stamp at a fixed wall
// clock, one text line without entrance, stickers without animation), so pictures of two
// runs compare. "--yuv 1" feeds the windows 4:2:0 planes, as decoded clips come, in place
// of RGBA. "--guest-page 1" makes window 0 a guest of the program's call (its pictures
// pushed into the call's share as received) and window 1 a web page (an RGBA copy handed
// over per painted frame, as the browser helper's client does). "--still 1" gives each
// window one picture only, separating the drawing from the uploads; "--only 15" keeps
// windows 1 and 5 (what one window costs). "--preview-size" composes the second engine as the studio's desk
// does: on the canvas its monitor shows, with the output size as the design size its
// layers are given in, while its sources and layer pictures stay at the output size. The
// process CPU time per delivered frame is printed too: on a loaded machine it moves much
// less than the frames per second.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image_write.h>

#include "bench_studio_model.h"
#include "live/engine/live_cam_share_win.h"
#include "live/engine/live_engine_win.h"
#include "live/guests/live_guest_share_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"
#include "live/sources/live_media_source_win.h"
#include "yuv_planes.h"

extern char** environ;

namespace {

using tarnwicklive::LiveComposedWindow;
using tarnwicklive::LiveEngineWin;
using tarnwicklive::LiveWindowSpec;

// The six windows, or those whose ids (digits 0..5) `only` names.
std::vector<LiveComposedWindow> benchWindows(const std::string& only)
{
    std::vector<LiveComposedWindow> list;
    auto add = [&](int id, double x, double y, double w, double h) -> LiveWindowSpec& {
        LiveComposedWindow win;
        win.spec.id = id;
        win.spec.kind = tarnwicklive::kLiveSourceClips;
        win.spec.x = x;
        win.spec.y = y;
        win.spec.w = w;
        win.spec.h = h;
        list.push_back(win);
        return list.back().spec;
    };
    add(0, 0.0, 0.0, 0.5, 0.5).srcFit = 1;
    list.back().spec.fitBlur = true;
    add(1, 0.5, 0.0, 0.3, 0.5).srcFit = 1;
    list.back().spec.fitBlur = true;
    add(2, 0.0, 0.5, 0.33, 0.33).chroma.enabled = true;
    add(3, 0.35, 0.5, 0.3, 0.3).boxRot = 12.0;
    LiveWindowSpec& pinned = add(4, 0.7, 0.5, 0.28, 0.3);
    pinned.pinActive = true;
    pinned.pin = {0.05, 0.05, -0.05, 0.1, 0.0, 0.0, 0.05, -0.05};
    LiveWindowSpec& reflecting = add(5, 0.55, 0.05, 0.2, 0.2);
    reflecting.reflGiven = true;
    reflecting.reflTarget = 1;
    if (!only.empty()) {
        std::vector<LiveComposedWindow> kept;
        for (auto& w : list)
            if (only.find(char('0' + w.spec.id)) != std::string::npos)
                kept.push_back(w);
        list = kept;
    }
    return list;
}

// A moving diagonal pattern; `phase` shifts it every frame.
void benchPaint(std::vector<uint8_t>& px, int w, int h, int phase, int seed)
{
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &px[size_t(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            row[x * 4] = uint8_t((x + phase) * (seed + 1));
            row[x * 4 + 1] = uint8_t(y + phase * 2 + seed * 40);
            row[x * 4 + 2] = uint8_t((x + y) / 4 + seed * 60);
            row[x * 4 + 3] = 255;
        }
    }
}

// A web page whose browser paints every frame: each picture is handed over as the browser
// helper's client hands it, an RGBA copy the engine owns.
class BenchPage final : public tarnwicklive::LivePageSource {
public:
    BenchPage(std::shared_ptr<const std::vector<std::vector<uint8_t>>> frames, int width, int height, int fps,
              bool still)
        : frames_(std::move(frames)), width_(width), height_(height), fps_(fps), still_(still)
    {
    }
    bool start(const std::string&, int32_t, int32_t, int32_t) override { return true; }
    void stop() override {}
    bool currentPicture(tarnwicklive::LiveSourcePicture& out) override
    {
        const auto now = std::chrono::steady_clock::now();
        const long long frame =
            still_ ? 0 : std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count() * fps_ / 1000000;
        if (frame == last_)
            return false;
        last_ = frame;
        const auto& px = (*frames_)[size_t(frame) % frames_->size()];
        out.rgba.assign(px.begin(), px.end());
        out.width = width_;
        out.height = height_;
        return true;
    }

private:
    std::shared_ptr<const std::vector<std::vector<uint8_t>>> frames_;
    int width_, height_, fps_;
    bool still_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    long long last_ = -1;
};

// The guest the first window shows, as the call names it.
constexpr const char* kBenchGuestBox = "bench-box";

// With `guestPage`, window 0 shows the call's guest and window 1 a web page; the others
// stay fed by the bench.
void benchShowGuestAndPage(std::vector<LiveComposedWindow>& windows,
                           const std::shared_ptr<const std::vector<std::vector<uint8_t>>>& frames, int width,
                           int height, int fps, bool still)
{
    for (LiveComposedWindow& w : windows) {
        if (w.spec.id == 0) {
            w.spec.kind = tarnwicklive::kLiveSourceGuest;
            w.spec.path = kBenchGuestBox;
        } else if (w.spec.id == 1) {
            w.spec.kind = tarnwicklive::kLiveSourcePage;
            w.run.page = std::make_shared<BenchPage>(frames, width, height, fps, still);
        }
    }
}

// Feeds the engine's windows: each frame slot, every window gets its next picture.
// With `still`, each window gets one picture only (drawing cost without uploads).
void benchFeed(LiveEngineWin& engine, int width, int height, int fps, bool still, bool yuv, bool guestPage,
               const std::string& only, std::atomic<bool>& stop)
{
    // Shared with the posted tasks, which may run after this function returned.
    auto frames = std::make_shared<std::vector<std::vector<uint8_t>>>(
        8, std::vector<uint8_t>(size_t(width) * height * 4));
    for (int i = 0; i < 8; ++i)
        benchPaint((*frames)[i], width, height, i * 6, i % 6);
    auto planes = std::make_shared<std::vector<std::vector<uint8_t>>>();
    if (yuv)
        for (const auto& f : *frames)
            planes->push_back(livetest::yuv420PlanesOf(f, width, height));
    // A source has one picture waiting at most: a slow compose thread skips pictures.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    engine.PostToRenderThread([&engine, only, frames, guestPage, width, height, fps, still] {
        engine.sceneWindows = benchWindows(only);
        if (guestPage)
            benchShowGuestAndPage(engine.sceneWindows, frames, width, height, fps, still);
        engine.sceneApplied = true;
    });
    // The program engine's call receives the guest's pictures (the preview reaches them
    // through the program's call).
    std::shared_ptr<tarnwicklive::LiveGuestSourceWin> guest =
        guestPage && !engine.preview ? engine.videoCall().addGuest("bench-guest", kBenchGuestBox) : nullptr;
    int frame = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.load()) {
        const int f = frame++;
        if (guest && (!still || f == 0))
            guest->pushPicture((*frames)[size_t(f) % frames->size()].data(), width, height);
        if ((!still || f == 0) && !pending->exchange(true))
        engine.PostToRenderThread([&engine, frames, planes, pending, f, width, height] {
            pending->store(false);
            for (size_t i = 0; i < engine.sceneWindows.size(); ++i) {
                if (engine.sceneWindows[i].spec.kind != tarnwicklive::kLiveSourceClips)
                    continue; // a guest or a page: the engine takes its pictures itself
                if (!planes->empty()) {
                    // As a decoded clip hands its planes over.
                    const uint8_t* y = (*planes)[(f + i) % planes->size()].data();
                    tarnwicklive::LiveSourcePicture picture;
                    picture.keep = planes; // alive as long as a clip's shown frame
                    picture.yuv = true;
                    picture.width = width;
                    picture.height = height;
                    picture.planeY = y;
                    picture.planeU = y + size_t(width) * height;
                    picture.planeV = picture.planeU + size_t(width / 2) * (height / 2);
                    engine.TakeClipPicture(engine.sceneWindows[i], picture);
                    continue;
                }
                const auto& px = (*frames)[(f + i) % frames->size()];
                // As the engine does for a clip's picture: lent with a handle that keeps it.
                engine.UploadWindowPixels(engine.sceneWindows[i], px.data(), width, height, frames);
                engine.NoteWindowOpacity(engine.sceneWindows[i], px.data());
            }
        });
        next += std::chrono::microseconds(1000000 / fps);
        std::this_thread::sleep_until(next);
    }
}

// A picture of one colour with an opaque border and, when `hole`, a transparent middle.
std::vector<uint8_t> benchPicture(int w, int h, uint32_t argb, bool hole)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const bool inside = hole && x > w / 10 && x < w * 9 / 10 && y > h / 10 && y < h * 8 / 10;
            p[0] = uint8_t(argb >> 16);
            p[1] = uint8_t(argb >> 8);
            p[2] = uint8_t(argb);
            p[3] = inside ? 0 : uint8_t(argb >> 24);
        }
    return px;
}

// The full case's output-sized pictures as files, as the studio names them to the engines:
// the background and the frame layer with its transparent hole.
struct BenchPictureFiles {
    std::string background, frame;
};

BenchPictureFiles benchPictureFiles(const std::filesystem::path& folder, int width, int height)
{
    std::filesystem::create_directories(folder);
    BenchPictureFiles files{(folder / "background.png").string(), (folder / "frame.png").string()};
    const std::vector<uint8_t> background = benchPicture(width, height, 0xFF203040u, false);
    const std::vector<uint8_t> frame = benchPicture(width, height, 0xFFC0A000u, true);
    if (!stbi_write_png(files.background.c_str(), width, height, 4, background.data(), width * 4) ||
        !stbi_write_png(files.frame.c_str(), width, height, 4, frame.data(), width * 4))
        std::fprintf(stderr, "live_compose_bench: the layer pictures could not be written to %s\n",
                     folder.string().c_str());
    return files;
}

// Every graphic layer of the full case, set through the engine's own operations.
void benchLayers(LiveEngineWin& engine, const BenchPictureFiles& files, const std::string& layers, bool frozen)
{
    using Group = LiveEngineWin::LayerPicture;
    auto on = [&](char letter) { return layers.find(letter) != std::string::npos; };
    engine.backgroundColor.store(0xFF102030u);
    if (on('b'))
        engine.SetBackground(0xFF102030u, files.background);
    if (on('g'))
        engine.handOverLayerPicture(Group::Logo, engine.requestLayerPicture(Group::Logo),
                                benchPicture(320, 180, 0xFFFFFFFFu, false), 320, 180);
    if (on('f'))
        engine.SetFrame(files.frame, tarnwicklive::LiveChromaKey{});
    tarnwicklive::LiveScrollStyle scroll;
    scroll.fontSize = 40.0f;
    std::string ticker;
    for (int i = 0; i < 12; ++i)
        ticker += "Breaking: the council meets tonight on the harbour plans. ";
    if (on('s'))
        engine.SetScroll(ticker, scroll, 0xCC800000u, 70, 40, frozen ? 0.0 : 150.0, false, 0, 0, 0);
    if (frozen) {
        engine.SetScrollOffset(900.0, 0);
        engine.wallClockMs = [] { return int64_t(1772719629000); };
    }
    tarnwicklive::LiveStampStyle stamp;
    stamp.timeFormat = "HH:mm:ss";
    engine.SetStamp(stamp, true);
    engine.stampShown.store(on('t'));
    tarnwicklive::LiveTextStyle text;
    text.width = 900;
    text.height = 100;
    text.fontSize = 56.0f;
    text.fillMode = 2;
    text.strokeEnabled = true;
    if (on('x')) {
        if (frozen)
            engine.ReloadTextItems(0, {"Live from the harbour"}, {}, text, 3600000, "none", 500, 0);
        else
            engine.ReloadTextItems(0, {"Live from the harbour", "Council vote tonight"}, {}, text, 3000,
                                   "smoothleft", 500, 0);
        engine.UpdateText(0, 0.05, 0.72);
    }
    engine.stickerLoader = [](const std::string& path, std::vector<uint8_t>& px, int32_t& w, int32_t& h) {
        w = 400;
        h = 400;
        px = benchPicture(w, h, path == "a" ? 0xFFFF4040u : path == "b" ? 0xFF40FF40u : 0xFF4040FFu, true);
        return true;
    };
    if (on('k') && frozen)
        engine.SetStickers("bench", R"([
        {"path":"a","cx":0.15,"cy":0.2,"scale":0.1,"stayMs":3600000},
        {"path":"b","cx":0.5,"cy":0.2,"scale":0.1,"stayMs":3600000},
        {"path":"c","cx":0.7,"cy":0.3,"scale":0.12,"stayMs":3600000}])");
    else if (on('k'))
        engine.SetStickers("bench", R"([
        {"path":"a","cx":0.15,"cy":0.2,"scale":0.1,"loop":true,"stayMs":3000,"cycleMs":4000,"inAnim":"zoomin","outAnim":"fade"},
        {"path":"b","cx":0.5,"cy":0.2,"scale":0.1,"loop":true,"stayMs":2000,"cycleMs":2500,"inAnim":"smoothup","outAnim":"wipeleft"},
        {"path":"c","cx":0.7,"cy":0.3,"scale":0.12,"loop":true,"stayMs":1500,"cycleMs":1500,"inAnim":"slideright","outAnim":"smoothdown"}])");
}

// A text as a JSON string, quotes included.
std::string benchJsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// One studio window over the whole canvas, its camera drifting: no frame is cached.
void benchStudio(LiveEngineWin& engine, const std::string& model, int quality)
{
    const std::string studio = "{\"model\":" + benchJsonString(model) + ",\"quality\":" + std::to_string(quality) +
                               ",\"drift\":{\"amount\":1,\"speed\":0.5},"
                               "\"lights\":[{\"type\":1,\"pos\":[3,4,4]},{\"pos\":[-2,2,1]}]}";
    engine.SetScene("{\"windows\":[{\"win\":0,\"type\":\"studio\",\"x\":0,\"y\":0,\"w\":1,\"h\":1,\"studioJson\":" +
                    benchJsonString(studio) + "}]}");
}

// Runs ffmpeg with these arguments (never through a shell); its CPU seconds in `cpu`.
bool benchFfmpeg(const std::vector<std::string>& args, double* cpu = nullptr)
{
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    if (cpu)
        *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The decode case's four clips: 10 s of moving pictures with grain (so the higher rates
// are spent on picture, not padding) and a tone, made once and kept for later runs.
std::vector<std::string> benchClipFiles(int fps)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "live_compose_bench_clips";
    std::filesystem::create_directories(folder);
    const char* const rates[] = {"1.5M", "7.8M", "9.7M", "14.9M"};
    const int grain[] = {4, 12, 16, 24};
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "clip_" + std::string(rates[i]) + "_" + std::to_string(fps) + ".mp4";
        const std::string path = (folder / name).string();
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "live_compose_bench: making %s\n", path.c_str());
            const std::string video = "testsrc2=size=1920x1080:rate=" + std::to_string(fps) +
                                      ",noise=alls=" + std::to_string(grain[i]) + ":allf=t+u,format=yuv420p";
            const std::string part = path + ".part.mp4";
            if (!benchFfmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                              "-t", "10", "-c:v", "libx264", "-preset", "veryfast", "-g", std::to_string(fps * 2),
                              "-b:v", rates[i], "-maxrate", rates[i], "-bufsize", rates[i], "-c:a", "aac", "-b:a",
                              "128k", "-shortest", part}))
                return {};
            std::filesystem::rename(part, path);
        }
        files.push_back(path);
    }
    return files;
}

// The four quarters, each a looping clip.
std::string benchDecodeScene(const std::vector<std::string>& clips)
{
    std::string windows;
    for (size_t i = 0; i < clips.size() && i < 4; ++i) {
        const double x = (i % 2) * 0.5, y = (i / 2) * 0.5;
        windows += std::string(windows.empty() ? "" : ",") + "{\"win\":" + std::to_string(i) +
                   ",\"type\":\"video\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                   ",\"w\":0.5,\"h\":0.5,\"loop\":true,\"clips\":[" + benchJsonString(clips[i]) + "]}";
    }
    return "{\"windows\":[" + windows + "]}";
}

// ffmpeg's decode, scale into quarters and stack of the same clips, as fast as it goes
// for `frames` frames, its loop filter on or off: its CPU seconds per frame (0 when it did
// not run).
double benchFfmpegStack(const std::vector<std::string>& clips, int width, int height, long long frames,
                        bool loopFilterOff)
{
    std::vector<std::string> args;
    for (const std::string& c : clips) {
        if (loopFilterOff)
            args.insert(args.end(), {"-skip_loop_filter", "all"});
        for (const char* a : {"-stream_loop", "-1", "-i", c.c_str()})
            args.emplace_back(a);
    }
    std::string graph, inputs;
    const std::string quarter = std::to_string(width / 2) + ":" + std::to_string(height / 2);
    for (size_t i = 0; i < clips.size(); ++i) {
        graph += "[" + std::to_string(i) + ":v]scale=" + quarter + "[q" + std::to_string(i) + "];";
        inputs += "[q" + std::to_string(i) + "]";
    }
    const char* layouts[] = {"0_0", "0_0|w0_0", "0_0|w0_0|0_h0", "0_0|w0_0|0_h0|w0_h0"};
    graph += inputs + "xstack=inputs=" + std::to_string(clips.size()) + ":layout=" + layouts[clips.size() - 1];
    if (clips.size() == 1)
        graph = "[0:v]scale=" + quarter;
    args.insert(args.end(), {"-filter_complex", graph, "-an", "-frames:v", std::to_string(frames), "-f", "null", "-"});
    double cpu = 0.0;
    if (!benchFfmpeg(args, &cpu) || frames <= 0)
        return 0.0;
    return cpu / double(frames);
}

// CPU seconds of the whole process: on a loaded machine the frames per second follow the
// other loads, the CPU time per frame much less.
double benchCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const char* const kUsage =
    "usage: live_compose_bench [--case empty|windows|full|studio3d|decode]\n"
    "                          [--engines 1|2]\n"
    "                          [--still 0|1] [--only IDS] [--layers LETTERS] [--size WxH]\n"
    "                          [--fps N] [--seconds S] [--picture PREFIX]\n"
    "                          [--compositor auto|gpu|cpu] [--preview-size WxH]\n"
    "                          [--quality 0|1|2] [--frozen 0|1] [--yuv 0|1]\n"
    "                          [--clips FILE...] [--guest-page 0|1]\n"
    "  --case      what the engines compose (default empty); studio3d: one 3D studio\n"
    "              window over the canvas whose camera moves; decode: four real\n"
    "              clips decoded in the quarters under the ticker, stamp and logo\n"
    "  --clips     the decode case's clips (up to four; default: four made with\n"
    "              ffmpeg at 1.5, 7.8, 9.7 and 14.9 Mb/s)\n"
    "  --engines   1: the program engine only; 2: program and preview (default 2)\n"
    "  --still     1: each window gets one picture only (default 0)\n"
    "  --only      the window ids (digits 0..5) to keep (default all six)\n"
    "  --layers    the full case's layers to keep, of bfgstxk (default all)\n"
    "  --size      canvas size (default 1920x1080)\n"
    "  --fps       frame rate (default 30)\n"
    "  --seconds   counted seconds (default 60)\n"
    "  --picture   writes each engine's last picture to PREFIX-program.ppm and\n"
    "              PREFIX-preview.ppm (compare runs with --still 1)\n"
    "  --compositor where frames are composed: auto (the CPU under a software\n"
    "              renderer), gpu, or cpu wherever it can draw the frame (default auto)\n"
    "  --preview-size the preview engine's canvas, at most the output size, its\n"
    "              layers given in output pixels as the studio gives them (default\n"
    "              the output size)\n"
    "  --quality   the 3D studio's quality of the studio3d case (default 1)\n"
    "  --frozen    1: the full case's layers hold still, for comparing pictures\n"
    "              (default 0)\n"
    "  --yuv       1: the windows get 4:2:0 planes, as decoded clips, not RGBA\n"
    "              (default 0)\n"
    "  --loop-filter kept: the decode case's clip decoders keep the loop filter\n"
    "              whatever they measure (default auto)\n"
    "  --guest-page 1: in the windows and full cases, window 0 shows a guest of the\n"
    "              call and window 1 a web page, fed as the call and the browser\n"
    "              helper hand their pictures over (default 0)\n";

struct BenchOptions {
    int width = 1920, height = 1080, fps = 30, engines = 2;
    int previewWidth = 0, previewHeight = 0; // 0: the output size
    double seconds = 60.0;
    int quality = 1;
    std::string scene = "empty";
    bool still = false;
    bool frozen = false;
    bool yuv = false;
    bool guestPage = false;
    bool loopFilterKept = false;
    std::string only;
    std::string layers = "bfgstxk";
    std::string picture;
    std::vector<std::string> clips;
    int32_t compositor = LiveEngineWin::kCompositorAuto;
};

// False, with the reason on stderr, for an unknown flag or a value out of range.
bool benchParse(int argc, char** argv, BenchOptions& o)
{
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "live_compose_bench: %s needs a value\n%s", a.c_str(), kUsage);
            return false;
        }
        const std::string v = argv[i + 1];
        bool ok = true;
        if (a == "--clips") {
            // The files up to the next flag.
            int j = i + 1;
            for (; j < argc && std::string(argv[j]).rfind("--", 0) != 0; ++j)
                o.clips.push_back(argv[j]);
            if (o.clips.size() > 4) {
                std::fprintf(stderr, "live_compose_bench: --clips takes four files at most\n%s", kUsage);
                return false;
            }
            i = j - 2;
            continue;
        }
        if (a == "--size")
            ok = std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) == 2 && o.width > 0 && o.height > 0;
        else if (a == "--preview-size")
            ok = std::sscanf(v.c_str(), "%dx%d", &o.previewWidth, &o.previewHeight) == 2 && o.previewWidth > 0 &&
                 o.previewHeight > 0;
        else if (a == "--fps")
            ok = (o.fps = std::atoi(v.c_str())) > 0;
        else if (a == "--seconds")
            ok = (o.seconds = std::atof(v.c_str())) > 0.0;
        else if (a == "--case")
            ok = (o.scene = v) == "empty" || v == "windows" || v == "full" || v == "studio3d" || v == "decode";
        else if (a == "--quality")
            ok = (v == "0" || v == "1" || v == "2") && ((o.quality = std::atoi(v.c_str())), true);
        else if (a == "--engines")
            ok = (o.engines = std::atoi(v.c_str())) == 1 || o.engines == 2;
        else if (a == "--still")
            ok = (o.still = v == "1") || v == "0";
        else if (a == "--yuv")
            ok = (o.yuv = v == "1") || v == "0";
        else if (a == "--loop-filter")
            ok = (o.loopFilterKept = v == "kept") || v == "auto";
        else if (a == "--guest-page")
            ok = (o.guestPage = v == "1") || v == "0";
        else if (a == "--frozen")
            ok = (o.frozen = v == "1") || v == "0";
        else if (a == "--only")
            o.only = v;
        else if (a == "--layers")
            o.layers = v;
        else if (a == "--compositor")
            ok = (o.compositor = v == "gpu"   ? LiveEngineWin::kCompositorGpu
                                 : v == "cpu" ? LiveEngineWin::kCompositorCpu
                                              : LiveEngineWin::kCompositorAuto) != LiveEngineWin::kCompositorAuto ||
                 v == "auto";
        else if (a == "--picture")
            ok = !(o.picture = v).empty();
        else {
            std::fprintf(stderr, "live_compose_bench: unknown flag %s\n%s", a.c_str(), kUsage);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "live_compose_bench: bad value for %s: %s\n%s", a.c_str(), v.c_str(), kUsage);
            return false;
        }
    }
    if (o.previewWidth > o.width || o.previewHeight > o.height) {
        std::fprintf(stderr, "live_compose_bench: --preview-size is larger than --size\n%s", kUsage);
        return false;
    }
    return true;
}

// Asks the engine for its next delivered picture and writes it as a binary PPM.
bool benchWritePicture(LiveEngineWin& engine, const std::string& path)
{
    engine.grabRequest.store(true);
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    for (int i = 0; i < 200 && !engine.takeGrab(px, w, h); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (w <= 0)
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<uint8_t> row(size_t(w) * 3);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + c] = px[(size_t(y) * w + x) * 4 + c];
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    BenchOptions o;
    if (!benchParse(argc, argv, o))
        return 2;
    const int width = o.width, height = o.height, fps = o.fps, engines = o.engines;
    const double seconds = o.seconds;
    const std::string scene = o.scene, only = o.only, layers = o.layers;
    const bool still = o.still;
    tarnwicklive::LivePreviewConfig config;
    config.width = width;
    config.height = height;
    config.fps = fps;

    auto share = std::make_shared<tarnwicklive::LiveCamShareWin>();
    auto guests = std::make_shared<tarnwicklive::LiveGuestShareWin>();
    LiveEngineWin program, preview;
    program.camShare = share;
    preview.preview = true;
    preview.camShareProgram = share;
    if (o.guestPage) {
        program.videoCall().init("[]");
        guests->call = &program.videoCall();
        program.guestShare = guests;
        preview.guestSharePreview = guests;
    }
    program.compositor.store(o.compositor);
    preview.compositor.store(o.compositor);
    tarnwicklive::LivePreviewConfig previewConfig = config;
    if (o.previewWidth > 0) {
        // As the desk starts it: the monitor's canvas for the output's layers.
        previewConfig.width = o.previewWidth;
        previewConfig.height = o.previewHeight;
        previewConfig.designWidth = width;
        previewConfig.designHeight = height;
    }
    if (!program.StartPreview(config) || (engines > 1 && !preview.StartPreview(previewConfig))) {
        std::fprintf(stderr, "engines did not start: %s %s\n", program.previewError().c_str(),
                     preview.previewError().c_str());
        return 1;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> feeders;
    const auto benchFolder = std::filesystem::temp_directory_path() / ("live_compose_bench_" + std::to_string(::getpid()));
    if (scene == "full") {
        const BenchPictureFiles files = benchPictureFiles(benchFolder, width, height);
        benchLayers(program, files, layers, o.frozen);
        if (engines > 1)
            benchLayers(preview, files, layers, o.frozen);
    }
    if (scene == "studio3d") {
        std::filesystem::create_directories(benchFolder);
        const std::string model = benchstudio::writeBenchStudio(benchFolder);
        benchStudio(program, model, o.quality);
        if (engines > 1)
            benchStudio(preview, model, o.quality);
        // The model loads in the background; counting starts once it draws.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    std::vector<std::string> clips = o.clips;
    if (scene == "decode") {
        tarnwicklive::LiveMediaSourceWin::keepLoopFilter(o.loopFilterKept);
        if (clips.empty())
            clips = benchClipFiles(fps);
        if (clips.empty()) {
            std::fprintf(stderr, "live_compose_bench: the clips could not be made (is ffmpeg there?)\n");
            return 1;
        }
        const BenchPictureFiles files = benchPictureFiles(benchFolder, width, height);
        const std::string sceneText = benchDecodeScene(clips);
        // Both engines get the scene at once, as when they show the same one.
        benchLayers(program, files, "gst", o.frozen);
        program.SetScene(sceneText);
        if (engines > 1) {
            benchLayers(preview, files, "gst", o.frozen);
            preview.SetScene(sceneText);
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    if (scene == "windows" || scene == "full") {
        feeders.emplace_back([&] { benchFeed(program, width, height, fps, still, o.yuv, o.guestPage, only, stop); });
        if (engines > 1)
            feeders.emplace_back([&] { benchFeed(preview, width, height, fps, still, o.yuv, o.guestPage, only, stop); });
        // The first pictures and the layer targets are made before counting starts.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    // Counted from here: the start-up pictures are not part of the figure.
    const long long p0 = program.framesDelivered.load(), s0 = program.slotsSkipped.load();
    const long long q0 = preview.framesDelivered.load(), t0 = preview.slotsSkipped.load();
    const long long late0 = tarnwicklive::LiveMediaSourceWin::latePicturesDropped();
    const long long decoded0 = tarnwicklive::LiveMediaSourceWin::picturesDecoded();
    const double cpu0 = benchCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = benchCpuSeconds() - cpu0;
    const long long p1 = program.framesDelivered.load(), s1 = program.slotsSkipped.load();
    const long long q1 = preview.framesDelivered.load(), t1 = preview.slotsSkipped.load();
    const int decoders = tarnwicklive::LiveMediaSourceWin::runningDecoders();
    const int loopFiltersOff = tarnwicklive::LiveMediaSourceWin::loopFiltersOff();
    const long long late = tarnwicklive::LiveMediaSourceWin::latePicturesDropped() - late0;
    const long long decoded = tarnwicklive::LiveMediaSourceWin::picturesDecoded() - decoded0;
    bool written = true;
    if (!o.picture.empty()) {
        written = benchWritePicture(program, o.picture + "-program.ppm");
        if (engines > 1)
            written = benchWritePicture(preview, o.picture + "-preview.ppm") && written;
    }
    stop.store(true);
    for (auto& t : feeders)
        t.join();
    preview.StopLive();
    program.StopLive();
    if (o.guestPage)
        program.videoCall().release();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder, ignored);
    const double slots = seconds * fps;
    std::printf("case %s, %d engine(s), %dx%d at %d fps for %.0f s (%.0f slots per engine)\n", scene.c_str(), engines,
                width, height, fps, seconds, slots);
    if (scene == "studio3d")
        std::printf("3D studio quality %d\n", o.quality);
    std::printf("program: delivered %lld, skipped %lld slots (%.2f %%)\n", p1 - p0, s1 - s0,
                100.0 * double(s1 - s0) / slots);
    if (engines > 1 && o.previewWidth > 0)
        std::printf("preview canvas %dx%d\n", o.previewWidth, o.previewHeight);
    if (engines > 1)
        std::printf("preview: delivered %lld, skipped %lld slots (%.2f %%)\n", q1 - q0, t1 - t0,
                    100.0 * double(t1 - t0) / slots);
    const long long frames = (p1 - p0) + (engines > 1 ? q1 - q0 : 0);
    const long long cpuFrames = program.cpuFramesComposed.load() + preview.cpuFramesComposed.load();
    const long long wholeFrames = program.cpuFramesWhole.load() + preview.cpuFramesWhole.load();
    std::printf("composed on the CPU: %lld frame(s) of the run, %lld of them whole (no GPU layers)\n", cpuFrames,
                wholeFrames);
    std::printf("process CPU: %.1f s, %.1f ms per delivered frame\n", cpu, frames > 0 ? 1000.0 * cpu / frames : 0.0);
    if (scene == "decode") {
        std::printf("clip decoders running: %d (%zu clip(s) on %d engine(s))\n", decoders, clips.size(), engines);
        // Pictures a decoder fell too far behind to show are dropped before they are
        // converted: the CPU per frame below is that much lower than a full run's.
        std::printf("clip pictures decoded too late and dropped: %lld\n", late);
        // A playback that fell further behind jumps ahead without decoding what it skips.
        // Runs compare (on other CPU counts, say) only when each did the whole work: every
        // clip's pictures decoded and converted, none dropped.
        std::printf("clip pictures decoded: %lld (%.2f per program slot for %zu clip(s); %lld converted)\n", decoded,
                    double(decoded) / slots, clips.size(), decoded - late);
        const double ours = p1 - p0 > 0 ? cpu / double(p1 - p0) : 0.0;
        std::printf("process CPU per delivered program frame: %.1f ms\n", 1000.0 * ours);
        std::printf("clip decoders without the loop filter at the end: %d of %d%s\n", loopFiltersOff, decoders,
                    o.loopFilterKept ? " (kept by --loop-filter)" : "");
        for (const bool off : {false, true}) {
            const double theirs = benchFfmpegStack(clips, width, height, p1 - p0, off);
            const char* filter = off ? "without its loop filter" : "with its loop filter";
            if (theirs > 0.0)
                std::printf("ffmpeg decode, scale and stack of the same clips %s: %.1f ms CPU per frame; "
                            "ours / ffmpeg: %.2f\n",
                            filter, 1000.0 * theirs, ours / theirs);
            else
                std::printf("ffmpeg decode, scale and stack %s: did not run\n", filter);
        }
    }
    if (!written) {
        std::fprintf(stderr, "live_compose_bench: the pictures could not be written to %s-*.ppm\n", o.picture.c_str());
        return 1;
    }
    return 0;
}
