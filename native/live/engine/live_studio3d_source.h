#pragma once

#include <memory>

#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

class LiveStudio3dWin;

// The engine's studio seam over the 3D studio: the engine's screen pictures become the
// studio's slot pictures, keyed by slot id.
class LiveStudio3dSource final : public LiveStudioSource {
public:
    LiveStudio3dSource();
    ~LiveStudio3dSource() override;

    void setConfig(const std::string& studioJson) override;
    // Every slot (presenter or screen) that shows a window: (slot id, window id).
    std::vector<std::pair<std::string, int32_t>> screenWindows() const override;
    uint32_t render(int32_t width, int32_t height, int64_t timeMs, const LiveStudioScreenMap& screens) override;
    int32_t outputWidth() const override;
    int32_t outputHeight() const override;
    bool lastRenderDrew() const override { return drew_; }
    void allowCpuFinish(bool allowed) override;
    RawPicture rawPicture() const override;
    std::string restingKey(int64_t timeMs) const override;
    void releaseGl() override;
    void setShot(const std::string& shot, int32_t ms) override;
    void startSequence(const std::string& sequence) override;
    void setView(const std::string& pose) override;
    void playMotion(const std::string& motion, double fromSeconds, bool play) override;
    std::string pick(double x, double y) const override;
    std::string statusJson() const override;

    // The studio itself, for its commands (compose thread) and its pick and status
    // answers (any thread).
    LiveStudio3dWin& studio() { return *studio_; }

private:
    std::unique_ptr<LiveStudio3dWin> studio_;
    bool drew_ = false;
};

} // namespace tarnwicklive
