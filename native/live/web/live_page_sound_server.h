#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

// Page sound by process: the web engine hands no samples to its embedder, so each page
// host plays into a sink of its own on a private sound server of this process, and the
// sink's monitor is read back here. The server (pulseaudio) is started with the first
// page, listens only on a socket inside a 0700 folder of the user's private temporary
// folder, and is stopped by its pid after the last page.
class LivePageSoundServer {
public:
    // A block of page sound, 48 kHz: one float array per channel; pts is the monotonic
    // ms at which its first frame entered the page's sink.
    using PacketHandler = std::function<void(const float* const* data, int channels, int frames, int64_t pts)>;

    struct Route {
        int64_t id = 0;
        std::vector<std::string> environment; // for the page host: PULSE_SERVER, PULSE_SINK
    };

    static LivePageSoundServer& instance();
    ~LivePageSoundServer();

    // A sink for one page and a reader of its monitor; false (and why) when pages must
    // play silently.
    bool attach(PacketHandler onPacket, Route& route, std::string* why);
    // Ends the page's reader and sink; after the last page the server is stopped.
    // No packet is delivered once this returns.
    void detach(int64_t id);

    pid_t serverPid() const;

    struct State;

private:
    LivePageSoundServer();
    bool ensureServer(std::string* why);
    void stopServer();
    void detachLocked(int64_t id);

    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

} // namespace tarnwicklive
