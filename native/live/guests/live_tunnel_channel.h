#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwicklive {

// The guest's "tun" data channel as the tunnel pump sees it: raw-bytes messages out, how
// much it still buffers, whether it is open. The media engine implements it over its data
// channel; tests use an in-memory one.
class LiveTunnelChannel {
public:
    virtual ~LiveTunnelChannel() = default;
    virtual bool isOpen() const = 0;
    virtual uint64_t bufferedAmount() const = 0;
    virtual void sendBytes(const uint8_t* data, std::size_t size) = 0;
};

} // namespace tarnwicklive
