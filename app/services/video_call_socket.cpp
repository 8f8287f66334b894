// The push socket: signals both ways without waiting for a poll, the presence of guests
// on the server's socket side, and a nudge to poll when the room changed. The call works
// without it; everything it cannot carry goes by HTTP.
#include "app/services/video_call_service.h"

#include "app/services/vc_json_text.h"

#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

#include <qcoro/qcorotask.h>

#include "app/services/live/live_poll_clock.h"
#include "app/services/vc_trust.h"
#include "app/utils/json_reader.h"

namespace {

// Limit for one connection attempt, from opening the socket to its connected signal.
constexpr int kVcSocketConnectMs = 8'000;
constexpr int kVcBeatMs = 30'000;
// Silence is checked only on a beat. If the last frame came at 0 s, the beats at 30 and 60 s still
// ping, and the one at 90 s is the first to find more than 75 s and reconnect.
constexpr std::int64_t kVcSilenceMs = 75'000;
constexpr int kVcResendKept = 200;
// A frame larger than any message of the room is not read.
constexpr std::size_t kVcFrameCap = std::size_t(256) << 10;

} // namespace

// A missing address, one that is not a string and one without the wss scheme all count as no
// address, which closes the present socket and leaves polling alone.
void VideoCallService::_captureWsUrl(const Json& reply)
{
    // Only an encrypted socket may carry the host token of the join.
    std::optional<QString> address;
    if (reply.is_object()) {
        const auto it = reply.find("wsUrl");
        if (it != reply.end() && it->is_string()) {
            const QString text = QString::fromStdString(it->get<std::string>());
            if (text.startsWith(QLatin1String("wss://"), Qt::CaseInsensitive))
                address = text;
        }
    }
    // The same address again changes nothing, so a repeated reply does not disturb a working
    // socket or clear a refusal.
    if (address == _wsUrl)
        return;
    _wsUrl = address;
    _wsRefused = false;
    // The state is cleared while the socket is still the current one, because _wsForget() ignores
    // any other. A new address then starts with a fresh attempt count.
    if (QPointer<QWebSocket> open = _ws) {
        _wsForget(open);
        _wsClose(open, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("moved"));
    }
    if (!address) {
        _log(QStringLiteral("push socket switched off by the server — polling only"));
        return;
    }
    _wsAttempts = 0;
    _wsConnect();
}

void VideoCallService::_wsClose(QWebSocket* socket, int code, const QString& reason)
{
    if (!socket)
        return;
    // The handlers go first; otherwise the close would reach the "ended" handler, which handles
    // the end of a socket nobody closed on purpose. Deletion is deferred because the call can come
    // from inside one of the socket's own signals.
    socket->disconnect(this);
    socket->close(QWebSocketProtocol::CloseCode(code), reason);
    socket->deleteLater();
}

void VideoCallService::_wsConnect()
{
    // At most one socket, one attempt or one pending retry exists at a time. The room and the host
    // token are required because the join message carries both.
    if (_wsStopped || _ws || _wsRetry.active() || _wsConnecting || !_wsUrl || !roomId || !_hostToken)
        return;
    const QString room = *roomId;
    _wsConnecting = true;
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    if (const auto& trust = VcTrust::context())
        socket->setSslConfiguration(*trust);
    // Becomes null when the socket is deleted, so a handler that runs late can tell.
    QPointer<QWebSocket> guard = socket;
    // The timer, an error and a disconnect can all report the same failed attempt. The first
    // clears _wsConnecting and removes the other handlers, so one failure leads to one retry.
    auto failed = [this, guard] {
        if (!guard || !_wsConnecting || _ws == guard)
            return;
        _wsConnecting = false;
        _wsConnectTimer.stop();
        guard->disconnect(this);
        guard->abort();
        guard->deleteLater();
        _wsRetryLater();
    };
    _wsConnectTimer.once(kVcSocketConnectMs, failed);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, failed);
    connect(socket, &QWebSocket::disconnected, this, failed);
    connect(socket, &QWebSocket::connected, this, [this, guard, room] {
        if (!guard)
            return;
        _wsConnectTimer.stop();
        _wsConnecting = false;
        // Removes the handlers of the attempt; those for the running socket are attached below.
        guard->disconnect(this);
        // The room may have changed, or the service stopped, while the connection was being made.
        // Such a socket is closed without ever becoming _ws.
        if (roomId != room || _wsStopped) {
            _wsClose(guard, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
            return;
        }
        // From here _wsSend() works, but _signal() keeps to HTTP until the "joined" answer sets
        // _wsJoined.
        _ws = guard;
        auto ended = [this, guard] {
            if (!guard)
                return;
            guard->disconnect(this); // the first end stops the listening
            guard->deleteLater();
            // Has to be read before _wsForget(), which clears _ws. A socket that has already been
            // replaced must not schedule a retry.
            const bool current = _ws == guard;
            _wsForget(guard);
            if (current)
                _wsRetryLater();
        };
        connect(guard, &QWebSocket::textMessageReceived, this, [this, guard](const QString& frame) { _wsMessage(guard, frame); });
        connect(guard, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) { _wsLastMs = LivePollClock::now(); });
        connect(guard, &QWebSocket::disconnected, this, ended);
        connect(guard, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, ended);
        _wsSend(Json{{"t", "join"}, {"role", "host"}, {"r", roomId->toStdString()}, {"ht", _hostToken->toStdString()}});
    });
    socket->open(QUrl(*_wsUrl));
}

