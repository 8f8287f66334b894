/*
 * Runs the sound for the editor and writes its position back into the shared AudioEditorState. A
 * start makes and prepares the player if there is none, seeks it to the cursor and starts the
 * timer; from then on tick() reads the player, decides whether to skip, stop or go on, and moves
 * the cursor. Changes are reported through the hooks, which the editor uses to redraw. The state
 * is held by reference and must outlive this object.
 */
#include "app/widgets/audio_editor_sheet/audio_editor_playback.h"

#include <QDebug>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/utils/tolerant_clamp.h"
#include "app/widgets/audio_editor_sheet/audio_editor_state.h"

namespace {

// Rounds to the nearest millisecond instead of cutting off: 1.2346 s becomes 1235.
qint64 playbackMsOf(double seconds) { return std::llround(seconds * 1000); }

} // namespace

AudioEditorPlayback::AudioEditorPlayback(AudioEditorState& state, QString filePath, AudioEditorPlayer::Factory factory,
                                         Hooks hooks, QObject* parent)
    : QObject(parent)
    , state_(state)
    , filePath_(std::move(filePath))
    , factory_(std::move(factory))
    , hooks_(std::move(hooks))
    , timer_(new QTimer(this))
{
    timer_->setInterval(kTickMs);
    // Qt's default coarse timer may shift its interval by about 5 percent; the precise type keeps
    // the cursor moving evenly.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &AudioEditorPlayback::tick);
}

AudioEditorPlayback::~AudioEditorPlayback()
{
    *alive_ = false;
    timer_->stop();
    player_.reset();
}

void AudioEditorPlayback::changed()
{
    if (hooks_.changed)
        hooks_.changed();
}

