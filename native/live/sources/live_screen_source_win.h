#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "live/engine/live_records.h"

namespace tarnwick {
class D3dGlInterop;
}

namespace tarnwicklive {

class LiveScreenCaptureWin;

// The scene-window source of a captured screen or window: it starts a capture and puts
// each new captured picture into the compositor's texture (compose thread, GL current).
class LiveScreenSourceWin {
public:
    explicit LiveScreenSourceWin(const LiveScreenSettings& settings);
    ~LiveScreenSourceWin();
    LiveScreenSourceWin(const LiveScreenSourceWin&) = delete;
    LiveScreenSourceWin& operator=(const LiveScreenSourceWin&) = delete;

    // True when a new picture went into `texture` (created when 0; RGBA, alpha 1); width
    // and height then hold its size. False when there is nothing new.
    bool currentTexture(uint32_t& texture, int32_t& width, int32_t& height);
    // No capture, or the capture is retrying or failed: the window shows nothing.
    bool isClosed() const;
    // Ends the GL side once; from then on nothing is handed out.
    void releaseGl();
    void stopCapture();
    // The settings as one text: equal keys let a new scene keep the source.
    std::string settingsKey() const;
    static std::string settingsKey(const LiveScreenSettings& settings);

    // How often the output texture's storage was (re)allocated.
    int32_t textureAllocations() const { return allocations_; }

private:
    bool readBack(const uint8_t* bgra, int32_t stride, int32_t pictureWidth, int32_t pictureHeight,
                  uint32_t& texture, int32_t width, int32_t height);

    LiveScreenSettings settings_;
    std::shared_ptr<LiveScreenCaptureWin> capture_;
    std::unique_ptr<tarnwick::D3dGlInterop> interop_;
    bool interopTried_ = false;
    bool interopOk_ = false;
    bool glReleased_ = false;
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    uint64_t lastSequence_ = 0;
    int32_t allocations_ = 0;
};

} // namespace tarnwicklive
