// browser_helper: the off-screen host of web pages for the live web-page source.
// The native library starts it with one end of a socket pair (--ipc-fd N); pages are
// drawn off screen and their frames handed back through shared memory.
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser_protocol.h"
#include "src/helper_host.h"

namespace {

// Page timers and renderers keep their rate although no window is ever mapped; no
// background traffic of the engine's own.
void setEngineFlags()
{
    std::string flags = "--disable-background-timer-throttling --disable-renderer-backgrounding "
                        "--disable-backgrounding-occluded-windows --autoplay-policy=no-user-gesture-required "
                        "--disable-background-networking --disable-component-update --disable-sync "
                        "--no-first-run --disable-domain-reliability --no-pings";
    if (const char* extra = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"); extra && *extra)
        flags = std::string(extra) + " " + flags;
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    // The engine's sandbox cannot run as root; everyone else keeps it.
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // Pages are drawn off screen; with a display the helper joins it so that a page can
    // get a window of its own to be worked by hand (its page views are never shown).
    // A platform asked for on purpose wins (benchmarks).
    const char* platform = std::getenv("BROWSER_HELPER_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : display && *display ? "xcb" : "offscreen", 1);
}

int socketFdFrom(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--ipc-fd") == 0) {
            char* end = nullptr;
            const long fd = std::strtol(argv[i + 1], &end, 10);
            if (end && *end == '\0' && fd > 2 && fd < 65536)
                return int(fd);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("browser_helper protocol %lld\n", static_cast<long long>(browser_protocol::kProtocolVersion));
            return 0;
        }
    }
    const int fd = socketFdFrom(argc, argv);
    if (fd < 0) {
        std::fprintf(stderr, "[BrowserHelper] no page host requested (start with --ipc-fd N)\n");
        return 2;
    }
    // Ends with the process that started it, even if that one is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    setEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HelperHost host(fd);
    host.start();
    return app.exec();
}
