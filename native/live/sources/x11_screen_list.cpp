/*
 * Lists the monitors and application windows of an X display, finds the ones that settings
 * describe, and writes the lists as JSON. The finders take a fresh listing on each call, so they
 * see only what the same filters let through. A window is recognised by its title, class and
 * program rather than by its X id, which the JSON leaves out. The helpers that read properties
 * answer with an empty value or false on failure, and no state is kept here between calls.
 */
#include "live/sources/x11_screen_list.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace tarnwicklive {

namespace {

// A property as a list of 32-bit items (Xlib hands them out as longs); empty when absent
// or of another type.
std::vector<unsigned long> screenListLongs(Display* d, ::Window w, const char* name, Atom type)
{
    std::vector<unsigned long> out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 items are read. On a type mismatch no items
    // arrive but data may still be allocated, hence the XFree outside this check.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) == Success
        && data && actual == type && format == 32) {
        auto* items = reinterpret_cast<unsigned long*>(data);
        out.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return out;
}

bool screenListHasProperty(Display* d, ::Window w, const char* name)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of 0 fetches no content; the server still reports the property's type, which is
    // None when the window does not have it.
    bool has = XGetWindowProperty(d, w, XInternAtom(d, name, True), 0, 0, False, AnyPropertyType, &actual, &format,
                                  &count, &after, &data) == Success
               && actual != None;
    if (data)
        XFree(data);
    return has;
}

std::string screenListText(Display* d, ::Window w)
{
    // _NET_WM_NAME is UTF-8 by definition; WM_NAME may be Latin-1 or compound text.
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 65536, False, utf8, &actual, &format,
                           &count, &after, &data) == Success
        && data && actual == utf8 && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (!title.empty())
        return title;
    XTextProperty prop{};
    if (XGetWMName(d, w, &prop) && prop.value) {
        char** list = nullptr;
        int n = 0;
        // A positive result counts characters that could not be converted; the text is still
        // usable, so only negative codes are refused.
        if (Xutf8TextPropertyToTextList(d, &prop, &list, &n) >= Success && list && n > 0 && list[0])
            title = list[0];
        if (list)
            XFreeStringList(list);
        XFree(prop.value);
    }
    return title.substr(0, title.find('\0'));
}

std::string screenListMachine(Display* d, ::Window w)
{
    XTextProperty prop{};
    std::string machine;
    if (XGetWMClientMachine(d, w, &prop) && prop.value) {
        machine.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    return machine.substr(0, machine.find('\0'));
}

std::string screenListHostName()
{
    char host[256] = {};
    // One byte less than the zeroed array, so the name stays terminated even if gethostname cuts
    // it.
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    return host;
}

std::string screenListExe(long pid)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%ld/exe", pid);
    char path[4096];
    // readlink adds no terminator, so the string is built from the returned length. It fails for a
    // process that has ended or that this user may not inspect, and the name is then empty.
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string p(path, size_t(n));
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The monitor name an output's EDID carries (display descriptor 0xFC), "" when none.
std::string screenListEdidName(Display* d, RROutput output)
{
    Atom edidAtom = XInternAtom(d, RR_PROPERTY_RANDR_EDID, True);
    if (edidAtom == None)
        return {};
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XRRGetOutputProperty(d, output, edidAtom, 0, 256, False, False, AnyPropertyType, &actual, &format, &count,
                             &after, &data) == Success
        && data && format == 8 && count >= 128) {
        // The base block holds four 18-byte descriptors, at 54, 72, 90 and 108; the last ends at
        // 126, inside the 128 bytes checked above. Leading zero bytes tell a display descriptor
        // from a timing, and its text fills bytes 5 to 17, ended by a newline and padded with
        // spaces.
        for (int block = 54; block + 18 <= 126; block += 18) {
            const unsigned char* b = data + block;
            if (b[0] == 0 && b[1] == 0 && b[3] == 0xFC) {
                for (int i = 5; i < 18 && b[i] != '\n'; ++i)
                    name.push_back(char(b[i]));
                while (!name.empty() && name.back() == ' ')
                    name.pop_back();
                break;
            }
        }
    }
    if (data)
        XFree(data);
    return name;
}

