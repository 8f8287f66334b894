// The running scene cover (colour wipe, picture, clip, fade) and the outgoing scene of a
// live fade drawn into its own texture. Compose thread only.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cstdio>

#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/cover_timelines.h"
#include "live/engine/live_gl_procs.h"

namespace tarnwicklive {

// Draws the running scene cover over a W by H frame and, for a live fade, renders the old scene
// into a texture of its own. DrawCover chooses by cover type and elapsed milliseconds, and a cover
// that is over clears fadeCoverRunning itself; the wipe is built from DrawCoverBand strips.
// RenderOutgoingScene swaps the old scene in, draws it with the ordinary window and text code,
// swaps back and copies the framebuffer into liveFadeTexture.
void LiveEngineWin::DrawCover(int32_t W, int32_t H)
{
    if (!fadeCoverRunning)
        return;
    if (holdOn) {
        // A fade starts counting when the hold ends; no cover shows while held.
        if (activeCoverType == 4)
            coverStartNs = nowNs();
        return;
    }
    if (!renderer_)
        return;
    const int32_t d = std::max(1, coverDurationMs);
    const int64_t e = (nowNs() - coverStartNs) / 1000000;
    // Picture, clip and completed wipe covers end with a reset; a fade, an unknown type or a wipe
    // without its texture only stops.
    auto end = [this](bool reset) {
        fadeCoverRunning = false;
        if (reset)
            ResetCover();
    };
    switch (activeCoverType) {
    case 4:
        if (e >= d || !holdTexture) {
            end(false);
            return;
        }
        // A live fade shows the old scene itself, still moving (drawn by the compose pass).
        if (!outgoing.active)
            renderer_->drawTexture(holdTexture, 0, 0, W, H, fadeCoverAlpha(e, d));
        return;
    case 2: {
        if (e >= d) {
            end(true);
            return;
        }
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        {
            std::lock_guard lock(coverLock);
            if (coverPictureReady_ && !coverPixels_.empty()) {
                // The pixels are swapped out under the lock and uploaded after it, so the other
                // side does not wait on GL. Later frames draw the kept texture again.
                pixels.swap(coverPixels_);
                w = coverPictureWidth_;
                h = coverPictureHeight_;
            }
            coverPictureReady_ = false;
        }
        if (!pixels.empty())
            coverTexture = UploadPixels(coverTexture, pixels.data(), w, h);
        if (coverTexture)
            renderer_->drawTexture(coverTexture, 0, 0, W, H, 1.0f);
        return;
    }
    case 3: {
        // coverClip is used unchecked below, so this test must end the cover when there is no
        // clip.
        if (clipCoverEnds(coverClip != nullptr, coverClip && coverClip->ended(), coverPictureShown, e)) {
            end(true);
            return;
        }
        LiveSourcePicture picture;
        if (coverClip->currentPicture(picture) && picture.present()) {
            UploadPicture(&coverTexture, picture);
            coverPictureShown = true;
        }
        if (!coverTexture)
            return;
        const LiveChromaKey& k = activeCoverChroma;
        if (k.enabled) {
            renderer_->setChromaClip(k.clipBlack, k.clipWhite, false);
            renderer_->drawTextureKeyedMode(coverTexture, 0, 0, W, H, 1, k.red, k.green, k.blue, k.threshold,
                                            k.softness, k.spill, 1.0f);
            // The clip levels stay set in the renderer, so they go back to 0 and 1 before anything
            // else is keyed.
            renderer_->setChromaClip(0.0f, 1.0f, false);
        } else {
            renderer_->drawTexture(coverTexture, 0, 0, W, H, 1.0f);
        }
        return;
    }
    case 1:
        break;
    default:
        end(false);
        return;
    }

    if (!wipeTextures[0]) {
        end(false);
        return;
    }
    const LiveWipeFrame f = wipeFrame(e, d, W);
    if (f.ended) {
        end(true);
        return;
    }
    if (f.width > 0)
        DrawCoverBand(f.scroll, f.x, f.width, f.strength, W, H);
    if (f.streaks && wipeTextures[1]) {
        // Streaks are drawn at full frame size, and the scissor keeps them inside the band.
        // Texture 0 is the band itself, 1 to 4 are the streaks.
        ClipToBox(f.x, 0, f.width, H);
        for (int32_t i = 0; i < 4; ++i)
            if (wipeTextures[size_t(i) + 1])
                renderer_->drawTexture(wipeTextures[size_t(i) + 1], wipeStreakX(f, i, W), 0, W, H, 0.6f);
        renderer_->disableScissor();
    }
    if (!f.softEdge)
        return;
    // The soft edge lies left of the band, 14% of the width: 268 pixels at W = 1920.
    const int32_t edge = static_cast<int32_t>(0.14 * W);
    if (edge <= 0 || f.strength <= 0.0f)
        return;
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t a = i * edge / 8, b = (i + 1) * edge / 8;
        // On a very narrow frame some of the eight strips round to no width.
        if (b <= a)
            continue;
        // g is the strip's middle as a share of the edge, and the strength falls along a smooth
        // curve. With a 268 pixel edge the first strip covers 0 to 33 at about 0.99 of the
        // strength, the last 234 to 268 at about 0.01.
        const double g = (a + b) / 2.0 / edge;
        DrawCoverBand(f.scroll, f.x - b, b - a, static_cast<float>((1.0 - (3.0 - 2.0 * g) * g * g) * f.strength), W,
                      H);
    }
}

