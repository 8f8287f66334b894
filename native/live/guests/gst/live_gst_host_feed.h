#pragma once

#include <gst/gst.h>
#include <gst/sdp/sdp.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tarnwicklive {

// The host's tracks to one guest: an appsrc per kind, encoded for this guest alone
// (vp8enc / opusenc) and payloaded with the payload type the guest offered, so the
// guest's key-frame requests and bandwidth stay its own. The tracks are made before the
// offer is applied: webrtcbin only answers "sendrecv" for a transceiver that already
// sends a codec of the offer. The sources never block and drop when full, because the
// pushes run under the controller's and the desk's locks.
class LiveGstHostFeed {
public:
    LiveGstHostFeed() = default;
    ~LiveGstHostFeed();
    LiveGstHostFeed(const LiveGstHostFeed&) = delete;
    LiveGstHostFeed& operator=(const LiveGstHostFeed&) = delete;

    // Adds the kinds the offer carries (VP8 video, Opus audio) that are not there yet.
    // Runs on a thread of ours, never a streaming thread. False when a branch failed.
    bool addTracks(GstElement* pipeline, GstElement* webrtc, const GstSDPMessage* offer, bool video, bool audio);

    // Each takes over one reference to the buffer. False when the source refused it (a
    // full source drops the buffer and still says yes; so does a feed without that track).
    bool pushPicture(GstBuffer* i420, int32_t width, int32_t height);
    bool pushSound(GstBuffer* s16Stereo48k);
    bool hasVideo();
    bool hasAudio();
    // Media waits until the answer is our local description: a buffer that reached the
    // encoder before fixes the track's caps, and the answer then leaves the guest's audio
    // receive-only, so the guest hears nothing for the whole call.
    void markAnswered() { answered_.store(true); }
    bool answered() const { return answered_.load(); }

    // The payload type the offer gives an encoding in its first media of that kind, or -1.
    static int32_t offeredPayloadType(const GstSDPMessage* offer, const char* media, const char* encoding);

private:
    GstElement* addBranch(GstElement* pipeline, GstElement* webrtc, bool video, int32_t payloadType);

    std::mutex lock_; // the two sources and the picture size
    GstElement* video_ = nullptr;
    GstElement* audio_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    std::atomic<bool> answered_{false};
};

} // namespace tarnwicklive
