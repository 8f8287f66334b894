#pragma once
// What one answer of the engine status means for a running output: the live figures,
// the four ways an output ends by itself (engine no longer running, disk refused,
// encoder stall, no answer) and the microphone watch. Pure: the studio runs the
// reaction it answers.

#include "app/screens/live_studio/base/live_run_state.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <optional>

class LiveStatusPoll {
public:
    static constexpr int kAnswerlessGrace = 8;
    static constexpr int kNotRunningLimit = 3;
    static constexpr int kStallPolls = 8;
    static constexpr int kStallFromSec = 6;
    static constexpr int kMicDeadReports = 3;
    static constexpr std::int64_t kMicRetryHoldMs = 8000;

    enum class Outcome { waiting, running, notRunning, ended, diskRefused, stalled };
    enum class MicBar { unchanged, show, hide };

    struct Reaction {
        Outcome outcome = Outcome::waiting;
        MicBar micBar = MicBar::unchanged;
        // For the recording stops: what the user reads after the save, and the log text.
        QString message;
        QString log;
        // For an end: the engine's words and the time on air, for the dialog's details.
        QString details;
    };

    // Feeds one tick's answer (nothing when the engine gave none).
    static Reaction step(LiveRunState& run, const std::optional<nlohmann::json>& status, bool recording, bool live,
                         std::int64_t nowMs);
    // The microphone watch alone.
    static MicBar micReport(LiveRunState& run, bool dead, std::int64_t nowMs);
    // "Recording · 75s" or "Live · 75s · 2250 frames".
    static QString statusLine(bool recording, int uptimeSec, std::int64_t framesSent);
    // False for "Ready" and "Camera ready": the preview shows only news over the picture.
    static bool statusIsNews(const QString& statusText);
    // "30 fps   ·   x264" (the encoder only when known), then the slots repeated and the
    // clip pictures dropped late since the last poll when there were any:
    // "12 fps   ·   x264   ·   18 repeated   ·   40 late".
    static QString healthLine(int fps, const QString& encoder, std::int64_t repeated = 0, std::int64_t late = 0);

    static inline const QString kDiskMessage = QStringLiteral(
        "The recording could not be written to storage any more, so it was stopped. The recording so far has been saved.");
    static inline const QString kStallMessage = QStringLiteral(
        "Frames were no longer being recorded, so the recording was stopped. The recording so far has been saved.");
    static inline const QString kEndedMessage =
        QStringLiteral("The recording stopped by itself. The recording so far has been saved.");
};
