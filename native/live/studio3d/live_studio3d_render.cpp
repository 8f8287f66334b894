// The studio's frame: programs and targets, model adoption, start instructions, camera,
// render cache, reflection, main pass with multisampling, bloom and composite.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/gl/gl_functions.h"
#include "live/studio3d/live_studio3d_win.h"

namespace tarnwicklive {

namespace {

// GL state a frame changes and gives back.
struct StudioSavedGlState {
    bool blend = false, scissor = false, depth = false, cull = false;
    // Colour and alpha factors are kept apart, because a caller may have set them with
    // glBlendFuncSeparate.
    GLint blendSrcRgb = GL_ONE, blendDstRgb = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;

    // Calls isEnabled and getIntegerv without a test, so ensurePrograms must have succeeded
    // before.
    void save(const StudioGlExtras& gl)
    {
        blend = gl.isEnabled(GL_BLEND);
        scissor = gl.isEnabled(GL_SCISSOR_TEST);
        depth = gl.isEnabled(GL_DEPTH_TEST);
        cull = gl.isEnabled(GL_CULL_FACE);
        gl.getIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        gl.getIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        gl.getIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        gl.getIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    }

    // Gives back only what save has read. Front face and depth mask are not part of it, so render
    // sets those back itself.
    void restore() const
    {
        const auto set = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_DEPTH_TEST, depth);
        set(GL_CULL_FACE, cull);
        set(GL_SCISSOR_TEST, scissor);
        set(GL_BLEND, blend);
        glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcAlpha), GLenum(blendDstAlpha));
    }
};

// A name that the program does not use gives -1, and glUniform calls ignore that location.
GLint studioUniform(GLuint program, const char* name)
{
    return glGetUniformLocation(program, name);
}

} // namespace

// Makes target fit the size, or keeps it if it fits already. A target with depth also serves a
// request without it; the other way round it is rebuilt. A rebuild leaves framebuffer 0 bound
// while reuse leaves the binding alone, so callers bind the target after this call, not before.
bool ensureRenderTarget(LiveStudio3dWin& studio, StudioRenderTarget& target, int32_t width, int32_t height,
                        bool withDepth)
{
    if (target.framebuffer && target.width == width && target.height == height && (!withDepth || target.depth))
        return true;
    deleteRenderTarget(studio, target);
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and without them the texture could not be
    // sampled. Linear filtering also smooths the smaller bloom and reflection pictures when they
    // are enlarged.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps samples beyond the edge, such as those of the blur, from bringing in the
    // opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (withDepth) {
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    target.width = width;
    target.height = height;
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Deleting also clears the size stored above, so the next call does not take the failed target
    // for a fitting one and tries again.
    if (!complete) {
        std::fprintf(stderr, "[Studio3D] target %dx%d not drawable\n", width, height);
        deleteRenderTarget(studio, target);
        return false;
    }
    return true;
}

// Resetting the struct clears the names along with the size, so a second call deletes nothing. The
// GL context must be current.
void deleteRenderTarget(LiveStudio3dWin&, StudioRenderTarget& target)
{
    if (target.depth)
        glDeleteRenderbuffers(1, &target.depth);
    if (target.texture)
        glDeleteTextures(1, &target.texture);
    if (target.framebuffer)
        glDeleteFramebuffers(1, &target.framebuffer);
    target = StudioRenderTarget{};
}

