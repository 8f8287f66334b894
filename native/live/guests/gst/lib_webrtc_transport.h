#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/audio/live_task_queue.h"
#include "live/guests/gst/live_call_stats.h"
#include "live/guests/gst/live_host_sound_chunker.h"
#include "live/guests/gst/live_ice_servers.h"
#include "live/guests/gst/live_link_watch.h"
#include "live/guests/live_webrtc_transport.h"

typedef struct _GstBuffer GstBuffer;

namespace tarnwicklive {

class LiveGstHostFeed;

// The call transport over GStreamer's webrtcbin: one pipeline per guest peer, answers to
// the guests' offers, candidates, the control and "tun" data channels, the guests'
// pictures and sound into the callbacks, and statistics. Every GStreamer result is checked
// and a failure fails only its operation ("[LiveRTC] FAULT inside …"). No peer is made,
// linked or stopped while the transport's lock is held or on a streaming thread.
class LibWebrtcTransport final : public ILiveWebrtcTransport {
public:
    struct Options {
        // Used when an ICE list names no server; tests empty it so no call leaves the machine.
        std::string defaultStun = "stun:stun.l.google.com:19302";
        // Host candidates on 127.0.0.1 only, no TCP candidates (tests).
        bool loopbackOnly = false;
        std::chrono::milliseconds answerWait = std::chrono::seconds(6);
        // Holds the answer chain (tests of the time-out).
        bool stallAnswers = false;
        // How long a link that delivered media may stay silent before it counts as failed.
        std::chrono::milliseconds linkDeadAfterForTesting{LiveLinkWatch::kDeadMs};
    };

    class Peer;

    LibWebrtcTransport();
    explicit LibWebrtcTransport(Options options);
    ~LibWebrtcTransport() override;

    bool start(const std::string& iceListJson, const LiveTransportCallbacks& callbacks) override;
    void stop() override;
    void setIceServers(const std::string& iceListJson) override;
    void addPeer(const std::string& guest) override;
    void closePeer(const std::string& guest) override;
    void addTunnel(const std::string& guest, int32_t port) override;
    void addPublicTunnel(const std::string& guest, int32_t port, const std::string& iceListJson) override;
    void setPeerIce(const std::string& guest, const std::string& iceListJson) override;
    std::string handleOffer(const std::string& guest, const std::string& sdp) override;
    bool handleAnswer(const std::string& guest, const std::string& sdp) override;
    bool addCandidate(const std::string& guest, const std::string& candidate, const std::string& sdpMid,
                      int32_t sdpMLineIndex) override;
    bool sendCtrl(const std::string& guest, const std::string& message) override;
    void setTalkback(bool on) override;
    void setHostPicture(bool on) override;
    void setMicToGuests(bool on) override;
    bool setMuted(const std::string& guest, bool muted) override;
    void sendHostAudio(const float* samples, int32_t frames) override;
    void sendHostPicture(const uint8_t* rgba, int32_t width, int32_t height) override;
    void getStats() override;

    static void fault(const char* label);

    struct HostFeedCounts {
        uint64_t soundChunks = 0, pictures = 0, guardFailures = 0;
    };
    HostFeedCounts hostFeedCounts() const;

private:
    std::shared_ptr<Peer> findPeer(const std::string& guest);
    std::shared_ptr<Peer> makePeer(const std::string& guest);
    void destroyPeer(std::shared_ptr<Peer> peer);
    // The host feeds of the media peers, or none when the kind is off or nobody listens.
    void collectHostFeeds(bool video);
    void pushToHostFeeds(GstBuffer* buffer, bool video, int32_t width, int32_t height);
    // Every 100 ms: each peer's link, judged by what it still delivers (LiveLinkWatch).
    void watchLinks();
    void stopWatch();

    const Options options_;
    LiveTransportCallbacks callbacks_;
    std::mutex lock_;
    std::mutex makeLock_; // serialises peer creation without the transport's lock
    bool started_ = false;
    std::vector<LiveIceServer> ice_;
    std::map<std::string, std::shared_ptr<Peer>> peers_;
    std::map<std::string, int32_t> tunnelPorts_;
    std::map<std::string, std::string> publicIce_;
    std::map<std::string, std::string> peerIce_;
    bool talkback_ = false;
    bool micToGuests_ = true;
    bool hostPicture_ = false;
    bool hostVideo_ = false, hostAudio_ = false; // the encoders are installed
    // The controller calls the host feed one call at a time: these have no lock of their own.
    LiveHostSoundChunker chunker_;
    std::vector<uint8_t> picture_;
    std::vector<std::shared_ptr<LiveGstHostFeed>> feeds_;
    std::atomic<uint64_t> soundChunksSent_{0}, picturesSent_{0}, guardFailures_{0};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<LiveCallStats> stats_ = std::make_shared<LiveCallStats>();
    std::mutex watchLock_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;
    std::thread watch_;
    // Peers and tunnel pumps end here, never on a streaming thread.
    std::shared_ptr<LiveTaskQueue> reaper_ = std::make_shared<LiveTaskQueue>("call-reaper");
};

} // namespace tarnwicklive
