/*
 * Shows program pictures in a separate window, split over three threads that meet in one Shared
 * object. open() starts the worker thread and has the UI thread create the window; present()
 * copies a picture into Shared, and run() letterboxes it and passes it to the window service.
 * pictureMutex guards the hand-over and windowMutex the window id and size, and run() draws while
 * holding neither. control_ puts open() and close() in sequence, while isOpen() and present()
 * reach Shared through an atomic load instead.
 */
#include "live/sources/live_projector_win.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/task_runner.h"
#include "engine/window_service.h"
#include "live/sources/live_clock.h"
#include "live/sources/projector_letterbox.h"

namespace tarnwicklive {

namespace {

// A window service without a display (an off-screen toolkit) still makes windows that
// nobody sees: the projector then says it did not open.
bool projectorHasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland);
}

} // namespace

// What the UI thread's tasks, the projector's thread and the compose thread share; the
// tasks hold it too, so a task that runs after the projector is gone finds it alive.
struct LiveProjectorWin::Shared {
    engine::WindowService* windows = nullptr;
    // Set by closeLocked() and read by the creation task, which may run long after open() gave up
    // on it.
    std::atomic<bool> closing{false};
    // True from the moment the window id and size are stored until the window is dropped;
    // present() discards pictures while it is false.
    std::atomic<bool> ready{false};

    // The window, its surface size (UI thread writes, the projector's thread reads).
    std::mutex windowMutex;
    int64_t window = -1;
    int32_t surfaceWidth = 0, surfaceHeight = 0;

    // The hand-over of the newest picture from the compose thread.
    std::mutex pictureMutex;
    std::condition_variable pictureWake;
    // Swapped with the worker's own buffer, so the two allocations circulate and no pixels are
    // copied on the worker's side of the lock.
    std::vector<uint8_t> picture;
    int32_t pictureWidth = 0, pictureHeight = 0;
    int64_t handedAtMs = 0;
    // fresh marks a picture not yet taken, which a newer one may overwrite; busy marks one being
    // drawn, during which present() drops new ones.
    bool fresh = false;
    bool busy = false;
    bool stop = false;
    int64_t counter = 0;
    // Running average in milliseconds from hand-over to the end of painting; 0 means no sample
    // yet.
    double averageMs = 0;

    // UI thread: the window goes away, and with it ready.
    void dropWindow()
    {
        ready = false;
        int64_t id = -1;
        {
            std::lock_guard<std::mutex> lock(windowMutex);
            // Taking the id out under the lock makes a second call find -1 and do nothing, as when
            // close() follows Escape. destroy() then runs unlocked, so a resize event during it
            // could still take windowMutex.
            std::swap(id, window);
        }
        if (id > 0)
            windows->destroy(id);
    }

    void run();
};

void LiveProjectorWin::Shared::run()
{
    ProjectorLetterbox letterbox;
    std::vector<uint8_t> mine;
    for (;;) {
        int32_t w = 0, h = 0;
        int64_t handedAt = 0;
        {
            std::unique_lock<std::mutex> lock(pictureMutex);
            pictureWake.wait(lock, [this] { return stop || fresh; });
            // stop wins over a waiting picture, so closing does not wait for one more drawing.
            if (stop)
                return;
            mine.swap(picture);
            w = pictureWidth;
            h = pictureHeight;
            handedAt = handedAtMs;
            fresh = false;
            busy = true;
        }
        int64_t id = -1;
        int32_t sw = 0, sh = 0;
        {
            std::lock_guard<std::mutex> lock(windowMutex);
            id = window;
            sw = surfaceWidth;
            sh = surfaceHeight;
        }
        // With the window already gone the picture is discarded, but busy is still cleared below.
        if (id > 0 && letterbox.draw(mine.data(), w, h, sw, sh))
            windows->present(id, letterbox.buffer().data(), sw, sh, sw * 4);
        const double took = double(nowMs() - handedAt);
        std::lock_guard<std::mutex> lock(pictureMutex);
        // The first sample is taken whole, later ones weigh a tenth: average 4 and a picture of 14
        // ms give 1.4 + 3.6 = 5.
        averageMs = averageMs == 0 ? took : 0.1 * took + 0.9 * averageMs;
        busy = false;
    }
}

