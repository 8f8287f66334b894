#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "live/audio/live_extra_mic_buffer.h"
#include "live/audio/live_mix_peer.h"

namespace tarnwicklive {

// The pictures and the sound of one remote guest, shared between the call controller
// (which stores them), the program engine, the preview engine, the guest's texture and
// the audio desk, which hears the guest as a call peer.
class LiveGuestSourceWin final : public LiveMixPeer {
public:
    explicit LiveGuestSourceWin(std::string guestId) : guestId_(std::move(guestId)) {}
    LiveGuestSourceWin(const LiveGuestSourceWin&) = delete;
    LiveGuestSourceWin& operator=(const LiveGuestSourceWin&) = delete;

    const std::string& guestId() const { return guestId_; }

    std::atomic<bool> newPicture{false};
    std::atomic<bool> active{true};

    // Stores the newest picture (RGBA, rows top-down) and flags it new.
    void storePicture(const uint8_t* rgba, int32_t width, int32_t height);
    // Copies the newest picture into `out` and clears the new-picture flag; false when
    // none was ever stored.
    bool takePictureForTexture(std::vector<uint8_t>& out, int32_t& width, int32_t& height);
    // Copies the newest picture when it is newer than `lastSeen` (which it advances).
    bool takePicture(std::vector<uint8_t>& out, int32_t& width, int32_t& height, uint64_t& lastSeen);

    // The guest's received sound, 48 kHz stereo float (transport thread). The buffer keeps
    // at most 100 ms: a transport that delivers in bursts never builds up delay.
    void storeSound(const float* samples, int32_t frames);
    // LiveMixPeer: the guest id, and the next received sound (desk thread).
    std::string id() const override { return guestId_; }
    void pullSound(float* samples, int32_t frames) override;

private:
    const std::string guestId_;
    std::mutex mutex_;
    std::vector<uint8_t> pixels_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint64_t serial_ = 0;
    LiveExtraMicBuffer sound_; // its own lock
};

} // namespace tarnwicklive
