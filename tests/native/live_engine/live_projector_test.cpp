// The program projector: where its window goes, how pictures are fitted and skipped, and
// the window itself on a virtual X server (the live_screen_x11 entry; skipped elsewhere).
#include "engine/task_runner.h"
#include "engine/window_service.h"
#include "engine_qt/qt_window_service.h"
#include "live/sources/live_projector_win.h"
#include "live/sources/projector_letterbox.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

using namespace tarnwicklive;

namespace {

// True only when TARNWICK_X11_TESTS is exactly "1" and DISPLAY is set, so a developer's own
// desktop gets no test windows unless asked for. The tests that open real windows call this first
// and skip on false.
bool projectorTestHasX()
{
    const char* on = std::getenv("TARNWICK_X11_TESTS");
    return on && std::string(on) == "1" && std::getenv("DISPLAY");
}

// Runs tasks on the test's main thread, which is the toolkit's UI thread.
class ProjectorTestRunner final : public engine::TaskRunner {
public:
    void postTask(std::function<void()> task) const override
    {
        // Queued even when the caller is already on the UI thread: the task runs on a later turn
        // of the event loop, not inside postTask. A caller that waits for it therefore needs
        // somebody to turn the loop, which projectorTestSpin does.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    }
    bool runsTasksOnCurrentThread() const override
    {
        return QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

// Keeps the UI thread turning until the condition holds (or a generous limit).
bool projectorTestSpin(const std::function<bool()>& condition, int limitMs = 8000)
{
    // Counts only the 10 ms sleeps, not the time spent in events or in the condition, so the limit
    // is a lower bound: 8000 means 800 rounds, which can take longer on the clock.
    for (int waited = 0; waited < limitMs; waited += 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Tested right after the events, on the UI thread, so it sees what the tasks just handled
        // have changed.
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last look, for a change that came during the final sleep.
    return condition();
}

// Calls `work` on another thread, as the engine's channel thread would, while the UI
// thread keeps running.
void projectorTestOffUi(const std::function<void()>& work)
{
    // Written by the worker and read by the UI thread, hence atomic. The worker may hold
    // references to locals because it is joined before they go.
    std::atomic<bool> done{false};
    std::thread t([&] {
        work();
        done = true;
    });
    // The turning must come before the join: work that waits for a UI task could not finish while
    // this thread is blocked in join.
    projectorTestSpin([&] { return done.load(); }, 60000);
    t.join();
}

// Runs a program by argument list and waits for it; its exit code.
int projectorTestRun(std::vector<std::string> argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        // execvp wants writable, null-terminated pointers; these point into argv's own strings,
        // which stay alive because argv was taken by value.
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stream buffers
        // inherited from the test process, so nothing is printed twice; 127 is the shell's code
        // for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code; -1 lies outside 0..255 and cannot be mistaken
    // for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Colours alike within 2 levels a channel: the fast scaler may round one level down.
bool projectorTestNear(uint32_t a, uint32_t b)
{
    // Compares all four bytes, alpha included. 0x00c800 and 0x00c600 differ by 2 in one channel
    // and are alike; 0x00c500 differs by 3 and is not.
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = int(a >> shift & 0xFF), y = int(b >> shift & 0xFF);
        if (x - y > 2 || y - x > 2)
            return false;
    }
    return true;
}

// One window as the X server reports it: the position is in root coordinates, and the size is that
// of the inside, without a border.
struct ProjectorTestWindow {
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

// The mapped windows titled "Program", with their place on the root.
std::vector<ProjectorTestWindow> projectorTestWindows()
{
    // Asks the server over a connection of its own, so the result does not depend on what the
    // toolkit believes about its windows. The list is also empty when no display can be opened.
    std::vector<ProjectorTestWindow> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return out;
    // A std::function rather than a plain lambda, because it has to name itself to go down the
    // tree. The whole tree is searched since a window manager may put a top-level window inside a
    // frame, where it is no longer a direct child of the root.
    std::function<void(Window)> walk = [&](Window w) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            if (std::string(name) == "Program") {
                XWindowAttributes a{};
                XGetWindowAttributes(d, w, &a);
                ProjectorTestWindow found;
                found.id = w;
                Window child = 0;
                // The attributes give a position relative to the parent, which inside a frame
                // would be only the frame's offset. Translating the window's own 0,0 to the root
                // gives its place on the screen.
                XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &found.x, &found.y, &child);
                found.width = a.width;
                found.height = a.height;
                // Viewable means that the window and all its ancestors are mapped; a window
                // created but not yet shown is left out of the list.
                found.viewable = a.map_state == IsViewable;
                if (found.viewable)
                    out.push_back(found);
            }
            XFree(name);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                walk(children[i]);
            if (children)
                XFree(children);
        }
    };
    walk(DefaultRootWindow(d));
    XCloseDisplay(d);
    return out;
}

// Adds a monitor of the given rectangle to the root, as `xrandr --setmonitor NAME
// W/0xH/0+X+Y none` does, or takes it away again (an empty rectangle).
bool projectorTestSetMonitor(const char* name, int x, int y, int width, int height)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // False lets the server create the atom for a new name. The same name gives the same atom
    // later, which is how the deletion finds the monitor again.
    const Atom atom = XInternAtom(d, name, False);
    if (width > 0 && height > 0) {
        // Zero outputs: the monitor is only a rectangle of the root, tied to no connector, so it
        // needs no hardware.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(d, 0);
        monitor->name = atom;
        monitor->x = x;
        monitor->y = y;
        monitor->width = width;
        monitor->height = height;
        // The physical size in millimetres, at 4 pixels to the millimetre: 960 x 1080 becomes 240
        // x 270 mm, about 102 dpi.
        monitor->mwidth = width / 4;
        monitor->mheight = height / 4;
        XRRSetMonitor(d, DefaultRootWindow(d), monitor);
        XRRFreeMonitors(monitor);
    } else {
        XRRDeleteMonitor(d, DefaultRootWindow(d), atom);
    }
    // Waits until the server has handled the request. The toolkit hears of it only through its own
    // event loop, so callers still spin on projectorTestHasScreen.
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

// Looks in the toolkit's list of screens, which changes only as events are handled; a single call
// right after projectorTestSetMonitor may still give the old answer.
bool projectorTestHasScreen(const char* name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name))
            return true;
    return false;
}

// A window service whose system has no screens (no display).
class ScreenlessWindowService final : public engine::WindowService {
public:
    // Empty at every call, so waiting for a screen to turn up cannot help.
    std::vector<engine::ScreenInfo> screens() const override { return {}; }
    int64_t createWindow(const engine::WindowPlacement&, bool, const std::string&, engine::WindowEventHandler) override
    {
        return -1;
    }
    void setGeometry(int64_t, const engine::WindowPlacement&) override {}
    void show(int64_t) override {}
    void destroy(int64_t) override {}
    void present(int64_t, const uint8_t*, int32_t, int32_t, int32_t) override {}
    void startSystemMove(int64_t) override {}
    void startSystemResize(int64_t, int32_t, int32_t) override {}
    void setCursor(int64_t, engine::WindowCursor) override {}
    bool surfaceSize(int64_t, int32_t&, int32_t&) const override { return false; }
    double devicePixelRatio(int64_t) const override { return 1.0; }
    bool placementHonoured() const override { return true; }
};

} // namespace

