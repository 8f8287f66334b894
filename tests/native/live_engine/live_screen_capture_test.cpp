// Monitor and window lists and the screen capture. The X cases need a virtual X server
// (the live_screen_x11 entry runs them under xvfb-run) and skip elsewhere.
#include "core/gl/gl_context.h"
#include "live/sources/live_screen_capture_win.h"
#include "live/sources/live_screen_source_win.h"
#include "live/sources/live_thread_reaper.h"
#include "live/sources/x11_connection.h"
#include "live/sources/x11_screen_list.h"
#include "support/test_paths.h"

#include <GL/gl.h>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

// Drives the screen capture against windows whose colour, size and place the test chose, then
// compares the captured pixels with those values. The windows belong to separate client processes
// that report their window id on standard output, so the capture meets them as foreign programs.
// Captures run on their own threads, so the tests poll for a state or picture and copy its pixels
// before giving the lent slot back. The cases share one process and one X server, so whatever
// changes DISPLAY, the root window's properties or the monitor set has to undo it for the cases
// that follow.
extern char** environ;

using namespace tarnwicklive;

namespace {

// Polls on the calling thread, so a condition may write to the test's locals without a lock. Only
// the sleeps count towards the limit: 8000 ms means up to 400 checks 20 ms apart plus the last
// one, and a slow condition stretches the real time. The condition is often used for its side
// effects, such as filling a picture.
bool screenTestWaitFor(const std::function<bool()>& condition, int limitMs = 8000)
{
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the final sleep, so that a condition met during it still counts.
    return condition();
}

// Both variables are needed: a DISPLAY alone could be a developer's real desktop, where other
// windows and another screen size would upset the exact pixel checks. Values other than "1" leave
// the X cases skipped.
bool screenTestHasX()
{
    const char* on = std::getenv("TARNWICK_X11_TESTS");
    return on && std::string(on) == "1" && std::getenv("DISPLAY");
}

// A macro because GTEST_SKIP() returns from the function it stands in; inside a helper it would
// leave only the helper and the test would run on. It expands to a bare if, so use it as a
// statement of its own.
#define SCREEN_TEST_NEEDS_X()                                                                                          \
    if (!screenTestHasX())                                                                                             \
    GTEST_SKIP() << "needs the virtual X server of live_screen_x11"

// A process started by argument list and ended by its pid.
class ScreenTestProcess {
public:
    // Starts the program with its standard output on a pipe. With waitReady it blocks until the
    // first line arrives or the pipe ends, and there is no time limit. A failed start leaves pid_
    // at -1 and window_ at 0, which callers check through window() or running().
    ScreenTestProcess(const std::string& program, const std::vector<std::string>& args, bool waitReady)
    {
        // These pointers borrow from program and args, which outlive the spawn call; the closing
        // null marks the end of the list.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe, and the read end stays
        // with the parent.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // posix_spawnp answers an error number and may leave the pid unset on failure, so -1 is
        // put back to keep stop() from signalling a wrong process.
        if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end: otherwise a child that dies without printing
        // would never bring end of file, and fgets below would wait for ever.
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
        if (waitReady && pid_ > 0 && out_) {
            // The zeroed buffer keeps line + 6 readable even for a very short line. The id is read
            // as hexadecimal after a six-character prefix; text that is no number gives 0.
            char line[128] = {};
            if (std::fgets(line, sizeof line, out_))
                window_ = std::strtoul(line + 6, nullptr, 16);
        }
    }
    ~ScreenTestProcess() { stop(); }
    // Can be called again, and the destructor does so: the pid and the stream are reset once used.
    // waitpid blocks until the child has ended, so no zombie stays behind and its X connection is
    // closed by then.
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (out_) {
            std::fclose(out_);
            out_ = nullptr;
        }
    }
    // 0 when no id was read; tests assert on it before they rely on the window.
    unsigned long window() const { return window_; }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    unsigned long window_ = 0;
};

std::string screenTestClient()
{
    return testsupport::builtProgram("bin/x_test_window");
}

