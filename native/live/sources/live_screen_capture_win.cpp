/*
 * Grabs a monitor or a window over X11 in a loop, paints the pointer into the grabbed image and
 * publishes a copy for one reader. captureThread() runs captureMonitor() or captureWindow() until
 * the target is lost, waits, and tries again until stop. Both hand their frames to copyToRing(),
 * which fills a slot that is neither newest nor lent; acquireLatest() and releaseSlot() work the
 * other end under ringMutex. The thread holds its own reference to Impl, so the owner can be
 * destroyed without waiting for it.
 */
#include "live/sources/live_screen_capture_win.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "live/sources/live_thread_reaper.h"
#include "live/sources/screen_grab_image.h"
#include "live/sources/x11_connection.h"
#include "live/sources/x11_screen_list.h"

namespace tarnwicklive {

namespace {

// The pause after each grab, not a fixed period: the time of the grab and copy comes on top, so
// the rate stays below about 30 a second.
constexpr auto kScreenFrameInterval = std::chrono::milliseconds(33);
constexpr auto kScreenRetryInterval = std::chrono::milliseconds(1000);

// The window's ancestor just below the root: its frame when a window manager decorates it.
::Window screenCaptureFrameOf(Display* d, ::Window w)
{
    ::Window root = DefaultRootWindow(d);
    // The tree can change between two queries, so the climb is bounded to 64 steps.
    for (int guard = 0; guard < 64; ++guard) {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &rootReturn, &parent, &children, &n))
            return w;
        // Xlib allocates the child list even though only the parent is wanted.
        if (children)
            XFree(children);
        // A parent of 0 means that w is itself a root window.
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
    return w;
}

} // namespace

// State shared by the owner and the capture thread. The flags are atomic, the ring has its own
// mutex, and settings are only read once the thread runs.
struct LiveScreenCaptureWin::Impl {
    explicit Impl(const LiveScreenSettings& s) : settings(s) {}

    LiveScreenSettings settings;
    std::atomic<int32_t> state{kStarting};
    std::atomic<bool> stop{false};
    // The captured window was destroyed or unmapped; this ends the current attempt, not the
    // thread.
    std::atomic<bool> closed{false};
    std::atomic<bool> restart{false};

    std::mutex wakeMutex;
    std::condition_variable wakeCondition;

    struct Slot {
        std::vector<uint8_t> bgra;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::mutex ringMutex;
    // Three slots are enough: one newest, one lent, and one left for writing.
    Slot ring[3];
    int32_t latest = -1;
    int32_t reader = -1;
    // Goes up by one with each published picture, so a reader can tell a new picture from one it
    // has already had.
    uint64_t sequence = 0;

    void wake()
    {
        // Taking the mutex means a sleeper has either yet to test its condition, and sees the
        // flag, or is already waiting and gets the notify.
        std::lock_guard<std::mutex> lock(wakeMutex);
        wakeCondition.notify_all();
    }

    // Sleeps up to the time or until stop (or closed, when asked); true when woken by them.
    bool sleepFor(std::chrono::milliseconds time, bool alsoClosed)
    {
        std::unique_lock<std::mutex> lock(wakeMutex);
        return wakeCondition.wait_for(lock, time, [&] { return stop.load() || (alsoClosed && closed.load()); });
    }

