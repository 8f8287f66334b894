// What the channel reads of the live windows (clip positions, page titles and players),
// published once a frame, and the window controls that also reach the desk at once.
#include "live/engine/live_engine_win.h"

namespace tarnwicklive {

// Collects everything into local lists first and takes the lock only for the three swaps, so
// readers never wait for the clip and page calls. The old lists are freed after the lock is
// released, since the lock is destroyed before them.
void LiveEngineWin::PublishWindowStatus()
{
    std::vector<std::pair<int32_t, LiveWindowStatus>> clips;
    std::vector<std::pair<int32_t, std::string>> titles;
    std::vector<std::pair<int32_t, std::string>> players;
    // -1 stands for no open page. If several are open, the last one in scene order is reported.
    int32_t interactive = -1;
    for (const LiveComposedWindow& w : sceneWindows) {
        if (w.run.clip) {
            LiveWindowStatus status;
            status.positionMs = w.run.clip->positionMs();
            status.durationMs = w.run.clip->durationMs();
            status.paused = w.run.clip->paused();
            status.loop = w.spec.loop;
            status.clipIndex = w.run.clip->clipIndex();
            status.clipCount = w.run.clip->clipCount();
            status.playlistEnded = w.run.clip->ended();
            clips.emplace_back(w.spec.id, status);
        }
        if (w.spec.kind == kLiveSourcePage && w.run.page) {
            titles.emplace_back(w.spec.id, w.run.page->title());
            std::string player;
            // A page that reports no player gets no entry.
            if (w.run.page->playerState(player))
                players.emplace_back(w.spec.id, std::move(player));
            if (w.run.page->interactiveOpen())
                interactive = w.spec.id;
        }
    }
    interactivePageWindow.store(interactive);
    // Stored after the window id, so a thread that sees the new count and then reads the id does
    // not get an older one.
    interactiveSwitchesPublished_.store(interactiveSwitchesDone_);
    std::lock_guard lock(windowStatusLock);
    clipStatuses_.swap(clips);
    pageTitles_.swap(titles);
    pagePlayers_.swap(players);
}

// Copies the entry as last published, so it can lag the scene by a frame. An unknown id, or a
// window without a clip, gives false and leaves status as it was.
bool LiveEngineWin::WindowStatus(int32_t win, LiveWindowStatus& status) const
{
    std::lock_guard lock(windowStatusLock);
    for (const auto& [id, entry] : clipStatuses_)
        if (id == win) {
            status = entry;
            return true;
        }
    return false;
}

std::vector<std::pair<int32_t, std::string>> LiveEngineWin::BrowserTitles() const
{
    std::lock_guard lock(windowStatusLock);
    return pageTitles_;
}

std::vector<std::pair<int32_t, std::string>> LiveEngineWin::BrowserMedia() const
{
    std::lock_guard lock(windowStatusLock);
    return pagePlayers_;
}

void LiveEngineWin::SetWindowClip(int32_t win, int32_t index)
{
    // The clip is looked up when the change is applied, not now; a window without one then ignores
    // it.
    postWindowChange(win, [index](LiveComposedWindow& w) {
        if (w.run.clip)
            w.run.clip->selectClip(index);
    });
}

void LiveEngineWin::SetWindowAudioEnabled(int32_t win, bool on)
{
    {
        // The sound follows at once; the window's flag at the next frame.
        std::lock_guard lock(audioDeviceLock);
        if (desk_)
            desk_->setWindowStream(win, on);
    }
    // The inner scope has ended, so audioDeviceLock is not held while the change is posted.
    postWindowChange(win, [on](LiveComposedWindow& w) { w.spec.audioOn = on; });
}

// Works in the same two steps as SetWindowAudioEnabled: the desk at once under its lock, then the
// flag of the window by a posted change.
void LiveEngineWin::SetWindowMonitor(int32_t win, bool on)
{
    {
        std::lock_guard lock(audioDeviceLock);
        if (desk_)
            desk_->setWindowMonitor(win, on);
    }
    postWindowChange(win, [on](LiveComposedWindow& w) { w.spec.monitorOn = on; });
}

} // namespace tarnwicklive