// Colour is RRGGBB in hex and geometry is WIDTHxHEIGHT+X+Y, so the defaults give a red window of
// 200 by 150 at (100, 100). An empty type sends no --type option. The constructor isn't explicit,
// which lets tests pass a braced list straight to screenTestWindow.
struct ScreenTestWindowLook {
    ScreenTestWindowLook(std::string t, std::string c = "TestWindow", std::string rgb = "ff0000",
                         std::string g = "200x150+100+100", std::string ty = "")
        : title(std::move(t)), cls(std::move(c)), colour(std::move(rgb)), geometry(std::move(g)), type(std::move(ty))
    {
    }
    std::string title, cls, colour, geometry, type;
};

// Returns once the client has printed its first line, so window() is already settled. The window
// lives as long as the returned object: dropping the pointer ends the process.
std::unique_ptr<ScreenTestProcess> screenTestWindow(const ScreenTestWindowLook& look,
                                                    const std::string& program = screenTestClient())
{
    std::vector<std::string> args{"--title", look.title, "--class", look.cls, "--colour", look.colour, "--geometry",
                                  look.geometry};
    if (!look.type.empty()) {
        args.push_back("--type");
        args.push_back(look.type);
    }
    return std::make_unique<ScreenTestProcess>(program, args, true);
}

// openbox for the window-manager path; its root properties are taken away after it so
// the next case sees a bare server again.
class ScreenTestWindowManager {
public:
    ScreenTestWindowManager() : wm_("openbox", {"--sm-disable"}, false)
    {
        display_ = XOpenDisplay(nullptr);
        // Waits until the root window carries a client list, the sign that the manager has taken
        // over. Windows opened earlier could be placed and framed at an unpredictable moment.
        screenTestWaitFor([this] {
            // With only_if_exists set, the atom is None until some client has created it, and
            // asking for a property by None would be an X error.
            Atom check = XInternAtom(display_, "_NET_CLIENT_LIST", True);
            if (check == None)
                return false;
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // One unit is enough, as only the type matters: the server reports None for a property
            // that doesn't exist, while an empty list still has a type.
            XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &n, &after, &data);
            if (data)
                XFree(data);
            return type != None;
        });
    }
    ~ScreenTestWindowManager()
    {
        // The manager has to be gone before its properties are deleted, or it could write them
        // again. XCloseDisplay then sends the queued deletions.
        wm_.stop();
        for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK",
                                 "_NET_CURRENT_DESKTOP", "_NET_SUPPORTED"})
            XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, name, False));
        XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

private:
    ScreenTestProcess wm_;
    Display* display_ = nullptr;
};