    void captureThread();
    bool captureMonitor(Display* d, ScreenGrabImage& image);
    bool captureWindow(Display* d, ScreenGrabImage& image);
    void drawCursor(Display* d, uint8_t* bgra, int width, int height, int stride, int originX, int originY);
    void copyToRing(const XImage* image);
};

void LiveScreenCaptureWin::Impl::copyToRing(const XImage* image)
{
    const int width = image->width, height = image->height;
    // Images that are not 32 bits a pixel are skipped without touching the state or the newest
    // picture.
    if (width <= 0 || height <= 0 || image->bits_per_pixel != 32)
        return;
    int32_t slot = 0;
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        // At most two slots are taken, so this ends at 2 or sooner: reader 0 and latest 1 give
        // slot 2, and with both at -1 it is slot 0.
        while (slot == reader || slot == latest)
            ++slot;
    }
    // The slot is neither the newest nor lent, so the reader cannot reach it until it is
    // published below: it is written without the lock.
    Slot& s = ring[slot];
    const size_t row = size_t(width) * 4;
    s.bgra.resize(row * size_t(height));
    // Copied row by row because the X image may pad its rows, while a slot is packed at width * 4
    // bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(s.bgra.data() + row * size_t(y), image->data + size_t(image->bytes_per_line) * size_t(y), row);
    s.width = width;
    s.height = height;
    {
        std::lock_guard<std::mutex> lock(ringMutex);
        latest = slot;
        ++sequence;
    }
    // Set only after a picture is published, so kCapturing means that acquireLatest() has
    // something to lend.
    state = kCapturing;
}

// Blends the pointer into the grabbed pixels in place. originX and originY are the image's corner
// in root coordinates, and the parts of the pointer outside the image are clipped pixel by pixel.
void LiveScreenCaptureWin::Impl::drawCursor(Display* d, uint8_t* bgra, int width, int height, int stride,
                                            int originX, int originY)
{
    XFixesCursorImage* cursor = XFixesGetCursorImage(d);
    if (!cursor)
        return;
    // The reported position is that of the hot spot: x 110, hot spot 4 and origin 100 put the left
    // edge at 6.
    const int left = cursor->x - cursor->xhot - originX;
    const int top = cursor->y - cursor->yhot - originY;
    for (int cy = 0; cy < cursor->height; ++cy) {
        const int y = top + cy;
        if (y < 0 || y >= height)
            continue;
        for (int cx = 0; cx < cursor->width; ++cx) {
            const int x = left + cx;
            if (x < 0 || x >= width)
                continue;
            // Each element is an unsigned long holding one premultiplied 32-bit ARGB pixel.
            const auto argb = uint32_t(cursor->pixels[size_t(cy) * cursor->width + size_t(cx)]);
            const uint32_t a = argb >> 24;
            if (a == 0)
                continue;
            uint8_t* p = bgra + size_t(y) * size_t(stride) + size_t(x) * 4;
            // The cursor colour is already multiplied by its alpha, so only the pixel below is
            // scaled: alpha 128, colour 100 over 200 gives 100 + 200 * 127 / 255 = 199.
            const uint32_t keep = 255 - a;
            p[0] = uint8_t(std::min<uint32_t>(255, (argb & 0xFF) + p[0] * keep / 255));
            p[1] = uint8_t(std::min<uint32_t>(255, ((argb >> 8) & 0xFF) + p[1] * keep / 255));
            p[2] = uint8_t(std::min<uint32_t>(255, ((argb >> 16) & 0xFF) + p[2] * keep / 255));
        }
    }
    XFree(cursor);
}

// False when the monitor is not found. Its position and size are looked up once per call, so a
// changed layout is picked up on the next attempt.
bool LiveScreenCaptureWin::Impl::captureMonitor(Display* d, ScreenGrabImage& image)
{
    X11ScreenList::Monitor monitor;
    if (!X11ScreenList::findMonitor(d, settings, monitor) || monitor.width <= 0 || monitor.height <= 0)
        return false;
    const int screen = DefaultScreen(d);
    int eventBase = 0, errorBase = 0;
    // Without the XFixes extension the capture goes on, just without a pointer.
    const bool fixes = settings.cursor && XFixesQueryExtension(d, &eventBase, &errorBase);
    while (!stop) {
        XImage* frame = image.grab(DefaultRootWindow(d), DefaultVisual(d, screen), DefaultDepth(d, screen), monitor.x,
                                   monitor.y, monitor.width, monitor.height);
        // Ends this attempt; captureThread() then waits and looks the monitor up again.
        if (!frame || X11Connection::takeErrors() > 0)
            return true;
        if (fixes)
            drawCursor(d, reinterpret_cast<uint8_t*>(frame->data), frame->width, frame->height,
                       frame->bytes_per_line, monitor.x, monitor.y);
        copyToRing(frame);
        if (sleepFor(kScreenFrameInterval, false))
            break;
    }
    return true;
}

