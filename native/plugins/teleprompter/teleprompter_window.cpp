/*
 * Scrolls a teleprompter script and draws it in desktop windows. The UI thread changes the state
 * through short locked setters and window events; each open window's tick thread copies that state
 * under the lock, then paints and presents the frame with the lock released. Only an output's
 * thread moves the scroll position by time; an operator window draws a fresh snapshot of the
 * output on each tick. Mouse handling lays the bar out again through the same function as drawing,
 * so both speak of a button by its index. Opening starts the thread last and closing joins it
 * first, because the thread uses the window id without a lock.
 */
#include "plugins/teleprompter/teleprompter_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "plugins/teleprompter/teleprompter_painter.h"

namespace tarnwicktp {
namespace {

constexpr auto kTickPeriod = std::chrono::milliseconds(16);

// The monitor asked for by id, else the first primary one, else the first.
const MonitorInfo* chooseMonitor(const std::vector<MonitorInfo>& monitors, const std::string& id)
{
    // An id that matches no monitor, such as one since unplugged, falls through to the primary.
    // The result points into the caller's list, which must outlive it.
    if (!id.empty())
        for (const MonitorInfo& m : monitors)
            if (m.id == id)
                return &m;
    for (const MonitorInfo& m : monitors)
        if (m.primary)
            return &m;
    return monitors.empty() ? nullptr : &monitors.front();
}

} // namespace

std::vector<MonitorInfo> enumerateMonitors(engine::WindowService* service)
{
    std::vector<MonitorInfo> monitors;
    if (!service)
        return monitors;
    for (const engine::ScreenInfo& s : service->screens())
        monitors.push_back({s.id, s.name, s.x, s.y, s.width, s.height, s.primary});
    // Stable, so the other monitors keep the order the service gave them.
    std::stable_partition(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
    return monitors;
}

TeleprompterWindow::~TeleprompterWindow() { close(); }

// Returns false when there is no monitor or the window cannot be made. An unknown monitor id is
// not a failure, as another monitor takes its place.
bool TeleprompterWindow::openOutput(const std::string& monitorId, bool windowed)
{
    const std::vector<MonitorInfo> monitors = enumerateMonitors(service_);
    const MonitorInfo* m = chooseMonitor(monitors, monitorId);
    if (!m)
        return false;
    engine::WindowPlacement placement{m->x, m->y, m->width, m->height, !windowed, m->id};
    // The windowed output sits at the right, centred vertically. On a 1920x1080 monitor at the
    // origin it is 806x756 at x 1018, y 162: a twentieth of the width, 96, stays free on the
    // right.
    if (windowed) {
        placement.width = m->width * 42 / 100;
        placement.height = m->height * 70 / 100;
        placement.x = m->x + m->width - m->width / 20 - placement.width;
        placement.y = m->y + (m->height - placement.height) / 2;
    }
    // Only a window of the same kind is reused. A switch between windowed and full size goes
    // through close(), which also stops playback, while script and scroll position survive.
    if (isOpen() && sizable_ == windowed) {
        service_->setGeometry(windowId_, placement);
        service_->show(windowId_);
        std::lock_guard lock(mutex_);
        clientWidth_ = placement.width;
        clientHeight_ = placement.height;
        return true;
    }
    close();
    return createWindow(placement, windowed);
}

// The output is kept by pointer and read by this window's tick thread, so it must outlive this
// window's open time. If already open, the window is only shown and keeps its first output.
bool TeleprompterWindow::openOperator(TeleprompterWindow& output)
{
    if (isOpen()) {
        service_->show(windowId_);
        return true;
    }
    // Must be set before createWindow(): the minimum size is skipped on account of it, and the
    // tick thread reads it from its first pass.
    link_ = &output;
    const std::vector<MonitorInfo> monitors = enumerateMonitors(service_);
    const MonitorInfo* m = chooseMonitor(monitors, {});
    if (!m)
        return false;
    engine::WindowPlacement placement;
    // Bottom left of the chosen monitor: on 1920x1080 at the origin this gives 576x410 at x 48, y
    // 580.
    placement.width = m->width * 30 / 100;
    placement.height = m->height * 38 / 100;
    placement.x = m->x + m->width / 40;
    placement.y = m->y + m->height - m->height / 12 - placement.height;
    return createWindow(placement, true);
}

bool TeleprompterWindow::createWindow(const engine::WindowPlacement& placement, bool sizable)
{
    if (!service_)
        return false;
    const int64_t id = service_->createWindow(placement, sizable, "Teleprompter",
                                              [this](const engine::WindowEvent& e) { onWindowEvent(e); });
    if (id < 0)
        return false;
    service_->setCursor(id, engine::WindowCursor::PointingHand);
    // The windowed output keeps the room its bar needs; the operator window is made small
    // on purpose and narrows its buttons instead.
    if (sizable && !link_) {
        int32_t minW = 0, minH = 0;
        minimumWindowSize(minW, minH);
        service_->setMinimumSize(id, minW, minH);
    }
    // Starts from the requested size and lets the service put in the surface's own, since frames
    // are painted in device pixels.
    int32_t w = placement.width, h = placement.height;
    service_->surfaceSize(id, w, h);
    {
        std::lock_guard lock(mutex_);
        sizable_ = sizable;
        clientWidth_ = w;
        clientHeight_ = h;
        scale_ = float(service_->devicePixelRatio(id));
    }
    // Both are set before the thread starts: it leaves its loop at once if running_ is false, and
    // presents to windowId_.
    windowId_ = id;
    running_ = true;
    try {
        tickThread_ = std::thread([this] { tickLoop(); });
    } catch (const std::system_error& e) {
        // Without its tick thread the window would stay blank and dead: close it.
        std::fprintf(stderr, "[Teleprompter] tick thread did not start: %s\n", e.what());
        running_ = false;
        service_->destroy(windowId_);
        windowId_ = -1;
        return false;
    }
    return true;
}

// May be called on a window that is not open. It must not run on the tick thread, which would then
// be joining itself.
void TeleprompterWindow::close()
{
    running_ = false;
    // Joined before the window is destroyed, so no frame is presented to a dead id. The mutex is
    // not held here, because the thread needs it to finish its frame.
    if (tickThread_.joinable())
        tickThread_.join();
    if (isOpen() && service_)
        service_->destroy(windowId_);
    windowId_ = -1;
    std::lock_guard lock(mutex_);
    playing_ = false;
}

// The buffer must hold width * height * 4 bytes. With keep, the reader's relative place survives a
// new layout; without it, the script starts at the top, stopped.
void TeleprompterWindow::setScript(const uint8_t* rgba, int32_t width, int32_t height, bool keep)
{
    // Converted once to the surfaces' premultiplied BGRA, outside the lock.
    auto bgra = std::make_shared<std::vector<uint8_t>>(size_t(width) * size_t(height) * 4);
    uint8_t* out = bgra->data();
    for (size_t i = 0; i < bgra->size(); i += 4) {
        const unsigned a = rgba[i + 3];
        // Adding 127 rounds to nearest instead of down: 200 at alpha 128 gives (25600 + 127) / 255
        // = 100. Red and blue also change places here.
        out[i] = uint8_t((rgba[i + 2] * a + 127) / 255);
        out[i + 1] = uint8_t((rgba[i + 1] * a + 127) / 255);
        out[i + 2] = uint8_t((rgba[i] * a + 127) / 255);
        out[i + 3] = uint8_t(a);
    }
    std::lock_guard lock(mutex_);
    // Taken before the height is replaced: 1000 of 4000 is 0.25, which becomes 1500 in a picture
    // 6000 high. The height test avoids dividing by zero before the first script.
    const double fraction = keep && pictureHeight_ > 0 ? scrollY_ / pictureHeight_ : 0.0;
    // A frame being painted holds its own reference to the old picture, so replacing the pointer
    // does not free pixels still in use.
    picture_ = std::move(bgra);
    pictureWidth_ = width;
    pictureHeight_ = height;
    scrollY_ = height * fraction;
    if (!keep) {
        playing_ = false;
        currentSpeed_ = 0.0;
    }
}

void TeleprompterWindow::play(double pps)
{
    std::lock_guard lock(mutex_);
    targetSpeed_ = pps;
    // A speed of zero or less therefore acts as a pause.
    playing_ = pps > 0.0;
}

void TeleprompterWindow::pause()
{
    std::lock_guard lock(mutex_);
    playing_ = false;
}

void TeleprompterWindow::setSpeed(double pps)
{
    std::lock_guard lock(mutex_);
    // While paused this only stores the speed; play() is what starts the scrolling.
    targetSpeed_ = pps;
    if (playing_ && pps <= 0.0)
        playing_ = false;
}

void TeleprompterWindow::goToTop()
{
    std::lock_guard lock(mutex_);
    scrollY_ = 0.0;
}

// The caller holds mutex_. The script may scroll until its end reaches mid-window: a picture 5000
// high in a client area 1080 high stops at 4460. One shorter than half the window gives 0.
double TeleprompterWindow::scrollLimitLocked() const
{
    return std::max(0.0, pictureHeight_ - clientHeight_ * 0.5);
}

void TeleprompterWindow::seekBy(double dy)
{
    std::lock_guard lock(mutex_);
    scrollY_ = std::clamp(scrollY_ + dy, 0.0, scrollLimitLocked());
}

void TeleprompterWindow::seekTo(double y)
{
    std::lock_guard lock(mutex_);
    scrollY_ = std::clamp(y, 0.0, scrollLimitLocked());
}

void TeleprompterWindow::setPauses(std::vector<double> positions)
{
    // advance() stops at the first position it crosses, so ascending order makes the earliest one
    // win when a step passes several.
    std::sort(positions.begin(), positions.end());
    std::lock_guard lock(mutex_);
    pauses_ = std::move(positions);
}

void TeleprompterWindow::setLoop(bool loop)
{
    std::lock_guard lock(mutex_);
    loop_ = loop;
}

void TeleprompterWindow::setLineStep(double pixels)
{
    // Steps of 4 pixels or less are ignored and the previous step stays, so the wheel cannot be
    // made useless or reversed.
    if (pixels <= 4.0)
        return;
    std::lock_guard lock(mutex_);
    lineStep_ = pixels;
}

void TeleprompterWindow::setMirror(bool horizontal, bool vertical)
{
    std::lock_guard lock(mutex_);
    mirrorH_ = horizontal;
    mirrorV_ = vertical;
}

void TeleprompterWindow::setBackground(uint32_t argb)
{
    std::lock_guard lock(mutex_);
    background_ = argb;
}

void TeleprompterWindow::setCueLine(double position, uint32_t argb)
{
    std::lock_guard lock(mutex_);
    cuePosition_ = position;
    cueColor_ = argb;
}

void TeleprompterWindow::setOverlay(const std::string& text)
{
    std::lock_guard lock(mutex_);
    overlay_ = text;
}

void TeleprompterWindow::setInfo(const std::string& text)
{
    std::lock_guard lock(mutex_);
    info_ = text;
}

void TeleprompterWindow::setActionCallback(ActionCallback callback)
{
    std::lock_guard lock(mutex_);
    action_ = std::move(callback);
}

void TeleprompterWindow::scrollByWheel(int32_t delta)
{
    // Over the operator the wheel scrolls the output, with the output's line step and limit, so
    // only the output's lock is taken.
    TeleprompterWindow& target = link_ ? *link_ : *this;
    std::lock_guard lock(target.mutex_);
    // A delta of 120 is one notch, and positive goes back towards the top: 240 with a step of 60
    // moves up 120 pixels.
    target.scrollY_ = std::clamp(target.scrollY_ - (double(delta) / 120.0) * target.lineStep_, 0.0,
                                 target.scrollLimitLocked());
}

bool TeleprompterWindow::isPlaying() const
{
    std::lock_guard lock(mutex_);
    return playing_;
}

double TeleprompterWindow::currentScrollY() const
{
    std::lock_guard lock(mutex_);
    return scrollY_;
}

double TeleprompterWindow::currentSpeed() const
{
    std::lock_guard lock(mutex_);
    return currentSpeed_;
}

void TeleprompterWindow::clientSize(int32_t& width, int32_t& height) const
{
    std::lock_guard lock(mutex_);
    width = clientWidth_;
    height = clientHeight_;
}

OutputSnapshot TeleprompterWindow::snapshot() const
{
    std::lock_guard lock(mutex_);
    return snapshotLocked();
}

// The caller holds mutex_, which is not recursive, so locked code must use this and not
// snapshot(). The values follow the field order of OutputSnapshot; the picture is shared, not
// copied.
OutputSnapshot TeleprompterWindow::snapshotLocked() const
{
    return {picture_, pictureWidth_, pictureHeight_, clientWidth_, clientHeight_,
            scrollY_, cuePosition_,  playing_,       overlay_};
}

void TeleprompterWindow::advance(double dt)
{
    std::lock_guard lock(mutex_);
    if (playing_ && targetSpeed_ > 0.0) {
        // Eases towards the target by a share of the remaining gap. From rest to 100 with dt
        // 0.016, the speed goes 6.4, then about 12.4. The cap at 1 keeps a late tick of over a
        // quarter second from overshooting.
        currentSpeed_ += std::min(4.0 * dt, 1.0) * (targetSpeed_ - currentSpeed_);
        const double old = scrollY_;
        scrollY_ = old + dt * currentSpeed_;
        for (double p : pauses_) {
            // The strict lower bound lets play() continue from a pause point: old then equals p,
            // so the same point does not stop it again.
            if (old < p && p <= scrollY_) {
                scrollY_ = p;
                playing_ = false;
                currentSpeed_ = 0.0;
                break;
            }
        }
        const double limit = scrollLimitLocked();
        if (scrollY_ >= limit) {
            // Without the limit test, a script too short to scroll would restart at 0 on every
            // tick; it stops instead.
            if (loop_ && limit > 0.0) {
                scrollY_ = 0.0;
            } else {
                scrollY_ = limit;
                playing_ = false;
            }
        }
    }
    // Clears the speed on any stop, so the next play() eases in from rest.
    if (!playing_ || targetSpeed_ <= 0.0)
        currentSpeed_ = 0.0;
}

WindowFrameState TeleprompterWindow::frameState()
{
    WindowFrameState st;
    {
        std::lock_guard lock(mutex_);
        st.width = clientWidth_;
        st.height = clientHeight_;
        st.scale = scale_;
        st.shown = snapshotLocked();
        st.mirrorH = mirrorH_;
        st.mirrorV = mirrorV_;
        st.background = background_;
        st.cueColor = cueColor_;
        // Kept apart from shown, which in the operator is replaced below by the output's snapshot.
        st.ownCuePosition = cuePosition_;
        st.info = info_;
        st.isOperator = link_ != nullptr;
    }
    // The operator draws the output's picture: its own lock is released first.
    if (link_) {
        st.shown = link_->snapshot();
        st.outputClientWidth = st.shown.clientWidth;
        st.outputClientHeight = st.shown.clientHeight;
    }
    st.extendedOpen = extendedOpen_.load();
    const bool inside = cursorInside_.load();
    std::lock_guard lock(mutex_);
    // The bar hides only on a full-size output that is playing, with the cursor outside, no button
    // held and the extended part closed. Windowed outputs and the operator keep it.
    const bool hidden = st.shown.playing && !inside && pressed_.load() < 0 && !st.extendedOpen
                        && !sizable_ && !link_;
    st.barVisible = !hidden;
    // Published for hitTest(), so a press cannot land on a button that is not drawn.
    barVisible_ = st.barVisible;
    if (st.barVisible && inside) {
        int32_t barTop = 0;
        const auto buttons = layoutButtons(st.width, st.height, st.scale, st.extendedOpen, st.isOperator, barTop);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].contains(cursorX_.load(), cursorY_.load()))
                st.hovered = int32_t(i);
    }
    return st;
}

