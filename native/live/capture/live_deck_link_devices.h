#pragma once

#include <memory>
#include <string>
#include <vector>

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
    int32_t maxAudioChannels = 0;
};

struct LiveDeckLinkOutputInfo {
    std::string key;
    std::string name;
    std::vector<LiveDeckLinkMode> modes;
    bool internalKeyer = false;
    bool externalKeyer = false;
};

// Capture cards have no driver on this system: no device is ever listed and no driver
// problem is reported.
bool isDeckLinkDriverPresent();
std::string describeDeckLinkDriverIssue();
std::vector<LiveDeckLinkInputInfo> listDeckLinkInputs();
std::vector<LiveDeckLinkOutputInfo> listDeckLinkOutputs();
// Null for an empty device key; otherwise the input registered for that key (one per key
// in the process), which never has a picture here.
std::shared_ptr<LiveDeckLinkSourceWin> makeLiveDeckLinkSource(const LiveDeckLinkConfig& config);

} // namespace tarnwicklive
