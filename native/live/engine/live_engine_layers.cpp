// The engine's own graphic layers: background colour and picture, overlay, logo, frame
// layer, the two scroll bars, the date and time stamp, the advertisement preview and fade
// to black. Setters run on the caller's thread; uploads and drawing on the compose thread.
#include "live/engine/live_engine_win.h"
#include "live/engine/live_gl_procs.h"
#include "live/engine/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/layer_timelines.h"
#include "live/engine/picture_loader.h"
#include "live/text/scroll_text_renderer.h"
#include "live/text/stamp_text.h"

namespace tarnwicklive {

namespace {

// Setters leave decoded pixels, sizes and fresh flags under layerPictureLock, the stamp's style
// under stampLock and plain numbers in atomics, or post the change to the render thread.
// UploadLayerPictures then turns fresh pixels into textures, PullFrameClip does the same for a
// frame clip, and the Draw methods place whatever has a texture and a size. The upload has to come
// before the draws for a change to show in the same frame. A logo clip is also attached to the
// audio desk, which is touched under audioDeviceLock.
constexpr int32_t kLogoClipDeskId = -1001;

bool layerDecode(const std::string& path, std::vector<uint8_t>& pixels, int32_t& w, int32_t& h)
{
    return loadPictureRgba(path, pixels, w, h);
}

// Needs the GL context current. Zeroing the name makes a second call harmless and tells the draw
// methods that there is nothing to show.
void layerDeleteTexture(uint32_t& texture)
{
    if (texture)
        glDeleteTextures(1, &texture);
    texture = 0;
}

bool layerBarIndex(int32_t idx)
{
    // The cast folds both bounds into one test: -1 becomes 4294967295 and fails, as does 2, so
    // just 0 and 1 pass.
    return static_cast<uint32_t>(idx) < 2u;
}

} // namespace

int64_t LiveEngineWin::wallNowMs() const
{
    // A clock set from outside takes the place of the system clock.
    if (wallClockMs)
        return wallClockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The colour takes effect at once, whichever way the picture goes. An empty path means no picture:
// the waiting pixels are dropped here, while the texture has to wait for the compose thread.
void LiveEngineWin::SetBackground(uint32_t argb, const std::string& path)
{
    backgroundColor.store(argb);
    if (!path.empty()) {
        loadLayerPicture(LayerPicture::Background, path, CanvasPictureDecoder());
        return;
    }
    const int32_t generation = requestLayerPicture(LayerPicture::Background);
    std::lock_guard lock(layerPictureLock);
    // Swapping with an empty vector gives the memory back; clear() would keep the whole picture's
    // capacity.
    std::vector<uint8_t>().swap(background_.pixels);
    background_.width = background_.height = 0;
    background_.fresh = false;
    // Asks UploadLayerPictures to let go of the texture, which may not be deleted on this thread
    // and may still be needed by an outgoing scene.
    backgroundRemoval_ = true;
    appliedBackgroundGeneration.store(generation);
}

void LiveEngineWin::SetOverlay(const std::string& path)
{
    loadLayerPicture(LayerPicture::Overlay, path, layerDecode);
}

void LiveEngineWin::UpdateOverlay(double cx, double cy, double scale)
{
    overlayX.store(cx);
    overlayY.store(cy);
    overlayScale.store(scale);
}

// Each load first closes the clip before it and clears the key, so a key is in force just for a
// clip that opened. A clip that can't be made or opened falls through to the picture decoder with
// the same path.
void LiveEngineWin::LoadLogo(const std::string& path, bool isClip, const LiveChromaKey& chroma)
{
    closeDeskClip(logoClip_, kLogoClipDeskId);
    logoChroma_ = LiveChromaKey{};
    if (path.empty()) {
        requestLayerPicture(LayerPicture::Logo);
        std::lock_guard lock(layerPictureLock);
        std::vector<uint8_t>().swap(logo_.pixels);
        logo_.width = logo_.height = 0;
        logo_.fresh = false;
        return;
    }
    if (isClip && factory_) {
        auto clip = factory_->makeClipSourceFor(this, !preview);
        if (clip && clip->open({path}, true)) {
            logoChroma_ = chroma;
            // A clip loaded while the logo is switched off starts paused; SetLogoActive lets it
            // run later.
            clip->setPaused(!logoActive.load());
            logoClip_ = std::move(clip);
            {
                std::lock_guard lock(audioDeviceLock);
                if (desk_)
                    desk_->attachSource(kLogoClipDeskId, "logo:clip", false, false);
            }
            // Drops a still picture waiting for upload, which would otherwise show until the clip
            // has its first picture.
            requestLayerPicture(LayerPicture::Logo);
            std::lock_guard lock(layerPictureLock);
            std::vector<uint8_t>().swap(logo_.pixels);
            logo_.width = logo_.height = 0;
            logo_.fresh = false;
            return;
        }
    }
    loadLayerPicture(LayerPicture::Logo, path, layerDecode);
}

void LiveEngineWin::UpdateLogo(double cx, double cy, double scale)
{
    logoX.store(cx);
    logoY.store(cy);
    logoScale.store(scale);
}

void LiveEngineWin::SetLogoActive(bool active)
{
    logoActive.store(active);
    if (logoClip_)
        logoClip_->setPaused(!active);
}

void LiveEngineWin::SetFrameRect(double x, double y, double w, double h)
{
    const std::array<float, 4> r = frameRectFractions(x, y, w, h);
    frameRectX.store(r[0]);
    frameRectY.store(r[1]);
    frameRectW.store(r[2]);
    frameRectH.store(r[3]);
}

void LiveEngineWin::SetFrameGap(double left, double top, double right, double bottom)
{
    // Both copies of the margins are written in one posted step, so the scene being drawn and the
    // margins kept beside it stay equal.
    PostToRenderThread([this, left, top, right, bottom] {
        sceneMargins.left = left;
        sceneMargins.top = top;
        sceneMargins.right = right;
        sceneMargins.bottom = bottom;
        currentScene.margins = sceneMargins;
    });
}

void LiveEngineWin::SetFramePaused(bool paused)
{
    PostToRenderThread([this, paused] {
        framePaused = paused;
        if (frameClip_)
            frameClip_->setPaused(paused);
    });
}

void LiveEngineWin::SeekFrame(double fraction)
{
    // NaN is caught first because clamp would hand it through. Otherwise -0.5 becomes 0 and 1.7
    // becomes 1.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    PostToRenderThread([this, f] {
        if (frameClip_)
            frameClip_->seek(f);
    });
}

