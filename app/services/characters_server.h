#pragma once
// The characters server: the local HTTP server through which phones and laptops fill
// the live project's variables, send media into them and edit the election board,
// behind a six-digit PIN with per-device lockouts. One per process; the live studio
// plugs its data in through hooks, and a dead studio is an absent hook.

#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"
#include "app/services/pin_guard.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LanTunnel;
class PhoneHttpServer;
struct CharactersIo;

enum class ServerState { off, starting, running, error };

// A hook the studio (or a panel) plugs in. It counts as absent once its owner is gone,
// so a request never calls into a closed studio.
template <typename Sig>
class CharactersHook;
template <typename R, typename... A>
class CharactersHook<R(A...)> {
public:
    void set(QObject* owner, std::function<R(A...)> fn)
    {
        _owner = owner;
        _owned = owner != nullptr;
        _fn = std::move(fn);
    }
    void clear() { set(nullptr, nullptr); }
    explicit operator bool() const { return _fn && (!_owned || _owner); }
    R operator()(A... args) const { return _fn(std::forward<A>(args)...); }

private:
    QPointer<QObject> _owner;
    bool _owned = false;
    std::function<R(A...)> _fn;
};

class CharactersServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstPort = 8099;
    static constexpr int kLastPort = 8110;
    static constexpr qint64 kUploadLimit = 209715200;
    static constexpr qint64 kJsonLimit = 1 << 20;
    static constexpr int kRecentFiles = 200;

    static CharactersServer& instance();

    explicit CharactersServer(QObject* parent = nullptr);
    ~CharactersServer() override;

    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    QCoro::Task<void> setPin(const QString& wish = QString());
    QCoro::Task<void> newOnlineCode();
    void unblockAll();
    int blockedDevices() const { return guard.blockedCount(); }

    QString url() const;
    QString lanUrl() const;
    bool showingOnline() const;

    int changes() const { return _changes; }
    ServerState state() const { return _state; }
    std::optional<QString> errorText() const { return _errorText; }
    QString pin() const { return _pin; }
    int port() const { return _port; }
    QStringList addresses() const { return _addresses; }
    int requestCount() const;
    QStringList recentFiles() const { return _recentFiles; }
    LanTunnel* tunnel() const { return _tunnel.get(); }

    static QString dayFolderFor(const QString& root, const QDateTime& moment);
    static QString _plainError(int errnoValue);
    static bool _looksLikePin(const QString& text);
    static QString _safeName(const QString& given);
    static QString _mimeFor(const QString& path);
    static QStringList _localAddresses();

    CharactersHook<LiveVariables()> variables;
    CharactersHook<void(QString, int, QString)> onSetValue;
    CharactersHook<void(QString, int)> onDeleteValue;
    CharactersHook<ElectionBoard()> election;
    CharactersHook<void(ElectionState)> onElectionState;
    CharactersHook<QCoro::Task<QString>()> uploadFolder;

    PinGuard guard;

    // Test seams: the address to bind (127.0.0.1 in tests, never 0.0.0.0) and the ports.
    QString bindHost = QStringLiteral("0.0.0.0");
    int firstPort = kFirstPort;
    int lastPort = kLastPort;

    // Work for the request threads; the UI thread only.
    void _notify();
    QString _deviceOf(const QString& remote, const QString& tunPeer) const;
    void _noteWritten(const QString& path);
    bool _servable(const QString& path) const;

signals:
    void changed();

private:
    QCoro::Task<void> _ensurePin();

    int _changes = 0;
    ServerState _state = ServerState::off;
    std::optional<QString> _errorText;
    QString _pin;
    int _port = 0;
    QStringList _addresses;
    QStringList _recentFiles;
    std::unique_ptr<PhoneHttpServer> _http;
    std::shared_ptr<CharactersIo> _io;
    std::unique_ptr<LanTunnel> _tunnel;
    LanTunnel& _makeTunnel();
};
