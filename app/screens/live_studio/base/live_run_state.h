#pragma once
// The output's run: the start and stop of going live or recording, the status poll's
// counters and the microphone watch. Plain data kept in the studio state.

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

class LiveSaveProgress;

struct LiveRunState {
    bool toggling = false;                 // a start or stop flow runs
    std::optional<QString> pillPhase;      // the pill's word while busy
    bool startInFlight = false;            // the engine start call is pending
    QString statusText = QStringLiteral("Ready");
    std::optional<QString> recordingPath;  // the final path of the running recording
    // The final path of a recording whose start has not finished yet: the folder sweeps
    // and the offer of unsaved recordings leave its part file alone meanwhile.
    QString startingRecordingPath;
    int uptimeSec = 0;

    // ---- Status poll ----
    int noStatusCount = 0;
    int notRunningCount = 0;
    int stallCount = 0;
    int fps = 0; // new program pictures a second
    QString encoderName;
    // Since going live, as the engine counts them: output slots that showed the picture
    // before again, and clip pictures dropped as decoded too late; and how many of each
    // came since the poll before (what the health line tells).
    std::int64_t repeatedSlots = 0;
    std::int64_t lateDropped = 0;
    std::int64_t repeatedSincePoll = 0;
    std::int64_t lateSincePoll = 0;
    // Frames the output had been sent at the poll before (the encoder-stall watch).
    std::int64_t framesSent = 0;
    std::uint64_t statusTick = 0;
    // The output's end was handled (stop or dialog); cleared by the next start.
    bool endHandled = false;

    // ---- Microphone watch ----
    int micDeadCount = 0;
    bool micBarShown = false;
    bool micBarDismissed = false;
    std::optional<std::int64_t> micRetryAt;
    bool monitorOn = true;

    // ---- Facebook live created by the start ----
    std::optional<QString> fbLiveVideoId;
    QString fbLiveTargetId;

    // ---- Stop ----
    bool stopFlowRunning = false;
    bool stopRequested = false;
    // Told after the save of a recording that stopped by itself, the log text as details.
    std::optional<QString> stopReason;
    QString stopLog;
    // The save of the stopped recording, while it runs.
    QPointer<LiveSaveProgress> saveProgress;
};
