// The outgoing scene of a live fade (its pictures, sounds, swap and release) and the reset
// of a running cover. Compose thread only, except the cover picture hand-over.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"

namespace tarnwicklive {

namespace {

// While a live fade runs, the scene going out lives on in the outgoing struct beside the current
// one, with its own windows, texts, frame and sound ids. PullOutgoingPictures refreshes its
// pictures and crossfades the sound by OutgoingSceneLevel. SwapOutgoingScene exchanges it with the
// current scene so that the same code can work on either. ReleaseOutgoingScene frees what it owns,
// leaving shared textures alone. The cover's picture comes in under coverLock and is matched by
// generation.
constexpr int32_t kKeptFrameClipDeskId = -1003;
constexpr int32_t kResetCoverClipDeskId = -1002;

// The same window id can be in both scenes at once, so the outgoing one gets its own desk id:
// window 5 becomes -100005, well away from the clip ids above.
int32_t outgoingDeskId(int32_t windowId)
{
    return static_cast<int32_t>(-(int64_t(windowId) + 100000));
}

double outgoingVolume(double gain)
{
    // A NaN or infinite gain would spoil the mix, so it counts as full volume.
    return std::isfinite(gain) ? gain : 1.0;
}

void outgoingDeleteTexture(uint32_t& texture)
{
    if (texture)
        glDeleteTextures(1, &texture);
    texture = 0;
}

} // namespace

// Gives 1 while held and otherwise falls along a smooth curve over the cover's duration: at a
// quarter of the time t is 0.25 and the level 1 - 2.5 * 0.0625 = 0.84375. The duration counts as
// at least 1 ms, which avoids dividing by zero.
float LiveEngineWin::OutgoingSceneLevel() const
{
    if (!outgoing.active)
        return 0.0f;
    if (holdOn)
        return 1.0f;
    if (!fadeCoverRunning)
        return 0.0f;
    const int64_t elapsedMs = (nowNs() - coverStartNs) / 1000000;
    const double t = std::clamp(static_cast<double>(elapsedMs) / std::max(1, coverDurationMs), 0.0, 1.0);
    return static_cast<float>(1.0 - (3.0 - 2.0 * t) * t * t);
}

void LiveEngineWin::PullOutgoingPictures()
{
    if (!outgoing.active)
        return;
    LiveSourcePicture picture;
    // TakeClipPicture works on the current scene, so the outgoing one is put in its place for the
    // loop. The second swap must follow on every path, or the scenes stay exchanged.
    if (cpuCompose_) {
        // Kept in memory as the scene's are, each at the size its own box shows it.
        SwapOutgoingScene();
        for (LiveComposedWindow& w : sceneWindows)
            if (w.run.clip && w.run.clip->currentPicture(picture) && picture.present()) {
                TakeClipPicture(w, picture);
                w.picture.ownsClip = true;
            }
        SwapOutgoingScene();
    } else {
        for (LiveComposedWindow& w : outgoing.windows) {
            if (!w.run.clip || !w.run.clip->currentPicture(picture) || !picture.present())
                continue;
            UploadPicture(&w.picture.texture, picture);
            w.picture.width = picture.width;
            w.picture.height = picture.height;
            w.picture.storedRotation = picture.rotation;
            w.picture.sampleAspect = picture.sampleAspect;
            w.picture.ownsClip = true;
        }
    }
    // Until KeepOutgoingFrame has taken the frame over, its texture is shared with the current
    // scene and isn't refreshed here.
    if (outgoing.frameTaken && outgoing.frameClip && outgoing.frameClip->currentPicture(picture) &&
        picture.present()) {
        UploadPicture(&outgoing.frameTexture, picture);
        outgoing.frameWidth = picture.width;
        outgoing.frameHeight = picture.height;
    }
    const double level = OutgoingSceneLevel();
    std::lock_guard lock(audioDeviceLock);
    if (!desk_)
        return;
    // The two gains always share the window's volume: at level 0.25 a window of gain 0.8 plays at
    // 0.2 if outgoing and at 0.6 if current.
    for (const LiveComposedWindow& w : outgoing.windows)
        if (w.run.clip)
            desk_->setGain(outgoingDeskId(w.spec.id), outgoingVolume(w.spec.gain) * level);
    for (const LiveComposedWindow& w : sceneWindows)
        desk_->setGain(w.spec.id, outgoingVolume(w.spec.gain) * (1.0 - level));
}

// Hands the running clips to the caller together with their file lists. The moved pointers are
// null afterwards, so ReleaseOutgoingScene passes over them and doesn't release them.
std::vector<LiveEngineWin::PreparedClip> LiveEngineWin::TakeOutgoingClips()
{
    std::vector<PreparedClip> taken;
    if (!outgoing.active)
        return taken;
    for (LiveComposedWindow& w : outgoing.windows) {
        if (!w.run.clip)
            continue;
        {
            std::lock_guard lock(audioDeviceLock);
            if (desk_)
                desk_->detach(outgoingDeskId(w.spec.id));
        }
        taken.push_back({w.spec.clips, std::move(w.run.clip)});
    }
    return taken;
}

void LiveEngineWin::ReleaseOutgoingScene()
{
    if (!outgoing.active)
        return;
    // Clips are gathered here and released at the very end, when the audio lock is free and the
    // outgoing scene has been emptied.
    std::vector<std::shared_ptr<LiveClipSource>> leaving;
    for (LiveComposedWindow& w : outgoing.windows) {
        if (w.run.clip) {
            std::lock_guard lock(audioDeviceLock);
            if (desk_)
                desk_->detach(outgoingDeskId(w.spec.id));
            leaving.push_back(std::move(w.run.clip));
        }
        // A shared texture still belongs to another window, so just an unshared one may be let go.
        if (!w.run.pictureShared)
            RetireTexture(&w.picture.texture);
        if (!w.run.backgroundShared)
            outgoingDeleteTexture(w.picture.bgTexture);
        if (w.run.studio) {
            w.run.studio->releaseGl();
            w.run.studio.reset();
        }
        ReleaseStreamSources(w);
    }
    for (LiveTextItem& item : outgoing.texts) {
        for (LiveTextPicture& picture : item.pictures)
            outgoingDeleteTexture(picture.texture);
        outgoingDeleteTexture(item.stripTexture);
    }
    // A frame that was not taken over is still the current scene's and must be left alone.
    if (outgoing.frameTaken) {
        outgoingDeleteTexture(outgoing.frameTexture);
        if (outgoing.frameClip) {
            std::lock_guard lock(audioDeviceLock);
            if (desk_)
                desk_->detach(kKeptFrameClipDeskId);
        }
    }
    outgoingDeleteTexture(outgoing.backgroundTexture);
    outgoingBackgroundCpu_.reset();
    outgoingBackgroundCpuTexture_ = 0;
    {
        // The crossfade had turned the current windows down; this restores their full gain, even
        // if the fade is cut short.
        std::lock_guard lock(audioDeviceLock);
        if (desk_)
            for (const LiveComposedWindow& w : sceneWindows)
                desk_->setGain(w.spec.id, outgoingVolume(w.spec.gain));
    }
    outgoing = LiveOutgoingScene<LiveComposedWindow>{};
    ReleaseClipSources(std::move(leaving));
}

// Calling it twice restores everything, so calls have to come in pairs. The background isn't
// included; SwapOutgoingBackground exchanges it separately.
void LiveEngineWin::SwapOutgoingScene()
{
    using std::swap;
    swap(sceneMargins, outgoing.scene.margins);
    swap(sceneWindows, outgoing.windows);
    swap(textItems, outgoing.texts);
    swap(frameTexture, outgoing.frameTexture);
    swap(frameWidth, outgoing.frameWidth);
    swap(frameHeight, outgoing.frameHeight);
    swap(frameChroma_, outgoing.frameChroma);
    swap(frameClip_, outgoing.frameClip);
    drawingOutgoing_ = !drawingOutgoing_;
}

void LiveEngineWin::SwapOutgoingBackground()
{
    using std::swap;
    swap(backgroundTexture, outgoing.backgroundTexture);
    swap(backgroundCpu_, outgoingBackgroundCpu_);
    swap(backgroundCpuTexture_, outgoingBackgroundCpuTexture_);
}

// Makes the outgoing scene sole owner of a frame texture both scenes share. Zeroing the current
// name makes the next frame picture start a texture of its own. A second call does nothing, as
// frameTaken is set.
void LiveEngineWin::KeepOutgoingFrame()
{
    if (!outgoing.active || outgoing.frameTaken || !outgoing.frameTexture || outgoing.frameTexture != frameTexture)
        return;
    outgoing.frameTaken = true;
    frameTexture = 0;
    if (!outgoing.frameClip)
        return;
    std::lock_guard lock(audioDeviceLock);
    if (desk_)
        desk_->attachSource(kKeptFrameClipDeskId, "frame:outgoing", false, false);
}

void LiveEngineWin::ResetCover()
{
    outgoingDeleteTexture(coverTexture);
    for (uint32_t& texture : wipeTextures)
        outgoingDeleteTexture(texture);
    {
        std::lock_guard lock(coverLock);
        std::vector<uint8_t>().swap(coverPixels_);
        coverPictureWidth_ = coverPictureHeight_ = 0;
        coverPictureReady_ = false;
    }
    // From here on storeCoverPicture refuses a picture decoded for the earlier generation.
    coverGeneration.fetch_add(1);
    closeDeskClip(coverClip, kResetCoverClipDeskId);
    activeCoverType = 0;
    coverUploaded = false;
    coverPictureShown = false;
}

// Takes a picture just if its generation is still current and the buffer holds four bytes per
// pixel, so 1920 by 1080 needs at least 8294400. On false nothing is changed.
bool LiveEngineWin::storeCoverPicture(int32_t generation, std::vector<uint8_t> pixels, int32_t width, int32_t height)
{
    std::lock_guard lock(coverLock);
    if (generation != coverGeneration.load() || width <= 0 || height <= 0 ||
        pixels.size() < size_t(width) * size_t(height) * 4)
        return false;
    coverPixels_ = std::move(pixels);
    coverPictureWidth_ = width;
    coverPictureHeight_ = height;
    coverPictureReady_ = true;
    return true;
}

bool LiveEngineWin::coverPictureReady() const
{
    std::lock_guard lock(coverLock);
    return coverPictureReady_;
}

} // namespace tarnwicklive
