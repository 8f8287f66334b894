// Guest windows of the live engine: the picture of the guest a window names, taken from the
// call each frame. Compose thread.
#include "live/engine/live_engine_win.h"

#include "live/guests/live_guest_source_win.h"

namespace tarnwicklive {

void LiveEngineWin::PullGuestPictures()
{
    bool guestsMoved = false;
    for (LiveComposedWindow& window : sceneWindows) {
        if (window.spec.kind != kLiveSourceGuest)
            continue;
        LiveWindowRuntime& run = window.run;
        LiveWindowPicture& pic = window.picture;
        std::shared_ptr<LiveGuestSourceWin> guest = FindGuestShare(window.spec.path);
        if (guest != run.guest) {
            // Another guest (or none) under the key: the last one's picture must not stay.
            run.guest = guest;
            run.guestSequence = 0;
            pic.width = 0;
            guestsMoved = true;
        }
        if (!guest)
            continue;
        if (!guest->showsPicture()) {
            // The guest's link is over: their last picture must not stay on air.
            pic.width = 0;
            continue;
        }
        const uint8_t* rgba = nullptr;
        int32_t w = 0, h = 0;
        uint64_t sequence = run.guestSequence;
        if (preview) {
            if (!guest->takePicture(guestPixels_, w, h, sequence))
                continue;
            rgba = guestPixels_.data();
        } else if (!guest->swapPicture(rgba, w, h, &sequence) || sequence == run.guestSequence) {
            // A guest on show whose picture stands still repeats it on air.
            NoteSourcePicture(true, false);
            continue;
        }
        NoteSourcePicture(true, w > 0 && h > 0);
        if (w <= 0 || h <= 0)
            continue;
        // Kept on the CPU too when it composes (copied: the guest's buffer is reused).
        UploadWindowPixels(window, rgba, w, h);
        run.guestSequence = sequence;
    }
    // The desk hears the guests the windows show; the preview shows them without sound.
    if (guestsMoved && !preview)
        SyncAudioDesk();
}

} // namespace tarnwicklive