// The newest captured picture once one with at least `after` as sequence has come.
struct ScreenTestPicture {
    // The pixels are a copy, so they stay valid after the slot went back and the capture ended.
    int width = 0, height = 0;
    uint64_t sequence = 0;
    std::vector<uint8_t> bgra;
    // Red, green, blue of one pixel.
    uint32_t rgb(int x, int y) const
    {
        // Rows are taken as packed, width * 4 bytes each, so the captured stride has to equal
        // that. In a picture 400 wide, pixel (1, 2) begins at byte (2 * 400 + 1) * 4 = 3204.
        const uint8_t* p = bgra.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        // Blue comes first in memory: bytes 40 c0 20 give 0x20c040, the same order as the colour
        // texts of the test windows. Alpha is left out.
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// A negative slot means nothing was lent and nothing may be released. A lent slot goes back on
// both paths, stale picture or not, after the copy is made. To get a picture newer than one
// already held from the same capture, pass its sequence + 1. On a timeout out keeps its old
// content.
bool screenTestTake(LiveScreenCaptureWin& capture, ScreenTestPicture& out, uint64_t after = 1)
{
    return screenTestWaitFor([&] {
        auto lent = capture.acquireLatest();
        if (lent.slot < 0)
            return false;
        const bool fresh = lent.sequence >= after;
        if (fresh) {
            out.width = lent.width;
            out.height = lent.height;
            out.sequence = lent.sequence;
            out.bgra.assign(lent.bgra, lent.bgra + size_t(lent.stride) * size_t(lent.height));
        }
        capture.releaseSlot(lent.slot);
        return fresh;
    });
}

// Mode 1 captures a window, looked up by the three texts. The cursor is off because a pointer over
// the window would break exact pixel comparisons; clientArea keeps its default, which is on.
LiveScreenSettings screenTestWindowSettings(const std::string& title, const std::string& cls, const std::string& exe)
{
    LiveScreenSettings s;
    s.captureMode = 1;
    s.windowTitle = title;
    s.windowClass = cls;
    s.windowProgram = exe;
    s.cursor = false;
    return s;
}

} // namespace

TEST(LiveScreenList, QuotesTextsByteByByteAndCutsTheAppAtTheLastDot)
{
    struct Quote {
        std::string text, json;
    };
    for (const Quote& c : std::vector<Quote>{{"plain", "\"plain\""},
                                             {"a\"b\\c\td", "\"a\\\"b\\\\c\\td\""},
                                             {"\n\r\x01\x1f", "\"\\n\\r\\u0001\\u001f\""},
                                             {"Grüße 日本", "\"Grüße 日本\""},
                                             {"", "\"\""}})
        EXPECT_EQ(X11ScreenList::jsonQuote(c.text), c.json) << c.text;
    struct App {
        std::string exe, app;
    };
    for (const App& c : std::vector<App>{{"my.tool", "my"},
                                         {"python3.11", "python3"},
                                         {"a.b.c", "a.b"},
                                         {"xterm", "xterm"},
                                         {"", ""}})
        EXPECT_EQ(X11ScreenList::appName(c.exe), c.app) << c.exe;

    X11ScreenList::Window w;
    w.title = "T";
    w.cls = "C";
    w.exe = "my.tool";
    EXPECT_EQ(X11ScreenList::windowsJson({w}), "[{\"title\":\"T\",\"cls\":\"C\",\"exe\":\"my.tool\",\"app\":\"my\"}]");
    X11ScreenList::Monitor m;
    m.id = "DP-1";
    m.width = 2560;
    m.height = 1440;
    // The same monitor given twice comes out with index 0 and 1, so the index is the position in
    // the list and no field of the monitor.
    EXPECT_EQ(X11ScreenList::monitorsJson({m, m}),
              "[{\"id\":\"DP-1\",\"index\":0,\"name\":\"\",\"w\":2560,\"h\":1440,\"primary\":false},"
              "{\"id\":\"DP-1\",\"index\":1,\"name\":\"\",\"w\":2560,\"h\":1440,\"primary\":false}]");
    EXPECT_EQ(X11ScreenList::windowsJson({}), "[]");
}

TEST(LiveScreenList, WithoutADisplayListsAreEmptyAndTheCaptureFailsAtOnce)
{
    const char* old = std::getenv("DISPLAY");
    // Copied because the pointer from getenv need not survive unsetenv.
    const std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(LiveScreenCaptureWin::listMonitorsJson(), "[]");
    EXPECT_EQ(LiveScreenCaptureWin::listWindowsJson(), "[]");
    LiveScreenCaptureWin capture(LiveScreenSettings{});
    // start() succeeds even without a display; the failure shows later in the state, which is why
    // it is polled. Here that is kFailed, whereas a target that can't be found gives kRetrying.
    ASSERT_TRUE(capture.start());
    EXPECT_TRUE(screenTestWaitFor([&] { return capture.state() == LiveScreenCaptureWin::kFailed; }));
    EXPECT_EQ(capture.acquireLatest().slot, -1);
    // Put back for the X cases that run later in this process.
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
}

// Expects a virtual screen of 1920 by 1080 and a running QGuiApplication, without which there is
// no primary screen to compare with. Equal ids let a monitor picked through the toolkit be found
// again by the capture.
TEST(LiveScreenX11, OneMonitorIsListedOncePrimaryAndNamedLikeTheToolkitsScreen)
{
    SCREEN_TEST_NEEDS_X();
    const auto list = nlohmann::json::parse(LiveScreenCaptureWin::listMonitorsJson());
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["index"], 0);
    EXPECT_EQ(list[0]["primary"], true);
    EXPECT_EQ(list[0]["w"], 1920);
    EXPECT_EQ(list[0]["h"], 1080);
    EXPECT_EQ(list[0]["name"], "");
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(list[0]["id"].get<std::string>(), QGuiApplication::primaryScreen()->name().toStdString());
}

