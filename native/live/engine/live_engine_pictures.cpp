// Picture loads of the live engine: the frame overlay and the advertisement pictures.
// Decoding runs on the "asset" queue; uploads on the compose thread.
#include "live/engine/live_engine_win.h"
#include "live/engine/window_layout.h"

#include <cstdio>
#include <exception>

#include "core/gl/gl_functions.h"
#include "live/engine/picture_loader.h"
#include "live/engine/live_source_factory.h"

namespace tarnwicklive {

namespace {

// Loads still pictures away from the compose thread and puts them, with clip and page pictures,
// into the windows, texts, frame and advertisements. PostPixelsJob decodes on `assetQueue_` into a
// shared record; CollectLoadedPictures polls those records and takes finished pixels, and
// PullWindowPictures turns them into window textures. The frame goes from SetFrame through
// ApplyPendingFrame to the same collection step, where a file that doesn't decode is played as a
// clip. Advertisement pictures have a path of their own, with their state kept in `adPictures_`
// under `adPictureLock`.
constexpr int32_t kFrameClipDeskId = -1000;

} // namespace

// Decodes at full size. The path is captured by value because the job runs after this call has
// returned.
std::shared_ptr<LiveAsyncPixels> LiveEngineWin::PostPictureLoad(const std::string& path)
{
    return PostPixelsJob("image decode", [path](std::vector<uint8_t>& pixels, int32_t& w, int32_t& h) {
        return loadPictureRgba(path, pixels, w, h);
    });
}

// Size and reduction are fixed when the decoder is made, so the job doesn't read the engine's
// canvas from the queue's thread.
LiveEngineWin::PictureDecoder LiveEngineWin::CanvasPictureDecoder() const
{
    // Only an engine drawing below its design size: the program keeps its pictures whole.
    const bool reduce = !designScale().identity() && previewRunning.load();
    const int32_t w = canvas.width, h = canvas.height;
    return [reduce, w, h](const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
        if (!loadPictureRgba(path, pixels, width, height))
            return false;
        if (reduce)
            reducePictureRgba(pixels, width, height, w, h);
        return true;
    };
}

// The job and the caller share the record, so a caller may drop it and the job still has somewhere
// to write. `what` is kept as a bare pointer until the job runs and has to outlive it, as a string
// literal does.
std::shared_ptr<LiveAsyncPixels> LiveEngineWin::PostPixelsJob(
    const char* what, std::function<bool(std::vector<uint8_t>&, int32_t&, int32_t&)> produce)
{
    auto record = LiveAsyncPixels::create();
    assetQueue_.post([record, what, produce = std::move(produce)] {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        bool ok = false;
        try {
            ok = produce(pixels, w, h);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[live-win] %s failed: %s\n", what, e.what());
        }
        // Decoding is finished by now, so a caller polling the record waits only for the handover.
        std::lock_guard lock(record->mutex);
        if (ok && w > 0 && h > 0) {
            record->pixels = std::move(pixels);
            record->width = w;
            record->height = h;
        }
        // Set after a failure as well; otherwise the caller would poll for ever. A failed load
        // shows as a size of zero with no pixels.
        record->ready = true;
    });
    return record;
}

// Only leaves a request behind. A second call before ApplyPendingFrame runs replaces the first, so
// just the latest frame is loaded.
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
        // The outgoing scene of a live fade may still play it under its own desk id.
        if (!(outgoing.active && outgoing.frameClip == frameClip_))
            frameClip_->stop();
        // Only this reference is dropped; an outgoing scene that still uses the clip holds its
        // own.
        frameClip_.reset();
    }
    std::lock_guard lock(audioDeviceLock);
    // Detaches even when no clip is held, so the id is free before another clip is attached under
    // it.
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
        // Copied out under the lock, so decoding and texture work don't hold up SetFrame.
        path = frameRequestPath_;
        chroma = frameRequestChroma_;
        frameRequestFresh_ = false;
    }
    // The same path only updates the chroma key; the picture isn't decoded again.
    if (path == framePath_) {
        frameChroma_ = chroma;
        return;
    }
    framePath_ = path;
    frameChroma_ = chroma;
    framePaused = false;
    // Drops the record of an earlier load. If B follows A quickly, A's job still finishes, but
    // into a record nobody polls, so it can't replace B.
    pendingFrame_.reset();
    if (!path.empty()) {
        pendingFrame_ = PostPixelsJob("image decode", [path, decode = CanvasPictureDecoder()](
                                                           std::vector<uint8_t>& pixels, int32_t& w, int32_t& h) {
            return decode(path, pixels, w, h);
        });
        // The old frame stays on screen until CollectLoadedPictures has the new one.
        return;
    }
    // Kept for the outgoing scene before the clip and texture are let go; the order matters
    // because both are gone afterwards.
    KeepOutgoingFrame();
    releaseFrameClip();
    if (frameTexture)
        glDeleteTextures(1, &frameTexture);
    frameTexture = 0;
    frameWidth = frameHeight = 0;
    // Having no frame counts as ready, since there is nothing to wait for.
    frameReady_ = true;
}