void LiveEngineWin::DrawCoverBand(int32_t offset, int32_t x, int32_t width, float alpha, int32_t W, int32_t H)
{
    // Written as a negated comparison so that a NaN alpha is turned away too.
    if (width <= 0 || !(alpha > 0.0f) || !wipeTextures[0] || !renderer_)
        return;
    const int32_t l = std::max(x, 0);
    // The sum is made in 64 bits so that it cannot overflow before W limits it.
    const int32_t r = static_cast<int32_t>(std::min<int64_t>(int64_t(x) + width, W));
    if (r <= l)
        return;
    renderer_->setScissor(l, 0, r - l, H);
    // The picture wraps round: with W = 1920 and offset 500 this copy ends at 1420, and a second
    // one starts there if the band reaches further.
    renderer_->drawTexture(wipeTextures[0], -offset, 0, W, H, alpha);
    if (W - offset < r)
        renderer_->drawTexture(wipeTextures[0], W - offset, 0, W, H, alpha);
    renderer_->disableScissor();
}

void LiveEngineWin::RenderOutgoingScene(int32_t W, int32_t H)
{
    if (!outgoing.active || !renderer_ || W <= 0 || H <= 0)
        return;
    if (!liveFadeTexture)
        glGenTextures(1, &liveFadeTexture);
    if (liveFadeWidth != W || liveFadeHeight != H) {
        glBindTexture(GL_TEXTURE_2D, liveFadeTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        liveFadeWidth = W;
        liveFadeHeight = H;
    }
    renderer_->clear(outgoing.backgroundColor);
    // The old background: handed over when the live one changed since, else still shared.
    const uint32_t background = outgoing.backgroundTexture ? outgoing.backgroundTexture : backgroundTexture;
    if (background)
        renderer_->drawTexture(background, 0, 0, W, H, 1.0f);
    // The drawing calls work on the live scene's members, so the old scene takes their place.
    // Nothing may return before the second swap, or the two scenes would stay exchanged.
    SwapOutgoingScene();
    DrawSceneWindows(W, H);
    if (!textItems.empty())
        DrawTextItems(W, H, nowNs() / 1000000);
    SwapOutgoingScene();
    const LiveGlCopyProcs& procs = glCopyProcs();
    if (canCopyFramebuffer()) {
        glDisable(GL_SCISSOR_TEST);
        // Only alpha is written by this clear, which makes the copy opaque and leaves the colours
        // alone. The scissor test is off because it would limit the clear, and the full mask must
        // be back before further drawing.
        procs.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        procs.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindTexture(GL_TEXTURE_2D, liveFadeTexture);
        procs.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, W, H);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Wipes the old scene from the framebuffer, which served only as its drawing surface.
    renderer_->clear(backgroundColor.load());
}

} // namespace tarnwicklive
