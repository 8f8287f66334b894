#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/audio/live_task_queue.h"

namespace tarnwicklive {

class LiveGuestSourceWin;

// The call controller of one engine. This build has no media transport: guests and their
// sources, tunnels and events are kept, but no picture or sound travels, offers get no
// answer and control texts are not sent. ICE lists may hold relay credentials and are
// never written to a log.
class LiveVideoCall {
public:
    LiveVideoCall();
    ~LiveVideoCall();
    LiveVideoCall(const LiveVideoCall&) = delete;
    LiveVideoCall& operator=(const LiveVideoCall&) = delete;

    void init(const std::string& iceListJson);
    void release();
    bool armed() const;

    std::shared_ptr<LiveGuestSourceWin> addGuest(const std::string& guestId, const std::string& invite);
    void removeGuest(const std::string& guestId);
    std::shared_ptr<LiveGuestSourceWin> findGuest(const std::string& guestId) const;
    std::vector<std::shared_ptr<LiveGuestSourceWin>> guestShares() const;

    // Data tunnels reach 127.0.0.1 only; a port outside 1..65535 or an empty guest id
    // registers nothing. False when nothing was registered.
    bool addTunnel(const std::string& guestId, int32_t port);
    bool addPublicTunnel(const std::string& guestId, int32_t port, const std::string& iceListJson);
    // Local port of a guest's tunnel, 0 when none.
    int32_t tunnelPort(const std::string& guestId) const;
    void setPeerIce(const std::string& guestId, const std::string& iceListJson);

    void handleOfferAsync(const std::string& guestId, const std::string& sdp);
    bool takeAnswer(const std::string& guestId, std::string& out);
    std::string handleOffer(const std::string& guestId, const std::string& sdp);
    void handleAnswer(const std::string& guestId, const std::string& sdp);
    void addCandidate(const std::string& guestId, const std::string& candidate, const std::string& sdpMid,
                      int32_t sdpMLineIndex);
    bool sendCtrl(const std::string& guestId, const std::string& json);
    void setMuted(const std::string& guestId, bool muted);
    void setHostCam(bool on);
    void setTalkback(bool on);
    void setMicToGuests(bool on);

    bool audioAlive() const;
    std::string takeEvents();
    void startHostFeed();
    bool wantsHostPicture() const;
    void sendHostPicture(const uint8_t* rgba, int32_t width, int32_t height);
    void sendHostAudio(const float* samples, int32_t frames);

private:
    struct Guest {
        std::shared_ptr<LiveGuestSourceWin> source;
        std::string invite;
        std::string iceList;
        bool muted = false;
    };
    struct Tunnel {
        int32_t port = 0;
        bool publicMode = false;
        std::string iceList;
    };

    mutable std::mutex mutex_;
    std::string iceList_;
    bool armed_ = false;
    bool hostCam_ = false;
    std::map<std::string, Guest> guests_;
    std::map<std::string, Tunnel> tunnels_;
    std::vector<std::string> events_;
    LiveTaskQueue worker_{"call"};
};

} // namespace tarnwicklive