std::string LiveEngineWin::FrameStatus() const
{
    // Reads the values PullFrameClip stored last, so the caller's thread needn't touch the clip
    // itself.
    return frameStatusText(frameClipPositionMs.load(), frameClipDurationMs.load(), frameClipPaused.load());
}

// The numbers come back as StoreScrollGeometry left them, in canvas pixels and not in the output
// pixels the setters were given. An index other than 0 or 1 gives the default settings.
LiveEngineWin::ScrollSettings LiveEngineWin::scrollSettings(int32_t idx) const
{
    ScrollSettings s;
    if (!layerBarIndex(idx))
        return s;
    const ScrollBar& bar = scrolls_[size_t(idx)];
    s.barHeight = bar.barHeight.load();
    s.fromBottom = bar.fromBottom.load();
    s.speed = bar.speed.load();
    s.leftToRight = bar.leftToRight.load();
    s.gapLeft = bar.gapLeft.load();
    s.gapRight = bar.gapRight.load();
    return s;
}

// Geometry and direction are stored before the text is looked at, so they apply even when the text
// is empty or can't be rendered. In the latter case the earlier text keeps running with the new
// geometry.
void LiveEngineWin::SetScroll(const std::string& text, const LiveScrollStyle& style, uint32_t bandArgb,
                              int32_t barHeight, int32_t fromBottom, double speed, bool leftToRight, int32_t gapLeft,
                              int32_t gapRight, int32_t idx)
{
    if (!layerBarIndex(idx))
        return;
    ScrollBar& bar = scrolls_[size_t(idx)];
    StoreScrollGeometry(bar, barHeight, fromBottom, speed, gapLeft, gapRight);
    bar.leftToRight.store(leftToRight);
    if (text.empty()) {
        std::lock_guard lock(layerPictureLock);
        std::vector<uint8_t>().swap(bar.stripPixels);
        bar.stripWidth = bar.stripHeight = 0;
        bar.stripFresh = false;
        // Colour 0 is fully transparent. It still goes up as a fresh band, so the old colour
        // doesn't stay in the band's texture.
        bar.bandColor = 0;
        bar.bandColorFresh = true;
        bar.text.clear();
        return;
    }
    // Rendered into local storage before the lock is taken, so the compose thread doesn't wait for
    // the text to be drawn.
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    if (!renderScrollText(text, style, pixels, w, h, designScale()) || w <= 0 || h <= 0)
        return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(layerPictureLock);
        // Has to be read before the new strip is stored. Just a bar that had nothing to show
        // starts its run anew; a text replaced while running keeps its offset and doesn't jump.
        wasEmpty = bar.text.empty() || bar.stripWidth <= 0;
        bar.stripPixels = std::move(pixels);
        bar.stripWidth = w;
        bar.stripHeight = h;
        bar.stripFresh = true;
        bar.bandColor = bandArgb;
        bar.bandColorFresh = true;
        bar.text = text;
    }
    if (wasEmpty)
        bar.resetOffset.store(true);
}

