// The guest slots: lookups, the drain of the engine's guest events, recovery of broken
// links, the call audio watchdog, desk audio and the box sizes told to each guest.
#include "app/services/video_call_service.h"

#include "app/services/vc_json_text.h"

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/json_reader.h"

namespace {

constexpr int kVcMaxGuests = 4;

int vcEventInt(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    const double v = it->get<double>();
    return std::isfinite(v) ? int(v) : 0;
}

int vcRoundHalfAway(double v) { return int(std::lround(v)); }

} // namespace

std::vector<VcGuest> VideoCallService::allPeers() const
{
    std::vector<VcGuest> all = guests;
    all.insert(all.end(), lanSlots.begin(), lanSlots.end());
    return all;
}

std::vector<VcGuest> VideoCallService::connectedGuests() const
{
    std::vector<VcGuest> out;
    for (const VcGuest& g : guests)
        if (g.iceState == QLatin1String("connected") && g.state != QLatin1String("removed"))
            out.push_back(g);
    return out;
}

const VcGuest* VideoCallService::findGuest(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    auto match = [&](const VcGuest& g) {
        return g.slot == id || (!g.inviteId.isEmpty() && g.inviteId == id) || (g.peerId && *g.peerId == id);
    };
    for (const std::vector<VcGuest>* list : {&guests, &lanSlots})
        for (const VcGuest& g : *list)
            if (match(g))
                return &g;
    return nullptr;
}

VcGuest* VideoCallService::guestByInvite(const QString& id)
{
    return const_cast<VcGuest*>(findGuest(id));
}

void VideoCallService::reportGuests(std::vector<VcReportedGuest> reported)
{
    guests.clear();
    lanSlots.clear();
    for (VcReportedGuest& r : reported) {
        VcGuest g(std::move(r.slot), std::move(r.label));
        g.inviteId = std::move(r.invite);
        if (!r.peer.isEmpty())
            g.peerId = std::move(r.peer);
        g.name = std::move(r.name);
        (r.phone ? lanSlots : guests).push_back(std::move(g));
    }
    emit changed();
}

VcGuest* VideoCallService::guestByPeer(const std::optional<QString>& peerId)
{
    if (!peerId || peerId->isEmpty())
        return nullptr;
    for (VcGuest& g : guests)
        if (g.peerId == peerId)
            return &g;
    for (VcGuest& g : lanSlots)
        if (g.peerId == peerId)
            return &g;
    return nullptr;
}

VcGuest* VideoCallService::guestBySlot(const QString& slot)
{
    for (VcGuest& g : guests)
        if (g.slot == slot)
            return &g;
    for (VcGuest& g : lanSlots)
        if (g.slot == slot)
            return &g;
    return nullptr;
}

std::optional<VcGuest> VideoCallService::addSlot()
{
    if (guests.size() >= std::size_t(kVcMaxGuests))
        return std::nullopt;
    const int n = int(guests.size()) + 1;
    guests.emplace_back(QStringLiteral("s%1").arg(n), QStringLiteral("Guest %1").arg(n));
    _saveSession();
    emit changed();
    return guests.back();
}

bool VideoCallService::_listenValue(const VcGuest& guest) const
{
    if (!guest.listen)
        return false;
    const bool lan = std::any_of(lanSlots.begin(), lanSlots.end(), [&](const VcGuest& s) { return s.slot == guest.slot; });
    return lan ? _lanListenPage : true;
}

QCoro::Task<void> VideoCallService::setListen(QString slot, bool on)
{
    VcGuest* g = guestBySlot(slot);
    if (!g)
        co_return;
    g->listen = on;
    emit changed();
    auto pushing = _pushListen(slot);
    co_await pushing;
}

QCoro::Task<void> VideoCallService::_pushListen(QString slot)
{
    const VcGuest* g = guestBySlot(slot);
    if (!g)
        co_return;
    auto sending = LiveStreamService::vcSetPeerListen(slot, _listenValue(*g));
    co_await sending;
}