LiveProjectorWin::LiveProjectorWin(engine::WindowService* windows, engine::TaskRunner* ui)
    : windows_(windows), ui_(ui)
{
}

LiveProjectorWin::~LiveProjectorWin()
{
    std::lock_guard<std::mutex> lock(control_);
    closeLocked();
}

// A 1920x1080 screen at 0,0 gives 960 wide, 540 + 40 = 580 high, placed at 480,250.
engine::WindowPlacement LiveProjectorWin::windowedPlacement(const engine::ScreenInfo& screen)
{
    engine::WindowPlacement p;
    p.width = std::max(screen.width / 2, 320);
    p.height = std::max(p.width * 9 / 16 + 40, 200);
    p.x = screen.x + (screen.width - p.width) / 2;
    p.y = screen.y + (screen.height - p.height) / 2;
    return p;
}

// Thins out pictures as they get dearer: at 5 ms every second one is drawn, at 12 ms every third,
// and at exactly 4 ms still each one.
bool LiveProjectorWin::drawsPicture(int64_t counter, double averageMs)
{
    if (averageMs > 10)
        return counter % 3 == 0;
    if (averageMs > 4)
        return counter % 2 == 0;
    return true;
}

bool LiveProjectorWin::open(const std::string& monitor, bool fullScreen)
{
    std::lock_guard<std::mutex> lock(control_);
    closeLocked();
    if (!windows_ || !ui_ || !projectorHasDisplay())
        return false;
    auto shared = std::make_shared<Shared>();
    shared->windows = windows_;
    // Stored atomically because present() and isOpen() read shared_ without taking control_.
    std::atomic_store(&shared_, shared);
    try {
        worker_ = std::thread([shared] { shared->run(); });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[projector] thread could not start: %s\n", e.what());
        std::atomic_store(&shared_, std::shared_ptr<Shared>{});
        return false;
    }

    // Runs on the UI thread and captures Shared rather than this, so it may still run after the
    // projector is destroyed.
    auto create = [shared, monitor, fullScreen] {
        if (shared->closing)
            return;
        engine::WindowService* windows = shared->windows;
        const auto screens = windows->screens();
        const engine::ScreenInfo* chosen = nullptr;
        // The screen is picked in steps: the one with the asked id, else the first primary one,
        // else the first in the list.
        for (const auto& s : screens)
            if (!monitor.empty() && s.id == monitor)
                chosen = &s;
        for (const auto& s : screens)
            if (!chosen && s.primary)
                chosen = &s;
        if (!chosen && !screens.empty())
            chosen = &screens.front();
        if (!chosen) {
            std::fprintf(stderr, "[projector] window failed (no screen)\n");
            return;
        }
        engine::WindowPlacement placement;
        if (fullScreen) {
            placement.fullScreen = true;
            placement.screenId = chosen->id;
            placement.x = chosen->x;
            placement.y = chosen->y;
            placement.width = chosen->width;
            placement.height = chosen->height;
        } else {
            placement = windowedPlacement(*chosen);
        }
        engine::WindowStyle style;
        style.decorated = !fullScreen;
        style.takesKeys = true;
        style.stayOnTop = fullScreen;
        // A weak pointer, so the window's event handler does not keep Shared alive; events that
        // come after its release are ignored.
        std::weak_ptr<Shared> weak = shared;
        const int64_t id = windows->createStyledWindow(
            placement, !fullScreen, "Program", style, [weak](const engine::WindowEvent& e) {
                auto s = weak.lock();
                if (!s)
                    return;
                if (e.kind == engine::WindowEvent::Kind::Closed
                    || (e.kind == engine::WindowEvent::Kind::Key && e.key == engine::WindowEvent::kKeyEscape)) {
                    // Only the window goes here. The worker stays asleep until close(), open() or
                    // the destructor joins it.
                    s->dropWindow();
                } else if (e.kind == engine::WindowEvent::Kind::Resize) {
                    std::lock_guard<std::mutex> lock(s->windowMutex);
                    s->surfaceWidth = e.width;
                    s->surfaceHeight = e.height;
                }
            });
        if (id < 0) {
            std::fprintf(stderr, "[projector] window failed (%s)\n", chosen->id.c_str());
            return;
        }
        if (fullScreen)
            windows->setCursor(id, engine::WindowCursor::Hidden);
        int32_t w = 0, h = 0;
        windows->surfaceSize(id, w, h);
        {
            std::lock_guard<std::mutex> lock(shared->windowMutex);
            shared->window = id;
            // A resize event may already have stored a size while the window was being made; the
            // queried size only fills the gap.
            if (shared->surfaceWidth <= 0 || shared->surfaceHeight <= 0) {
                shared->surfaceWidth = w;
                shared->surfaceHeight = h;
            }
        }
        shared->ready = true;
        // A close asked for while the window was being made.
        if (shared->closing)
            shared->dropWindow();
    };

    // On the UI thread itself, waiting for a posted task would block the very thread that has to
    // run it.
    if (ui_->runsTasksOnCurrentThread()) {
        create();
    } else {
        ui_->postTask(create);
        // 100 polls of 10 ms make the one second. Only success sets ready, so a failed creation
        // also waits out the full time.
        for (int poll = 0; poll < 100 && !shared->ready; ++poll)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!shared->ready) {
        // Sets closing, so a creation task that runs late makes no window, or drops the one it has
        // just made.
        closeLocked();
        return false;
    }
    return true;
}

