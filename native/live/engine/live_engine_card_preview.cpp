// The capture-card input the desk looks at before it is put into a scene. It lives apart
// from the compose thread: the card's own thread captures, the platform thread takes the
// newest picture, fitted into a small box.
#include "live/engine/live_engine_win.h"

#include "live/capture/live_deck_link_devices.h"
#include "live/capture/live_deck_link_source_win.h"

namespace tarnwicklive {

void LiveEngineWin::DeckLinkPreview(const LiveDeckLinkConfig& config)
{
    std::shared_ptr<LiveDeckLinkSourceWin> old;
    {
        std::lock_guard lock(deckLinkPreviewLock);
        if (deckLinkPreviewSource && deckLinkPreviewSource->settings().deviceKey == config.deviceKey) {
            deckLinkPreviewSource->configure(config);
            return;
        }
        old = std::move(deckLinkPreviewSource);
        deckLinkPreviewSource = makeLiveDeckLinkSource(config);
        deckLinkPreviewSeq = 0;
    }
    // The old input may be the process-wide one of a scene window: only our hold goes.
    old.reset();
}

void LiveEngineWin::DeckLinkPreviewStop()
{
    std::shared_ptr<LiveDeckLinkSourceWin> old;
    {
        std::lock_guard lock(deckLinkPreviewLock);
        old = std::move(deckLinkPreviewSource);
        deckLinkPreviewSeq = 0;
    }
}

bool LiveEngineWin::DeckLinkPreviewFrame(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    std::lock_guard lock(deckLinkPreviewLock);
    if (!deckLinkPreviewSource)
        return false;
    int32_t w = 0, h = 0;
    if (!deckLinkPreviewSource->takePreview(deckLinkPreviewSeq, 640, 360, pixels, w, h) || w < 1 || h < 1)
        return false;
    width = w;
    height = h;
    return true;
}

tarnwicklive::DeckLinkPreviewStatus LiveEngineWin::DeckLinkPreviewState() const
{
    tarnwicklive::DeckLinkPreviewStatus status;
    std::lock_guard lock(deckLinkPreviewLock);
    if (deckLinkPreviewSource)
        deckLinkPreviewSource->status(status);
    return status;
}

} // namespace tarnwicklive
