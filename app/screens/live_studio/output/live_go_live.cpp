/*
 * Runs the studio's output from start to stop, either a live stream or a local recording, as a
 * chain of coroutines. A press enters toggleLive, which asks the start questions and then starts
 * the output, or runs the stop flow when one is on air. While it runs, a status ticker and, for
 * recordings, a storage watch look for reasons to end it. Progress is shared through the screen's
 * state and its run part, whose busy and toggling flags keep presses from overlapping. A wait can
 * outlast this object or its screen, so the flows check both again before they touch state.
 */
#include "app/screens/live_studio/output/live_go_live.h"

#include "app/models/live/live_quality.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/go_live_pill.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/multistream.h"
#include "app/screens/live_studio/output/on_air_lines.h"
#include "app/screens/live_studio/output/output_settings_page.h"
#include "app/screens/live_studio/base/live_run_state.h"
#include "app/screens/live_studio/output/live_save_progress.h"
#include "app/screens/live_studio/output/output_reply.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/recording_dialogs.h"
#include "app/screens/live_studio/output/save_progress_dialog.h"
#include "app/screens/live_studio/output/start_dialogs.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/output/stream_url_rule.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/app_permissions.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/services/storage_guard.h"
#include "app/services/video_call_service.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_error_dialog.h"
#include "app/widgets/video_popup.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <tuple>

namespace {

using Json = nlohmann::ordered_json;

// Runs a task to its end without waiting for it.
void fireGoLiveTask(QCoro::Task<void>&& task)
{
    // QCoro starts a task at once and lets a suspended one run on after its Task object is
    // destroyed, so dropping the local here cancels nothing. An exception thrown inside such a
    // task does not reach the caller.
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The mask has a fixed length, so a masked line does not tell how long the key was.
const QString kKeyMask = QStringLiteral("\u2022\u2022\u2022");

} // namespace

LiveGoLive::LiveGoLive(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // of() looks the object up by exactly this name among the screen's direct children, so the two
    // strings must stay the same.
    setObjectName(QStringLiteral("liveGoLive"));
    // The dialogs and some side effects are members holding callables, filled here with the real
    // ones. The flows below go through these members, so replacing one changes what a flow asks or
    // shows without touching the flow.
    askStartModeDialog = [](QWidget* at) { return StartDialogs::askStartMode(at); };
    startTipsDialog = [](QWidget* at, bool recording) { return StartDialogs::confirmTips(at, recording); };
    lowStorageDialog = [](QWidget* at, int minutes) { return StartDialogs::lowStorage(at, minutes); };
    noStorageDialog = [](QWidget* at) { return StartDialogs::noStorage(at); };
    callRunning = [] { return VideoCallService::instance().running(); };
    errorDialog = [](QWidget* at, QString title, QString message, QString details) -> QCoro::Task<void> {
        auto showing = LiveErrorDialog::show(at, title, message, details);
        co_await showing;
    };
    infoDialog = [](QWidget* at, QString title, QString message) -> QCoro::Task<void> {
        auto showing = LiveDialog::info(at, title, message, 0xFF232323u);
        co_await showing;
    };
    confirmDestination = [this]() -> QCoro::Task<bool> {
        LiveOutput* output = LiveOutput::of(screen_);
        if (!output)
            co_return false;
        // The answer is passed on as it is. With no LiveOutput on the screen the answer is false,
        // which ends a stream start at this step.
        auto confirming = output->confirmLiveDestination();
        co_return co_await confirming;
    };
    savedDialog = [](QWidget* at, QString path) -> QCoro::Task<void> {
        auto showing = RecordingDialogs::saved(at, path, [](QWidget* where, QString file) {
            fireGoLiveTask(showVideoPopup(where, QStringLiteral("Recording"), file));
        });
        co_await showing;
    };
    openOutputSettings = [this] {
        if (LiveOutput* output = LiveOutput::of(screen_))
            fireGoLiveTask(OutputSettingsPage::open(output));
    };
    micBar = [this](bool show) {
        if (show)
            StartDialogs::showMicBar(screen_, [this] {
                // Retry clears the bar flag and the dead count and stamps the time, while the
                // second callback, for closing the bar, records micBarDismissed instead and leaves
                // the count as it is.
                auto& r = run();
                fireGoLiveTask(LiveStreamService::retryMic());
                r.micBarShown = false;
                r.micDeadCount = 0;
                r.micRetryAt = LivePollClock::now();
            }, [this] {
                run().micBarShown = false;
                run().micBarDismissed = true;
            });
        else
            StartDialogs::hideMicBar(screen_);
    };
}

LiveGoLive::~LiveGoLive() = default;

LiveGoLive* LiveGoLive::attach(LiveStudio* screen)
{
    // Returning the existing object matters because installSteps wraps earlier hooks: a second run
    // would wrap the first one's fillSlot and endLive again. The screen must not be null when a
    // new object is made, since installSteps uses it at once.
    if (LiveGoLive* existing = of(screen))
        return existing;
    auto* goLive = new LiveGoLive(screen);
    goLive->installSteps();
    Multistream::attach(screen);
    return goLive;
}

LiveGoLive* LiveGoLive::of(const LiveStudio* screen)
{
    // A null screen gives null, so callers can ask without checking first.
    return screen ? screen->findChild<LiveGoLive*>(QStringLiteral("liveGoLive"), Qt::FindDirectChildrenOnly) : nullptr;
}

void LiveGoLive::installSteps()
{
    StudioHooks& hooks = screen_->hooks();
    // The hooks belong to the screen and can be called when this object is already gone, so each
    // lambda holds a guarded pointer and gives a neutral answer once it is null. fillSlot and
    // endLive also keep the hook they found and call it in turn.
    QPointer<LiveGoLive> self(this);
    hooks.desk.toggleLive = [self](const StudioHooks::Step& finished) {
        if (!self) {
            // A caller waiting on the finished step is answered even when this object is gone,
            // since otherwise it would wait for good.
            if (finished)
                finished();
            return;
        }
        // The coroutine lambda takes its data as parameters and captures nothing: parameters are
        // kept in the coroutine's frame, while captures would die with this temporary closure at
        // the first suspension.
        fireGoLiveTask([](QPointer<LiveGoLive> s, StudioHooks::Step done) -> QCoro::Task<void> {
            auto toggling = s->toggleLive();
            co_await toggling;
            if (done)
                done();
        }(self, finished));
    };
    hooks.desk.livePhase = [self]() -> QString {
        // An empty phase means that nothing is under way, so the pill's idle words are not handed
        // out here.
        if (!self || !self->busy())
            return {};
        return self->pillLabel();
    };
    hooks.runningRecordingPath = [self]() -> QString {
        if (!self)
            return {};
        // recordingPath is set only after the engine has answered a start. Until then
        // startingRecordingPath names the file, so the hook covers a recording from before its
        // first engine call.
        return self->run().recordingPath.value_or(self->run().startingRecordingPath);
    };
    // The local monitor: the head bar's "Headphones", the mixer's chip and the audio tab's
    // speaker switch flip it; every start of the engine preview sends it again.
    hooks.desk.monitorOn = [self] { return self && self->run().monitorOn; };
    hooks.desk.toggleMonitor = [self] {
        if (self)
            self->toggleMonitor();
    };
    hooks.applyMonitorOutput = [self] {
        if (self)
            fireGoLiveTask(LiveStreamService::setMonitorAudio(self->run().monitorOn));
    };
    // The desk places the pill and the on-air lines; the preview stage the health meter.
    auto earlierSlot = hooks.desk.fillSlot;
    // Slots this object does not know go on to the filler that was installed before, and without
    // one the answer is null. The flag given to OnAirLines is the only difference between the two
    // line slots.
    hooks.desk.fillSlot = [self, earlierSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && slot == QLatin1String("goLivePill"))
            return new GoLivePill(self, parent);
        if (self && slot == QLatin1String("liveOnAirLines"))
            return new OnAirLines(self, false, parent);
        if (self && slot == QLatin1String("liveHealthLine"))
            return new OnAirLines(self, true, parent);
        return earlierSlot ? earlierSlot(slot, parent) : nullptr;
    };
    PcLayout& layout = screen_->pcLayout();
    layout.healthMeter = [self](QWidget* parent) -> QWidget* { return self ? new OnAirLines(self, true, parent) : nullptr; };
    layout.followStatus = [self](QObject* receiver, std::function<void()> follow) {
        if (self)
            QObject::connect(self, &LiveGoLive::changed, receiver, std::move(follow));
    };
    auto earlierEnd = hooks.endLive;
    hooks.endLive = [self, earlierEnd] {
        if (self) {
            // The poll and the storage watch go first, so that neither reacts to an output that is
            // being torn down by the earlier step called below.
            self->stopStatusPolling();
            self->stopStorageWatch();
            self->fbEndLiveIfAny();
        }
        if (earlierEnd)
            earlierEnd();
    };
}

