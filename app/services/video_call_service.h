#pragma once
// The video call of a live show: the room on the video-call server (HTTPS JSON actions,
// the host poll and a push socket), the host's credentials for it, the relay of
// signalling between the live engine and each guest, the guest slots with their desk
// audio and box sizes, and the session file that lets a show survive a restart. The
// media themselves live in the live engine and are driven through its "vc*" calls.
// Everything runs on the UI event loop; screens rebuild on `changed`.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/vc_guest.h"
#include "app/services/vc_timer.h"

class QWebSocket;
class VcError;
template <typename T>
class SharedResult;

// What the engine reports about a phone camera's slot on the local network.
struct VcLanSlot {
    QString slot;
    int textureIndex = -1; // the engine texture of the phone's picture; -1 when none
    int width = 0;
    int height = 0;
    bool listening = false;
};

// A slot as another part reports it (a phone camera's server, or a test of a screen that
// shows guests without a running call).
struct VcReportedGuest {
    QString slot;
    QString invite;
    QString peer;
    QString name;
    QString label;
    bool phone = false;
};

class VideoCallService : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // A phone tunnel's receiver of the signals meant for its peer (type, data).
    using SignalHandler = std::function<void(const QString& type, const Json& data)>;

    static VideoCallService& instance();
    explicit VideoCallService(QObject* parent = nullptr);
    ~VideoCallService() override;

    // What the backend's "videocall/start" answers; the session service unless replaced.
    void setStartRequest(std::function<QCoro::Task<Json>()> request);

    // Starts a call when none runs: null on success, else one sentence for the user.
    // Concurrent callers share one start.
    QCoro::Task<std::optional<QString>> start();
    // Brings back the room of a show that was running when the application went away.
    QCoro::Task<void> resumeIfSaved();
    // Closes the room for good. `closeCutMs` bounds the wait for the server's answer to
    // "close" (the quit path); the file and the engine are released either way.
    QCoro::Task<void> endCall(int closeCutMs = 0);
    // The application came back to the foreground.
    void applicationResumed();

    // Reads the three call settings into the fields below.
    QCoro::Task<void> loadSettings();

    bool running() const { return roomId.has_value(); }
    const std::optional<QString>& room() const { return roomId; }
    const std::optional<QString>& lastFailure() const { return _lastFailure; }

    // Guests and lookups.
    std::vector<VcGuest> allPeers() const;
    std::vector<VcGuest> connectedGuests() const;
    VcGuest* guestByInvite(const QString& id);
    // The same lookup for readers: slot id, invite id or peer id, call guests first.
    const VcGuest* findGuest(const QString& id) const;
    // Replaces the call guests and phone-camera slots with what was reported.
    void reportGuests(std::vector<VcReportedGuest> reported);
    VcGuest* guestByPeer(const std::optional<QString>& peerId);
    VcGuest* guestBySlot(const QString& slot);
    std::optional<VcGuest> addSlot();
    QCoro::Task<void> setListen(QString slot, bool on);
    QCoro::Task<void> reapplyDeskAudio();
    QCoro::Task<void> pushGuestBox(QString slot, int w, int h);
    void forgetGuestBox(const QString& slot);
    void forgetGuestBoxes();
    QCoro::Task<void> restartAudio();
    QCoro::Task<void> pushGuestCap(QString slot);

    // The host's controls over one slot (found again by its id after every wait).
    QCoro::Task<void> admit(QString slot);
    QCoro::Task<void> reject(QString slot);
    // Null when done, else the message to show; the engine lets the peer go either way.
    QCoro::Task<std::optional<QString>> kick(QString slot);
    // Null on success, else the message to show; the old link stays when it could not be
    // revoked.
    QCoro::Task<std::optional<QString>> createLink(QString slot);
    QCoro::Task<std::optional<QString>> clearLink(QString slot);
    QCoro::Task<void> refreshGuest(QString slot);
    QCoro::Task<void> setMuted(QString slot, bool muted);
    QCoro::Task<void> setMicLock(QString slot, bool locked);
    QCoro::Task<void> setCameraOff(QString slot, bool off);
    QCoro::Task<void> setVolume(QString slot, double volume);
    QCoro::Task<void> setAirMuted(QString slot, bool muted);
    void setDesignation(const QString& slot, const QString& designation);
    void setGuestPhoto(const QString& slot, const std::optional<QString>& path);
    void setGuestPhotoAlways(const QString& slot, bool always);
    QCoro::Task<void> setHostCam(bool on);
    QCoro::Task<void> setTalkback(bool on);
    // The call settings; guests already connected are brought up to date.
    QCoro::Task<void> setGuestCodec(QString codec);
    QCoro::Task<void> setMaxGuestRes(int maxRes);
    QCoro::Task<void> setFitGuestToBox(bool fit);

    // Phone cameras and tunnels that share the call's engine, with or without a call.
    bool lanListenPage() const { return _lanListenPage; }
    // The IP-camera screen is open: desk audio of the camera slots follows their
    // `listen` only while it is.
    void setLanListenPage(bool on);
    // The camera slot `slot` (made, as "IP camera <n>", when missing).
    VcGuest& _lanSlot(const QString& slot, const QString& name);
    void setLanSlotName(const QString& slot, const QString& name);
    void removeLanSlot(const QString& slot);
    // Keeps only slots with a phone or a picture.
    void removeLanSlots();
    // A camera phone's offer (its PIN already accepted); true when the engine took it.
    // A second phone on a slot replaces the first.
    QCoro::Task<bool> lanPhoneOffer(QString ice, QString name, QString peer, QString sdp, QString slot);
    void lanAnswer(const QString& peer, const QString& sdp);
    void lanCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& sdpMid, int sdpMLineIndex);
    QCoro::Task<void> lanPhoneGone(QString peer);
    // A phone tunnel to a local server's `port`; true when the engine answered (the
    // answer went to `handler`).
    QCoro::Task<bool> tunnelOffer(QString ice, QString peer, int port, QString sdp, SignalHandler handler);
    void tunnelCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& sdpMid, int sdpMLineIndex);
    QCoro::Task<void> tunnelGone(QString peer);
    bool lanPumpRunning() const;
    // Where signals for camera phones go (the IP-camera server unless replaced).
    std::function<void(const QString& peer, const QString& type, const Json& data)> lanSignal;
    // Where the engine's link state of a camera phone goes (the IP-camera server's record of
    // that phone unless replaced): its sweep keeps a connected phone.
    std::function<void(const QString& peer, const QString& state)> lanPhoneState;
    // Where a camera phone's data-channel texts go (the IP-camera server unless replaced):
    // its previews and teleprompter requests.
    std::function<void(const QString& peer, const QString& text)> lanPhoneText;
    const VcGuest* lanSlot(const QString& slot) const;
    void reportLanSlot(const VcLanSlot& slot);
    void dropLanSlot(const QString& slot);
    void attachLanPeer(const QString& slot, const QString& peerId);
    void addTunnel(const QString& peerId, SignalHandler handler);
    void removeTunnel(const QString& peerId);

    std::vector<VcGuest> guests;
    std::vector<VcGuest> lanSlots;
    // Set by the live studio while it is open: a guest's picture was attached.
    std::function<void(const VcGuest&)> onGuestAttached;
    bool talkback = true;
    bool hostCam = true;
    bool fitGuestToBox = false;
    int maxGuestRes = 720;
    QString guestCodec = QStringLiteral("h264");

