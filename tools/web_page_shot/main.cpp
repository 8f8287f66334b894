// web_page_shot URL WIDTHxHEIGHT FRAME OUT.png [--fps N] [--helper PATH] [--timeout SECONDS] [--opaque]
//               [--js CODE]
// Opens one page in the off-screen page host, prints what the page reports (load state,
// title, console lines, queries, which it answers "ok"), and writes its FRAME-th picture
// as a PNG. With --js, CODE runs in the page after each load (as a user's typing and
// taps would, to reach a page behind a form). A page that is refused or fails to load, or a host that crashes, ends it
// with code 1 and no picture.
#include <stb/stb_image_write.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "live/web/browser_helper_client.h"

using tarnwick::web::BrowserEvent;
using tarnwick::web::BrowserFrame;
using tarnwick::web::BrowserHelperClient;

namespace {

struct Args {
    std::string url, out, helper, js;
    int width = 0, height = 0;
    long frame = 1;
    double fps = 30, timeout = 30;
    bool transparent = true;
};

bool parse(int argc, char** argv, Args& a)
{
    if (argc < 5)
        return false;
    a.url = argv[1];
    if (std::sscanf(argv[2], "%dx%d", &a.width, &a.height) != 2 || a.width <= 0 || a.height <= 0)
        return false;
    a.frame = std::strtol(argv[3], nullptr, 10);
    a.out = argv[4];
    for (int i = 5; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--opaque")) {
            a.transparent = false;
            --i;
        } else if (i + 1 >= argc)
            return false;
        else if (!std::strcmp(argv[i], "--fps"))
            a.fps = std::strtod(argv[i + 1], nullptr);
        else if (!std::strcmp(argv[i], "--helper"))
            a.helper = argv[i + 1];
        else if (!std::strcmp(argv[i], "--timeout"))
            a.timeout = std::strtod(argv[i + 1], nullptr);
        else if (!std::strcmp(argv[i], "--js"))
            a.js = argv[i + 1];
        else
            return false;
    }
    return a.frame >= 1;
}

void print(const BrowserEvent& e)
{
    using K = BrowserEvent::Kind;
    switch (e.kind) {
    case K::Ready: std::printf("ready: toolkit %s\n", e.text.c_str()); break;
    case K::LoadState: std::printf("load: %s%s\n", e.state.c_str(), e.state == "loaded" && !e.ok ? " (failed)" : ""); break;
    case K::Title: std::printf("title: %s\n", e.text.c_str()); break;
    case K::Console: std::printf("console: %s (%s:%d)\n", e.text.c_str(), e.source.c_str(), e.line); break;
    case K::Query: std::printf("query %lld from %s: %s\n", (long long)e.queryId, e.frameUrl.c_str(), e.request.c_str()); break;
    case K::QueryCancelled: std::printf("query %lld cancelled\n", (long long)e.queryId); break;
    case K::Crashed: std::printf("crashed: %s\n", e.text.c_str()); break;
    case K::Error: std::printf("error: %s\n", e.text.c_str()); break;
    case K::Interactive: std::printf("window: %s\n", e.state.c_str()); break;
    case K::FrameReady: break;
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Args args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: web_page_shot URL WIDTHxHEIGHT FRAME OUT.png [--fps N] [--helper PATH] [--timeout S] [--opaque] [--js CODE]\n");
        return 2;
    }
    std::mutex mutex;
    std::condition_variable changed;
    long frames = 0;
    // Why the page cannot give a shot worth writing: a refused or failed load, a crash.
    std::string failure;
    BrowserHelperClient* self = nullptr;
    BrowserHelperClient client({args.helper}, [&](const BrowserEvent& e) {
        print(e);
        if (e.kind == BrowserEvent::Kind::Query && self)
            self->queryReply(e.pageId, e.queryId, true, "ok");
        if (e.kind == BrowserEvent::Kind::LoadState && e.state == "loaded" && e.ok && self && !args.js.empty())
            self->evalJs(e.pageId, args.js);
        std::lock_guard lock(mutex);
        if (e.kind == BrowserEvent::Kind::FrameReady)
            ++frames;
        else if (e.kind == BrowserEvent::Kind::LoadState && (e.state == "refused" || (e.state == "loaded" && !e.ok)))
            failure = "the page did not load (" + e.state + ")";
        else if (e.kind == BrowserEvent::Kind::Crashed)
            failure = "the page host crashed";
        else
            return;
        changed.notify_all();
    });
    self = &client;
    std::string error;
    if (!client.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    client.open(1, {args.url, args.width, args.height, args.fps, args.transparent});
    {
        std::unique_lock lock(mutex);
        const auto limit = std::chrono::duration<double>(args.timeout);
        const bool ended = changed.wait_for(lock, limit, [&] { return frames >= args.frame || !failure.empty(); });
        if (!failure.empty()) {
            // A blank picture of a page that never loaded is not a shot of it.
            std::fprintf(stderr, "%s: %s\n", failure.c_str(), args.url.c_str());
            return 1;
        }
        if (!ended) {
            std::fprintf(stderr, "no frame %ld within %.0f s (got %ld)\n", args.frame, args.timeout, frames);
            return 1;
        }
    }
    BrowserFrame frame;
    if (!client.latestFrame(1, frame)) {
        std::fprintf(stderr, "the frame could not be read\n");
        return 1;
    }
    const auto rgba = tarnwick::web::straightRgba(frame);
    if (!stbi_write_png(args.out.c_str(), int(frame.width), int(frame.height), 4, rgba.data(), int(frame.width * 4))) {
        std::fprintf(stderr, "cannot write %s\n", args.out.c_str());
        return 1;
    }
    std::printf("wrote frame %llu (%ux%u) to %s\n", (unsigned long long)frame.seq, frame.width, frame.height, args.out.c_str());
    return 0;
}
