#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {
class GlContext;
}

namespace tarnwicklive {

struct LiveCpuPicture;

// A texture of the program engine that the preview engine may draw.
struct LiveSharedPicture {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool bottomUp = false;
};
using LiveSharedPictureMap = std::map<std::string, LiveSharedPicture>;

// The exchange between the program engine (writer) and the preview engine (reader): GPU
// texture names when the contexts share objects, otherwise copied camera pictures. The
// copy lock and the share lock are never held together.
class LiveCamShareWin {
public:
    // --- copied mode
    // Copies a camera picture when 50 ms or more passed since that camera's last copy
    // (at most 20 copies a second) and the preview does not share GPU pictures.
    bool shareCopy(int32_t cameraId, const uint8_t* rgba, size_t bytes, int32_t width, int32_t height,
                   bool bottomUp, int64_t nowMs);
    // Swaps a picture newer than `lastSequence` into `transfer` (no copy).
    bool takeCopy(int32_t cameraId, uint64_t& lastSequence, std::vector<uint8_t>& transfer, int32_t& width,
                  int32_t& height, bool& bottomUp);

    // --- shared mode
    // Publishes the program's map with the fence the preview waits on before drawing.
    void publishShared(LiveSharedPictureMap map, std::shared_ptr<void> fence);
    void snapshotShared(LiveSharedPictureMap& map, std::shared_ptr<void>& fence) const;

    void setProgramContext(const tarnwick::GlContext* context);
    // The preview stopped: drops every copied camera picture.
    void clearCopies();
    mutable std::mutex shareLock;
    const tarnwick::GlContext* programContext = nullptr; // share lock

    std::atomic<bool> previewActive{false};
    std::atomic<bool> previewSharesGpu{false};
    std::atomic<int32_t> cameraIndex{0};
    std::atomic<bool> cameraEnabled{true};

    // The pool cameras the preview engine's scene shows (the program engine opens them).
    void setPreviewWanted(std::vector<int32_t> ids);
    std::vector<int32_t> previewWanted() const;

    // --- 3D studio pictures of CPU-composing engines: the program's picture of a studio
    // whose picture is a function of time alone (its key: the studio and its camera at
    // rest) serves a preview window showing the same, which then draws none of its own.
    // The picture is never written again while the exchange or a reader holds it.
    struct StudioPicture {
        std::shared_ptr<LiveCpuPicture> picture;
        int64_t timeMs = 0; // the time it was drawn for
    };
    void publishStudio(const std::string& key, std::shared_ptr<LiveCpuPicture> picture, int64_t timeMs);
    // The picture of the key drawn for `notBeforeMs` or later.
    bool studioPicture(const std::string& key, int64_t notBeforeMs, StudioPicture& out) const;
    void clearStudio();

private:
    struct Copied {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        bool bottomUp = false;
        int64_t copiedMs = 0;
        bool everCopied = false;
        uint64_t sequence = 0;
    };
    mutable std::mutex copyLock;
    std::map<int32_t, Copied> copied_;    // copy lock
    std::vector<int32_t> previewWanted_;  // copy lock
    LiveSharedPictureMap shared_;         // share lock
    std::shared_ptr<void> fence_;         // share lock
    mutable std::mutex studioLock_;
    std::map<std::string, StudioPicture> studio_; // studio lock
};

} // namespace tarnwicklive
