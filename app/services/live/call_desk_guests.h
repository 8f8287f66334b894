#pragma once
// The guests of the studio's video call as the audio desk sees them: how many are
// connected, every peer's slot and peer id, and the re-sending of each peer's desk
// settings. They come from the running call (`VideoCallService`) unless another source
// is plugged in with `install` (the desk's own tests do).

#include <QString>

#include <functional>
#include <map>
#include <vector>

class CallDeskGuests {
public:
    struct Peer {
        QString slot;
        QString peerId;
    };
    // A connected guest as the desk's audio rows show it.
    struct Guest {
        QString slot;
        QString name;
        QString label;
        double volume = 1.0;     // 0..2
        bool airMuted = false;   // the host keeps the guest off air
        bool listen = true;      // the host hears the guest
        bool micMuted = false;   // the guest muted itself
        QString state;           // "live" while on air
        QString shownName() const { return name.isEmpty() ? label : name; }
    };
    struct Backend {
        std::function<int()> connectedGuests;
        // The call's guests followed by its local-network slots.
        std::function<std::vector<Peer>()> allPeers;
        // Sends every peer's gain, mute and listen state again.
        std::function<void()> reapplyDeskAudio;
        // The connected guests in the call's order.
        std::function<std::vector<Guest>()> guests{};
        std::function<void(const QString& slot, bool muted)> setAirMuted{};
        std::function<void(const QString& slot, bool on)> setListen{};
        std::function<void(const QString& slot, double volume)> setVolume{};
    };

    // An empty backend puts the running call back.
    static void install(Backend backend);
    // Guests that are connected and were not removed.
    static int connectedGuests();
    static std::vector<Peer> allPeers();
    static void reapplyDeskAudio();
    static std::vector<Guest> guests();
    static void setAirMuted(const Guest& guest, bool muted);
    static void setListen(const Guest& guest, bool on);
    // Clamped to 0..2; the engine hears it as the source gain "guest:<slot>".
    static void setVolume(const Guest& guest, double volume);

    // Watchers of the call: called after every change the call reports (`notify`).
    static int watch(std::function<void()> changed);
    static void unwatch(int id);
    static void notify();

private:
    static Backend& backend();
    static std::map<int, std::function<void()>>& watchers();
};
