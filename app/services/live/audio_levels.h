#pragma once
// The one shared poller of the program engine's audio levels. Every level meter holds
// a reference while it is shown; while one is held and the application is in the
// foreground, the engine's level feed is on and the levels are asked for every 120 ms.
// A slow answer never piles up polls: ticks that fall during one are dropped. Leaving
// polling clears the levels, so meters fall to zero rather than freeze.

#include <QObject>
#include <QString>

#include <map>
#include <memory>

#include <qcoro/qcorofwd.h>

#include "app/services/live/live_poll_clock.h"

class AudioLevels : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 120;

    static AudioLevels& instance();

    void acquire();
    // Never below no reference.
    void release();
    // Follows the application's state. A window without the focus still counts as the
    // foreground (the user may just have clicked the projector); hidden and suspended do not.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Level of a source tag from the last poll, 0 when it was not reported.
    double levelOf(const QString& tag) const;
    // The main microphone gives no signal.
    bool micDead() const;
    const std::map<QString, double>& levels() const { return levels_; }
    bool polling() const { return bool(ticker_); }
    int references() const { return references_; }

signals:
    // After every change of the levels.
    void changed();

private:
    AudioLevels();
    void sync();
    QCoro::Task<void> poll();

    std::map<QString, double> levels_;
    std::unique_ptr<LivePollClock::Ticker> ticker_;
    int references_ = 0;
    bool busy_ = false;
    bool active_ = true;
    // Counts the polling runs, so an answer that arrives after polling stopped is dropped.
    quint64 run_ = 0;
};
