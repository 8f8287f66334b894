// Texture upload and retirement, scissoring to a box and the frame-slot measurement of
// the live engine. Compose thread only.
#include "live/engine/live_engine_win.h"

#include <algorithm>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/live_gl_procs.h"

namespace tarnwicklive {

namespace {

// Counts the uploads that go through the renderer in UploadPixels; updates in place are not
// counted. One counter serves all engines of the process, hence the atomic.
std::atomic<int64_t> liveTextureDefinitions{0};

// Framebuffer binding, viewport and scissor of the canvas, restored after a pass that
// binds another framebuffer.
struct LiveGlTargetState {
    int32_t framebuffer = 0;
    int32_t viewport[4] = {0, 0, 0, 0};
    bool scissorOn = false;
    int32_t scissor[4] = {0, 0, 0, 0};

    // Returns false when the driver's query functions are missing. The fields then hold zeros, and
    // a restore would set framebuffer 0 and an empty viewport, so callers test the result first.
    bool save()
    {
        const LiveGlStateQueries& q = glStateQueries();
        if (!q.getIntegerv || !q.isEnabled)
            return false;
        q.getIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        q.getIntegerv(GL_VIEWPORT, viewport);
        scissorOn = q.isEnabled(GL_SCISSOR_TEST) != 0;
        q.getIntegerv(GL_SCISSOR_BOX, scissor);
        return true;
    }
    // Sets the GL state directly and does not tell the renderer, which is why MeasureFrameSlots
    // sets the renderer's viewport as well afterwards.
    void restore() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        if (scissorOn)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
};

} // namespace

int64_t LiveEngineWin::textureDefinitions()
{
    return liveTextureDefinitions.load();
}

// Puts RGBA pixels into a texture and returns the name to keep. A texture of the same size is
// overwritten in place; a new name or another size goes through the renderer's upload. Callers
// must store the result, since it can differ from the name passed in.
uint32_t LiveEngineWin::UploadPixels(uint32_t texture, const uint8_t* rgba, int32_t width, int32_t height)
{
    const LiveGlCopyProcs& procs = glCopyProcs();
    if (texture && rgba && width > 0 && height > 0 && procs.getTexLevelParameteriv) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // The size is asked of the texture itself, so no caller has to remember what it uploaded
        // before. A 1280x720 texture given 1280x720 pixels is updated; given 1920x1080 it is
        // defined again.
        int32_t w = 0, h = 0;
        procs.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        procs.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        if (w == width && h == height) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            glBindTexture(GL_TEXTURE_2D, 0);
            return texture;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // With nothing to upload the old name comes back unchanged, so a caller that assigns the
    // result neither loses nor leaks its texture.
    if (!renderer_ || !rgba || width <= 0 || height <= 0)
        return texture;
    liveTextureDefinitions.fetch_add(1);
    return renderer_->uploadTexture(texture, rgba, width, height);
}

// RGBA pictures are uploaded as they are; planar ones are converted by a draw into the texture,
// which disturbs the framebuffer and viewport of the canvas.
void LiveEngineWin::UploadPicture(uint32_t* texture, const LiveSourcePicture& picture)
{
    if (!texture || !picture.present())
        return;
    if (!picture.yuv) {
        *texture = UploadPixels(*texture, picture.rgbaData(), picture.width, picture.height);
        return;
    }
    if (!renderer_)
        return;
    // A picture taken while the windows are drawn finds the canvas squeezed by an
    // advertisement band: the canvas comes back with the viewport it had.
    LiveGlTargetState canvasState;
    // Read before the conversion replaces it. Without the query functions the viewport is not put
    // back here.
    const bool saved = canvasState.save();
    *texture = yuvRenderer_.draw(*texture, picture.planes());
    // The conversion drew into its own target.
    renderer_->bindFramebuffer();
    if (saved)
        renderer_->setViewport(canvasState.viewport[0], canvasState.viewport[1], canvasState.viewport[2],
                               canvasState.viewport[3]);
}

// Lets go of a texture the preview engine may still be drawing. While the preview shares the
// program's objects the name is only queued; otherwise it is deleted at once. The caller's
// variable becomes 0 either way.
void LiveEngineWin::RetireTexture(uint32_t* texture)
{
    if (!texture || !*texture)
        return;
    if (!preview && camShare && camShare->previewSharesGpu.load())
        retired_.push_back({*texture, nowNs()});
    else
        glDeleteTextures(1, texture);
    *texture = 0;
}

// Deletes queued names once they are a full second old, or all of them at shutdown, where the time
// passed in does not matter.
void LiveEngineWin::DeleteRetiredTextures(int64_t now, bool all)
{
    // Entries that stay are moved to the front in their order, and the tail is cut off after the
    // loop, so the list is walked once and nothing is erased in the middle.
    auto keep = retired_.begin();
    for (auto it = retired_.begin(); it != retired_.end(); ++it) {
        if (all || now - it->retiredNs > 999999999LL)
            glDeleteTextures(1, &it->name);
        else
            *keep++ = *it;
    }
    retired_.erase(keep, retired_.end());
}

// Limits drawing to the part of the box that lies on the canvas. A box at x = -50 with width 200
// becomes 0 to 150. The sums are 64-bit, so a box near the integer limits does not wrap around.
void LiveEngineWin::ClipToBox(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!renderer_)
        return;
    const int64_t limitW = renderer_->canvasWidth();
    const int64_t limitH = renderer_->canvasHeight();
    int64_t x0 = std::max<int64_t>(x, 0);
    int64_t y0 = std::max<int64_t>(y, 0);
    int64_t x1 = int64_t(x) + width;
    int64_t y1 = int64_t(y) + height;
    // A canvas size of zero or less sets no limit on that side.
    if (limitW > 0)
        x1 = std::min(x1, limitW);
    if (limitH > 0)
        y1 = std::min(y1, limitH);
    // A box wholly outside, or without area, must draw nothing; leaving the scissor alone would
    // let the picture through under the previous one.
    if (x0 < x1 && y0 < y1)
        renderer_->setScissor(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
                              static_cast<int32_t>(y1 - y0));
    else
        renderer_->setEmptyScissor();
}

