/*
 * Plays a video silently and keeps the list of its kept parts, hopping over whatever lies between
 * them. open() creates the controller, settles the length and connects its signals; position
 * reports then run through takePosition(), which either seeks to the next part or publishes the
 * position. changed tells the owner to redraw. Nothing plays until open() has finished, and
 * release() ends it all and may be called repeatedly.
 */
#include "app/screens/live_studio/frames/frame_trim_player.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/services/live/live_poll_clock.h"
#include "app/services/video_controller.h"

FrameTrimPlayer::FrameTrimPlayer(QString path, double givenDuration, QObject* parent)
    : QObject(parent), path_(std::move(path)), givenDuration_(givenDuration)
{
    duration_ = givenDuration;
    // With no known length a one second part stands in, so the list is not empty. duration_ stays
    // 0 until takeDuration() replaces both.
    segs_ = {StudioSegment{0, givenDuration > 0 ? givenDuration : 1.0}};
}

FrameTrimPlayer::~FrameTrimPlayer() { release(); }

QCoro::Task<void> FrameTrimPlayer::open()
{
    if (controller_)
        co_return;
    QPointer<FrameTrimPlayer> self(this);
    // The path is the file's own, "/" and all: a local file URL reads it as it is.
    auto* controller = new VideoController(path_, this);
    // Stored before the wait, so a second open() turns back and release() can reach a controller
    // that is still opening.
    controller_ = controller;
    controller->dropSound();
    auto opening = controller->initialize();
    const bool opened = co_await std::move(opening);
    // release() may have run during the wait, so the local controller pointer must not be used
    // before this check.
    if (!self || !controller_)
        co_return;
    if (!opened) {
        failed_ = true;
        emit changed();
        co_return;
    }
    takeDuration(controller->durationMs() / 1000.0);
    connect(controller, &VideoController::durationChanged, this, [this](qint64 ms) {
        // Once a length is known, later reports are ignored, as taking one could throw away the
        // user's splits.
        if (ms > 0 && duration_ <= 0)
            takeDuration(ms / 1000.0);
    });
    connect(controller, &VideoController::positionChanged, this, [this](qint64 ms) {
        if (controller_ && controller_->isReady())
            takePosition(ms / 1000.0, controller_->isPlaying());
    });
    // Paused rather than stopped: the player shows the first picture, and seeks before
    // the first Play land and show their picture.
    controller->pause();
    ready_ = true;
    emit changed();
}

// A given length within kDurationSlack of the player's is kept. Otherwise the player's wins and
// the parts start over as one whole clip.
void FrameTrimPlayer::takeDuration(double playerSec)
{
    if (!(playerSec > 0) || !std::isfinite(playerSec))
        return;
    const bool probeFailed = !(givenDuration_ > 0);
    if (!probeFailed && std::abs(givenDuration_ - playerSec) <= kDurationSlack)
        return;
    duration_ = playerSec;
    segs_ = {StudioSegment{0, playerSec}};
    givenDuration_ = playerSec;
    emit changed();
}

bool FrameTrimPlayer::insidePart(const std::vector<StudioSegment>& segs, double sec)
{
    return std::any_of(segs.begin(), segs.end(),
                       [sec](const StudioSegment& p) { return sec >= p.s - kPartLead && sec < p.e; });
}

// With parts 0-2 and 5-8, second 3 leads to 5, and 8.2, past the last part, back to 0.
std::optional<double> FrameTrimPlayer::skipTarget(const std::vector<StudioSegment>& segs, double sec)
{
    if (segs.empty())
        return std::nullopt;
    for (const StudioSegment& p : segs)
        if (p.s > sec)
            return p.s;
    return segs.front().s;
}

void FrameTrimPlayer::takePosition(double sec, bool isPlaying)
{
    if (pendingSkip_ && (!isPlaying || sec >= *pendingSkip_ - kPartLead || sec > *pendingSkip_ + kPartLead))
        pendingSkip_.reset();
    if (isPlaying && !pendingSkip_ && !insidePart(segs_, sec)) {
        if (const std::optional<double> target = skipTarget(segs_, sec)) {
            // Noted before the seek, so reports that come in before a forward jump lands do not
            // ask for it again.
            pendingSkip_ = *target;
            seek(*target);
            return;
        }
    }
    const std::int64_t now = LivePollClock::now();
    // Limits redraws only; the gap check above sees every report, so a skip is not delayed by it.
    if (now - lastRedrawMs_ < kRedrawMs)
        return;
    lastRedrawMs_ = now;
    position_ = sec;
    emit changed();
}

void FrameTrimPlayer::seek(double sec)
{
    // While the length is unknown the upper bound is 0, so any seek goes to the start.
    const double at = std::clamp(std::isfinite(sec) ? sec : 0.0, 0.0, std::max(0.0, duration_));
    if (controller_)
        controller_->seekTo(qint64(std::llround(at * 1000)));
    position_ = at;
    emit changed();
}

void FrameTrimPlayer::play()
{
    if (controller_ && ready_)
        controller_->play();
}

void FrameTrimPlayer::pause()
{
    if (controller_)
        controller_->pause();
}

bool FrameTrimPlayer::playing() const { return controller_ && controller_->isPlaying(); }

void FrameTrimPlayer::release()
{
    VideoController* controller = controller_;
    // Cleared first, so an open() still waiting sees that it was released. Deletion is left to the
    // event loop because the controller may still be in the middle of opening.
    controller_ = nullptr;
    ready_ = false;
    if (!controller)
        return;
    controller->disconnect(this);
    controller->release();
    controller->deleteLater();
}
