/*
 * Relays WebRTC signalling between phones in one mailbox room and the video call's engine. A
 * phone's offer, candidates and bye enter through onMessage; the engine's replies come back
 * through _toPhone, which gathers candidates into batches. The list of admitted peers decides
 * whose candidates are passed on and caps the number of phones. A timer renews the ICE servers
 * once start has run. Since the tunnel can be destroyed while a coroutine waits, code that resumes
 * checks a copy of _alive or a QPointer before touching members.
 */
#include "app/services/lan_tunnel.h"

#include "app/models/json_read.h"
#include "app/services/online_meet.h"
#include "app/services/vc_timer.h"
#include "app/services/video_call_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/logged_task.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QPointer>

LanTunnel::LanTunnel(IceProvider ice, std::function<void()> onChange, std::function<int()> port, VideoCallService* call,
                     QObject* parent)
    : QObject(parent)
    , _iceProvider(std::move(ice))
    , _onChange(std::move(onChange))
    , _portProvider(std::move(port))
    , _callService(call)
    , _ice(std::make_unique<Json>(Json::array()))
    , _refreshTimer(std::make_unique<VcTimer>())
    , _alive(std::make_shared<bool>(true))
{
    _meet = std::make_unique<OnlineMeet>(QStringLiteral("room"), kMaxPhones,
                                         [this](const QString& from, const QString& type, const Json& data) {
                                             return onMessage(from, type, data);
                                         });
    // Changes in the room are passed on as the signal alone; _onChange is not called for them.
    connect(_meet.get(), &OnlineMeet::changed, this, &LanTunnel::changed);
}

// Suspended coroutines and timer callbacks hold their own copy of this flag, so they can still
// read it once the members are gone.
LanTunnel::~LanTunnel() { *_alive = false; }

VideoCallService& LanTunnel::_call() const { return _callService ? *_callService : VideoCallService::instance(); }

// A true value from setReady wins over the room's state, while false leaves the room's own answer
// in force.
bool LanTunnel::ready() const { return _shownReady || _meet->ready(); }

QString LanTunnel::link() const { return _meet->link(QStringLiteral("t/")); }

void LanTunnel::setReady(bool ready, const QString& onlineUrl)
{
    _shownReady = ready;
    _shownUrl = onlineUrl;
    _notify();
}

void LanTunnel::_notify()
{
    if (_onChange)
        _onChange();
    emit changed();
}

// Without a provider, or when it yields something other than an array, the list is empty. A
// provider's exception passes through: start swallows it, refreshIce lets it reach its caller.
QCoro::Task<LanTunnel::Json> LanTunnel::_fetchIce()
{
    if (!_iceProvider)
        co_return Json::array();
    auto fetching = _iceProvider();
    Json list = co_await fetching;
    co_return list.is_array() ? list : Json::array();
}

void LanTunnel::_armRefresh()
{
    // A failing timed refresh is logged and tried again four hours on; it never ends the
    // later refreshes.
    _refreshTimer->once(kRefreshMs, [this, alive = _alive] {
        if (*alive)
            runLogged(_timedRefresh(), "LanTunnel");
    });
}

QCoro::Task<void> LanTunnel::_timedRefresh()
{
    // The failure may arrive after the tunnel is destroyed, so the timer is armed again only if it
    // still exists. After a success refreshIce has already armed it.
    QPointer<LanTunnel> self(this);
    try {
        auto refreshing = refreshIce();
        co_await refreshing;
    } catch (const std::exception& failure) {
        AppLogger::warn(QStringLiteral("LanTunnel"), QStringLiteral("ICE refresh failed: %1").arg(QString::fromUtf8(failure.what())));
        if (self)
            _armRefresh();
    }
}

QCoro::Task<void> LanTunnel::start()
{
    std::shared_ptr<bool> alive = _alive;
    Json list = Json::array();
    try {
        auto fetching = _fetchIce();
        list = co_await fetching;
    } catch (const std::exception&) {
        // Phones then go without ICE servers; the engine's own list serves their peers.
    }
    if (!*alive)
        co_return;
    *_ice = std::move(list);
    // The room gets its servers before it starts, even if the list is empty after a failed fetch.
    _meet->setIce(*_ice);
    _refreshTimer->stop();
    _armRefresh();
    _meet->start();
}

// If the fetch throws, the old list stays in use. The timer is armed anew at the end, so a refresh
// asked for by hand puts the next timed one a full interval later.
QCoro::Task<void> LanTunnel::refreshIce()
{
    std::shared_ptr<bool> alive = _alive;
    auto fetching = _fetchIce();
    Json list = co_await fetching;
    if (!*alive)
        co_return;
    *_ice = std::move(list);
    auto updating = _meet->updateIce(*_ice);
    co_await updating;
    if (!*alive)
        co_return;
    _refreshTimer->stop();
    _armRefresh();
}

QCoro::Task<void> LanTunnel::stop()
{
    std::shared_ptr<bool> alive = _alive;
    _refreshTimer->stop();
    // Phones are dropped while the room still runs, because _drop sends each its "gone" message
    // through it.
    auto dropping = _dropAll();
    co_await dropping;
    if (!*alive)
        co_return;
    auto stopping = _meet->stop();
    co_await stopping;
}

QCoro::Task<void> LanTunnel::newCode()
{
    std::shared_ptr<bool> alive = _alive;
    auto dropping = _dropAll();
    co_await dropping;
    if (!*alive)
        co_return;
    auto renewing = _meet->newCode();
    co_await renewing;
}

