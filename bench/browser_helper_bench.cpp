// browser_helper_bench [seconds] [fps] [WIDTHxHEIGHT] [source]
// Frames per second that the off-screen page host delivers for an animated page, how
// many of them are new pictures, and the CPU the helper and its page processes use.
// With "source": the same page with a tone through the live web page source, its sound
// pulled in 20 ms blocks as the desk does and its pictures taken at 60 ticks a second.
// Under a virtual display: BROWSER_HELPER_PLATFORM=xcb xvfb-run -a browser_helper_bench
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "live/web/browser_helper_client.h"
#include "live/web/live_cef_source_win.h"
#include "live/web/live_cef_source_win_impl.h"
#include "live/web/process_tree.h"

using namespace std::chrono;
using tarnwick::web::BrowserEvent;
using tarnwick::web::BrowserFrame;
using tarnwick::web::BrowserHelperClient;
namespace fs = std::filesystem;

namespace {

// The boxes move and the printed number changes with the time, so successive animation frames
// differ. The count of new pictures in main relies on this. The canvas stays 1280x720 whatever
// size is asked for on the command line.
const char* const kPage = R"(<html><body style="margin:0;background:#123">
<canvas id="c" width="1280" height="720"></canvas>
<script>
var c = document.getElementById('c'), g = c.getContext('2d');
function draw(t) {
  g.fillStyle = '#123'; g.fillRect(0, 0, c.width, c.height);
  for (var i = 0; i < 40; i++) {
    g.fillStyle = 'hsl(' + (i * 9) + ',80%,55%)';
    g.fillRect((t / 4 + i * 31) % c.width, (i * 17) % c.height, 80, 40);
  }
  g.fillStyle = '#fff'; g.font = '48px sans-serif'; g.fillText('Breaking news ' + Math.floor(t), 40, 680);
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
</script></body></html>)";

// CPU seconds (user + system) of a process and every process below it.
double treeCpuSeconds(pid_t root)
{
    // The sum is a running total, so callers take one reading before and one after and use the
    // difference.
    double total = 0;
    for (const auto& p : tarnwick::web::processTree(root))
        total += p.cpuSeconds;
    return total;
}

// The page of the source run: the animation plus a 1 kHz tone.
std::string pageWithTone()
{
    std::string page = kPage;
    // Inserted before the last closing script tag, so the tone starts in the same script as the
    // animation. The page must contain that tag: without it rfind gives npos and insert throws.
    page.insert(page.rfind("</script>"), "var ac = new AudioContext(); var o = ac.createOscillator(); "
                                         "o.frequency.value = 1000; o.connect(ac.destination); o.start();\n");
    return page;
}

// Measures the live page source in two phases: five seconds in which pictures and sound are taken
// but not counted, then the timed run. Returns the exit code for main. The server must already be
// listening, because the page is loaded from url.
int runSource(const std::string& url, double seconds, int fps, int width, int height)
{
    tarnwicklive::LiveCefSourceWin source;
    if (!source.start(url, width, height, fps)) {
        std::fprintf(stderr, "%s\n", source.lastError().c_str());
        return 1;
    }
    std::vector<uint8_t> picture;
    int32_t w = 0, h = 0;
    // 960 frames of two floats each; at one block every 20 ms that is 48,000 frames a second.
    std::vector<float> block(960 * 2);
    const auto settle = steady_clock::now() + 5s;
    while (steady_clock::now() < settle) {
        source.currentPicture(picture, w, h);
        // While settling, sound is taken only when a whole block is waiting. The timed loop pulls
        // by the clock instead, so sound that comes late shows there as a quiet block.
        if (source.bufferedAudioMs() >= 20)
            source.pullAudio(block.data(), 960);
        std::this_thread::sleep_for(5ms);
    }
    const pid_t helper = source.implRef()->client()->helperPid();
    const double cpu0 = treeCpuSeconds(helper);
    long pictures = 0, blocks = 0, loud = 0;
    const auto t0 = steady_clock::now();
    // Both deadlines advance in fixed steps from t0, not from the current time. A late pass is
    // followed by quick ones that catch up, so the average stays at 60 picture ticks and 50 sound
    // blocks a second.
    auto nextTick = t0, nextPull = t0;
    while (steady_clock::now() - t0 < duration<double>(seconds)) {
        const auto now = steady_clock::now();
        if (now >= nextTick) {
            pictures += source.currentPicture(picture, w, h) ? 1 : 0;
            nextTick += microseconds(16667);
        }
        if (now >= nextPull) {
            source.pullAudio(block.data(), 960);
            float peak = 0;
            for (float v : block)
                peak = std::max(peak, std::abs(v));
            ++blocks;
            // A block counts as carrying the tone when its highest sample, over both channels, is
            // above 0.05. A run of 5 seconds pulls about 250 blocks.
            loud += peak > 0.05f ? 1 : 0;
            nextPull += 20ms;
        }
        std::this_thread::sleep_until(std::min(nextTick, nextPull));
    }
    const double wall = duration<double>(steady_clock::now() - t0).count();
    // Read before source.stop(), while the helper's processes are still there to be counted.
    const double cpu = treeCpuSeconds(helper) - cpu0;
    std::printf("page source %dx%d at %d fps with sound for %.1f s\n", width, height, fps, wall);
    std::printf("pictures handed over: %.1f/s, sound blocks with the tone: %ld of %ld, page clock lead %d ms\n",
                double(pictures) / wall, loud, blocks, source.pageClockValue());
    // CPU seconds over elapsed seconds: 2.5 over 5 prints 50%. Several busy processes together can
    // go above 100%.
    std::printf("page host tree: %.0f%% of one core\n", 100.0 * cpu / wall);
    source.stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
    const double fps = argc > 2 ? std::atof(argv[2]) : 60;
    int width = 1280, height = 720;
    // sscanf changes only what it can read, so "1920" sets the width and keeps the height of 720.
    if (argc > 3)
        std::sscanf(argv[3], "%dx%d", &width, &height);

    // The page host opens only web addresses: the page comes from a server on loopback.
    httplib::Server server;
    server.Get("/page.html", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html"); });
    // The handler below refers to this string, so it has to outlive the server thread, which is
    // joined before main returns.
    const std::string tonePage = pageWithTone();
    server.Get("/tone.html", [&](const httplib::Request&, httplib::Response& res) { res.set_content(tonePage, "text/html"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    // From here every way out must stop the server and join the thread; destroying a thread that
    // is still joinable ends the program.
    std::thread serverThread([&] { server.listen_after_bind(); });
    if (argc > 4 && std::string(argv[4]) == "source") {
        const int rc = runSource("http://127.0.0.1:" + std::to_string(port) + "/tone.html", seconds, int(fps), width,
                                 height);
        server.stop();
        serverThread.join();
        return rc;
    }

    std::atomic<long> frames{0};
    std::atomic<bool> loaded{false};
    BrowserHelperClient client({}, [&](const BrowserEvent& e) {
        if (e.kind == BrowserEvent::Kind::FrameReady)
            ++frames;
        if (e.kind == BrowserEvent::Kind::LoadState && e.ok)
            loaded = true;
        if (e.kind == BrowserEvent::Kind::Error || e.kind == BrowserEvent::Kind::Crashed)
            std::fprintf(stderr, "%s\n", e.text.c_str());
    });
    std::string error;
    if (!client.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        server.stop();
        serverThread.join();
        return 1;
    }
    client.open(1, {"http://127.0.0.1:" + std::to_string(port) + "/page.html", width, height, fps, false});
    const auto waitUntil = steady_clock::now() + 30s;
    // Waits at most 30 seconds for a successful load; the measurement then goes ahead either way.
    while (!loaded && steady_clock::now() < waitUntil)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(1s); // let the page settle

    const pid_t helper = client.helperPid();
    const double cpu0 = treeCpuSeconds(helper);
    // Frames counted during loading and settling are subtracted through this starting value.
    const long frames0 = frames;
    const auto t0 = steady_clock::now();
    long distinct = 0;
    uint64_t lastSeq = 0;
    size_t lastHash = 0;
    BrowserFrame frame;
    while (steady_clock::now() - t0 < duration<double>(seconds)) {
        // Only the latest frame can be fetched, so one that is replaced between two polls counts
        // as delivered but is never compared. The sequence number avoids hashing the same frame
        // twice.
        if (client.latestFrame(1, frame) && frame.seq != lastSeq) {
            lastSeq = frame.seq;
            const size_t hash = std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size()));
            // Compares with the previous picture only: the contents A, A, B, A count as three new
            // pictures.
            distinct += hash != lastHash;
            lastHash = hash;
        }
        std::this_thread::sleep_for(2ms);
    }
    const double wall = duration<double>(steady_clock::now() - t0).count();
    const double cpu = treeCpuSeconds(helper) - cpu0;
    std::printf("page %dx%d at %.0f fps for %.1f s (platform %s)\n", width, height, fps, wall,
                std::getenv("BROWSER_HELPER_PLATFORM") ? std::getenv("BROWSER_HELPER_PLATFORM") : "offscreen");
    std::printf("frames delivered: %.1f/s, new pictures: %.1f/s\n", double(frames - frames0) / wall, double(distinct) / wall);
    std::printf("helper and page processes: %.0f%% of one core\n", 100.0 * cpu / wall);
    client.stop();
    server.stop();
    serverThread.join();
    return 0;
}
