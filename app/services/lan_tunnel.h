#pragma once
// The phone tunnel of the data desk server: a mailbox of kind "room" on the video-call
// server whose phones (at most six) each get a WebRTC peer in the live engine, and the
// engine joins that peer's data-channel streams to the server's local port. The mailbox
// carries only the signalling; engine candidates leave in batches of at most 64.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class OnlineMeet;
class VcTimer;
class VideoCallService;

class LanTunnel : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using IceProvider = std::function<QCoro::Task<Json>()>;

    static constexpr int kMaxPhones = 6;
    static constexpr int kRefreshMs = 14400000;
    static constexpr int kBatchMs = 150;
    static constexpr int kBatch = 64;

    // `port` gives the local server's port (0 while it is not bound); `call` is the
    // video call whose engine carries the tunnels (the process's own unless given).
    LanTunnel(IceProvider ice, std::function<void()> onChange, std::function<int()> port,
              VideoCallService* call = nullptr, QObject* parent = nullptr);
    ~LanTunnel() override;

    // Fetches the ICE list, arms its four-hourly refresh and opens the mailbox.
    QCoro::Task<void> start();
    // Fetches the ICE list again and reopens the mailbox with it; a failing fetch
    // propagates and arms nothing.
    QCoro::Task<void> refreshIce();
    // Tells every phone "gone" and closes the mailbox.
    QCoro::Task<void> stop();
    // Drops every phone and gives the mailbox a new link code.
    QCoro::Task<void> newCode();

    bool ready() const;
    QString link() const;
    QString onlineUrl() const { return _shownUrl.isEmpty() ? link() : _shownUrl; }
    OnlineMeet& meet() { return *_meet; }
    const Json& ice() const { return *_ice; }

    // The phones holding a tunnel now; the local server trusts a tunnel header only
    // from these.
    const QStringList& admitted() const { return _peers; }
    bool isAdmitted(const QString& peer) const { return _peers.contains(peer); }

    // Screens' tests show a tunnel as open with a link of their own, without a mailbox.
    void setReady(bool ready, const QString& onlineUrl = QString());
    // Adds a phone; false when six others hold tunnels.
    bool admit(const QString& peer);

    // One mailbox message (what the mailbox's poll hands over).
    QCoro::Task<void> onMessage(QString from, QString type, Json data);

signals:
    void changed();

private:
    QCoro::Task<void> _offer(QString from, QString sdp);
    void _toPhone(const QString& peer, const QString& type, const Json& data);
    void _flush(const QString& peer);
    QCoro::Task<void> _drop(QString peer, bool tell = true);
    QCoro::Task<void> _dropAll();
    void _armRefresh();
    QCoro::Task<void> _timedRefresh();
    void _notify();
    QCoro::Task<Json> _fetchIce();
    VideoCallService& _call() const;

    IceProvider _iceProvider;
    std::function<void()> _onChange;
    std::function<int()> _portProvider;
    VideoCallService* _callService;
    std::unique_ptr<Json> _ice;
    std::unique_ptr<VcTimer> _refreshTimer;
    std::unique_ptr<OnlineMeet> _meet;
    QStringList _peers;
    std::map<QString, std::unique_ptr<Json>> _pending;
    std::map<QString, std::unique_ptr<VcTimer>> _flushTimers;
    bool _shownReady = false;
    QString _shownUrl;
    std::shared_ptr<bool> _alive;
};