bool screenListEqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                  return std::tolower(x) == std::tolower(y);
              });
}

} // namespace

std::vector<X11ScreenList::Monitor> X11ScreenList::monitors(Display* d)
{
    std::vector<Monitor> out;
    if (!d)
        return out;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors belongs to RandR 1.5, so a 1.4 server gives an empty list.
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor)
        || (major == 1 && minor < 5))
        return out;
    int n = 0;
    XRRMonitorInfo* list = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
    for (int i = 0; list && i < n; ++i) {
        Monitor m;
        if (char* name = XGetAtomName(d, list[i].name)) {
            m.id = name;
            XFree(name);
        }
        if (list[i].noutput > 0)
            m.name = screenListEdidName(d, list[i].outputs[0]);
        m.x = list[i].x;
        m.y = list[i].y;
        m.width = list[i].width;
        m.height = list[i].height;
        m.primary = list[i].primary;
        out.push_back(std::move(m));
    }
    if (list)
        XRRFreeMonitors(list);
    // A non-empty list leaves here with a primary, the first entry if the server marks none;
    // findMonitor's default relies on it.
    if (!out.empty() && std::none_of(out.begin(), out.end(), [](const Monitor& m) { return m.primary; }))
        out.front().primary = true;
    return out;
}

std::vector<X11ScreenList::Window> X11ScreenList::windows(Display* d)
{
    std::vector<Window> out;
    if (!d)
        return out;
    ::Window root = DefaultRootWindow(d);
    std::vector<unsigned long> candidates;
    // A window manager may put clients inside frame windows, so its own client list is preferred;
    // the root's direct children serve when there is none.
    const bool managed = screenListHasProperty(d, root, "_NET_CLIENT_LIST");
    if (managed) {
        candidates = screenListLongs(d, root, "_NET_CLIENT_LIST", XA_WINDOW);
    } else {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, root, &rootReturn, &parent, &children, &n) && children)
            candidates.assign(children, children + n);
        if (children)
            XFree(children);
    }
    const Atom typeNormal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    const Atom typeDialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const auto currentDesktop = screenListLongs(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const std::string host = screenListHostName();
    const long ownPid = long(getpid());

    for (unsigned long w : candidates) {
        // 1. shown, or minimised (a minimised client is unmapped but keeps WM_STATE Iconic)
        XWindowAttributes attrs{};
        // A window can vanish between the listing and this request, which then fails; an InputOnly
        // window has no pixels to capture.
        if (!XGetWindowAttributes(d, w, &attrs) || attrs.c_class == InputOnly)
            continue;
        if (attrs.map_state != IsViewable) {
            auto state = screenListLongs(d, w, "WM_STATE", XInternAtom(d, "WM_STATE", False));
            if (state.empty() || state[0] != IconicState)
                continue;
        }
        // 2. tool windows, menus, docks and the like are not applications
        auto types = screenListLongs(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        // Only the first listed type, the client's preferred one, is looked at; a window without
        // the property passes.
        if (!types.empty() && types[0] != typeNormal && types[0] != typeDialog)
            continue;
        // 3. on another virtual desktop
        auto desktop = screenListLongs(d, w, "_NET_WM_DESKTOP", XA_CARDINAL);
        // 0xFFFFFFFF means every desktop; the mask is there because Xlib may sign-extend 32-bit
        // items into 64-bit longs. With desktop 1 current, a window on 0 is skipped, and one
        // without the property is kept.
        if (!desktop.empty() && !currentDesktop.empty() && (desktop[0] & 0xFFFFFFFFul) != 0xFFFFFFFFul
            && desktop[0] != currentDesktop[0])
            continue;
        // 4. our own windows; a pid means something only for a client of this host
        const std::string machine = screenListMachine(d, w);
        // A client that names no machine is still compared with our pid below, but it does not
        // count as local, so its exe stays empty: the pid might be another host's.
        const bool local = !machine.empty() && machine == host;
        auto pid = screenListLongs(d, w, "_NET_WM_PID", XA_CARDINAL);
        if (!pid.empty() && (local || machine.empty()) && long(pid[0]) == ownPid)
            continue;
        // 5. a title
        Window entry;
        entry.id = w;
        entry.title = screenListText(d, w);
        if (entry.title.empty())
            continue;
        XClassHint hint{};
        if (XGetClassHint(d, w, &hint)) {
            if (hint.res_class)
                entry.cls = hint.res_class;
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
        }
        if (local && !pid.empty())
            entry.exe = screenListExe(long(pid[0]));
        out.push_back(std::move(entry));
    }
    return out;
}

bool X11ScreenList::findMonitor(Display* d, const LiveScreenSettings& settings, Monitor& out)
{
    const auto list = monitors(d);
    if (list.empty())
        return false;
    // A set id is binding: when no monitor has it, the search fails instead of picking another.
    // Without an id the index counts in list order, and one out of range, such as 2 with two
    // monitors, falls through to the primary.
    if (!settings.monitorId.empty()) {
        for (const auto& m : list)
            if (m.id == settings.monitorId) {
                out = m;
                return true;
            }
        return false;
    }
    if (settings.monitorIndex >= 0 && size_t(settings.monitorIndex) < list.size()) {
        out = list[size_t(settings.monitorIndex)];
        return true;
    }
    for (const auto& m : list)
        if (m.primary) {
            out = m;
            return true;
        }
    out = list.front();
    return true;
}

unsigned long X11ScreenList::findWindow(Display* d, const LiveScreenSettings& settings)
{
    if (settings.windowTitle.empty())
        return 0;
    const auto list = windows(d);
    // The first pass wants title, class and program to match; the second drops the class, so a
    // window whose class changed is still found. The first match in list order wins, and a window
    // with an empty exe matches only an empty windowProgram.
    for (const auto& w : list)
        if (w.title == settings.windowTitle && w.cls == settings.windowClass
            && screenListEqualNoCase(w.exe, settings.windowProgram))
            return w.id;
    for (const auto& w : list)
        if (w.title == settings.windowTitle && screenListEqualNoCase(w.exe, settings.windowProgram))
            return w.id;
    return 0;
}

std::string X11ScreenList::jsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out.push_back(char(c));
            }
        }
    }
    out += '"';
    return out;
}

