#pragma once
// The guests of the studio's video call as the audio desk sees them: how many are
// connected, every peer's slot and peer id, and the re-sending of each peer's desk
// settings. The call itself plugs its answers in through `install`; until a call is
// installed there are no guests and nothing to re-send.

#include <QString>

#include <functional>
#include <vector>

class VideoCallService {
public:
    struct Peer {
        QString slot;
        QString peerId;
    };
    struct Backend {
        std::function<int()> connectedGuests;
        // The call's guests followed by its local-network slots.
        std::function<std::vector<Peer>()> allPeers;
        // Sends every peer's gain, mute and listen state again.
        std::function<void()> reapplyDeskAudio;
    };

    static void install(Backend backend);
    // Guests that are connected and were not removed.
    static int connectedGuests();
    static std::vector<Peer> allPeers();
    static void reapplyDeskAudio();

private:
    static Backend& backend();
};
