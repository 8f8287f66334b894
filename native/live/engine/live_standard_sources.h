#pragma once

#include <memory>
#include <string>

namespace tarnwicklive {

class LiveClipSource;
class LiveNetworkSource;
class LiveScreenSource;
struct LiveScreenSettings;

// The real clip playlist, network stream and screen capture behind the engine's source
// interfaces.
std::shared_ptr<LiveClipSource> makeStandardClipSource();
std::shared_ptr<LiveNetworkSource> makeStandardNetworkSource(const std::string& url);
std::shared_ptr<LiveScreenSource> makeStandardScreenSource(const LiveScreenSettings& settings);

} // namespace tarnwicklive