TEST(LiveScreenX11, WindowListsApplicationsButNotToolsNorOurOwnWindows)
{
    SCREEN_TEST_NEEDS_X();
    testsupport::TempDir dir;
    // The client runs under a name with a dot, so the list must give the full "my.tool" as exe and
    // "my" as app.
    const auto tool = dir / "my.tool";
    std::filesystem::copy_file(screenTestClient(), tool);
    const std::string odd = "say \"hi\" \\ to\tall \x01 日本";

    // Our own window: a client of this process and this host.
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    Window ownWindow = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 50, 50, 0, 0, 0);
    XStoreName(own, ownWindow, "own window");
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    XTextProperty machine{};
    char* hostPtr = host;
    XStringListToTextProperty(&hostPtr, 1, &machine);
    XSetWMClientMachine(own, ownWindow, &machine);
    XFree(machine.value);
    // Xlib reads format 32 data as an array of long, eight bytes each on 64-bit Linux, so the pid
    // has to be widened; a plain pid_t would be read past its end.
    long pid = long(getpid());
    XChangeProperty(own, ownWindow, XInternAtom(own, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(own, ownWindow);
    // Waits until the server has handled the requests, so the window really exists, with its host
    // and pid, when the lists are taken.
    XSync(own, False);

    for (bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "no window manager");
        // Declared before the clients so that it is destroyed after them: the windows close while
        // the manager still runs, and only then are its root properties removed.
        std::unique_ptr<ScreenTestWindowManager> wm;
        if (managed)
            wm = std::make_unique<ScreenTestWindowManager>();
        auto app = screenTestWindow({odd, "Odd"}, tool.string());
        auto utility = screenTestWindow({"utility window", "Tool", "00ff00", "100x100+400+100", "UTILITY"});
        ASSERT_NE(app->window(), 0u);
        ASSERT_NE(utility->window(), 0u);
        std::string text;
        ASSERT_TRUE(screenTestWaitFor([&] {
            text = LiveScreenCaptureWin::listWindowsJson();
            return text.find("\"Odd\"") != std::string::npos;
        })) << text;
        // Checks the raw escapes first; the parsed title below must then give the original bytes
        // back.
        EXPECT_NE(text.find("say \\\"hi\\\" \\\\ to\\tall \\u0001 日本"), std::string::npos) << text;
        const auto list = nlohmann::json::parse(text);
        int found = 0;
        for (const auto& w : list) {
            EXPECT_NE(w["title"], "own window");
            EXPECT_NE(w["title"], "utility window");
            if (w["title"] == odd) {
                ++found;
                EXPECT_EQ(w["cls"], "Odd");
                EXPECT_EQ(w["exe"], "my.tool");
                EXPECT_EQ(w["app"], "my");
            }
        }
        // Exactly one entry: the window must be neither missing nor listed twice, for example once
        // for itself and once for a frame around it.
        EXPECT_EQ(found, 1) << text;
    }
    XCloseDisplay(own);
}

// The window covers x 300 to 499 and y 200 to 349. The first two checks take its first and last
// pixel, the other two the columns just outside, so a shift by one pixel sideways fails.
TEST(LiveScreenX11, MonitorCaptureShowsTheWindowAtItsPlace)
{
    SCREEN_TEST_NEEDS_X();
    auto window = screenTestWindow({"monitor sample", "Sample", "20c040", "200x150+300+200"});
    ASSERT_NE(window->window(), 0u);
    LiveScreenSettings settings; // the monitor by index 0
    settings.cursor = false;
    LiveScreenCaptureWin capture(settings);
    ASSERT_TRUE(capture.start());
    ScreenTestPicture picture;
    ASSERT_TRUE(screenTestTake(capture, picture));
    EXPECT_EQ(capture.state(), LiveScreenCaptureWin::kCapturing);
    ASSERT_EQ(picture.width, 1920);
    ASSERT_EQ(picture.height, 1080);
    EXPECT_EQ(picture.rgb(300, 200), 0x20c040u);
    EXPECT_EQ(picture.rgb(499, 349), 0x20c040u);
    EXPECT_NE(picture.rgb(299, 200), 0x20c040u);
    EXPECT_NE(picture.rgb(500, 349), 0x20c040u);

    // An id that names no monitor captures nothing, index or not.
    settings.monitorId = "\\\\.\\DISPLAY1";
    LiveScreenCaptureWin none(settings);
    ASSERT_TRUE(none.start());
    // The state is kRetrying and not kFailed, since a monitor may still be plugged in.
    EXPECT_TRUE(screenTestWaitFor([&] { return none.state() == LiveScreenCaptureWin::kRetrying; }));
    EXPECT_EQ(none.acquireLatest().slot, -1);
}

