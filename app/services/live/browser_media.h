#pragma once

// The media player state of one web-page window.
struct BrowserMedia {
    double positionSec = 0;
    double durationSec = 0;
    bool paused = false;
    bool live = false; // a live stream: no duration to seek in
    double volume = 1;
};
