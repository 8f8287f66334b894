#include "live/sources/x11_connection.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace tarnwicklive {

namespace {

std::mutex& x11ConnectionsMutex()
{
    static std::mutex m;
    return m;
}

std::multiset<Display*>& x11Connections()
{
    static std::multiset<Display*> s;
    return s;
}

XErrorHandler x11PreviousHandler = nullptr;
thread_local int x11ThreadErrors = 0;

int x11ConnectionErrorHandler(Display* d, XErrorEvent* e)
{
    bool ours = false;
    {
        std::lock_guard<std::mutex> lock(x11ConnectionsMutex());
        ours = x11Connections().count(d) != 0;
    }
    if (ours) {
        ++x11ThreadErrors;
        return 0;
    }
    // Another part of the process talks Xlib: its errors stay its own.
    return x11PreviousHandler ? x11PreviousHandler(d, e) : 0;
}

} // namespace

X11Connection::X11Connection()
{
    static std::once_flag installed;
    std::call_once(installed, [] { x11PreviousHandler = XSetErrorHandler(x11ConnectionErrorHandler); });
    display_ = XOpenDisplay(nullptr);
    if (display_) {
        std::lock_guard<std::mutex> lock(x11ConnectionsMutex());
        x11Connections().insert(display_);
    }
}

X11Connection::~X11Connection()
{
    if (!display_)
        return;
    XCloseDisplay(display_);
    // A connection opened meanwhile may have the same address: forget one entry only.
    std::lock_guard<std::mutex> lock(x11ConnectionsMutex());
    auto& all = x11Connections();
    if (auto it = all.find(display_); it != all.end())
        all.erase(it);
}

int X11Connection::takeErrors()
{
    int n = x11ThreadErrors;
    x11ThreadErrors = 0;
    return n;
}

} // namespace tarnwicklive
