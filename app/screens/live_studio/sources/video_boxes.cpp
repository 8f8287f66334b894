/*
 * Carries out edits to video boxes and follows their playback. An edit changes the scene model in
 * place, then commit() redraws the canvas, saves the book and, if asked, pushes the active scene;
 * loop and clip changes go to the live service as small calls of their own. In the other direction
 * the poll stores the service's answers in maps keyed by window index, from which the canvas takes
 * the playing clip. Since an index means another box after a scene switch, sceneSelected() drops
 * the clip marks and handled ends.
 */
#include "app/screens/live_studio/sources/video_boxes.h"

#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/live_window_status.h"
#include "app/utils/app_logger.h"
#include "app/widgets/unified_picker_sheet.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

// The screen is the QObject parent, so this part is destroyed with it. The object name set here is
// the one of() searches for; change both together.
VideoBoxes::VideoBoxes(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveVideoBoxes"));
}

// The constructor and install() are private; screen_part::attach reaches them as a friend.
VideoBoxes* VideoBoxes::attach(LiveStudio* screen)
{
    return screen_part::attach<VideoBoxes>(screen);
}

VideoBoxes* VideoBoxes::of(const LiveStudio* screen)
{
    return screen_part::find<VideoBoxes>(screen, QStringLiteral("liveVideoBoxes"));
}

// Hangs this part into the screen's hooks. The poll and loop hooks are taken only when still
// unset, playingClip is always replaced, and sceneSelected is chained. The handlers hold a guarded
// pointer because the hooks live outside this object and may be called after it is gone.
void VideoBoxes::install()
{
    QPointer<VideoBoxes> self(this);
    screen_->pcLayout().playingClip = [self](int window) -> std::optional<int> {
        if (!self)
            return std::nullopt;
        // No entry means no clip is known for the window yet, which differs from clip 0.
        const auto found = self->clipIndex_.find(window);
        if (found == self->clipIndex_.end())
            return std::nullopt;
        return found->second;
    };
    StudioHooks& h = screen_->hooks();
    if (!h.pollSourceStatus)
        h.pollSourceStatus = [self] {
            if (self)
                self->fire(self->pollSourceStatus());
        };
    // The earlier handler runs first, and still runs when this object no longer exists.
    StudioHooks::Step before = h.sceneSelected;
    h.sceneSelected = [self, before] {
        if (before)
            before();
        if (self)
            self->sceneSelected();
    };
    PcLayout& layout = screen_->pcLayout();
    if (!layout.sourceLoopHook)
        layout.sourceLoopHook = [self](int win, int scene) {
            if (self)
                self->toggleSourceLoop(win, scene);
        };
}

// A QCoro task starts running when it is called, and dropping the handle does not stop it. Moving
// it into a local that ends here therefore lets it run on unobserved. Such a coroutine must check
// that its object still exists after each wait.
void VideoBoxes::fire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// Despite the name no type is checked: a box of another kind is returned too, so callers that need
// a video test it themselves. Null covers a bad scene index, a bad window index and an empty slot.
// The pointer leads into the live scene list, so changes through it are edits of the model.
LiveSource* VideoBoxes::editedVideo(int win)
{
    LiveStudioState& s = screen_->state();
    auto& list = s.scenes().scenes;
    const int edit = s.edit();
    if (edit < 0 || edit >= static_cast<int>(list.size()))
        return nullptr;
    auto& windows = list[static_cast<std::size_t>(edit)].windows;
    if (win < 0 || win >= static_cast<int>(windows.size()) || !windows[static_cast<std::size_t>(win)])
        return nullptr;
    return &*windows[static_cast<std::size_t>(win)];
}

// A save that throws is logged and goes no further, so the push still takes place. Callers pass
// false when the change reaches the program by its own call or can wait for a later push.
void VideoBoxes::commit(bool push)
{
    screen_->pcLayout().rebuild();
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    if (push)
        fire(screen_->pushActiveScene());
}

// ---- Clips ----

