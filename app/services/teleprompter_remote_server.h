#pragma once
// The teleprompter's phone remote: a small HTTP server with one self-contained page
// that mirrors the output and sends actions to `TeleprompterPcService::dispatch`.
// Every data request carries a 4-digit PIN that changes at each start; wrong PINs are
// counted per address by a lockout made anew at each start.

#include "app/services/pin_guard.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>

class PhoneHttpServer;
struct TpRemoteIo;

class TeleprompterRemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstPort = 8095;
    static constexpr int kLastPort = 8104;
    static constexpr int kActionLimit = 64 * 1024;

    static TeleprompterRemoteServer& instance();

    explicit TeleprompterRemoteServer(QObject* parent = nullptr);
    ~TeleprompterRemoteServer() override;

    // Never fails: a failure ends in `errorText`.
    void start();
    void stop();
    bool running() const;

    QString url() const;
    QString pin() const { return _pin; }
    int port() const { return _port; }
    QStringList addresses() const { return _addresses; }
    std::optional<QString> errorText() const { return _errorText; }
    int changes() const { return _changes; }

    static QStringList _localAddresses();
    // The sentence for a start that bound no port.
    static QString _startError(int errnoValue);

    // The state object of "/api/state" as JSON text, keys in their fixed order; on the
    // UI thread, after reading the native status.
    static std::string _stateText(const QVariantMap& status);

    PinGuard guard;

    // Test seams: the address to bind (127.0.0.1 in tests), the ports and the lockout's
    // clock (a fresh lockout at each start uses it).
    QString bindHost = QStringLiteral("0.0.0.0");
    int firstPort = kFirstPort;
    int lastPort = kLastPort;
    PinGuard::Now guardClock;

    void _notify();

signals:
    void changed();

private:
    void _listenerEnded();

    int _changes = 0;
    std::optional<QString> _errorText;
    QString _pin;
    int _port = 0;
    QStringList _addresses;
    std::unique_ptr<PhoneHttpServer> _http;
    std::shared_ptr<TpRemoteIo> _io;
};