// The lower window spans x 600 to 999 and the cover begins at 700, so only its first 100 columns
// are visible on screen. All 120000 pixels must still have its colour, which a copy of the screen
// area couldn't deliver.
TEST(LiveScreenX11, WindowCaptureKeepsCoveredPixelsAndDrawsThePointerAtItsHotSpot)
{
    SCREEN_TEST_NEEDS_X();
    auto below = screenTestWindow({"covered sample", "Covered", "3060c0", "400x300+600+300"});
    auto cover = screenTestWindow({"cover", "Cover", "ffffff", "400x300+700+300"});
    ASSERT_NE(cover->window(), 0u);
    auto settings = screenTestWindowSettings("covered sample", "Covered", "x_test_window");
    LiveScreenCaptureWin capture(settings);
    ASSERT_TRUE(capture.start());
    ScreenTestPicture picture;
    ASSERT_TRUE(screenTestTake(capture, picture));
    ASSERT_EQ(picture.width, 400);
    ASSERT_EQ(picture.height, 300);
    int own = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            own += picture.rgb(x, y) == 0x3060c0u;
    EXPECT_EQ(own, 400 * 300);

    // The pointer over the uncovered quarter: an opaque pixel of its image lands where the
    // hot spot says, and only the capture with the cursor on has it.
    ScreenTestProcess move("xdotool", {"mousemove", "650", "400"}, false);
    move.stop();
    Display* d = XOpenDisplay(nullptr);
    XFixesCursorImage* cursor = XFixesGetCursorImage(d);
    ASSERT_NE(cursor, nullptr);
    int cx = -1, cy = -1;
    uint32_t argb = 0;
    // Takes the first fully opaque pixel, as its colour lands in the picture unblended and can be
    // compared exactly. The pixels are longs holding 32-bit ARGB, hence the mask and the cast.
    for (int i = 0; i < cursor->width * cursor->height && cx < 0; ++i)
        if ((cursor->pixels[i] >> 24 & 0xFF) == 0xFF) {
            cx = i % cursor->width;
            cy = i / cursor->width;
            argb = uint32_t(cursor->pixels[i]);
        }
    // The pointer position less the hot spot is the image's corner on the screen; adding the
    // pixel's offset and taking off the window's origin (600, 300) gives its place in the picture.
    // With x 650, hot spot 1 and cx 3, px is 52.
    const int px = cursor->x - cursor->xhot + cx - 600, py = cursor->y - cursor->yhot + cy - 300;
    XFree(cursor);
    XCloseDisplay(d);
    ASSERT_GE(cx, 0);
    settings.cursor = true;
    LiveScreenCaptureWin withCursor(settings);
    ASSERT_TRUE(withCursor.start());
    ASSERT_TRUE(screenTestTake(withCursor, picture));
    EXPECT_EQ(picture.rgb(px, py), argb & 0xFFFFFFu);
    ASSERT_TRUE(screenTestTake(capture, picture, picture.sequence + 1));
    EXPECT_EQ(picture.rgb(px, py), 0x3060c0u);
}