void LiveEngineWin::UpdateScroll(int32_t barHeight, int32_t fromBottom, double speed, int32_t gapLeft,
                                 int32_t gapRight, int32_t idx)
{
    if (!layerBarIndex(idx))
        return;
    StoreScrollGeometry(scrolls_[size_t(idx)], barHeight, fromBottom, speed, gapLeft, gapRight);
}

void LiveEngineWin::StoreScrollGeometry(ScrollBar& bar, int32_t barHeight, int32_t fromBottom, double speed,
                                        int32_t gapLeft, int32_t gapRight)
{
    // Given in output pixels (and output pixels a second): the canvas's share of them.
    const LiveDesignScale k = designScale();
    bar.barHeight.store(k.sideDown(barHeight));
    bar.fromBottom.store(k.down(fromBottom));
    // Speed is a horizontal distance per second and so takes the horizontal share: 200 output
    // pixels a second at a share of 0.5 become 100 on the canvas.
    bar.speed.store(speed * k.x);
    // A negative gap counts as none.
    bar.gapLeft.store(k.across(std::max(gapLeft, 0)));
    bar.gapRight.store(k.across(std::max(gapRight, 0)));
}

void LiveEngineWin::SetScrollVisible(bool visible, int32_t idx)
{
    if (layerBarIndex(idx))
        scrolls_[size_t(idx)].shown.store(visible);
}

void LiveEngineWin::SetScrollOffset(double offset, int32_t idx)
{
    if (!layerBarIndex(idx) || !std::isfinite(offset))
        return;
    // The offset is advanced by DrawScrollBars without a lock, so it is changed on the render
    // thread too.
    PostToRenderThread([this, offset, idx] {
        ScrollBar& bar = scrolls_[size_t(idx)];
        // A reset still pending would put the offset back to 0 at the next draw.
        bar.resetOffset.store(false);
        bar.offset = offset;
    });
}

// Stores a scaled copy of the style and marks it changed, so that DrawStamp renders again even if
// the text reads the same.
void LiveEngineWin::SetStamp(const LiveStampStyle& style, bool given)
{
    std::lock_guard lock(stampLock);
    stampStyle_ = style;
    // The stamp's picture is its font size times fixed shares: a smaller canvas takes a
    // smaller font.
    stampStyle_.fontSize = static_cast<float>(style.fontSize * designScale().y);
    // Pairs the given base time with the wall clock at its arrival. A base of 0 or less leaves the
    // arrival time as the style brought it.
    if (stampStyle_.baseTimeMs > 0)
        stampStyle_.baseReceivedMs = wallNowMs();
    stampEnabled_ = given;
    stampChanged_ = true;
}

void LiveEngineWin::PreviewAd(int32_t index, int32_t durationMs)
{
    adPreviewIndex.store(index);
    // nowNs is cut to whole milliseconds first, to match durationMs: 5000000000 ns become 5000.
    adPreviewEndMs.store(adPreviewUntilMs(nowNs() / 1000000, durationMs));
}