LiveStudioState& LiveGoLive::state() const
{
    return screen_->state();
}

LiveRunState& LiveGoLive::run() const
{
    return screen_->state().run;
}

bool LiveGoLive::onAir() const
{
    return screen_ && state().onAir;
}

bool LiveGoLive::busy() const
{
    // Two flags count. The state's busy is raised around the engine's part of the work, while
    // toggling covers the whole press including its dialogs, so a press during an open question is
    // also seen as busy.
    return screen_ && (state().busy || run().toggling);
}

void LiveGoLive::log(const QString& line)
{
    // Keys are masked once, before the line splits to the sink and the system log, so neither
    // place gets the raw text.
    const QString clean = withoutKeys(line, currentKeys());
    if (logSink)
        logSink(clean);
    qInfo().noquote() << "live:" << clean;
}

void LiveGoLive::toast(const QString& text)
{
    if (screen_)
        screen_->toast(withoutKeys(text, currentKeys()));
}

void LiveGoLive::setPillPhase(const std::optional<QString>& phase)
{
    // An unchanged phase sends no signal, so flows may set the same phase again at each step
    // without redrawing the desk.
    if (!screen_ || run().pillPhase == phase)
        return;
    run().pillPhase = phase;
    emit changed();
    emit screen_->studioChanged();
}

// ---- Words and rules ----

int LiveGoLive::videoBitrateFor(bool autoQuality, int chosenKbps, int outputHeight)
{
    // Zero means that no rate was chosen. With autoQuality off and chosenKbps 0 the recommended
    // rate for the height is used, while a chosen 4500 comes back as 4500 whatever the height is.
    if (autoQuality || chosenKbps == 0)
        return LiveQuality::recommendedKbps(outputHeight);
    return chosenKbps;
}

int LiveGoLive::storageRateKbps() const
{
    const LiveOutput* output = LiveOutput::of(screen_);
    // Without a LiveOutput the rate is worked out as if quality were automatic, from the output
    // height alone.
    const int video = output ? output->effectiveVideoBitrate() : videoBitrateFor(true, 0, state().outputQuality);
    // audioBitrate is in bits per second and the video rate in kilobits, hence the division: 4000
    // video with 128000 audio gives 4128. startRecording subtracts the same audio term to get back
    // to the video rate, so both places must change together.
    return video + state().audioBitrate / 1000;
}

QString LiveGoLive::withoutKeys(QString text, const QStringList& keys)
{
    // Blank keys must be skipped, because QString::replace with an empty search text would put the
    // mask between all characters. Keys are trimmed first, so a key stored as " ab12 " is still
    // found in "x/ab12" and gives "x/" followed by the mask.
    for (const QString& key : keys)
        if (!key.trimmed().isEmpty())
            text.replace(key.trimmed(), kKeyMask);
    return text;
}

QStringList LiveGoLive::currentKeys() const
{
    QStringList keys;
    const LiveOutput* output = screen_ ? LiveOutput::of(screen_) : nullptr;
    if (!output)
        return keys;
    // The key in the text field is listed beside the per-platform ones, since it may differ from
    // each of them. A platform without a key adds an empty entry, which withoutKeys skips.
    const StreamTargets& t = output->targets();
    keys << t.keyText;
    for (const QString& platform : StreamTargets::kPlatforms)
        keys << t.platformKeys.value(platform);
    return keys;
}

QString LiveGoLive::pillLabel() const
{
    if (!screen_)
        return {};
    const bool live = state().onAir;
    if (!busy())
        return live ? QStringLiteral("stop") : QStringLiteral("rec / live");
    // A held stop wins over the phase, so the word stays "stopping" while the start's steps go on
    // setting their own phases. Without a phase the word follows onAir: "stopping" when on air,
    // otherwise "starting".
    QString label = stopHeld_ ? QStringLiteral("stopping")
                              : run().pillPhase.value_or(live ? QStringLiteral("stopping") : QStringLiteral("starting"));
    // The percentage is added only while a save progress exists and knows its fraction, so during
    // a save the label reads "saving" and then the percentage.
    if (const LiveSaveProgress* progress = saveProgress(); progress && progress->value().fraction)
        label += QLatin1Char(' ') + LiveSaveProgress::percentText(*progress->value().fraction);
    return label;
}

// ---- The start and stop action ----