namespace {

// Takes a finished load's pixels under its mutex; false while it runs.
bool pictureTakeLoaded(LiveAsyncPixels& load, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    std::lock_guard lock(load.mutex);
    if (!load.ready)
        return false;
    pixels.swap(load.pixels);
    width = load.width;
    height = load.height;
    // Four bytes a pixel: 100 by 50 needs 20000 bytes. Anything shorter is emptied, and callers
    // take empty pixels as a failed load. Widening to size_t first keeps the product from
    // overflowing int32_t.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height) * 4)
        pixels.clear();
    return true;
}

} // namespace

// Takes whatever has finished and leaves running loads for a later call, so it doesn't wait for a
// decode.
void LiveEngineWin::CollectLoadedPictures()
{
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    for (LiveComposedWindow& window : sceneWindows) {
        LiveWindowRuntime& run = window.run;
        if (run.pendingPicture && pictureTakeLoaded(*run.pendingPicture, pixels, w, h)) {
            run.pendingPicture.reset();
            // A window whose load failed keeps its previous picture.
            if (!pixels.empty()) {
                run.pixels = std::move(pixels);
                window.picture.width = w;
                window.picture.height = h;
                // The upload is left to PullWindowPictures, which looks for this flag.
                run.newPicture = true;
            }
            // The vector was moved from, so it's given a known empty state before its next use.
            pixels = {};
        }
        if (run.pendingBackground && pictureTakeLoaded(*run.pendingBackground, pixels, w, h)) {
            run.pendingBackground.reset();
            if (!pixels.empty()) {
                window.picture.bgTexture = UploadPixels(window.picture.bgTexture, pixels.data(), w, h);
                window.picture.bgWidth = w;
                window.picture.bgHeight = h;
            }
            pixels.clear();
        }
    }
    for (LiveTextItem& item : textItems)
        for (LiveTextPicture& picture : item.pictures) {
            if (!picture.pending || !pictureTakeLoaded(*picture.pending, pixels, w, h))
                continue;
            picture.pending.reset();
            // Unlike a window, a text picture that fails to load loses its old texture and CPU
            // copy.
            if (pixels.empty()) {
                if (picture.texture)
                    glDeleteTextures(1, &picture.texture);
                picture.texture = 0;
                picture.width = picture.height = 0;
                picture.cpu.reset();
                continue;
            }
            picture.texture = UploadPixels(picture.texture, pixels.data(), w, h);
            picture.width = w;
            picture.height = h;
            KeepCpuCopy(picture.cpu, pixels.data(), w, h);
            pixels.clear();
        }

    if (!pendingFrame_ || !pictureTakeLoaded(*pendingFrame_, pixels, w, h))
        return;
    pendingFrame_.reset();
    // Runs before either branch below replaces the frame, so an outgoing scene can keep the old
    // one.
    KeepOutgoingFrame();
    if (pixels.empty()) {
        if (framePath_.empty())
            return;
        // Not a picture: the file plays as a looping clip, silent on the stream and monitor.
        releaseFrameClip();
        frameClip_ = factory_->makeClipSourceFor(this, !preview);
        if (frameClip_) {
            frameClip_->open({framePath_}, true);
            // ApplyPendingFrame cleared this flag when it posted the load, so a pause found here
            // was asked for in the meantime and has to reach the new clip.
            if (framePaused)
                frameClip_->setPaused(true);
        }
        {
            std::lock_guard lock(audioDeviceLock);
            if (desk_)
                desk_->attachSource(kFrameClipDeskId, "frame:" + framePath_, false, false);
        }
        // The clip has only just been opened, so the frame isn't ready yet.
        frameReady_ = false;
        return;
    }
    // A still picture replaces a clip, so the clip and its desk entry go first.
    releaseFrameClip();
    UploadFramePicture(pixels.data(), w, h);
    frameReady_ = true;
}