// Pixels stay in memory after the upload on purpose: for the overlay and the bars an empty vector
// means removed, so freeing it here would make the layer vanish on the next pass. The fresh flag
// alone keeps the same picture from going up every frame.
void LiveEngineWin::UploadLayerPictures()
{
    LiveSourcePicture clipPicture;
    // The clip is asked before the lock is taken, so setters don't wait for it.
    const bool clipHasPicture = logoClip_ && logoClip_->currentPicture(clipPicture) && clipPicture.present();
    std::lock_guard lock(layerPictureLock);
    if (logo_.fresh && !logo_.pixels.empty()) {
        logoTexture = UploadPixels(logoTexture, logo_.pixels.data(), logo_.width, logo_.height);
        logoWidth = logo_.width;
        logoHeight = logo_.height;
        KeepCpuCopy(logoCpu_, logo_.pixels.data(), logo_.width, logo_.height);
    }
    logo_.fresh = false;
    // Comes after the still picture, so the clip wins when both are there in one pass.
    if (clipHasPicture) {
        UploadPicture(&logoTexture, clipPicture);
        logoWidth = clipPicture.width;
        logoHeight = clipPicture.height;
        logoCpu_.reset(); // a clip's pictures stay on the GPU path
    }
    // There are three cases: fresh pixels are uploaded, pixels seen before change nothing, and no
    // pixels set the size to 0, which DrawOverlay takes as nothing to draw.
    if (overlay_.fresh && !overlay_.pixels.empty()) {
        overlayTexture = UploadPixels(overlayTexture, overlay_.pixels.data(), overlay_.width, overlay_.height);
        overlayWidth = overlay_.width;
        overlayHeight = overlay_.height;
        KeepCpuCopy(overlayCpu_, overlay_.pixels.data(), overlay_.width, overlay_.height);
    } else if (overlay_.pixels.empty()) {
        // An emptied overlay is not drawn; its texture stays for the next picture.
        overlayWidth = overlayHeight = 0;
        overlayCpu_.reset();
    }
    overlay_.fresh = false;
    for (ScrollBar& bar : scrolls_) {
        // Works as for the overlay: an emptied strip sets the text width to 0, and DrawScrollBars
        // then skips the whole bar, band included.
        if (bar.stripFresh && !bar.stripPixels.empty()) {
            bar.textTexture = UploadPixels(bar.textTexture, bar.stripPixels.data(), bar.stripWidth, bar.stripHeight);
            bar.textWidth = bar.stripWidth;
            bar.textHeight = bar.stripHeight;
            KeepCpuCopy(bar.textCpu, bar.stripPixels.data(), bar.stripWidth, bar.stripHeight);
        } else if (bar.stripPixels.empty()) {
            bar.textWidth = bar.textHeight = 0;
            bar.textCpu.reset();
        }
        bar.stripFresh = false;
        if (bar.bandColorFresh) {
            const uint32_t c = bar.bandColor;
            // Turns packed ARGB into bytes in RGBA order: 0x80FF4010 becomes FF, 40, 10, 80. A
            // single texel is enough, as the draw stretches it over the band.
            const uint8_t px[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
            bar.bandTexture = UploadPixels(bar.bandTexture, px, 1, 1);
            KeepCpuCopy(bar.bandCpu, px, 1, 1);
            bar.bandColorFresh = false;
        }
    }
    // A background the outgoing scene of a live fade still shows becomes that scene's.
    auto handOver = [this] {
        if (!backgroundTexture)
            return;
        // An outgoing scene without a background takes this texture over. If it already holds this
        // very texture, the name is merely forgotten here; otherwise nobody else uses it and it is
        // deleted.
        if (outgoing.active && !outgoing.backgroundTexture) {
            outgoing.backgroundTexture = backgroundTexture;
            // The CPU copy goes along just when it belongs to this texture; a stale one would show
            // another picture when composing on the CPU.
            const bool kept = CpuBackgroundCurrent();
            outgoingBackgroundCpu_ = kept ? backgroundCpu_ : nullptr;
            outgoingBackgroundCpuTexture_ = kept ? backgroundTexture : 0;
        } else if (!(outgoing.active && outgoing.backgroundTexture == backgroundTexture))
            layerDeleteTexture(backgroundTexture);
        backgroundTexture = 0;
    };
    // Handled before the fresh picture, so one set after a removal within the same pass still
    // appears.
    if (backgroundRemoval_) {
        backgroundRemoval_ = false;
        handOver();
    }
    if (background_.fresh && !background_.pixels.empty()) {
        // During a fade the upload must start from texture 0, or it would write over the picture
        // the outgoing scene shows. Outside a fade the texture is used again.
        if (outgoing.active)
            handOver();
        backgroundTexture =
            UploadPixels(backgroundTexture, background_.pixels.data(), background_.width, background_.height);
        KeepLayerPictureOnCpu(backgroundCpu_, backgroundCpuTexture_, backgroundTexture, background_.pixels.data(),
                              background_.width, background_.height);
        // The sides are widened before multiplying, so a large picture can't overflow 32 bits.
        backgroundOpaque_ =
            livePixelsOpaque(background_.pixels.data(), size_t(background_.width) * size_t(background_.height));
    }
    background_.fresh = false;
}

// Carries the clip's latest picture to the frame texture and its times to the atomics FrameStatus
// reads. When the clip has no picture to give, the last texture stays.
void LiveEngineWin::PullFrameClip()
{
    if (!frameClip_) {
        frameClipPositionMs.store(0);
        frameClipDurationMs.store(0);
        frameClipPaused.store(false);
        return;
    }
    LiveSourcePicture picture;
    if (frameClip_->currentPicture(picture) && picture.present()) {
        UploadPicture(&frameTexture, picture);
        frameWidth = picture.width;
        frameHeight = picture.height;
        frameReady_ = true;
        frameAlphaTexture_ = 0; // a clip's pictures are drawn whole
    }
    frameClipPositionMs.store(frameClip_->positionMs());
    frameClipDurationMs.store(frameClip_->durationMs());
    frameClipPaused.store(frameClip_->paused());
}

void LiveEngineWin::DrawFrameLayer(int32_t W, int32_t H)
{
    if (!renderer_ || !frameTexture || frameWidth <= 0 || !frameVisible())
        return;
    // SwapOutgoingScene exchanges the frame's texture, size, key and clip but not its rectangle,
    // so the rectangle is chosen here.
    const std::array<float, 4> rect = drawingOutgoing_
                                          ? std::array<float, 4>{float(outgoing.frameX), float(outgoing.frameY),
                                                                 float(outgoing.frameW), float(outgoing.frameH)}
                                          : std::array<float, 4>{frameRectX.load(), frameRectY.load(),
                                                                 frameRectW.load(), frameRectH.load()};
    const LiveBox b = frameRectPixels(W, H, rect);
    const LiveChromaKey& k = frameChroma_;
    if (!k.enabled) {
        // Drawing by runs works just when the box is the canvas itself. If DrawFrameRuns declines,
        // nothing has been drawn yet and the plain draw below takes over.
        if (b.x == 0 && b.y == 0 && b.width == W && b.height == H && DrawFrameRuns(W, H))
            return;
        // Key mode 0 draws the same picture; the plain program spares a canvas-sized pass
        // through the key's per-pixel work.
        renderer_->drawTexture(frameTexture, b.x, b.y, b.width, b.height, 1.0f);
        return;
    }
    renderer_->setChromaClip(k.clipBlack, k.clipWhite, false);
    renderer_->drawTextureKeyedMode(frameTexture, b.x, b.y, b.width, b.height, 1, k.red, k.green, k.blue,
                                    k.threshold, k.softness, k.spill, 1.0f);
    // Puts the clip range back to 0 to 1, so that a later keyed draw doesn't inherit this frame's.
    renderer_->setChromaClip(0.0f, 1.0f, false);
}

void LiveEngineWin::UploadFramePicture(const uint8_t* rgba, int32_t width, int32_t height)
{
    frameTexture = UploadPixels(frameTexture, rgba, width, height);
    frameWidth = width;
    frameHeight = height;
    frameAlpha_ = LiveAlphaRuns::measure(rgba, width, height);
    // Ties the measured runs to this texture. DrawFrameRuns compares the two names and so won't
    // cut another picture by these runs.
    frameAlphaTexture_ = frameTexture;
    KeepLayerPictureOnCpu(frameCpu_, frameCpuTexture_, frameTexture, rgba, width, height);
}

// Draws the picture once for each measured run, clipped to that run, so the parts outside the runs
// cost no pixel work. Returns false before drawing if its conditions don't hold. A picture without
// runs draws nothing and still returns true.
bool LiveEngineWin::DrawFrameRuns(int32_t W, int32_t H)
{
    // Texel for pixel over the whole, unsqueezed canvas, and no scissor of the caller's.
    const LiveGlStateQueries& q = glStateQueries();
    if (drawingOutgoing_ || frameAlphaTexture_ != frameTexture || frameAlpha_.width() != W ||
        frameAlpha_.height() != H || frameWidth != W || frameHeight != H || !q.getIntegerv || !q.isEnabled)
        return false;
    int32_t viewport[4] = {0, 0, 0, 0};
    q.getIntegerv(GL_VIEWPORT, viewport);
    // The scissor is set for each run and switched off at the end, so one set by the caller would
    // be lost.
    if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != W || viewport[3] != H || q.isEnabled(GL_SCISSOR_TEST))
        return false;
    for (const LiveAlphaRun& run : frameAlpha_.runs()) {
        ClipToBox(run.x, run.y, run.width, run.height);
        renderer_->setOpaqueSource(run.opaque);
        // The box is the whole canvas each time and just the scissor moves, which keeps each texel
        // on its own pixel.
        renderer_->drawTexture(frameTexture, 0, 0, W, H, 1.0f);
    }
    renderer_->setOpaqueSource(false);
    renderer_->disableScissor();
    return true;
}