bool LiveStudio3dWin::ensurePrograms()
{
    // programs.model stands for the whole set: if it exists, the quads and the white texture below
    // were made too.
    if (programs.model)
        return true;
    // A failure is remembered, so a driver that cannot do this is not asked again, with a new
    // message, on each frame.
    if (programsFailed)
        return false;
    const StudioGlExtras& gl = studioGlExtras();
    // These functions are called later without a test. renderbufferStorageMultisample is not in
    // the list, because ensureMultisample checks it and the studio can draw without it.
    if (!gl.depthFunc || !gl.depthMask || !gl.frontFace || !gl.getIntegerv || !gl.isEnabled || !gl.uniform3fv ||
        !gl.uniform4fv) {
        std::fprintf(stderr, "[Studio3D] OpenGL functions missing on this driver\n");
        programsFailed = true;
        return false;
    }
    if (!buildStudioPrograms(programs)) {
        programsFailed = true;
        // Besides any programs already built, this drops the model and cancels a running load.
        releaseGl();
        return false;
    }
    // Four corners for a triangle strip, each as x, y, u, v: 16 bytes a corner, with the texture
    // coordinates from byte 8. Clip space -1..1 maps to 0..1, so a pass copies its source without
    // flipping it.
    static const float screenQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    glGenVertexArrays(1, &screenQuadArray);
    glBindVertexArray(screenQuadArray);
    glGenBuffers(1, &screenQuadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, screenQuadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof screenQuad, screenQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    // One unit wide around x = 0 and one unit high from y = 0, so a slot placed with it stands on
    // its base point. It holds positions only, 8 bytes a corner.
    static const float slotQuad[] = {-0.5f, 0, 0.5f, 0, -0.5f, 1, 0.5f, 1};
    glGenVertexArrays(1, &slotQuadArray);
    glBindVertexArray(slotQuadArray);
    glGenBuffers(1, &slotQuadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, slotQuadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof slotQuad, slotQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The composite pass binds this single white texel in place of the bloom picture when there is
    // none.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    std::fprintf(stderr, "[Studio3D] programs ready\n");
    return true;
}

// Prepares the multisampled framebuffer and returns false when drawing has to go straight into the
// main target. Lasting failures set multisampleUnavailable, which releaseGl does not clear.
bool LiveStudio3dWin::ensureMultisample(int32_t width, int32_t height, int32_t samples)
{
    const StudioGlExtras& gl = studioGlExtras();
    if (multisampleUnavailable || !gl.renderbufferStorageMultisample)
        return false;
    if (msFramebuffer && msWidth == width && msHeight == height && msSamples == samples)
        return true;
    if (msColor)
        glDeleteRenderbuffers(1, &msColor);
    if (msDepth)
        glDeleteRenderbuffers(1, &msDepth);
    if (msFramebuffer)
        glDeleteFramebuffers(1, &msFramebuffer);
    msColor = msDepth = msFramebuffer = 0;
    msWidth = msHeight = msSamples = 0;
    GLint maxSamples = 0;
    gl.getIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The driver's limit caps the request. One sample or none would bring no smoothing, so
    // multisampling is then given up for good.
    const int32_t count = std::min<int32_t>(maxSamples, samples);
    if (count <= 1) {
        multisampleUnavailable = true;
        return false;
    }
    glGenRenderbuffers(1, &msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    // Colour and depth get the same count, since a framebuffer with mixed sample counts is not
    // complete.
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &msFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, msFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (complete) {
        msWidth = width;
        msHeight = height;
        // The requested number is stored, not the granted one. If the driver allows 2 and 4 are
        // asked for, storing 2 would fail the comparison above and rebuild the buffers on each
        // frame.
        msSamples = samples;
        return true;
    }
    std::fprintf(stderr, "[Studio3D] multisampling unavailable\n");
    glDeleteRenderbuffers(1, &msColor);
    glDeleteRenderbuffers(1, &msDepth);
    glDeleteFramebuffers(1, &msFramebuffer);
    msColor = msDepth = msFramebuffer = 0;
    multisampleUnavailable = true;
    return false;
}

// The caller sets program, textures, framebuffer and viewport first. Depth test and blending must
// be off, or old contents of the target would show in the result.
void LiveStudio3dWin::drawFullScreen()
{
    glBindVertexArray(screenQuadArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

// Draws one frame and returns the texture that holds it. It returns the earlier output if the size
// is empty or no model is ready, and 0 if the programs cannot be built.
uint32_t LiveStudio3dWin::render(int32_t width, int32_t height, double now, const StudioSlotPictures& pictures)
{
    // Kept before any early return, as the camera commands start their moves at this time.
    frameTimeMs = now;
    if (width < 1 || height < 1)
        return outputTexture();
    if (!ensurePrograms())
        return 0;
    // A finished load is adopted here because uploading needs the GL context of this thread.
    if (adoptFinishedLoad() && uploadPending)
        uploadModel();
    if (!glReady)
        return outputTexture();

    // Runs once, until startApplied is cleared again, as releaseGl does. The camera begins at the
    // start shot, or at the home pose if that shot is not found.
    if (!startApplied) {
        startApplied = true;
        const StudioShotSpec* shot = camera.findShot(startShot);
        camera.snapTo(shot ? shot->pose : homePose);
        // startMotion may name a motion or a sequence. Motions are searched first, so a motion
        // wins if both have the same id. Edit mode starts neither.
        if (!edit && !startMotion.empty()) {
            const auto motion = std::find_if(motions.begin(), motions.end(),
                                             [&](const StudioMotionSpec& m) { return m.id == startMotion; });
            if (motion != motions.end()) {
                pictureFresh = false;
                camera.playMotion(*motion, 0.0, true, now);
            } else {
                const auto sequence = std::find_if(sequences.begin(), sequences.end(),
                                                   [&](const StudioSequenceSpec& q) { return q.id == startMotion; });
                if (sequence != sequences.end()) {
                    viewOverride = false;
                    camera.startSequence(*sequence, now);
                }
            }
        }
    }

    const bool moving = camera.isMoving(now);
    StudioPose pose = camera.poseAt(now);
    // A set view replaces the camera's pose for drawing, but the camera is still asked above, so a
    // running move goes on beneath it.
    if (viewOverride)
        pose = viewPose;

    // The configured glow applies unless an active motion has its own glow track with a value for
    // this time.
    currentGlow = glow;
    if (camera.motionActive) {
        const double t = camera.motionTime(now);
        updatePlacedLights(t, true);
        float r = 0, g = 0, b = 0, value = 0;
        if (!camera.motionGlow.empty() && colorTrackAt(camera.motionGlow, t, r, g, b, value))
            currentGlow = value;
    } else {
        updatePlacedLights(0.0, false);
    }

    {
        // pick reads these copies from other threads. They are refreshed before the cache test, so
        // a change of hidden objects reaches it even when the old picture is given out again.
        std::lock_guard lock(statusLock);
        pickAspect = float(width) / float(height);
        pickHidden = hidden;
        pickFloorY = floorY;
        pickFloorFound = floorFound;
    }

    // A slot with a texture may show something new under the same texture name, which the key
    // cannot tell, so such frames are always drawn.
    bool live = false;
    for (const StudioSlotSpec& slot : slots) {
        const auto it = pictures.find(slot.id);
        live = live || (it != pictures.end() && it->second.texture != 0);
    }
    // The key covers only size and pose, the pose position to five decimals. Whatever else changes
    // the look must clear pictureFresh, as playMotion and setView do.
    char key[320];
    std::snprintf(key, sizeof key, "%d|%d|%.5f,%.5f,%.5f|%.5f,%.5f,%.5f|%.4f|%.4f", width, height, double(pose.px),
                  double(pose.py), double(pose.pz), double(pose.tx), double(pose.ty), double(pose.tz),
                  double(pose.fov), double(pose.roll));
    if (pictureFresh && !live && !moving && renderKey == key)
        return outputTexture();

    const float diagonal =
        std::sqrt((boundsMax[0] - boundsMin[0]) * (boundsMax[0] - boundsMin[0]) +
                  (boundsMax[1] - boundsMin[1]) * (boundsMax[1] - boundsMin[1]) +
                  (boundsMax[2] - boundsMin[2]) * (boundsMax[2] - boundsMin[2]));
    // Near and far plane follow the size of the model, to keep depth precision both for small and
    // for large ones. A diagonal of 20 gives 0.02 and 130, one of 100 gives 0.1 and 610. The lower
    // limits keep a tiny or empty model from collapsing the range.
    const float span = std::max(diagonal, 1.0f);
    const float nearPlane = std::max(0.001f * span, 0.02f);
    const float farPlane = 6.0f * span + 10.0f;
    const M4 vp = perspectiveProjection(pose.fov, float(width) / float(height), nearPlane, farPlane)
                      .mul(lookAtView(pose));
    const Vec3 camPos{pose.px, pose.py, pose.pz};

    const StudioGlExtras& gl = studioGlExtras();
    StudioSavedGlState saved;
    saved.save(gl);
    // The scissor rectangle would also cut glClear and glBlitFramebuffer, so one left on by the
    // caller must be off here.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);

    // Quality 2 draws with 4 samples, 1 with 2 samples, and anything else without multisampling,
    // reflection or bloom.
    const int32_t samples = quality == 2 ? 4 : quality == 1 ? 2 : 0;
    const bool reflectionWanted = reflectionOn && floorFound && quality >= 1 && reflectionStrength > 0.001f;
    const bool bloomWanted = bloomOn && quality >= 1 && bloomAmount > 0.001f;

    uint32_t reflectionTexture = 0;
    if (reflectionWanted) {
        // Quality 1 mirrors at half size, 960x540 for a picture of 1920x1080. The limit of 1 keeps
        // a very small picture from asking for an empty target.
        const float scale = quality == 2 ? 1.0f : 0.5f;
        const int32_t rw = std::max(1, int32_t(float(width) * scale));
        const int32_t rh = std::max(1, int32_t(float(height) * scale));
        // If the target cannot be made, reflectionTexture stays 0 and the main pass is drawn
        // without a reflection.
        if (ensureRenderTarget(*this, reflectionTarget, rw, rh, true)) {
            glBindFramebuffer(GL_FRAMEBUFFER, reflectionTarget.framebuffer);
            glViewport(0, 0, rw, rh);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            gl.depthFunc(GL_LEQUAL);
            M4 mirror;
            // Mirrors at the floor: y becomes 2 * floorY - y, so with the floor at 0.5 a point at
            // height 2 lands at -1.
            mirror.m[5] = -1.0f;
            mirror.m[13] = 2.0f * floorY;
            // Mirroring turns the winding of each triangle round, so clockwise counts as front for
            // this pass. It is set back by hand afterwards, since the saved state does not include
            // it.
            gl.frontFace(GL_CW);
            drawModel(vp, mirror, camPos, true, 0, rw, rh, pictures);
            drawSlots(vp, camPos, true, pictures);
            gl.frontFace(GL_CCW);
            reflectionTexture = reflectionTarget.texture;
        }
    }

    bool mainRan = false;
    // Must be settled before the main target is made: the multisampled framebuffer has its own
    // depth buffer, and only without it does the main target need one.
    const bool multisampled = samples > 0 && ensureMultisample(width, height, samples);
    if (ensureRenderTarget(*this, mainTarget, width, height, !multisampled)) {
        glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? msFramebuffer : mainTarget.framebuffer);
        glViewport(0, 0, width, height);
        glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        gl.depthFunc(GL_LEQUAL);
        drawModel(vp, M4::identity(), camPos, false, reflectionTexture, width, height, pictures);
        drawShadows(vp, camPos, pictures);
        drawSlots(vp, camPos, false, pictures);
        glDisable(GL_DEPTH_TEST);
        // The later passes sample an ordinary texture, so the samples are resolved into the main
        // target here. Both rectangles have the same size, as a multisample blit demands.
        if (multisampled) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mainTarget.framebuffer);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        // The passes below do not clear their targets, so blending would mix in the previous
        // frame.
        glDisable(GL_BLEND);
        mainRan = true;
        ++framesDrawn;

        bool bloomDone = false;
        if (bloomWanted) {
            // A quarter of the size in each direction, 480x270 for 1920x1080, makes the blur
            // cheaper and wider. Both targets are ensured before the first one is bound, because
            // making a target changes the binding.
            const int32_t bw = std::max(1, width / 4), bh = std::max(1, height / 4);
            if (ensureRenderTarget(*this, bloomTargetA, bw, bh, false) &&
                ensureRenderTarget(*this, bloomTargetB, bw, bh, false)) {
                glViewport(0, 0, bw, bh);
                glBindFramebuffer(GL_FRAMEBUFFER, bloomTargetA.framebuffer);
                glUseProgram(programs.bright);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, mainTarget.texture);
                glUniform1i(studioUniform(programs.bright, "uSrc"), 0);
                glUniform1f(studioUniform(programs.bright, "uThr"), bloomThreshold);
                drawFullScreen();
                glUseProgram(programs.blur);
                glUniform1i(studioUniform(programs.blur, "uSrc"), 0);
                const GLint dir = studioUniform(programs.blur, "uDir");
                // Each round blurs sideways from A to B and then up and down from B to A, so no
                // pass reads the texture it draws to and the result ends in A. The step widens
                // from 1.5 to 2.5 texels: at a width of 480, 0.0031 and then 0.0052.
                for (int i = 0; i < 2; ++i) {
                    glBindFramebuffer(GL_FRAMEBUFFER, bloomTargetB.framebuffer);
                    glBindTexture(GL_TEXTURE_2D, bloomTargetA.texture);
                    glUniform2f(dir, (float(i) + 1.5f) / float(bw), 0.0f);
                    drawFullScreen();
                    glBindFramebuffer(GL_FRAMEBUFFER, bloomTargetA.framebuffer);
                    glBindTexture(GL_TEXTURE_2D, bloomTargetB.texture);
                    glUniform2f(dir, 0.0f, (float(i) + 1.5f) / float(bh));
                    drawFullScreen();
                }
                bloomDone = true;
            }
        }

        // Bloom is added only by the composite pass, so a finished bloom rules out the raw output
        // even where that is allowed.
        if (cpuFinishAllowed_ && !bloomDone) {
            // The engine turns, exposes and vignettes the main pass as it reads it back.
            outputRaw_ = true;
            outputWidth_ = width;
            outputHeight_ = height;
        } else if (ensureRenderTarget(*this, outputTarget, width, height, false)) {
            // Cleared only once the output target exists, because outputTexture chooses between
            // the two textures by this flag.
            outputRaw_ = false;
            glBindFramebuffer(GL_FRAMEBUFFER, outputTarget.framebuffer);
            glViewport(0, 0, width, height);
            glUseProgram(programs.composite);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, mainTarget.texture);
            glActiveTexture(GL_TEXTURE1);
            // The sampler on unit 1 needs a texture even without bloom; the amount of 0 then takes
            // its effect away.
            glBindTexture(GL_TEXTURE_2D, bloomDone ? bloomTargetA.texture : whiteTexture);
            glUniform1i(studioUniform(programs.composite, "uScene"), 0);
            glUniform1i(studioUniform(programs.composite, "uBloom"), 1);
            glUniform1f(studioUniform(programs.composite, "uBloomAmt"), bloomDone ? bloomAmount : 0.0f);
            glUniform1f(studioUniform(programs.composite, "uExposure"), outputExposure());
            glUniform1f(studioUniform(programs.composite, "uVignette"), vignette);
            drawFullScreen();
            outputWidth_ = width;
            outputHeight_ = height;
        }
    } else {
        glDisable(GL_BLEND);
    }

    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Counts down so that unit 0 is the active one at the end, which is what code binding a
    // texture without choosing a unit expects.
    for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Depth writing is not part of the saved state. Left off, it would also keep the next glClear
    // from clearing the depth buffer.
    gl.depthMask(GL_TRUE);
    saved.restore();

    renderKey = key;
    // If the main target could not be made, the picture counts as stale and the next call tries
    // again.
    pictureFresh = mainRan;
    {
        // The pose is published only after drawing, so pick and status answer for the frame that
        // was drawn.
        std::lock_guard lock(statusLock);
        statusPose = pose;
    }
    return outputTexture();
}

void LiveStudio3dWin::allowCpuFinish(bool allowed)
{
    // The picture given out changes form: drawn again.
    if (allowed != cpuFinishAllowed_)
        pictureFresh = false;
    cpuFinishAllowed_ = allowed;
}

// Exposure is given in stops: 0 gives a factor of 1, 1 gives 2 and -1 gives 0.5.
float LiveStudio3dWin::outputExposure() const
{
    return std::exp2(exposure);
}

// Names the picture that the studio rests on, so that equal keys mean equal settings. It is empty
// while a motion or sequence is active, a camera move is still running, or the model and its start
// instructions are not in place.
std::string LiveStudio3dWin::restingKey(double now) const
{
    if (!glReady || !startApplied || camera.motionActive || camera.seqActive ||
        (camera.durationMs > 0.0 && now - camera.start < camera.durationMs))
        return {};
    // One slot with a window index of 0 or more is enough to give no key.
    for (const StudioSlotSpec& slot : slots)
        if (slot.win >= 0)
            return {};
    // No move is running at this point, so the move's end pose, camera.to, is where the camera
    // rests. The drift does not empty the key; its amount and speed are written into it instead.
    const StudioPose& p = viewOverride ? viewPose : camera.to;
    char pose[256];
    std::snprintf(pose, sizeof pose, "|%d|%.6g,%.6g,%.6g|%.6g,%.6g,%.6g|%.6g|%.6g|%.6g,%.6g", viewOverride ? 1 : 0,
                  double(p.px), double(p.py), double(p.pz), double(p.tx), double(p.ty), double(p.tz), double(p.fov),
                  double(p.roll), double(camera.driftAmount), double(camera.driftSpeed));
    return loadedPath + "|" + lastConfig + pose;
}

// With outputRaw_ set this is the main pass itself, still without exposure and vignette, so a
// reader has to apply them.
uint32_t LiveStudio3dWin::outputTexture() const
{
    return outputRaw_ ? mainTarget.texture : outputTarget.texture;
}

// Needs the GL context to be current. Names are set to 0 after deletion, so it can run again or
// after a half-finished start, as ensurePrograms does when building fails.
void LiveStudio3dWin::releaseGl()
{
    releaseModelGl();
    for (StudioRenderTarget* target : {&mainTarget, &reflectionTarget, &bloomTargetA, &bloomTargetB, &outputTarget})
        deleteRenderTarget(*this, *target);
    if (msColor)
        glDeleteRenderbuffers(1, &msColor);
    if (msDepth)
        glDeleteRenderbuffers(1, &msDepth);
    if (msFramebuffer)
        glDeleteFramebuffers(1, &msFramebuffer);
    msColor = msDepth = msFramebuffer = 0;
    msWidth = msHeight = msSamples = 0;
    deleteStudioPrograms(programs);
    for (uint32_t* array : {&screenQuadArray, &slotQuadArray}) {
        if (*array)
            glDeleteVertexArrays(1, array);
        *array = 0;
    }
    for (uint32_t* buffer : {&screenQuadBuffer, &slotQuadBuffer}) {
        if (*buffer)
            glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    if (whiteTexture)
        glDeleteTextures(1, &whiteTexture);
    whiteTexture = 0;
    // A load still running belongs to the released renderer: it is never adopted.
    loader.cancel();
    model.reset();
    uploadPending = false;
    loadedPath.clear();
    modelPath.clear();
    lastConfig.clear();
    // The next model begins again with the start shot and the start motion.
    startApplied = false;
    pictureFresh = false;
    outputWidth_ = 0;
    outputHeight_ = 0;
    // With the flag and size cleared, outputTexture refers to the emptied output target until a
    // new frame has been drawn.
    outputRaw_ = false;
}

} // namespace tarnwicklive
