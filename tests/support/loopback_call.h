#pragma once
// An in-process loopback guest joining a live engine's call controller: the offer, the
// answer and the candidates carried both ways as the desk carries them, until the
// controller reports the guest connected. The controller must make loopback transports.

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "live/guests/live_video_call.h"
#include "support/loopback_guest.h"

namespace testsupport {

inline bool joinLoopbackCall(tarnwicklive::LiveVideoCall& call, LoopbackGuest& guest, const std::string& id,
                             std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    auto late = [&] { return std::chrono::steady_clock::now() > end; };
    while (guest.takeOffer().empty()) {
        if (late())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string answer = call.handleOffer(id, guest.takeOffer());
    if (answer.empty())
        return false;
    guest.applyAnswer(answer);
    while (!late()) {
        for (const auto& [index, c] : guest.takeCandidates())
            call.addCandidate(id, c, "", int(index));
        for (const nlohmann::json& e : nlohmann::json::parse(call.takeEvents())) {
            // Another guest's late candidates and states are not this guest's.
            if (e.value("guest", "") != id)
                continue;
            if (e["type"] == "candidate")
                guest.addCandidate(e["data"].value("sdpMLineIndex", 0u), e["data"].value("candidate", ""));
            if (e["type"] == "state" && e["data"].value("state", "") == "connected")
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace testsupport
