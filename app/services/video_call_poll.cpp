// The host poll, the room state it reports, and the handling of one signalling message
// from a guest (polled or pushed).
#include "app/services/video_call_service.h"

#include "app/services/vc_json_text.h"

#include <qcoro/qcorotask.h>

#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/vc_error.h"

namespace {

constexpr int kVcPollAgainMs = 200;

std::int64_t vcPollInt(const nlohmann::ordered_json& object, const char* key, std::int64_t fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    return it->is_number_float() ? std::int64_t(it->get<double>()) : it->get<std::int64_t>();
}

bool vcIsTrue(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

QCoro::Task<void> VideoCallService::_pollHost()
{
    if (!roomId)
        co_return;
    if (_polling) {
        _pollAgain = true;
        co_return;
    }
    QPointer<VideoCallService> self(this);
    _polling = true;
    _pollTicks = 0;
    bool detach = false;
    try {
        Json args = _roomArgs();
        args["since"] = _cursor;
        auto polling = _call(QStringLiteral("host_poll"), args);
        const Json reply = co_await polling;
        if (!self)
            co_return;
        _pollRefusals = 0;
        if (reply.contains("wsUrl"))
            _captureWsUrl(reply);
        _cursor = vcPollInt(reply, "cursor", _cursor);
        _applyRoomState(reply.value("state", Json()));
        const Json messages = reply.value("messages", Json::array());
        for (const Json& m : messages.is_array() ? messages : Json::array()) {
            if (!m.is_object())
                continue;
            const std::int64_t seq = vcPollInt(m, "seq", 0);
            if (seq != 0 && seq <= _lastSeq)
                continue;
            const QString type = vcJsonText(m, "type");
            if (type == QLatin1String("offer") || type == QLatin1String("answer") || type == QLatin1String("candidate"))
                ++_recvPoll;
            try {
                auto handling = _handleServerMessage(m);
                co_await handling;
            } catch (const std::exception& e) {
                if (!self)
                    co_return;
                _warn(QStringLiteral("message from the server failed: %1").arg(_shortReason(QString::fromUtf8(e.what()))));
            }
            if (!self)
                co_return;
            _lastSeq = std::max(_lastSeq, seq);
        }
    } catch (const VcError& e) {
        if (!self)
            co_return;
        if (e.code == QLatin1String("no_room") || e.code == QLatin1String("bad_host")) {
            ++_pollRefusals;
            _warn(QStringLiteral("poll refused: %1 (%2 of 3) room=%3").arg(e.code).arg(_pollRefusals).arg(roomId.value_or(QString())));
            detach = _pollRefusals >= 3;
        }
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    _polling = false;
    if (detach) {
        auto detaching = _detachDead();
        co_await detaching;
        co_return;
    }
    if (_pollAgain && roomId) {
        _pollAgain = false;
        _pollAgainTimer.once(kVcPollAgainMs, [this] { _spawn(_pollHost(), "poll"); });
    }
}

void VideoCallService::_applyRoomState(const Json& state)
{
    if (!state.is_object())
        return;
    bool any = false;
    const Json invites = state.value("invites", Json::array());
    for (const Json& inv : invites.is_array() ? invites : Json::array()) {
        if (!inv.is_object())
            continue;
        const QString id = vcJsonText(inv, "id");
        auto it = std::find_if(guests.begin(), guests.end(), [&](const VcGuest& g) { return !id.isEmpty() && g.inviteId == id; });
        if (it == guests.end())
            continue;
        const QString name = vcJsonText(inv, "guest");
        if (!name.isEmpty() && name != it->name) {
            it->name = name;
            any = true;
        }
        const QString peer = vcJsonText(inv, "peerId");
        if (peer.isEmpty() || (it->peerId && *it->peerId == peer))
            continue;
        // The invite is now used by another peer: point the slot at it and ask for a fresh offer.
        if (it->peerId)
            _spawn(LiveStreamService::vcRemoveGuest(*it->peerId), "remove guest");
        it->peerId = peer;
        it->dropPicture();
        it->iceState = QStringLiteral("new");
        // Another connection on the link: it waits to be admitted unless the room's guests
        // below say the server let it in.
        it->state = QStringLiteral("waiting");
        any = true;
        _spawn(_signal(peer, QStringLiteral("ctrl"), Json{{"t", "reoffer"}}), "reoffer");
    }
    const Json list = state.value("guests", Json::array());
    for (const Json& entry : list.is_array() ? list : Json::array()) {
        if (!entry.is_object())
            continue;
        VcGuest* g = guestByPeer(vcJsonText(entry, "id"));
        if (!g || vcJsonText(entry, "id").isEmpty())
            continue;
        const QString reported = vcJsonText(entry, "state");
        const QString newState = reported.isEmpty() ? g->state : reported;
        const bool muted = vcIsTrue(entry, "muted");
        const bool locked = vcIsTrue(entry, "hostMuted");
        const bool camOff = vcIsTrue(entry, "camOff");
        if (newState == g->state && muted == g->muted && locked == g->micLocked && camOff == g->camOff)
            continue;
        g->state = newState;
        g->muted = muted;
        // The tile's lock and the engine's hold on the guest's sound are one state: a lock
        // the room now reports otherwise is applied to the sound too, or the tile would show
        // a guest unlocked that the engine keeps silent.
        if (locked != g->micLocked && g->peerId)
            _spawn(LiveStreamService::vcSetMuted(*g->peerId, locked), "mic lock");
        g->micLocked = locked;
        g->camOff = camOff;
        _offAirUnlessAdmitted(*g);
        any = true;
    }
    if (any)
        emit changed();
    _attachAdmitted();
}

// A call guest the room no longer reports as let in leaves the engine: its box shows the
// photo or stays empty, as its card says.
void VideoCallService::_offAirUnlessAdmitted(VcGuest& g)
{
    if (g.admitted() || g.textureId < 0 || !g.peerId || _lanPeers.contains(*g.peerId))
        return;
    _spawn(LiveStreamService::vcRemoveGuest(*g.peerId), "remove guest");
    g.dropPicture();
    g.iceState = QStringLiteral("new");
}

// Guests the host has just admitted: the offers they made while waiting reach the engine.
void VideoCallService::_attachAdmitted()
{
    for (const VcGuest& g : allPeers()) {
        if (!g.peerId || !g.admitted())
            continue;
        const auto held = _earlyOffers.find(*g.peerId);
        if (held == _earlyOffers.end())
            continue;
        const QString sdp = held->second;
        _earlyOffers.erase(held);
        _spawn(_attachOffer(*g.peerId, sdp), "admitted offer");
    }
}

void VideoCallService::_keepOffer(const QString& peer, const QString& sdp)
{
    if (_earlyOffers.size() >= kEarlyOffersKept && !_earlyOffers.count(peer)) {
        _heldCandidates.erase(_earlyOffers.begin()->first);
        _earlyOffers.erase(_earlyOffers.begin());
    }
    _earlyOffers[peer] = sdp;
}

// A candidate of a peer whose offer the engine does not have yet would be lost there:
// it waits for the offer. True when kept.
bool VideoCallService::_keepCandidate(const QString& peer, const Json& data)
{
    if (!_earlyOffers.count(peer) && !_answering.contains(peer))
        return false;
    std::vector<Json>& kept = _heldCandidates[peer];
    if (kept.size() < kHeldCandidatesKept)
        kept.push_back(data);
    return true;
}

QCoro::Task<void> VideoCallService::_addCandidate(QString peer, Json data)
{
    std::optional<QString> mid;
    if (data.contains("sdpMid") && !data["sdpMid"].is_null())
        mid = vcJsonText(data, "sdpMid");
    auto adding = LiveStreamService::vcAddCandidate(peer, vcJsonText(data, "candidate"), mid,
                                                    int(vcPollInt(data, "sdpMLineIndex", 0)));
    co_await adding;
}

QCoro::Task<void> VideoCallService::_handleServerMessage(Json message)
{
    if (!message.is_object())
        co_return;
    QPointer<VideoCallService> self(this);
    const QString type = vcJsonText(message, "type");
    const QString from = vcJsonText(message, "from");
    const Json data = message.value("data", Json());

    if (type == QLatin1String("peer_join")) {
        const QString peer = vcJsonText(data, "peerId");
        if (!data.is_object() || peer.isEmpty())
            co_return;
        // A join takes the slot whose link it came by. A link no slot holds any more (the
        // guest was removed, the link cleared or renewed) lets nobody in: the slot waits
        // for whoever opens its new link. A join that names no link takes the first slot
        // nobody has joined.
        const QString invite = vcJsonText(data, "invite");
        VcGuest* g = guestByPeer(peer);
        if (!g && !invite.isEmpty()) {
            for (VcGuest& c : guests)
                if (c.inviteId == invite) {
                    g = &c;
                    break;
                }
            if (!g) {
                _warn(QStringLiteral("join by a link no slot holds: not placed"));
                co_return;
            }
        }
        if (!g)
            for (VcGuest& c : guests)
                if (!c.joined()) {
                    g = &c;
                    break;
                }
        if (!g)
            co_return;
        // The slot is the new peer's at once: its offer may come while the old peer is
        // still being taken off the engine, and must find the slot it belongs to.
        std::optional<QString> previous;
        if (g->peerId && *g->peerId != peer) {
            previous = g->peerId;
            g->dropPicture();
        }
        g->peerId = peer;
        if (const QString name = vcJsonText(data, "name"); !name.isEmpty())
            g->name = name;
        const QString st = vcJsonText(data, "state");
        g->state = st.isEmpty() ? QStringLiteral("waiting") : st;
        // The same peer joining again to wait is no longer on air either.
        if (!previous && g->textureId >= 0 && !g->admitted()) {
            previous = peer;
            g->dropPicture();
        }
        g->iceState = QStringLiteral("new");
        emit changed();
        if (previous) {
            auto removing = LiveStreamService::vcRemoveGuest(*previous);
            co_await removing;
            if (!self)
                co_return;
        }
        if (auto early = _earlyOffers.find(peer); early != _earlyOffers.end()) {
            const QString sdp = early->second;
            _earlyOffers.erase(early);
            auto attaching = _attachOffer(peer, sdp);
            co_await attaching;
        }
        co_return;
    }
    if (type == QLatin1String("offer")) {
        if (from.isEmpty() || !data.is_object())
            co_return;
        if (!guestByPeer(from)) {
            _keepOffer(from, vcJsonText(data, "sdp"));
            co_return;
        }
        auto attaching = _attachOffer(from, vcJsonText(data, "sdp"));
        co_await attaching;
        co_return;
    }
    if (type == QLatin1String("answer")) {
        const QString sdp = vcJsonText(data, "sdp");
        if (from.isEmpty() || !data.is_object() || sdp.isEmpty())
            co_return;
        auto handing = LiveStreamService::vcHandleAnswer(from, sdp);
        co_await handing;
        co_return;
    }
    if (type == QLatin1String("candidate")) {
        if (from.isEmpty() || !data.is_object() || _keepCandidate(from, data))
            co_return;
        auto adding = _addCandidate(from, data);
        co_await adding;
        co_return;
    }
    if (type == QLatin1String("peer_gone")) {
        VcGuest* g = from.isEmpty() ? nullptr : guestByPeer(from);
        if (!g)
            co_return;
        g->state = QStringLiteral("left");
        // The engine would go on drawing the guest's last picture in the box on air: the
        // peer goes, the box shows the photo or stays empty, and an offer of the same guest
        // coming back attaches it afresh.
        const bool attached = g->textureId >= 0;
        g->dropPicture();
        g->iceState = QStringLiteral("new");
        emit changed();
        if (attached) {
            auto removing = LiveStreamService::vcRemoveGuest(from);
            co_await removing;
        }
    }
}

QCoro::Task<void> VideoCallService::_attachOffer(QString from, QString sdp)
{
    QPointer<VideoCallService> self(this);
    const VcGuest* g = guestByPeer(from);
    // Admission stays with the server, but a guest the host turned away is not answered.
    if (!g || g->state == QLatin1String("removed")) {
        _heldCandidates.erase(from);
        co_return;
    }
    // A new connection on a link reaches the engine only once the host admitted it: until
    // then the box keeps the guest's photo or stays empty, as the card says. A guest
    // already in renews its connection at once.
    if (!g->admitted()) {
        if (!sdp.isEmpty())
            _keepOffer(from, sdp);
        co_return;
    }
    _answering.insert(from);
    try {
        auto answering = _answerOffer(from, sdp);
        co_await answering;
    } catch (...) {
        if (self) {
            _answering.remove(from);
            _heldCandidates.erase(from);
        }
        throw;
    }
    if (!self)
        co_return;
    _answering.remove(from);
    const auto held = _heldCandidates.find(from);
    if (held == _heldCandidates.end())
        co_return;
    const std::vector<Json> candidates = std::move(held->second);
    _heldCandidates.erase(held);
    for (const Json& c : candidates) {
        auto adding = _addCandidate(from, c);
        co_await adding;
        if (!self)
            co_return;
    }
}

// Attaches the guest's picture on its first offer and hands the offer to the engine.
QCoro::Task<void> VideoCallService::_answerOffer(QString from, QString sdp)
{
    QPointer<VideoCallService> self(this);
    VcGuest* g = guestByPeer(from);
    if (!g)
        co_return;
    const QString slot = g->slot;
    if (g->textureId < 0) {
        auto adding = LiveStreamService::vcAddGuest(from, slot);
        const std::int64_t texture = co_await adding;
        if (!self)
            co_return;
        g = guestByPeer(from);
        if (!g)
            co_return;
        g->textureId = texture;
        forgetGuestBox(slot);
        _spawn(pushGuestCap(slot), "cap");
        if (onGuestAttached) {
            try {
                onGuestAttached(*g);
            } catch (...) {
            }
            g = guestByPeer(from);
            if (!g)
                co_return;
        }
        _offerAt[slot] = LivePollClock::now();
        emit changed();
    }
    if (sdp.isEmpty())
        co_return;
    g->iceState = QStringLiteral("connecting");
    emit changed();
    auto answering = LiveStreamService::vcHandleOffer(from, sdp);
    const std::optional<QString> answer = co_await answering;
    if (!self || !answer)
        co_return;
    auto sending = _signal(from, QStringLiteral("answer"), Json{{"type", "answer"}, {"sdp", answer->toStdString()}});
    co_await sending;
}
