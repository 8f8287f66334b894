#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// One display screen as the windowing system reports it.
struct ScreenInfo {
    std::string id;   // stable name of the output ("HDMI-1")
    std::string name; // maker and model, else "Screen <n>"
    int32_t x = 0, y = 0, width = 0, height = 0; // logical pixels, on the virtual desktop
    double devicePixelRatio = 1.0;
    bool primary = false;
};

// Where a window goes: a rectangle in logical desktop pixels, or a whole screen.
struct WindowPlacement {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool fullScreen = false;
    // The screen of a full-screen window ("" = primary). The window stays on it: while that
    // screen is gone it fills the primary one, and it goes back when the screen returns.
    std::string screenId;
};

// Mouse and size events of a native-owned window, delivered on the UI thread.
// Positions and sizes are device pixels of the window's surface.
struct WindowEvent {
    // Key and Closed come only from windows made with createStyledWindow: a key pressed in
    // a window that takes keys, and the window closed by the user (its close box); the
    // window then still exists until destroy().
    enum class Kind { Press, Release, Move, Leave, Wheel, Resize, Key, Closed };
    Kind kind = Kind::Move;
    int32_t x = 0, y = 0;    // pointer position (Press, Release, Move, Wheel)
    int32_t button = 0;      // 1 left, 2 right, 3 middle (Press, Release)
    int32_t wheelDelta = 0;  // 120 per notch, positive away from the user (Wheel)
    int32_t width = 0, height = 0; // new surface size (Resize)
    int32_t key = 0;         // kKeyEscape, else the key's character code (Key)
    static constexpr int32_t kKeyEscape = 27;
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

enum class WindowCursor { Arrow, PointingHand, Hidden };

// What a styled window does beyond the plain one.
struct WindowStyle {
    bool decorated = false; // a title bar and a close box (a windowed window only)
    bool takesKeys = false; // takes the focus when shown and reports keys
    bool stayOnTop = true;
};

// Top-level windows with a pixel-buffer surface for native plug-ins (teleprompter,
// projector). The windows are frameless, stay on top, never take the keyboard focus,
// are shown without activation, ignore a close request from outside and never keep the
// process alive. Every call but present() is made on the UI thread.
class WindowService {
public:
    virtual ~WindowService() = default;

    // The screens, primary first, the others in the windowing system's order.
    virtual std::vector<ScreenInfo> screens() const = 0;

    // Creates and shows a window; its id (>= 1), or -1 when it cannot be created.
    virtual int64_t createWindow(const WindowPlacement& placement, bool resizable,
                                 const std::string& title, WindowEventHandler handler) = 0;
    // The same with a style; where it is not offered, a plain window.
    virtual int64_t createStyledWindow(const WindowPlacement& placement, bool resizable, const std::string& title,
                                       const WindowStyle& style, WindowEventHandler handler)
    {
        (void)style;
        return createWindow(placement, resizable, title, std::move(handler));
    }
    virtual void setGeometry(int64_t window, const WindowPlacement& placement) = 0;
    // The smallest size, in logical pixels, the user can size a resizable window to;
    // where the windowing system offers no such limit, nothing.
    virtual void setMinimumSize(int64_t window, int32_t width, int32_t height)
    {
        (void)window;
        (void)width;
        (void)height;
    }
    virtual void show(int64_t window) = 0;
    // After destroy() no more events are delivered for the window.
    virtual void destroy(int64_t window) = 0;

    // Hands the window a new picture from any thread: premultiplied BGRA, 8 bits a
    // channel (Cairo's ARGB32 on this platform), rows `stride` bytes apart. It is copied
    // at once and painted 1:1 in device pixels on the UI thread.
    virtual void present(int64_t window, const uint8_t* bgra, int32_t width, int32_t height,
                         int32_t stride) = 0;

    // Lets the user drag or size the window with the held mouse button.
    virtual void startSystemMove(int64_t window) = 0;
    virtual void startSystemResize(int64_t window, int32_t x, int32_t y) = 0;
    virtual void setCursor(int64_t window, WindowCursor cursor) = 0;

    // The window's surface size in device pixels and its device pixel ratio.
    virtual bool surfaceSize(int64_t window, int32_t& width, int32_t& height) const = 0;
    virtual double devicePixelRatio(int64_t window) const = 0;

    // False where the windowing system places windows itself (Wayland): there only a
    // full-screen window on a chosen screen goes where it is asked.
    virtual bool placementHonoured() const = 0;
};

} // namespace engine
