#pragma once
// Watches the native render of one export step: a line for each new tenth of the step,
// a heartbeat every 15 s and a STALL line 20 s, 40 s, 60 s... after the last progress.
// The clock is injectable so that tests step through time without waiting.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

class ExportStallWatch : public QObject {
    Q_OBJECT
public:
    using LogLine = std::function<void(const QString&)>;
    using Clock = std::function<QDateTime()>;
    // The native phase text; empty on this platform.
    using PhaseText = std::function<QString()>;

    static constexpr int kTickMs = 5000;
    static constexpr int kBeatEverySec = 15;
    static constexpr int kStallEverySec = 20;

    explicit ExportStallWatch(LogLine log, QObject* parent = nullptr);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setPhaseText(PhaseText phase) { phase_ = std::move(phase); }

    void start(int step);
    void stop();
    void tick(double stepFraction, double overallFraction);
    int secondsSinceProgress() const;
    bool running() const;

    int step() const { return step_; }
    double stepFraction() const { return stepFraction_; }
    double overallFraction() const { return overallFraction_; }

    // What the 5 s timer runs; public so that tests drive them on their own clock.
    void check();
    void beat();

private:
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    LogLine log_;
    Clock clock_;
    PhaseText phase_;
    QTimer* timer_ = nullptr;
    int step_ = 0;
    double stepFraction_ = 0;
    double overallFraction_ = 0;
    QDateTime lastProgressAt_;
    int lastLoggedDecile_ = -1;
    int stallCount_ = 0;
    QDateTime lastBeatAt_;
    QDateTime stepStartedAt_;
    int beatCount_ = 0;
};
