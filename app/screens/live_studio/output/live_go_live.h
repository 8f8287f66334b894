#pragma once
// Going live and recording from the studio: the one start-and-stop action with its
// questions (start mode, destination, tips, storage), the recording and stream starts,
// the one-second engine status poll while the output runs, the stop with the save of a
// recording, and the go-live pill's words. One per studio screen (`attach`); it fills
// the desk's "Go Live"/"Record" slot, the pill phase and the screen's closing step.

#include "app/screens/live_studio/output/live_status_poll.h"

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/services/live/live_poll_clock.h"

class LiveSaveProgress;
class LiveStudio;
class QWidget;
struct LiveRunState;
struct LiveStudioState;

class LiveGoLive : public QObject {
    Q_OBJECT
public:
    static constexpr int kArmDelayMs = 1200;
    static constexpr int kPollMs = 1000;
    static constexpr int kStorageWatchMs = 10000;
    static constexpr int kStopRetryMs = 500;
    static constexpr int kStopTries = 40;
    // How long a start waits for a program picture already starting, in steps.
    static constexpr int kPictureStartWaitMs = 20000;
    static constexpr int kPictureStartStepMs = 100;
    static inline const QString kStorageFullMessage =
        QStringLiteral("Your storage is full. The recording so far has been saved.");

    // What the user reads when a full disk stopped a recording kept in `folder`.
    static QString fullDiskMessage(const QString& folder);

    static LiveGoLive* attach(LiveStudio* screen);
    static LiveGoLive* of(const LiveStudio* screen);
    ~LiveGoLive() override;

    LiveRunState& run() const;
    // Starts the output when it is off, stops it when it is on. A call while a start
    // runs stops the output once the start has settled (before the engine was asked, the
    // start is given up); a call while a stop runs is logged, the stop goes on.
    QCoro::Task<void> toggleLive();
    bool busy() const;
    // The pill's label: "rec / live", "stop", the phase word, with the save percentage.
    QString pillLabel() const;
    // The bitrate every start, check and watch uses: 2500 or 3500 kbps unless one is chosen.
    static int videoBitrateFor(bool autoQuality, int chosenKbps, int outputHeight);
    // The storage rate in whole kbps: the video bitrate plus the audio bitrate.
    int storageRateKbps() const;
    // `text` with every stream key it holds replaced by "•••".
    static QString withoutKeys(QString text, const QStringList& keys);
    QStringList currentKeys() const;

    // ---- The status poll ----
    void startStatusPolling();
    void stopStatusPolling();
    bool polling() const { return ticker_ != nullptr; }
    // One tick of the poll (the timer's, or a test's).
    void pollTick();
    void toggleMonitor();
    // Facebook live made by the start, ended without waiting.
    void fbEndLiveIfAny();

    // ---- Stopping ----
    // Stops a running recording after the current step, keeping `message` (and the log
    // text) for after the save.
    void requestRecordingStop(const QString& message, const QString& log);
    QCoro::Task<void> runStopFlow();
    void startStorageWatch();
    void stopStorageWatch();
    bool storageWatching() const { return storageWatch_ != nullptr; }
    // The save in progress (the pill and the save dialog follow it), or null.
    LiveSaveProgress* saveProgress() const;
    // The setting's save folder, else the user's Downloads folder.
    static QCoro::Task<QString> saveFolder();

    // ---- Seams (the studio's dialogs by default; tests answer them) ----
    // Record (true) or stream (false); nothing when cancelled.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* at)> askStartModeDialog;
    // Confirmed, and whether "Don't show again" was ticked.
    std::function<QCoro::Task<std::pair<bool, bool>>(QWidget* at, bool recording)> startTipsDialog;
    // The destination sheet; true when the choice was stored.
    std::function<QCoro::Task<bool>()> confirmDestination;
    std::function<QCoro::Task<bool>(QWidget* at, int minutes)> lowStorageDialog;
    std::function<QCoro::Task<void>(QWidget* at)> noStorageDialog;
    std::function<QCoro::Task<void>(QWidget* at, QString title, QString message, QString details)> errorDialog;
    std::function<QCoro::Task<void>(QWidget* at, QString title, QString message)> infoDialog;
    std::function<void(bool show)> micBar;
    // "Recording saved" for the saved file; completes once it is closed.
    std::function<QCoro::Task<void>(QWidget* at, QString path)> savedDialog;
    std::function<void()> openOutputSettings;
    // Whether a video call runs (its guests may hear themselves on the speaker).
    std::function<bool()> callRunning;
    // The multistream start and its per-output poll (their own part fills them).
    std::function<QCoro::Task<bool>()> goLiveMulti;
    // Runs after the common after-start steps of a multistream start.
    std::function<QCoro::Task<void>()> afterMultiStart;
    std::function<void(const nlohmann::json& status)> multistreamPoll;
    // Every line this flow logs.
    std::function<void(const QString& line)> logSink;
    // The storage watch's period.
    int storageWatchEveryMs = kStorageWatchMs;

    // The program output is on (streaming or recording).
    bool onAir() const;

signals:
    void changed();

private:
    explicit LiveGoLive(LiveStudio* screen);
    void installSteps();
    LiveStudioState& state() const;
    QCoro::Task<void> toggleLiveFlow();
    void holdPress();
    // True (and logged) when a stop was pressed while the start asked its questions.
    bool startGivenUp();
    QCoro::Task<void> followHeldStop();
    QCoro::Task<bool> askStartMode();
    // The program picture every start needs: started when it is off; false (the user told
    // why) when it would not start.
    QCoro::Task<bool> ensureProgramPicture();
    QCoro::Task<bool> confirmStartTips(bool recording);
    QCoro::Task<bool> storageOkToRecord();
    void dropEndedNews();
    QCoro::Task<void> startRecording();
    QCoro::Task<void> startStream();
    QCoro::Task<void> afterSuccessfulStart(bool recording);
    QCoro::Task<void> pollOnce(std::uint64_t tick);
    void react(const LiveStatusPoll::Reaction& reaction);
    QCoro::Task<void> endedByItself(QString details);
    QCoro::Task<void> stopLiveWindowsFlow();
    // The failure text when nothing was saved; the saved path otherwise.
    QCoro::Task<std::pair<std::optional<QString>, QString>> saveRecording(QString finalPath, LiveSaveProgress* progress);
    QCoro::Task<void> showRecordStopReason();
    // Nothing was saved: a recording cut short (by a full disk, say) and kept in the
    // record folder is entered as not finished and the user hears why and where.
    QCoro::Task<void> tellNotSaved(QString finalPath, bool unfinished, QString failureText);
    bool stoppedByFullDisk() const;
    // The folder the running recording is written to (the record folder before a start).
    QString recordingFolder() const;
    void setPillPhase(const std::optional<QString>& phase);
    void log(const QString& line);
    void toast(const QString& text);
    QList<int> videoWindows() const;

    QPointer<LiveStudio> screen_;
    std::unique_ptr<LivePollClock::Ticker> ticker_;
    std::unique_ptr<QObject> storageWatch_;
    std::uint64_t tickSeq_ = 0;
    std::optional<std::uint64_t> tickInFlight_;
    bool tickAnswerStale_ = false;
    // The toggle under way is a start, and a stop was pressed during it.
    bool startRunning_ = false;
    bool stopHeld_ = false;
};