TEST(LiveProjector, WindowedPlacementFitAndSkipRule)
{
    struct Place {
        int32_t screenWidth, screenHeight, x, y, width, height;
    };
    // Expected: half the screen's width but at least 320, a height of 9/16 of that plus 40, and
    // the rest split evenly. For 1920 x 1080 that is 960 wide, 540 + 40 = 580 high, at (1920 -
    // 960) / 2 = 480 and (1080 - 580) / 2 = 250. On 500 x 400 half would be 250, so 320 x 220 at
    // 90, 90.
    for (const Place& c : std::vector<Place>{{1920, 1080, 480, 250, 960, 580}, {500, 400, 90, 90, 320, 220},
                                             {3840, 2160, 960, 520, 1920, 1120}}) {
        engine::ScreenInfo screen;
        screen.width = c.screenWidth;
        screen.height = c.screenHeight;
        const auto p = LiveProjectorWin::windowedPlacement(screen);
        EXPECT_EQ(p.width, c.width) << c.screenWidth;
        EXPECT_EQ(p.height, c.height) << c.screenWidth;
        EXPECT_EQ(p.x, c.x) << c.screenWidth;
        EXPECT_EQ(p.y, c.y) << c.screenWidth;
        EXPECT_FALSE(p.fullScreen);
    }
    // A 16:9 picture in a 4:3 window: full width, bars above and below; and the reverse.
    const auto wide = ProjectorLetterbox::fit(1920, 1080, 1024, 768);
    // The width is the limit: 1024 * 1080 / 1920 = 576 rows, and the 192 rows left over make two
    // bars of 96.
    EXPECT_EQ(wide.x, 0);
    EXPECT_EQ(wide.width, 1024);
    EXPECT_EQ(wide.height, 576);
    EXPECT_EQ(wide.y, 96);
    const auto tall = ProjectorLetterbox::fit(1080, 1080, 1920, 1080);
    // Here the height is the limit: the square stays 1080 wide and the 840 spare columns give 420
    // on each side.
    EXPECT_EQ(tall.x, 420);
    EXPECT_EQ(tall.width, 1080);

    struct Skip {
        double averageMs;
        std::vector<bool> drawn; // counters 1, 2, 3, 4, 5, 6
    };
    // The average drawing time sets the step: up to 4 ms every picture is drawn, up to 10 ms every
    // second, above that every third. 4 and 10 still belong to the lower step, and the drawn
    // counters are the multiples: 2, 4, 6 at 4.5 ms, and 3, 6 at 10.5 ms.
    for (const Skip& c : std::vector<Skip>{{0, {true, true, true, true, true, true}},
                                           {4, {true, true, true, true, true, true}},
                                           {4.5, {false, true, false, true, false, true}},
                                           {10, {false, true, false, true, false, true}},
                                           {10.5, {false, false, true, false, false, true}}})
        for (int64_t n = 1; n <= 6; ++n)
            EXPECT_EQ(LiveProjectorWin::drawsPicture(n, c.averageMs), c.drawn[size_t(n - 1)])
                << c.averageMs << " ms, picture " << n;
}