QCoro::Task<void> VideoCallService::reapplyDeskAudio()
{
    QPointer<VideoCallService> self(this);
    const std::vector<VcGuest> peers = allPeers();
    for (const VcGuest& p : peers) {
        if (!self)
            co_return;
        auto gain = LiveStreamService::setSourceGain(QStringLiteral("guest:") + p.slot, p.volume);
        co_await gain;
        auto mute = LiveStreamService::vcSetPeerMuted(p.slot, p.airMuted);
        co_await mute;
        if (!self)
            co_return;
        auto listen = LiveStreamService::vcSetPeerListen(p.slot, _listenValue(p));
        co_await listen;
    }
}

int VideoCallService::_boxMinPx() const { return vcRoundHalfAway(maxGuestRes / 3.0); }

QCoro::Task<void> VideoCallService::pushGuestBox(QString slot, int w, int h)
{
    const VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId || w <= 0 || h <= 0)
        co_return;
    double bw = w, bh = h;
    const double longer = std::max(bw, bh);
    if (longer > maxGuestRes) {
        const double k = maxGuestRes / longer;
        bw = vcRoundHalfAway(bw * k);
        bh = vcRoundHalfAway(bh * k);
    }
    const double shorter = std::min(bw, bh);
    // An extremely thin box has no shape a camera could frame: nothing is sent.
    if (shorter < 1)
        co_return;
    if (shorter < _boxMinPx()) {
        const double k = _boxMinPx() / shorter;
        bw = vcRoundHalfAway(bw * k);
        bh = vcRoundHalfAway(bh * k);
    }
    int sw = int(bw), sh = int(bh);
    sw -= sw % 2;
    sh -= sh % 2;
    const auto size = std::make_pair(sw, sh);
    if (auto it = _boxSent.find(slot); it != _boxSent.end() && it->second == size)
        co_return;
    _boxSent[slot] = size;
    auto sending = _sendBox(slot, sw, sh);
    co_await sending;
}

QCoro::Task<void> VideoCallService::_sendBox(QString slot, int w, int h)
{
    Json message = fitGuestToBox
        ? Json{{"t", "box"}, {"w", w}, {"h", h}, {"max", maxGuestRes}, {"codec", guestCodec.toStdString()}}
        : Json{{"t", "guide"}, {"w", w}, {"h", h}};
    auto sending = _sendCtrl(slot, std::move(message));
    co_await sending;
}

// Control messages go on the guest's data channel; when the engine could not deliver,
// through the server as a "ctrl" signal.
QCoro::Task<void> VideoCallService::_sendCtrl(QString slot, Json message)
{
    QPointer<VideoCallService> self(this);
    const VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId)
        co_return;
    const QString peer = *g->peerId;
    auto delivering = LiveStreamService::vcSendCtrl(peer, QString::fromStdString(message.dump()));
    const bool delivered = co_await delivering;
    if (delivered || !self)
        co_return;
    auto signalling = _signal(peer, QStringLiteral("ctrl"), std::move(message));
    co_await signalling;
}

void VideoCallService::forgetGuestBox(const QString& slot) { _boxSent.erase(slot); }
void VideoCallService::forgetGuestBoxes() { _boxSent.clear(); }

QCoro::Task<void> VideoCallService::pushGuestCap(QString slot)
{
    auto sending = _sendCtrl(slot, Json{{"t", "cap"}, {"max", maxGuestRes}, {"codec", guestCodec.toStdString()}});
    co_await sending;
}

// --- engine events -----------------------------------------------------------------

bool VideoCallService::_negotiating() const
{
    auto negotiating = [](const VcGuest& g) {
        return g.peerId && (g.iceState == QLatin1String("new") || g.iceState == QLatin1String("connecting"));
    };
    return std::any_of(guests.begin(), guests.end(), negotiating) || std::any_of(lanSlots.begin(), lanSlots.end(), negotiating);
}

void VideoCallService::_pollNativeTick()
{
    if (_draining)
        return;
    if (_negotiating()) {
        _nativeTicks = 0;
        _spawn(_pollNative(), "engine events");
        return;
    }
    if (++_nativeTicks >= 7) {
        _nativeTicks = 0;
        _spawn(_pollNative(), "engine events");
    }
}

