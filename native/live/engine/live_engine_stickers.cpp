// Stickers: the list set by the application, their pictures decoded on the "asset" queue
// and cached by path, their timelines and the animated draw they share with text items.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/item_timelines.h"
#include "live/engine/picture_loader.h"

namespace tarnwicklive {

void LiveEngineWin::SetStickers(const std::string& scene, const std::string& json)
{
    // Parsed on the calling thread, so the compose thread only has to move the finished list in.
    std::vector<LiveStickerSpec> list = parseStickerList(json);
    // The lambda is mutable because a const capture would turn the move below into a copy.
    PostToRenderThread([this, scene, list = std::move(list)]() mutable {
        // Only a new scene key restarts the timelines. Editing the list 5 s into the same scene
        // leaves them at 5 s.
        if (scene != stickerSceneKey) {
            stickerSceneKey = scene;
            stickerStartMs = nowNs() / 1000000;
        }
        stickers = std::move(list);
    });
}

void LiveEngineWin::takeArrivedStickers()
{
    std::vector<ArrivedSticker> arrived;
    {
        // Held just for the swap, so the asset queue does not wait while textures are uploaded.
        std::lock_guard lock(stickerLock);
        arrived.swap(arrivedStickers_);
    }
    for (ArrivedSticker& a : arrived) {
        StickerPicture& entry = stickerPictures[a.path];
        entry.texture = UploadPixels(entry.texture, a.pixels.data(), a.width, a.height);
        entry.width = a.width;
        entry.height = a.height;
        KeepCpuCopy(entry.cpu, a.pixels.data(), a.width, a.height);
    }
}

void LiveEngineWin::DrawStickers(int32_t W, int32_t H, int64_t nowMs)
{
    // Done before the loop, so a picture decoded since the last frame can be drawn in this one.
    takeArrivedStickers();
    // A frame time before the start counts as 0: start 1000 and now 900 give 0, not -100.
    const int64_t e = std::max<int64_t>(nowMs - stickerStartMs, 0);
    for (const LiveStickerSpec& s : stickers) {
        auto it = stickerPictures.find(s.path);
        if (it == stickerPictures.end() || !it->second.texture) {
            // The mark is kept per path, so two stickers with the same picture cause one load.
            bool& requested = stickerRequested[s.path];
            if (requested)
                continue;
            // A path that fails stays marked: it is not tried again until the compose thread
            // next stops.
            requested = true;
            // Path and loader are copied, since SetStickers may replace the list before this runs.
            assetQueue_.post([this, path = s.path, load = stickerLoader] {
                std::vector<uint8_t> pixels;
                int32_t w = 0, h = 0;
                bool ok = false;
                try {
                    ok = load ? load(path, pixels, w, h) : loadPictureRgba(path, pixels, w, h);
                } catch (const std::exception& ex) {
                    std::fprintf(stderr, "[live-win] sticker picture failed: %s\n", ex.what());
                }
                // Four bytes per pixel: 200 by 100 needs 80000. A shorter buffer would be read
                // past its end by the upload.
                if (!ok || w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h) * 4)
                    return;
                std::lock_guard lock(stickerLock);
                arrivedStickers_.push_back({path, std::move(pixels), w, h});
            });
            continue;
        }
        // Checked after the load request, so a sticker that is not visible yet already gets its
        // picture.
        const LiveItemFrame frame = stickerFrame(s, e);
        if (!frame.visible)
            continue;
        const LiveBox b = stickerBox(W, H, s, it->second.width, it->second.height);
        DrawAnimatedItem(it->second.texture, it->second.cpu.get(), b.x, b.y, b.width, b.height, frame.anim,
                         frame.progress);
    }
    // Allows eight pictures beyond the list's length: with 3 stickers, 11 entries stay, and a
    // twelfth drops every unused one.
    if (stickerPictures.size() <= stickers.size() + 8)
        return;
    for (auto it = stickerPictures.begin(); it != stickerPictures.end();) {
        const bool used =
            std::any_of(stickers.begin(), stickers.end(), [&](const LiveStickerSpec& s) { return s.path == it->first; });
        if (used) {
            ++it;
            continue;
        }
        if (it->second.texture)
            glDeleteTextures(1, &it->second.texture);
        // Without this, a path that comes back later would count as requested and never load
        // again. It must precede the erase, which destroys the key.
        stickerRequested.erase(it->first);
        it = stickerPictures.erase(it);
    }
}

void LiveEngineWin::DrawAnimatedItem(uint32_t texture, const LiveCpuPicture* picture, int32_t x, int32_t y, int32_t w,
                                     int32_t h, const std::string& anim, float progress)
{
    if (!renderer_ || !texture)
        return;
    // Turns the animation and its progress into a box, an alpha and an optional clip, or into
    // nothing to draw.
    const LiveAnimatedDraw d = animatedDraw(x, y, w, h, anim, progress);
    if (!d.draw)
        return;
    DrawLayerPicture(texture, picture, d.box.x, d.box.y, d.box.width, d.box.height, d.alpha,
                     d.clipped ? &d.scissor : nullptr);
}

} // namespace tarnwicklive
