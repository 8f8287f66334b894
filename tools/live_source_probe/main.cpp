// Plays a clip playlist, a music file or a network stream through the live window sources
// the way the engine does: a desk loop pulling 960 frames every 20 ms and a compose loop
// taking pictures. Each second prints position, generation, state and sound level; the
// current picture is written as a PNG at the end and whenever SIGUSR1 arrives. Network
// URLs may hold credentials: they are printed only masked.
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_music_source_win.h"
#include "live/sources/live_network_source_win.h"

#include <stb/stb_image_write.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwicklive;

namespace {

// Signal handlers set these two flags and the main loop reads them once per 20 ms turn, so they
// have to be atomic. A signal therefore takes effect at the next turn, not in the middle of one.
std::atomic<bool> probeStop{false};
std::atomic<bool> probeShot{false};

// Exactly one of clips, music and url may be filled, which main checks after parsing. A seconds
// value of zero or below turns the time limit off, and the run then lasts until SIGINT or SIGTERM.
struct ProbeArgs {
    std::vector<std::string> clips;
    std::string music;
    std::string url;
    bool loop = false;
    double seconds = 10.0;
    std::string png;
};

// Returns 2 for a bad command line, so a script can tell it from the 1 that main returns when a
// source does not start.
int usage()
{
    std::fprintf(stderr, "usage: live_source_probe (--clips FILE... [--loop] | --music FILE [--loop] | --url URL)\n"
                         "                         [--seconds S] [--png OUT.png]\n");
    return 2;
}

// The picture on screen, as RGBA rows top first.
struct ProbePicture {
    // Rows are packed with no padding, width * 4 bytes each. Both the code that fills this buffer
    // and the PNG writer count on that stride.
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
};

// Turns one clip picture into packed RGBA in out, which then owns its pixels and no longer needs
// the buffers p points to. RGBA pictures are copied as they are, while YUV ones go through swscale
// at the same size.
void keepClipPicture(const LiveClipPicture& p, ProbePicture& out)
{
    out.width = p.width;
    out.height = p.height;
    // The cast comes first so that the whole product is computed in size_t and not in 32 bits.
    out.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
    if (!p.yuv) {
        std::memcpy(out.rgba.data(), p.rgba, out.rgba.size());
        return;
    }
    // Chroma planes are half as wide, rounded up so an odd last column keeps its sample: a width
    // of 1279 gives 640.
    const int cw = (p.width + 1) / 2;
    SwsContext* sws = sws_getContext(p.width, p.height, p.nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P, p.width,
                                     p.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return;
    // Any matrix value other than 601 or 2020 is treated as BT.709.
    const int space = p.matrix == 601 ? SWS_CS_ITU601 : p.matrix == 2020 ? SWS_CS_BT2020 : SWS_CS_ITU709;
    // The source range follows the picture, and the output is always full range RGB. Brightness 0
    // with contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point, leaves the
    // colours unadjusted.
    sws_setColorspaceDetails(sws, sws_getCoefficients(space), p.fullRange ? 1 : 0, sws_getCoefficients(space), 1, 0,
                             1 << 16, 1 << 16);
    const uint8_t* src[3] = {p.y, p.u, p.v};
    // NV12 keeps U and V interleaved in one plane, so its second stride is twice the chroma width:
    // 1280 bytes for a 1280 wide picture, against 640 for each plane of YUV420P. The third stride
    // matters only for the planar layout.
    const int strides[3] = {p.width, p.nv12 ? cw * 2 : cw, cw};
    uint8_t* dst[1] = {out.rgba.data()};
    const int dstStrides[1] = {p.width * 4};
    sws_scale(sws, src, strides, 0, p.height, dst, dstStrides);
    sws_freeContext(sws);
}

// An empty path means saving was not asked for and does nothing. A size of zero means no picture
// has arrived, which is always so for music, because the loop fills the picture only from clips
// and streams.
void savePicture(const ProbePicture& picture, const std::string& path)
{
    if (path.empty())
        return;
    if (picture.width <= 0 || picture.height <= 0) {
        std::printf("no picture to save yet\n");
        return;
    }
    if (stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4))
        std::printf("picture %dx%d saved to %s\n", picture.width, picture.height, path.c_str());
    else
        std::printf("could not write %s\n", path.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    ProbeArgs args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails this test and falls through to the
        // usage message.
        const bool more = i + 1 < argc;
        if (a == "--clips") {
            // Takes names up to the next argument that starts with "--". With no names the list
            // stays empty, and the check for one source below then rejects the call.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                args.clips.push_back(argv[++i]);
        } else if (a == "--music" && more) {
            args.music = argv[++i];
        } else if (a == "--url" && more) {
            args.url = argv[++i];
        } else if (a == "--loop") {
            args.loop = true;
        } else if (a == "--seconds" && more) {
            args.seconds = std::atof(argv[++i]);
        } else if (a == "--png" && more) {
            args.png = argv[++i];
        } else {
            return usage();
        }
    }
    if (int(!args.clips.empty()) + int(!args.music.empty()) + int(!args.url.empty()) != 1)
        return usage();
    std::signal(SIGINT, [](int) { probeStop = true; });
    std::signal(SIGTERM, [](int) { probeStop = true; });
    std::signal(SIGUSR1, [](int) { probeShot = true; });
    // Without this, writing to a connection or pipe closed at the other end would kill the
    // process; now the write returns an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<LiveMediaSourceWin> clip;
    std::unique_ptr<LiveMusicSourceWin> music;
    std::shared_ptr<LiveNetworkSourceWin> network;
    if (!args.clips.empty()) {
        clip = std::make_unique<LiveMediaSourceWin>();
        if (!clip->open(args.clips, args.loop)) {
            std::fprintf(stderr, "the playlist could not start\n");
            return 1;
        }
    } else if (!args.music.empty()) {
        music = std::make_unique<LiveMusicSourceWin>("probe", args.music, 1.0, args.loop);
        if (!music->start())
            return 1;
    } else {
        network = makeLiveNetworkSource(args.url, 1.0);
        std::printf("stream %s\n", LiveNetworkSourceWin::maskedUrl(args.url).c_str());
        network->start();
    }

    ProbePicture shown;
    // Room for 960 stereo frames, 1920 interleaved floats. One such block per 20 ms makes 48000
    // frames a second.
    std::vector<float> block(960 * 2);
    double sumSquares = 0.0;
    size_t samples = 0;
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int blocks = 0;
    while (!probeStop) {
        // Desk: one block every 20 ms.
        if (clip)
            clip->pullAudio(block.data(), 960);
        else if (music)
            music->pullAudio(block.data(), 960);
        else
            network->pullAudio(block.data(), 960);
        for (float s : block)
            sumSquares += double(s) * s;
        samples += block.size();
        // Compose.
        if (clip) {
            LiveClipPicture picture;
            // The shown picture changes only when the source hands one over, so the last one stays
            // available for saving in between.
            if (clip->currentPicture(picture))
                keepClipPicture(picture, shown);
        } else if (network) {
            const uint8_t* pixels = nullptr;
            int32_t w = 0, h = 0;
            if (network->currentPicture(&pixels, &w, &h)) {
                shown.width = w;
                shown.height = h;
                shown.rgba.assign(pixels, pixels + size_t(w) * h * 4);
            }
        }
        // Reading and clearing in one step means a signal that lands during the save is kept for
        // the next turn. Several signals before one turn give a single save.
        if (probeShot.exchange(false))
            savePicture(shown, args.png);
        // Fifty blocks of 20 ms make one second. The level is the root mean square over both
        // channels since the last report, so a steady 0.5 reads 0.500; the sums restart after each
        // line.
        if (++blocks % 50 == 0) {
            const double level = samples ? std::sqrt(sumSquares / double(samples)) : 0.0;
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (clip)
                std::printf("%6.1fs position %lld ms of %lld, clip %d/%d, gen %d, %s%s, level %.3f\n", t,
                            static_cast<long long>(clip->positionMs()), static_cast<long long>(clip->durationMs()),
                            clip->clipInfo() + 1, clip->clipCount(), clip->generation(),
                            clip->ended ? "ended" : "playing", clip->loop ? " (loop)" : "", level);
            else if (music)
                std::printf("%6.1fs %s, level %.3f\n", t,
                            music->failed ? "failed" : music->ended ? "ended" : music->ready ? "ready" : "opening",
                            level);
            else
                std::printf("%6.1fs %s|%d|%s, picture %dx%d, level %.3f\n", t, network->stateName().c_str(),
                            network->failures(), network->statusText().c_str(), shown.width, shown.height, level);
            std::fflush(stdout);
            sumSquares = 0.0;
            samples = 0;
        }
        if (args.seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(args.seconds))
            break;
        // The deadline advances from the previous deadline, not from the current time, so delays
        // do not add up. If a turn takes 30 ms, the sleep returns at once and the next quick turn
        // sleeps only about 10 ms, which brings the pace back.
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    savePicture(shown, args.png);
    if (clip)
        clip->stop();
    if (music)
        music->stop();
    if (network)
        network->stop();
    return 0;
}
