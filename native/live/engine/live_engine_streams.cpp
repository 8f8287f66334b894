// Network stream and screen capture windows of the live engine: their sources across scene
// switches and their pictures each frame (with the capture-card inputs'); whether a pool
// camera may show. Compose thread.
#include "live/engine/live_engine_win.h"

#include "live/capture/live_deck_link_source_win.h"

namespace tarnwicklive {

void LiveEngineWin::TakeOverStreamSources(LiveComposedWindow& next, LiveComposedWindow& old)
{
    next.run.network = std::move(old.run.network);
    next.run.screen = std::move(old.run.screen);
    // The guest in the carried picture: the same guest goes on without a blank frame.
    next.run.guest = std::move(old.run.guest);
    next.run.guestSequence = old.run.guestSequence;
}

void LiveEngineWin::OpenStreamSources(LiveComposedWindow& window)
{
    if (!factory_)
        return;
    const LiveWindowSpec& w = window.spec;
    if (w.kind == kLiveSourceNetwork && !window.run.network && !w.path.empty()) {
        window.run.network = factory_->makeNetworkSourceFor(w.path, !preview);
        if (window.run.network)
            window.run.network->start();
    }
    if (w.kind == kLiveSourceScreen && !window.run.screen)
        window.run.screen = factory_->makeScreenSource(w.screen);
}

void LiveEngineWin::ReleaseStreamSources(LiveComposedWindow& window)
{
    if (window.run.network) {
        window.run.network->stop();
        window.run.network.reset();
    }
    if (window.run.screen) {
        window.run.screen->releaseGl();
        window.run.screen->stopCapture();
        window.run.screen.reset();
    }
}

void LiveEngineWin::PullStreamPictures()
{
    for (LiveComposedWindow& window : sceneWindows) {
        LiveWindowPicture& pic = window.picture;
        if (window.run.network) {
            streamPicture_.resetLent();
            // A stream that is reconnecting shows its last picture on purpose.
            const bool brought = window.run.network->currentPicture(streamPicture_) && streamPicture_.present();
            NoteSourcePicture(window.run.network->stateName() == "live", brought);
            if (!brought)
                continue;
            UploadPicture(&pic.texture, streamPicture_);
            pic.width = streamPicture_.width;
            pic.height = streamPicture_.height;
            streamPicture_.resetLent();
        } else if (window.run.screen) {
            if (window.run.screen->isClosed()) {
                pic.width = 0;
                continue;
            }
            // The capture copies straight into the window's texture (made when 0).
            int32_t w = 0, h = 0;
            if (!window.run.screen->currentTexture(pic.texture, w, h) || w <= 0 || h <= 0)
                continue;
            pic.width = w;
            pic.height = h;
        } else if (window.spec.kind == kLiveSourceDeckLink) {
            // An input that is gone or lost its picture hides the window.
            if (!window.run.deckLink) {
                pic.width = 0;
                continue;
            }
            int32_t w = 0, h = 0;
            if (!window.run.deckLink->takePicture(window.run.deckLinkSequence, deckLinkPixels_, w, h))
                continue;
            if (w <= 0 || h <= 0) {
                pic.width = 0;
                continue;
            }
            pic.texture = UploadPixels(pic.texture, deckLinkPixels_.data(), w, h);
            pic.width = w;
            pic.height = h;
        }
    }
}

bool LiveEngineWin::cameraOpen(int32_t cameraId) const
{
    // The preview's pictures come from the program; the own camera is never the pool's.
    if (preview)
        return true;
    if (cameraId == cameraIndex.load())
        return ownCamera.running.load();
    return cameraPool_ && cameraPool_->isOpen(cameraId);
}

} // namespace tarnwicklive