QCoro::Task<void> VideoCallService::_pollNative()
{
    if (!roomId && _lanPeers.isEmpty() && _tunnels.empty())
        co_return;
    QPointer<VideoCallService> self(this);
    _draining = true;
    try {
        auto draining = _drainNative();
        co_await draining;
    } catch (...) {
    }
    if (self)
        _draining = false;
}

QCoro::Task<void> VideoCallService::_drainNative()
{
    QPointer<VideoCallService> self(this);
    auto taking = LiveStreamService::vcTakeEvents();
    const std::vector<nlohmann::json> events = co_await taking;
    bool notify = false;
    for (const nlohmann::json& e : events) {
        if (!self)
            co_return;
        if (!e.is_object())
            continue;
        const QString peer = vcJsonText(e, "guest");
        const QString type = vcJsonText(e, "type");
        const nlohmann::json data = e.contains("data") && e["data"].is_object() ? e["data"] : nlohmann::json::object();
        if (type == QLatin1String("candidate")) {
            if (peer.isEmpty())
                continue;
            Json c = Json::object();
            c["candidate"] = data.value("candidate", nlohmann::json());
            c["sdpMid"] = data.value("sdpMid", nlohmann::json());
            c["sdpMLineIndex"] = data.value("sdpMLineIndex", nlohmann::json());
            auto sending = _signal(peer, QStringLiteral("candidate"), c);
            co_await sending;
        } else if (type == QLatin1String("offer")) {
            if (peer.isEmpty())
                continue;
            auto sending = _signal(peer, QStringLiteral("offer"), Json{{"type", "offer"}, {"sdp", data.value("sdp", nlohmann::json())}});
            co_await sending;
        } else if (type == QLatin1String("state")) {
            if (auto t = _tunnels.find(peer); t != _tunnels.end()) {
                if (t->second)
                    t->second(QStringLiteral("state"), Json(data));
                continue;
            }
            VcGuest* g = guestByPeer(peer);
            if (!g)
                continue;
            notify = true;
            const QString before = g->iceState;
            if (data.contains("state"))
                g->iceState = vcJsonText(data, "state");
            if (g->iceState == QLatin1String("connected") && before != QLatin1String("connected"))
                _logConnected(g->slot);
            if (_lanPeers.contains(peer))
                _lanLinkState(peer, g->iceState);
            // A failed link is over, as for a guest who left: the engine peer goes, so no box
            // keeps the guest's last picture, and the fresh offer that recovery asks for is
            // attached anew. The link state stays, so recovery asks at once.
            const bool over = g->iceState == QLatin1String("failed") || g->iceState == QLatin1String("closed");
            if (over && g->textureId >= 0 && !_lanPeers.contains(peer)) {
                g->dropPicture();
                auto removing = LiveStreamService::vcRemoveGuest(peer);
                co_await removing;
            }
        } else if (type == QLatin1String("video")) {
            VcGuest* g = guestByPeer(peer);
            if (!g)
                continue;
            notify = true;
            g->videoW = vcEventInt(data, "w");
            g->videoH = vcEventInt(data, "h");
        } else if (type == QLatin1String("ctrl")) {
            if (_lanPeers.contains(peer)) { // the phone camera's own server reads its messages
                if (data.contains("msg"))
                    _lanText(peer, vcJsonText(data, "msg"));
                continue;
            }
            VcGuest* g = guestByPeer(peer);
            if (!g)
                continue;
            const QString text = data.contains("msg") ? vcJsonText(data, "msg") : QStringLiteral("{}");
            const std::optional<Json> msg = readJson(text.toUtf8(), kJsonMessageCap);
            if (!msg || !msg->is_object())
                continue;
            notify = true;
            const auto t = msg->find("t");
            const auto v = msg->find("v");
            const bool off = v != msg->end() && v->is_boolean() && !v->get<bool>();
            if (t != msg->end() && *t == "mic")
                g->muted = off;
            else if (t != msg->end() && *t == "cam")
                g->camOff = off;
        }
    }
    if (notify && self)
        emit changed();
}