QCoro::Task<void> LiveGoLive::toggleLive()
{
    if (!screen_)
        co_return;
    // A press during a running flow does not start a second one. holdPress either remembers it as
    // a stop or just logs it.
    if (busy()) {
        holdPress();
        co_return;
    }
    QPointer<LiveGoLive> self(this);
    const bool wasLive = state().onAir;
    // toggling goes up before the first wait, so busy() is already true while the questions are
    // open. startRunning_ tells holdPress whether the flow under way is a start, where a press
    // means stop, or a stop, where it means nothing.
    run().toggling = true;
    startRunning_ = !wasLive;
    setPillPhase(wasLive ? (state().recordMode ? QStringLiteral("saving") : QStringLiteral("stopping"))
                         : QStringLiteral("starting"));
    // The exception is kept until the flags below are reset and is then thrown on to the caller.
    // If it left at once, toggling would stay true and later presses would be turned away.
    std::exception_ptr failure;
    try {
        auto flowing = toggleLiveFlow();
        co_await flowing;
        // A stop pressed during the start runs inside the same toggle, so the flags are reset
        // after that stop has ended and not between the two.
        if (self && self->screen_) {
            auto following = self->followHeldStop();
            co_await following;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->screen_) {
        self->startRunning_ = false;
        self->stopHeld_ = false;
        self->run().toggling = false;
        self->run().pillPhase.reset();
        emit self->changed();
        emit self->screen_->studioChanged();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void LiveGoLive::holdPress()
{
    // A press during a start means "stop": the start's engine calls cannot be taken
    // back half-way, so the stop follows once they have answered, and the desk shows
    // "stopping" from the press on.
    if (startRunning_) {
        // The first press during a start sets the flag, and further ones change nothing, so
        // pressing several times still leads to one stop.
        if (!stopHeld_) {
            stopHeld_ = true;
            log(QStringLiteral("stop pressed while the start settles: the output stops once it has"));
            emit changed();
            emit screen_->studioChanged();
        }
        return;
    }
    // During a stop the press is dropped on purpose: nothing is remembered, and the stop goes on
    // as it was.
    log(QStringLiteral("press while the output is %1: the desk offers it again once that is done").arg(pillLabel()));
}

bool LiveGoLive::startGivenUp()
{
    // This is asked after each question of the start, before the engine is told to begin output.
    // The flag is left set here; followHeldStop clears it and finds nothing on air to stop.
    if (!stopHeld_)
        return false;
    log(QStringLiteral("start given up: stop was pressed before the output started"));
    return true;
}

QCoro::Task<void> LiveGoLive::followHeldStop()
{
    // Clearing startRunning_ first makes a press during the coming stop count as a press during a
    // stop, so it is not held a second time.
    startRunning_ = false;
    // std::exchange clears the held press on either path. A start that failed or was given up left
    // onAir false, so there is no output to stop.
    if (!std::exchange(stopHeld_, false) || !state().onAir)
        co_return;
    log(QStringLiteral("the stop pressed during the start follows"));
    auto stopping = runStopFlow();
    co_await stopping;
}

QCoro::Task<void> LiveGoLive::toggleLiveFlow()
{
    QPointer<LiveGoLive> self(this);
    if (state().onAir) {
        auto stopping = runStopFlow();
        co_await stopping;
        co_return;
    }
    // The mode is settled first because recordMode decides whether a destination has to be
    // confirmed at all. Each question can end the start, and the engine's output is not touched
    // until they have all been answered.
    auto asking = askStartMode();
    // The order within the condition matters: the wait comes first, then the check that this
    // object and its screen still exist, and only then startGivenUp, which reads members.
    if (!co_await asking || !self || !self->screen_ || startGivenUp())
        co_return;
    auto picture = ensureProgramPicture();
    if (!co_await picture || !self || !self->screen_ || startGivenUp())
        co_return;
    const bool recording = state().recordMode;
    if (!recording) {
        auto confirming = confirmDestination();
        if (!co_await confirming || !self || !self->screen_ || startGivenUp())
            co_return;
    }
    auto tips = confirmStartTips(recording);
    if (!co_await tips || !self || !self->screen_ || startGivenUp())
        co_return;
    if (recording) {
        auto starting = startRecording();
        co_await starting;
    } else {
        auto starting = startStream();
        co_await starting;
    }
}

QCoro::Task<bool> LiveGoLive::ensureProgramPicture()
{
    QPointer<LiveGoLive> self(this);
    if (state().previewOn)
        co_return true;
    // Off after a lost stream, a stop, or never started: the start brings it up itself,
    // after waiting out a start or restart already under way.
    log(QStringLiteral("the program picture is off: the start brings it up first"));
    // The wait ends as soon as neither flag is set, and at the latest after kPictureStartWaitMs. A
    // start that hangs therefore leads to the message below instead of an endless wait.
    for (int waited = 0; (state().starting || state().restarting) && waited < kPictureStartWaitMs;
         waited += kPictureStartStepMs) {
        auto pause = LivePollClock::wait(kPictureStartStepMs);
        co_await pause;
        if (!self || !self->screen_)
            co_return false;
    }
    // The wait may have ended with the picture up, so the camera is added only when there is still
    // none. If another start is still under way after the limit, a second is not put on top of it.
    if (!state().previewOn && !state().starting) {
        auto starting = screen_->addCamera();
        co_await starting;
        if (!self || !self->screen_)
            co_return false;
    }
    if (state().previewOn)
        co_return true;
    // The engine may give no reason. The text without brackets is then used, so the user does not
    // see an empty pair.
    const QString reason = LiveStreamService::lastStartError.value_or(QString());
    toast(reason.isEmpty()
              ? QStringLiteral("The program picture did not start, so nothing went live. Press Go Live to try again.")
              : QStringLiteral("The program picture did not start (%1), so nothing went live. Press Go Live to try again.")
                    .arg(reason));
    co_return false;
}

QCoro::Task<bool> LiveGoLive::askStartMode()
{
    QPointer<LiveGoLive> self(this);
    std::optional<bool> record = state().startModePreset;
    // The preset is taken out as it is read, so it answers one start only and the next start asks
    // the dialog again.
    state().startModePreset.reset();
    if (!record) {
        auto asking = askStartModeDialog(screen_);
        record = co_await asking;
        // No value means that the dialog was closed without a choice. The start ends and
        // recordMode stays as it was.
        if (!record || !self || !self->screen_)
            co_return false;
    }
    // The switch goes through LiveOutput when there is one, so that it takes part in the change.
    // The state is written directly only without it, and an equal mode causes no call at all.
    if (*record != state().recordMode) {
        if (LiveOutput* output = LiveOutput::of(screen_))
            output->setRecordMode(*record);
        else
            state().recordMode = *record;
    }
    co_return true;
}

QCoro::Task<bool> LiveGoLive::confirmStartTips(bool recording)
{
    QPointer<LiveGoLive> self(this);
    auto reading = SettingsService::getLiveShowStartTips();
    const bool show = co_await reading;
    if (!self || !self->screen_)
        co_return false;
    if (!show)
        co_return true;
    auto asking = startTipsDialog(screen_, recording);
    const auto [confirmed, dontShow] = co_await asking;
    // The wish not to see the tips again is stored only together with a confirmation. Ticking the
    // box and then cancelling keeps the tips for the next start.
    if (confirmed && dontShow) {
        auto writing = SettingsService::setLiveShowStartTips();
        co_await writing;
    }
    co_return confirmed && self && self->screen_;
}

QCoro::Task<bool> LiveGoLive::storageOkToRecord()
{
    QPointer<LiveGoLive> self(this);
    // The check uses the combined video and audio rate, the same one the storage watch gets later,
    // so the two judge the free space by the same measure.
    auto checking = StorageGuard::beforeRecording(storageRateKbps(), 0, recordingFolder());
    const StorageCheck check = co_await checking;
    if (!self || !self->screen_)
        co_return false;
    switch (check.verdict) {
    case StorageVerdict::ok:
        co_return true;
    // Low space leaves the decision to the user, while no space refuses the recording after
    // telling them. In both cases the dialog is waited for before the answer is given.
    case StorageVerdict::low: {
        auto asking = lowStorageDialog(screen_, check.minutes);
        const bool anyway = co_await asking;
        co_return anyway && self && self->screen_;
    }
    case StorageVerdict::none: {
        auto telling = noStorageDialog(screen_);
        co_await telling;
        co_return false;
    }
    }
    co_return false;
}

QList<int> LiveGoLive::videoWindows() const
{
    QList<int> windows;
    const LiveScene* scene = state().activeScene();
    if (!scene)
        return windows;
    // The engine calls take a window's position, so positions are collected instead of pointers.
    // Empty places are skipped but still count: a camera, an empty place and a video give the list
    // 2.
    for (int i = 0; i < int(scene->windows.size()); ++i)
        if (scene->windows[size_t(i)] && scene->windows[size_t(i)]->type == LiveSourceType::video)
            windows << i;
    return windows;
}

void LiveGoLive::dropEndedNews()
{
    // "Ended" told of the last output; a new start is news of its own.
    if (run().statusText != QLatin1String("Ended"))
        return;
    run().statusText = QStringLiteral("Ready");
    emit changed();
    emit screen_->studioChanged();
}

QCoro::Task<void> LiveGoLive::startRecording()
{
    QPointer<LiveGoLive> self(this);
    dropEndedNews();
    setPillPhase(QStringLiteral("checking storage"));
    // Storage is checked before anything in the engine or the scene is changed, so a refusal here
    // leaves nothing to undo.
    auto checking = storageOkToRecord();
    if (!co_await checking || !self || !self->screen_)
        co_return;
    setPillPhase(QStringLiteral("starting"));
    auto permitting = AppPermissions::microphone();
    const bool micAllowed = co_await permitting;
    if (!self || !self->screen_)
        co_return;
    // A missing microphone permission does not end the start; the user is told, and the recording
    // goes on.
    if (!micAllowed)
        toast(QStringLiteral("Microphone is off \u2014 recording without sound."));

    QString finalPath;
    try {
        // The time in milliseconds keeps file names apart, for example live_12345.mp4. If the
        // folder cannot be had, finalPath stays empty, the engine is not called, and the normal
        // failure path below reports it.
        finalPath = LiveRecordingFiles::recordDir() + QStringLiteral("/live_%1.mp4").arg(QDateTime::currentMSecsSinceEpoch());
    } catch (const std::exception& e) {
        log(QStringLiteral("record folder: %1").arg(QString::fromUtf8(e.what())));
    }
    const QList<int> windows = videoWindows();
    // Video windows are paused and rewound before the engine starts and resumed once it has
    // answered, so a clip does not play away its opening before the recording is under way.
    for (int win : windows) {
        auto pausing = LiveStreamService::setWindowPaused(win, true);
        co_await pausing;
        auto rewinding = LiveStreamService::seekWindow(win, 0);
        co_await rewinding;
    }
    if (!self || !self->screen_)
        co_return;
    state().busy = true;
    run().startInFlight = true;
    // endHandled is cleared for each output, so that react handles the end of this one even though
    // it has already handled the end of an earlier one.
    run().endHandled = false;
    setPillPhase(QStringLiteral("starting"));
    run().statusText = QStringLiteral("Preparing\u2026");
    emit changed();

    bool started = false;
    // The path is set before the engine call, so runningRecordingPath can name the file during the
    // start. It is cleared once recordingPath takes over or the start has failed.
    run().startingRecordingPath = finalPath;
    if (!finalPath.isEmpty()) {
        // The address and key are empty because this output goes to a file. The engine writes to
        // the part path, and the final name is filled only by saveRecording after the stop. The
        // rate is the video share alone: 4128 in total less 128 audio gives 4000.
        auto going = LiveStreamService::goLive({}, {}, storageRateKbps() - state().audioBitrate / 1000, true,
                                               LiveRecordingFiles::partPathFor(finalPath));
        started = co_await going;
    }
    if (started) {
        // The recording is armed in a second step, kArmDelayMs after the engine has accepted the
        // start.
        auto arming = LivePollClock::wait(kArmDelayMs);
        co_await arming;
        if (self && self->screen_) {
            auto armed = LiveStreamService::armRecording();
            co_await armed;
        }
    }
    if (!self || !self->screen_) {
        // The screen went away while the engine was starting, so no button is left to stop the
        // output. It has to be stopped here, or it would run on.
        if (started) {
            auto stopping = LiveStreamService::stopLive();
            co_await stopping;
        }
        co_return;
    }
    run().startInFlight = false;
    // This runs after a failed start too, since the windows were paused before the outcome was
    // known and would otherwise stand still in the scene.
    for (int win : windows) {
        auto resuming = LiveStreamService::setWindowPaused(win, false);
        co_await resuming;
    }
    if (!self || !self->screen_)
        co_return;
    state().busy = false;
    // onAir, the path and the status text all follow the engine's one answer, so a failed start
    // leaves no path behind and the desk offers a start again.
    state().onAir = started;
    run().uptimeSec = 0;
    run().recordingPath = started ? std::optional<QString>(finalPath) : std::nullopt;
    run().startingRecordingPath.clear();
    run().statusText = started ? QStringLiteral("Recording") : QStringLiteral("Could not start recording");
    emit changed();
    emit screen_->studioChanged();
    if (started) {
        run().stallCount = 0;
        auto after = afterSuccessfulStart(true);
        co_await after;
        co_return;
    }
    // The engine's error can contain a key, and the dialog shows its details as given, so the text
    // is masked before it is used.
    const QString details = withoutKeys(LiveStreamService::lastStartError.value_or(QString()), currentKeys());
    log(QStringLiteral("recording start failed: %1").arg(details));
    auto telling = errorDialog(screen_, QStringLiteral("Could not start recording"),
                               QStringLiteral("The recording could not be started. Check that the camera and storage "
                                              "are available, then try again."),
                               details);
    co_await telling;
}

QCoro::Task<void> LiveGoLive::startStream()
{
    QPointer<LiveGoLive> self(this);
    LiveOutput* output = LiveOutput::of(screen_);
    if (!output)
        co_return;
    dropEndedNews();
    StreamTargets& t = output->targets();
    // These are local copies. A platform's reply may replace them below, and the final check and
    // the engine call use the copies and not the fields.
    QString url = t.urlText.trimmed();
    QString key = t.keyText.trimmed();
    auto permitting = AppPermissions::microphone();
    const bool micAllowed = co_await permitting;
    if (!self || !self->screen_)
        co_return;
    if (!micAllowed)
        toast(QStringLiteral("Microphone is off \u2014 going live without sound."));
    // With several targets the whole start is handed over, and the single-target code below is
    // skipped whatever the result. The extra report runs only after a successful start and after
    // the common follow-up steps.
    if (output->multistream().multiOn() && goLiveMulti) {
        auto multi = goLiveMulti();
        const bool started = co_await multi;
        if (self && self->screen_ && started) {
            auto after = afterSuccessfulStart(false);
            co_await after;
            if (self && self->screen_ && afterMultiStart) {
                auto reporting = afterMultiStart();
                co_await reporting;
            }
        }
        co_return;
    }
    const bool youtube = t.livePlatform == QLatin1String("youtube");
    const bool facebook = t.livePlatform == QLatin1String("facebook");
    // settingUp and abort belong together: each return after settingUp that leaves the screen
    // alive must first call abort, or the state would stay busy. The pill's phase is not reset by
    // abort, because toggleLive does that when the flow ends.
    auto settingUp = [&] {
        state().busy = true;
        setPillPhase(QStringLiteral("setting up"));
        run().statusText = QStringLiteral("Setting up your live\u2026");
        emit changed();
    };
    auto abort = [&] {
        state().busy = false;
        run().statusText.clear();
        emit changed();
    };

    // The live is created through the account only with a title, a connected account and no key of
    // the user's own. In other cases the stored address and key are used, or fetched further down.
    if (youtube && !t.ytOwnKey && t.ytConnected && t.ytTitlesAvailable && !t.ytTitle.trimmed().isEmpty()) {
        settingUp();
        // The reply starts out as a refusal, so a call that throws takes the same branch as an
        // answer without success.
        Json reply = Json{{"status", false}};
        try {
            auto calling = AuthService::instance().youtubeGoLive(t.ytDescription.trimmed(), t.ytPrivacy,
                                                                t.ytThumb.value_or(QString()), t.ytTitle.trimmed());
            reply = co_await calling;
        } catch (const std::exception&) {
            reply = Json{{"status", false}};
        }
        if (!self || !self->screen_)
            co_return;
        if (OutputReply::isTrue(reply, "status")) {
            // Address and key are taken over one by one. An empty value, or an address the scheme
            // rule refuses, leaves the earlier one in place.
            if (const QString u = OutputReply::text(reply, "ingest_url"); !u.isEmpty() && StreamUrlRule::accepts(u))
                url = u;
            if (const QString k = OutputReply::text(reply, "stream_key"); !k.isEmpty())
                key = k;
            t.urlText = url;
            t.keyText = key;
            if (const QString id = OutputReply::text(reply, "broadcast_id"); !id.isEmpty())
                t.ytBroadcastId = id;
        } else if (!OutputReply::isTrue(reply, "blocked") && !OutputReply::isTrue(reply, "limit_hit")) {
            // A plain failure ends the start, reloads the account's status and opens the settings.
            // It differs from the blocked and limit_hit answers, which let the start go on.
            abort();
            const QString message = OutputReply::text(reply, "message");
            toast(message.isEmpty() ? QStringLiteral("Could not set up the YouTube live. Please try again.") : message);
            fireGoLiveTask(t.loadYoutubeStatus());
            if (openOutputSettings)
                openOutputSettings();
            co_return;
        } else {
            // Titles are switched off so that later starts skip this attempt while the flag stays
            // down. This start goes on with the address and key it has, and the next step tries to
            // fetch them if either is missing.
            t.ytTitlesAvailable = false;
            const QString message = OutputReply::text(reply, "message");
            toast(message.isEmpty() ? QStringLiteral("YouTube stream is not working right now. Please use your own "
                                                     "YouTube server URL and stream key to go live.")
                                    : message);
        }
    }
    // This step runs only when something is missing, so a complete pair is not replaced. Here the
    // new address and key are accepted only together, and a failed call stays silent because the
    // check before connecting tells the user.
    if (youtube && t.ytConnected && (url.isEmpty() || key.isEmpty())) {
        run().statusText = QStringLiteral("Getting your stream key\u2026");
        emit changed();
        try {
            auto calling = AuthService::instance().youtubeStream();
            const Json reply = co_await calling;
            const QString u = OutputReply::text(reply, "ingest_url");
            const QString k = OutputReply::text(reply, "stream_key");
            // The scheme rule before the address is kept: a hostile reply must not overwrite
            // the user's stored target.
            if (self && self->screen_ && OutputReply::isTrue(reply, "status") && !u.isEmpty() && !k.isEmpty()
                && StreamUrlRule::accepts(u)) {
                t.urlText = u;
                t.keyText = k;
                t.persistStreamTargets();
                url = u;
                key = k;
            }
        } catch (const std::exception&) {
        }
        if (!self || !self->screen_)
            co_return;
    }
    if (facebook && t.fbConnected && !t.fbOwnKey) {
        settingUp();
        Json reply = Json{{"status", false}};
        try {
            auto calling = AuthService::instance().facebookGoLive(t.fbDescription.trimmed(), t.fbTargetId,
                                                                 t.fbTitle.trimmed());
            reply = co_await calling;
        } catch (const std::exception&) {
            reply = Json{{"status", false}};
        }
        if (!self || !self->screen_)
            co_return;
        // For Facebook a failed setup ends the start without opening the settings; the dialog
        // gives the service's message, or a general one when that is empty.
        if (!OutputReply::isTrue(reply, "status")) {
            abort();
            const QString message = OutputReply::text(reply, "message");
            auto telling = infoDialog(screen_, QStringLiteral("Could not go live"),
                                      message.isEmpty() ? QStringLiteral("Could not start the Facebook live. Please "
                                                                         "check your internet and try again.")
                                                        : message);
            co_await telling;
            co_return;
        }
        if (const QString u = OutputReply::text(reply, "ingest_url"); !u.isEmpty() && StreamUrlRule::accepts(u))
            url = u;
        if (const QString k = OutputReply::text(reply, "stream_key"); !k.isEmpty())
            key = k;
        // The id and its target are kept for fbEndLiveIfAny. The target is copied because the
        // choice in the settings may change while the stream is on air.
        run().fbLiveVideoId = OutputReply::text(reply, "live_video_id");
        run().fbLiveTargetId = t.fbTargetId;
    }
    // An address of another scheme would have the engine write a local file or fail on air.
    if (!StreamUrlRule::accepts(url))
        url.clear();
    // A missing value and an address just cleared by the scheme rule both end here, before the
    // engine is called. The text depends on whether a YouTube account is connected, since only
    // then could the key have been fetched.
    if (url.isEmpty() || key.isEmpty()) {
        abort();
        toast(t.ytConnected ? QStringLiteral("Could not get your stream key. Please try again.")
                            : QStringLiteral("Enter the server URL and stream key in Output settings."));
        if (openOutputSettings)
            openOutputSettings();
        co_return;
    }
    // The target is stored once it has passed the checks but before connecting, so a failed
    // connection does not lose what was entered.
    t.persistStreamTargets();
    state().busy = true;
    run().startInFlight = true;
    run().endHandled = false;
    setPillPhase(QStringLiteral("connecting"));
    run().statusText = QStringLiteral("Connecting\u2026");
    emit changed();
    auto going = LiveStreamService::goLive(url, key, output->effectiveVideoBitrate());
    const bool started = co_await going;
    if (!self || !self->screen_) {
        // As with a recording, a stream that came up after the screen went away is stopped here,
        // since nothing else is left to do it.
        if (started) {
            auto stopping = LiveStreamService::stopLive();
            co_await stopping;
        }
        co_return;
    }
    run().startInFlight = false;
    state().busy = false;
    state().onAir = started;
    run().uptimeSec = 0;
    run().statusText = started ? QStringLiteral("Live") : QStringLiteral("Could not go live");
    emit changed();
    emit screen_->studioChanged();
    if (started) {
        auto after = afterSuccessfulStart(false);
        co_await after;
        co_return;
    }
    // The error is used unmasked here because log and toast both remove the keys themselves.
    const QString error = LiveStreamService::lastStartError.value_or(QString());
    log(QStringLiteral("stream start failed: %1").arg(error));
    toast(QStringLiteral("Could not go live (%1)").arg(error));
}

QCoro::Task<void> LiveGoLive::afterSuccessfulStart(bool recording)
{
    QPointer<LiveGoLive> self(this);
    // Polling starts before the waits below, so an output that ends during these steps is still
    // noticed.
    startStatusPolling();
    if (recording)
        startStorageWatch();
    const LiveAudioDesk* audio = LiveAudioDesk::of(screen_);
    // The desk's choices are sent again for the new output: first the monitor, then the mute and
    // the source of the microphone, and last the scene.
    auto monitor = LiveStreamService::setMonitorAudio(run().monitorOn);
    co_await monitor;
    if (!self || !self->screen_)
        co_return;
    if (audio) {
        auto muting = LiveStreamService::setMicMuted(audio->micStreamMuted());
        co_await muting;
    }
    if (!self || !self->screen_)
        co_return;
    if (screen_->hooks().applyMicSource)
        screen_->hooks().applyMicSource();
    state().lastScenePayload = screen_->activeNativePayload();
    auto pushing = screen_->pushActiveScene();
    co_await pushing;
}

// ---- The status poll ----

void LiveGoLive::startStatusPolling()
{
    // Stopping first drops the old ticker and its open tick. The counters are then cleared, so
    // that misses from the last output do not count against this one.
    stopStatusPolling();
    run().noStatusCount = 0;
    run().notRunningCount = 0;
    // The engine counts each output from its start.
    run().repeatedSlots = run().lateDropped = run().repeatedSincePoll = run().lateSincePoll = 0;
    run().framesSent = 0;
    QPointer<LiveGoLive> self(this);
    ticker_ = LivePollClock::every(kPollMs, [self] {
        if (self)
            self->pollTick();
    });
}

void LiveGoLive::stopStatusPolling()
{
    ticker_.reset();
    // Forgetting the open tick makes a pollOnce that is still waiting drop its answer, because its
    // number no longer matches.
    tickInFlight_.reset();
}

void LiveGoLive::pollTick()
{
    if (!screen_)
        return;
    // The network sources are polled on each tick, even when the engine still owes an answer to
    // the last one.
    if (const auto& pollNetwork = screen_->hooks().pollNetworkSources)
        pollNetwork();
    if (tickInFlight_) {
        // The engine did not answer within a period: that counts as answerless and the
        // late answer is dropped; no second call joins the one still waiting, so a hung
        // engine is caught after the same ten periods.
        tickAnswerStale_ = true;
        react(LiveStatusPoll::step(run(), std::nullopt, state().recordMode, state().onAir, LivePollClock::now()));
        return;
    }
    // Numbers are not reused when polling restarts. If tick 7 is still waiting when polling stops
    // and tick 8 is sent after a restart, the late answer to 7 does not match 8 and is ignored.
    const std::uint64_t tick = ++tickSeq_;
    tickInFlight_ = tick;
    tickAnswerStale_ = false;
    fireGoLiveTask(pollOnce(tick));
}

QCoro::Task<void> LiveGoLive::pollOnce(std::uint64_t tick)
{
    QPointer<LiveGoLive> self(this);
    auto asking = LiveStreamService::status();
    const std::optional<nlohmann::json> status = co_await asking;
    if (!self || !self->screen_ || self->tickInFlight_ != tick)
        co_return;
    tickInFlight_.reset();
    // A late answer frees the place for the next tick but is not judged, since its periods have
    // already been counted as answerless. Without a ticker the polling has ended, and the answer
    // comes too late.
    if (tickAnswerStale_ || !ticker_)
        co_return;
    react(LiveStatusPoll::step(run(), status, state().recordMode, state().onAir, LivePollClock::now()));
    // react may have led to an end, so this object is checked again. A missing status has been
    // counted by then and has nothing to offer the steps below.
    if (!status || !self || !self->screen_)
        co_return;
    if (LiveAudioDesk* audio = LiveAudioDesk::of(screen_)) {
        auto refreshing = audio->refreshMicName();
        fireGoLiveTask(std::move(refreshing));
        audio->pcSyncDeskPeers();
    }
    if (multistreamPoll)
        multistreamPoll(*status);
}

void LiveGoLive::react(const LiveStatusPoll::Reaction& reaction)
{
    using Outcome = LiveStatusPoll::Outcome;
    // The microphone bar is handled before the outcome and apart from it, so it can change even on
    // a tick whose outcome needs no action.
    if (reaction.micBar != LiveStatusPoll::MicBar::unchanged && micBar)
        micBar(reaction.micBar == LiveStatusPoll::MicBar::show);
    switch (reaction.outcome) {
    case Outcome::waiting:
    case Outcome::notRunning:
        return;
    case Outcome::running:
        emit changed();
        return;
    case Outcome::diskRefused:
    case Outcome::stalled:
        // The stop is requested and not run directly: the studio may be busy, and
        // requestRecordingStop waits for that and ignores repeats on later ticks.
        requestRecordingStop(reaction.message, reaction.log);
        return;
    case Outcome::ended:
        // One output's end is handled once, even if it is reported again before the stop has
        // finished.
        if (run().endHandled)
            return;
        run().endHandled = true;
        stopStatusPolling();
        // A recording that ended by itself still has a file to finish and save, so it takes the
        // full stop flow, with the reason kept for the dialog after saving. Without a recording
        // path there is nothing to save, and endedByItself only clears up and tells the user.
        if (state().recordMode && run().recordingPath) {
            run().stopReason = reaction.message;
            run().stopLog = reaction.details;
            fireGoLiveTask(runStopFlow());
            return;
        }
        fireGoLiveTask(endedByItself(reaction.details));
        return;
    }
}

QCoro::Task<void> LiveGoLive::endedByItself(QString details)
{
    QPointer<LiveGoLive> self(this);
    // The mode is read before the wait, so the dialog speaks of the output that ended even if the
    // mode changes meanwhile.
    const bool recording = state().recordMode;
    auto stopping = LiveStreamService::stopLive();
    co_await stopping;
    if (!self || !self->screen_)
        co_return;
    fbEndLiveIfAny();
    state().onAir = false;
    // The engine stopped its preview with the output: the desk offers to start it again
    // instead of a Go Live that the engine would refuse.
    state().previewOn = false;
    state().previewTexture = -1;
    run().recordingPath.reset();
    run().statusText = QStringLiteral("Ended");
    emit changed();
    emit screen_->studioChanged();
    const QString text = withoutKeys(QStringLiteral("session ended by itself: endKind=\"\"%1")
                                         .arg(details.isEmpty() ? QString() : QStringLiteral(", ") + details),
                                     currentKeys());
    log(text);
    auto telling = recording
                       ? errorDialog(screen_, QStringLiteral("Recording stopped"),
                                     QStringLiteral("The recording stopped because something went wrong. Please try again."),
                                     text)
                       : errorDialog(screen_, QStringLiteral("Connection lost"),
                                     QStringLiteral("Your internet connection dropped, so the live stream stopped. "
                                                    "Check your network and start again."),
                                     text);
    co_await telling;
}

void LiveGoLive::fbEndLiveIfAny()
{
    if (!screen_ || !run().fbLiveVideoId || run().fbLiveVideoId->isEmpty())
        return;
    const QString id = *run().fbLiveVideoId;
    const QString target = run().fbLiveTargetId;
    // The id is cleared before the call is sent. The stop flow, the endLive hook and endedByItself
    // can all come here, and whichever is second finds nothing to end.
    run().fbLiveVideoId.reset();
    fireGoLiveTask([](QString liveId, QString targetId) -> QCoro::Task<void> {
        // Errors are swallowed because the output is stopping anyway, and a failed call must not
        // hold that up.
        try {
            auto ending = AuthService::instance().facebookEndLive(liveId, targetId);
            co_await ending;
        } catch (...) {
        }
    }(id, target));
}

void LiveGoLive::toggleMonitor()
{
    // The flag flips before the engine is told and its answer is not waited for. The flag is what
    // afterSuccessfulStart and applyMonitorOutput send again later.
    run().monitorOn = !run().monitorOn;
    emit changed();
    // The head bar's "Headphones" and the mixer's chip show the new state.
    if (screen_)
        emit screen_->studioChanged();
    fireGoLiveTask(LiveStreamService::setMonitorAudio(run().monitorOn));
    if (!run().monitorOn)
        toast(QStringLiteral("Monitor off \u2014 call guests are silent on this phone (their audio still goes to the "
                             "stream)."));
    else if (callRunning && callRunning())
        toast(QStringLiteral("Monitor on. On the speaker your guests may hear themselves \u2014 headphones fix that."));
    else
        toast(QStringLiteral("Monitor on \u2014 you hear the local mix."));
}

// ---- Stopping ----

LiveSaveProgress* LiveGoLive::saveProgress() const
{
    return screen_ ? run().saveProgress.data() : nullptr;
}

void LiveGoLive::startStorageWatch()
{
    stopStorageWatch();
    QPointer<LiveGoLive> alive(this);
    // The rate and folder are read once, now, so a later change of settings does not alter this
    // watch. The uptime is asked for through a callback and gives 0 once the screen is gone. The
    // watch warns through toast and stops through requestRecordingStop.
    storageWatch_.reset(StorageGuard::watch(
        storageRateKbps(), 0, [alive] { return alive && alive->screen_ ? alive->run().uptimeSec : 0; },
        [alive] {
            if (alive)
                alive->requestRecordingStop(kStorageFullMessage,
                                            QStringLiteral("storage guard: free space fell below the stop limit (1 "
                                                           "min at the current bitrate)"));
        },
        [alive](int minutes) {
            // The ending follows the number: 1 gives "about 1 minute." and 5 gives "about 5
            // minutes."
            if (alive)
                alive->toast(QStringLiteral("Storage almost full \u2014 recording will stop in about %1 minute%2.")
                                 .arg(minutes)
                                 .arg(minutes == 1 ? QString() : QStringLiteral("s")));
        },
        storageWatchEveryMs, recordingFolder()));
}

QString LiveGoLive::recordingFolder() const
{
    // A running recording's own folder comes first, so the watch looks at the place being written
    // to. Without one it is the default record folder, and an empty text if that cannot be had.
    if (screen_ && run().recordingPath)
        return QFileInfo(*run().recordingPath).absolutePath();
    try {
        return LiveRecordingFiles::recordDir();
    } catch (const std::exception&) {
        return {};
    }
}

void LiveGoLive::stopStorageWatch()
{
    storageWatch_.reset();
}

void LiveGoLive::requestRecordingStop(const QString& message, const QString& logText)
{
    // Only a recording on air can be stopped this way. stopRequested lets the first reason stand:
    // the poll may report the same trouble each period, and a later report must not replace the
    // text or start a second task.
    if (!screen_ || run().stopRequested || !state().onAir || !state().recordMode)
        return;
    run().stopRequested = true;
    run().stopReason = message;
    run().stopLog = logText;
    log(QStringLiteral("recording stop: %1").arg(logText));
    fireGoLiveTask([](QPointer<LiveGoLive> self) -> QCoro::Task<void> {
        // A start or stop under way finishes first; the stop then runs as a toggle. While
        // the studio stays busy that long a stop is already under way, so giving up loses
        // nothing.
        for (int tries = 0; tries < kStopTries; ++tries) {
            if (!self || !self->screen_ || !self->state().onAir)
                break;
            if (!self->busy()) {
                try {
                    // onAir was checked just before, so this toggle takes the stop branch.
                    auto toggling = self->toggleLive();
                    co_await toggling;
                } catch (const std::exception& e) {
                    if (self)
                        self->log(QStringLiteral("recording stop failed: %1").arg(QString::fromUtf8(e.what())));
                }
                break;
            }
            // The last try leaves before the pause, so 3 tries would mean 2 pauses.
            if (tries + 1 == kStopTries) {
                self->log(QStringLiteral("recording stop gave up after %1 tries: the studio stayed busy").arg(kStopTries));
                break;
            }
            auto pause = LivePollClock::wait(kStopRetryMs);
            co_await pause;
        }
        // The request is cleared on each way out of the loop while the screen lives, or the next
        // recording could not ask for a stop.
        if (self && self->screen_)
            self->run().stopRequested = false;
    }(QPointer<LiveGoLive>(this)));
}

QCoro::Task<void> LiveGoLive::runStopFlow()
{
    // The flow can be entered from a press, a held stop or the poll. The guard lets the first one
    // run and turns the others away, so one file is not finished twice.
    if (!screen_ || run().stopFlowRunning)
        co_return;
    QPointer<LiveGoLive> self(this);
    auto rebuild = [self] {
        if (self && self->screen_) {
            emit self->changed();
            emit self->screen_->studioChanged();
        }
    };
    run().stopFlowRunning = true;
    // The flags are raised here as well as in toggleLive, because the poll calls this flow
    // directly and a press in that time must also find the studio busy.
    run().toggling = true;
    state().busy = true;
    run().pillPhase = state().recordMode ? QStringLiteral("saving") : QStringLiteral("stopping");
    rebuild();
    std::exception_ptr failure;
    try {
        auto stopping = stopLiveWindowsFlow();
        co_await stopping;
    } catch (...) {
        failure = std::current_exception();
    }
    // The screen is gone, so there are no flags left to reset; only a failure is still passed on.
    if (!self || !self->screen_) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    run().stopFlowRunning = false;
    run().toggling = false;
    state().busy = false;
    run().pillPhase.reset();
    // After a normal stop the progress is already deleted and this does nothing. It matters when
    // the flow threw halfway, since the label would otherwise go on showing a stale percentage.
    delete run().saveProgress.data();
    rebuild();
    // In studio mode the program preview comes back a moment later, unless something
    // started meanwhile (the screen's own start checks that again after its wait).
    if (state().studioPc())
        fireGoLiveTask(screen_->pcAutoStartProgram());
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LiveGoLive::stopLiveWindowsFlow()
{
    QPointer<LiveGoLive> self(this);
    // Both watchers stop before the engine does, so the end caused by this stop is not taken for a
    // failure.
    stopStatusPolling();
    stopStorageWatch();
    // The path is copied now because run() loses it further down. Record mode without a path is
    // treated like a stream: there is no file to save.
    const std::optional<QString> finalPath = state().recordMode ? run().recordingPath : std::nullopt;
    const bool recording = finalPath.has_value();
    // onAir drops before the engine is asked, so requestRecordingStop turns away requests that
    // arrive during the save.
    state().onAir = false;
    run().statusText = state().recordMode ? QStringLiteral("Saving\u2026") : QStringLiteral("Stopping\u2026");
    emit changed();
    emit screen_->studioChanged();

    // The progress is held by a guarded pointer because the engine's callback keeps a copy and may
    // still be called after the object has been deleted.
    QPointer<LiveSaveProgress> progress(new LiveSaveProgress(this));
    QPointer<SaveProgressDialog> dialog;
    if (recording) {
        run().saveProgress = progress;
        connect(progress, &LiveSaveProgress::changed, this, &LiveGoLive::changed);
        dialog = SaveProgressDialog::open(screen_, progress);
    }
    auto stopping = LiveStreamService::stopLive([progress](int phase) {
        if (progress)
            progress->stopPhase(phase);
    });
    const bool finishedWell = co_await stopping;
    fbEndLiveIfAny();
    if (!self || !self->screen_)
        co_return;
    // The engine stops its preview with the output.
    state().previewOn = false;
    state().previewTexture = -1;
    emit screen_->studioChanged();

    std::optional<QString> saved;
    QString failureText;
    bool unfinished = false;
    if (recording) {
        if (finishedWell) {
            auto saving = saveRecording(*finalPath, progress);
            std::tie(saved, failureText) = co_await saving;
            if (!self || !self->screen_)
                co_return;
            // Neither a path nor a text means that the file itself was not finished. With a text
            // the file is whole and only the move failed, so it must not be marked as unfinished.
            unfinished = !saved && failureText.isEmpty();
        } else {
            unfinished = true;
            // The engine did not finish the file: the part file stays for the next
            // opening's recovery, a final file beside it is not the recording.
            log(QStringLiteral("the engine reported a bad finish of %1; the part file is kept").arg(*finalPath));
            if (QFileInfo(*finalPath).isFile())
                QFile::remove(*finalPath);
        }
    }
    // The progress dialog closes before any result is shown, so the two do not lie on top of each
    // other.
    SaveProgressDialog::closeShown(dialog);
    // The shared pointer is cleared only if it still points at this progress, so that another one
    // would not be lost.
    if (progress && run().saveProgress == progress)
        run().saveProgress.clear();
    delete progress.data();
    run().recordingPath.reset();
    run().statusText = QStringLiteral("Ready");
    emit changed();
    emit screen_->studioChanged();
    if (!recording)
        co_return;
    if (!saved) {
        auto telling = tellNotSaved(*finalPath, unfinished, failureText);
        co_await telling;
        co_return;
    }
    if (LiveOutput* output = LiveOutput::of(screen_))
        output->recordingPath = *saved;
    // The saved dialog is waited for, and only then comes the reason the recording stopped, so the
    // user sees them one after the other.
    auto telling = savedDialog(screen_, *saved);
    co_await telling;
    if (!self || !self->screen_)
        co_return;
    auto reason = showRecordStopReason();
    co_await reason;
}

QCoro::Task<QString> LiveGoLive::saveFolder()
{
    auto asking = SettingsService::getExportPath();
    const std::optional<QString> chosen = co_await asking;
    // An unset path and an empty one both fall back to the default export folder.
    co_return chosen && !chosen->isEmpty() ? *chosen : SettingsService::defaultExportPath();
}

// Finishes the part file under its final name, checks the save folder for room and then moves the
// file there. The result has three forms: a path with no text when saved, no path with a text when
// the move failed, and neither when the file could not be finished.
QCoro::Task<std::pair<std::optional<QString>, QString>> LiveGoLive::saveRecording(QString finalPath,
                                                                                   LiveSaveProgress* progressIn)
{
    QPointer<LiveGoLive> self(this);
    QPointer<LiveSaveProgress> progress(progressIn);
    if (progress)
        progress->set(LiveSaveProgress::kFinishing, 0.5);
    auto finishing = LiveRecordingFiles::finalize(finalPath, [progress](double f) {
        if (progress)
            progress->repack(f);
    });
    const LiveRecordingFiles::Finished finished = co_await finishing;
    if (!self || !self->screen_)
        co_return {std::nullopt, QString()};
    // Both the reported result and the file on disk must be good before the recording counts as
    // finished.
    if (!finished || !QFileInfo(finalPath).isFile()) {
        log(QStringLiteral("recording finish failed (%1), part kept: %2").arg(finished.error, finalPath));
        // The repack's reason joins the stop's log, so a disk that filled while the file
        // was being finished is told as a full disk.
        if (!finished.error.isEmpty())
            run().stopLog += (run().stopLog.isEmpty() ? QString() : QStringLiteral("\n")) +
                             QStringLiteral("repack: ") + finished.error;
        // The final file is removed only while the part file still exists. With the final file
        // alone nothing is deleted, since it may be the only copy left.
        if (QFileInfo(finalPath).isFile() && QFileInfo::exists(LiveRecordingFiles::partPathFor(finalPath)))
            QFile::remove(finalPath);
        co_return {std::nullopt, QString()};
    }
    if (progress)
        progress->set(LiveSaveProgress::kSaving, 0.75);
    auto choosing = saveFolder();
    const QString folder = co_await choosing;
    // Room is checked for the full size of the finished file, before the move begins.
    auto checking = StorageGuard::roomToSave(folder, QFileInfo(finalPath).size(), finalPath);
    const bool room = co_await checking;
    if (!self || !self->screen_)
        co_return {std::nullopt, QString()};
    std::optional<QString> saved;
    QString failureText;
    if (room) {
        auto moving = LiveRecordingFiles::saveToUserPlace(finalPath, [progress](double f) {
            if (progress)
                progress->move(f);
        });
        saved = co_await moving;
        if (!saved)
            failureText = QStringLiteral("The recording couldn't be saved to your files. It is kept in the app and "
                                         "will be offered again.");
    } else {
        log(QStringLiteral("no room in the save folder %1 for %2").arg(folder, finalPath));
        failureText = QStringLiteral("Not enough space in your save folder. The recording is kept in the app and will "
                                     "be offered again \u2014 free up space, or change the save folder in settings.");
    }
    if (progress)
        progress->set(LiveSaveProgress::kSaved, 1.0);
    co_return {saved, failureText};
}

bool LiveGoLive::stoppedByFullDisk() const
{
    // A full disk is known in two ways: the storage watch stopped the recording with exactly this
    // message, or the log holds the system's own error text. The first works by comparing texts,
    // so the watch must pass the constant unchanged.
    return run().stopReason == kStorageFullMessage ||
           run().stopLog.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive);
}

QString LiveGoLive::fullDiskMessage(const QString& folder)
{
    return QStringLiteral("The disk your recordings are written to is full (%1), so the recording stopped. What was "
                          "recorded up to then is kept in the app and will be offered again at the next start "
                          "\u2014 free up space on that disk first.")
        .arg(QDir::toNativeSeparators(folder));
}

QCoro::Task<void> LiveGoLive::tellNotSaved(QString finalPath, bool unfinished, QString failureText)
{
    // Whatever the stop reason promised, nothing was saved: say what really happened.
    QPointer<LiveGoLive> self(this);
    // The verdict and the details are taken before the reason and log are cleared, since both are
    // read from them. Clearing keeps an old reason from being shown after the next recording.
    const bool fullDisk = stoppedByFullDisk();
    const QString details = withoutKeys(run().stopLog, currentKeys());
    run().stopReason.reset();
    run().stopLog.clear();
    const QString part = LiveRecordingFiles::partPathFor(finalPath);
    // Either file is enough: the part file from an unfinished repack, or a final file without its
    // part.
    const bool kept = QFileInfo(part).isFile() || QFileInfo(finalPath).isFile();
    if (unfinished && kept) {
        const QString folder = QFileInfo(finalPath).absolutePath();
        const QString reason = fullDisk ? QStringLiteral("disk full") : QStringLiteral("not finished");
        log(QStringLiteral("recording %1 not finished (%2): kept for the next start").arg(finalPath, reason));
        auto marking = LiveRecordingFiles::markUnfinished(finalPath, reason);
        co_await marking;
        if (!self || !self->screen_)
            co_return;
        // Only a full disk gets a dialog of its own. Another unfinished recording is marked as
        // well, but the user is then told by the short message at the end.
        if (fullDisk) {
            auto telling = errorDialog(screen_, QStringLiteral("Recording stopped"), fullDiskMessage(folder), details);
            co_await telling;
            co_return;
        }
    }
    toast(failureText.isEmpty() ? QStringLiteral("Recording couldn't be saved. Please try again.") : failureText);
}

QCoro::Task<void> LiveGoLive::showRecordStopReason()
{
    // The reason and log are copied and cleared before the check, so a reason is told once. A stop
    // by the user leaves no reason, and nothing is shown.
    const std::optional<QString> reason = run().stopReason;
    const QString details = withoutKeys(run().stopLog, currentKeys());
    run().stopReason.reset();
    run().stopLog.clear();
    if (!reason || !screen_)
        co_return;
    auto telling = errorDialog(screen_, QStringLiteral("Recording stopped"), *reason, details);
    co_await telling;
}