// Captures through a Composite pixmap of the window, so it can be read while other windows cover
// it. False when no window matches; otherwise it runs until stop, the window's end or an X error,
// and then undoes its redirection and event selection.
bool LiveScreenCaptureWin::Impl::captureWindow(Display* d, ScreenGrabImage& image)
{
    const ::Window client = X11ScreenList::findWindow(d, settings);
    if (!client)
        return false;
    // A client area of a pixel or less (a window that is all frame) is taken whole.
    XWindowAttributes clientAttrs{};
    const bool thinClient =
        XGetWindowAttributes(d, client, &clientAttrs) && (clientAttrs.width <= 1 || clientAttrs.height <= 1);
    const ::Window target = settings.clientArea && !thinClient ? client : screenCaptureFrameOf(d, client);
    // Clears errors from the lookups above, so that the loop's check sees only those of the
    // requests that follow.
    X11Connection::takeErrors();
    // The client tells of its end (destroyed or minimised); the target of its size.
    XSelectInput(d, client, StructureNotifyMask);
    if (target != client)
        XSelectInput(d, target, StructureNotifyMask);
    // Automatic redirection leaves the server painting the window on the screen as usual.
    XCompositeRedirectWindow(d, target, CompositeRedirectAutomatic);
    // Requests are buffered; the round trip brings in their errors before the loop first checks
    // for them.
    XSync(d, False);
    int eventBase = 0, errorBase = 0;
    const bool fixes = settings.cursor && XFixesQueryExtension(d, &eventBase, &errorBase);
    Pixmap pixmap = None;
    // True at first so that the first pass names the pixmap.
    bool rename = true;
    XWindowAttributes attrs{};
    while (!stop && !closed && X11Connection::takeErrors() == 0) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            // Only the client's own events count as its end; a resize counts only for the target,
            // and a plain move changes neither size.
            if ((event.type == DestroyNotify && event.xdestroywindow.window == client)
                || (event.type == UnmapNotify && event.xunmap.window == client))
                closed = true;
            else if (event.type == ConfigureNotify && event.xconfigure.window == target
                     && (event.xconfigure.width != attrs.width || event.xconfigure.height != attrs.height))
                rename = true;
        }
        if (closed)
            break;
        // A resized window gets a new backing pixmap, and the one named before keeps the old size,
        // so it is freed and the name fetched again.
        if (rename) {
            if (pixmap != None)
                XFreePixmap(d, pixmap);
            pixmap = None;
            if (!XGetWindowAttributes(d, target, &attrs))
                break;
            pixmap = XCompositeNameWindowPixmap(d, target);
            XSync(d, False);
            if (X11Connection::takeErrors() > 0) {
                // The id came back before the server refused it and names nothing, so the cleanup
                // below must not free it.
                pixmap = None;
                break;
            }
            rename = false;
        }
        XImage* frame = image.grab(pixmap, attrs.visual, attrs.depth, 0, 0, attrs.width, attrs.height);
        if (!frame)
            break;
        if (fixes) {
            int originX = 0, originY = 0;
            ::Window child = 0;
            // Asked anew for each frame, because the window can move without its pixmap being
            // renamed.
            XTranslateCoordinates(d, target, DefaultRootWindow(d), 0, 0, &originX, &originY, &child);
            drawCursor(d, reinterpret_cast<uint8_t*>(frame->data), frame->width, frame->height,
                       frame->bytes_per_line, originX, originY);
        }
        copyToRing(frame);
        sleepFor(kScreenFrameInterval, true);
    }
    if (pixmap != None)
        XFreePixmap(d, pixmap);
    // The connection lives on across attempts, so the redirection and event masks are taken back
    // here.
    XCompositeUnredirectWindow(d, target, CompositeRedirectAutomatic);
    XSelectInput(d, client, NoEventMask);
    if (target != client)
        XSelectInput(d, target, NoEventMask);
    XSync(d, False);
    // The window may already be destroyed, which makes these last requests fail; their errors must
    // not end the next attempt.
    X11Connection::takeErrors();
    return true;
}

