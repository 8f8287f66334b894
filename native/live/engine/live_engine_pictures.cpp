// Picture loads of the live engine: the frame overlay and the advertisement pictures.
// Decoding runs on the "asset" queue; uploads on the compose thread.
#include "live/engine/live_engine_win.h"

#include <cstdio>
#include <exception>

#include "core/gl/gl_functions.h"
#include "live/engine/picture_loader.h"
#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

namespace {

constexpr int32_t kFrameClipDeskId = -1000;

} // namespace

std::shared_ptr<LiveAsyncPixels> LiveEngineWin::PostPictureLoad(const std::string& path)
{
    auto record = LiveAsyncPixels::create();
    assetQueue_.post([record, path] {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        bool ok = false;
        try {
            ok = loadPictureRgba(path, pixels, w, h);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[live-win] image decode failed: %s\n", e.what());
        }
        std::lock_guard lock(record->mutex);
        if (ok && w > 0 && h > 0) {
            record->pixels = std::move(pixels);
            record->width = w;
            record->height = h;
        }
        record->ready = true;
    });
    return record;
}

void LiveEngineWin::SetFrame(const std::string& path, const LiveChromaKey& chroma)
{
    std::lock_guard lock(sceneLock);
    frameRequestPath_ = path;
    frameRequestChroma_ = chroma;
    frameRequestFresh_ = true;
}

void LiveEngineWin::releaseFrameClip()
{
    if (frameClip_) {
        frameClip_->stop();
        frameClip_.reset();
    }
    std::lock_guard lock(audioDeviceLock);
    if (desk_)
        desk_->detach(kFrameClipDeskId);
}

void LiveEngineWin::ApplyPendingFrame()
{
    std::string path;
    LiveChromaKey chroma;
    {
        std::lock_guard lock(sceneLock);
        if (!frameRequestFresh_)
            return;
        path = frameRequestPath_;
        chroma = frameRequestChroma_;
        frameRequestFresh_ = false;
    }
    if (path == framePath_) {
        frameChroma_ = chroma;
        return;
    }
    framePath_ = path;
    frameChroma_ = chroma;
    framePaused = false;
    pendingFrame_.reset();
    if (!path.empty()) {
        pendingFrame_ = PostPictureLoad(path);
        return;
    }
    releaseFrameClip();
    if (frameTexture)
        glDeleteTextures(1, &frameTexture);
    frameTexture = 0;
    frameWidth = frameHeight = 0;
    frameReady_ = true;
}

void LiveEngineWin::CollectLoadedPictures()
{
    if (!pendingFrame_)
        return;
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    {
        std::lock_guard lock(pendingFrame_->mutex);
        if (!pendingFrame_->ready)
            return;
        pixels.swap(pendingFrame_->pixels);
        w = pendingFrame_->width;
        h = pendingFrame_->height;
    }
    pendingFrame_.reset();
    if (pixels.empty()) {
        if (framePath_.empty())
            return;
        // Not a picture: the file plays as a looping clip.
        releaseFrameClip();
        frameClip_ = factory_->makeClipSource();
        if (frameClip_)
            frameClip_->open({framePath_}, true);
        {
            std::lock_guard lock(audioDeviceLock);
            if (desk_)
                desk_->attach(kFrameClipDeskId, "frame:" + framePath_);
        }
        frameReady_ = false;
        return;
    }
    releaseFrameClip();
    frameTexture = UploadPixels(frameTexture, pixels.data(), w, h);
    frameWidth = w;
    frameHeight = h;
    frameReady_ = true;
}

void LiveEngineWin::SyncAdPictures()
{
    std::lock_guard lock(adPictureLock);
    for (auto it = adPictures_.begin(); it != adPictures_.end();) {
        bool used = false;
        for (const LiveAdItem& item : adSettings.items)
            used = used || item.path == it->first;
        if (used) {
            ++it;
            continue;
        }
        if (it->second.texture)
            glDeleteTextures(1, &it->second.texture);
        it = adPictures_.erase(it);
    }
    for (const LiveAdItem& item : adSettings.items) {
        AdPicture& entry = adPictures_[item.path];
        if (entry.texture)
            continue;
        if (!entry.pixels.empty()) {
            entry.texture = UploadPixels(0, entry.pixels.data(), entry.width, entry.height);
            std::vector<uint8_t>().swap(entry.pixels);
            entry.loading = false;
        } else if (!entry.loading && !entry.failed) {
            entry.loading = true;
            const int32_t generation = adGeneration_.load();
            assetQueue_.post([this, path = item.path, generation] {
                std::vector<uint8_t> pixels;
                int32_t w = 0, h = 0;
                const bool ok = loadPictureRgba(path, pixels, w, h) && w > 0 && h > 0;
                std::lock_guard guard(adPictureLock);
                if (generation != adGeneration_.load())
                    return;
                auto found = adPictures_.find(path);
                if (found == adPictures_.end() || !found->second.loading || found->second.texture)
                    return;
                if (ok) {
                    found->second.pixels = std::move(pixels);
                    found->second.width = w;
                    found->second.height = h;
                } else {
                    found->second.loading = false;
                    found->second.failed = true;
                }
            });
        }
    }
}

LiveAdBandPick LiveEngineWin::PickAdBand(int32_t canvasWidth)
{
    LiveAdClock clock;
    clock.previewIndex = adPreviewIndex.load();
    clock.previewEndMs = adPreviewEndMs.load();
    clock.nowMs = nowNs() / 1000000;
    clock.live = live.load();
    clock.secondsSinceLiveStart = static_cast<double>(nowNs() - liveStartNs.load()) / 1e9;
    return pickAdBand(adSettings, canvasWidth, clock, [this](const std::string& path) {
        std::lock_guard lock(adPictureLock);
        auto it = adPictures_.find(path);
        if (it == adPictures_.end())
            return LiveAdPicture{};
        return LiveAdPicture{it->second.texture, it->second.width, it->second.height};
    });
}

bool LiveEngineWin::adPictureState(const std::string& path, uint32_t& texture, bool& failed) const
{
    std::lock_guard lock(adPictureLock);
    auto it = adPictures_.find(path);
    if (it == adPictures_.end())
        return false;
    texture = it->second.texture;
    failed = it->second.failed;
    return true;
}

} // namespace tarnwicklive