QCoro::Task<void> VideoBoxes::addClipsToWindow(int win)
{
    const LiveScene* scene = screen_->state().editScene();
    const LiveSource* box = editedVideo(win);
    if (!scene || !box || box->type != LiveSourceType::video)
        co_return;
    // The picker may stay open across a scene switch: the paths go to the scene they were picked for.
    const QString sceneId = scene->id;
    QPointer<VideoBoxes> self(this);
    // Shared with the picker's callback, so the list stays valid whichever of the two ends first.
    auto picked = std::make_shared<QStringList>();
    auto opening = UnifiedPickerSheet::open(screen_, PickerMode::media, true, [picked](std::vector<VideoFileItem> items) {
        for (const VideoFileItem& item : items)
            if (!item.path.isEmpty())
                *picked << item.path;
    });
    co_await std::move(opening);
    // The wait may have outlived this object, so self is tested before any member is touched. An
    // empty list means nothing was picked.
    if (!self || picked->isEmpty())
        co_return;
    const LiveScene* now = screen_->state().editScene();
    if (!now || now->id != sceneId)
        co_return;
    addClips(win, *picked);
}

// Looks the box up again and repeats the type test, since the slot may have changed while the
// picker was open.
void VideoBoxes::addClips(int win, const QStringList& paths)
{
    LiveSource* box = editedVideo(win);
    if (!box || box->type != LiveSourceType::video || paths.isEmpty())
        return;
    box->addClips(paths);
    // Counted after the new clips are in: a box with one clip that gains another reaches 2 and
    // gives the notice.
    if (box->clips.size() >= 2 && box->chromaOn())
        screen_->toast(tr("Green screen is off while the box has more than one video."));
    commit(true);
}

void VideoBoxes::removeClipFromWindow(int win, int clip)
{
    LiveSource* box = editedVideo(win);
    if (!box)
        return;
    // With two or more clips only the named one goes, and an unchanged count means nothing was
    // removed, so nothing is saved or pushed. With fewer, the clip index is ignored and the whole
    // box is emptied through BoxSources.
    if (box->clips.size() >= 2) {
        const qsizetype before = box->clips.size();
        box->removeClip(clip);
        if (box->clips.size() != before)
            commit(true);
        return;
    }
    if (BoxSources* sources = BoxSources::of(screen_))
        sources->setWindowSource(win, std::nullopt);
}

// Both positions must already exist: with three clips they run from 0 to 2, and 3 is refused
// rather than read as "at the end".
void VideoBoxes::moveClipInWindow(int win, int from, int to)
{
    LiveSource* box = editedVideo(win);
    if (!box || to < 0 || to >= box->clips.size() || from < 0 || from >= box->clips.size())
        return;
    box->moveClip(from, to);
    commit(true);
}

// The service is told only if the edited scene is the program. The mark is set either way, so the
// canvas shows the choice without waiting for a poll, which later overwrites it with what is
// really playing.
void VideoBoxes::playClipInWindow(int win, int clip)
{
    LiveStudioState& s = screen_->state();
    if (s.isProgramScene(s.edit()))
        fire(LiveStreamService::setWindowClip(win, clip));
    clipIndex_[win] = clip;
    screen_->pcLayout().rebuild();
}

// Finds the box itself instead of using editedVideo(), because the caller may name a scene other
// than the edited one.
void VideoBoxes::toggleSourceLoop(int win, std::optional<int> scene)
{
    LiveStudioState& s = screen_->state();
    auto& list = s.scenes().scenes;
    const int index = scene.value_or(s.edit());
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    auto& windows = list[static_cast<std::size_t>(index)].windows;
    if (win < 0 || win >= static_cast<int>(windows.size()) || !windows[static_cast<std::size_t>(win)])
        return;
    LiveSource& box = *windows[static_cast<std::size_t>(win)];
    // The loop flag is read back from the box for the service call below, so the program receives
    // what setRepeat actually left there.
    box.setRepeat(!box.loop);
    commit(false);
    if (s.isProgramScene(index))
        fire(LiveStreamService::setWindowLoop(win, box.loop));
}

void VideoBoxes::setResume(int win, bool on)
{
    LiveSource* box = editedVideo(win);
    // An unchanged value ends here, without a redraw or a save.
    if (!box || box->resume == on)
        return;
    box->resume = on;
    commit(false);
}

void VideoBoxes::setEndAction(int win, const std::optional<QString>& value)
{
    LiveSource* box = editedVideo(win);
    if (!box)
        return;
    // Three cases: "__none__" turns the automatic switch off and forgets the target; no value
    // turns it on with an empty target; any other text turns it on with that text as the scene id.
    if (value && *value == QLatin1String(kNoEndAction)) {
        box->autoNextScene = false;
        box->endSceneId.reset();
    } else {
        box->setAutoNextScene(true);
        box->endSceneId = value;
    }
    // Read after the end action is set, so that any effect of it on looping is included in what
    // the program is sent.
    const bool loop = box->loop;
    commit(false);
    LiveStudioState& s = screen_->state();
    if (s.isProgramScene(s.edit()))
        fire(LiveStreamService::setWindowLoop(win, loop));
}