// The caller holds control_. The exchange empties shared_, so a repeated call has nothing left to
// stop.
void LiveProjectorWin::closeLocked()
{
    auto shared = std::atomic_exchange(&shared_, std::shared_ptr<Shared>{});
    if (shared) {
        shared->closing = true;
        shared->ready = false;
        {
            // stop changes under the mutex, so the worker cannot miss it between testing its
            // condition and falling asleep.
            std::lock_guard<std::mutex> lock(shared->pictureMutex);
            shared->stop = true;
        }
        shared->pictureWake.notify_all();
    }
    // Joined before the window is dropped, so the worker cannot present to a destroyed window.
    if (worker_.joinable())
        worker_.join();
    if (!shared)
        return;
    // ui_ is not null here, since open() stores a Shared only after checking it. The posted task
    // holds Shared but only a raw WindowService pointer, so the service must outlive it.
    if (ui_->runsTasksOnCurrentThread())
        shared->dropWindow();
    else
        ui_->postTask([shared] { shared->dropWindow(); });
}

void LiveProjectorWin::close()
{
    std::lock_guard<std::mutex> lock(control_);
    closeLocked();
}

bool LiveProjectorWin::isOpen() const
{
    auto shared = std::atomic_load(&shared_);
    return shared && shared->ready;
}

void LiveProjectorWin::present(const uint8_t* rgba, int32_t width, int32_t height)
{
    auto shared = std::atomic_load(&shared_);
    if (!shared || !shared->ready || !rgba || width <= 0 || height <= 0)
        return;
    // Only tries the lock, so the compose thread is not held up by the worker.
    std::unique_lock<std::mutex> lock(shared->pictureMutex, std::try_to_lock);
    if (!lock.owns_lock() || shared->busy)
        return; // the projector is still at the last one: the show goes on without it
    // Pictures dropped above are not counted, so the skipping ratio applies to those that could
    // have been drawn.
    ++shared->counter;
    if (!drawsPicture(shared->counter, shared->averageMs))
        return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    shared->picture.resize(bytes);
    std::memcpy(shared->picture.data(), rgba, bytes);
    shared->pictureWidth = width;
    shared->pictureHeight = height;
    shared->handedAtMs = nowMs();
    shared->fresh = true;
    // Unlocked before the notify, so the worker does not wake just to block on the mutex.
    lock.unlock();
    shared->pictureWake.notify_one();
}

} // namespace tarnwicklive
