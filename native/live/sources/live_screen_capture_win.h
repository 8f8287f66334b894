#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "live/engine/live_records.h"

namespace tarnwicklive {

// Captures one screen (a RandR monitor of the X display) or one application window
// continuously on a thread of its own and keeps the newest picture in a ring of three
// BGRA buffers. A lost target (a closed or minimised window) is looked up again once a
// second; without a display the capture fails for good at once.
class LiveScreenCaptureWin {
public:
    // 0 starting, 1 pictures arriving, 2 no target at the moment (retrying), 3 failed.
    enum State : int32_t { kStarting = 0, kCapturing = 1, kRetrying = 2, kFailed = 3 };

    explicit LiveScreenCaptureWin(const LiveScreenSettings& settings);
    ~LiveScreenCaptureWin();
    LiveScreenCaptureWin(const LiveScreenCaptureWin&) = delete;
    LiveScreenCaptureWin& operator=(const LiveScreenCaptureWin&) = delete;

    // False (one log line) when the thread could not be started.
    bool start();
    // Returns at once; the thread ends on its own.
    void stop();
    int32_t state() const;
    // Kept for the owner's restart branch; nothing here moves a screen between devices.
    bool needsRestart() const;

    // The newest picture, lent until releaseSlot: -1 when there is none yet.
    struct Lent {
        int32_t slot = -1;
        uint64_t sequence = 0;
        const uint8_t* bgra = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
    };
    Lent acquireLatest();
    void releaseSlot(int32_t slot);

    // The monitor and window lists as JSON arrays ("[]" without a display).
    static std::string listMonitorsJson();
    static std::string listWindowsJson();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace tarnwicklive
