#include "app/services/live/call_desk_guests.h"

#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "app/utils/logged_task.h"
#include "app/utils/tolerant_clamp.h"

#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

CallDeskGuests::Guest deskGuestOf(const VcGuest& g)
{
    CallDeskGuests::Guest row;
    row.slot = g.slot;
    row.name = g.name;
    row.label = g.label;
    row.volume = g.volume;
    row.airMuted = g.airMuted;
    row.listen = g.listen;
    row.micMuted = g.muted;
    row.state = g.state;
    return row;
}

// The desk's view of the running call.
CallDeskGuests::Backend runningCallBackend()
{
    CallDeskGuests::Backend b;
    b.connectedGuests = [] { return int(VideoCallService::instance().connectedGuests().size()); };
    b.allPeers = [] {
        std::vector<CallDeskGuests::Peer> peers;
        for (const VcGuest& g : VideoCallService::instance().allPeers())
            peers.push_back({g.slot, g.peerId.value_or(QString())});
        return peers;
    };
    b.reapplyDeskAudio = [] { runLogged(VideoCallService::instance().reapplyDeskAudio(), "[VideoCall] desk audio"); };
    b.guests = [] {
        std::vector<CallDeskGuests::Guest> rows;
        for (const VcGuest& g : VideoCallService::instance().connectedGuests())
            rows.push_back(deskGuestOf(g));
        return rows;
    };
    b.setAirMuted = [](const QString& slot, bool muted) {
        VideoCallService& call = VideoCallService::instance();
        if (VcGuest* g = call.guestBySlot(slot)) {
            g->airMuted = muted;
            runLogged(LiveStreamService::vcSetPeerMuted(slot, muted), "[VideoCall] air mute");
            emit call.changed();
        }
    };
    b.setListen = [](const QString& slot, bool on) { runLogged(VideoCallService::instance().setListen(slot, on), "[VideoCall] listen"); };
    b.setVolume = [](const QString& slot, double volume) {
        if (VcGuest* g = VideoCallService::instance().guestBySlot(slot))
            g->volume = volume;
    };
    return b;
}

bool deskBackendIsEmpty(const CallDeskGuests::Backend& b)
{
    return !b.connectedGuests && !b.allPeers && !b.reapplyDeskAudio && !b.guests && !b.setAirMuted && !b.setListen
        && !b.setVolume;
}

} // namespace

CallDeskGuests::Backend& CallDeskGuests::backend()
{
    static Backend installed = runningCallBackend();
    return installed;
}

void CallDeskGuests::install(Backend b)
{
    backend() = deskBackendIsEmpty(b) ? runningCallBackend() : std::move(b);
}

int CallDeskGuests::connectedGuests()
{
    return backend().connectedGuests ? backend().connectedGuests() : 0;
}

std::vector<CallDeskGuests::Peer> CallDeskGuests::allPeers()
{
    return backend().allPeers ? backend().allPeers() : std::vector<Peer>{};
}

void CallDeskGuests::reapplyDeskAudio()
{
    if (backend().reapplyDeskAudio)
        backend().reapplyDeskAudio();
}

std::vector<CallDeskGuests::Guest> CallDeskGuests::guests()
{
    return backend().guests ? backend().guests() : std::vector<Guest>{};
}

void CallDeskGuests::setAirMuted(const Guest& guest, bool muted)
{
    if (backend().setAirMuted)
        backend().setAirMuted(guest.slot, muted);
    notify();
}

void CallDeskGuests::setListen(const Guest& guest, bool on)
{
    if (backend().setListen)
        backend().setListen(guest.slot, on);
    notify();
}

void CallDeskGuests::setVolume(const Guest& guest, double volume)
{
    const double safe = std::isfinite(volume) ? tolerantClamp(volume, 0.0, 2.0) : 1.0;
    if (backend().setVolume)
        backend().setVolume(guest.slot, safe);
    auto sending = LiveStreamService::setSourceGain(QStringLiteral("guest:") + guest.slot, safe);
    Q_UNUSED(sending);
}

std::map<int, std::function<void()>>& CallDeskGuests::watchers()
{
    static std::map<int, std::function<void()>> all;
    return all;
}

int CallDeskGuests::watch(std::function<void()> changed)
{
    static int next = 0;
    static const bool following = [] {
        QObject::connect(&VideoCallService::instance(), &VideoCallService::changed, [] { notify(); });
        return true;
    }();
    Q_UNUSED(following);
    watchers()[++next] = std::move(changed);
    return next;
}

void CallDeskGuests::unwatch(int id)
{
    watchers().erase(id);
}

void CallDeskGuests::notify()
{
    // A watcher may remove itself (or others) while it runs.
    const auto copy = watchers();
    for (const auto& [id, changed] : copy)
        if (watchers().count(id) && changed)
            changed();
}
