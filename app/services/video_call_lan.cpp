// Phones that share the call's engine without being guests of the room: the IP-camera
// slots (each a guest record of its own, with or without a call) and the phone tunnels
// to a local server. Their engine events are drained by the call's timer while a call
// runs, else by the 60 ms pump here.
#include "app/services/video_call_service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include "app/services/live/live_stream_service.h"

namespace {
constexpr int kVcLanPumpMs = 60;

QString vcLanLabel(const QString& slot)
{
    return QStringLiteral("IP camera ") + (slot.size() < 3 ? QStringLiteral("1") : slot.mid(2));
}
// The engine lets the peer go; a failure there changes nothing for the phone.
QCoro::Task<void> vcLanRemovePeer(QString peer)
{
    try {
        auto removing = LiveStreamService::vcRemoveGuest(peer);
        co_await removing;
    } catch (const std::exception&) {
    }
}
} // namespace

VcGuest& VideoCallService::_lanSlot(const QString& slot, const QString& name)
{
    for (VcGuest& s : lanSlots)
        if (s.slot == slot)
            return s;
    VcGuest made(slot, vcLanLabel(slot));
    if (!name.isEmpty())
        made.name = name;
    lanSlots.push_back(std::move(made));
    emit changed();
    return lanSlots.back();
}

void VideoCallService::setLanSlotName(const QString& slot, const QString& name)
{
    VcGuest& s = _lanSlot(slot, name);
    if (!name.isEmpty())
        s.name = name;
    emit changed();
}

void VideoCallService::removeLanSlot(const QString& slot)
{
    std::erase_if(lanSlots, [&](const VcGuest& s) { return s.slot == slot; });
    emit changed();
}

void VideoCallService::removeLanSlots()
{
    std::erase_if(lanSlots, [](const VcGuest& s) { return !s.peerId && s.textureId < 0; });
    emit changed();
}

bool VideoCallService::lanPumpRunning() const { return _lanPump.active(); }

void VideoCallService::_startLanPump()
{
    if (_nativeTimer.active() || _lanPump.active())
        return;
    _lanPump.every(kVcLanPumpMs, [this] { _pollNativeTick(); });
}

void VideoCallService::_stopLanPumpWhenIdle()
{
    if (_lanPeers.isEmpty() && _tunnels.empty() && !roomId)
        _lanPump.stop();
}

