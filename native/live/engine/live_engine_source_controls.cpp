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
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::string answer;
};

} // namespace

void LiveEngineWin::BrowserPlay(int32_t win, bool play)
{
    postWindowChange(win, [play](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->playerPlay(play);
    });
}

void LiveEngineWin::BrowserSeek(int32_t win, double seconds)
{
    postWindowChange(win, [seconds](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->playerSeek(seconds);
    });
}

void LiveEngineWin::BrowserVolume(int32_t win, double volume)
{
    postWindowChange(win, [volume](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->playerVolume(volume);
    });
}

void LiveEngineWin::SetBrowserInteractive(int32_t win, bool on)
{
    postWindowChange(win, [on](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->setInteractive(on);
    });
}

void LiveEngineWin::SetBrowserPaused(int32_t win, bool on)
{
    postWindowChange(win, [on](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->setPaused(on);
    });
}

void LiveEngineWin::SetBrowserMuted(int32_t win, bool on)
{
    postWindowChange(win, [on](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->setMuted(on);
    });
}

void LiveEngineWin::ReloadBrowser(int32_t win)
{
    postWindowChange(win, [](LiveComposedWindow& w) {
        if (w.run.page)
            w.run.page->reload();
    });
}

std::string LiveEngineWin::NetworkStatus(int32_t win)
{
    const auto deadline = std::chrono::steady_clock::now() + networkStatusWait;
    auto reply = std::make_shared<NetworkStatusReply>();
    PostToRenderThread([this, win, reply] {
        std::string answer;
        for (const LiveComposedWindow& w : sceneWindows)
            if (w.spec.id == win && w.run.network) {
                answer = w.run.network->stateName() + "|" + std::to_string(w.run.network->reconnectCount()) + "|" +
                         w.run.network->statusText();
                break;
            }
        {
            std::lock_guard lock(reply->mutex);
            reply->answer = std::move(answer);
            reply->done = true;
        }
        reply->wake.notify_all();
    });
    std::unique_lock lock(reply->mutex);
    if (!reply->wake.wait_until(lock, deadline, [&reply] { return reply->done; }))
        return {};
    return reply->answer;
}

void LiveEngineWin::ReconnectNetwork(int32_t win)
{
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
    postWindowChange(win, [shot, ms](LiveComposedWindow& w) {
        if (w.run.studio)
            w.run.studio->setShot(shot, ms);
    });
}

void LiveEngineWin::StudioSequence(int32_t win, const std::string& sequence)
{
    postWindowChange(win, [sequence](LiveComposedWindow& w) {
        if (w.run.studio)
            w.run.studio->startSequence(sequence);
    });
}

void LiveEngineWin::StudioView(int32_t win, const std::string& pose)
{
    postWindowChange(win, [pose](LiveComposedWindow& w) {
        if (w.run.studio)
            w.run.studio->setView(pose);
    });
}

void LiveEngineWin::StudioMotion(int32_t win, const std::string& motion, double fromSeconds, bool play)
{
    postWindowChange(win, [motion, fromSeconds, play](LiveComposedWindow& w) {
        if (w.run.studio)
            w.run.studio->playMotion(motion, fromSeconds, play);
    });
}

std::string LiveEngineWin::StudioPick(int32_t win, double x, double y)
{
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
    multistream_.retryOutput(id);
}

} // namespace tarnwicklive