// The client picture must be 320 by 200, the whole one larger by the frame. With extents 1, 1, 20
// and 5 it would be 322 by 225, and the client's first pixel would sit at (1, 20).
TEST(LiveScreenX11, ClientAreaOffTakesTheWindowManagersFrame)
{
    SCREEN_TEST_NEEDS_X();
    ScreenTestWindowManager wm;
    auto window = screenTestWindow({"framed sample", "Framed", "c03020", "320x200+200+200"});
    ASSERT_NE(window->window(), 0u);
    std::vector<long> extents;
    // The manager sets the extents some time after the window is mapped, so they are polled. They
    // come in the order left, right, top, bottom, and as longs because the property has format 32.
    ASSERT_TRUE(screenTestWaitFor([&] {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(wm.display(), window->window(), XInternAtom(wm.display(), "_NET_FRAME_EXTENTS", False), 0,
                           4, False, XA_CARDINAL, &type, &format, &n, &after, &data);
        if (data && n == 4)
            extents.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + 4);
        if (data)
            XFree(data);
        return extents.size() == 4;
    }));
    // The program is given in capitals on purpose: its name must match whatever the case.
    auto settings = screenTestWindowSettings("framed sample", "Framed", "X_TEST_WINDOW");
    ScreenTestPicture client, whole;
    LiveScreenCaptureWin clientCapture(settings);
    ASSERT_TRUE(clientCapture.start());
    ASSERT_TRUE(screenTestTake(clientCapture, client));
    settings.clientArea = false;
    LiveScreenCaptureWin wholeCapture(settings);
    ASSERT_TRUE(wholeCapture.start());
    ASSERT_TRUE(screenTestTake(wholeCapture, whole));
    EXPECT_EQ(client.width, 320);
    EXPECT_EQ(client.height, 200);
    EXPECT_EQ(client.rgb(0, 0), 0xc03020u);
    EXPECT_EQ(whole.width, 320 + extents[0] + extents[1]);
    EXPECT_EQ(whole.height, 200 + extents[2] + extents[3]);
    EXPECT_EQ(whole.rgb(int(extents[0]), int(extents[2])), 0xc03020u);
    EXPECT_NE(whole.rgb(0, 0), 0xc03020u);
}

// The same capture object has to lose its window, report kRetrying and go on by itself with a new
// window that has the same title, class and program. The new colour proves that the picture isn't
// left over from the old one.
TEST(LiveScreenX11, AClosedWindowIsFoundAgainByTitleClassAndProgram)
{
    SCREEN_TEST_NEEDS_X();
    auto window = screenTestWindow({"comeback sample", "Comeback", "101010", "160x120+50+600"});
    auto settings = screenTestWindowSettings("comeback sample", "Comeback", "x_test_window");
    LiveScreenCaptureWin capture(settings);
    ASSERT_TRUE(capture.start());
    ScreenTestPicture picture;
    ASSERT_TRUE(screenTestTake(capture, picture));
    EXPECT_EQ(picture.rgb(10, 10), 0x101010u);
    window->stop();
    ASSERT_TRUE(screenTestWaitFor([&] { return capture.state() == LiveScreenCaptureWin::kRetrying; }));
    window = screenTestWindow({"comeback sample", "Comeback", "e0e0e0", "160x120+50+600"});
    ASSERT_TRUE(screenTestWaitFor([&] { return capture.state() == LiveScreenCaptureWin::kCapturing; }));
    // Relies on sequence numbers that keep rising across the break; were they to restart at 1,
    // this could wait on pictures that are perfectly new.
    ASSERT_TRUE(screenTestTake(capture, picture, picture.sequence + 1));
    EXPECT_EQ(picture.rgb(10, 10), 0xe0e0e0u);
}

