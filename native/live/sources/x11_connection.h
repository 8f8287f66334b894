#pragma once

struct _XDisplay;

namespace tarnwicklive {

// One private connection to the X display, used by one thread only. X protocol errors on
// it (a window that vanished between two requests) do not end the process: they are
// counted for the thread that made the request, so a capture can tell a failed grab.
class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Null when there is no display (DISPLAY unset, a Wayland session without XWayland, a
    // server that refuses us).
    _XDisplay* display() const { return display_; }
    // Errors on this thread's connections since the last call; resets the count.
    static int takeErrors();

private:
    _XDisplay* display_ = nullptr;
};

} // namespace tarnwicklive