std::string X11ScreenList::appName(const std::string& exe)
{
    // Only the last dot counts: viewer.exe gives viewer, a.b.c gives a.b, and a name without a dot
    // is kept whole.
    size_t dot = exe.rfind('.');
    return dot == std::string::npos ? exe : exe.substr(0, dot);
}

std::string X11ScreenList::monitorsJson(const std::vector<Monitor>& monitors)
{
    std::string out = "[";
    for (size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i];
        if (i)
            out += ',';
        // The index is the position in this list, the number findMonitor takes as monitorIndex
        // while the monitor order is unchanged.
        out += "{\"id\":" + jsonQuote(m.id) + ",\"index\":" + std::to_string(i) + ",\"name\":" + jsonQuote(m.name)
               + ",\"w\":" + std::to_string(m.width) + ",\"h\":" + std::to_string(m.height)
               + ",\"primary\":" + (m.primary ? "true" : "false") + "}";
    }
    return out + "]";
}

std::string X11ScreenList::windowsJson(const std::vector<Window>& windows)
{
    std::string out = "[";
    for (size_t i = 0; i < windows.size(); ++i) {
        const auto& w = windows[i];
        if (i)
            out += ',';
        // Title, cls and exe are what findWindow compares; app is derived from exe and plays no
        // part in the search.
        out += "{\"title\":" + jsonQuote(w.title) + ",\"cls\":" + jsonQuote(w.cls) + ",\"exe\":" + jsonQuote(w.exe)
               + ",\"app\":" + jsonQuote(appName(w.exe)) + "}";
    }
    return out + "]";
}

} // namespace tarnwicklive
