#pragma once

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include "live/guests/live_tunnel_channel.h"

namespace tarnwicklive {

// A webrtcbin data channel as the tunnel pump's channel: raw-bytes messages out.
class LiveGstTunnelChannel final : public LiveTunnelChannel {
public:
    explicit LiveGstTunnelChannel(GstWebRTCDataChannel* channel);
    ~LiveGstTunnelChannel() override;
    bool isOpen() const override;
    uint64_t bufferedAmount() const override;
    void sendBytes(const uint8_t* data, std::size_t size) override;

private:
    GstWebRTCDataChannel* channel_;
};

} // namespace tarnwicklive