void LiveEngineWin::DrawOverlay(int32_t W, int32_t H)
{
    if (!renderer_ || !overlayShown.load() || !overlayTexture || overlayWidth <= 0)
        return;
    const LiveBox b =
        aspectPlacedBox(W, H, overlayX.load(), overlayY.load(), overlayScale.load(), overlayWidth, overlayHeight);
    DrawLayerPicture(overlayTexture, overlayCpu_.get(), b.x, b.y, b.width, b.height, 1.0f);
}

// dt is in seconds, as the speed is in pixels a second. A bar that is hidden, empty or without
// height is skipped before its offset advances, so it goes on from the same place when shown
// again.
void LiveEngineWin::DrawScrollBars(int32_t W, int32_t H, double dt)
{
    if (!renderer_)
        return;
    for (ScrollBar& bar : scrolls_) {
        const int32_t barHeight = bar.barHeight.load();
        if (!bar.shown.load() || !bar.textTexture || bar.textWidth <= 0 || barHeight <= 0)
            continue;
        const LiveScrollBand band =
            scrollBand(W, H, barHeight, bar.fromBottom.load(), bar.gapLeft.load(), bar.gapRight.load());
        const LiveBox clip{band.x, band.y, band.width, barHeight};
        if (bar.bandTexture)
            DrawLayerPicture(bar.bandTexture, bar.bandCpu.get(), band.x, band.y, band.width, barHeight, 1.0f, &clip);
        // The exchange reads and clears the flag in one step, so a reset is used once and one
        // arriving meanwhile isn't lost.
        if (bar.resetOffset.exchange(false))
            bar.offset = 0.0;
        bar.offset = scrollAdvance(bar.offset, dt, bar.speed.load(), bar.textWidth, band.width);
        const int32_t x = scrollTextX(bar.offset, bar.leftToRight.load(), bar.textWidth, band);
        // Centres the text in the band: a 40-pixel strip in a 60-pixel bar starts 10 lower. A
        // 60-pixel strip in a 40-pixel bar starts 10 higher, and the clip box cuts off what sticks
        // out.
        const int32_t y = band.y + (barHeight - bar.textHeight) / 2;
        DrawLayerPicture(bar.textTexture, bar.textCpu.get(), x, y, bar.textWidth, bar.textHeight, 1.0f, &clip);
    }
}

