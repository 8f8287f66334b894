#pragma once
// Phones as cameras of the live studio: numbered camera slots, each with a name, a
// resolution, a six-digit PIN and a mailbox on the video-call server through which its
// phone signs in and signals; accepted phones are handed to the video call as the
// camera's LAN slot. The phones' data channel brings preview pictures and teleprompter
// requests. One per process; screens rebuild on `rev`.

#include "app/services/live/live_poll_clock.h"
#include "app/services/pin_guard.h"

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class IpCameraLan;
class OnlineMeet;
struct TpScriptItem;

// One camera.
class IpCamSlot {
public:
    IpCamSlot();
    ~IpCamSlot();

    QString slot;
    QString name;
    int res = 720;
    QString pin;
    std::unique_ptr<OnlineMeet> meet;
    PinGuard guard;

    // The number after "ip"; 0 when that is not a number.
    int number() const;
};

// A phone accepted on a camera.
struct IpCamPhone {
    QString peer;
    QString slot;
    QString name;
    qint64 since = 0;
    qint64 lastSeen = 0;
    QString state = QStringLiteral("new");
};

class IpCameraServer : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using CameraPtr = std::shared_ptr<IpCamSlot>;

    static constexpr int kMaxCameras = 8;
    static constexpr int kSweepMs = 10000;
    static constexpr qint64 kSilentMs = 60000;
    static constexpr int kIceMs = 14400000;
    static constexpr int kCandidateMs = 150;
    static constexpr int kBatch = 64;
    static constexpr int kThumbMinBytes = 1024;
    static constexpr qint64 kThumbTextLimit = 1 << 20;

    static IpCameraServer& instance();

    explicit IpCameraServer(QObject* parent = nullptr);
    ~IpCameraServer() override;

    QCoro::Task<bool> start();
    QCoro::Task<void> stop();
    QCoro::Task<CameraPtr> addCamera();
    QCoro::Task<void> removeCamera(QString slot);
    QCoro::Task<void> updateCamera(QString slot, std::optional<QString> name = std::nullopt,
                                   std::optional<int> res = std::nullopt);
    QCoro::Task<void> setCameraPin(QString slot, QString pin);
    QCoro::Task<void> newCameraCode(QString slot);
    void unblockCamera(const QString& slot);

    CameraPtr cameraFor(const QString& slot) const;
    const IpCamPhone* phoneIn(const QString& slot) const;
    std::optional<QByteArray> thumbForSlot(const QString& slot) const;
    QString cameraLink(const IpCamSlot& camera) const;

    QCoro::Task<void> dropPhone(QString peer, std::optional<QString> why = std::nullopt);
    QCoro::Task<void> wantThumbs(bool on);
    QCoro::Task<void> refreshIce();

    // From the video call: the engine's signalling for a phone, a phone's data-channel
    // message, and a phone's connection state.
    void push(const QString& peer, const QString& type, const Json& data);
    QCoro::Task<void> onPhoneMessage(QString peer, QString text);
    void setPhoneState(const QString& peer, const QString& state);

    const std::vector<CameraPtr>& cameras() const { return _cameras; }
    const std::vector<IpCamPhone>& phones() const { return _phones; }
    bool running() const { return _running; }
    int rev() const { return _rev; }
    // Why the camera file could not be written last time; none after a good write.
    std::optional<QString> writeError() const { return _writeError; }
    QString cameraFile() const;

    // Test seams: the video call and key store, the candidate gathering time, and the
    // mailboxes' poll pauses. Times (`since`, `lastSeen`) and the sweep, ICE and batch
    // timers run on the installed `LivePollClock`.
    IpCameraLan* lan;
    int candidateMs = kCandidateMs;
    std::function<void(OnlineMeet&)> meetMade;

    // Steps the timers run; public for the screens' and tests' sake.
    QCoro::Task<void> _sweepGone();
    void _flushCandidates(const QString& peer);
    // How many of the engine's candidates wait for `peer`'s next batch.
    int candidatesWaiting(const QString& peer) const;
    Json _tpStateFrom(const QVariantMap& status, const QList<TpScriptItem>& rundown, int pcAt,
                      std::optional<int> wanted) const;

signals:
    void changed(int rev);

private:
    void _bump();
    qint64 _now() const;
    CameraPtr _makeSlot(const QString& slot, const QString& name, const QString& pin, int res);
    QCoro::Task<void> _loadCameras();
    QCoro::Task<void> _writeCameras();
    QCoro::Task<void> _camMessage(std::weak_ptr<IpCamSlot> camera, QString from, QString type, Json data);
    QCoro::Task<std::optional<QString>> _acceptOffer(QString ice, QString name, QString peer, QString sdp,
                                                     QString slot);
    QCoro::Task<void> _sendCtrl(QString peer, QString text, bool mailboxFallback);
    QCoro::Task<void> _answerTp(QString peer, std::optional<int> wanted, Json rid);
    QCoro::Task<void> _stopCameras();
    QCoro::Task<void> _dropPhoneIn(QString slot, std::optional<QString> why = std::nullopt);
    IpCamPhone* _phone(const QString& peer);
    static QString _randomPin();
    static Json _refusal(const PinResult& result);

    std::vector<CameraPtr> _cameras;
    std::vector<IpCamPhone> _phones;
    bool _running = false;
    int _rev = 0;
    std::map<QString, std::weak_ptr<IpCamSlot>> _online;
    std::map<QString, QByteArray> _thumbs;
    int _thumbMs = 0;
    std::unique_ptr<Json> _ice;
    std::map<QString, std::unique_ptr<Json>> _candBatch;
    std::map<QString, std::unique_ptr<LivePollClock::Ticker>> _candTimers;
    std::unique_ptr<LivePollClock::Ticker> _sweepTimer;
    std::unique_ptr<LivePollClock::Ticker> _iceTimer;
    std::optional<QString> _writeError;
    std::shared_ptr<bool> _alive;
};
