#pragma once

#include <string>

namespace tarnwicklive {

// What the player page last reported about its video.
struct PagePlayerState {
    bool known = false;
    double timeSec = 0;
    double durationSec = 0;
    bool paused = true;
    bool live = false;
    double volume = 1;
};

// The video sites whose embed players the player page wraps, and the reserved host the
// player page is loaded under. Tests point the site names at a fake on 127.0.0.1.
struct PlayerSiteNames {
    std::string youtube = "youtube.com";
    std::string youtubeNoCookie = "youtube-nocookie.com";
    std::string facebook = "facebook.com";
    std::string scheme = "https"; // of the sites' own pages and their messages' origins
};

namespace playerpage {

inline constexpr const char* kPlayerHost = "player.tarnwick.invalid";

PlayerSiteNames siteNames();
// Tests only, before any page opens.
void useSiteNames(const PlayerSiteNames& names);

std::string playerPageUrl(const std::string& url, bool raw);
std::string rewriteEmbedUrl(const std::string& url);
std::string queryParam(const std::string& url, const std::string& key);
std::string percentEncode(const std::string& text);
std::string percentDecode(const std::string& text);
// True when the address is the player page's (https on the player host).
bool isPlayerPageUrl(const std::string& url);

// Reads a "tkestate:" line into state; false (state unchanged) when it is not one or
// its five values cannot be read.
bool readStateLine(const std::string& line, PagePlayerState& state);

// The player page's text, with the current site names.
std::string playerPageHtml();

// The page scripts of the player commands (each well under 96 characters).
std::string playScript(bool play);
std::string seekScript(double seconds);
std::string volumeScript(double volume);

} // namespace playerpage

} // namespace tarnwicklive
