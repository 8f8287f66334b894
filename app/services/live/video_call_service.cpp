/*
 * Passes the audio desk's calls on to whichever video call has plugged itself in through
 * `install`. One process-wide Backend holds the call's functions, and one that is not set reads as
 * zero guests, an empty list or nothing to do. Mute and listen changes go to the backend first and
 * then run the callbacks registered with `watch`, so those see the new state.
 */
#include "app/services/live/video_call_service.h"

#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"

#include <qcoro/qcorotask.h>

#include <cmath>

VideoCallService::Backend& VideoCallService::backend()
{
    static Backend installed;
    return installed;
}

void VideoCallService::install(Backend b)
{
    backend() = std::move(b);
}

int VideoCallService::connectedGuests()
{
    return backend().connectedGuests ? backend().connectedGuests() : 0;
}

std::vector<VideoCallService::Peer> VideoCallService::allPeers()
{
    return backend().allPeers ? backend().allPeers() : std::vector<Peer>{};
}

void VideoCallService::reapplyDeskAudio()
{
    if (backend().reapplyDeskAudio)
        backend().reapplyDeskAudio();
}

std::vector<VideoCallService::Guest> VideoCallService::guests()
{
    return backend().guests ? backend().guests() : std::vector<Guest>{};
}

void VideoCallService::setAirMuted(const Guest& guest, bool muted)
{
    if (backend().setAirMuted)
        backend().setAirMuted(guest.slot, muted);
    notify();
}

void VideoCallService::setListen(const Guest& guest, bool on)
{
    if (backend().setListen)
        backend().setListen(guest.slot, on);
    notify();
}

void VideoCallService::setVolume(const Guest& guest, double volume)
{
    // NaN and infinity become 1.0 and other values are held to 0.0 to 2.0, so 3.5 is sent as 2.0.
    // The call and the stream's "guest:" source get the same number.
    const double safe = std::isfinite(volume) ? tolerantClamp(volume, 0.0, 2.0) : 1.0;
    if (backend().setVolume)
        backend().setVolume(guest.slot, safe);
    auto sending = LiveStreamService::setSourceGain(QStringLiteral("guest:") + guest.slot, safe);
    Q_UNUSED(sending);
}

std::map<int, std::function<void()>>& VideoCallService::watchers()
{
    static std::map<int, std::function<void()>> all;
    return all;
}

// Ids start at 1 and are not reused, so a stale id given to `unwatch` erases nothing.
int VideoCallService::watch(std::function<void()> changed)
{
    static int next = 0;
    watchers()[++next] = std::move(changed);
    return next;
}

void VideoCallService::unwatch(int id)
{
    watchers().erase(id);
}

void VideoCallService::notify()
{
    // A watcher may remove itself (or others) while it runs.
    const auto copy = watchers();
    // The copy keeps the running function alive and the loop valid; the lookup in the live map
    // skips a watcher removed earlier in the same round.
    for (const auto& [id, changed] : copy)
        if (watchers().count(id) && changed)
            changed();
}
