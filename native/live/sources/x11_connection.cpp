#include "live/sources/x11_connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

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

// libXext files every display that uses one of its extensions (shared memory, RandR)
// under its Generic Event extension too, in a list whose head it creates and frees
// outside its locks: when the last such display closes, the list is freed, and a thread
// that registers or closes another display at that moment works on freed memory (seen
// as glibc's "corrupted double-linked list" and as a crash inside XCloseDisplay while
// capture threads came and went). One connection of our own that has used those
// extensions and is never closed keeps that list alive for the process, so the capture
// threads' connections only ever join and leave it, which libXext does under its lock.
void x11KeepExtensionListsAlive()
{
    static std::mutex anchorMutex;
    static Display* anchor = nullptr;
    std::lock_guard<std::mutex> lock(anchorMutex);
    if (anchor)
        return;
    // Tried again by the next connection when there was no display this time.
    anchor = XOpenDisplay(nullptr);
    if (!anchor)
        return;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    XShmQueryVersion(anchor, &major, &minor, &pixmaps);
    int eventBase = 0, errorBase = 0;
    XRRQueryExtension(anchor, &eventBase, &errorBase);
    XSync(anchor, False);
}

} // namespace

X11Connection::X11Connection()
{
    static std::once_flag installed;
    std::call_once(installed, [] { x11PreviousHandler = XSetErrorHandler(x11ConnectionErrorHandler); });
    x11KeepExtensionListsAlive();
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