bool VideoCallService::_wsSend(const Json& message)
{
    if (!_ws || _ws->state() != QAbstractSocket::ConnectedState)
        return false;
    const QString text = QString::fromStdString(message.dump());
    // The socket reports bytes, so the comparison uses the UTF-8 size: "é" is one character in a
    // QString but two bytes. A shorter count is treated as a failed send.
    return _ws->sendTextMessage(text) == qint64(text.toUtf8().size());
}

void VideoCallService::_wsMessage(QWebSocket* socket, const QString& frame)
{
    // A late frame from a socket already given up must not change the state of the current one.
    if (socket != _ws)
        return;
    // Noted before decoding, so that even an unreadable frame shows that the link is alive.
    _wsLastMs = LivePollClock::now();
    const std::optional<Json> decoded = readJson(frame.toUtf8(), kVcFrameCap);
    if (!decoded || !decoded->is_object())
        return;
    const Json& m = *decoded;
    const auto t = m.find("t");
    if (t == m.end() || !t->is_string())
        return;
    const std::string kind = t->get<std::string>();
    if (kind == "joined") {
        // Only the JSON value true is accepted; 1 or "true" counts as a refusal.
        if (m.value("ok", Json()) == Json(true)) {
            _wsJoined = true;
            _wsAttempts = 0;
            _wsRefused = false;
            _wsTakePeers(m.value("peers", Json()));
            _wsStartHeartbeat();
            _log(QStringLiteral("push socket connected"));
            // Fetches what changed in the room before this socket was there to report it.
            _spawn(_pollHost(), "poll");
        } else {
            _wsJoined = false;
            // Must be set before the close below, since _wsRetryLater() reads it to choose the
            // long delay.
            _wsRefused = true;
            _wsBeat.stop();
            _warn(QStringLiteral("push socket refused: %1").arg(vcJsonText(m, "error")));
            // The socket's end schedules the next attempt, a minute away.
            _ws->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("refused"));
        }
    } else if (kind == "signal") {
        const QString from = vcJsonText(m, "from");
        // A signal shows that its sender is on the socket even if no presence message has named it
        // yet, so answers can go back the same way.
        if (!from.isEmpty() && !_wsPeers.contains(from)) {
            _wsPeers.insert(from);
            _syncOnSocket();
            emit changed();
        }
        ++_recvWs;
        _wsChainAppend(Json{{"type", m.value("type", Json())}, {"from", m.value("from", Json())}, {"data", m.value("data", Json())}});
    } else if (kind == "signal-miss") {
        // The server could not deliver to this peer by socket. Taking it off the list sends later
        // messages by HTTP, and the kept copy with the same id, such as "h7", is sent again that
        // way.
        if (m.contains("to"))
            _wsPeers.remove(vcJsonText(m, "to"));
        const QString id = vcJsonText(m, "id");
        auto it = std::find_if(_wsSent.begin(), _wsSent.end(), [&](const auto& r) { return r.first == id; });
        if (it == _wsSent.end())
            return;
        // The record leaves the list before the resend, so a second miss with the same id does
        // nothing.
        SentSignal record = std::move(it->second);
        _wsSent.erase(it);
        // The resend follows the rule of _signal(): candidates join the batch, and anything else
        // pushes out the waiting batch first.
        if (record.type == QLatin1String("candidate")) {
            _queueCandidate(record.to, record.data);
        } else {
            _flushCandidates(record.to);
            _spawn(_signalHttp(record.to, record.type, record.data), "resend");
        }
    } else if (kind == "presence") {
        _wsTakePeers(m.value("peers", Json()));
        emit changed();
    } else if (kind == "changed") {
        _spawn(_pollHost(), "poll");
    }
}

bool VideoCallService::_wsSignal(const QString& to, const QString& type, const Json& data)
{
    // The number goes up even when the send fails, so an id is not used for two messages.
    ++_wsSeq;
    const QString id = QStringLiteral("h%1").arg(_wsSeq);
    if (!_wsSend(Json{{"t", "signal"}, {"id", id.toStdString()}, {"to", to.toStdString()}, {"type", type.toStdString()}, {"data", data}}))
        return false;
    ++_sentWs;
    _wsSent.emplace_back(id, SentSignal{to, type, data});
    // The 201st signal pushes out the oldest. A miss reported for that one finds no record and
    // nothing is resent.
    while (_wsSent.size() > std::size_t(kVcResendKept))
        _wsSent.pop_front();
    return true;
}

void VideoCallService::_wsChainAppend(Json message)
{
    _wsQueue.push_back(std::move(message));
    // One runner is enough: it also takes the messages appended while it waits.
    if (!_wsChainRunning)
        _spawn(_wsRunChain(), "socket signals");
}

