#pragma once
// Network camera boxes: the address question with its scheme check, changing a box's
// address, the program scene's stream states polled on each tick of the output's
// one-second status poll, each new stream error offered once in a dialog, and the
// state's words for the panels.
//
// Addresses may carry a user name and password: everything shown or logged goes through
// maskedNetworkAddress; the scene book keeps the address as accepted because the engine
// needs it. The shown-error keys hold the whole address and live in memory only.

#include "app/screens/live_studio/sources/screen_part.h"
#include "app/services/live/network_source_status.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>
#include <set>

class LiveStudio;
class QWidget;

class NetworkSources : public QObject {
public:
    struct Answer {
        QString name;
        QString url;
    };

    static NetworkSources* attach(LiveStudio* screen);
    static NetworkSources* of(const LiveStudio* screen);

    // "Network camera": a name and an address; none when cancelled.
    QCoro::Task<std::optional<Answer>> askNetworkSource(QString initialUrl = {}, QString initialName = {});
    // Asks again for the address of box `window` of the scene with id `sceneId`.
    QCoro::Task<void> changeNetworkSource(QString sceneId, int window);
    // One tick of the stream-state poll; a tick that finds one running does nothing.
    QCoro::Task<void> pollNetworkSources();
    // "Network camera not connecting" for box `window` of the program scene.
    QCoro::Task<void> showNetworkError(int window, QString error);
    static QString netStateLabel(const std::optional<NetworkSourceStatus>& status);

    // The last state of box `window` of the program scene; none when not polled.
    std::optional<NetworkSourceStatus> status(int window) const;
    bool errorOpen() const { return errorOpen_; }
    bool polling() const { return polling_; }
    // The shown error dialog, for tests and pictures.
    QWidget* errorDialog() const;

private:
    explicit NetworkSources(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    bool studioOnTop() const;
    void offerError(int window, const QString& address, const QString& error);

    LiveStudio* screen_;
    std::map<int, NetworkSourceStatus> netStatus_;
    std::set<QString> errorsShown_;
    bool errorOpen_ = false;
    bool polling_ = false;
    QPointer<QWidget> errorDialog_;
};
