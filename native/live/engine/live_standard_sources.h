#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarnwicklive {

class LiveClipSource;
class LiveNetworkSource;
class LiveNetworkSourceWin;
class LiveScreenSource;
struct LiveScreenSettings;

// The real clip playlist, network stream and screen capture behind the engine's source
// interfaces. A clip made for an owner (an engine) shares its decoding with the same
// playback of another owner; without one it always decodes for itself.
// An on-air owner's window gives the shared playback's sound (and moves its clock).
std::shared_ptr<LiveClipSource> makeStandardClipSource(const void* owner = nullptr, bool onAir = false);
// A clip for the owner's window on the playback of these clips that another owner's window
// shows or left a moment ago (its pictures are there at once), or null.
std::shared_ptr<LiveClipSource> takeStandardShownClip(const void* owner, bool onAir,
                                                      const std::vector<std::string>& paths, bool loop);
// Every engine's stream of one address reads one connection; the on-air one takes its sound.
std::shared_ptr<LiveNetworkSource> makeStandardNetworkSource(const std::string& url, bool onAir = true);
// The stream under an on-air source makeStandardNetworkSource made (null for any other source).
std::shared_ptr<LiveNetworkSourceWin> standardNetworkStream(const std::shared_ptr<LiveNetworkSource>& source);
std::shared_ptr<LiveScreenSource> makeStandardScreenSource(const LiveScreenSettings& settings);

} // namespace tarnwicklive
