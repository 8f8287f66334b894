#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace tarnwicklive {

// Whether a guest's link still carries anything. webrtcbin keeps a peer "connected" when
// the guest vanishes without a goodbye (a crashed page, a pulled cable): its ICE agent
// never gives up on a path that went silent. A guest who sent pictures or sound sends
// them all the time (a muted microphone still sends silent frames), so a connected peer
// that delivered media and then nothing at all has lost its link: "disconnected" after
// a short silence, "failed" after a long one, "connected" again when media comes back.
// Guests that never sent media (text-only peers, tunnels) are not judged.
class LiveLinkWatch {
public:
    static constexpr int64_t kQuietMs = 600;
    static constexpr int64_t kDeadMs = 5000;

    // deadMs: the silence after which the link counts as failed (tests shorten it).
    explicit LiveLinkWatch(int64_t deadMs = kDeadMs) : deadMs_(deadMs) {}

    // webrtcbin's own state of the peer; any but "connected" stands the watch down, and
    // "connected" counts as something received.
    void onState(const std::string& state, int64_t nowMs);
    // A picture, a sound block or a control text arrived.
    void onMedia(int64_t nowMs, bool picturesOrSound);
    // The state to report at nowMs, or empty when nothing changed. silentMs tells for how
    // long nothing arrived.
    std::string check(int64_t nowMs, int64_t& silentMs);

private:
    enum class Level { Live, Quiet, Dead };
    std::mutex lock_;
    bool connected_ = false;
    bool hadMedia_ = false;
    int64_t lastMs_ = 0;
    Level level_ = Level::Live;
    int64_t deadMs_;
};

} // namespace tarnwicklive