std::vector<uint8_t> TeleprompterWindow::renderFrame(int32_t& width, int32_t& height)
{
    std::vector<uint8_t> frame;
    const WindowFrameState st = frameState();
    width = st.width;
    height = st.height;
    if (st.width < 1 || st.height < 1)
        return frame;
    paintTeleprompterFrame(st, frame);
    return frame;
}

void TeleprompterWindow::tickLoop()
{
    using Clock = std::chrono::steady_clock;
    auto previous = Clock::now();
    while (running_) {
        const auto now = Clock::now();
        // The operator has no scrolling of its own to advance; the output's thread does that.
        if (!link_)
            advance(std::chrono::duration<double>(now - previous).count());
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> frame = renderFrame(w, h);
        if (!frame.empty() && service_)
            service_->present(windowId_, frame.data(), w, h, w * 4);
        // Counted from the end of drawing, so a frame that takes 4 ms makes the ticks about 20 ms
        // apart. Scrolling keeps its speed because advance() gets the measured time.
        std::this_thread::sleep_until(Clock::now() + kTickPeriod);
        // The start of this tick, not the present time, so the next dt covers both the drawing and
        // the sleep.
        previous = now;
    }
}

int32_t TeleprompterWindow::hitTest(int32_t x, int32_t y) const
{
    if (!barVisible_.load())
        return -1;
    int32_t w = 0, h = 0;
    float scale = 1.0f;
    {
        std::lock_guard lock(mutex_);
        w = clientWidth_;
        h = clientHeight_;
        scale = scale_;
    }
    int32_t barTop = 0;
    const auto buttons = layoutButtons(w, h, scale, extendedOpen_.load(), link_ != nullptr, barTop);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].contains(x, y))
            return int32_t(i);
    return -1;
}

