// Outgoing signalling: the route of each message and the batching of candidates that go
// by HTTP.
#include "app/services/video_call_service.h"

#include <qcoro/qcorotask.h>

#include "app/services/ip_camera_server.h"
#include "app/services/vc_error.h"

namespace {
// Candidates that turn up within this many milliseconds of the first one share a single HTTP
// request.
constexpr int kVcCandidateBatchMs = 150;
}

void VideoCallService::_lanLinkState(const QString& peer, const QString& state)
{
    // A set hook replaces the camera server completely; the server is told only when no hook is
    // set.
    if (lanPhoneState)
        lanPhoneState(peer, state);
    else
        IpCameraServer::instance().setPhoneState(peer, state);
}

void VideoCallService::_lanText(const QString& peer, const QString& text)
{
    if (lanPhoneText)
        lanPhoneText(peer, text);
    else
        _spawn(IpCameraServer::instance().onPhoneMessage(peer, text), "camera phone message");
}

// Tries the routes in a fixed order: tunnel, phone camera, socket, then HTTP. The first one that
// takes the message ends the search.
QCoro::Task<void> VideoCallService::_signal(QString to, QString type, Json data)
{
    if (auto tunnel = _tunnels.find(to); tunnel != _tunnels.end()) {
        // A tunnel entry with an empty function still claims the peer, so the message is dropped
        // here and does not reach the room by another route.
        if (tunnel->second)
            tunnel->second(type, data);
        co_return;
    }
    if (_lanPeers.contains(to)) {
        // Phone cameras are reached through their own server's mailbox, never the room.
        if (lanSignal)
            lanSignal(to, type, data);
        else
            IpCameraServer::instance().push(to, type, data);
        co_return;
    }
    // Waiting candidates are handed over before any other kind of message, even when that message
    // then goes by the socket.
    if (type != QLatin1String("candidate"))
        _flushCandidates(to);
    // False from _wsSignal() means the socket did not take the text, and the message falls through
    // to HTTP. True means only that it was sent; a later "signal-miss" can still bring it back.
    if (_wsJoined && _ws && _wsPeers.contains(to) && _wsSignal(to, type, data))
        co_return;
    if (type == QLatin1String("candidate")) {
        _queueCandidate(to, data);
        co_return;
    }
    auto sending = _signalHttp(to, type, std::move(data));
    co_await sending;
}

QCoro::Task<void> VideoCallService::_signalHttp(QString to, QString type, Json data)
{
    // Counts attempts: a request that fails is counted too, and its error ends in the catch below.
    ++_sentHttp;
    try {
        Json args = _roomArgs();
        args["to"] = to.toStdString();
        args["type"] = type.toStdString();
        args["data"] = std::move(data);
        auto sending = _call(QStringLiteral("host_signal"), args);
        co_await sending;
    } catch (...) {
    }
}

void VideoCallService::_queueCandidate(const QString& to, const Json& candidate)
{
    _candQueue[to].push_back(candidate);
    auto& timer = _candTimers[to];
    // With candidates at 0, 40 and 120 ms, all three leave at 150 ms; one at 160 ms opens a new
    // window.
    if (timer && timer->active())
        return;
    if (!timer)
        timer = std::make_unique<VcTimer>();
    // The window counts from the first candidate; later ones join the same batch.
    timer->once(kVcCandidateBatchMs, [this, to] {
        std::vector<Json> batch = std::move(_candQueue[to]);
        _candQueue.erase(to);
        if (!batch.empty())
            _sendCandidates(to, std::move(batch));
    });
}

void VideoCallService::_flushCandidates(const QString& to)
{
    // Were the timer left running, a candidate queued just after the flush would find it active
    // and get only the rest of the old window.
    if (auto t = _candTimers.find(to); t != _candTimers.end() && t->second)
        t->second->stop();
    auto q = _candQueue.find(to);
    if (q == _candQueue.end())
        return;
    std::vector<Json> batch = std::move(q->second);
    _candQueue.erase(q);
    if (!batch.empty())
        _sendCandidates(to, std::move(batch));
}

void VideoCallService::_sendCandidates(const QString& to, std::vector<Json> candidates)
{
    // A single candidate travels under "data"; two or more travel as an array under "batch" and
    // raise _sentHttp by one in total.
    if (candidates.size() == 1) {
        _spawn(_signalHttp(to, QStringLiteral("candidate"), candidates.front()), "candidate");
        return;
    }
    ++_sentHttp;
    Json args = _roomArgs();
    args["to"] = to.toStdString();
    args["type"] = "candidate";
    args["batch"] = Json(candidates);
    // The lambda captures nothing, since captures would die with the lambda object while the
    // coroutine is still waiting. Parameters are kept in the coroutine's own frame.
    _spawn([](VideoCallService* self, Json a) -> QCoro::Task<void> {
        try {
            auto sending = self->_call(QStringLiteral("host_signal"), a);
            co_await sending;
        } catch (...) {
        }
    }(this, std::move(args)), "candidates");
}

void VideoCallService::_candStop()
{
    // Candidates still waiting are dropped, not sent.
    for (auto& [peer, timer] : _candTimers)
        if (timer)
            timer->stop();
    _candQueue.clear();
}