// Capture threads open and close their own connections while others use extensions on
// theirs: Xlib's shared bookkeeping of the extensions must come through every order
// (it once freed its list under a thread that was still registering a display).
TEST(LiveScreenX11, ConnectionsComingAndGoingOnManyThreadsAtOnceKeepXlibWhole)
{
    SCREEN_TEST_NEEDS_X();
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<int> opened{0}, sharedMemory{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                X11Connection connection;
                Display* d = connection.display();
                // A failed open isn't reported here, but it leaves the counter short of 4 * 150 =
                // 600 below.
                if (!d)
                    continue;
                ++opened;
                sharedMemory += XShmQueryExtension(d) ? 1 : 0;
                int eventBase = 0, errorBase = 0;
                // Only the call matters: it makes Xlib register a second extension for this
                // display while other threads do the same.
                XRRQueryExtension(d, &eventBase, &errorBase);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(opened.load(), kThreads * kRounds);
    EXPECT_EQ(sharedMemory.load(), opened.load());
}

// Compares the reaper's count before and after, as threads of earlier cases may still be ending.
// Waiting for kRetrying first makes sure that stop() meets the thread in its pause between two
// searches.
TEST(LiveScreenX11, StopDuringTheRetryWaitEndsTheThread)
{
    SCREEN_TEST_NEEDS_X();
    auto& reaper = LiveThreadReaper::instance();
    screenTestWaitFor([&] { return reaper.reap() == 0; });
    const size_t before = reaper.reap();
    {
        LiveScreenCaptureWin capture(screenTestWindowSettings("no such window", "", "notepad.exe"));
        ASSERT_TRUE(capture.start());
        ASSERT_TRUE(screenTestWaitFor([&] { return capture.state() == LiveScreenCaptureWin::kRetrying; }));
        capture.stop();
    }
    EXPECT_TRUE(screenTestWaitFor([&] { return reaper.reap() == before; }));
}

// The key is mode, monitor id, index, title, class and program, each followed by a bar, then the
// cursor and client area flags as two digits. Keys that differ only in the cursor are therefore
// equal but for the character at size - 2, so the order of the flags must stay.
TEST(LiveScreenSource, KeysFollowTheSettingsAndTheCursorFlagIsTheLastButOneCharacter)
{
    LiveScreenSettings a;
    a.captureMode = 1;
    a.windowTitle = "T";
    a.windowClass = "C";
    a.windowProgram = "my.tool";
    EXPECT_EQ(LiveScreenSourceWin::settingsKey(a), "1||0|T|C|my.tool|11");
    LiveScreenSettings b = a;
    EXPECT_EQ(LiveScreenSourceWin::settingsKey(a), LiveScreenSourceWin::settingsKey(b));
    b.cursor = false;
    const auto ka = LiveScreenSourceWin::settingsKey(a), kb = LiveScreenSourceWin::settingsKey(b);
    ASSERT_EQ(ka.size(), kb.size());
    EXPECT_EQ(ka.substr(0, ka.size() - 2), kb.substr(0, kb.size() - 2));
    EXPECT_NE(ka[ka.size() - 2], kb[kb.size() - 2]);
    EXPECT_EQ(ka.back(), kb.back());
    LiveScreenSettings monitor;
    monitor.monitorId = "screen";
    monitor.monitorIndex = 2;
    monitor.clientArea = false;
    EXPECT_EQ(LiveScreenSourceWin::settingsKey(monitor), "0|screen|2||||10");
}

namespace {

// The texture's pixels as RGBA, read through a framebuffer.
std::vector<uint8_t> screenTestTexturePixels(uint32_t texture, int width, int height)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Needs a current GL context. Deleting the framebuffer later leaves the attached texture
    // alone.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    // Rows come in the texture's own order, so pixel (x, y) is at (y * width + x) * 4. Four bytes
    // a pixel always meet the default pack alignment.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return rgba;
}

} // namespace

TEST(LiveScreenX11, ScreenSourceUploadsOpaquePicturesAndReallocatesOnlyOnAResize)
{
    SCREEN_TEST_NEEDS_X();
    // Declared before the sources so that the context outlives them.
    tarnwick::GlContext gl;
    ASSERT_TRUE(gl.init());
    auto window = screenTestWindow({"source sample", "Source", "4080c0", "64x48+900+700"});
    ASSERT_NE(window->window(), 0u);
    LiveScreenSourceWin source(screenTestWindowSettings("source sample", "Source", "x_test_window"));
    uint32_t texture = 0;
    int32_t width = 0, height = 0;
    {
        LiveScreenSourceWin nothing(screenTestWindowSettings("no such window", "", ""));
        EXPECT_FALSE(nothing.currentTexture(texture, width, height));
        EXPECT_EQ(texture, 0u);
        EXPECT_TRUE(screenTestWaitFor([&] { return nothing.isClosed(); }));
        EXPECT_FALSE(nothing.currentTexture(texture, width, height));
        EXPECT_EQ(texture, 0u);
    }
    ASSERT_TRUE(screenTestWaitFor([&] { return source.currentTexture(texture, width, height); }));
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_FALSE(source.isClosed());
    auto pixels = screenTestTexturePixels(texture, width, height);
    EXPECT_EQ(pixels[0], 0x40);
    EXPECT_EQ(pixels[1], 0x80);
    EXPECT_EQ(pixels[2], 0xc0);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(source.textureAllocations(), 1);
    // Same size again: the storage stays.
    ASSERT_TRUE(screenTestWaitFor([&] { return source.currentTexture(texture, width, height); }));
    EXPECT_EQ(source.textureAllocations(), 1);

    Display* d = XOpenDisplay(nullptr);
    XResizeWindow(d, window->window(), 96, 80);
    XSync(d, False);
    XCloseDisplay(d);
    // The call must come first, as it fills in width. Pictures of the old size may still arrive
    // after the resize, so the wait goes on until one is 96 wide.
    ASSERT_TRUE(screenTestWaitFor([&] { return source.currentTexture(texture, width, height) && width == 96; }));
    EXPECT_EQ(height, 80);
    EXPECT_EQ(source.textureAllocations(), 2);
    ASSERT_TRUE(screenTestWaitFor([&] { return source.currentTexture(texture, width, height); }));
    EXPECT_EQ(source.textureAllocations(), 2);
    pixels = screenTestTexturePixels(texture, width, height);
    // The last pixel, (95, 79): byte 7679 * 4 + 3 = 30719 is the final one of 96 * 80 * 4, so the
    // opaque alpha reaches the end of the new storage.
    EXPECT_EQ(pixels[size_t(95 + 79 * 96) * 4 + 3], 255);

    source.releaseGl();
    // Leaves time for new pictures to be captured; even then no texture may be handed out after
    // releaseGl().
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(source.currentTexture(texture, width, height));
    window->stop();
    // The capture outlives the GL side and still notices that its window has closed.
    EXPECT_TRUE(screenTestWaitFor([&] { return source.isClosed(); }));
    source.stopCapture();
    // glDeleteTextures ignores 0 and names that no longer exist.
    glDeleteTextures(1, &texture);
}