// The index must not be negative; the release handler checks that. One past the end is ignored, as
// the layout may have changed since the hit test.
void TeleprompterWindow::click(int32_t button)
{
    int32_t w = 0, h = 0;
    float scale = 1.0f;
    ActionCallback callback;
    {
        std::lock_guard lock(mutex_);
        w = clientWidth_;
        h = clientHeight_;
        scale = scale_;
        // Copied so that it runs without the lock: an action that calls back into this window,
        // such as pause(), would otherwise deadlock.
        callback = action_;
    }
    int32_t barTop = 0;
    const auto buttons = layoutButtons(w, h, scale, extendedOpen_.load(), link_ != nullptr, barTop);
    if (button >= int32_t(buttons.size()))
        return;
    const std::string& action = buttons[size_t(button)].action;
    // Handled inside the window and not passed to the callback.
    if (action == "settings")
        extendedOpen_ = !extendedOpen_.load();
    else if (callback)
        callback(action);
}

bool TeleprompterWindow::nearEdge(int32_t x, int32_t y) const
{
    std::lock_guard lock(mutex_);
    // The border grows with the display scale: at 1.5 it is 12 pixels, so in a window 800 wide x
    // below 12 or from 788 counts as edge.
    const int32_t border = int32_t(8 * scale_);
    return x < border || y < border || x >= clientWidth_ - border || y >= clientHeight_ - border;
}

