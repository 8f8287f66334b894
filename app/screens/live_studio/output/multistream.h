#pragma once
// Going live on several platforms at once: each chosen platform becomes an output
// (its stored address and key, or a live set up on the backend), one engine start
// carries them all, the outputs that did not come up are named with an offer to retry,
// every status poll updates the outputs' states with toasts for lost and regained
// connections, and the desk's Controls panel shows one chip per output.
//
// The URL the engine gets carries the stream key: no text of this class holds a URL or
// a key; platforms are named by their label only.

#include "app/services/live/live_output_state.h"
#include "app/services/live/live_output_target.h"

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class LiveStudio;
class QWidget;
struct DeskState;

class Multistream : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint32_t kLiveColor = 0xFF2E7D32u;
    static constexpr std::uint32_t kFailedColor = 0xFFE53935u;
    static constexpr std::uint32_t kWaitingColor = 0xFFF9A825u;

    static Multistream* attach(LiveStudio* screen);
    static Multistream* of(const LiveStudio* screen);

    // Multistream is armed by the destination sheet with more than one platform.
    bool multiOn() const;
    // The start up to the engine's answer; true when the engine runs. Arming is spent.
    QCoro::Task<bool> goLiveMulti();
    // After the common after-start steps: one status read, then the outputs not live.
    QCoro::Task<void> reportOutputs();
    QCoro::Task<std::optional<LiveOutputTarget>> resolve(QString platform);
    // One engine status answer (or none): the outputs' states and their toasts.
    void poll(const std::optional<nlohmann::json>& status);
    // The chip row, or null when there is nothing to show.
    QWidget* liveChips(QWidget* parent);
    // Whether there are chips to show: on air, streaming, with the outputs' states known.
    bool chipsShown() const;
    QWidget* chip(const QString& platform, const QString& state, QWidget* parent);
    // The answer to a "failed" or "reconnecting" chip; a "live" chip does nothing.
    void chipClicked(const QString& platform);

    static QString label(const QString& platform);
    static QString hint(const QString& state);
    static std::uint32_t dotColor(const QString& state);
    // "A", "A and B", "A and B and C" in the fixed platform order.
    static QString names(const QStringList& platforms);

    // The "Not live on …" question; true for "Retry". The studio dialog by default.
    std::function<QCoro::Task<bool>(QWidget* at, QString title, QString message, bool offerRetry)> notLiveDialog;

signals:
    // The chips and the desk are due a rebuild.
    void changed();

private:
    explicit Multistream(LiveStudio* screen);
    void installSteps();
    DeskState& desk() const;
    void rebuild();
    // A start or stop of the output changes whether chips show: the row follows it.
    void followOutput();

    QPointer<LiveStudio> screen_;
    bool chipsWereShown_ = false;
    // The platforms of the running start that resolved to no target.
    QStringList unresolved_;
};