TEST(LiveProjector, LetterboxPaintsOpaqueBlackBarsAroundThePicture)
{
    // 16 x 9 red (with a transparent alpha) into a 40 x 40 window: rows 11..28 red.
    std::vector<uint8_t> rgba(16 * 9 * 4);
    // Alpha 0 in the source must not carry over: the window's picture has to come out opaque.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 3] = 0;
    }
    ProjectorLetterbox box;
    ASSERT_TRUE(box.draw(rgba.data(), 16, 9, 40, 40));
    const auto& out = box.buffer();
    ASSERT_EQ(out.size(), 40u * 40u * 4u);
    // Reads the output as blue, green, red, alpha and returns 0xAARRGGBB. The source has red in
    // byte 0 and the output in byte 2, so the colour checks below also prove that draw swaps the
    // two.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = out.data() + (size_t(y) * 40 + size_t(x)) * 4;
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    const auto r = ProjectorLetterbox::fit(16, 9, 40, 40);
    // 40 * 9 / 16 = 22.5 is rounded to 23 rows. Of the 17 left over 8 go above, so the picture
    // covers rows 8 to 30 and 9 rows stay black below.
    EXPECT_EQ(r.y, 8);
    EXPECT_EQ(r.height, 23);
    EXPECT_EQ(pixel(20, 0), 0xFF000000u);
    EXPECT_EQ(pixel(20, 39), 0xFF000000u);
    EXPECT_TRUE(projectorTestNear(pixel(20, 20), 0xFFFF0000u)) << std::hex << pixel(20, 20);
    EXPECT_TRUE(projectorTestNear(pixel(0, 20), 0xFFFF0000u)) << std::hex << pixel(0, 20);
    // The comparison above would let alpha be 2 levels short; opacity has to be exact.
    EXPECT_EQ(pixel(0, 20) >> 24, 0xFFu);
    // A picture without width has no shape to fit and is refused.
    EXPECT_FALSE(box.draw(rgba.data(), 0, 9, 40, 40));
}