// Socket signals are handled strictly in arrival order, each after the previous ended;
// a failing one does not hold up the rest.
QCoro::Task<void> VideoCallService::_wsRunChain()
{
    // The service may be destroyed while a signal is being handled, so this pointer is tested
    // after each wait before a member is touched.
    QPointer<VideoCallService> self(this);
    _wsChainRunning = true;
    while (self && !_wsQueue.empty()) {
        // Taken off the queue before the wait, so the queue holds only messages whose handling has
        // not begun.
        Json next = std::move(_wsQueue.front());
        _wsQueue.pop_front();
        try {
            auto handling = _handleServerMessage(std::move(next));
            co_await handling;
        } catch (const std::exception& e) {
            if (self)
                _warn(QStringLiteral("socket signal failed: %1").arg(_shortReason(QString::fromUtf8(e.what()))));
        }
    }
    if (self)
        _wsChainRunning = false;
}

void VideoCallService::_wsTakePeers(const Json& peers)
{
    // The new list replaces the old one; a value that is not an array leaves it empty.
    _wsPeers.clear();
    if (peers.is_array())
        for (const Json& p : peers) {
            // An id sent as a number is kept as its JSON text, so 7 becomes "7".
            const QString text = p.is_string() ? QString::fromStdString(p.get<std::string>()) : QString::fromStdString(p.dump());
            if (!text.isEmpty() && !p.is_null())
                _wsPeers.insert(text);
        }
    _syncOnSocket();
}

void VideoCallService::_syncOnSocket()
{
    // A guest without a peer id counts as not on the socket.
    for (VcGuest& g : guests)
        g.onSocket = g.peerId && _wsPeers.contains(*g.peerId);
}

void VideoCallService::_wsForget(QWebSocket* socket)
{
    // Acts only on the current socket, so a late end of an old one cannot wipe the state of its
    // successor. The socket itself is neither closed nor deleted here.
    if (!socket || socket != _ws)
        return;
    _ws = nullptr;
    _wsJoined = false;
    _wsPeers.clear();
    _syncOnSocket();
    _wsBeat.stop();
}

void VideoCallService::_wsStartHeartbeat()
{
    _wsBeat.stop();
    // Starts the count afresh, so silence from before this join is not held against the new
    // socket.
    _wsLastMs = LivePollClock::now();
    _wsBeat.every(kVcBeatMs, [this] {
        if (!_ws) {
            _wsBeat.stop();
            return;
        }
        const std::int64_t silence = LivePollClock::now() - _wsLastMs;
        if (silence <= kVcSilenceMs) {
            _ws->ping();
            if (!_wsSend(Json{{"t", "ping"}})) {
                _wsForget(_ws);
                _wsRetryLater();
            }
            return;
        }
        _warn(QStringLiteral("push socket silent for %1s — reconnecting").arg(silence / 1000));
        // Keeps the socket reachable for the close, because _wsForget() clears _ws.
        QPointer<QWebSocket> quiet = _ws;
        _wsForget(quiet);
        _wsClose(quiet, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("silent"));
        _wsRetryLater();
    });
}

void VideoCallService::_wsRetryLater()
{
    // A retry already waiting is left as it is, so several reports of one loss do not lengthen the
    // delay or raise the count.
    if (_wsStopped || _wsRetry.active() || _wsConnecting || !roomId || !_wsUrl)
        return;
    ++_wsAttempts;
    // The first attempt waits 1 s, the fifth 5 s, and from the thirtieth on 30 s. After a refusal
    // the wait is a flat 60 s, whatever the count.
    const int delay = _wsRefused ? 60'000 : std::min(std::max(_wsAttempts * 1000, 1000), 30'000);
    _wsRetry.once(delay, [this] { _wsConnect(); });
}

void VideoCallService::_wsResume()
{
    if (_wsStopped || !roomId)
        return;
    // A joined socket is tested with a ping and dropped if the send fails; one that has not joined
    // is closed at once.
    if (_wsJoined && _ws) {
        if (!_wsSend(Json{{"t", "ping"}}))
            _wsForget(_ws);
    } else if (_ws) {
        QPointer<QWebSocket> unjoined = _ws;
        _wsForget(unjoined);
        _wsClose(unjoined, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("resume"));
    }
    if (!_ws && !_wsConnecting) {
        // A waiting retry has to be stopped first, or _wsConnect() would see it active and return.
        _wsRetry.stop();
        _wsAttempts = 0;
        _wsConnect();
    }
    _spawn(_pollHost(), "poll");
}

void VideoCallService::_wsStop()
{
    // Set first, so that no connection or retry can start from here on. An attempt still under way
    // is closed in its connected handler, which checks this flag.
    _wsStopped = true;
    _wsRetry.stop();
    _wsBeat.stop();
    _wsJoined = false;
    _wsAttempts = 0;
    _wsRefused = false;
    _wsPeers.clear();
    _wsSent.clear();
    if (QPointer<QWebSocket> open = _ws) {
        // Cleared before the close, so nothing can send on a socket that is going away.
        _ws = nullptr;
        _wsClose(open, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
    }
}