// Gives true once a prepared player is in place. The new player stays in this coroutine's frame
// until prepare() succeeds, so player_ never holds one that failed to load, and a later call tries
// again.
QCoro::Task<bool> AudioEditorPlayback::ensurePlayer()
{
    if (player_)
        co_return true;
    // A copy of the shared flag, because alive_ itself is gone if this object is destroyed during
    // the await.
    const std::shared_ptr<bool> alive = alive_;
    playerLoading_ = true;
    changed();
    std::unique_ptr<AudioEditorPlayer> fresh;
    bool prepared = false;
    try {
        // Without a factory the file's own player is used; a factory may also return null, which
        // ends as "Cannot play audio".
        fresh = factory_ ? factory_(filePath_) : AudioEditorPlayer::forFile(filePath_);
        if (fresh) {
            auto preparing = fresh->prepare();
            prepared = co_await preparing;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[AudioEditor] player failed:" << e.what();
    }
    if (!*alive)
        co_return false; // the editor closed meanwhile: the new player goes with this frame
    playerLoading_ = false;
    if (!prepared) {
        if (hooks_.notice)
            hooks_.notice(QStringLiteral("Cannot play audio"), 1000);
        changed();
        co_return false;
    }
    player_ = std::move(fresh);
    changed();
    co_return true;
}

// Pauses when playing, otherwise starts from the cursor. toggleBusy_ drops further calls while the
// player is still being prepared, so one start cannot overlap another.
QCoro::Task<void> AudioEditorPlayback::togglePlayback()
{
    if (toggleBusy_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    toggleBusy_ = true;
    if (playing_) {
        timer_->stop();
        if (player_)
            player_->pause();
        playing_ = false;
        toggleBusy_ = false;
        changed();
        co_return;
    }
    auto ensuring = ensurePlayer();
    const bool ready = co_await ensuring;
    if (!*alive)
        co_return;
    if (!ready || !player_) {
        toggleBusy_ = false;
        co_return;
    }
    const qint64 target = playbackMsOf(state_.cursorSec);
    // With the cursor at 2.000 s, a player at 1.960 s is 40 ms off and plays on from there; at
    // 1.940 s it is 60 ms off and is moved.
    if (std::llabs(target - player_->positionMs()) > kSeekToleranceMs)
        player_->seekMs(target);
    if (!player_->play()) {
        playing_ = false;
        toggleBusy_ = false;
        changed();
        co_return;
    }
    playing_ = true;
    ticks_ = 0;
    timer_->start();
    toggleBusy_ = false;
    changed();
}

void AudioEditorPlayback::stopPlayback()
{
    timer_->stop();
    if (player_)
        player_->pause();
    playing_ = false;
    changed();
}

QCoro::Task<void> AudioEditorPlayback::seekAndPlayFromCursor()
{
    if (!playing_ || !player_) {
        auto toggling = togglePlayback();
        co_await toggling;
        co_return;
    }
    player_->seekMs(playbackMsOf(state_.cursorSec));
}

QCoro::Task<void> AudioEditorPlayback::seekAndPlayFromTrimHandle()
{
    state_.cursorSec = state_.trimStart;
    changed();
    auto seeking = seekAndPlayFromCursor();
    co_await seeking;
}

namespace {
// Takes the task by value, so this frame owns it while it runs. Nobody awaits the detached forms,
// so a failure has to be logged here or it would be lost.
QCoro::Task<void> runPlaybackStepLogged(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[AudioEditor] playback failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[AudioEditor] playback failed";
    }
}
} // namespace

void AudioEditorPlayback::toggleDetached() { runPlaybackStepLogged(togglePlayback()); }
void AudioEditorPlayback::seekAndPlayFromCursorDetached() { runPlaybackStepLogged(seekAndPlayFromCursor()); }
void AudioEditorPlayback::seekAndPlayFromTrimHandleDetached() { runPlaybackStepLogged(seekAndPlayFromTrimHandle()); }

void AudioEditorPlayback::tick()
{
    // Exceptions must not leave a slot and run into Qt's event loop, so a failing step ends
    // playback instead.
    try {
        ++ticks_;
        if (!player_) {
            timer_->stop();
            playing_ = false;
            changed();
            return;
        }
        const double pos = double(player_->positionMs()) / 1000.0;
        const AudioRegionModel& model = state_.model();
        const int at = model.regionAtOriginalTime(pos);
        // Inside a deleted region the tick jumps and returns before the cursor is written. With 2
        // to 4 s deleted and 4 to 9 s kept, a position of 2.01 seeks to 4000 ms.
        if (at >= 0 && !model.regions()[size_t(at)].enabled) {
            const int next = model.nextEnabledAfter(at);
            if (next < 0)
                stopPlayback();
            else
                player_->seekMs(playbackMsOf(model.regions()[size_t(next)].start));
            return;
        }
        if (state_.mode == AudioEditorState::Mode::trim) {
            // With a selection of 2 to 5 s this stops from 4.95 on, or below 1.95. The cursor
            // returns to the start, so the next play repeats the selection.
            if (pos >= state_.trimEnd - kEndMarginSec || pos < state_.trimStart - kEndMarginSec) {
                state_.cursorSec = state_.trimStart;
                stopPlayback();
                return;
            }
        } else if (const auto lastEnd = model.lastKeptEnd(); lastEnd && pos >= *lastEnd - kEndMarginSec) {
            stopPlayback();
            return;
        }
        // The first 10 ticks, about 300 ms, give a player time to get going before silence counts
        // as the end.
        if (ticks_ > kStallTicks && !player_->isPlaying() && !player_->isBuffering()) {
            stopPlayback();
            return;
        }
        state_.cursorSec = tolerantClamp(pos, 0.0, state_.durationSec());
        autoScrollToCursor();
        changed();
    } catch (...) {
        stopPlayback();
    }
}

void AudioEditorPlayback::autoScrollToCursor()
{
    if (!(state_.viewportWidth > 0) || !(state_.model().collapsedDuration() > 0))
        return;
    const double x = state_.cursorScreenX();
    // In a view 800 wide nothing scrolls while the playhead is between 120 and 680.
    if (x >= 0.15 * state_.viewportWidth && x <= 0.85 * state_.viewportWidth)
        return;
    const double target = tolerantClamp(
        state_.model().originalToCollapsed(state_.cursorSec) * state_.effectivePps() - state_.viewportWidth / 2, 0.0,
        state_.maxScrollOffset());
    // Goes 30 percent of the way to centring the playhead per call: 100 pixels off moves 30, then
    // 21 of the 70 left, which glides instead of jumping.
    state_.scrollOffset += (target - state_.scrollOffset) * 0.3;
}
