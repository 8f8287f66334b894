/*
 * Links the application's method channel to the teleprompter's output window, operator window and
 * global hotkeys. A call from the application passes through handleMethodCall and its guard to
 * dispatchCall, which answers it directly or, for hotkeys, from a later callback. In the other
 * direction, hotkeys and windows hand action names to postHotkeyAction, which queues them under a
 * mutex until a task on the UI thread sends them as "hotkey" calls. Registration fills the
 * process-wide slots before it connects these sources, and the plug-in's destructor cuts the
 * sources off before it empties the slots.
 */
#include "plugins/teleprompter/teleprompter_plugin.h"

#include <cmath>
#include <deque>
#include <mutex>

#include "engine/task_runner.h"
#include "frame_forge/frame_forge.h"
#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"
#include "plugins/teleprompter/teleprompter_hotkeys.h"
#include "plugins/teleprompter/teleprompter_window.h"

namespace tarnwicktp {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using tarnwick::findMapValue;
using tarnwick::finiteWithin;
using tarnwick::mapGetInt;
using tarnwick::mapGetString;

namespace {

// The process-wide channel slot and the queue of actions for the application. The UI
// task runner is that of the registered plug-in; null while none is registered.
struct ActionQueue {
    // Guards names and runner, which are touched by the UI thread and by the threads that report
    // actions.
    std::mutex mutex;
    std::deque<std::string> names;
    engine::TaskRunner* runner = nullptr;
};
ActionQueue& actionQueue()
{
    static ActionQueue queue;
    return queue;
}
std::unique_ptr<engine::MethodChannel>& channelSlot()
{
    // Empty before registration and after the plug-in is gone, so users must test it first.
    static std::unique_ptr<engine::MethodChannel> channel;
    return channel;
}

engine::WindowService*& windowServiceSlot()
{
    static engine::WindowService* service = nullptr;
    return service;
}

// Delivers every queued name, in order, on the UI thread. A name leaves the queue only
// when there is a channel to carry it.
void drainActions()
{
    // The lock covers taking one name and is released before the send, so an action posted during
    // invokeMethod can take it again. A task is posted per name, but the first one to run may
    // empty the queue; the others find nothing and return.
    for (;;) {
        std::string name;
        {
            std::lock_guard lock(actionQueue().mutex);
            if (actionQueue().names.empty() || !channelSlot())
                return;
            name = std::move(actionQueue().names.front());
            actionQueue().names.pop_front();
        }
        EncodableMap args;
        args[EncodableValue("action")] = EncodableValue(name);
        channelSlot()->invokeMethod("hotkey", EncodableValue(std::move(args)));
    }
}

// A bool, or a 32-bit integer that is not 0.
bool mapGetFlag(const EncodableMap& map, const char* key, bool def)
{
    const EncodableValue* v = findMapValue(map, key);
    if (!v)
        return def;
    if (const auto* b = v->getIf<bool>())
        return *b;
    if (const auto* i = v->getIf<int32_t>())
        return *i != 0;
    // Reached for a value of another type, such as the string "true", which therefore counts as
    // missing.
    return def;
}

// Speeds and positions in script pixels: finite and far beyond the tallest script, so the
// scroll position never becomes NaN or overflows the painter's pixel rows.
constexpr double kScriptPixelLimit = 1e7;

double scriptPixels(const EncodableMap& args, const char* key, double def, double lo = -kScriptPixelLimit)
{
    // The same default serves for a missing key and for a number that finiteWithin rejects.
    // Negative values are within the default limits, so a script can be moved backwards;
    // setLineStep raises the lower limit to 0.
    return finiteWithin(tarnwick::mapGetDouble(args, key, def), lo, kScriptPixelLimit, def);
}

std::vector<double> readNumberList(const EncodableMap& args, const char* key)
{
    // Entries that are not numbers, or are infinite or NaN, are left out, and the rest keep their
    // order. A missing key gives an empty list, which setPauses receives like any other.
    std::vector<double> out;
    const EncodableValue* v = findMapValue(args, key);
    if (const auto* list = v ? v->getIf<EncodableList>() : nullptr)
        for (const EncodableValue& e : *list) {
            double d = 0.0;
            if (tarnwick::encodableToDouble(e, d) && std::isfinite(d))
                out.push_back(d);
        }
    return out;
}

std::vector<HotkeyBinding> readBindings(const EncodableMap& args)
{
    std::vector<HotkeyBinding> bindings;
    for (const EncodableMap* key : tarnwick::mapGetMapList(args, "keys")) {
        // Flags add up, so Ctrl with Shift gives 2 | 4 = 6. An unknown key name yields virtual key
        // 0, yet the binding is still passed on, so its action is not silently lost here.
        HotkeyBinding b;
        if (mapGetFlag(*key, "ctrl", false))
            b.modifiers |= kModControl;
        if (mapGetFlag(*key, "alt", false))
            b.modifiers |= kModAlt;
        if (mapGetFlag(*key, "shift", false))
            b.modifiers |= kModShift;
        b.virtualKey = virtualKeyFromName(mapGetString(*key, "key", ""));
        b.action = mapGetString(*key, "action", "");
        bindings.push_back(std::move(b));
    }
    return bindings;
}

bool setScript(const EncodableMap& args)
{
    const EncodableValue* v = findMapValue(args, "rgba");
    const auto* bytes = v ? v->getIf<std::vector<uint8_t>>() : nullptr;
    const int32_t w = mapGetInt(args, "width", 0), h = mapGetInt(args, "height", 0);
    // Four bytes per pixel: 1920 x 1080 needs at least 8,294,400 bytes, and a longer buffer is
    // accepted. On false the current script stays as it is, and the application gets false as a
    // normal answer, not an error.
    if (!bytes || w <= 0 || h <= 0 || int64_t(bytes->size()) < int64_t(w) * int64_t(h) * 4)
        return false;
    TeleprompterOutput().setScript(bytes->data(), w, h, mapGetFlag(args, "keep", false));
    return true;
}

EncodableValue listMonitors()
{
    EncodableList list;
    for (const MonitorInfo& m : enumerateMonitors(windowServiceSlot()))
        list.emplace_back(EncodableMap{{EncodableValue("id"), EncodableValue(m.id)},
                                       {EncodableValue("name"), EncodableValue(m.name)},
                                       {EncodableValue("width"), EncodableValue(m.width)},
                                       {EncodableValue("height"), EncodableValue(m.height)},
                                       {EncodableValue("primary"), EncodableValue(m.primary)}});
    return EncodableValue(std::move(list));
}

EncodableValue status()
{
    TeleprompterWindow& out = TeleprompterOutput();
    // Start at zero so the answer holds defined numbers even if clientSize writes nothing.
    int32_t w = 0, h = 0;
    out.clientSize(w, h);
    return EncodableValue(EncodableMap{{EncodableValue("open"), EncodableValue(out.isOpen())},
                                       {EncodableValue("operatorOpen"), EncodableValue(TeleprompterOperator().isOpen())},
                                       {EncodableValue("playing"), EncodableValue(out.isPlaying())},
                                       {EncodableValue("scrollY"), EncodableValue(out.currentScrollY())},
                                       {EncodableValue("width"), EncodableValue(w)},
                                       {EncodableValue("height"), EncodableValue(h)}});
}

EncodableValue openOutput(const EncodableMap& args)
{
    TeleprompterWindow& out = TeleprompterOutput();
    const bool ok = out.openOutput(mapGetString(args, "monitor", ""), mapGetFlag(args, "windowed", false));
    // Read after the attempt to open, so the application learns the size of the window it just
    // got. The size is sent even when ok is false.
    int32_t w = 0, h = 0;
    out.clientSize(w, h);
    return EncodableValue(EncodableMap{{EncodableValue("ok"), EncodableValue(ok)},
                                       {EncodableValue("width"), EncodableValue(w)},
                                       {EncodableValue("height"), EncodableValue(h)}});
}

// The state methods of the output: each answers true.
bool outputSetter(const std::string& method, const EncodableMap& args)
{
    // Returns false just for a name it does not know, which dispatchCall reports as not
    // implemented. Missing or unusable arguments fall back to defaults and still answer true.
    TeleprompterWindow& out = TeleprompterOutput();
    // In the branches below, colours arrive as signed 32-bit integers: opaque black, 0xFF000000,
    // comes as -16777216, and the cast to uint32_t restores its bits.
    if (method == "play")
        out.play(scriptPixels(args, "pixelsPerSecond", 0.0));
    else if (method == "pause")
        out.pause();
    else if (method == "goToTop")
        out.goToTop();
    else if (method == "setSpeed")
        out.setSpeed(scriptPixels(args, "pixelsPerSecond", 0.0));
    else if (method == "seekBy")
        out.seekBy(scriptPixels(args, "dy", 0.0));
    else if (method == "seekTo")
        out.seekTo(scriptPixels(args, "y", 0.0));
    else if (method == "setPauses")
        out.setPauses(readNumberList(args, "ys"));
    else if (method == "setLoop")
        out.setLoop(mapGetFlag(args, "loop", false));
    else if (method == "setLineStep")
        out.setLineStep(scriptPixels(args, "px", 60.0, 0.0));
    else if (method == "setMirror")
        out.setMirror(mapGetFlag(args, "horizontal", false), mapGetFlag(args, "vertical", false));
    else if (method == "setBackground")
        out.setBackground(uint32_t(mapGetInt(args, "color", int32_t(0xFF000000u))));
    else if (method == "setCueLine")
        out.setCueLine(finiteWithin(tarnwick::mapGetDouble(args, "position", 0.4), 0.0, 1.0, 0.4), uint32_t(mapGetInt(args, "color", 0x66FFFFFF)));
    else if (method == "setOverlay")
        out.setOverlay(mapGetString(args, "text", ""));
    else if (method == "setInfo") {
        // Both windows show the reading time, so both get the text, whether or not the operator
        // window is open.
        out.setInfo(mapGetString(args, "text", ""));
        TeleprompterOperator().setInfo(mapGetString(args, "text", ""));
    } else if (method == "closeOperator")
        TeleprompterOperator().close();
    else if (method == "closeOutput") {
        // The operator window was opened on the output and goes first, so it is not left without
        // the window it follows.
        TeleprompterOperator().close();
        out.close();
    } else
        return false;
    return true;
}

void dispatchCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
{
    static const EncodableMap kNoArgs;
    // Calls without an argument map read from an empty one, so the readers below need no null
    // check and return their defaults.
    const EncodableMap& args = call.argumentMap() ? *call.argumentMap() : kNoArgs;
    const std::string& method = call.methodName();
    if (method == "listMonitors")
        result->success(listMonitors());
    else if (method == "openOutput")
        result->success(openOutput(args));
    else if (method == "openOperator") {
        TeleprompterWindow& out = TeleprompterOutput();
        // The output is tested first: without it the operator window is not opened and the answer
        // is false.
        result->success(EncodableValue(out.isOpen() && TeleprompterOperator().openOperator(out)));
    } else if (method == "setScript")
        result->success(EncodableValue(setScript(args)));
    else if (method == "status")
        result->success(status());
    else if (method == "armHotkeys") {
        // Answered by the hotkey thread once the grabs are made, so the UI thread never
        // waits for the X server.
        std::shared_ptr<engine::MethodResult> shared(std::move(result));
        // std::function needs a copyable callable, so the sole owner of the result is turned into
        // a shared one. After that the local result is empty and must not be used. The answer
        // lists the actions that failed; an empty list means none did.
        teleprompterHotkeys().arm(readBindings(args), [shared](std::vector<std::string> failed) {
            EncodableList names;
            for (std::string& n : failed)
                names.emplace_back(std::move(n));
            shared->success(EncodableValue(std::move(names)));
        });
    } else if (outputSetter(method, args))
        result->success(EncodableValue(true));
    else
        result->notImplemented();
}

void handleMethodCall(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
{
    // The lambda refers to call without copying it, so it has to run before this function returns.
    tarnwick::runGuardedCall("Teleprompter", "TELEPROMPTER_FAILED", call.methodName(), std::move(result),
                             [&](std::unique_ptr<engine::MethodResult> guarded) {
                                 dispatchCall(call, std::move(guarded));
                             });
}

} // namespace

void postHotkeyAction(const std::string& action)
{
    // May be called from any thread. The lock is held while the task is posted, so the destructor
    // cannot clear the runner in between. The runner must queue the task and not run it on the
    // spot, since drainActions takes the same mutex.
    std::lock_guard lock(actionQueue().mutex);
    actionQueue().names.push_back(action);
    if (actionQueue().runner)
        actionQueue().runner->postTask(drainActions);
}

void TeleprompterPlugin::registerWithRegistrar(engine::PluginRegistrar* registrar)
{
    // The channel comes before the runner, so a drain task that runs finds something to send
    // through.
    channelSlot() = std::make_unique<engine::MethodChannel>(registrar->messenger(), tarnwick::kTeleprompterChannel);
    channelSlot()->setMethodCallHandler(handleMethodCall);
    windowServiceSlot() = registrar->windowService();
    TeleprompterOutput().setWindowService(registrar->windowService());
    TeleprompterOperator().setWindowService(registrar->windowService());
    {
        // From here on postHotkeyAction posts tasks; until then it just collects names.
        std::lock_guard lock(actionQueue().mutex);
        actionQueue().runner = registrar->taskRunner();
    }
    // Connected after channel, window service and runner are set, so the first action finds the
    // path to the application complete.
    teleprompterHotkeys().setCallback(postHotkeyAction);
    TeleprompterOutput().setActionCallback(postHotkeyAction);
    TeleprompterOperator().setActionCallback(postHotkeyAction);
    // The registrar takes ownership, and deleting the plug-in is what undoes everything set up
    // here.
    registrar->addPlugin(std::unique_ptr<TeleprompterPlugin>(new TeleprompterPlugin()));
    // Names queued while no plug-in was registered go out now.
    {
        std::lock_guard lock(actionQueue().mutex);
        if (!actionQueue().names.empty() && actionQueue().runner)
            actionQueue().runner->postTask(drainActions);
    }
}

TeleprompterPlugin::~TeleprompterPlugin()
{
    // The hotkeys are stopped before their callback is cleared, so the thread that delivers them
    // is dealt with first.
    teleprompterHotkeys().stop();
    teleprompterHotkeys().setCallback(nullptr);
    // Detached before the windows are closed, so closing them cannot queue an action.
    TeleprompterOutput().setActionCallback(nullptr);
    TeleprompterOperator().setActionCallback(nullptr);
    TeleprompterOperator().close();
    TeleprompterOutput().close();
    // The windows, the channel and the UI task runner belong to the embedding that goes
    // away with this plug-in: nothing may reach them afterwards.
    TeleprompterOutput().setWindowService(nullptr);
    TeleprompterOperator().setWindowService(nullptr);
    windowServiceSlot() = nullptr;
    {
        // Taken under the lock that postHotkeyAction holds while posting. Names that arrive later
        // stay queued for the next registration.
        std::lock_guard lock(actionQueue().mutex);
        actionQueue().runner = nullptr;
    }
    // The handler is removed first, so no call reaches dispatchCall while the channel is being
    // torn down. A drain task still waiting then finds an empty slot and leaves the names in the
    // queue.
    if (channelSlot())
        channelSlot()->setMethodCallHandler(nullptr);
    channelSlot().reset();
}

} // namespace tarnwicktp

// C linkage gives the function an unmangled name, so a host can find it by that name; the work is
// done in the class.
extern "C" void TeleprompterPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    tarnwicktp::TeleprompterPlugin::registerWithRegistrar(registrar);
}