// Answers a request for the see-through places of the frame: draws the frame alone into a small
// target, reads it back and searches its alpha.
void LiveEngineWin::MeasureFrameSlots(int32_t canvasWidth, int32_t canvasHeight)
{
    // Taking the number clears the request, so it is answered once; one that arrives during the
    // measurement waits for the next frame.
    const int32_t request = frameSlotRequest.exchange(0);
    if (request <= 0)
        return;
    std::vector<LiveFrameSlot> slots;
    LiveGlTargetState saved;
    // Without a visible frame the list stays empty but is still published below, so the asker gets
    // an answer. save() comes last, as it is only needed when something will be drawn.
    if (canvasWidth > 0 && canvasHeight > 0 && frameTexture && frameWidth > 0 && frameShown.load() && renderer_ &&
        saved.save()) {
        int32_t w = 0, h = 0;
        frameSlotMeasureSize(canvasWidth, canvasHeight, w, h);
        // A scissor left on would limit the clear and leave old pixels in the measurement picture.
        glDisable(GL_SCISSOR_TEST);
        // The target is kept between requests and defined again only when the measurement size
        // changes.
        if (!slotFramebuffer_ || w != slotWidth_ || h != slotHeight_) {
            if (!slotTexture_)
                glGenTextures(1, &slotTexture_);
            glBindTexture(GL_TEXTURE_2D, slotTexture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
            if (!slotFramebuffer_)
                glGenFramebuffers(1, &slotFramebuffer_);
            glBindFramebuffer(GL_FRAMEBUFFER, slotFramebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slotTexture_, 0);
            const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            // An incomplete framebuffer leaves the size at 0: this measurement is skipped, and the
            // next request tries the set-up again.
            slotWidth_ = complete ? w : 0;
            slotHeight_ = complete ? h : 0;
        }
        if (slotWidth_ > 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, slotFramebuffer_);
            glViewport(0, 0, w, h);
            // Cleared to zero alpha, so whatever the frame does not cover counts as see-through.
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // The renderer maps canvas pixels onto whatever viewport is set: the frame
            // drawn over the whole canvas lands on the whole measurement picture.
            renderer_->setViewport(0, 0, w, h);
            // A keyed frame's places are its key colour: measured on the picture as the
            // program shows it, not on the unkeyed clip (which has no see-through part).
            const LiveChromaKey& k = frameChroma_;
            if (k.enabled) {
                renderer_->setChromaClip(k.clipBlack, k.clipWhite, false);
                renderer_->drawTextureKeyedMode(frameTexture, 0, 0, canvasWidth, canvasHeight, 1, k.red, k.green,
                                                k.blue, k.threshold, k.softness, k.spill, 1.0f);
                // The clip range is renderer state; it goes back to the full range so that later
                // keyed draws do not inherit the frame's.
                renderer_->setChromaClip(0.0f, 1.0f, false);
            } else {
                renderer_->drawTexture(frameTexture, 0, 0, canvasWidth, canvasHeight, 1.0f);
            }
            glDisable(GL_SCISSOR_TEST);
            std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
            // The buffer holds exactly w * h * 4 bytes, so rows must be packed without padding.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            slots = findTransparentSlots(pixels.data(), w, h, true);
        }
        // Both are needed: the GL state for the canvas framebuffer, and the renderer's viewport,
        // which was set to the measurement size above.
        saved.restore();
        renderer_->setViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    }
    std::lock_guard lock(frameSlotLock);
    publishedSlots_ = std::move(slots);
    // The published number never goes down, so an asker that waits for its own number or a higher
    // one is not sent back.
    publishedSlotGeneration_ = std::max(publishedSlotGeneration_, request);
}

