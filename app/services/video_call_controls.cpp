// The host's controls over the guests and the call's settings.
#include "app/services/video_call_service.h"

#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>

#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/services/vc_error.h"
#include "app/utils/tolerant_clamp.h"

namespace {

// A revoke that never reached the server (or whose answer was not the server's) may have
// left the old link working: the operation stops there. The server's own refusal means
// the invite is not valid any more.
bool vcTransportFailure(const VcError& e)
{
    // VC-4 and the server's own codes give false, so callers carry on after those as if the old
    // invite were gone.
    return e.code == QLatin1String("VC-1") || e.code == QLatin1String("VC-2") || e.code == QLatin1String("VC-3")
        || e.code == QLatin1String("VC-5") || e.code == QLatin1String("VC-0");
}

const QString& vcLinkFailure()
{
    static const QString text = QStringLiteral("Could not make the link. Please try again. (VC-0)");
    return text;
}

} // namespace

// Sends one host command for the current room and lets failures reach the caller. The "peer"
// argument holds a peer id for most commands but an invite id for "revoke".
QCoro::Task<void> VideoCallService::_controlOrThrow(QString cmd, QString peer, std::optional<bool> value)
{
    Json args = _roomArgs();
    args["cmd"] = cmd.toStdString();
    args["peer"] = peer.toStdString();
    // Tests whether a value was given, not what it is, so an explicit false is still sent.
    if (value)
        args["value"] = *value;
    auto sending = _call(QStringLiteral("host_control"), args);
    co_await sending;
}

// For commands whose failure the host is not told about: every exception ends here. Use
// _controlOrThrow where the outcome decides the next step, as kick and the link methods do.
QCoro::Task<void> VideoCallService::_control(QString cmd, QString peer, std::optional<bool> value)
{
    try {
        auto sending = _controlOrThrow(std::move(cmd), std::move(peer), value);
        co_await sending;
    } catch (...) {
    }
}

// Changes nothing locally; the slot's state is left as it is until something else updates it.
QCoro::Task<void> VideoCallService::admit(QString slot)
{
    const VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    auto sending = _control(QStringLiteral("admit"), *g->peerId);
    co_await sending;
}

// Marks the slot "removed" once the request has ended, even if it failed, because _control hides
// the failure.
QCoro::Task<void> VideoCallService::reject(QString slot)
{
    const VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    // The service can be destroyed during a wait. This pointer then turns null, and it must be
    // checked before any member is touched again.
    QPointer<VideoCallService> self(this);
    auto sending = _control(QStringLiteral("reject"), *g->peerId);
    co_await sending;
    if (!self)
        co_return;
    if (VcGuest* again = guestBySlot(slot)) {
        again->state = QStringLiteral("removed");
        emit changed();
    }
}

// Returns the sentence to show the host, or nothing when there is none. The slot is emptied either
// way; a failure only decides whether the invite is kept.
QCoro::Task<std::optional<QString>> VideoCallService::kick(QString slot)
{
    const VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return std::nullopt;
    QPointer<VideoCallService> self(this);
    // Copied because g points into the guest list and may not be valid after a wait.
    const QString peer = *g->peerId;
    std::optional<QString> failure;
    // QCoro tasks start at once, so the engine begins dropping the guest while the server is still
    // being asked.
    auto removing = LiveStreamService::vcRemoveGuest(peer);
    try {
        auto kicking = _controlOrThrow(QStringLiteral("kick"), peer);
        co_await kicking;
    } catch (const VcError& e) {
        // Only recorded, not returned, so that the engine's removal is still awaited and the slot
        // still reset below.
        if (vcTransportFailure(e))
            failure = e.message;
    } catch (const std::exception&) {
        failure = vcLinkFailure();
    }
    co_await removing;
    if (!self)
        co_return failure;
    VcGuest* again = guestBySlot(slot);
    if (!again)
        co_return failure;
    _resetSlotGuest(*again);
    // The invite may still work on the server: keep its id so it can be revoked later.
    if (!failure) {
        // Reached on success or on the server's own refusal. After a "VC-1", for example, the id
        // stays and the next createLink revokes it before asking for a new invite.
        again->inviteId.clear();
        again->link.clear();
    }
    _saveSession();
    emit changed();
    co_return failure;
}