void LiveEngineWin::NoteWindowOpacity(LiveComposedWindow& window, const uint8_t* rgba)
{
    LiveWindowPicture& pic = window.picture;
    if (!rgba) { // converted YUV
        pic.opaque = true;
        return;
    }
    // Reading a picture costs about what a blend of its size costs: it is read for a fill
    // or a reflection mask it spares, or for a box large enough to gain from a copy.
    const LiveWindowSpec& w = window.spec;
    // The box is measured in canvas pixels, because the gain depends on the area drawn and not on
    // the picture's own size.
    const LiveBox box = layoutWindowBox(w.x, w.y, w.w, w.h, sceneMargins, canvas.width, canvas.height);
    const size_t pixels = size_t(std::max(pic.width, 0)) * size_t(std::max(pic.height, 0));
    // Without a blurred fill, the box must cover at least a quarter of the picture's pixels. For
    // 1920 by 1080 (2073600), a 960 by 540 box gives 518400 * 4 = 2073600 and is worth reading;
    // 900 by 540 gives 1944000 and isn't. A chroma key rules it out, since keying makes parts
    // transparent.
    const bool worth = !w.chroma.enabled && (w.fitBlur || size_t(std::max(box.width, 0)) *
                                                                   size_t(std::max(box.height, 0)) * 4 >= pixels);
    // A picture kept on the CPU was measured as it was taken.
    const bool kept = pic.cpu && pic.cpu->width == pic.width && pic.cpu->height == pic.height;
    // False also stands for a picture that wasn't examined, so it doesn't prove that there is
    // transparency.
    pic.opaque = worth && (kept ? pic.cpu->opaque : livePixelsOpaque(rgba, pixels));
}

// Gives each window its picture from one source, with a clip before a page and a page before a
// decoded still. A window whose source brings nothing new keeps what it had.
void LiveEngineWin::PullWindowPictures()
{
    LiveSourcePicture picture;
    for (LiveComposedWindow& window : sceneWindows) {
        LiveWindowRuntime& run = window.run;
        // One picture object serves all windows, so what the previous window's source lent is let
        // go first.
        picture.resetLent();
        if (run.clip) {
            window.picture.ownsClip = true;
            // A clip that should be playing and brings no picture repeats its last one, for
            // as long as it stays frozen; a paused or ended clip, or a still, does not count.
            const bool due = run.clip->picturesDue();
            // `due` is asked before the picture is fetched, so it describes the clip as this slot
            // found it.
            const bool brought = run.clip->currentPicture(picture) && picture.present();
            NoteSourcePicture(due, brought);
            if (!brought)
                continue;
            TakeClipPicture(window, picture);
        } else if (run.page) {
            window.picture.ownsPage = true;
            // The page host draws a page at its rate whether or not it changed: once it has
            // painted, a slot without a picture is a page that froze.
            const bool brought = run.page->currentPicture(picture) && picture.present();
            NoteSourcePicture(run.page->pagePainted(), brought);
            if (!brought)
                continue;
            // The CPU composer takes a page's pictures as a clip's.
            if (composesOnCpu()) {
                TakeClipPicture(window, picture);
                continue;
            }
            UploadPicture(&window.picture.texture, picture);
            window.picture.width = picture.width;
            window.picture.height = picture.height;
            NoteWindowOpacity(window, picture.yuv ? nullptr : picture.rgbaData());
        } else if (run.newPicture && window.spec.kind == kLiveSourcePicture) {
            run.newPicture = false;
            // Guards the upload against too few bytes for the stated size: 640 by 480 needs 307200
            // pixels, which is 1228800 bytes.
            if (run.pixels.size() / 4 >= size_t(window.picture.width) * size_t(window.picture.height)) {
                // The decoded pixels are not needed again: an opaque picture is drawn from them.
                auto decoded = std::make_shared<std::vector<uint8_t>>(std::move(run.pixels));
                // `decoded` is passed along with the raw pointer so the pixels can stay alive for
                // as long as they are drawn from.
                UploadWindowPixels(window, decoded->data(), window.picture.width, window.picture.height, decoded);
                NoteWindowOpacity(window, decoded->data());
            }
            // Swapping with an empty vector gives the memory back, which clear() wouldn't do.
            std::vector<uint8_t>().swap(run.pixels);
        }
    }
    PullGuestPictures();
}

