#include "live/capture/live_deck_link_devices.h"

#include <map>
#include <mutex>

#include "live/capture/live_deck_link_source_win.h"

namespace tarnwicklive {

bool isDeckLinkDriverPresent()
{
    return false;
}

std::string describeDeckLinkDriverIssue()
{
    return {};
}

std::vector<LiveDeckLinkInputInfo> listDeckLinkInputs()
{
    return {};
}

std::vector<LiveDeckLinkOutputInfo> listDeckLinkOutputs()
{
    return {};
}

std::shared_ptr<LiveDeckLinkSourceWin> makeLiveDeckLinkSource(const LiveDeckLinkConfig& config)
{
    if (config.deviceKey.empty())
        return nullptr;
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<LiveDeckLinkSourceWin>> registry;
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[config.deviceKey].lock()) {
        existing->configure(config);
        return existing;
    }
    auto source = std::make_shared<LiveDeckLinkSourceWin>(config);
    registry[config.deviceKey] = source;
    return source;
}

} // namespace tarnwicklive
