#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "live/guests/live_tunnel_channel.h"

namespace tarnwicklive {

// Joins the byte streams a guest multiplexes over its "tun" data channel to TCP
// connections on 127.0.0.1 at one port. Messages both ways are a type byte, a
// little-endian stream id and a payload: 1 open, 2 data, 3 end, 4 acknowledgement,
// 5 close, 6 refused. Each connected stream has a writer thread (connects, writes what the
// guest sent, acknowledges, half-closes) and a reader thread (sends what the server
// answers, at most 4 MiB unacknowledged). What the guest queues towards a slow server is
// capped per stream and per pump: past it the stream is aborted.
class LiveTunnelPump {
public:
    static constexpr std::size_t kMaxStreams = 48;
    static constexpr uint64_t kMaxInFlight = 4u << 20;
    static constexpr uint64_t kMaxChannelBuffered = 4u << 20;
    static constexpr std::size_t kMaxQueuedPerStream = 4u << 20;
    static constexpr std::size_t kMaxQueuedPerPump = 16u << 20;
    // Header plus payload stays within the 65536 bytes a data channel message may hold.
    static constexpr std::size_t kMaxRead = 65531;

    LiveTunnelPump(std::shared_ptr<LiveTunnelChannel> channel, int32_t port,
                   std::chrono::milliseconds closeWait = std::chrono::seconds(2));
    // Closes every stream and waits for their threads, at most closeWait.
    ~LiveTunnelPump();
    LiveTunnelPump(const LiveTunnelPump&) = delete;
    LiveTunnelPump& operator=(const LiveTunnelPump&) = delete;

    // One raw-bytes message from the guest; takes short locks and starts threads only.
    void onMessage(const uint8_t* data, std::size_t size);

    // Bytes the guest sent that wait for the local server (tests and the bench).
    std::size_t queuedBytes() const;
    // Stream threads still running.
    int32_t runningThreads() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    const std::chrono::milliseconds closeWait_;
};

} // namespace tarnwicklive