TEST(LiveProjector, WithoutScreensOpenFailsAfterItsWait)
{
    // The service and the runner are declared before the projector, which holds pointers to them,
    // so they are destroyed after it. The other tests keep the same order.
    ScreenlessWindowService windows;
    ProjectorTestRunner ui;
    LiveProjectorWin projector(&windows, &ui);
    // Starts as true, so the check below passes only if open really returned false.
    bool opened = true;
    projectorTestOffUi([&] { opened = projector.open("", true); });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(projector.isOpen());
    projector.present(std::vector<uint8_t>(16, 0).data(), 2, 2); // nothing to draw into
}

TEST(LiveScreenProjector, OpensOnTheRightScreenAtTheRightSizeAndEscapeClosesIt)
{
    if (!projectorTestHasX())
        GTEST_SKIP() << "needs the virtual X server of live_screen_x11";
    engine_qt::QtWindowService windows;
    ProjectorTestRunner ui;
    LiveProjectorWin projector(&windows, &ui);

    // Full screen on "" and on a name no screen has: the root's size.
    for (const std::string monitor : {"", "\\\\.\\DISPLAY9"}) {
        bool opened = false;
        projectorTestOffUi([&] { opened = projector.open(monitor, true); });
        ASSERT_TRUE(opened) << monitor;
        EXPECT_TRUE(projector.isOpen());
        std::vector<ProjectorTestWindow> shown;
        // Windows appear some time after open returns, hence the spin. Asking for exactly one also
        // proves, in the second round, that the first round's window has gone.
        ASSERT_TRUE(projectorTestSpin([&] {
            shown = projectorTestWindows();
            return shown.size() == 1 && shown[0].width == 1920 && shown[0].height == 1080;
        })) << monitor << ": " << shown.size() << " windows";
        EXPECT_EQ(shown[0].x, 0);
        EXPECT_EQ(shown[0].y, 0);
    }

    // Windowed: 960 x 580, centred; opening again replaced the full-screen window.
    ASSERT_TRUE(projector.open("", false)); // on the UI thread itself: no wait needed
    std::vector<ProjectorTestWindow> shown;
    ASSERT_TRUE(projectorTestSpin([&] {
        shown = projectorTestWindows();
        return shown.size() == 1 && shown[0].width == 960;
    })) << shown.size() << " windows";
    EXPECT_EQ(shown[0].height, 580);
    EXPECT_EQ(shown[0].x, 480);
    EXPECT_EQ(shown[0].y, 250);

    // Escape in the window closes it and turns "projectorOpen" off.
    const std::string id = std::to_string(shown[0].id);
    // The key is sent again each round until the projector closes, so one that arrives before the
    // window takes input does no harm. isOpen is asked first, so no key goes to a window already
    // closed. The exit code of xdotool is not looked at; only isOpen decides.
    ASSERT_TRUE(projectorTestSpin([&] {
        if (!projector.isOpen())
            return true;
        projectorTestRun({"xdotool", "key", "--window", id, "Escape"});
        return !projector.isOpen();
    }));
    // isOpen turning false and the window leaving the server are two events, so each gets its own
    // wait.
    EXPECT_TRUE(projectorTestSpin([&] { return projectorTestWindows().empty(); }));

    // The close box: the window manager's close request closes it too.
    ASSERT_TRUE(projector.open("", false));
    ASSERT_TRUE(projectorTestSpin([&] {
        shown = projectorTestWindows();
        return shown.size() == 1;
    }));
    // Builds the message a window manager sends for the close box: WM_PROTOCOLS as the type,
    // WM_DELETE_WINDOW as the first value and a timestamp as the second. Format 32 makes the
    // server read the data as longs. It asks the client to close; it does not destroy the window.
    Display* d = XOpenDisplay(nullptr);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = shown[0].id;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, which here is the
    // toolkit's own connection.
    XSendEvent(d, shown[0].id, False, NoEventMask, &close);
    XSync(d, False);
    XCloseDisplay(d);
    EXPECT_TRUE(projectorTestSpin([&] { return !projector.isOpen(); }));
    EXPECT_TRUE(projectorTestSpin([&] { return projectorTestWindows().empty(); }));
}