void TeleprompterWindow::onWindowEvent(const engine::WindowEvent& e)
{
    using Kind = engine::WindowEvent::Kind;
    switch (e.kind) {
    case Kind::Press: {
        if (e.button != 1)
            return;
        const int32_t hit = hitTest(e.x, e.y);
        // Also stores -1 for a press outside the buttons, so the release after it does nothing.
        pressed_ = hit;
        if (hit < 0 && service_ && isOpen()) {
            // Outside the buttons the window is its own caption and, when sizable, border.
            if (sizable_ && nearEdge(e.x, e.y))
                service_->startSystemResize(windowId_, e.x, e.y);
            else
                service_->startSystemMove(windowId_);
        }
        return;
    }
    case Kind::Release: {
        // A button acts only if the release is over the one pressed; dragging off it cancels. The
        // exchange clears the hold in either case, letting the bar hide again.
        const int32_t held = pressed_.exchange(-1);
        if (held >= 0 && held == hitTest(e.x, e.y))
            click(held);
        return;
    }
    case Kind::Move:
        cursorX_ = e.x;
        cursorY_ = e.y;
        cursorInside_ = true;
        return;
    case Kind::Leave:
        cursorInside_ = false;
        return;
    case Kind::Wheel:
        scrollByWheel(e.wheelDelta);
        return;
    case Kind::Resize: {
        std::lock_guard lock(mutex_);
        // Nothing is redrawn here: the next tick picks up the new size for the frame, the bar and
        // the scroll limit.
        clientWidth_ = e.width;
        clientHeight_ = e.height;
        return;
    }
    case Kind::Key:
    case Kind::Closed:
        return; // its windows are plain ones: neither comes
    }
}

void TeleprompterWindow::setClientSizeForTest(int32_t width, int32_t height, float scale)
{
    std::lock_guard lock(mutex_);
    clientWidth_ = width;
    clientHeight_ = height;
    scale_ = scale;
}

TeleprompterWindow& TeleprompterOutput()
{
    static TeleprompterWindow window;
    return window;
}

TeleprompterWindow& TeleprompterOperator()
{
    static TeleprompterWindow window;
    return window;
}

} // namespace tarnwicktp
