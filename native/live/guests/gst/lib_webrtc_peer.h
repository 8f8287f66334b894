#pragma once

#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_link_watch.h"
#include "live/guests/gst/live_stats_record.h"

namespace tarnwicklive {

class LiveGstHostFeed;
class LiveTunnelPump;

// One guest's webrtcbin in a pipeline of its own. The answer chain runs from promise to
// promise on GStreamer's threads; only answerTo waits. Incoming video is decoded to RGBA
// and sound to 48 kHz stereo for the callbacks, the first track of each kind only (told
// apart by SSRC). A "tun" channel of a tunnel peer goes to a tunnel pump; any other
// channel is the control channel. The host's tracks are added per offer (LiveGstHostFeed).
class LibWebrtcTransport::Peer {
public:
    struct Setup {
        std::string guest;
        int32_t tunnelPort = 0;
        std::vector<LiveIceServer> ice;
        bool loopbackOnly = false;
        bool stallAnswers = false;
        bool hostVideo = false, hostAudio = false; // the host tracks this peer may carry
        LiveTransportCallbacks callbacks;
        std::shared_ptr<LiveTaskQueue> reaper;
        int64_t linkDeadMs = LiveLinkWatch::kDeadMs;
    };

    // A sender's moment (NTP ms) and when we handed it on (our monotonic ms).
    struct Handed {
        double senderMs = 0;
        int64_t atMs = 0;
    };

    explicit Peer(Setup setup);
    ~Peer(); // closes: never on a streaming thread
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool open();
    // Stops the pipeline and the tunnel pump even while others still hold the peer (a
    // statistics reply, a host-feed push): nothing reaches the callbacks after it returns.
    void close();
    // The answer, or empty after a failure or the wait (the caller then drops the peer).
    std::string answerTo(const std::string& offer, std::chrono::milliseconds wait, bool& timedOut);
    bool setRemoteAnswer(const std::string& sdp);
    bool addCandidate(const std::string& candidate, int32_t sdpMLineIndex);
    bool sendText(const std::string& text);
    // The transport's watch thread: reports a link that went silent (LiveLinkWatch).
    void watchLink(int64_t nowMs);
    bool isTunnel() const { return setup_.tunnelPort > 0; }
    const std::string& guest() const { return setup_.guest; }
    std::atomic<bool> muted{false};

    // The report of one "get-stats" reply, with the frame counts of our own sinks.
    std::vector<StatsRecord> statsOf(const GstStructure* reply);
    GstElement* webrtc() const { return webrtc_; }
    // Outlives the peer where a push still holds it: it only references the sources.
    const std::shared_ptr<LiveGstHostFeed>& hostFeed() const { return feed_; }

private:
    struct Answer;
    static void onRemoteSet(GstPromise* promise, gpointer self);
    static void onAnswerCreated(GstPromise* promise, gpointer self);
    static void onLocalSet(GstPromise* promise, gpointer self);
    static void onIceCandidate(GstElement*, guint index, gchar* candidate, gpointer self);
    static void onConnectionState(GObject*, GParamSpec*, gpointer self);
    static void onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer self);
    static void onControlText(GstWebRTCDataChannel*, gchar* text, gpointer self);
    static void onTunnelBytes(GstWebRTCDataChannel*, GBytes* bytes, gpointer self);
    static void onIncomingPad(GstElement*, GstPad* pad, gpointer self);
    static void onDecodedPad(GstElement*, GstPad* pad, gpointer self);
    static GstFlowReturn onVideoSample(GstElement* sink, gpointer self);
    static GstFlowReturn onAudioSample(GstElement* sink, gpointer self);

    void finishAnswer(std::string answer);
    void handOn(Handed& stream, double senderMs);
    Handed handed(const Handed& stream);
    std::string midOf(guint index);

    Setup setup_;
    GstElement* pipeline_ = nullptr;
    GstElement* webrtc_ = nullptr;
    std::mutex lock_; // answer state, channels, mids, sink counts
    std::condition_variable answered_;
    bool answerDone_ = false;
    std::string answer_;
    std::string localAnswer_; // rewritten, until it is our local description
    uint64_t answerGeneration_ = 0;
    std::vector<std::string> mids_;
    GstWebRTCDataChannel* control_ = nullptr;
    std::shared_ptr<LiveGstHostFeed> feed_;
    std::mutex tunnelLock_;
    std::unique_ptr<LiveTunnelPump> pump_;
    std::atomic<bool> closing_{false};
    std::mutex closeLock_;
    bool closed_ = false;
    std::atomic<bool> videoLinked_{false};
    std::atomic<bool> audioLinked_{false};
    uint32_t videoSsrc_ = 0, audioSsrc_ = 0;
    std::atomic<int32_t> width_{0}, height_{0};
    std::atomic<uint64_t> framesDecoded_{0};
    std::atomic<bool> voiceHeard_{false};
    // The sender's time (NTP, ms) of the last picture and sound handed on, and when they
    // were handed on (our monotonic ms): the two streams' playout estimates for lip sync;
    // 0 until the guest's sender reports mapped them.
    std::mutex handedLock_;
    Handed videoHanded_, audioHanded_;
    std::vector<float> sound_;
    LiveLinkWatch link_;
};

} // namespace tarnwicklive
