/*
 * Grabs key combinations on the X root window and turns the key events that follow into the ids
 * given by the caller. After open has connected, grab turns keysyms into keycodes and records what
 * the server granted in grabs_; readPresses matches incoming events against that list, using held_
 * to report a key once per press. Releasing grabs waits for the server, and close releases them
 * before the connection goes.
 */
#include "platform/global_hotkeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit"; only the per-client flags are used here.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// The grab is repeated for each state of the lock modifiers, which X counts as
// modifiers of their own.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Mask for the state of a key event that drops the lock bits. With Ctrl+Shift held and Num Lock
// on, the state 0x15 becomes 0x05, which equals the modifiers stored in the grab.
constexpr uint16_t kRelevant = GlobalHotkeys::kShift | GlobalHotkeys::kControl | GlobalHotkeys::kAlt;

// Either variable is enough, so a session whose X server runs under Wayland is refused too, even
// though DISPLAY is set. An empty WAYLAND_DISPLAY does not count.
bool waylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland);
}

// Held keys are seen as one long press: the server reports repeats as presses only.
void askForDetectableRepeat(xcb_connection_t* c)
{
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::free(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
}

xcb_connection_t* conn(void* p) { return static_cast<xcb_connection_t*>(p); }
xcb_key_symbols_t* syms(void* p) { return static_cast<xcb_key_symbols_t*>(p); }

// Waits for one round trip: the server then has carried out every request sent before,
// so a grab another client makes next cannot find released keys still held.
void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

} // namespace

GlobalHotkeys::~GlobalHotkeys() { close(); }

bool GlobalHotkeys::open()
{
    if (connection_)
        return true;
    if (waylandSession() || !std::getenv("DISPLAY"))
        return false;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect hands back a connection object even when it fails, and that too has to be
    // released with xcb_disconnect.
    if (!c || xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    root_ = it.data->root;
    symbols_ = xcb_key_symbols_alloc(c);
    askForDetectableRepeat(c);
    return true;
}

void GlobalHotkeys::close()
{
    if (!connection_)
        return;
    // Ungrabbing still uses the connection, so it has to come before the disconnect.
    ungrabAll();
    xcb_key_symbols_free(syms(symbols_));
    xcb_disconnect(conn(connection_));
    symbols_ = nullptr;
    connection_ = nullptr;
}

int GlobalHotkeys::fd() const { return connection_ ? xcb_get_file_descriptor(conn(connection_)) : -1; }

bool GlobalHotkeys::grab(const std::vector<uint32_t>& keysyms, uint16_t modifiers, int32_t id)
{
    if (!connection_)
        return false;
    std::vector<uint8_t> keycodes;
    for (uint32_t sym : keysyms) {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(syms(symbols_), sym), &std::free);
        // One keysym can sit on several keys; the list ends with a zero keycode. A keysym without
        // a keycode adds nothing.
        for (const xcb_keycode_t* k = codes.get(); k && *k; ++k)
            keycodes.push_back(*k);
    }
    if (keycodes.empty())
        return false;
    // X refuses only other clients' grabs; one of our own is refused here.
    for (const Grab& g : grabs_)
        for (uint8_t k : keycodes)
            if (g.keycode == k && g.modifiers == modifiers)
                return false;
    std::vector<Grab> made;
    bool ok = true;
    for (uint8_t k : keycodes) {
        for (uint16_t lock : kLockVariants) {
            // The checked form lets the server's verdict on each of the four lock variants be
            // awaited, so a refusal is known before anything is recorded in grabs_.
            xcb_void_cookie_t cookie = xcb_grab_key_checked(conn(connection_), 1, root_, modifiers | lock, k,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(conn(connection_), cookie)) {
                std::free(error); // BadAccess: another client holds it
                ok = false;
            }
        }
        made.push_back({k, modifiers, id});
    }
    if (!ok) {
        // All or nothing: the variants that did succeed are released too. Ungrabbing one that was
        // refused has no effect.
        for (const Grab& g : made)
            for (uint16_t lock : kLockVariants)
                xcb_ungrab_key(conn(connection_), g.keycode, root_, g.modifiers | lock);
        roundTrip(conn(connection_));
        return false;
    }
    grabs_.insert(grabs_.end(), made.begin(), made.end());
    return true;
}

void GlobalHotkeys::ungrabAll()
{
    if (!connection_)
        return;
    for (const Grab& g : grabs_)
        for (uint16_t lock : kLockVariants)
            xcb_ungrab_key(conn(connection_), g.keycode, root_, g.modifiers | lock);
    roundTrip(conn(connection_));
    grabs_.clear();
    // A key still down may send no release after this, and a leftover entry would swallow its next
    // press.
    held_.clear();
}

std::vector<int32_t> GlobalHotkeys::readPresses()
{
    std::vector<int32_t> ids;
    if (!connection_)
        return ids;
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn(connection_))) {
        // The top bit only marks events that a client sent with SendEvent.
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            // The insert succeeds only if the key was not already down, so repeats yield nothing
            // until the release erases it.
            if (held_.insert(press->detail).second) {
                for (const Grab& g : grabs_)
                    if (g.keycode == press->detail && g.modifiers == (press->state & kRelevant)) {
                        ids.push_back(g.id);
                        break;
                    }
            }
        } else if (type == XCB_KEY_RELEASE) {
            held_.erase(reinterpret_cast<xcb_key_release_event_t*>(event)->detail);
        }
        std::free(event);
    }
    return ids;
}

} // namespace platform
