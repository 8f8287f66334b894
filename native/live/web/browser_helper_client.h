#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/encodable_value.h"

namespace tarnwick::web {

// Something the page host reported, delivered on the client's reader thread.
struct BrowserEvent {
    enum class Kind {
        Ready,          // a helper answered the handshake (text: its toolkit version)
        LoadState,      // state "loading", "loaded" (ok) or "refused"
        Title,          // text
        Console,        // level, text, source, line
        Query,          // queryId, frameUrl, request, persistent
        QueryCancelled, // queryId
        Crashed,        // text: why (the page's renderer or the whole helper ended)
        FrameReady,     // seq, ptsNs: a new picture is in the page's frame region
        Error,          // text: the helper broke the protocol or could not be started
        Interactive,    // ok: the page's window is open; state "failed" when it could not be made
    };
    Kind kind = Kind::Error;
    int64_t pageId = -1;
    std::string state;
    bool ok = false;
    std::string text;
    int level = 0;
    std::string source;
    int line = 0;
    int64_t queryId = 0;
    std::string frameUrl;
    std::string request;
    bool persistent = false;
    uint64_t seq = 0;
    uint64_t ptsNs = 0;
};

struct BrowserPageOptions {
    std::string url;
    int width = 1280;
    int height = 720;
    double fps = 30;
    bool transparent = true;
    bool paused = false; // hidden and muted
    std::string html = {}; // when set: shown under url instead of fetching it (https only)
};

// One picture copied out of a page's frame region: premultiplied BGRA8 rows.
struct BrowserFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint64_t seq = 0;
    uint64_t ptsNs = 0;
    std::vector<uint8_t> pixels;
};

// Starts the off-screen page host `browser_helper` and talks to it over a private
// socket pair (no name in the file system: only this process can reach it). Pages are
// kept by id; when the helper dies every page is reported crashed and a new helper is
// started with growing back-off and given the pages again. Everything the helper sends
// is checked; a helper that breaks the protocol is reported and replaced.
class BrowserHelperClient {
public:
    struct Options {
        std::string helperPath; // empty: browser_helper beside the running program
        bool respawn = true;
        std::chrono::milliseconds firstBackoff{250};
        std::chrono::milliseconds maxBackoff{8000};
        // Added to (or replacing in) the helper's environment: "NAME=value".
        std::vector<std::string> environment = {};
    };
    using EventHandler = std::function<void(const BrowserEvent&)>;

    BrowserHelperClient(Options options, EventHandler onEvent);
    ~BrowserHelperClient();
    BrowserHelperClient(const BrowserHelperClient&) = delete;
    BrowserHelperClient& operator=(const BrowserHelperClient&) = delete;

    // Starts the helper and the reader thread; false (and error) when it cannot start.
    bool start(std::string* error = nullptr);
    // Closes the socket (the helper ends by itself), waits for it, and stops the thread.
    void stop();

    bool open(int64_t pageId, const BrowserPageOptions& options);
    bool resize(int64_t pageId, int width, int height);
    bool navigate(int64_t pageId, const std::string& url, const std::string& html = {});
    bool reload(int64_t pageId);
    bool setFps(int64_t pageId, double fps);
    bool evalJs(int64_t pageId, const std::string& code);
    bool mouse(int64_t pageId, const std::string& event, double x, double y, int button, int buttons,
               int deltaY = 0);
    bool key(int64_t pageId, const std::string& event, int key, const std::string& text, int modifiers);
    bool queryReply(int64_t pageId, int64_t queryId, bool ok, const std::string& payload, int code = 0);
    bool close(int64_t pageId);
    // Hides and mutes a page (its pictures stop) or shows it again; kept over a respawn.
    bool setPaused(int64_t pageId, bool paused);
    // Opens or closes the page's own window for working it by hand (needs a display).
    bool setInteractive(int64_t pageId, bool open);

    // Copies the newest complete picture of a page; false when there is none yet.
    bool latestFrame(int64_t pageId, BrowserFrame& out) const;

    pid_t helperPid() const { return pid_.load(); }
    std::string helperToolkitVersion() const;

    // browser_helper in the folder of the running program.
    static std::string defaultHelperPath();

    struct FrameRegion;

private:
    struct Page {
        BrowserPageOptions options;
        std::shared_ptr<const FrameRegion> region;
    };
    struct Packet;

    bool spawn(std::string* error);
    void readerLoop();
    bool serveHelper();
    bool handle(Packet& packet);
    bool acceptHello(const Packet& packet);
    bool acceptFrameBuffer(Packet& packet);
    bool acceptFrameReady(const Packet& packet);
    void forward(const Packet& packet, const std::string& type);
    void closeSocket();
    void reapHelper(std::chrono::milliseconds grace);
    void reportHelperGone(const std::string& why);
    bool waitBackoff(std::chrono::milliseconds delay);
    bool send(engine::EncodableMap message, int64_t pageId);
    bool sendOpen(int64_t pageId, const BrowserPageOptions& options);
    void emit(const BrowserEvent& event);
    bool knownPage(int64_t pageId) const;

    Options options_;
    EventHandler onEvent_;
    int socket_ = -1;                 // guarded by sendMutex_
    std::atomic<pid_t> pid_{-1};
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    bool incompatible_ = false;       // reader thread only
    std::string brokenReason_;        // reader thread only
    std::thread reader_;
    mutable std::mutex mutex_;        // pages_, toolkitVersion_
    std::map<int64_t, Page> pages_;
    std::string toolkitVersion_;
    mutable std::mutex sendMutex_;
};

} // namespace tarnwick::web

namespace tarnwick::web {

// The frame's pixels as straight-alpha RGBA rows (for PNG files and checks).
std::vector<uint8_t> straightRgba(const BrowserFrame& frame);

} // namespace tarnwick::web
