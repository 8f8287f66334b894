#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/capture/capture_card_device.h"
#include "live/engine/live_records.h"

namespace tarnwicklive {

class LiveDeckLinkSourceWin;

struct LiveDeckLinkConnection {
    int32_t id = 0;
    std::string name;
};

struct LiveDeckLinkMode {
    int32_t id = 0;
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0.0;
};

struct LiveDeckLinkInputInfo {
    std::string key;
    std::string name;
    std::vector<LiveDeckLinkConnection> videoConnections;
    std::vector<LiveDeckLinkConnection> audioConnections;
    std::vector<LiveDeckLinkMode> modes;
    int32_t currentVideoConnection = 0;
    int32_t currentAudioConnection = 0;
    bool formatDetection = false;
    int32_t maxAudioChannels = 2;
};

struct LiveDeckLinkOutputInfo {
    std::string key;
    std::string name;
    std::vector<LiveDeckLinkMode> modes;
    bool internalKeyer = false;
    bool externalKeyer = false;
};

// The calls without a system ask the layer of this machine, which has no driver: no device
// is listed and no driver problem is reported (the installable driver is not one for this
// platform, so naming it would only mislead).
bool isDeckLinkDriverPresent();
std::string describeDeckLinkDriverIssue();
std::vector<LiveDeckLinkInputInfo> listDeckLinkInputs();
std::vector<LiveDeckLinkOutputInfo> listDeckLinkOutputs();

bool isDeckLinkDriverPresent(CaptureCardSystem& system);
// "" when the driver is usable or absent; the update text when it is too old.
std::string describeDeckLinkDriverIssue(CaptureCardSystem& system);
std::vector<LiveDeckLinkInputInfo> listDeckLinkInputs(CaptureCardSystem& system);
std::vector<LiveDeckLinkOutputInfo> listDeckLinkOutputs(CaptureCardSystem& system);

using DeckLinkVisit = std::function<bool(const std::shared_ptr<CaptureCardDevice>& device, const std::string& key,
                                         const std::string& name)>;
// Visits every device with its key (duplicates get "#2", "#3", ...) until visit returns false.
void forEachDeckLink(CaptureCardSystem& system, const DeckLinkVisit& visit);
std::shared_ptr<CaptureCardDevice> findDeckLinkByKey(CaptureCardSystem& system, const std::string& key);
std::string deckLinkDeviceKey(CaptureCardDevice& device, int index, const std::string& name);
std::string deckLinkDisplayName(CaptureCardDevice& device);
std::string deckLinkModeName(const CaptureCardMode& mode);
double deckLinkModeFps(const CaptureCardMode& mode);
// The driver's thread-apartment set-up does not exist here: the task runs on the caller's thread.
void runOnComWorker(const std::function<void()>& task);

// Null for an empty device key; otherwise the input registered for that key (one per key
// in the process). The first form opens through the layer of this machine.
std::shared_ptr<LiveDeckLinkSourceWin> makeLiveDeckLinkSource(const LiveDeckLinkConfig& config);
std::shared_ptr<LiveDeckLinkSourceWin> makeLiveDeckLinkSource(const LiveDeckLinkConfig& config,
                                                              std::shared_ptr<CaptureCardSystem> system,
                                                              std::function<int64_t()> clockUs = nullptr,
                                                              std::chrono::milliseconds retry = std::chrono::milliseconds(2000));

} // namespace tarnwicklive
