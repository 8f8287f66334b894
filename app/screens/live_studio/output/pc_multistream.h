#pragma once
// The multistream choice of the studio: single stream or several platforms at once,
// which platforms, when each is ready, and the file "live_multistream.json" in the
// files folder that keeps the last accepted choice for the next opening.
//
// The go-live sheet works on copies; only an accepted sheet changes this state.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class StreamTargets;
class QWidget;

class PcMultistream : public QObject {
    Q_OBJECT
public:
    PcMultistream(StreamTargets& targets, std::function<int()> videoBitrateKbps, QObject* parent);

    // ---- State ----
    QStringList msTargets;   // chosen platforms, insertion order
    bool msMulti = false;
    bool msArmed = false;    // the last accepted sheet was a multistream; never stored
    bool msLoaded = false;
    bool multiOn() const { return msArmed && msTargets.size() > 1; }

    static QString fileName() { return QStringLiteral("live_multistream.json"); }
    static QString file();

    // ---- Load and save ----
    QCoro::Task<void> loadNow();
    void accept(const QStringList& platforms);
    void single();
    // Starts a write of the whole file on its write chain; the returned task completes
    // with whether it reached the disk (callers need not wait).
    QCoro::Task<bool> save();

    // ---- Readiness ----
    bool ready(const QString& platform) const;
    bool allReady(const QStringList& platforms) const;
    QString detail(const QString& platform) const;
    // The platforms of `chosen` in the fixed platform order.
    static QStringList ordered(const QStringList& chosen);
    // Megabits per second, rounded, that `count` destinations need.
    int uploadEstimateMbps(int count) const;
    QString summary(const QStringList& chosen) const;

    // ---- Views ----
    static QWidget* modeToggle(bool multi, std::function<void(bool)> onMode, QWidget* parent);
    struct BodyActions {
        std::function<void(bool)> mode;
        std::function<void(const QString&)> edit;
        std::function<void(const QString&, bool)> toggle;
    };
    QWidget* row(const QString& platform, bool chosen, bool busy, const BodyActions& actions, QWidget* parent) const;
    QWidget* destBody(bool busy, const std::optional<QString>& note, const BodyActions& actions,
                      const QStringList& chosen, QWidget* parent) const;

private:
    StreamTargets& targets_;
    std::function<int()> videoBitrateKbps_;
};
