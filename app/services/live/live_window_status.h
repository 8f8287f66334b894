#pragma once

// Playback of one scene window's clip, as its status line reports it.
struct LiveWindowStatus {
    int posMs = 0;
    int durMs = 0;
    bool paused = false;
    bool loop = false;
    // The playlist fields come only from engines that send all seven fields.
    bool hasPlaylist = false;
    int clipIndex = 0;
    int clipCount = 1;
    bool playlistEnded = false;
};