void LiveEngineWin::DrawStamp(int32_t W, int32_t H, int64_t wallMs)
{
    if (!renderer_)
        return;
    LiveStampStyle style;
    bool enabled = false, changed = false;
    {
        std::lock_guard lock(stampLock);
        style = stampStyle_;
        enabled = stampEnabled_;
        changed = stampChanged_;
        // Cleared under the same lock as the copy, so a SetStamp that comes later is noticed in
        // the next frame.
        stampChanged_ = false;
    }
    if (!enabled) {
        layerDeleteTexture(stampTexture);
        stampCpu_.reset();
        stampLastText.clear();
        stampWidest = 0;
        stampWidth = stampHeight = 0;
        return;
    }
    const std::string text = formatStamp(style, wallMs);
    if (changed) {
        // The widest width belongs to the old style; kept, it would be handed to renderStamp for a
        // font of another size.
        stampWidest = 0;
        stampLastText.clear();
    }
    // Rendering is saved for a new text or style: a stamp showing seconds is drawn anew about once
    // a second, not in each frame.
    if (changed || text != stampLastText || !stampTexture) {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        if (renderStamp(text, style, stampWidest, pixels, w, h) && w > 0 && h > 0) {
            stampTexture = UploadPixels(stampTexture, pixels.data(), w, h);
            KeepCpuCopy(stampCpu_, pixels.data(), w, h);
            stampWidth = w;
            stampHeight = h;
            stampWidest = std::max(stampWidest, w);
            // Set just on success. After a failed render the old texture stays up and the text
            // still differs, so the next frame tries again.
            stampLastText = text;
        }
    }
    if (!stampTexture || stampWidth <= 0)
        return;
    const std::array<int32_t, 2> at = stampCorner(W, H, style.x, style.y, stampWidth, stampHeight);
    DrawLayerPicture(stampTexture, stampCpu_.get(), at[0], at[1], stampWidth, stampHeight, 1.0f);
}

