#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live/engine/live_records.h"

struct _XDisplay;

namespace tarnwicklive {

// The screens and application windows of an X display, listed the way the operator picks
// them and the capture finds them again: what was picked from a list is what is captured.
class X11ScreenList {
public:
    struct Monitor {
        std::string id;   // the RandR monitor name
        std::string name; // the EDID name of its first output, "" when unknown
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool primary = false;
    };
    struct Window {
        unsigned long id = 0; // the client window
        std::string title;
        std::string cls;
        std::string exe;
    };

    // Monitors in RandR order; with none flagged primary the first one is.
    static std::vector<Monitor> monitors(_XDisplay* display);
    // Capturable top-level windows: the window manager's client list when there is one,
    // else the viewable children of the root.
    static std::vector<Window> windows(_XDisplay* display);

    // The monitor a capture's settings name; false when none.
    static bool findMonitor(_XDisplay* display, const LiveScreenSettings& settings, Monitor& out);
    // The window a capture's settings name (title, class and exe; then title and exe); 0 when none.
    static unsigned long findWindow(_XDisplay* display, const LiveScreenSettings& settings);

    static std::string monitorsJson(const std::vector<Monitor>& monitors);
    static std::string windowsJson(const std::vector<Window>& windows);
    static std::string jsonQuote(const std::string& text);
    // The program name without its extension: cut before the last dot.
    static std::string appName(const std::string& exe);
};

} // namespace tarnwicklive