TEST(LiveScreenX11, AMonitorIsChosenByItsNameElseByIndexElseThePrimary)
{
    SCREEN_TEST_NEEDS_X();
    // Two monitors of half the screen each beside the server's own.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const char* names[] = {"left", "right"};
    for (int i = 0; i < 2; ++i) {
        XRRMonitorInfo info{};
        info.name = XInternAtom(d, names[i], False);
        info.x = i * 960;
        info.width = 960;
        info.height = 1080;
        info.mwidth = 254;
        info.mheight = 286;
        XRRSetMonitor(d, DefaultRootWindow(d), &info);
    }
    XSync(d, False);
    auto window = screenTestWindow({"right sample", "Right", "a02060", "100x100+1000+40"});
    ASSERT_NE(window->window(), 0u);

    const auto list = nlohmann::json::parse(LiveScreenCaptureWin::listMonitorsJson());
    ASSERT_EQ(list.size(), 3u) << list.dump();
    int rightIndex = -1, primaries = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]["index"], int(i));
        primaries += list[i]["primary"] == true;
        if (list[i]["id"] == "right")
            rightIndex = int(i);
    }
    EXPECT_EQ(primaries, 1);
    ASSERT_GE(rightIndex, 0);

    struct Choice {
        std::string id;
        int32_t index;
        int width;      // of the captured picture
        bool showsRight; // the window at (1000, 40) is at (40, 40) of the picture
    };
    const std::string primaryId = [&] {
        for (const auto& m : list)
            if (m["primary"] == true)
                return m["id"].get<std::string>();
        return std::string();
    }();
    // The server's own monitor has the id "screen" and the full width; the two added ones are half
    // as wide.
    const int primaryWidth = primaryId == "screen" ? 1920 : 960;
    // The name wins over index 0, an empty name falls back to the index, and index 7 is beyond the
    // three monitors, so the primary is taken. The window is looked for only where the right half
    // is captured.
    for (const Choice& c : std::vector<Choice>{{"right", 0, 960, true},
                                               {"", rightIndex, 960, true},
                                               {"", 7, primaryWidth, primaryId == "right"}}) {
        SCOPED_TRACE(c.id + " / " + std::to_string(c.index));
        LiveScreenSettings settings;
        settings.monitorId = c.id;
        settings.monitorIndex = c.index;
        settings.cursor = false;
        LiveScreenCaptureWin capture(settings);
        ASSERT_TRUE(capture.start());
        ScreenTestPicture picture;
        ASSERT_TRUE(screenTestTake(capture, picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, 1080);
        if (c.showsRight) {
            EXPECT_EQ(picture.rgb(40, 40), 0xa02060u);
        }
    }
    // The added monitors belong to the server and would outlast this connection, so they are
    // removed for cases that expect a single one.
    for (const char* name : names)
        XRRDeleteMonitor(d, DefaultRootWindow(d), XInternAtom(d, name, False));
    XSync(d, False);
    XCloseDisplay(d);
}
