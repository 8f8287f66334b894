/*
 * Runs global hotkeys on a thread of their own and reports presses by action name. arm() leaves a
 * set of bindings as the pending request and wakes the thread through an eventfd; the thread swaps
 * its key grabs for the new set and calls the request's done function with the actions it could
 * not register. The mutex guards the pending request, the registered ids and the callback, and
 * user functions are called after it is released. The thread starts with the first arm() or
 * start() and ends with stop().
 */
#include "plugins/teleprompter/teleprompter_hotkeys.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include "platform/global_hotkeys.h"

namespace tarnwicktp {
namespace {

std::vector<std::string> actionsOf(const std::vector<HotkeyBinding>& bindings)
{
    std::vector<std::string> names;
    for (const HotkeyBinding& b : bindings)
        names.push_back(b.action);
    return names;
}

uint16_t xModifiers(uint32_t modifiers)
{
    // Translates the three known bits one by one; any other bit is dropped.
    uint16_t x = 0;
    if (modifiers & kModControl)
        x |= platform::GlobalHotkeys::kControl;
    if (modifiers & kModAlt)
        x |= platform::GlobalHotkeys::kAlt;
    if (modifiers & kModShift)
        x |= platform::GlobalHotkeys::kShift;
    return x;
}

} // namespace

// Gives Windows virtual-key codes, with 0 for an unknown name, which registerHotkeys counts as a
// failed binding. Names must match in upper case.
uint32_t virtualKeyFromName(const std::string& name)
{
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return uint32_t(name[0]);
    static const std::map<std::string, uint32_t> table = {
        {"SPACE", 0x20},       {"ENTER", 0x0D},         {"RETURN", 0x0D},       {"NUMPAD ENTER", 0x0D},
        {"ARROW UP", 0x26},    {"ARROW DOWN", 0x28},    {"ARROW LEFT", 0x25},   {"ARROW RIGHT", 0x27},
        {"PAGE UP", 0x21},     {"PAGE DOWN", 0x22},     {"HOME", 0x24},         {"END", 0x23},
        {"INSERT", 0x2D},      {"DELETE", 0x2E},        {"BACKSPACE", 0x08},    {"TAB", 0x09},
        {"PAUSE", 0x13},       {"PLUS", 0xBB},          {"=", 0xBB},            {"MINUS", 0xBD},
        {"-", 0xBD},           {"COMMA", 0xBC},         {",", 0xBC},            {"PERIOD", 0xBE},
        {".", 0xBE},           {"NUMPAD ADD", 0x6B},    {"NUMPAD SUBTRACT", 0x6D},
        {"NUMPAD MULTIPLY", 0x6A}, {"NUMPAD DIVIDE", 0x6F}};
    if (auto it = table.find(name); it != table.end())
        return it->second;
    // "NUMPAD 7" gives 0x67.
    if (name.size() == 8 && name.compare(0, 7, "NUMPAD ") == 0 && name[7] >= '0' && name[7] <= '9')
        return 0x60 + uint32_t(name[7] - '0');
    // "F5" gives 0x74. A word that merely begins with F makes atoi return 0 and fails the range
    // check.
    if (name.size() > 1 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 24)
            return 0x6F + uint32_t(n);
    }
    return 0;
}

// Translates a virtual-key code to the X11 keysyms that stand for it; the list is empty for an
// unknown code. Letters become lower case: 0x41 (A) gives 0x61.
std::vector<uint32_t> keysymsForVirtualKey(uint32_t vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return {vk - 'A' + 'a'};
    if ((vk >= '0' && vk <= '9') || vk == 0x20)
        return {vk};
    if (vk >= 0x60 && vk <= 0x69)
        return {0xFFB0 + (vk - 0x60)}; // KP_0 .. KP_9
    // 0x74 (F5) gives 0xFFC2.
    if (vk >= 0x70 && vk <= 0x87)
        return {0xFFBE + (vk - 0x70)}; // F1 .. F24
    static const std::map<uint32_t, std::vector<uint32_t>> table = {
        {0x0D, {0xFF0D, 0xFF8D}}, // Return, and the keypad's Enter
        {0x26, {0xFF52}}, {0x28, {0xFF54}}, {0x25, {0xFF51}}, {0x27, {0xFF53}},
        {0x21, {0xFF55}}, {0x22, {0xFF56}}, {0x24, {0xFF50}}, {0x23, {0xFF57}},
        {0x2D, {0xFF63}}, {0x2E, {0xFFFF}}, {0x08, {0xFF08}}, {0x09, {0xFF09}}, {0x13, {0xFF13}},
        {0xBB, {0x3D}},   {0xBD, {0x2D}},   {0xBC, {0x2C}},   {0xBE, {0x2E}},
        {0x6B, {0xFFAB}}, {0x6D, {0xFFAD}}, {0x6A, {0xFFAA}}, {0x6F, {0xFFAF}}};
    auto it = table.find(vk);
    return it == table.end() ? std::vector<uint32_t>{} : it->second;
}

TeleprompterHotkeys::~TeleprompterHotkeys() { stop(); }

void TeleprompterHotkeys::start()
{
    // The exchange lets one caller through, so repeated calls from arm() do not start a second
    // thread.
    if (started_.exchange(true))
        return;
    eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Shared with the thread because the wait below can give up first; the promise must still
    // exist when the thread sets it.
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> ready = opened->get_future();
    thread_ = std::thread([this, opened] {
        platform::GlobalHotkeys keys;
        const bool ok = keys.open();
        available_ = ok;
        opened->set_value(ok);
        if (ok)
            hotkeyLoop(keys);
    });
    // Limits how long a slow open() can hold up the caller. After a timeout available_ may still
    // be false, and arm() then reports its bindings as failed.
    ready.wait_for(std::chrono::milliseconds(200));
}

