#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarnwicklive {

// The timing part of one statistics report of a guest's incoming sound and picture, for
// lip sync. Members the report lacks keep these values.
struct LiveAvSample {
    int64_t timestamp = 0; // µs: the video stream's, else the audio stream's
    double audioPlayout = -1;
    double videoPlayout = -1;
    double audioBufferDelay = -1; // s, running total
    uint64_t audioBufferCount = 0;
    double videoBufferDelay = -1;
    uint64_t videoBufferCount = 0;
    double videoDecodeTime = -1; // s, running total
    uint64_t framesDecoded = 0;
};

// What the transport reports about the guests, on its own threads. Every member may be
// empty; the transport calls only the ones that are set. Buffers are valid during the call.
struct LiveTransportCallbacks {
    std::function<void(const std::string& guest, const uint8_t* rgba, int32_t width, int32_t height)> onPicture;
    std::function<void(const std::string& guest, const float* samples, int32_t frames, int32_t rate, int32_t channels)>
        onSound;
    std::function<void(const std::string& guest, const std::string& state)> onState;
    std::function<void(const std::string& guest, const std::string& message)> onControl;
    std::function<void(const std::string& guest, const std::string& candidate, const std::string& sdpMid,
                       int32_t sdpMLineIndex)>
        onCandidate;
    std::function<void(const std::string& guest, int32_t width, int32_t height)> onVideoSize;
    std::function<void(const std::string& guest, const LiveAvSample& sample)> onAvSample;
};

// The media engine under the call controller. Every operation may be called from any
// thread; callbacks are never called while the transport holds a lock its operations take,
// because the controller's callbacks take the controller's lock, which the controller may
// hold while it calls setTalkback, setHostPicture, setMicToGuests and the host feed.
class ILiveWebrtcTransport {
public:
    virtual ~ILiveWebrtcTransport() = default;
    // Once per object; the transport keeps its own copy of the callbacks.
    virtual bool start(const std::string& iceListJson, const LiveTransportCallbacks& callbacks) = 0;
    // Closes every peer; no callback comes after it returns.
    virtual void stop() = 0;
    virtual void setIceServers(const std::string& iceListJson) = 0;
    virtual void addPeer(const std::string& guest) = 0;
    virtual void closePeer(const std::string& guest) = 0;
    virtual void addTunnel(const std::string& guest, int32_t port) = 0;
    virtual void addPublicTunnel(const std::string& guest, int32_t port, const std::string& iceListJson) = 0;
    virtual void setPeerIce(const std::string& guest, const std::string& iceListJson) = 0;
    // May block up to 6 s; empty on any failure.
    virtual std::string handleOffer(const std::string& guest, const std::string& sdp) = 0;
    virtual bool handleAnswer(const std::string& guest, const std::string& sdp) = 0;
    virtual bool addCandidate(const std::string& guest, const std::string& candidate, const std::string& sdpMid,
                              int32_t sdpMLineIndex) = 0;
    virtual bool sendCtrl(const std::string& guest, const std::string& message) = 0;
    virtual void setTalkback(bool on) = 0;
    virtual void setHostPicture(bool on) = 0;
    virtual void setMicToGuests(bool on) = 0;
    virtual bool setMuted(const std::string& guest, bool muted) = 0;
    // Interleaved stereo float at 48 kHz; frames per channel.
    virtual void sendHostAudio(const float* samples, int32_t frames) = 0;
    // 4 bytes per pixel R, G, B, A, rows top first, no padding.
    virtual void sendHostPicture(const uint8_t* rgba, int32_t width, int32_t height) = 0;
    virtual void getStats() = 0;
};

using LiveTransportFactory = std::function<std::unique_ptr<ILiveWebrtcTransport>()>;

// A new transport over the media engine in its initial state (its start fails when the
// engine's call elements are missing).
std::unique_ptr<ILiveWebrtcTransport> createLiveWebrtcTransport();

} // namespace tarnwicklive
