#pragma once
// A mailbox on the video-call server through which phones on other networks and this
// computer exchange signalling messages (`cam_api.php`: "pc_open", "pc_poll", "pc_send",
// "pc_close"). Each mailbox has a kind ("room", "cam_ip1", …) whose identity lives in
// `<files>/ipcam/meet_<kind>.json` with the host key and the link code sealed. The keys
// and links that carry them never reach a log.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class OnlineMeet : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Each message is handled to its end before the next is handed over.
    using MessageFn = std::function<QCoro::Task<void>(const QString& from, const QString& type, const Json& data)>;

    // The setting that holds the mailbox base address (https only; empty: no mailboxes).
    static constexpr const char* kBaseSetting = "videocall_mailbox_base";
    static constexpr int kIdleMs = 4000;
    static constexpr int kBusyMs = 700;
    static constexpr int kRefusedMs = 8000;
    static constexpr int kBusyWindowMs = 30000;
    static constexpr int kCloseLimitMs = 4000;

    // The mailbox base (no trailing slash): the address a tool or test set, else the
    // setting as last read; empty when absent or not https.
    static QString serverAddress();
    static void setServerAddress(const QString& origin);
    // Reads the setting into the address above.
    static QCoro::Task<void> loadServerAddress();

    OnlineMeet(QString kind, int maxPeers, MessageFn onMessage, QObject* parent = nullptr);
    ~OnlineMeet() override;

    QString kind() const { return _kind; }
    int maxPeers() const { return _maxPeers; }
    bool running() const { return _running; }
    // The server accepted the last open.
    bool ready() const { return _isOpen; }
    QString code() const { return _meetId; }

    // The ICE list handed to the server with "pc_open" (set before `start`).
    void setIce(const Json& list);
    const Json& ice() const { return *_ice; }

    // Once while stopped: loads or makes the identity, opens the mailbox and polls.
    void start();
    // Sends "pc_close" when open, waiting at most four seconds.
    QCoro::Task<void> stop();
    // A new link code: links made before stop working; the mailbox id stays.
    QCoro::Task<void> newCode();
    QCoro::Task<void> updateIce(Json list);
    QString link(const QString& page, const QString& hash = QString()) const;
    // Queued while running and sent one after the other in call order; a failed send is
    // dropped. A null `data` sends null.
    void send(const QString& peer, const QString& type, const Json& data);
    void sendBatch(const QString& peer, const QString& type, const Json& batch);

    // The clock of the poll pauses and the close limit: the wall clock unless a test
    // records or shortens them. `after` calls `fire` once, `ms` from now, unless
    // `context` is gone by then.
    struct Clock {
        std::function<std::int64_t()> now;
        std::function<void(int ms, QObject* context, std::function<void()> fire)> after;
    };
    Clock clock;

signals:
    void changed();

private:
    struct Reply;
    QCoro::Task<Reply> _call(QByteArray body, int limitMs = 0);
    QCoro::Task<void> _begin();
    QCoro::Task<void> _open();
    QCoro::Task<void> _tick();
    void _arm(int ms);
    QCoro::Task<void> _drainSends();
    void _load();
    void _save();
    void _enqueue(Json body);
    Json _body(const char* action) const;
    static QString _hex(int bytes);

    QString _kind;
    int _maxPeers;
    MessageFn _onMessage;
    QString _meetId;
    QString _hostKey;
    QString _linkCode;
    bool _isOpen = false;
    bool _running = false;
    std::int64_t _cursor = 0;
    int _armed = 0;
    bool _ticking = false;
    std::int64_t _busyUntil = 0;
    std::deque<QByteArray> _outbox;
    bool _sending = false;
    std::unique_ptr<Json> _ice;
    std::shared_ptr<bool> _alive;
};