TEST(LiveScreenProjector, CloseWhileOpeningLeavesNoWindow)
{
    if (!projectorTestHasX())
        GTEST_SKIP() << "needs the virtual X server of live_screen_x11";
    engine_qt::QtWindowService windows;
    ProjectorTestRunner ui;
    LiveProjectorWin projector(&windows, &ui);
    // Both calls run off the UI thread, which stays free to run the tasks they post.
    projectorTestOffUi([&] {
        std::thread opener([&] { projector.open("", true); });
        // Races with the opener on purpose: it may run before, during or after open.
        projector.close();
        opener.join();
        // If the first close came before the open, a window may be up by now. Closing again after
        // the join makes the expected end the same for every order.
        projector.close();
    });
    EXPECT_FALSE(projector.isOpen());
    EXPECT_TRUE(projectorTestSpin([&] { return projectorTestWindows().empty(); }));
}

TEST(LiveScreenProjector, AWidePictureIsLetterboxedInAFourByThreeWindow)
{
    if (!projectorTestHasX())
        GTEST_SKIP() << "needs the virtual X server of live_screen_x11";
    engine_qt::QtWindowService windows;
    ProjectorTestRunner ui;
    LiveProjectorWin projector(&windows, &ui);
    ASSERT_TRUE(projector.open("", false));
    std::vector<ProjectorTestWindow> shown;
    ASSERT_TRUE(projectorTestSpin([&] {
        shown = projectorTestWindows();
        return shown.size() == 1;
    }));
    // Stays open until the end of the test, because the pixel reads below use it as well.
    Display* d = XOpenDisplay(nullptr);
    // Resized from outside the toolkit, as a user or window manager would do it, so the projector
    // has to learn the new size from its window.
    XResizeWindow(d, shown[0].id, 800, 600);
    XSync(d, False);
    ASSERT_TRUE(projectorTestSpin([&] {
        shown = projectorTestWindows();
        return shown.size() == 1 && shown[0].width == 800 && shown[0].height == 600;
    }));
    // 16:9, a green left half and a blue right half.
    std::vector<uint8_t> rgba(320 * 180 * 4);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = rgba.data() + (size_t(y) * 320 + size_t(x)) * 4;
            p[1] = x < 160 ? 200 : 0;
            p[2] = x < 160 ? 0 : 200;
            p[3] = 255;
        }
    // Reads one pixel back from the server, thus what the window really shows. The mask drops the
    // byte above the colour; a failed read gives 0xFFFFFFFF, which no masked pixel can equal.
    auto pixel = [&](int x, int y) {
        XImage* image = XGetImage(d, shown[0].id, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long value = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0xFFFFFFFF;
        if (image)
            XDestroyImage(image);
        return value;
    };
    // 800 x 450 in the middle: bars of 75 rows above and below.
    ASSERT_TRUE(projectorTestSpin([&] {
        // Presented anew each round: the first pictures may be fitted to the old size or left out
        // by the skip rule. The two points lie in the middle of the green half (x 200) and the
        // blue half (x 600).
        projector.present(rgba.data(), 320, 180);
        return projectorTestNear(uint32_t(pixel(200, 300)), 0x00c800)
               && projectorTestNear(uint32_t(pixel(600, 300)), 0x0000c8);
    }));
    // Rows 10 and 590 lie inside the bars, rows 0 to 74 and 525 to 599. Black there is exact,
    // since no scaling touches it.
    EXPECT_EQ(pixel(400, 10), 0u);
    EXPECT_EQ(pixel(400, 590), 0u);
    // Rows 80 and 519 are just inside the picture's rows 75 to 524, so the picture is shown to
    // fill its height and not only the middle.
    EXPECT_TRUE(projectorTestNear(uint32_t(pixel(600, 80)), 0x0000c8u)) << std::hex << pixel(600, 80);
    EXPECT_TRUE(projectorTestNear(uint32_t(pixel(200, 519)), 0x00c800u)) << std::hex << pixel(200, 519);
    const auto shots = testsupport::buildDir() / "test-output" / "projector";
    std::filesystem::create_directories(shots);
    const std::string shot = (shots / "letterbox_4x3.png").string();
    // Taken while the window is still up. A missing program gives 127 and fails the check.
    EXPECT_EQ(projectorTestRun({"/usr/bin/import", "-window", std::to_string(shown[0].id), shot}), 0);
    XCloseDisplay(d);
    projector.close();
}