// ---- On air ----

std::vector<int> VideoBoxes::videoWindowsInScene() const
{
    // The numbers are slot positions, not a running count: an image, a video, an empty slot and a
    // video give 1 and 3.
    std::vector<int> out;
    const LiveScene* program = screen_->state().activeScene();
    if (!program)
        return out;
    for (std::size_t i = 0; i < program->windows.size(); ++i)
        if (program->windows[i] && program->windows[i]->type == LiveSourceType::video)
            out.push_back(static_cast<int>(i));
    return out;
}

QCoro::Task<void> VideoBoxes::pollSourceStatus()
{
    const LiveStudioState& s = screen_->state();
    // Nothing is awaited between this test and raising the flag below, so two ticks cannot both
    // get through.
    if (polling_ || !s.previewOn || !s.onAir)
        co_return;
    const std::vector<int> windows = videoWindowsInScene();
    if (windows.empty())
        co_return;
    polling_ = true;
    QPointer<VideoBoxes> self(this);
    bool changed = false;
    for (const int win : windows) {
        // Asked anew for each window, as a drag may begin during an earlier wait. A dragged window
        // is skipped altogether, while a held seek further down keeps back only the position.
        if (scrubDragWin == win)
            continue;
        auto asking = LiveStreamService::windowStatus(win);
        const std::optional<LiveWindowStatus> status = co_await asking;
        if (!self)
            co_return;
        if (!status)
            continue;
        // A missing entry counts as a change, so a first report of 0 is stored and shown as well.
        if (const auto it = durMs_.find(win); it == durMs_.end() || it->second != status->durMs) {
            durMs_[win] = status->durMs;
            changed = true;
        }
        if (status->hasPlaylist) {
            if (const auto it = clipIndex_.find(win); it == clipIndex_.end() || it->second != status->clipIndex) {
                clipIndex_[win] = status->clipIndex;
                changed = true;
            }
            if (status->playlistEnded)
                onPlaylistEnded(win);
        }
        if (!seekHold.contains(win)) {
            if (const auto it = posMs_.find(win); it == posMs_.end() || it->second != status->posMs) {
                posMs_[win] = status->posMs;
                changed = true;
            }
        }
    }
    // Lowered before the redraw. However many values changed in the pass, they make one tick and
    // one rebuild.
    polling_ = false;
    if (changed) {
        ++statusTick_;
        screen_->pcLayout().rebuild();
    }
}

void VideoBoxes::onPlaylistEnded(int win)
{
    if (endHandled_.contains(win))
        return;
    const std::int64_t now = LivePollClock::now();
    // With a guard of 3000 ms, an end reported 2999 ms after the last action is passed over and
    // one at 3000 ms is taken. The early one is not marked as handled, so a later poll can still
    // act on it.
    if (now - lastEndActionMs_ < kEndActionGuardMs)
        return;
    LiveStudioState& s = screen_->state();
    const LiveScene* program = s.activeScene();
    // The program may have changed since the poll listed its windows, so the slot is checked
    // again. A box without the automatic switch is not marked either: turning it on later still
    // takes effect while the end is being reported.
    if (!program || win < 0 || win >= static_cast<int>(program->windows.size())
        || !program->windows[static_cast<std::size_t>(win)] || !program->windows[static_cast<std::size_t>(win)]->autoNextScene)
        return;
    const std::optional<int> target = s.sceneTargetIndex(program->windows[static_cast<std::size_t>(win)]->endSceneId);
    if (!target) {
        // A single scene: nothing to switch to until the next selection.
        endHandled_.insert(win);
        return;
    }
    // While the last switch settles the program does not change: the end stays unhandled
    // and a later poll tries again.
    if (screen_->switchHeld())
        return;
    // Marked before the switch starts, because selecting a scene leads to sceneSelected(), which
    // clears the marks. A mark set afterwards could stick to the new scene's box at the same
    // index.
    endHandled_.insert(win);
    lastEndActionMs_ = now;
    fire(screen_->selectScene(*target));
}

// Durations and positions stay until a poll replaces them. The time of the last end action stays
// too, so its guard reaches across the switch.
void VideoBoxes::sceneSelected()
{
    endHandled_.clear();
    clipIndex_.clear();
}
