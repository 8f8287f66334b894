#pragma once
// The phone tunnel of a local server: a room mailbox on the video-call server whose
// phones reach the server's local port over a data channel. Until the call side lands
// this holds only what the characters server reads and drives: the ready flag, the
// phones admitted now, start, stop and a new room key.

#include <QString>
#include <QStringList>

#include <functional>

class LanTunnel {
public:
    static constexpr int kMaxPhones = 6;

    explicit LanTunnel(int localPort = 0, std::function<void()> changed = {});

    void start() { _started = true; }
    void stop();
    // Drops every phone and gives the room a new key; old online links stop working.
    void newCode();

    bool ready() const { return _started && _ready; }
    bool started() const { return _started; }
    QString onlineUrl() const { return _onlineUrl; }
    const QStringList& admitted() const { return _admitted; }
    bool isAdmitted(const QString& peer) const { return _admitted.contains(peer); }
    int localPort() const { return _localPort; }
    void setLocalPort(int port) { _localPort = port; }

    // What the call side reports; tests drive these.
    void setReady(bool ready, const QString& onlineUrl = QString());
    bool admit(const QString& peer);
    void drop(const QString& peer);

private:
    void changed();

    int _localPort = 0;
    std::function<void()> _changed;
    bool _started = false;
    bool _ready = false;
    QString _onlineUrl;
    QStringList _admitted;
};