// Replaces the slot's link in a fixed order: revoke the old invite, drop the guest from the
// engine, reset the slot, then ask for a new invite. Returns nothing on success, and also when the
// service is destroyed on the way; otherwise the sentence for the host.
QCoro::Task<std::optional<QString>> VideoCallService::createLink(QString slot)
{
    if (!roomId)
        co_return QStringLiteral("The call has not started yet.");
    QPointer<VideoCallService> self(this);
    try {
        const VcGuest* g = guestBySlot(slot);
        if (!g)
            co_return vcLinkFailure();
        if (!g->inviteId.isEmpty()) {
            try {
                auto revoking = _controlOrThrow(QStringLiteral("revoke"), g->inviteId);
                co_await revoking;
            } catch (const VcError& e) {
                // Stopping here keeps the old id and link in the slot, so a retry can revoke them.
                // A refusal falls through to the new invite.
                if (vcTransportFailure(e))
                    co_return e.message;
            }
            if (!self)
                co_return std::nullopt;
            // Looked up again because the guest list may have changed during the wait.
            g = guestBySlot(slot);
            if (!g)
                co_return vcLinkFailure();
        }
        if (g->peerId) {
            auto removing = LiveStreamService::vcRemoveGuest(*g->peerId);
            co_await removing;
            if (!self)
                co_return std::nullopt;
        }
        // Searched for again, as the removal above may have waited.
        if (VcGuest* reset = guestBySlot(slot))
            _resetSlotGuest(*reset);
        Json args = _roomArgs();
        if (_appToken && !_appToken->isEmpty())
            args["t"] = _appToken->toStdString();
        args["label"] = guestBySlot(slot) ? guestBySlot(slot)->label.toStdString() : std::string();
        auto inviting = _call(QStringLiteral("host_invite"), args);
        const Json reply = co_await inviting;
        if (!self)
            co_return std::nullopt;
        VcGuest* again = guestBySlot(slot);
        if (!again)
            co_return vcLinkFailure();
        // A reply that is not an object makes value throw, and the outer handler turns that into
        // the general link failure.
        const Json invite = reply.value("invite", Json::object());
        auto textOf = [&](const char* key) {
            // Reads a missing or non-text field as empty instead of throwing.
            const auto it = invite.is_object() ? invite.find(key) : invite.end();
            return it != invite.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        again->inviteId = textOf("id");
        again->link = textOf("link");
        _saveSession();
        emit changed();
        co_return std::nullopt;
    } catch (const VcError& e) {
        co_return e.message;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[VideoCall] createLink failed: %s\n", e.what());
        co_return vcLinkFailure();
    }
}

// Takes the link away without making a new one. The slot is cleared only after the server has
// revoked or refused the invite, so a transport failure leaves both link and guest in place.
QCoro::Task<std::optional<QString>> VideoCallService::clearLink(QString slot)
{
    QPointer<VideoCallService> self(this);
    const VcGuest* g = guestBySlot(slot);
    if (!g)
        co_return std::nullopt;
    // With no room or no invite there is nothing to revoke, and the slot is cleared locally.
    if (!g->inviteId.isEmpty() && roomId) {
        try {
            auto revoking = _controlOrThrow(QStringLiteral("revoke"), g->inviteId);
            co_await revoking;
        } catch (const VcError& e) {
            // VcError must be caught before std::exception, its base, or refusals would be
            // reported as failures too.
            if (vcTransportFailure(e))
                co_return e.message;
        } catch (const std::exception&) {
            co_return vcLinkFailure();
        }
        if (!self)
            co_return std::nullopt;
        g = guestBySlot(slot);
        if (!g)
            co_return std::nullopt;
    }
    if (g->peerId) {
        auto removing = LiveStreamService::vcRemoveGuest(*g->peerId);
        co_await removing;
        if (!self)
            co_return std::nullopt;
    }
    if (VcGuest* again = guestBySlot(slot)) {
        _resetSlotGuest(*again);
        again->inviteId.clear();
        again->link.clear();
        _saveSession();
        emit changed();
    }
    co_return std::nullopt;
}

// Rebuilds the connection of a guest without touching its invite or peer id: the engine drops the
// peer first, then the guest is asked for a new offer.
QCoro::Task<void> VideoCallService::refreshGuest(QString slot)
{
    VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    QPointer<VideoCallService> self(this);
    const QString peer = *g->peerId;
    // Shown before any wait: with the camera on and the guest admitted, the card goes straight to
    // "Connecting video" at 70.
    g->iceState = QStringLiteral("connecting");
    g->dropPicture();
    emit changed();
    auto removing = LiveStreamService::vcRemoveGuest(peer);
    co_await removing;
    if (!self)
        co_return;
    auto asking = _signal(peer, QStringLiteral("ctrl"), Json{{"t", "reoffer"}});
    co_await asking;
}

// The flag is shown at once; the message goes on the data channel, else to the server.
QCoro::Task<void> VideoCallService::_sendToggle(QString slot, QString name, bool value)
{
    QPointer<VideoCallService> self(this);
    const VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    const QString peer = *g->peerId;
    // For instance {"t":"mutereq","v":true}; the server fallback sends the same name as its
    // command.
    const Json message{{"t", name.toStdString()}, {"v", value}};
    auto delivering = LiveStreamService::vcSendCtrl(peer, QString::fromStdString(message.dump()));
    const bool delivered = co_await delivering;
    // The server is told only when the data channel did not deliver, so one toggle does not go out
    // on both ways.
    if (delivered || !self)
        co_return;
    auto sending = _control(name, peer, value);
    co_await sending;
}

// Shared by the toggles that differ only in the field and the message name. The flag is not rolled
// back if sending fails.
QCoro::Task<void> VideoCallService::_setGuestFlag(QString slot, bool VcGuest::*flag, QString name, bool value)
{
    VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    g->*flag = value;
    emit changed();
    auto sending = _sendToggle(slot, name, value);
    co_await sending;
}

// A request to the guest, separate from the lock in setMicLock, which also mutes the peer in the
// engine.
QCoro::Task<void> VideoCallService::setMuted(QString slot, bool muted)
{
    auto sending = _setGuestFlag(slot, &VcGuest::muted, QStringLiteral("mutereq"), muted);
    co_await sending;
}

// Applies the lock in three places in turn: the engine, the guest, then the server's record.
QCoro::Task<void> VideoCallService::setMicLock(QString slot, bool locked)
{
    VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    QPointer<VideoCallService> self(this);
    // Copied before the signal and the waits, any of which could change the guest list.
    const QString peer = *g->peerId;
    g->micLocked = locked;
    emit changed();
    auto muting = LiveStreamService::vcSetMuted(peer, locked);
    co_await muting;
    if (!self)
        co_return;
    // The guest hears of it on its data channel at once. The server hears of it either way:
    // the room state reports the lock back from its record ("hostMuted") and the tile
    // follows that, so a lock sent only on the data channel would be undone by the next poll.
    const Json message{{"t", "mute"}, {"v", locked}};
    auto delivering = LiveStreamService::vcSendCtrl(peer, QString::fromStdString(message.dump()));
    co_await delivering;
    if (!self)
        co_return;
    auto recording = _control(QStringLiteral("mute"), peer, locked);
    co_await recording;
}

// Sets camOffAsked, not camOff, so the request alone does not change connectStage or isConnecting,
// which read camOff.
QCoro::Task<void> VideoCallService::setCameraOff(QString slot, bool off)
{
    auto sending = _setGuestFlag(slot, &VcGuest::camOffAsked, QStringLiteral("camoff"), off);
    co_await sending;
}

// Needs only the slot, not a connected guest, so a level can be set before anyone joins.
QCoro::Task<void> VideoCallService::setVolume(QString slot, double volume)
{
    VcGuest* g = guestBySlot(slot);
    if (!g)
        co_return;
    QPointer<VideoCallService> self(this);
    // NaN and infinity become the normal level 1.0, since NaN has no place in a range; finite
    // values are clamped between 0 and 2.
    const double safe = std::isfinite(volume) ? tolerantClamp(volume, 0.0, 2.0) : 1.0;
    g->volume = safe;
    auto gain = LiveStreamService::setSourceGain(QStringLiteral("guest:") + slot, safe);
    co_await gain;
    if (self)
        emit changed();
}

// Addresses the engine by slot and sends the guest no message, unlike setMuted and setMicLock.
QCoro::Task<void> VideoCallService::setAirMuted(QString slot, bool muted)
{
    VcGuest* g = guestBySlot(slot);
    if (!g)
        co_return;
    g->airMuted = muted;
    emit changed();
    auto sending = LiveStreamService::vcSetPeerMuted(slot, muted);
    co_await sending;
}

void VideoCallService::setDesignation(const QString& slot, const QString& designation)
{
    auto it = std::find_if(guests.begin(), guests.end(), [&](const VcGuest& g) { return g.slot == slot; });
    // An unchanged text returns early, so repeated calls do not emit the signal again.
    if (it == guests.end() || it->designation == designation)
        return;
    it->designation = designation;
    emit changed();
}

void VideoCallService::setGuestPhoto(const QString& slot, const std::optional<QString>& path)
{
    VcGuest* g = guestBySlot(slot);
    if (!g)
        return;
    // An empty path means the same as none, so a stored photo is never an empty text.
    if (!path || path->isEmpty())
        g->photo.reset();
    else
        g->photo = path;
    // Keeps the rule that photoAlways is on only while a photo is set; setGuestPhotoAlways refuses
    // slots without one for the same reason.
    if (!g->photo)
        g->photoAlways = false;
    _saveSession();
    emit changed();
}

void VideoCallService::setGuestPhotoAlways(const QString& slot, bool always)
{
    VcGuest* g = guestBySlot(slot);
    if (!g || !g->photo)
        return;
    g->photoAlways = always;
    _saveSession();
    emit changed();
}

// Nothing in this object is used after the wait, so no guard pointer is needed here or in
// setTalkback.
QCoro::Task<void> VideoCallService::setHostCam(bool on)
{
    hostCam = on;
    emit changed();
    auto sending = LiveStreamService::vcSetHostCam(on);
    co_await sending;
}

QCoro::Task<void> VideoCallService::setTalkback(bool on)
{
    talkback = on;
    emit changed();
    auto sending = LiveStreamService::vcSetTalkback(on);
    co_await sending;
}

// Sends a box of 0 by 0, used when fitting to the box is switched off; the resolution cap and
// codec still go along with it.
QCoro::Task<void> VideoCallService::_releaseGuestShape(QString slot)
{
    auto sending = _sendCtrl(slot, Json{{"t", "box"}, {"w", 0}, {"h", 0}, {"max", maxGuestRes}, {"codec", guestCodec.toStdString()}});
    co_await sending;
}

// Returns copies of the slot names, so callers can wait inside their loop while the guest list
// changes.
std::vector<QString> VideoCallService::_connectedSlots() const
{
    std::vector<QString> out;
    for (const VcGuest& g : guests)
        if (g.peerId)
            out.push_back(g.slot);
    return out;
}

// Ignores names other than "h264" and "vp8", and the codec already in use, so neither causes a
// save or a round of messages.
QCoro::Task<void> VideoCallService::setGuestCodec(QString codec)
{
    if ((codec != QLatin1String("h264") && codec != QLatin1String("vp8")) || codec == guestCodec)
        co_return;
    QPointer<VideoCallService> self(this);
    // Set before the save, so the new codec is in place when the guests are told.
    guestCodec = codec;
    auto saving = SettingsService::setGuestCodec(codec);
    co_await saving;
    if (!self)
        co_return;
    emit changed();
    auto telling = _pushCapToConnected();
    co_await telling;
}

QCoro::Task<void> VideoCallService::setMaxGuestRes(int maxRes)
{
    QPointer<VideoCallService> self(this);
    maxGuestRes = maxRes;
    auto saving = SettingsService::setGuestMaxRes(maxRes);
    co_await saving;
    if (!self)
        co_return;
    emit changed();
    // Cleared before the guests are told, so nothing recorded under the old cap stands when the
    // new one goes out.
    _boxSent.clear();
    auto telling = _pushCapToConnected();
    co_await telling;
}

// One guest after another; a slot that lost its guest meanwhile is skipped.
QCoro::Task<void> VideoCallService::_pushCapToConnected()
{
    QPointer<VideoCallService> self(this);
    for (const QString& slot : _connectedSlots()) {
        auto telling = pushGuestCap(slot);
        co_await telling;
        if (!self)
            co_return;
    }
}

// Switching off first releases every connected guest's shape. Both directions then run
// onGuestAttached for each connected guest, if that callback is set.
QCoro::Task<void> VideoCallService::setFitGuestToBox(bool fit)
{
    QPointer<VideoCallService> self(this);
    fitGuestToBox = fit;
    auto saving = SettingsService::setGuestFitBox(fit);
    co_await saving;
    if (!self)
        co_return;
    emit changed();
    _boxSent.clear();
    if (!fit)
        for (const QString& slot : _connectedSlots()) {
            auto releasing = _releaseGuestShape(slot);
            co_await releasing;
            if (!self)
                co_return;
        }
    if (!onGuestAttached)
        co_return;
    // The slots are collected anew because guests may have come or gone while the shapes were
    // released.
    for (const QString& slot : _connectedSlots())
        if (const VcGuest* g = guestBySlot(slot)) {
            // A callback that throws for one guest must not keep the others from being handled.
            try {
                onGuestAttached(*g);
            } catch (...) {
            }
        }
}