void VideoCallService::_logConnected(const QString& slot)
{
    QString seconds = QStringLiteral("?");
    if (auto it = _offerAt.find(slot); it != _offerAt.end()) {
        seconds = QString::number((LivePollClock::now() - it->second) / 1000.0, 'f', 1);
        _offerAt.erase(it);
    }
    _log(QStringLiteral("guest %1 connected in %2s — socket=%3 sent %4/%5 on socket, received %6/%7 on socket")
             .arg(slot, seconds, _wsJoined ? QStringLiteral("up") : QStringLiteral("DOWN"))
             .arg(_sentWs)
             .arg(_sentWs + _sentHttp)
             .arg(_recvWs)
             .arg(_recvWs + _recvPoll));
}

void VideoCallService::_resetSlotGuest(VcGuest& g)
{
    g.peerId.reset();
    g.dropPicture();
    g.iceState = QStringLiteral("new");
    g.state = QStringLiteral("empty");
    g.name.clear();
    g.designation.clear();
    g.muted = false;
    if (g.airMuted) {
        g.airMuted = false;
        _spawn(LiveStreamService::vcSetPeerMuted(g.slot, false), "air mute");
    }
    g.micLocked = false;
    g.camOffAsked = false;
    g.camOff = false;
}

void VideoCallService::_maybeRecoverGuest(const QString& slot)
{
    VcGuest* g = guestBySlot(slot);
    if (!g || !g->peerId || g->state == QLatin1String("removed") || g->state == QLatin1String("empty"))
        return;
    if (g->iceState != QLatin1String("failed") && g->iceState != QLatin1String("disconnected")) {
        _badSince.erase(slot);
        return;
    }
    const std::int64_t now = LivePollClock::now();
    const std::int64_t bad = _badSince.try_emplace(slot, now).first->second;
    if (g->iceState == QLatin1String("disconnected") && now - bad < 5000)
        return;
    if (auto last = _reofferAt.find(slot); last != _reofferAt.end() && now - last->second < 10'000)
        return;
    _reofferAt[slot] = now;
    _warn(QStringLiteral("guest %1 is %2 — asking for a fresh offer").arg(slot, g->iceState));
    _spawn(_signal(*g->peerId, QStringLiteral("ctrl"), Json{{"t", "reoffer"}}), "reoffer");
}

QCoro::Task<void> VideoCallService::_checkGuestAudio()
{
    if (!roomId || _restartingAudio || connectedGuests().empty()) {
        _audioMisses = 0;
        co_return;
    }
    QPointer<VideoCallService> self(this);
    auto asking = LiveStreamService::vcAudioAlive();
    const bool alive = co_await asking;
    if (!self)
        co_return;
    if (alive) {
        _audioMisses = 0;
        co_return;
    }
    if (++_audioMisses < 3)
        co_return;
    _audioMisses = 0;
    const std::int64_t now = LivePollClock::now();
    if (now - _audioRestartAt < 30'000)
        co_return;
    _audioRestartAt = now;
    auto permission = _ensureMicPermission();
    const bool granted = co_await permission;
    if (!self || !granted)
        co_return;
    auto restarting = restartAudio();
    co_await restarting;
}

QCoro::Task<void> VideoCallService::restartAudio()
{
    if (_restartingAudio)
        co_return;
    QPointer<VideoCallService> self(this);
    _restartingAudio = true;
    try {
        auto releasing = LiveStreamService::vcRelease();
        co_await releasing;
        auto arming = LiveStreamService::vcInit(_iceJson);
        co_await arming;
        auto talking = LiveStreamService::vcSetTalkback(talkback);
        co_await talking;
        if (!self)
            co_return;
        std::vector<QString> peers;
        for (std::vector<VcGuest>* list : {&guests, &lanSlots})
            for (VcGuest& g : *list) {
                g.dropPicture();
                g.iceState = QStringLiteral("new");
                if (g.peerId && !_tunnels.count(*g.peerId))
                    peers.push_back(*g.peerId);
            }
        emit changed();
        for (const QString& peer : peers) {
            auto asking = _signal(peer, QStringLiteral("ctrl"), Json{{"t", "reoffer"}});
            co_await asking;
            if (!self)
                co_return;
        }
        const auto tunnels = _tunnels;
        for (const auto& [peer, handler] : tunnels)
            if (handler)
                handler(QStringLiteral("state"), Json{{"state", "closed"}});
    } catch (...) {
    }
    if (self)
        _restartingAudio = false;
}