signals:
    void changed();

private:
    friend class VideoCallServiceProbe;
    struct SentSignal {
        QString to, type;
        Json data;
    };

    // Requests.
    QCoro::Task<Json> _call(QString action, Json args);
    void _noteFailure(const QString& action, const QString& code, const QString& error);
    static QString _shortReason(const QString& error);
    Json _roomArgs() const;
    void _log(const QString& text) const;
    void _warn(const QString& text) const;

    // Session.
    QCoro::Task<std::optional<QString>> _startSession();
    QCoro::Task<std::optional<QString>> _startSteps();
    QCoro::Task<void> _renewInvites();
    QCoro::Task<void> _fetchIce();
    void _saveSession();
    std::optional<Json> _loadSession() const;
    QString _sessionFile() const;
    QCoro::Task<void> _initEngine();
    QCoro::Task<bool> _ensureMicPermission();
    QCoro::Task<void> _detachDead();
    QCoro::Task<void> _releaseEngine();
    void _startPolling();
    void _stopPolling();
    void _pollHostTick();

    // Outgoing signals.
    QCoro::Task<void> _signal(QString to, QString type, Json data);
    void _lanLinkState(const QString& peer, const QString& state);
    void _lanText(const QString& peer, const QString& text);
    QCoro::Task<void> _signalHttp(QString to, QString type, Json data);
    void _queueCandidate(const QString& to, const Json& candidate);
    void _flushCandidates(const QString& to);
    void _sendCandidates(const QString& to, std::vector<Json> candidates);
    void _candStop();
    void _spawn(QCoro::Task<void> task, const char* what);

    // Poll and server messages.
    QCoro::Task<void> _pollHost();
    void _applyRoomState(const Json& state);
    QCoro::Task<void> _handleServerMessage(Json message);
    QCoro::Task<void> _attachOffer(QString from, QString sdp);
    QCoro::Task<void> _answerOffer(QString from, QString sdp);
    void _keepOffer(const QString& peer, const QString& sdp);
    bool _keepCandidate(const QString& peer, const Json& data);
    QCoro::Task<void> _addCandidate(QString peer, Json data);
    void _attachAdmitted();
    void _offAirUnlessAdmitted(VcGuest& g);

    // Push socket.
    void _captureWsUrl(const Json& reply);
    void _wsConnect();
    void _wsRetryLater();
    void _wsStartHeartbeat();
    void _wsTakePeers(const Json& peers);
    void _syncOnSocket();
    void _wsForget(QWebSocket* socket);
    void _wsClose(QWebSocket* socket, int code, const QString& reason);
    void _wsResume();
    void _wsStop();
    void _wsMessage(QWebSocket* socket, const QString& frame);
    bool _wsSend(const Json& message);
    bool _wsSignal(const QString& to, const QString& type, const Json& data);
    void _wsChainAppend(Json message);
    QCoro::Task<void> _wsRunChain();

    // Host controls.
    QCoro::Task<void> _control(QString cmd, QString peer, std::optional<bool> value = std::nullopt);
    QCoro::Task<void> _controlOrThrow(QString cmd, QString peer, std::optional<bool> value = std::nullopt);
    QCoro::Task<void> _sendToggle(QString slot, QString name, bool value);
    // Sets a connected guest's flag, shows it and sends it as toggle `name`.
    QCoro::Task<void> _setGuestFlag(QString slot, bool VcGuest::*flag, QString name, bool value);
    QCoro::Task<void> _releaseGuestShape(QString slot);
    std::vector<QString> _connectedSlots() const;
    QCoro::Task<void> _pushCapToConnected();

    // Guests and engine events.
    void _pollNativeTick();
    QCoro::Task<void> _pollNative();
    QCoro::Task<void> _drainNative();
    bool _negotiating() const;
    void _logConnected(const QString& slot);
    void _resetSlotGuest(VcGuest& guest);
    void _maybeRecoverGuest(const QString& slot);
    QCoro::Task<void> _checkGuestAudio();
    QCoro::Task<void> _pushListen(QString slot);
    bool _listenValue(const VcGuest& guest) const;
    QCoro::Task<void> _sendBox(QString slot, int w, int h);
    QCoro::Task<void> _sendCtrl(QString slot, Json message);
    int _boxMinPx() const;
    QCoro::Task<void> _afterRelease();
    void _startLanPump();
    void _stopLanPumpWhenIdle();
    QCoro::Task<void> _pushLanListen();

    std::function<QCoro::Task<Json>()> _startRequest;
    std::optional<QString> _base;
    std::optional<QString> _appToken;
    std::optional<QString> roomId;
    std::optional<QString> _hostToken;

    std::optional<QString> _wsUrl;
    QPointer<QWebSocket> _ws;
    bool _wsJoined = false;
    int _wsAttempts = 0;
    VcTimer _wsRetry;
    bool _wsRefused = false;
    bool _wsStopped = false;
    bool _wsConnecting = false;
    QSet<QString> _wsPeers;
    std::deque<std::pair<QString, SentSignal>> _wsSent;
    int _wsSeq = 0;
    std::deque<Json> _wsQueue;
    bool _wsChainRunning = false;
    VcTimer _wsBeat;
    VcTimer _wsConnectTimer;
    std::int64_t _wsLastMs = 0;

    std::map<QString, std::vector<Json>> _candQueue;
    std::map<QString, std::unique_ptr<VcTimer>> _candTimers;
    int _sentWs = 0, _sentHttp = 0, _recvWs = 0, _recvPoll = 0;
    std::map<QString, std::int64_t> _offerAt;
    // Offers not handed to the engine yet, by peer: of peers the call does not know yet (a
    // page offers as soon as it opens, and its offer can overtake the join the host polls
    // for), until the peer joins; of peers the host has not admitted, until admitted.
    std::map<QString, QString> _earlyOffers;
    static constexpr std::size_t kEarlyOffersKept = 8;
    // The candidates of those peers, and of peers whose offer the engine is answering,
    // until the engine has the offer.
    std::map<QString, std::vector<Json>> _heldCandidates;
    static constexpr std::size_t kHeldCandidatesKept = 64;
    QSet<QString> _answering;
    int _nativeTicks = 0;
    bool _draining = false;
    int _pollTicks = 0;
    std::int64_t _cursor = 0;
    std::int64_t _lastSeq = 0;
    int _pollRefusals = 0;
    bool _pollAgain = false;
    VcTimer _pollAgainTimer;
    VcTimer _hostTimer;
    VcTimer _nativeTimer;
    bool _polling = false;
    std::shared_ptr<SharedResult<std::optional<QString>>> _starting;
    std::map<QString, std::pair<int, int>> _boxSent;
    QString _iceJson = QStringLiteral("[]");
    bool _lanListenPage = false;
    int _audioMisses = 0;
    std::int64_t _audioRestartAt = 0;
    bool _restartingAudio = false;
    std::map<QString, std::int64_t> _badSince, _reofferAt;
    QSet<QString> _lanPeers;
    std::map<QString, SignalHandler> _tunnels;
    VcTimer _lanPump;
    std::optional<QString> _lastFailure;
    bool _observing = false;
};
