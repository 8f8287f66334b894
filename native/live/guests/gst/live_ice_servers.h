#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwicklive {

struct LiveIceServer {
    std::string uri; // "stun:…", "turn:…" or "turns:…"
    std::string username;
    std::string password;
};

// A peer takes at most this many servers.
inline constexpr std::size_t kMaxIceServers = 8;

// The servers of the application's ICE list: a JSON array of objects with "urls" (a
// string or an array) or "url", and "username" and "credential" (else "password"),
// whatever the order of the keys. Only stun:, turn: and turns: addresses count, at most
// kMaxIceServers. A text without one (empty, not JSON, other schemes) gives one entry of
// defaultStun when that is not empty.
std::vector<LiveIceServer> parseIceServers(const std::string& iceListJson, const std::string& defaultStun);

// True when the text names at least one server (a guest's own list is used only then).
bool iceListHasServers(const std::string& iceListJson);

// The media engine's forms: "stun://host:port" for its STUN server, and
// "turn(s)://user:password@host:port" for a relay, with user and password
// percent-encoded. Empty when the address has no host.
std::string stunServerUri(const LiveIceServer& server);
std::string turnServerUri(const LiveIceServer& server);

} // namespace tarnwicklive
