#pragma once
// What a guest's call page does between the guest's peer connection and the video
// call server: the offer and the candidates go to the host on the push socket, the
// host's answer, candidates and control texts come back; a "reoffer" asks the guest
// for a fresh peer connection. The loopback guest plays the browser's side. Not
// thread-safe: pump it from one thread.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_video_call_server.h"
#include "support/loopback_guest.h"

namespace testsupport {

class GuestPage {
public:
    // The guest's messages reach the host on the push socket, as the server relays them.
    // The guest sends the videotestsrc pattern `picture` and a test tone.
    GuestPage(FakeVideoCallServer& server, std::string peer, const std::string& picture = "ball")
        : guest(true, "ctrl", false, 0, {}, picture), server_(server), peer_(std::move(peer))
    {
        server_.setPresent({peer_});
    }
    // Moves whatever is ready one step on; returns nothing, call it while waiting.
    void pump()
    {
        if (!offered_) {
            const std::string offer = guest.takeOffer();
            if (!offer.empty()) {
                server_.guestSignal(peer_, "offer", nlohmann::json{{"type", "offer"}, {"sdp", offer}}, true);
                offered_ = true;
            }
        }
        for (const auto& [index, candidate] : guest.takeCandidates())
            server_.guestSignal(peer_, "candidate", nlohmann::json{{"candidate", candidate}, {"sdpMLineIndex", index}}, true);
        const auto sent = server_.sentTo(peer_);
        for (; seen_ < sent.size(); ++seen_) {
            const auto& s = sent[seen_];
            if (s.type == "answer")
                guest.applyAnswer(s.data.value("sdp", ""));
            else if (s.type == "candidate" && s.data.contains("candidate"))
                guest.addCandidate(s.data.value("sdpMLineIndex", 0), s.data.value("candidate", ""));
            else if (s.type == "ctrl" && s.data.value("t", "") == "reoffer") {
                guest.restart();
                offered_ = false;
                ++reoffers;
            } else if (s.type == "ctrl")
                relayed_.push_back(s.data.dump());
        }
    }
    // The page's own fresh peer connection on the same peer, as after a short drop: its
    // new offer goes out on the next pump.
    void renew()
    {
        guest.restart();
        offered_ = false;
    }
    // A control text that reached the guest, on its data channel or relayed by the server.
    bool heard(const std::string& piece)
    {
        std::vector<std::string> texts = guest.receivedTexts();
        texts.insert(texts.end(), relayed_.begin(), relayed_.end());
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(piece) != std::string::npos; });
    }
    bool heardOnChannel(const std::string& piece)
    {
        const std::vector<std::string> texts = guest.receivedTexts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(piece) != std::string::npos; });
    }

    LoopbackGuest guest;
    int reoffers = 0;

private:
    FakeVideoCallServer& server_;
    std::string peer_;
    bool offered_ = false;
    std::size_t seen_ = 0;
    std::vector<std::string> relayed_;
};

} // namespace testsupport
