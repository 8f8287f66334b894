#pragma once

// The hosts of the two video services whose links a web page box turns into the
// service's own player page. Hosts are bare (no "www."); the player addresses put
// "www." in front of the main hosts.

enum class VideoService { youTube, facebook };
enum class VideoHostRole { main, shortLink, noCookie, shortMain };

struct VideoServiceHost {
    VideoService service;
    VideoHostRole role;
    const char* host;
};

inline constexpr VideoServiceHost kVideoServiceHosts[] = {
    {VideoService::youTube, VideoHostRole::main, "youtube.com"},
    {VideoService::youTube, VideoHostRole::shortLink, "youtu.be"},
    {VideoService::youTube, VideoHostRole::noCookie, "youtube-nocookie.com"},
    {VideoService::facebook, VideoHostRole::main, "facebook.com"},
    {VideoService::facebook, VideoHostRole::shortLink, "fb.watch"},
    {VideoService::facebook, VideoHostRole::shortMain, "fb.com"},
};

// The host of `service` in `role`; "" when the table has none.
inline constexpr const char* videoServiceHost(VideoService service, VideoHostRole role)
{
    for (const VideoServiceHost& h : kVideoServiceHosts)
        if (h.service == service && h.role == role)
            return h.host;
    return "";
}
