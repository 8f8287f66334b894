#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/audio/live_task_queue.h"
#include "live/guests/live_sync.h"
#include "live/guests/live_webrtc_transport.h"

namespace tarnwicklive {

class LiveGuestSourceWin;

// The call controller of one live engine: the guests and their media shares by box, the
// call transport made on first need, the guest events the application polls, the host
// feed to the guests and lip sync. Work that may take long runs on the "call" queue.
// Lock order: the start lock before the state lock, the state lock before the transport's.
// ICE lists may hold relay credentials and never reach a log line.
class LiveVideoCall {
public:
    using Clock = std::function<int64_t()>;

    LiveVideoCall();
    ~LiveVideoCall();
    LiveVideoCall(const LiveVideoCall&) = delete;
    LiveVideoCall& operator=(const LiveVideoCall&) = delete;

    // Tests and builds without a media engine choose how transports are made; the clock
    // is that of host pictures, shares and lip sync. Both before the first guest.
    void setTransportFactory(LiveTransportFactory factory);
    void setClock(Clock clock);

    void init(const std::string& iceListJson);
    void release();
    bool armed() const;

    std::shared_ptr<LiveGuestSourceWin> addGuest(const std::string& guestId, const std::string& boxId);
    void removeGuest(const std::string& guestId);
    void addTunnel(const std::string& guestId, int32_t port);
    void addPublicTunnel(const std::string& guestId, int32_t port, const std::string& iceListJson);
    void setPeerIce(const std::string& guestId, const std::string& iceListJson);

    // On the caller's thread (may block while the transport answers).
    std::string handleOffer(const std::string& guestId, const std::string& sdp);
    // The same on the "call" queue; done gets the answer there (empty when none).
    void handleOfferOnQueue(const std::string& guestId, const std::string& sdp,
                            std::function<void(std::string)> done);
    void handleOfferAsync(const std::string& guestId, const std::string& sdp);
    bool takeAnswer(const std::string& guestId, std::string& answer);
    void handleAnswer(const std::string& guestId, const std::string& sdp);
    void addCandidate(const std::string& guestId, const std::string& candidate, const std::string& sdpMid,
                      int32_t sdpMLineIndex);
    bool sendCtrl(const std::string& guestId, const std::string& text);
    void setMuted(const std::string& guestId, bool muted);
    void setHostCam(bool on);
    void setTalkback(bool on);
    void setMicToGuests(bool on);
    bool audioAlive() const;
    std::string takeEvents();

    // Compose threads and the desk.
    std::vector<std::shared_ptr<LiveGuestSourceWin>> guestShares() const;
    std::shared_ptr<LiveGuestSourceWin> findGuest(const std::string& key) const;
    void requestStats();
    bool wantsHostPicture() const;
    void sendHostPicture(const uint8_t* rgba, int32_t width, int32_t height);
    void sendHostAudio(const float* samples, int32_t frames);

    // What the transport reports (its threads).
    void onPeerState(const std::string& guestId, const std::string& state);
    void onVideoSize(const std::string& guestId, int32_t width, int32_t height);
    void onCandidate(const std::string& guestId, const std::string& candidate, const std::string& sdpMid,
                     int32_t sdpMLineIndex);
    void onCtrl(const std::string& guestId, const std::string& text);

    // Runs once every task posted so far has run (tests).
    void waitIdle() { queue_.waitIdle(); }

private:
    std::shared_ptr<ILiveWebrtcTransport> ensureTransport();
    std::shared_ptr<ILiveWebrtcTransport> currentTransport() const;
    std::shared_ptr<LiveGuestSourceWin> shareOf(const std::string& guestId) const;
    LiveTransportCallbacks makeCallbacks();
    void pushEvent(const std::string& guestId, const std::string& type, const std::string& data);
    void post(std::function<void()> task);

    mutable std::mutex stateLock_;
    std::mutex startLock_;
    bool armed_ = false;
    std::string iceList_;
    std::shared_ptr<ILiveWebrtcTransport> transport_;
    std::map<std::string, std::shared_ptr<LiveGuestSourceWin>> guests_;
    std::vector<std::string> events_;
    bool hostPicture_ = false;
    bool talkback_ = false;
    bool micToGuests_ = true;
    int64_t hostPictureMs_ = 0;
    LiveTransportFactory factory_;
    Clock clock_;
    std::unique_ptr<LiveSync> sync_;
    std::mutex answersLock_;
    std::map<std::string, std::string> answers_;
    LiveTaskQueue queue_{"call"};
};

} // namespace tarnwicklive