void LiveScreenCaptureWin::Impl::captureThread()
{
    X11Connection connection;
    Display* d = connection.display();
    int major = 0, minor = 0;
    if (!d) {
        std::fprintf(stderr, "[screen] no X display - screen capture unavailable\n");
        state = kFailed;
        return;
    }
    // Only window capture needs Composite; mode 0 captures a monitor from the root window.
    if (settings.captureMode != 0 && !XCompositeQueryVersion(d, &major, &minor)) {
        std::fprintf(stderr, "[screen] window capture needs the X Composite extension\n");
        state = kFailed;
        return;
    }
    Bool pixmaps = False;
    // Declared after connection, so it is destroyed first, while the display still has its owner.
    // The version query tells it whether shared memory can be used.
    ScreenGrabImage image(d, XShmQueryVersion(d, &major, &minor, &pixmaps));
    while (!stop) {
        closed = false;
        if (settings.captureMode == 0)
            captureMonitor(d, image);
        else
            captureWindow(d, image);
        if (stop)
            break;
        // Whatever ended the attempt other than stop, the state says so during the wait, and the
        // last picture stays available in the ring.
        state = kRetrying;
        closed = false;
        sleepFor(kScreenRetryInterval, false);
    }
}

LiveScreenCaptureWin::LiveScreenCaptureWin(const LiveScreenSettings& settings)
    : impl_(std::make_shared<Impl>(settings))
{
}

// Does not join the thread, which ends by itself and releases Impl with its last reference.
LiveScreenCaptureWin::~LiveScreenCaptureWin()
{
    stop();
}

bool LiveScreenCaptureWin::start()
{
    // The lambda holds its own reference, since the thread may outlive this object.
    std::shared_ptr<Impl> impl = impl_;
    return LiveThreadReaper::instance().spawn("screen capture", [impl] { impl->captureThread(); });
}

void LiveScreenCaptureWin::stop()
{
    // Set before wake(), so that the sleeper finds it when it tests its condition.
    impl_->stop = true;
    impl_->wake();
}

int32_t LiveScreenCaptureWin::state() const
{
    return impl_->state.load();
}

bool LiveScreenCaptureWin::needsRestart() const
{
    return impl_->restart.load();
}

// Lends the slot's own memory without a copy and marks it so copyToRing() passes it by. Only one
// loan is tracked: acquiring again moves the mark to the newest slot, so release the earlier one
// first.
LiveScreenCaptureWin::Lent LiveScreenCaptureWin::acquireLatest()
{
    Lent lent;
    std::lock_guard<std::mutex> lock(impl_->ringMutex);
    if (impl_->latest < 0)
        return lent;
    const auto& slot = impl_->ring[impl_->latest];
    if (slot.bgra.empty())
        return lent;
    impl_->reader = impl_->latest;
    lent.slot = impl_->latest;
    lent.sequence = impl_->sequence;
    lent.bgra = slot.bgra.data();
    lent.width = slot.width;
    lent.height = slot.height;
    lent.stride = slot.width * 4;
    return lent;
}

void LiveScreenCaptureWin::releaseSlot(int32_t slot)
{
    std::lock_guard<std::mutex> lock(impl_->ringMutex);
    // Releasing -1 or a slot that is no longer the lent one changes nothing.
    if (impl_->reader == slot)
        impl_->reader = -1;
}

std::string LiveScreenCaptureWin::listMonitorsJson()
{
    // Opens a connection for this call alone, independent of a running capture.
    X11Connection connection;
    return X11ScreenList::monitorsJson(X11ScreenList::monitors(connection.display()));
}

std::string LiveScreenCaptureWin::listWindowsJson()
{
    X11Connection connection;
    return X11ScreenList::windowsJson(X11ScreenList::windows(connection.display()));
}

} // namespace tarnwicklive
