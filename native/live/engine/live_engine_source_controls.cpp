// The controls of the sources inside the program's windows: web pages, network streams and
// 3D studios. A window's source belongs to the compose thread, so every change is posted and
// runs there against the current scene's windows; the answers come from a short wait for the
// compose thread (network state) or from the studio's own lock.
#include "live/engine/live_engine_win.h"

#include <condition_variable>

namespace tarnwicklive {

namespace {

// The caller and the posted task share it; a late answer goes with the last holder.
struct NetworkStatusReply {
    // Guards done and answer, which the compose thread writes while the caller may be waiting.
    std::mutex mutex;
    std::condition_variable wake;
    // Set even when the answer is empty, so a window without a network source ends the wait at
    // once and a spurious wake does not.
    bool done = false;
    std::string answer;
};

} // namespace

// Returns before the page has acted. The member pointer selects the kind of source, and the lambda
// holds its arguments by value because it runs after this call has returned.
void LiveEngineWin::BrowserPlay(int32_t win, bool play)
{
    postSourceChange(win, &LiveWindowRuntime::page, [play](LivePageSource& page) { page.playerPlay(play); });
}

void LiveEngineWin::BrowserSeek(int32_t win, double seconds)
{
    postSourceChange(win, &LiveWindowRuntime::page, [seconds](LivePageSource& page) { page.playerSeek(seconds); });
}

void LiveEngineWin::BrowserVolume(int32_t win, double volume)
{
    postSourceChange(win, &LiveWindowRuntime::page, [volume](LivePageSource& page) { page.playerVolume(volume); });
}

void LiveEngineWin::SetBrowserInteractive(int32_t win, bool on)
{
    if (on) {
        // Stored before the count below goes up, so a reader that sees the new switch as pending
        // also finds its window here.
        interactiveAsked_.store(win);
    } else {
        int32_t asked = win;
        // Clears the asked window only if it is still this one: on for 3, on for 5, then off for 3
        // leaves 5 in place.
        interactiveAsked_.compare_exchange_strong(asked, -1);
    }
    // Counted before posting. From here until the published count catches up, BrowserInteracting
    // answers with the asked window instead of the older published one.
    const uint64_t switchNo = ++interactiveSwitchesPosted_;
    postSourceChange(win, &LiveWindowRuntime::page, [on](LivePageSource& page) { page.setInteractive(on); });
    // Tasks run in the order posted: this one follows the switch.
    PostToRenderThread([this, switchNo] { interactiveSwitchesDone_ = switchNo; });
}

int32_t LiveEngineWin::BrowserInteracting() const
{
    // With 4 switches posted and 3 published, the last one is still on its way, so the caller gets
    // what it asked for. At 4 and 4 the published window counts.
    if (interactiveSwitchesPublished_.load() < interactiveSwitchesPosted_.load())
        return interactiveAsked_.load();
    return interactivePageWindow.load();
}

void LiveEngineWin::SetBrowserPaused(int32_t win, bool on)
{
    postSourceChange(win, &LiveWindowRuntime::page, [on](LivePageSource& page) { page.setPaused(on); });
}

void LiveEngineWin::SetBrowserMuted(int32_t win, bool on)
{
    postSourceChange(win, &LiveWindowRuntime::page, [on](LivePageSource& page) { page.setMuted(on); });
}

void LiveEngineWin::ReloadBrowser(int32_t win)
{
    postSourceChange(win, &LiveWindowRuntime::page, [](LivePageSource& page) { page.reload(); });
}

std::string LiveEngineWin::NetworkStatus(int32_t win)
{
    // Taken before the post, so time the task spends queued counts towards the wait.
    const auto deadline = std::chrono::steady_clock::now() + networkStatusWait;
    auto reply = std::make_shared<NetworkStatusReply>();
    PostToRenderThread([this, win, reply] {
        std::string answer;
        // No match leaves the answer empty, but the reply is still completed below.
        for (const LiveComposedWindow& w : sceneWindows)
            if (w.spec.id == win && w.run.network) {
                // Three fields split by bars, such as live|2| followed by the status text.
                answer = w.run.network->stateName() + "|" + std::to_string(w.run.network->reconnectCount()) + "|" +
                         w.run.network->statusText();
                break;
            }
        {
            // The lock ends before the notify, so the woken caller does not run straight into a
            // held mutex.
            std::lock_guard lock(reply->mutex);
            reply->answer = std::move(answer);
            reply->done = true;
        }
        reply->wake.notify_all();
    });
    std::unique_lock lock(reply->mutex);
    // A timeout returns the same empty text as a window without a network source; callers cannot
    // tell them apart. The task may still fill the reply later, which is harmless because it
    // co-owns it.
    if (!reply->wake.wait_until(lock, deadline, [&reply] { return reply->done; }))
        return {};
    return reply->answer;
}

void LiveEngineWin::ReconnectNetwork(int32_t win)
{
    // Does not wait for the result. Nothing happens if the window has gone or has no network
    // source by the time the task runs.
    PostToRenderThread([this, win] {
        for (LiveComposedWindow& w : sceneWindows)
            if (w.spec.id == win && w.run.network) {
                w.run.network->reconnect();
                return;
            }
    });
}

void LiveEngineWin::StudioShot(int32_t win, const std::string& shot, int32_t ms)
{
    // The shot name is copied into the task; a reference to the caller's string could dangle by
    // the time it runs.
    postSourceChange(win, &LiveWindowRuntime::studio, [shot, ms](LiveStudioSource& studio) {
        studio.setShot(shot, ms);
    });
}

void LiveEngineWin::StudioSequence(int32_t win, const std::string& sequence)
{
    postSourceChange(win, &LiveWindowRuntime::studio, [sequence](LiveStudioSource& studio) {
        studio.startSequence(sequence);
    });
}

void LiveEngineWin::StudioView(int32_t win, const std::string& pose)
{
    postSourceChange(win, &LiveWindowRuntime::studio, [pose](LiveStudioSource& studio) { studio.setView(pose); });
}

void LiveEngineWin::StudioMotion(int32_t win, const std::string& motion, double fromSeconds, bool play)
{
    postSourceChange(win, &LiveWindowRuntime::studio, [motion, fromSeconds, play](LiveStudioSource& studio) {
        studio.playMotion(motion, fromSeconds, play);
    });
}

std::string LiveEngineWin::StudioPick(int32_t win, double x, double y)
{
    // This shared pointer keeps the studio alive during the pick, even if the compose thread drops
    // the window meanwhile. No studio gives an empty string.
    const std::shared_ptr<LiveStudioSource> studio = studioOf(win);
    return studio ? studio->pick(x, y) : std::string();
}

std::string LiveEngineWin::StudioStatus(int32_t win)
{
    const std::shared_ptr<LiveStudioSource> studio = studioOf(win);
    return studio ? studio->statusJson() : std::string();
}

std::string LiveEngineWin::Ping()
{
    return "live-engine-win 1.1 (windows-native, scenes)";
}

void LiveEngineWin::RetryOutput(const std::string& id)
{
    // Goes straight to the outputs on the calling thread, without a post to the compose thread.
    multistream_.retryOutput(id);
}

} // namespace tarnwicklive
