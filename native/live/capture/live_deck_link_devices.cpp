/*
 * Lists the capture cards of a card layer, gives each a text key and hands out input sources by
 * that key. Enumeration goes through forEachDeckLink, so a key from the input or output list finds
 * the same device again in findDeckLinkByKey as long as the layer reports its devices the same
 * way. The listing and driver calls take a system argument, with short forms that pass the one
 * shared by the process. Sources sit in a process-wide registry of weak references, so callers
 * asking for the same key share one source while it lives.
 */
#include "live/capture/live_deck_link_devices.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

#include "live/capture/live_deck_link_source_win.h"

namespace tarnwicklive {

namespace {

// Version 12.9.0 in the driver's encoding; older drivers lack calls the layer relies on.
constexpr int64_t kDeckLinkOldestVersion = 12LL * 16777216 + 9LL * 65536;

// id is a single bit of the connection mask in the device attributes, and it goes out unchanged as
// the id of the listed connection.
struct DeckLinkConnectionName {
    int32_t id;
    const char* name;
};

constexpr DeckLinkConnectionName kDeckLinkVideoConnections[] = {
    {1, "SDI"}, {2, "HDMI"}, {4, "Optical SDI"}, {8, "Component"}, {16, "Composite"}, {32, "S-Video"},
};

constexpr DeckLinkConnectionName kDeckLinkAudioConnections[] = {
    {1, "Embedded"}, {2, "AES/EBU"},    {4, "Analog"},     {8, "Analog XLR"},
    {16, "Analog RCA"}, {32, "Microphone"}, {64, "Headphones"},
};

// Keeps the rows whose bit is set in the mask, in table order; bits without a row are dropped.
// With the video table, mask 5 is 1 + 4 and gives SDI and Optical SDI, and mask 0 gives an empty
// list.
template <size_t N>
std::vector<LiveDeckLinkConnection> deckLinkConnectionsOf(int64_t mask, const DeckLinkConnectionName (&table)[N])
{
    std::vector<LiveDeckLinkConnection> out;
    for (const auto& row : table) {
        if (mask & row.id)
            out.push_back({row.id, row.name});
    }
    return out;
}

LiveDeckLinkMode deckLinkModeInfo(const CaptureCardMode& mode)
{
    return {mode.id, deckLinkModeName(mode), mode.width, mode.height, deckLinkModeFps(mode)};
}

} // namespace

std::shared_ptr<CaptureCardSystem> systemCaptureCards()
{
    // A function-local static is built once even when several threads arrive together, so all
    // callers get the same system.
    static const auto system = std::make_shared<NoCaptureCards>();
    return system;
}

// The task has finished when this returns. Callers rely on that: their lambdas capture locals by
// reference and the results are read straight after, so a body that used another thread would
// still have to wait for the end.
void runOnComWorker(const std::function<void()>& task)
{
    task();
}

// Falls back from display name to model name to a fixed text. The result also becomes part of the
// key of a device without ids.
std::string deckLinkDisplayName(CaptureCardDevice& device)
{
    if (auto name = device.displayName())
        return *name;
    if (auto model = device.modelName())
        return *model;
    return "Blackmagic device";
}

// Prefers the persistent id, then the topological id, then the list position with the name. The
// first letter keeps the three kinds apart: id 0x1f gives "p1f" or "t1f", and the second device in
// the list, if it has no ids, gets "n1:" plus its name. That last form changes when the device
// moves in the list.
std::string deckLinkDeviceKey(CaptureCardDevice& device, int index, const std::string& name)
{
    // A letter, up to 16 hex digits and the closing zero take 18 bytes, so a 64-bit id fits.
    char text[32];
    if (auto attributes = device.attributes()) {
        if (attributes->persistentId) {
            std::snprintf(text, sizeof text, "p%" PRIx64, *attributes->persistentId);
            return text;
        }
        if (attributes->topologicalId) {
            std::snprintf(text, sizeof text, "t%" PRIx64, *attributes->topologicalId);
            return text;
        }
    }
    return "n" + std::to_string(index) + ":" + name;
}

std::string deckLinkModeName(const CaptureCardMode& mode)
{
    return mode.name.value_or(std::string());
}

// Time units per second divided by units per frame: 30000 / 1001 is about 29.97. A duration of
// zero or less gives 0 instead of a division by zero.
double deckLinkModeFps(const CaptureCardMode& mode)
{
    if (mode.frameDuration <= 0)
        return 0.0;
    return static_cast<double>(mode.timeScale) / static_cast<double>(mode.frameDuration);
}

void forEachDeckLink(CaptureCardSystem& system, const DeckLinkVisit& visit)
{
    if (!system.available())
        return;
    std::vector<std::string> seen;
    int index = 0;
    for (const auto& device : system.devices()) {
        const std::string name = deckLinkDisplayName(*device);
        // The index advances for devices the visitor skips too, so a device without ids has the
        // same key in the input list and the output list.
        const std::string raw = deckLinkDeviceKey(*device, index++, name);
        int count = 1;
        // seen holds the keys without suffix, so each repeat raises the count by one: three
        // devices with raw key "p1f" become "p1f", "p1f#2" and "p1f#3", in list order.
        for (const auto& earlier : seen) {
            if (earlier == raw || earlier.rfind(raw + "#", 0) == 0)
                ++count;
        }
        seen.push_back(raw);
        const std::string key = count > 1 ? raw + "#" + std::to_string(count) : raw;
        if (!visit(device, key, name))
            return;
    }
}

// Matches the finished key, suffix included, and stops at the first hit. Null means that the layer
// is unavailable or that no device has this key.
std::shared_ptr<CaptureCardDevice> findDeckLinkByKey(CaptureCardSystem& system, const std::string& key)
{
    std::shared_ptr<CaptureCardDevice> found;
    forEachDeckLink(system, [&](const std::shared_ptr<CaptureCardDevice>& device, const std::string& k,
                                const std::string&) {
        if (k != key)
            return true;
        found = device;
        return false;
    });
    return found;
}

bool isDeckLinkDriverPresent(CaptureCardSystem& system)
{
    bool present = false;
    runOnComWorker([&] { present = system.available(); });
    return present;
}

std::string describeDeckLinkDriverIssue(CaptureCardSystem& system)
{
    std::string issue;
    runOnComWorker([&] {
        if (!system.available())
            return;
        const int64_t version = system.apiVersion();
        // Versions compare as one number, with the major part from bit 24 and the minor from bit
        // 16: 12.8.0 is 201850880, below the 201916416 of 12.9.0. A value under 1 raises no issue.
        if (version >= 1 && version < kDeckLinkOldestVersion)
            issue = "Update Blackmagic Desktop Video to version 12.9 or newer.";
    });
    return issue;
}

std::vector<LiveDeckLinkInputInfo> listDeckLinkInputs(CaptureCardSystem& system)
{
    std::vector<LiveDeckLinkInputInfo> list;
    runOnComWorker([&] {
        forEachDeckLink(system, [&](const std::shared_ptr<CaptureCardDevice>& device, const std::string& key,
                                    const std::string& name) {
            auto input = device->input();
            // True skips this device and goes on; false would end the walk and lose the devices
            // after it.
            if (!input)
                return true;
            LiveDeckLinkInputInfo info;
            info.key = key;
            info.name = name;
            // Without attributes the defaults of the struct stay: empty connection lists, no
            // format detection, two audio channels.
            if (auto attributes = device->attributes()) {
                if (attributes->videoInputConnections)
                    info.videoConnections =
                        deckLinkConnectionsOf(*attributes->videoInputConnections, kDeckLinkVideoConnections);
                if (attributes->audioInputConnections)
                    info.audioConnections =
                        deckLinkConnectionsOf(*attributes->audioInputConnections, kDeckLinkAudioConnections);
                info.formatDetection = attributes->formatDetection.value_or(false);
                if (attributes->maxAudioChannels)
                    info.maxAudioChannels = static_cast<int32_t>(*attributes->maxAudioChannels);
            }
            if (device->hasConfiguration()) {
                if (auto video = device->configValue(kCardConfigVideoInputConnection))
                    info.currentVideoConnection = static_cast<int32_t>(*video);
                if (auto audio = device->configValue(kCardConfigAudioInputConnection))
                    info.currentAudioConnection = static_cast<int32_t>(*audio);
            }
            for (const auto& mode : input->displayModes())
                info.modes.push_back(deckLinkModeInfo(mode));
            list.push_back(std::move(info));
            return true;
        });
    });
    return list;
}

std::vector<LiveDeckLinkOutputInfo> listDeckLinkOutputs(CaptureCardSystem& system)
{
    std::vector<LiveDeckLinkOutputInfo> list;
    runOnComWorker([&] {
        forEachDeckLink(system, [&](const std::shared_ptr<CaptureCardDevice>& device, const std::string& key,
                                    const std::string& name) {
            auto output = device->output();
            if (!output)
                return true;
            LiveDeckLinkOutputInfo info;
            info.key = key;
            info.name = name;
            if (auto attributes = device->attributes()) {
                info.internalKeyer = attributes->internalKeying.value_or(false);
                info.externalKeyer = attributes->externalKeying.value_or(false);
            }
            for (const auto& mode : output->displayModes()) {
                // Checked for 8-bit YUV without a keyer. Keyed output uses BGRA, which
                // LiveDeckLinkOut checks when it opens, so a mode listed here can still be refused
                // with a keyer.
                if (output->supportsMode(mode.id, kCardFormat8BitYUV, false))
                    info.modes.push_back(deckLinkModeInfo(mode));
            }
            list.push_back(std::move(info));
            return true;
        });
    });
    return list;
}

bool isDeckLinkDriverPresent()
{
    return isDeckLinkDriverPresent(*systemCaptureCards());
}

std::string describeDeckLinkDriverIssue()
{
    return describeDeckLinkDriverIssue(*systemCaptureCards());
}

std::vector<LiveDeckLinkInputInfo> listDeckLinkInputs()
{
    return listDeckLinkInputs(*systemCaptureCards());
}

std::vector<LiveDeckLinkOutputInfo> listDeckLinkOutputs()
{
    return listDeckLinkOutputs(*systemCaptureCards());
}

std::shared_ptr<LiveDeckLinkSourceWin> makeLiveDeckLinkSource(const LiveDeckLinkConfig& config)
{
    return makeLiveDeckLinkSource(config, systemCaptureCards());
}

// The key alone picks the source: if one is alive it gets the new config, and the system, clock
// and retry passed here are not used. The lock covers lookup and creation, so two callers cannot
// both create a source for one key; configure and the constructor must not call back into this
// function, as the mutex is not recursive.
std::shared_ptr<LiveDeckLinkSourceWin> makeLiveDeckLinkSource(const LiveDeckLinkConfig& config,
                                                              std::shared_ptr<CaptureCardSystem> system,
                                                              std::function<int64_t()> clockUs,
                                                              std::chrono::milliseconds retry)
{
    if (config.deviceKey.empty())
        return nullptr;
    static std::mutex registryMutex;
    // Weak references let a source end with its last user; the next request for that key then
    // finds an expired entry and replaces it.
    static std::map<std::string, std::weak_ptr<LiveDeckLinkSourceWin>> registry;
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[config.deviceKey].lock()) {
        existing->configure(config);
        return existing;
    }
    LiveDeckLinkSourceWin::Timing timing;
    timing.clock = std::move(clockUs);
    timing.retry = retry;
    auto source = std::make_shared<LiveDeckLinkSourceWin>(config, std::move(system), std::move(timing));
    registry[config.deviceKey] = source;
    return source;
}

} // namespace tarnwicklive
