#pragma once
// A mailbox on the video-call server through which phones and this computer exchange
// signalling messages (`cam_api.php`: "pc_open", "pc_poll", "pc_send", "pc_close").
// Each mailbox has a kind ("cam_ip1", "room", …) whose code and keys live sealed in
// `<files>/ipcam/meet_<kind>.json`. The keys (`pk`, `k`) and links that carry them
// never reach a log.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class OnlineMeet : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using MessageFn = std::function<void(const QString& from, const QString& type, const Json& data)>;

    // The video-call server's origin (no trailing slash): TARNWICK_VIDEOCALL_URL, or the
    // address a tool or test set.
    static QString serverAddress();
    static void setServerAddress(const QString& origin);

    OnlineMeet(QString kind, int maxPeers, MessageFn onMessage, QObject* parent = nullptr);
    ~OnlineMeet() override;

    QString kind() const { return _kind; }
    bool running() const { return _running; }
    // True after a successful "pc_open"; false after `stop` or while reopening.
    bool ready() const { return _ready; }
    QString code() const { return _s; }

    // The ICE list given with "pc_open" (set before `start`).
    void setIce(const Json& list);

    // Once while stopped: loads or makes the keys, opens the mailbox and polls.
    void start();
    QCoro::Task<void> stop();
    // A new phone key: links made before stop working.
    QCoro::Task<void> newCode();
    QCoro::Task<void> updateIce(Json list);
    QString link(const QString& page, const QString& hash = QString()) const;
    // Queued while running, sent one after the other; failures are ignored. A null
    // `data` sends the message without data.
    void send(const QString& peer, const QString& type, const Json& data);
    void sendBatch(const QString& peer, const QString& type, const Json& batch);

    // Poll pauses; tests shorten them.
    struct Delays {
        int active = 700;
        int idle = 4000;
        int failed = 8000;
    };
    Delays delays;

signals:
    void changed();

private:
    QCoro::Task<void> _run(int generation);
    QCoro::Task<bool> _open();
    QCoro::Task<void> _drainSends();
    void _loadKeys();
    void _saveKeys();
    void _enqueue(const Json& body);

    QString _kind;
    int _maxPeers;
    MessageFn _onMessage;
    std::unique_ptr<Json> _ice;
    bool _running = false;
    bool _ready = false;
    bool _loaded = false;
    int _generation = 0;
    qint64 _cursor = 0;
    QString _s;
    QString _pk;
    QString _k;
    std::deque<QByteArray> _outbox;
    bool _sending = false;
    std::shared_ptr<bool> _alive;
};
