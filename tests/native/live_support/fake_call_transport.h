#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/guests/live_webrtc_transport.h"

namespace livetest {

// What the fake call transports of one test share: the call log ("start", "addPeer g1",
// "closePeer g1", "stop" …, in call order across every transport made), the scripted
// replies, and the callbacks of the transport started last.
struct FakeCallScript {
    std::mutex lock;
    std::vector<std::string> calls;
    tarnwicklive::LiveTransportCallbacks callbacks;
    bool startResult = true;
    bool sendCtrlResult = true;
    // Runs inside start before it answers (a test holds a start there).
    std::function<void()> duringStart;
    // Runs inside handleOffer before it answers.
    std::function<void(const std::string& guest)> duringOffer;
    std::atomic<int> made{0};
    std::atomic<int> alive{0};
    std::atomic<int> hostPictures{0};
    std::atomic<int> hostAudioBlocks{0};

    void record(std::string call);
    std::vector<std::string> log();
    bool logged(const std::string& call);
    // Calls fn with the current callbacks on a thread of its own, as the library does,
    // and waits for it.
    void fire(const std::function<void(const tarnwicklive::LiveTransportCallbacks&)>& fn);
};

class FakeCallTransport final : public tarnwicklive::ILiveWebrtcTransport {
public:
    explicit FakeCallTransport(std::shared_ptr<FakeCallScript> script);
    ~FakeCallTransport() override;

    bool start(const std::string& iceListJson, const tarnwicklive::LiveTransportCallbacks& callbacks) override;
    void stop() override;
    void setIceServers(const std::string&) override;
    void addPeer(const std::string& guest) override;
    void closePeer(const std::string& guest) override;
    void addTunnel(const std::string& guest, int32_t port) override;
    void addPublicTunnel(const std::string& guest, int32_t port, const std::string&) override;
    void setPeerIce(const std::string& guest, const std::string&) override;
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

private:
    std::shared_ptr<FakeCallScript> script_;
    std::mutex lock_; // the transport's own lock, taken by every operation
};

// A factory that makes fake transports over the script.
tarnwicklive::LiveTransportFactory fakeCallTransports(std::shared_ptr<FakeCallScript> script);

} // namespace livetest
