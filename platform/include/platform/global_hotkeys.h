#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace platform {

// System-wide key grabs on the X server's root window. One object belongs to one
// thread, which polls fd() and calls readPresses() when it is readable.
class GlobalHotkeys {
public:
    static constexpr uint16_t kShift = 1 << 0;
    static constexpr uint16_t kControl = 1 << 2;
    static constexpr uint16_t kAlt = 1 << 3; // Mod1

    GlobalHotkeys() = default;
    ~GlobalHotkeys();
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

    // Connects to the X server of DISPLAY. False without one, or in a Wayland session,
    // where no client may grab keys for the whole desktop.
    bool open();
    void close();
    bool isOpen() const { return connection_ != nullptr; }
    int fd() const;

    // Grabs every key that produces one of the keysyms, with exactly these modifiers
    // (whatever the state of Caps Lock and Num Lock). False, with nothing of it grabbed,
    // when a key has no keycode, when this object grabbed the combination already, or
    // when another client holds it.
    bool grab(const std::vector<uint32_t>& keysyms, uint16_t modifiers, int32_t id);
    // Returns once the server has let every grab go.
    void ungrabAll();

    // The ids of combinations newly pressed since the last call. A key held down (and
    // repeated by the server) is reported once, until it is released.
    std::vector<int32_t> readPresses();

private:
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
        int32_t id;
    };
    // The xcb connection and key symbol table (kept opaque: no X headers here).
    void* connection_ = nullptr;
    void* symbols_ = nullptr;
    uint32_t root_ = 0;
    std::vector<Grab> grabs_;
    std::set<uint8_t> held_;
};

} // namespace platform