void LiveEngineWin::DrawLogo(int32_t W, int32_t H)
{
    if (!renderer_ || !logoShown.load() || !logoActive.load() || !logoTexture || logoWidth <= 0)
        return;
    const LiveBox b = aspectPlacedBox(W, H, logoX.load(), logoY.load(), logoScale.load(), logoWidth, logoHeight);
    const LiveChromaKey& k = logoChroma_;
    // The key applies to clips alone; a still logo is drawn with its own alpha.
    if (logoClip_ && k.enabled) {
        renderer_->setChromaClip(k.clipBlack, k.clipWhite, false);
        renderer_->drawTextureKeyedMode(logoTexture, b.x, b.y, b.width, b.height, 1, k.red, k.green, k.blue,
                                        k.threshold, k.softness, k.spill, 1.0f);
        renderer_->setChromaClip(0.0f, 1.0f, false);
        return;
    }
    DrawLayerPicture(logoTexture, logoCpu_.get(), b.x, b.y, b.width, b.height, 1.0f);
}

void LiveEngineWin::DrawFadeToBlack(int32_t W, int32_t H, double dt)
{
    // The level moves on even when nothing can be drawn, so the fade keeps its time.
    fadeLevel = fadeToBlackStep(fadeLevel, fadeToBlack.load(), dt, fadeDurationMs.load());
    if (renderer_ && fadeLevel > 0.0f && blackTexture)
        DrawLayerPicture(blackTexture, &cpuBlack_, 0, 0, W, H, fadeLevel);
}

// Leaves the desk first and stops the clip afterwards, so the desk has let go of the source by
// then. The lock covers the desk alone and is released before stop(). The caller's pointer is null
// on return.
void LiveEngineWin::closeDeskClip(std::shared_ptr<LiveClipSource>& clip, int32_t deskId)
{
    if (!clip)
        return;
    {
        std::lock_guard lock(audioDeviceLock);
        if (desk_)
            desk_->detach(deskId);
    }
    clip->stop();
    clip.reset();
}

// Must run with the GL context current. Sizes and remembered text are cleared along with the
// textures, because the draw methods and the stamp's comparison rely on them.
void LiveEngineWin::releaseLayerTextures()
{
    closeDeskClip(logoClip_, kLogoClipDeskId);
    for (uint32_t* t : {&backgroundTexture, &overlayTexture, &logoTexture, &stampTexture})
        layerDeleteTexture(*t);
    overlayWidth = overlayHeight = logoWidth = logoHeight = 0;
    stampWidth = stampHeight = stampWidest = 0;
    stampLastText.clear();
    overlayCpu_.reset();
    logoCpu_.reset();
    stampCpu_.reset();
    for (ScrollBar& bar : scrolls_) {
        layerDeleteTexture(bar.textTexture);
        layerDeleteTexture(bar.bandTexture);
        bar.textCpu.reset();
        bar.bandCpu.reset();
        bar.textWidth = bar.textHeight = 0;
    }
    fadeLevel = 0.0f;
    framePaused = false;
    frameClipPositionMs.store(0);
    frameClipDurationMs.store(0);
    frameClipPaused.store(false);
    // The names live in the map alone, so they have to be deleted before it is cleared.
    for (auto& [path, picture] : stickerPictures)
        layerDeleteTexture(picture.texture);
    stickerPictures.clear();
    stickerRequested.clear();
    layerDeleteTexture(liveFadeTexture);
    liveFadeWidth = liveFadeHeight = 0;
}

} // namespace tarnwicklive
