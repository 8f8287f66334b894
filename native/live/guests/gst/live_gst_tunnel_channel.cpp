/*
 * Adapts a webrtcbin data channel to the tunnel's channel interface, reading state and fill level
 * live from the channel's properties.
 */
#include "live/guests/gst/live_gst_tunnel_channel.h"

namespace tarnwicklive {

// Takes its own reference, so the channel outlives the caller's; the destructor gives it back.
LiveGstTunnelChannel::LiveGstTunnelChannel(GstWebRTCDataChannel* channel)
    : channel_(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel)))
{
}

LiveGstTunnelChannel::~LiveGstTunnelChannel()
{
    gst_object_unref(channel_);
}

bool LiveGstTunnelChannel::isOpen() const
{
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel_, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

uint64_t LiveGstTunnelChannel::bufferedAmount() const
{
    guint64 amount = 0;
    g_object_get(channel_, "buffered-amount", &amount, nullptr);
    return amount;
}

void LiveGstTunnelChannel::sendBytes(const uint8_t* data, std::size_t size)
{
    // g_bytes_new copies the data, so the caller may reuse its buffer as soon as this returns.
    GBytes* bytes = g_bytes_new(data, size);
    gst_webrtc_data_channel_send_data(channel_, bytes);
    g_bytes_unref(bytes);
}

} // namespace tarnwicklive