TEST(ProjectorMonitorsX11, StaysOnTheChosenMonitorAndGoesBackWhenItReturns)
{
    if (!projectorTestHasX())
        GTEST_SKIP() << "needs the virtual X server of live_projector_monitors_x11";
    // Two halves of the 1920 x 1080 root as monitors of their own, as two screens side by
    // side show themselves.
    ASSERT_TRUE(projectorTestSetMonitor("left-half", 0, 0, 960, 1080));
    ASSERT_TRUE(projectorTestSetMonitor("right-half", 960, 0, 960, 1080));
    // The wait matters: a name no screen has falls back to another screen, so opening too early
    // could miss the chosen monitor.
    ASSERT_TRUE(projectorTestSpin([] { return projectorTestHasScreen("right-half"); }))
        << "the toolkit sees the second monitor";
    engine_qt::QtWindowService windows;
    ProjectorTestRunner ui;
    LiveProjectorWin projector(&windows, &ui);
    // Waits for a single window at exactly this place and size. The last list seen is kept outside
    // the condition so that a failure can print where the window was instead.
    auto onlyWindowAt = [](int x, int y, int width, int height) {
        std::vector<ProjectorTestWindow> shown;
        const bool there = projectorTestSpin([&] {
            shown = projectorTestWindows();
            return shown.size() == 1 && shown[0].x == x && shown[0].y == y && shown[0].width == width
                   && shown[0].height == height;
        });
        if (!there && !shown.empty())
            std::fprintf(stderr, "projector at %d,%d %dx%d (%zu windows)\n", shown[0].x, shown[0].y, shown[0].width,
                         shown[0].height, shown.size());
        return there;
    };

    bool opened = false;
    projectorTestOffUi([&] { opened = projector.open("right-half", true); });
    ASSERT_TRUE(opened);
    EXPECT_TRUE(onlyWindowAt(960, 0, 960, 1080)) << "full screen on the chosen monitor, not the primary";

    // The monitor goes (a cable pulled): the picture goes to the primary monitor, as an
    // unknown monitor's would.
    ASSERT_TRUE(projectorTestSetMonitor("right-half", 0, 0, 0, 0));
    ASSERT_TRUE(projectorTestSpin([] { return !projectorTestHasScreen("right-half"); }));
    EXPECT_TRUE(projector.isOpen());
    // Read only after the toolkit has dropped the monitor, so it is the primary screen of the new
    // layout.
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(onlyWindowAt(primary.x(), primary.y(), primary.width(), primary.height()))
        << "full screen on the primary monitor while the chosen one is gone";

    // It comes back: so does the projector, still full screen on it.
    ASSERT_TRUE(projectorTestSetMonitor("right-half", 960, 0, 960, 1080));
    // Nobody calls open again here: the projector has to remember the chosen name and find the
    // returning monitor by it.
    ASSERT_TRUE(projectorTestSpin([] { return projectorTestHasScreen("right-half"); }));
    EXPECT_TRUE(onlyWindowAt(960, 0, 960, 1080)) << "back on the chosen monitor";
    EXPECT_TRUE(projector.isOpen());

    projector.close();
    EXPECT_TRUE(projectorTestSpin([&] { return projectorTestWindows().empty(); }));
    // Monitors belong to the server and outlive this test's connections; they are taken away so
    // that later tests find the plain root again.
    projectorTestSetMonitor("right-half", 0, 0, 0, 0);
    projectorTestSetMonitor("left-half", 0, 0, 0, 0);
}