void TeleprompterHotkeys::stop()
{
    // The flag is cleared before the wake-up, so the loop sees it when poll() returns. The eventfd
    // is closed after the join because the thread polls it until then.
    if (!started_.exchange(false))
        return;
    wake();
    if (thread_.joinable())
        thread_.join();
    available_ = false;
    ::close(eventFd_);
    eventFd_ = -1;
    ArmDone orphan;
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        registered_.clear();
        // A request the thread did not get to is answered with all of its actions as failed, so
        // that nobody waits for it in vain.
        if (pendingFlag_) {
            orphan = std::move(pendingDone_);
            names = actionsOf(pending_);
        }
        pending_.clear();
        pendingFlag_ = false;
    }
    if (orphan)
        orphan(std::move(names));
}

// The eventfd stays readable until it is read, so a wake-up sent before the thread reaches poll()
// is not lost.
void TeleprompterHotkeys::wake()
{
    const uint64_t one = 1;
    if (eventFd_ >= 0)
        [[maybe_unused]] auto n = ::write(eventFd_, &one, sizeof one);
}

// deliver() calls a copy, so the previous callback can still be running when this returns.
void TeleprompterHotkeys::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

// Holds one request at most: a newer one replaces a request not yet taken up, whose done function
// gets all its actions as failed. The done function may run on this thread, the hotkey thread or
// the one calling stop().
void TeleprompterHotkeys::arm(std::vector<HotkeyBinding> bindings, ArmDone done)
{
    start();
    if (!available_) {
        {
            std::lock_guard lock(mutex_);
            if (!unavailableLogged_)
                std::fprintf(stderr, "[Teleprompter] global hotkeys not available\n");
            unavailableLogged_ = true;
        }
        if (done)
            done(actionsOf(bindings));
        return;
    }
    ArmDone replaced;
    std::vector<std::string> replacedNames;
    {
        std::lock_guard lock(mutex_);
        if (pendingFlag_) {
            replaced = std::move(pendingDone_);
            replacedNames = actionsOf(pending_);
        }
        pending_ = std::move(bindings);
        pendingDone_ = std::move(done);
        pendingFlag_ = true;
    }
    if (replaced)
        replaced(std::move(replacedNames));
    wake();
}

std::vector<std::string> TeleprompterHotkeys::armAndWait(std::vector<HotkeyBinding> bindings)
{
    const std::vector<std::string> all = actionsOf(bindings);
    // The done function shares ownership of the promise, so it can still set the result after the
    // wait has timed out.
    auto result = std::make_shared<std::promise<std::vector<std::string>>>();
    std::future<std::vector<std::string>> failed = result->get_future();
    arm(std::move(bindings), [result](std::vector<std::string> names) { result->set_value(std::move(names)); });
    // A timeout does not withdraw the request; it returns all names as failed although the thread
    // may register them later.
    if (failed.wait_for(std::chrono::milliseconds(800)) != std::future_status::ready)
        return all;
    return failed.get();
}

void TeleprompterHotkeys::hotkeyLoop(platform::GlobalHotkeys& keys)
{
    while (started_) {
        // Events may already sit in the connection's queue (read while a grab was
        // checked), so presses are looked at before every wait.
        for (int32_t id : keys.readPresses())
            deliver(id);
        // Presses read above are looked up under the old ids before a pending request replaces
        // them.
        registerHotkeys(keys);
        pollfd fds[2] = {{keys.fd(), POLLIN, 0}, {eventFd_, POLLIN, 0}};
        // An interrupted poll() goes back to the loop condition, which also notices a stop.
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            // Reading resets the counter to 0, so several wake-ups count as one; without it poll()
            // would return at once every time.
            uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(eventFd_, &count, sizeof count);
        }
        // The hotkey connection is broken, so waiting on it further is pointless.
        if (fds[0].revents & (POLLERR | POLLHUP))
            break;
    }
    keys.close();
    std::lock_guard lock(mutex_);
    registered_.clear();
}

void TeleprompterHotkeys::deliver(int32_t id)
{
    std::string action;
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        // An id that is no longer registered leaves the action empty, and the press is ignored.
        auto it = registered_.find(id);
        if (it != registered_.end())
            action = it->second;
        callback = callback_;
    }
    // Called outside the lock: the callback takes locks of its own.
    if (!action.empty() && callback)
        callback(action);
}

void TeleprompterHotkeys::registerHotkeys(platform::GlobalHotkeys& keys)
{
    ArmDone done;
    std::vector<std::string> failed;
    {
        std::lock_guard lock(mutex_);
        if (!pendingFlag_)
            return;
        // The old grabs go first, so a combination used in both sets is free to be taken again.
        keys.ungrabAll();
        registered_.clear();
        int32_t nextId = 1;
        for (const HotkeyBinding& b : pending_) {
            if (b.virtualKey != 0
                && keys.grab(keysymsForVirtualKey(b.virtualKey), xModifiers(b.modifiers), nextId))
                registered_[nextId++] = b.action;
            else
                failed.push_back(b.action);
        }
        pending_.clear();
        pendingFlag_ = false;
        done = std::move(pendingDone_);
    }
    // Called after the lock is released, so the done function can call arm() without a deadlock.
    if (done)
        done(std::move(failed));
}

TeleprompterHotkeys& teleprompterHotkeys()
{
    // Created on the first call; its destructor stops the thread when the program exits normally.
    static TeleprompterHotkeys hotkeys;
    return hotkeys;
}

} // namespace tarnwicktp
