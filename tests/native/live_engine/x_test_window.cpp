// A small X client for the screen capture tests: one window of a known colour, title,
// class and type. Prints "ready" once the window is shown; ends on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string title = "test window", cls = "TestWindow", type;
    unsigned long colour = 0xFF0000;
    int x = 0, y = 0;
    unsigned int width = 200, height = 150;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--title")
            title = argv[i + 1];
        else if (key == "--class")
            cls = argv[i + 1];
        else if (key == "--colour")
            colour = std::strtoul(argv[i + 1], nullptr, 16);
        else if (key == "--type")
            type = argv[i + 1];
        else if (key == "--geometry")
            std::sscanf(argv[i + 1], "%ux%u+%d+%d", &width, &height, &x, &y);
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, width, height, 0, 0, colour);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | USPosition | PSize | USSize;
    size->x = x;
    size->y = y;
    size->width = int(width);
    size->height = int(height);
    XClassHint* hint = XAllocClassHint();
    std::string name = "x_test_window";
    hint->res_name = name.data();
    hint->res_class = cls.data();
    XTextProperty nameProp{};
    char* namePtr = title.data();
    Xutf8TextListToTextProperty(d, &namePtr, 1, XUTF8StringStyle, &nameProp);
    // Sets WM_NAME, WM_CLIENT_MACHINE, WM_CLASS and the size hints at once.
    XSetWMProperties(d, w, &nameProp, nullptr, argv, argc, size, nullptr, hint);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    long pid = long(getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    if (!type.empty()) {
        Atom t = XInternAtom(d, ("_NET_WM_WINDOW_TYPE_" + type).c_str(), False);
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&t), 1);
    }
    XSelectInput(d, w, ExposureMask | StructureNotifyMask);
    XMapWindow(d, w);
    bool told = false;
    for (;;) {
        // A window manager that is still starting can lose the first map request:
        // until the window is shown, it is asked for again every half second.
        if (!told && !XPending(d)) {
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            if (poll(&fd, 1, 500) == 0) {
                XMapWindow(d, w);
                XFlush(d);
                continue;
            }
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose && !told) {
            std::printf("ready 0x%lx\n", w);
            std::fflush(stdout);
            told = true;
        }
    }
}
