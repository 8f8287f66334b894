#pragma once

#include <qcoro/qcorofwd.h>

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

// Tells agency and reporter users about changes in their reports wherever they are in
// the app: an agency hears of a new pending report from one of its reporters, a reporter
// hears that an own report was approved, published or rejected.
//
// Every 180 s it reads the raw report list and the news upload list, compares each
// report's status with the status seen at the previous check and shows one notice with
// "View" for what changed. The statuses of the last check are kept in
// <files>/tarnwick_report_status_seen.json (key "raw_<id>" or "news_<id>" -> status,
// plus "_user", the id of the account they belong to; a file of another account counts
// as none). The first check without such a file only records.
//
// The user panel starts it; a sign-out stops it, and the next panel starts it for the
// new account. UI thread only.
class ReportStatusWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 180 * 1000;

    struct Event {
        QString text;
        bool isNews = false; // from the news upload list, else the raw report list
    };

    static ReportStatusWatcher& instance();

    // Starts polling for an agency or reporter (a check at once, then every 180 s).
    // Nothing for other users or while it already runs.
    void start();
    // Stops polling and forgets that a previous state is known. A check that is still
    // running when this is called ends without writing or announcing.
    void stop();
    bool isRunning() const { return running_; }
    bool isChecking() const { return busy_; }

    // Called by the notice's "View" with the first event's list (true: news uploads).
    void setViewHandler(std::function<void(bool isNews)> handler) { viewHandler_ = std::move(handler); }

    static QString seenFile();
    // The notice line for `events`: the first text, then " (+<n-1> more)" for n >= 2.
    static QString noticeLine(const std::vector<Event>& events);

    // ---- test seams ----
    // With manual ticks no timer runs; tickForTesting() does what a timer tick does.
    void setManualTicksForTesting(bool manual) { manualTicks_ = manual; }
    QCoro::Task<void> tickForTesting();
    void resetForTesting();

private:
    ReportStatusWatcher();
    QCoro::Task<void> check();
    QMap<QString, QString> readSeen(qint64 ownId);
    void announce(const std::vector<Event>& events);

    QTimer* timer_ = nullptr;
    bool running_ = false;
    bool busy_ = false;
    bool primed_ = false;
    bool manualTicks_ = false;
    int generation_ = 0; // bumped by stop(), so a check begun before it is dropped
    int busyGeneration_ = 0;
    std::function<void(bool isNews)> viewHandler_;
};
