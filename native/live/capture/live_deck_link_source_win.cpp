#include "live/capture/live_deck_link_source_win.h"

namespace tarnwicklive {

void LiveDeckLinkSourceWin::configure(const LiveDeckLinkConfig& config)
{
    std::lock_guard lock(mutex_);
    config_ = config;
}

LiveDeckLinkConfig LiveDeckLinkSourceWin::settings() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

bool LiveDeckLinkSourceWin::takePicture(std::vector<uint8_t>&, int32_t&, int32_t&)
{
    return false;
}

bool LiveDeckLinkSourceWin::takePreview(uint64_t&, int32_t, int32_t, std::vector<uint8_t>&, int32_t&, int32_t&)
{
    return false;
}

void LiveDeckLinkSourceWin::status(DeckLinkPreviewStatus& out) const
{
    out = DeckLinkPreviewStatus{};
}

} // namespace tarnwicklive