// Moves each advertisement picture one step further per call: post the load, upload the pixels
// once they arrive, then leave the texture alone. Entries whose path is no longer in the settings
// go first, with their textures. It makes GL calls, so it needs the GL context.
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
        // Creates the entry on first use. Items with the same path share one entry and so one load
        // and one texture.
        AdPicture& entry = adPictures_[item.path];
        if (entry.texture)
            continue;
        if (!entry.pixels.empty()) {
            entry.texture = UploadPixels(0, entry.pixels.data(), entry.width, entry.height);
            std::vector<uint8_t>().swap(entry.pixels);
            // `loading` stays true from the post until this upload, so the wait between decode and
            // upload doesn't start a second load.
            entry.loading = false;
        } else if (!entry.loading && !entry.failed) {
            entry.loading = true;
            const int32_t generation = adGeneration_.load();
            // The job uses the engine itself, unlike those of PostPixelsJob, so the engine has to
            // outlive it. The decode runs before the lock is taken, so this method isn't blocked
            // by it.
            assetQueue_.post([this, path = item.path, generation] {
                std::vector<uint8_t> pixels;
                int32_t w = 0, h = 0;
                const bool ok = loadPictureRgba(path, pixels, w, h) && w > 0 && h > 0;
                std::lock_guard guard(adPictureLock);
                // A result whose generation has changed since the post is thrown away.
                if (generation != adGeneration_.load())
                    return;
                // Looked up again by path, because the entry may have been erased while the job
                // ran and a kept reference would dangle.
                auto found = adPictures_.find(path);
                if (found == adPictures_.end() || !found->second.loading || found->second.texture)
                    return;
                if (ok) {
                    found->second.pixels = std::move(pixels);
                    found->second.width = w;
                    found->second.height = h;
                } else {
                    found->second.loading = false;
                    // A failed path isn't tried again while its entry exists; removing the item
                    // and adding it back makes a fresh entry.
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
    // Nanoseconds to seconds: 2500000000 gives 2.5. It's filled in even when not live, so
    // `clock.live` tells whether it means anything.
    clock.secondsSinceLiveStart = static_cast<double>(nowNs() - liveStartNs.load()) / 1e9;
    return pickAdBand(adSettings, canvasWidth, clock, [this](const std::string& path) {
        // Locked for each lookup and not around the whole pick. A path without an entry gives an
        // empty picture.
        std::lock_guard lock(adPictureLock);
        auto it = adPictures_.find(path);
        if (it == adPictures_.end())
            return LiveAdPicture{};
        return LiveAdPicture{it->second.texture, it->second.width, it->second.height};
    });
}

// Returns false for an unknown path and leaves both outputs untouched. True with texture 0 and
// `failed` false means the picture is still on its way.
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