QCoro::Task<void> LanTunnel::_dropAll()
{
    std::shared_ptr<bool> alive = _alive;
    // Iterates over a copy, since _drop removes entries from _peers and others may change it
    // during the waits.
    const QStringList peers = _peers;
    for (const QString& peer : peers) {
        auto dropping = _drop(peer);
        co_await dropping;
        if (!*alive)
            co_return;
    }
}

// A peer already listed gets true even when the tunnel is full, and is neither added twice nor
// announced again.
bool LanTunnel::admit(const QString& peer)
{
    if (_peers.contains(peer))
        return true;
    if (_peers.size() >= kMaxPhones)
        return false;
    _peers.append(peer);
    _notify();
    return true;
}

QCoro::Task<void> LanTunnel::onMessage(QString from, QString type, Json data)
{
    if (type == QLatin1String("offer")) {
        auto offering = _offer(from, jsonread::textForm(jsonread::find(data, "sdp")));
        co_await offering;
    } else if (type == QLatin1String("candidate")) {
        // Candidates count only after the peer's offer has been admitted; from anyone else they
        // are ignored.
        if (!_peers.contains(from))
            co_return;
        const Json* mid = jsonread::find(data, "sdpMid");
        const Json* index = jsonread::find(data, "sdpMLineIndex");
        _call().tunnelCandidate(from, jsonread::textForm(jsonread::find(data, "candidate")),
                                mid && !mid->is_null() ? std::optional<QString>(jsonread::textForm(mid)) : std::nullopt,
                                index && index->is_number() ? index->get<int>() : 0);
    } else if (type == QLatin1String("bye")) {
        // The phone is leaving by itself, so it is not sent "gone".
        auto dropping = _drop(from, false);
        co_await dropping;
    }
}

QCoro::Task<void> LanTunnel::_offer(QString from, QString sdp)
{
    std::shared_ptr<bool> alive = _alive;
    // An admitted phone may send a new offer when all places are taken; only newcomers are refused
    // as "full".
    if (!_peers.contains(from) && _peers.size() >= kMaxPhones) {
        _meet->send(from, QStringLiteral("refused"), Json{{"why", "full"}});
        co_return;
    }
    const int port = _portProvider ? _portProvider() : 0;
    if (!sdp.isEmpty() && port > 0) {
        // Admitted before the engine is asked, so that candidates arriving during the wait pass
        // the check in onMessage.
        admit(from);
        const QString ice = _ice->empty() ? QString() : QString::fromStdString(_ice->dump());
        QPointer<LanTunnel> self(this);
        auto offering = _call().tunnelOffer(ice, from, port, sdp, [self, from](const QString& type, const Json& data) {
            if (self)
                self->_toPhone(from, type, data);
        });
        const bool answered = co_await offering;
        if (!*alive)
            co_return;
        if (answered)
            co_return;
        // The engine declined, so the place is given back. If a bye removed the peer during the
        // wait, nothing changes here and no notice goes out.
        if (_peers.removeAll(from) > 0)
            _notify();
    }
    // Reached when the offer has no SDP, when there is no port above 0, and when the engine
    // declined.
    _meet->send(from, QStringLiteral("refused"), Json{{"why", "engine"}});
}

void LanTunnel::_toPhone(const QString& peer, const QString& type, const Json& data)
{
    // Connection states stay on this side: "failed" and "closed" drop the phone without a message,
    // other states are ignored.
    if (type == QLatin1String("state")) {
        const QString state = jsonread::textForm(jsonread::find(data, "state"));
        if (state == QLatin1String("failed") || state == QLatin1String("closed"))
            runLogged(_drop(peer, false), "LanTunnel");
        return;
    }
    if (type == QLatin1String("candidate")) {
        auto& pending = _pending[peer];
        if (!pending)
            pending = std::make_unique<Json>(Json::array());
        pending->push_back(data);
        auto& timer = _flushTimers[peer];
        // Only the first candidate of a batch starts the timer; later ones join without restarting
        // it, so a steady stream cannot hold a batch back beyond kBatchMs.
        if (!timer) {
            timer = std::make_unique<VcTimer>();
            timer->once(kBatchMs, [this, peer, alive = _alive] {
                if (*alive)
                    _flush(peer);
            });
        }
        return;
    }
    // Other types go out at once and may overtake candidates still waiting in a batch.
    _meet->send(peer, type, data);
}

void LanTunnel::_flush(const QString& peer)
{
    // Safe from the timer's own call: it has let go of its ticker before firing.
    _flushTimers.erase(peer);
    auto found = _pending.find(peer);
    if (found == _pending.end())
        return;
    // The list is taken out before sending, so a later candidate opens a new batch with its own
    // timer.
    const Json list = std::move(*found->second);
    _pending.erase(found);
    // Long lists are split: 2 * kBatch + 1 candidates go out as three messages, the last holding
    // one.
    for (std::size_t at = 0; at < list.size(); at += kBatch) {
        Json chunk = Json::array();
        for (std::size_t i = at; i < std::min(list.size(), at + kBatch); ++i)
            chunk.push_back(list[i]);
        _meet->sendBatch(peer, QStringLiteral("candidate"), chunk);
    }
}

QCoro::Task<void> LanTunnel::_drop(QString peer, bool tell)
{
    // Makes repeated drops harmless: when a bye is followed by a "closed" state, the second call
    // ends here and the engine is not told again.
    if (_peers.removeAll(peer) == 0)
        co_return;
    _notify();
    // Unsent candidates are discarded with their timer, so none follow the "gone" message.
    if (auto t = _flushTimers.find(peer); t != _flushTimers.end()) {
        t->second->stop();
        _flushTimers.erase(t);
    }
    _pending.erase(peer);
    if (tell)
        _meet->send(peer, QStringLiteral("gone"), Json());
    auto leaving = _call().tunnelGone(peer);
    co_await leaving;
}
