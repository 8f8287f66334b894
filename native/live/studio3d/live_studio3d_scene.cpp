// What the studio's passes draw: the uploaded model with its looks and screens, the
// placed lights of the frame, the presenters with their light, and their shadows.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/gl/gl_functions.h"
#include "live/studio3d/live_studio3d_win.h"

namespace tarnwicklive {

namespace {

// Moves the loaded set onto the GPU and draws the scene's passes from it. uploadModel builds one
// vertex array per draw and one texture per usable image, then has findFloor mark the floor.
// updatePlacedLights must run before drawModel and drawSlots in a frame, since both read
// placedLights, the slots through slotLighting. In drawModel the opaque geometry writes depth; its
// blended draws, drawSlots and drawShadows only blend over it with depth writes off. All of this
// needs the compose thread's GL context to be current.
Vec3 sceneNormalize(Vec3 v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector of length zero comes back unscaled rather than as NaN.
    if (length > 1e-8f)
        for (float& c : v)
            c /= length;
    return v;
}

// Writes out only on success, so a caller that preset the pointer to null can tell a missing
// picture by it. The height is not tested here, which is why drawSlots keeps its own divisors at 1
// or more.
bool usablePicture(const StudioSlotPictures& pictures, const std::string& id, const StudioSlotPicture** out)
{
    const auto it = pictures.find(id);
    if (it == pictures.end() || it->second.texture == 0 || it->second.width < 1)
        return false;
    *out = &it->second;
    return true;
}

// Looks a location up by name on each call. GL gives -1 for a name the linked program does not use
// and ignores values set there, so a uniform dropped by the linker does no harm.
struct SceneUniforms {
    GLuint program;
    GLint at(const char* name) const { return glGetUniformLocation(program, name); }
};

} // namespace

void LiveStudio3dWin::uploadModel()
{
    // Cleared before the early return, so an absent model does not leave the upload pending.
    uploadPending = false;
    // Frees the old set first and clears glReady and floorFound; without a new model the studio
    // stays in that empty state.
    releaseModelGl();
    if (!model)
        return;
    // Copied because model is reset at the end of this function, while drawing, light aiming and
    // findFloor go on using these values.
    materials = model->materials;
    boundsMin = model->boundsMin;
    boundsMax = model->boundsMax;
    const StudioGlExtras& gl = studioGlExtras();
    // Keeps one entry per image, 0 for an image without pixels, so that the image indices in the
    // materials stay valid.
    textures.assign(model->images.size(), 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < model->images.size(); ++i) {
        const GltfImage& image = model->images[i];
        if (image.rgba.empty() || image.width <= 0 || image.height <= 0)
            continue;
        glGenTextures(1, &textures[i]);
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data());
        // GL's default minification filter expects mipmaps. Without generateMipmap the filter has
        // to be plain linear, or the texture would be incomplete and not sample properly.
        if (gl.generateMipmap) {
            gl.generateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    for (const GltfDraw& source : model->draws) {
        StudioDraw draw;
        draw.objectName = source.nodeName;
        draw.material = source.material;
        draw.indexCount = uint32_t(source.indices.size());
        // An index outside the list, such as -1 for no material, makes the draw opaque.
        draw.isBlend = source.material >= 0 && size_t(source.material) < materials.size() &&
                       materials[size_t(source.material)].blend;
        draw.boundsMin = source.boundsMin;
        draw.boundsMax = source.boundsMax;
        glGenVertexArrays(1, &draw.vertexArray);
        glBindVertexArray(draw.vertexArray);
        glGenBuffers(1, &draw.vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, draw.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(source.vertices.size() * sizeof(float)), source.vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &draw.indexBuffer);
        // The vertex array records this binding, so it is made while the array is bound. For the
        // same reason the buffer is unbound only after the array has been, at the end of the loop.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(source.indices.size() * sizeof(uint32_t)),
                     source.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // A vertex is eight floats, 32 bytes: three floats at offset 0, three at 12 and two at 24.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
        glBindVertexArray(0);
        draws.push_back(std::move(draw));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The home view looks at the middle of the set in x and z but only 35% of the way up: heights
    // from 0 to 4 give a target y of 1.4.
    const Vec3 target{(boundsMin[0] + boundsMax[0]) * 0.5f, boundsMin[1] + 0.35f * (boundsMax[1] - boundsMin[1]),
                      (boundsMin[2] + boundsMax[2]) * 0.5f};
    const float dx = boundsMax[0] - boundsMin[0], dy = boundsMax[1] - boundsMin[1], dz = boundsMax[2] - boundsMin[2];
    const float radius = std::max(0.5f * std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f);
    // 0.3926991 is 22.5 degrees in radians, half the 45 degree field of view set below. The
    // quotient is the distance at which the bounding sphere just fits, and 0.9 moves a little
    // closer: radius 2 gives about 4.7.
    const float distance = radius / std::sin(0.3926991f) * 0.9f;
    homePose = StudioPose{};
    homePose.tx = target[0];
    homePose.ty = target[1];
    homePose.tz = target[2];
    homePose.px = target[0];
    // Sine and cosine of the same 0.2 radians keep the camera exactly at that distance, about 11.5
    // degrees above the target on its +z side.
    homePose.py = target[1] + std::sin(0.2f) * distance;
    homePose.pz = target[2] + std::cos(0.2f) * distance;
    homePose.fov = 45.0f;

    // The GPU holds the only copy of the pictures from now on.
    for (GltfImage& image : model->images)
        std::vector<uint8_t>().swap(image.rgba);
    {
        // Published only after the pixels are freed, so that no other thread reaches the model
        // through pickModel while it is still being changed.
        std::lock_guard lock(statusLock);
        pickModel = model;
    }
    // Drops this reference only; pickModel keeps the model alive.
    model.reset();
    glReady = true;
    // Needs the finished draws and the bounds. It takes statusLock itself, and that mutex is not
    // recursive, so it must stay outside the locked block above.
    findFloor();
    std::fprintf(stderr, "[Studio3D] set ready: %zu draws\n", draws.size());
}

// Skips names that are 0 and empties both lists, so calling it twice or before the first upload
// does nothing harmful. The lock is taken only for pickModel, the one member here that other
// threads share.
void LiveStudio3dWin::releaseModelGl()
{
    for (StudioDraw& draw : draws) {
        if (draw.vertexArray)
            glDeleteVertexArrays(1, &draw.vertexArray);
        if (draw.vertexBuffer)
            glDeleteBuffers(1, &draw.vertexBuffer);
        if (draw.indexBuffer)
            glDeleteBuffers(1, &draw.indexBuffer);
    }
    draws.clear();
    for (uint32_t& texture : textures)
        if (texture)
            glDeleteTextures(1, &texture);
    textures.clear();
    glReady = false;
    floorFound = false;
    std::lock_guard lock(statusLock);
    pickModel.reset();
}

// Rebuilds the frame's lights from the configuration. With withTracks set, the camera's motion
// tracks can replace colour and intensity at time t; position, aim and cone always come from the
// configuration.
void LiveStudio3dWin::updatePlacedLights(double t, bool withTracks)
{
    placedLights.clear();
    // Lights past the fourth are ignored, matching the four entries that drawModel sends to its
    // program.
    for (size_t i = 0; i < lights.size() && i < 4; ++i) {
        const StudioLightSpec& light = lights[i];
        Vec3 color = light.color;
        float intensity = light.intensity;
        if (withTracks)
            for (const StudioLightTrack& track : camera.motionLights) {
                float r = 0, g = 0, b = 0, value = 0;
                // Track values replace the configured ones instead of scaling them. If several
                // tracks name one light, the last that yields a value wins.
                if (track.light == light.id && colorTrackAt(track.keys, t, r, g, b, value)) {
                    color = {r, g, b};
                    intensity = value;
                }
            }
        Vec3 aim = light.target;
        // The aim is the word "centre", a slot's id, or empty for the fixed target. An id that
        // matches no slot also leaves the fixed target in place.
        if (light.aim == "centre") {
            aim = {(boundsMin[0] + boundsMax[0]) * 0.5f, boundsMin[1] + 0.3f * (boundsMax[1] - boundsMin[1]),
                   (boundsMin[2] + boundsMax[2]) * 0.5f};
        } else if (!light.aim.empty()) {
            // Aims 60% of the way up the slot: a slot at y 0 with height 1.8 is lit at 1.08.
            for (const StudioSlotSpec& slot : slots)
                if (slot.id == light.aim)
                    aim = {slot.pos[0], slot.pos[1] + 0.6f * slot.height, slot.pos[2]};
        }
        StudioPlacedLight placed;
        placed.type = light.type;
        placed.position = light.pos;
        const Vec3 d{aim[0] - light.pos[0], aim[1] - light.pos[1], aim[2] - light.pos[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A light standing on its own aim point has no direction, so it shines straight down
        // instead of dividing by zero.
        placed.direction = length > 1e-5f ? Vec3{d[0] / length, d[1] / length, d[2] / length} : Vec3{0, -1, 0};
        placed.color = {color[0] * intensity, color[1] * intensity, color[2] * intensity};
        // Kept above zero because slotLighting divides by it.
        placed.range = std::max(light.range, 0.1f);
        placed.softness = std::clamp(light.soft, 0.0f, 1.0f);
        // The cone is measured from the light's axis to its edge, so 60 degrees gives a cosine of
        // 0.5. The clamp to 89 degrees keeps the cosine positive.
        placed.cosCone = std::cos(std::clamp(light.cone, 2.0f, 89.0f) * 3.1415927f / 180.0f);
        placedLights.push_back(placed);
    }
}

// Draws the set into the bound target, opaque draws first, then blended ones. For a reflection it
// mirrors the lights about floorY, turns on clipping and leaves out the floor; the geometry is
// mirrored only if the caller's modelMatrix does so.
void LiveStudio3dWin::drawModel(const M4& vp, const M4& modelMatrix, const Vec3& camPos, bool reflectionPass,
                                uint32_t reflectionTexture, int32_t targetWidth, int32_t targetHeight,
                                const StudioSlotPictures& pictures)
{
    const StudioGlExtras& gl = studioGlExtras();
    const SceneUniforms u{programs.model};
    glUseProgram(programs.model);
    glUniformMatrix4fv(u.at("uVP"), 1, GL_FALSE, vp.m);
    glUniformMatrix4fv(u.at("uModel"), 1, GL_FALSE, modelMatrix.m);
    glUniform3f(u.at("uCamPos"), camPos[0], camPos[1], camPos[2]);
    const float yaw = keyYaw * 3.1415927f / 180.0f, pitch = keyPitch * 3.1415927f / 180.0f;
    // A unit vector: yaw 0 points along +z and pitch 90 straight up. Yaw 35 and pitch 50 give
    // about (0.37, 0.77, 0.53).
    glUniform3f(u.at("uKeyDir"), std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    glUniform1f(u.at("uKey"), key);
    glUniform1f(u.at("uAmb"), ambient);
    glUniform1f(u.at("uGlow"), currentGlow);
    const int count = int(std::min<size_t>(placedLights.size(), 4));
    glUniform1i(u.at("uNL"), count);
    // Each light fills one group of four in each array. The fourth number carries a scalar: the
    // type, the cone's cosine and the range. Unused groups stay zero.
    float lightPos[16] = {}, lightDir[16] = {}, lightCol[16] = {};
    for (int i = 0; i < count; ++i) {
        const StudioPlacedLight& l = placedLights[size_t(i)];
        lightPos[i * 4] = l.position[0];
        // Mirrors the height about the floor: with floorY 0.1, a light at 3 moves to -2.8. A
        // direction has no position, so below only the sign of its y changes.
        lightPos[i * 4 + 1] = reflectionPass ? 2.0f * floorY - l.position[1] : l.position[1];
        lightPos[i * 4 + 2] = l.position[2];
        lightPos[i * 4 + 3] = float(l.type);
        lightDir[i * 4] = l.direction[0];
        lightDir[i * 4 + 1] = reflectionPass ? -l.direction[1] : l.direction[1];
        lightDir[i * 4 + 2] = l.direction[2];
        lightDir[i * 4 + 3] = l.cosCone;
        lightCol[i * 4] = l.color[0];
        lightCol[i * 4 + 1] = l.color[1];
        lightCol[i * 4 + 2] = l.color[2];
        lightCol[i * 4 + 3] = l.range;
    }
    // All four groups are sent whatever the count, so nothing of an earlier frame with more lights
    // remains in the program.
    gl.uniform4fv(u.at("uLPos"), 4, lightPos);
    gl.uniform4fv(u.at("uLDir"), 4, lightDir);
    gl.uniform4fv(u.at("uLCol"), 4, lightCol);
    for (int i = 0; i < 4; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "uLSoft[%d]", i);
        glUniform1f(u.at(name), i < count ? placedLights[size_t(i)].softness : 0.0f);
    }
    glUniform1i(u.at("uLit"), liveLighting ? 1 : 0);
    glUniform1i(u.at("uClip"), reflectionPass ? 1 : 0);
    glUniform1f(u.at("uClipY"), floorY + 0.002f);
    glUniform2f(u.at("uViewport"), float(targetWidth), float(targetHeight));
    glUniform1f(u.at("uReflStr"), reflectionStrength);
    glUniform1f(u.at("uReflBlur"), reflectionBlur);
    glUniform1i(u.at("uBaseTex"), 0);
    glUniform1i(u.at("uEmisTex"), 1);
    glUniform1i(u.at("uRefl"), 2);
    glUniform1i(u.at("uScreenTex"), 3);
    glActiveTexture(GL_TEXTURE2);
    // The white texture keeps the sampler bound to something valid when there is no reflection;
    // uFloor below then stays 0.
    glBindTexture(GL_TEXTURE_2D, reflectionTexture ? reflectionTexture : whiteTexture);

    const GLint uBase = u.at("uBase"), uEmis = u.at("uEmis"), uRough = u.at("uRough"), uMetal = u.at("uMetal");
    const GLint uMask = u.at("uMask"), uCut = u.at("uCut"), uHasBase = u.at("uHasBase"), uHasEmis = u.at("uHasEmis");
    const GLint uScreen = u.at("uScreen"), uFloor = u.at("uFloor");
    // Gives 0 for a material without an image, an index out of range and an image that had no
    // pixels, and the callers below then bind the white texture.
    const auto textureOf = [&](int32_t image) -> uint32_t {
        return image >= 0 && size_t(image) < textures.size() ? textures[size_t(image)] : 0;
    };
    // Blended draws are tested against the finished opaque depth but do not write their own, so
    // that one transparent surface does not cut away another behind it.
    for (int pass = 0; pass < 2; ++pass) {
        const bool blendPass = pass == 1;
        if (blendPass) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            gl.depthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            gl.depthMask(GL_TRUE);
        }
        // Opaque floors go last: the depth test then spares the shading of the floor that
        // the set stands on and hides, the larger part of a frame on a software renderer.
        // They pass only where they lie strictly nearer, so that on an exact tie what was
        // drawn after the floor in the model's order still wins. Blended draws keep the
        // model's order.
        const int rounds = blendPass ? 1 : 2;
        for (int round = 0; round < rounds; ++round) {
            for (const StudioDraw& draw : draws) {
                // An opaque draw is taken in round 0, or in round 1 if it is a floor; a blended
                // one goes in the second pass even if it is a floor.
                if (draw.isBlend != blendPass || (reflectionPass && draw.isFloor) ||
                    (!blendPass && draw.isFloor != (round == 1)) ||
                    std::find(hidden.begin(), hidden.end(), draw.objectName) != hidden.end())
                    continue;
                gl.depthFunc(!blendPass && round == 1 ? GL_LESS : GL_LEQUAL);
                const StudioSlotSpec* screen = nullptr;
                // The first slot that names this object wins. Anchor slots are passed over, as
                // drawSlots draws those.
                for (const StudioSlotSpec& slot : slots)
                    if (!slot.isAnchor && slot.object == draw.objectName) {
                        screen = &slot;
                        break;
                    }
                const StudioSlotPicture* picture = nullptr;
                // A screen without a usable picture falls through to its ordinary material.
                if (screen && usablePicture(pictures, screen->id, &picture)) {
                    glUniform1i(uScreen, 1);
                    glUniform1f(u.at("uScreenBright"), screen->bright);
                    glUniform1i(u.at("uScreenFlip"), picture->flip ? 1 : 0);
                    glUniform1i(u.at("uScreenMirror"), picture->mirror ? 1 : 0);
                    glActiveTexture(GL_TEXTURE3);
                    glBindTexture(GL_TEXTURE_2D, picture->texture);
                } else {
                    glUniform1i(uScreen, 0);
                    std::array<float, 4> base{0.7f, 0.7f, 0.72f, 1.0f};
                    Vec3 emission{0, 0, 0};
                    float rough = 0.6f, metal = 0.0f, cut = 0.5f;
                    bool mask = false;
                    int32_t baseImage = -1, emisImage = -1;
                    if (draw.material >= 0 && size_t(draw.material) < materials.size()) {
                        const GltfMaterial& m = materials[size_t(draw.material)];
                        base = m.baseColor;
                        emission = m.emissive;
                        baseImage = m.baseColorImage;
                        emisImage = m.emissiveImage;
                        metal = m.metallic;
                        rough = m.roughness;
                        cut = m.alphaCutoff;
                        mask = m.mask;
                        // Group settings are found by material name and so reach every draw that
                        // shares the material.
                        if (const auto g = groups.find(m.name); g != groups.end()) {
                            if (g->second.hasColor) {
                                // An emission summing to more than 0.05 counts as glowing and
                                // takes the group's colour; otherwise the base does, keeping its
                                // alpha. An emission of 0.02 in each channel sums to 0.06 and so
                                // glows.
                                if (emission[0] + emission[1] + emission[2] > 0.05f)
                                    emission = g->second.color;
                                else
                                    std::copy_n(g->second.color.begin(), 3, base.begin());
                            }
                            for (float& c : emission)
                                c *= g->second.strength;
                        }
                    }
                    // Applied after the group, so an object's colour and roughness win over it,
                    // while strengths multiply: 2 from the group and 0.5 from the object leave the
                    // emission as it was.
                    if (const auto o = objects.find(draw.objectName); o != objects.end()) {
                        // Unlike a group's colour, this goes to the base even on a glowing
                        // material.
                        if (o->second.hasColor)
                            std::copy_n(o->second.color.begin(), 3, base.begin());
                        // A negative roughness means that the object does not set one.
                        if (o->second.rough >= 0.0f)
                            rough = o->second.rough;
                        for (float& c : emission)
                            c *= o->second.strength;
                    }
                    // Uniforms keep their values from draw to draw, so each one is set here even
                    // where the defaults apply.
                    glUniform4f(uBase, base[0], base[1], base[2], base[3]);
                    glUniform3f(uEmis, emission[0], emission[1], emission[2]);
                    glUniform1f(uRough, std::clamp(rough, 0.02f, 1.0f));
                    glUniform1f(uMetal, std::clamp(metal, 0.0f, 1.0f));
                    glUniform1i(uMask, mask ? 1 : 0);
                    glUniform1f(uCut, cut);
                    const uint32_t baseTexture = textureOf(baseImage), emisTexture = textureOf(emisImage);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, baseTexture ? baseTexture : whiteTexture);
                    glUniform1i(uHasBase, baseTexture ? 1 : 0);
                    glActiveTexture(GL_TEXTURE1);
                    glBindTexture(GL_TEXTURE_2D, emisTexture ? emisTexture : whiteTexture);
                    glUniform1i(uHasEmis, emisTexture ? 1 : 0);
                }
                // Only floors sample the reflection, and not while the reflection itself is being
                // drawn.
                glUniform1i(uFloor, !reflectionPass && draw.isFloor && reflectionTexture ? 1 : 0);
                glBindVertexArray(draw.vertexArray);
                glDrawElements(GL_TRIANGLES, GLsizei(draw.indexCount), GL_UNSIGNED_INT, nullptr);
            }
        }
    }
    glBindVertexArray(0);
    // The blended pass left depth writes off, which would also keep a later glClear from clearing
    // the depth buffer.
    gl.depthMask(GL_TRUE);
    gl.depthFunc(GL_LEQUAL);
}

// Sums what the placed lights do to a flat, upright picture. Light from the front raises a
// multiplier that starts at 1; light from the side or behind feeds an edge light. right must be
// the horizontal unit vector along the picture's width.
LiveStudio3dWin::SlotLight LiveStudio3dWin::slotLighting(const StudioSlotSpec& slot, const Vec3& right) const
{
    SlotLight out;
    float best = 0.0f;
    const Vec3 chest{slot.pos[0], slot.pos[1] + 0.55f * slot.height, slot.pos[2]};
    for (const StudioPlacedLight& light : placedLights) {
        Vec3 L;
        float attenuation = 1.0f;
        if (light.type == 2) {
            // L points towards the light. A sun has no position or falloff, so its direction is
            // reversed and the attenuation stays 1.
            L = {-light.direction[0], -light.direction[1], -light.direction[2]};
        } else {
            const Vec3 d{light.position[0] - chest[0], light.position[1] - chest[1], light.position[2] - chest[2]};
            const float distance = std::max(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.001f);
            L = {d[0] / distance, d[1] / distance, d[2] / distance};
            // Falls off as a square and reaches zero at the range: at half the range k is 0.5 and
            // the attenuation 0.25.
            const float k = std::clamp(1.0f - distance / light.range, 0.0f, 1.0f);
            attenuation = k * k;
            if (light.type == 1) {
                // The width of the soft edge, counted in cosine. Softness 0.5 gives 0.125, so a
                // cone with cosine 0.5 fades in from 0.5 and is full at 0.625, smoothed by the
                // cubic below.
                const float edge = std::max(0.25f * light.softness, 0.01f);
                const float cosAngle =
                    -(L[0] * light.direction[0] + L[1] * light.direction[1] + L[2] * light.direction[2]);
                const float c = std::clamp((cosAngle - light.cosCone) / edge, 0.0f, 1.0f);
                attenuation *= (3.0f - 2.0f * c) * c * c;
            }
        }
        if (attenuation <= 1e-4f)
            continue;
        // This is the dot product of L with the facing direction f, recovered from right = (f.z,
        // 0, -f.x). It is positive for a light in front.
        const float front = right[0] * L[2] - right[2] * L[0];
        if (front > 0.0f)
            for (int k = 0; k < 3; ++k)
                out.multiplier[size_t(k)] += light.color[size_t(k)] * attenuation * front * 0.35f;
        const float side = L[0] * right[0] + L[1] * right[1] + L[2] * right[2];
        // For level light, straight from the side gives 0.6, straight from behind 0.7 and straight
        // from the front 0.
        const float c = std::clamp(std::fabs(side) * 0.6f - front * 0.7f, 0.0f, 1.0f);
        const float b = (light.color[0] + light.color[1] + light.color[2]) / 3.0f * attenuation * c;
        out.edgeAmount += 0.8f * b;
        for (int k = 0; k < 3; ++k)
            out.edgeColor[size_t(k)] += light.color[size_t(k)] * attenuation * c;
        // Colours add up, but the edge's direction comes from the strongest light alone, so that
        // opposite lights do not cancel out.
        if (b > best) {
            const float length = std::max(std::sqrt(side * side + L[1] * L[1]), 1e-4f);
            out.edgeDir[0] = side / length;
            out.edgeDir[1] = -L[1] / length;
            best = b;
        }
    }
    // The strength is already in edgeAmount, so the colour is scaled to a largest channel of 1:
    // (2, 1, 0) becomes (1, 0.5, 0).
    const float largest = std::max({out.edgeColor[0], out.edgeColor[1], out.edgeColor[2]});
    if (largest > 1e-4f)
        for (float& c : out.edgeColor)
            c /= largest;
    out.edgeAmount = std::min(out.edgeAmount, 2.0f);
    return out;
}

// Draws the anchor slots as upright quads, farthest first. In edit mode a slot without a picture
// appears as a silhouette.
void LiveStudio3dWin::drawSlots(const M4& vp, const Vec3& camPos, bool reflectionPass,
                                const StudioSlotPictures& pictures)
{
    struct Candidate {
        const StudioSlotSpec* slot;
        const StudioSlotPicture* picture;
        float key;
    };
    std::vector<Candidate> candidates;
    for (const StudioSlotSpec& slot : slots) {
        if (!slot.isAnchor || (reflectionPass && slot.refl <= 0.001f))
            continue;
        const StudioSlotPicture* picture = nullptr;
        // The picture is looked up before edit is considered, so edit mode still shows the real
        // picture where there is one and the pointer stays null only for empty slots.
        if (!usablePicture(pictures, slot.id, &picture) && !edit)
            continue;
        const float dx = slot.pos[0] - camPos[0], dz = slot.pos[2] - camPos[2];
        candidates.push_back({&slot, picture, dx * dx + dz * dz});
    }
    if (candidates.empty())
        return;
    // Slots write no depth, so blending is right only from far to near. The stable sort keeps the
    // configured order at equal distance. The key is the squared horizontal distance, which sorts
    // like the distance itself.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key > b.key; });
    const StudioGlExtras& gl = studioGlExtras();
    const SceneUniforms u{programs.slot};
    glUseProgram(programs.slot);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.depthMask(GL_FALSE);
    glUniformMatrix4fv(u.at("uVP"), 1, GL_FALSE, vp.m);
    M4 modelMatrix;
    if (reflectionPass) {
        // Maps y to 2 * floorY - y: with floorY 0.1, a head at 1.9 is drawn at -1.7.
        modelMatrix.m[5] = -1.0f;
        modelMatrix.m[13] = 2.0f * floorY;
    }
    glUniformMatrix4fv(u.at("uModel"), 1, GL_FALSE, modelMatrix.m);
    glUniform1i(u.at("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(slotQuadArray);
    StudioSlotPicture silhouette;
    silhouette.texture = whiteTexture;
    // Only the ratio matters: a silhouette is 0.42 times as wide as it is high.
    silhouette.width = 42;
    silhouette.height = 100;
    for (const Candidate& c : candidates) {
        const StudioSlotSpec& slot = *c.slot;
        const bool sil = c.picture == nullptr;
        const StudioSlotPicture& picture = sil ? silhouette : *c.picture;
        const std::array<float, 4> crop = sil ? std::array<float, 4>{0, 0, 0, 0} : slot.crop;
        Vec3 f;
        if (slot.faceCam) {
            // The height difference is left out, so the picture turns about the vertical axis and
            // stays upright.
            f = {camPos[0] - slot.pos[0], 0.0f, camPos[2] - slot.pos[2]};
        } else {
            const float yaw = slot.yaw * 3.1415927f / 180.0f;
            f = {std::sin(yaw), 0.0f, std::cos(yaw)};
        }
        const float fl = std::sqrt(f[0] * f[0] + f[2] * f[2]);
        // A camera straight above the slot gives no horizontal direction, so +z is used.
        f = fl < 1e-5f ? Vec3{0, 0, 1} : sceneNormalize(f);
        const Vec3 right{f[2], 0.0f, -f[0]};
        const float h = std::max(slot.height, 0.05f);
        // The width follows from the cropped picture's shape. A 1920 by 1080 picture with 0.25 cut
        // from each side shows 960 by 1080, so at height 1.8 it is 1.6 wide. The floors of 0.05
        // and 1 keep an excessive crop from giving zero or negative sizes.
        const float visibleWidth = std::max(1.0f - crop[0] - crop[2], 0.05f) * float(picture.width);
        const float visibleHeight = std::max(std::max(1.0f - crop[1] - crop[3], 0.05f) * float(picture.height), 1.0f);
        const float w = visibleWidth / visibleHeight * h;
        const SlotLight light = slotLighting(slot, right);
        Vec3 edgeColor = slot.rimColor;
        float edgeDir[2] = {std::cos(slot.rimAngle * 3.1415927f / 180.0f),
                            -std::sin(slot.rimAngle * 3.1415927f / 180.0f)};
        // The stronger of the configured rim and the scene's light decides colour and direction,
        // while the amounts add up: a rim of 0.3 and a light of 0.5 give 0.8 in the light's
        // colour.
        if (light.edgeAmount > slot.rim) {
            edgeColor = light.edgeColor;
            edgeDir[0] = light.edgeDir[0];
            edgeDir[1] = light.edgeDir[1];
        }
        const float edgeAmount = reflectionPass || sil ? 0.0f : slot.rim + light.edgeAmount;
        glUniform1i(u.at("uSil"), sil ? 1 : 0);
        glUniform3f(u.at("uLightMul"), light.multiplier[0], light.multiplier[1], light.multiplier[2]);
        glUniform3f(u.at("uFeet"), slot.pos[0], slot.pos[1], slot.pos[2]);
        glUniform3f(u.at("uRight"), right[0], right[1], right[2]);
        glUniform1f(u.at("uW"), w);
        glUniform1f(u.at("uH"), h);
        glUniform1i(u.at("uFlip"), picture.flip ? 1 : 0);
        glUniform1i(u.at("uMirror"), picture.mirror ? 1 : 0);
        glUniform4f(u.at("uCrop"), crop[0], crop[1], crop[2], crop[3]);
        const LiveChromaKey& k = picture.chroma;
        glUniform1i(u.at("uKey"), k.enabled ? 1 : 0);
        glUniform3f(u.at("uKeyCol"), k.red, k.green, k.blue);
        glUniform1f(u.at("uThr"), k.threshold);
        glUniform1f(u.at("uSoft"), k.softness);
        glUniform1f(u.at("uSpill"), k.spill);
        glUniform1f(u.at("uClipB"), k.clipBlack);
        // A white clip that is not above the black clip spans no range, so 1 replaces it.
        glUniform1f(u.at("uClipW"), k.clipWhite > k.clipBlack ? k.clipWhite : 1.0f);
        glUniform1f(u.at("uAlpha"), reflectionPass ? slot.refl : 1.0f);
        glUniform1f(u.at("uFade"), reflectionPass ? std::max(slot.reflFade, 0.05f) : 0.0f);
        glUniform4f(u.at("uRim"), edgeColor[0], edgeColor[1], edgeColor[2], edgeAmount);
        glUniform2f(u.at("uRimDir"), edgeDir[0], edgeDir[1]);
        glUniform4f(u.at("uTint"), slot.tintColor[0], slot.tintColor[1], slot.tintColor[2], slot.tint);
        glUniform1f(u.at("uLift"), slot.lift);
        glUniform2f(u.at("uTexel"), 1.0f / float(std::max(picture.width, 1)), 1.0f / float(std::max(picture.height, 1)));
        glBindTexture(GL_TEXTURE_2D, picture.texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Only depth writes are restored. Blending stays enabled, and drawModel sets its own blend
    // state for each pass.
    glBindVertexArray(0);
    gl.depthMask(GL_TRUE);
}

// Lays a flat blended patch under each anchor slot that casts a shadow. Outside edit mode the slot
// needs a texture too, so no shadow appears under an empty place.
void LiveStudio3dWin::drawShadows(const M4& vp, const Vec3&, const StudioSlotPictures& pictures)
{
    std::vector<const StudioSlotSpec*> casting;
    for (const StudioSlotSpec& slot : slots) {
        if (!slot.isAnchor || slot.shadow <= 0.001f)
            continue;
        const auto it = pictures.find(slot.id);
        if (edit || (it != pictures.end() && it->second.texture != 0))
            casting.push_back(&slot);
    }
    if (casting.empty())
        return;
    const StudioGlExtras& gl = studioGlExtras();
    const SceneUniforms u{programs.shadow};
    glUseProgram(programs.shadow);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.depthMask(GL_FALSE);
    glUniformMatrix4fv(u.at("uVP"), 1, GL_FALSE, vp.m);
    glBindVertexArray(slotQuadArray);
    for (const StudioSlotSpec* slot : casting) {
        const float h = std::max(slot->height, 0.05f);
        // The lift of 0.004 keeps the patch from fighting with the floor for the same depth.
        // Without a known floor the slot's own height serves instead.
        glUniform3f(u.at("uCenter"), slot->pos[0], (floorFound ? floorY : slot->pos[1]) + 0.004f, slot->pos[2]);
        // The patch scales with the slot: height 1.8 gives 0.756 by 0.396.
        glUniform2f(u.at("uSize"), 0.42f * h, 0.22f * h);
        glUniform1f(u.at("uAmt"), std::clamp(slot->shadow, 0.0f, 1.0f) * 0.7f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBindVertexArray(0);
    gl.depthMask(GL_TRUE);
}

} // namespace tarnwicklive