// List and number are read under one lock, so the caller can tell which request the places belong
// to.
std::vector<LiveFrameSlot> LiveEngineWin::FrameSlots(int32_t& generation) const
{
    std::lock_guard lock(frameSlotLock);
    generation = publishedSlotGeneration_;
    return publishedSlots_;
}

// Frees the GL objects and sources of the scene, frame, texts and advertisements and returns the
// fields to their starting state for the next preview. It must run on the compose thread while the
// context is current, before ComposeLoop releases renderer and context.
void LiveEngineWin::releaseTextureTargets()
{
    ResetCover();
    fadeCoverRunning = false;
    ReleaseOutgoingScene();
    holdOn = false;
    if (holdTexture)
        glDeleteTextures(1, &holdTexture);
    holdTexture = 0;
    holdWidth = holdHeight = 0;
    currentScene = LiveSceneSpec{};
    sceneApplied = false;
    // Sources are stopped explicitly before they are dropped, here and for the pages below.
    for (PreparedClip& prepared : preparedClips)
        if (prepared.source)
            prepared.source->stop();
    preparedClips.clear();
    ReleasePages();
    for (ParkedPage& parked : parkedPages)
        if (parked.page)
            parked.page->stop();
    parkedPages.clear();
    idleDeckLinks.clear();
    presetSources.clear();
    presetClips.clear();
    {
        std::lock_guard lock(sceneLock);
        preparedScene.clear();
        preparedSceneFresh = false;
    }
    // A studio's GL objects go here and not with its last reference: studioOf hands out shared
    // pointers, so another thread may hold the studio after the context is gone.
    for (LiveComposedWindow& w : sceneWindows) {
        if (w.run.studio)
            w.run.studio->releaseGl();
        if (w.run.page)
            w.run.page->stop();
        ReleaseStreamSources(w);
        for (uint32_t* tex : {&w.picture.texture, &w.picture.bgTexture})
            if (*tex)
                glDeleteTextures(1, tex);
        w.picture.texture = w.picture.bgTexture = 0;
    }
    sceneWindows.clear();
    for (LiveTextItem& item : textItems) {
        for (LiveTextPicture& picture : item.pictures)
            if (picture.texture)
                glDeleteTextures(1, &picture.texture);
        if (item.stripTexture)
            glDeleteTextures(1, &item.stripTexture);
    }
    textItems.clear();
    {
        // studioOf reads this map from other threads, so it is emptied under the same lock.
        std::lock_guard lock(studioLock);
        studios_.clear();
    }
    yuvRenderer_.release();
    // Nothing draws these textures after this point, so the waiting time no longer applies.
    DeleteRetiredTextures(0, true);
    if (slotFramebuffer_)
        glDeleteFramebuffers(1, &slotFramebuffer_);
    if (slotTexture_)
        glDeleteTextures(1, &slotTexture_);
    slotFramebuffer_ = slotTexture_ = 0;
    slotWidth_ = slotHeight_ = 0;
    if (fillFramebuffer_)
        glDeleteFramebuffers(1, &fillFramebuffer_);
    if (fillTexture_)
        glDeleteTextures(1, &fillTexture_);
    if (windowWhite_)
        glDeleteTextures(1, &windowWhite_);
    fillFramebuffer_ = fillTexture_ = windowWhite_ = 0;
    fillBlur_.release();
    releaseOffscreenTarget(layer_);
    releaseOffscreenTarget(surface_);
    for (OffscreenTarget& target : targetSurfaces_)
        releaseOffscreenTarget(target);
    targetSurfaces_.clear();
    preparedSurfaces_.clear();
    // Each part is deleted only if it was made, and the reset to a blank program lets a later
    // preview build it again.
    for (PinProgram* p : {&pinProgram_, &reflProgram_, &reflSharpProgram_}) {
        if (p->id)
            glDeleteProgram(p->id);
        if (p->vbo)
            glDeleteBuffers(1, &p->vbo);
        if (p->vao)
            glDeleteVertexArrays(1, &p->vao);
        *p = PinProgram{};
    }
    fillWidth_ = fillHeight_ = 0;
    if (frameTexture)
        glDeleteTextures(1, &frameTexture);
    frameTexture = 0;
    frameWidth = frameHeight = 0;
    framePath_.clear();
    pendingFrame_.reset();
    releaseFrameClip();
    frameReady_ = true;
    // Advertisement loads still running are dropped when they finish.
    adGeneration_.fetch_add(1);
    std::lock_guard lock(adPictureLock);
    for (auto& [path, entry] : adPictures_)
        if (entry.texture)
            glDeleteTextures(1, &entry.texture);
    adPictures_.clear();
}

} // namespace tarnwicklive