QCoro::Task<bool> VideoCallService::lanPhoneOffer(QString ice, QString name, QString peer, QString sdp, QString slot)
{
    QPointer<VideoCallService> self(this);
    try {
        _lanSlot(slot, name);
        if (!roomId) {
            auto arming = LiveStreamService::vcInit(QStringLiteral("[]"));
            co_await arming;
            if (!self)
                co_return false;
            _startLanPump();
        }
        const VcGuest* held = lanSlot(slot);
        if (held && held->peerId && *held->peerId != peer) {
            const QString first = *held->peerId;
            auto removing = LiveStreamService::vcRemoveGuest(first);
            co_await removing;
            if (!self)
                co_return false;
            _lanPeers.remove(first);
            _lanSlot(slot, name).dropPicture();
        }
        _lanPeers.insert(peer);
        if (!ice.isEmpty()) {
            auto setting = LiveStreamService::vcSetPeerIce(peer, ice);
            co_await setting;
            if (!self)
                co_return false;
        }
        VcGuest& s = _lanSlot(slot, name);
        s.peerId = peer;
        if (!name.isEmpty())
            s.name = name;
        s.state = QStringLiteral("live");
        s.iceState = QStringLiteral("new");
        emit changed();
        auto handling = _handleServerMessage(Json{{"type", "offer"}, {"from", peer.toStdString()}, {"data", {{"sdp", sdp.toStdString()}}}});
        co_await handling;
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

void VideoCallService::lanAnswer(const QString& peer, const QString& sdp)
{
    if (!_lanPeers.contains(peer))
        return;
    _spawn(_handleServerMessage(Json{{"type", "answer"}, {"from", peer.toStdString()}, {"data", {{"sdp", sdp.toStdString()}}}}),
           "camera answer");
}

void VideoCallService::lanCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& sdpMid,
                                    int sdpMLineIndex)
{
    if (!_lanPeers.contains(peer))
        return;
    Json data{{"candidate", candidate.toStdString()},
              {"sdpMid", sdpMid ? Json(sdpMid->toStdString()) : Json()},
              {"sdpMLineIndex", sdpMLineIndex}};
    _spawn(_handleServerMessage(Json{{"type", "candidate"}, {"from", peer.toStdString()}, {"data", std::move(data)}}),
           "camera candidate");
}

QCoro::Task<void> VideoCallService::lanPhoneGone(QString peer)
{
    if (!_lanPeers.remove(peer))
        co_return;
    QPointer<VideoCallService> self(this);
    auto removing = vcLanRemovePeer(peer);
    co_await removing;
    if (!self)
        co_return;
    for (VcGuest& s : lanSlots)
        if (s.peerId == peer) {
            s.dropPicture();
            s.peerId.reset();
            s.state = QStringLiteral("left");
            s.iceState = QStringLiteral("new");
        }
    _stopLanPumpWhenIdle();
    emit changed();
}

void VideoCallService::setLanListenPage(bool on)
{
    _lanListenPage = on;
    if (on)
        for (VcGuest& s : lanSlots)
            s.listen = true;
    emit changed();
    _spawn(_pushLanListen(), "camera listen");
}

QCoro::Task<void> VideoCallService::_pushLanListen()
{
    QPointer<VideoCallService> self(this);
    std::vector<std::pair<QString, bool>> wanted;
    for (const VcGuest& s : lanSlots)
        wanted.emplace_back(s.slot, s.listen && _lanListenPage);
    for (const auto& [slot, heard] : wanted) {
        auto pushing = LiveStreamService::vcSetPeerListen(slot, heard);
        co_await pushing;
        if (!self)
            co_return;
    }
}

QCoro::Task<bool> VideoCallService::tunnelOffer(QString ice, QString peer, int port, QString sdp, SignalHandler handler)
{
    QPointer<VideoCallService> self(this);
    try {
        if (!roomId) {
            auto arming = LiveStreamService::vcInit(QStringLiteral("[]"));
            co_await arming;
            if (!self)
                co_return false;
        }
        _tunnels[peer] = std::move(handler);
        if (!roomId)
            _startLanPump();
        auto adding = LiveStreamService::vcAddTunnel(peer, port, ice);
        co_await adding;
        if (!self)
            co_return false;
        auto answering = LiveStreamService::vcHandleOffer(peer, sdp);
        const std::optional<QString> answer = co_await answering;
        if (!self)
            co_return false;
        if (answer && !answer->isEmpty()) {
            if (auto t = _tunnels.find(peer); t != _tunnels.end() && t->second)
                t->second(QStringLiteral("answer"), Json{{"type", "answer"}, {"sdp", answer->toStdString()}});
            co_return true;
        }
        auto leaving = tunnelGone(peer);
        co_await leaving;
        co_return false;
    } catch (const std::exception&) {
        if (self)
            _tunnels.erase(peer);
        co_return false;
    }
}

void VideoCallService::tunnelCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& sdpMid,
                                       int sdpMLineIndex)
{
    if (!_tunnels.count(peer))
        return;
    _spawn(LiveStreamService::vcAddCandidate(peer, candidate, sdpMid, sdpMLineIndex), "tunnel candidate");
}

QCoro::Task<void> VideoCallService::tunnelGone(QString peer)
{
    QPointer<VideoCallService> self(this);
    if (_tunnels.erase(peer) > 0) {
        auto removing = vcLanRemovePeer(peer);
        co_await removing;
        if (!self)
            co_return;
    }
    _stopLanPumpWhenIdle();
}
