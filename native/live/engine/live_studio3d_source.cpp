/*
 * Adapts the 3D studio to the engine's studio source interface by forwarding calls to the one
 * studio object it owns. Real translation happens around rendering: screenWindows lists which slot
 * wants which window, and render takes pictures under slot ids and recasts them as the studio's
 * own type. The only other state is drew_, which render overwrites, so lastRenderDrew describes
 * the latest render alone.
 */
#include "live/engine/live_studio3d_source.h"

#include "live/studio3d/live_studio3d_win.h"

namespace tarnwicklive {

LiveStudio3dSource::LiveStudio3dSource() : studio_(std::make_unique<LiveStudio3dWin>()) {}

// Defined here because destroying the unique_ptr needs the complete LiveStudio3dWin, which the
// header only forward-declares.
LiveStudio3dSource::~LiveStudio3dSource() = default;

void LiveStudio3dSource::setConfig(const std::string& studioJson)
{
    studio_->setConfig(studioJson);
}

std::vector<std::pair<std::string, int32_t>> LiveStudio3dSource::screenWindows() const
{
    std::vector<std::pair<std::string, int32_t>> out;
    // A negative win means the slot shows no window; window 0 counts. Two slots on the same window
    // give two entries.
    for (const StudioSlotSpec& slot : studio_->slots)
        if (slot.win >= 0)
            out.emplace_back(slot.id, slot.win);
    return out;
}

uint32_t LiveStudio3dSource::render(int32_t width, int32_t height, int64_t timeMs, const LiveStudioScreenMap& screens)
{
    // Built afresh on each call, so a slot missing from screens gets no entry left over from an
    // earlier frame.
    StudioSlotPictures pictures;
    for (const auto& [id, screen] : screens) {
        StudioSlotPicture& picture = pictures[id];
        picture.texture = screen.texture;
        picture.width = screen.width;
        picture.height = screen.height;
        picture.flip = screen.flipV;
        picture.mirror = screen.flipH;
        picture.chroma = screen.chroma;
    }
    // The returned texture does not tell whether anything was drawn, so the frame counter is
    // compared: 41 before and 42 after sets drew_, 41 both times clears it.
    const uint64_t before = studio_->framesDrawn;
    const uint32_t texture = studio_->render(width, height, double(timeMs), pictures);
    drew_ = studio_->framesDrawn != before;
    return texture;
}

void LiveStudio3dSource::allowCpuFinish(bool allowed)
{
    studio_->allowCpuFinish(allowed);
}

LiveStudioSource::RawPicture LiveStudio3dSource::rawPicture() const
{
    RawPicture raw;
    raw.raw = studio_->outputRaw();
    raw.exposure = studio_->outputExposure();
    raw.vignette = studio_->vignette;
    return raw;
}

std::string LiveStudio3dSource::restingKey(int64_t timeMs) const
{
    return studio_->restingKey(double(timeMs));
}

int32_t LiveStudio3dSource::outputWidth() const
{
    return studio_->outputWidth();
}

int32_t LiveStudio3dSource::outputHeight() const
{
    return studio_->outputHeight();
}

void LiveStudio3dSource::releaseGl()
{
    studio_->releaseGl();
}

void LiveStudio3dSource::setShot(const std::string& shot, int32_t ms)
{
    studio_->setShot(shot, ms);
}

void LiveStudio3dSource::startSequence(const std::string& sequence)
{
    studio_->startSequence(sequence);
}

void LiveStudio3dSource::setView(const std::string& pose)
{
    studio_->setView(pose);
}

void LiveStudio3dSource::playMotion(const std::string& motion, double fromSeconds, bool play)
{
    studio_->playMotion(motion, fromSeconds, play);
}

std::string LiveStudio3dSource::pick(double x, double y) const
{
    return studio_->pick(x, y);
}

std::string LiveStudio3dSource::statusJson() const
{
    return studio_->statusJson();
}

} // namespace tarnwicklive
