#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class GlobalHotkeys;
}

namespace tarnwicktp {

// Modifier flags of a binding (the application's hotkey table uses these values).
constexpr uint32_t kModAlt = 1;
constexpr uint32_t kModControl = 2;
constexpr uint32_t kModShift = 4;

// One global hotkey: a virtual-key code (0 = no key), modifier flags and the action.
struct HotkeyBinding {
    uint32_t virtualKey = 0;
    uint32_t modifiers = 0;
    std::string action;
};

// The virtual-key code of a key name of the application's table ("A", "F5", "NUMPAD 7",
// "PLUS", ...), compared exactly; 0 for any other name.
uint32_t virtualKeyFromName(const std::string& name);
// The X keysyms a virtual key stands for (empty for 0 or an unknown code).
std::vector<uint32_t> keysymsForVirtualKey(uint32_t virtualKey);

// System-wide hotkeys of the teleprompter. A thread of its own owns the X connection
// and the grabs; it polls the connection and an event descriptor that arm and stop
// write. Without an X display, or in a Wayland session, every binding fails.
class TeleprompterHotkeys {
public:
    using Callback = std::function<void(const std::string& action)>;
    using ArmDone = std::function<void(std::vector<std::string> failedActions)>;

    TeleprompterHotkeys() = default;
    ~TeleprompterHotkeys();
    TeleprompterHotkeys(const TeleprompterHotkeys&) = delete;
    TeleprompterHotkeys& operator=(const TeleprompterHotkeys&) = delete;

    void start();
    void stop();
    void setCallback(Callback callback);
    // Replaces every registered combination. done gets the failed action names, on the
    // hotkey thread once the list is applied, or at once when hotkeys are unavailable.
    void arm(std::vector<HotkeyBinding> bindings, ArmDone done);
    // arm() and a wait of at most 800 ms; all names count as failed after that.
    std::vector<std::string> armAndWait(std::vector<HotkeyBinding> bindings);

private:
    void hotkeyLoop(platform::GlobalHotkeys& keys);
    void registerHotkeys(platform::GlobalHotkeys& keys);
    void deliver(int32_t id);
    void wake();

    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> available_{false};
    int eventFd_ = -1;

    std::mutex mutex_;
    std::map<int32_t, std::string> registered_;
    std::vector<HotkeyBinding> pending_;
    bool pendingFlag_ = false;
    ArmDone pendingDone_;
    Callback callback_;
    bool unavailableLogged_ = false;
};

// The process-wide hotkey manager, created on first use.
TeleprompterHotkeys& teleprompterHotkeys();

} // namespace tarnwicktp
