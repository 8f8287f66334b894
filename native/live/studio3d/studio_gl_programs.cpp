// The studio's shaders: lit model surfaces with screens and floor reflection, keyed
// presenter billboards, contact shadows, and the bloom and composite passes.
#include "live/studio3d/studio_gl_programs.h"

#include <cstdio>

#include "core/gl/gl_context.h"
#include "core/gl/gl_functions.h"

namespace tarnwicklive {

namespace {

// Positions leave here in world space, because the fragment stage measures lights, camera and clip
// height there. Normals go through the upper 3x3 of uModel, which keeps their direction right for
// rotations and uniform scales; their length is left to the fragment stage to normalize.
const char* const kModelVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNrm;
layout(location = 2) in vec2 aUv;
uniform mat4 uVP;
uniform mat4 uModel;
out vec3 vPos;
out vec3 vNrm;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vPos = world.xyz;
    vNrm = mat3(uModel) * aNrm;
    vUv = aUv;
    gl_Position = uVP * world;
}
)";

const char* const kModelFragment = R"(#version 330 core
in vec3 vPos;
in vec3 vNrm;
in vec2 vUv;
uniform vec3 uCamPos;
uniform vec3 uKeyDir;
uniform float uKey;
uniform float uAmb;
uniform float uGlow;
uniform int uNL;
uniform vec4 uLPos[4];
uniform vec4 uLDir[4];
uniform vec4 uLCol[4];
uniform float uLSoft[4];
uniform int uLit;
uniform int uClip;
uniform float uClipY;
uniform vec2 uViewport;
uniform float uReflStr;
uniform float uReflBlur;
uniform sampler2D uBaseTex;
uniform sampler2D uEmisTex;
uniform sampler2D uRefl;
uniform sampler2D uScreenTex;
uniform vec4 uBase;
uniform int uHasBase;
uniform vec3 uEmis;
uniform int uHasEmis;
uniform float uRough;
uniform float uMetal;
uniform int uFloor;
uniform int uScreen;
uniform float uScreenBright;
uniform int uScreenFlip;
uniform int uScreenMirror;
uniform int uMask;
uniform float uCut;
out vec4 fragColor;

vec3 placedLights(vec3 P, vec3 n, vec3 v, vec3 diffuseColor, vec3 specularColor, bool lit) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uNL)
            break;
        int type = int(uLPos[i].w + 0.5);
        vec3 L;
        float attenuation = 1.0;
        if (type == 2) {
            L = normalize(-uLDir[i].xyz);
        } else {
            vec3 d = uLPos[i].xyz - P;
            float distance = max(length(d), 0.001);
            L = d / distance;
            float k = clamp(1.0 - distance / max(uLCol[i].w, 0.1), 0.0, 1.0);
            attenuation = k * k;
            if (type == 1)
                attenuation *= smoothstep(uLDir[i].w, uLDir[i].w + max(0.01, 0.25 * uLSoft[i]),
                                          dot(-L, normalize(uLDir[i].xyz)));
        }
        float w = 0.5 * uLSoft[i];
        float wrapped = clamp((dot(n, L) + w) / (1.0 + w), 0.0, 1.0);
        vec3 c = uLCol[i].rgb * attenuation;
        if (lit) {
            vec3 h = normalize(L + v);
            float specular = pow(max(dot(n, h), 0.0), mix(6.0, 220.0, 1.0 - uRough)) * (1.0 - uRough);
            sum += (diffuseColor * wrapped + specularColor * specular) * c;
        } else {
            sum += diffuseColor * wrapped * c * 0.6;
        }
    }
    return sum;
}

void main() {
    if (uClip == 1 && vPos.y > uClipY)
        discard;
    if (uScreen == 1) {
        vec2 uv = vUv;
        if (uScreenFlip == 1)
            uv.y = 1.0 - uv.y;
        if (uScreenMirror == 1)
            uv.x = 1.0 - uv.x;
        fragColor = vec4(texture(uScreenTex, uv).rgb * uScreenBright, 1.0);
        return;
    }
    vec4 base = uBase;
    if (uHasBase == 1)
        base *= texture(uBaseTex, vUv);
    if (uMask == 1 && base.a < uCut)
        discard;
    float normalLength = length(vNrm);
    vec3 n = normalLength > 1e-6 ? vNrm / normalLength : vec3(0.0, 1.0, 0.0);
    if (!gl_FrontFacing)
        n = -n;
    vec3 v = normalize(uCamPos - vPos);
    vec3 color;
    if (uLit == 1) {
        vec3 l = normalize(uKeyDir);
        float hemi = 0.5 + 0.5 * n.y;
        vec3 ambient = mix(vec3(0.30, 0.32, 0.38), vec3(1.0), hemi) * uAmb;
        float diffuse = max(dot(n, l), 0.0) * uKey;
        vec3 fillDir = normalize(vec3(-l.x, 0.35, -l.z));
        float fill = max(dot(n, fillDir), 0.0) * uKey * 0.35;
        vec3 h = normalize(l + v);
        float shininess = mix(6.0, 220.0, 1.0 - uRough);
        float specular = pow(max(dot(n, h), 0.0), shininess) * (1.0 - uRough) * uKey;
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 4.0) * (1.0 - uRough) * 0.45;
        vec3 diffuseColor = base.rgb * (1.0 - 0.55 * uMetal);
        vec3 specularColor = mix(vec3(0.05), base.rgb, uMetal);
        color = diffuseColor * (ambient + vec3(diffuse + fill)) + specularColor * (specular + fresnel) +
                placedLights(vPos, n, v, diffuseColor, specularColor, true);
    } else {
        color = base.rgb;
        if (uNL > 0)
            color += placedLights(vPos, n, v, base.rgb, vec3(0.0), false);
    }
    vec3 e = uEmis;
    if (uHasEmis == 1)
        e *= texture(uEmisTex, vUv).rgb;
    color += e * uGlow;
    if (uFloor == 1) {
        vec2 s = gl_FragCoord.xy / uViewport;
        vec3 r = texture(uRefl, s).rgb;
        if (uReflBlur > 0.001) {
            float d = 0.012 * uReflBlur;
            r = 0.4 * r + 0.15 * (texture(uRefl, s + vec2(d, 0.0)).rgb + texture(uRefl, s - vec2(d, 0.0)).rgb +
                                  texture(uRefl, s + vec2(0.0, d)).rgb + texture(uRefl, s - vec2(0.0, d)).rgb);
        }
        color += r * uReflStr * (1.0 - 0.6 * uRough);
    }
    fragColor = vec4(color, uMask == 1 ? 1.0 : base.a);
}
)";

// The quad's corners run from -0.5 to 0.5 across and 0 to 1 upwards, so uFeet is the middle of the
// bottom edge. Height is added along y before uModel applies, and vUv.y is 0 at the top while
// vHeight is 0 at the feet.
const char* const kSlotVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uVP;
uniform mat4 uModel;
uniform vec3 uFeet;
uniform vec3 uRight;
uniform float uW;
uniform float uH;
out vec2 vUv;
out float vHeight;
void main() {
    vec3 p = uFeet + uRight * (aCorner.x * uW) + vec3(0.0, aCorner.y * uH, 0.0);
    vUv = vec2(aCorner.x + 0.5, 1.0 - aCorner.y);
    vHeight = aCorner.y;
    gl_Position = uVP * uModel * vec4(p, 1.0);
}
)";

// The key compares chroma only, so shading on the backdrop matters little: with uThr 0.4 and uSoft
// 0.1, a distance up to 0.2 is transparent and from 0.3 opaque, before uClipB and uClipW stretch
// the result. Alpha is taken before spill removal, which changes the chroma it depends on. Spill
// handles green and blue keys; one where red is largest is left alone. Mirror and flip follow the
// crop, so crop edges belong to the picture as shown. The rim lights pixels whose neighbours 6 and
// 12 texels along uRimDir are keyed out. Colour is not multiplied by alpha.
const char* const kSlotFragment = R"(#version 330 core
in vec2 vUv;
in float vHeight;
uniform sampler2D uTex;
uniform int uFlip;
uniform int uMirror;
uniform vec4 uCrop;
uniform int uKey;
uniform vec3 uKeyCol;
uniform float uThr;
uniform float uSoft;
uniform float uSpill;
uniform float uClipB;
uniform float uClipW;
uniform float uAlpha;
uniform float uFade;
uniform vec4 uRim;
uniform vec2 uRimDir;
uniform vec4 uTint;
uniform float uLift;
uniform vec2 uTexel;
uniform int uSil;
uniform vec3 uLightMul;
out vec4 fragColor;

vec2 chromaPair(vec3 c) {
    return vec2(-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b, 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
}

float keyAlpha(vec3 c) {
    if (uKey == 0)
        return 1.0;
    float d = distance(chromaPair(c), chromaPair(uKeyCol));
    float a = smoothstep(0.5 * uThr, 0.5 * uThr + max(uSoft, 0.001), d);
    return clamp((a - uClipB) / max(0.001, uClipW - uClipB), 0.0, 1.0);
}

vec2 sourceUv(vec2 uv) {
    vec2 s = vec2(mix(uCrop.x, 1.0 - uCrop.z, uv.x), mix(uCrop.y, 1.0 - uCrop.w, uv.y));
    if (uMirror == 1)
        s.x = 1.0 - s.x;
    if (uFlip == 1)
        s.y = 1.0 - s.y;
    return s;
}

float fade() {
    return uFade > 0.0 ? 1.0 - smoothstep(0.0, uFade, vHeight) : 1.0;
}

void main() {
    vec2 uv = vUv;
    if (uSil == 1) {
        float head = 1.0 - smoothstep(0.035, 0.042, length((uv - vec2(0.5, 0.11)) * vec2(1.0, 0.42)));
        float halfWidth = mix(0.40, 0.17, smoothstep(0.30, 1.0, uv.y));
        float body = step(0.215, uv.y) * (1.0 - smoothstep(halfWidth - 0.02, halfWidth, abs(uv.x - 0.5)));
        float neck = step(0.17, uv.y) * step(uv.y, 0.23) * (1.0 - smoothstep(0.07, 0.08, abs(uv.x - 0.5)));
        float shape = max(head, max(body, neck));
        if (shape < 0.01)
            discard;
        fragColor = vec4(vec3(0.62, 0.64, 0.68) * (0.7 + 0.3 * (1.0 - uv.y)) * uLightMul,
                         shape * 0.85 * uAlpha * fade());
        return;
    }
    vec4 c = texture(uTex, sourceUv(uv));
    float a = keyAlpha(c.rgb) * c.a;
    if (uKey == 1 && uSpill > 0.0) {
        if (uKeyCol.g >= uKeyCol.r && uKeyCol.g >= uKeyCol.b) {
            float m = max(c.r, c.b);
            if (c.g > m)
                c.g = mix(c.g, m, uSpill);
        } else if (uKeyCol.b >= uKeyCol.r) {
            float m = max(c.r, c.g);
            if (c.b > m)
                c.b = mix(c.b, m, uSpill);
        }
    }
    if (a < 0.01)
        discard;
    vec3 color = c.rgb * (1.0 + uLift) * uLightMul;
    color = mix(color, color * uTint.rgb * 1.6, uTint.a);
    if (uRim.a > 0.0) {
        vec2 o = uRimDir * uTexel * 6.0;
        float alphaNear = keyAlpha(texture(uTex, sourceUv(uv + o)).rgb);
        float alphaFar = keyAlpha(texture(uTex, sourceUv(uv + 2.0 * o)).rgb);
        float edge = clamp(a - 0.5 * (alphaNear + alphaFar), 0.0, 1.0);
        color += uRim.rgb * edge * uRim.a * 1.5;
    }
    fragColor = vec4(color, a * uAlpha * fade());
}
)";

// Uses the same corner range as the slot quad, hence the different recentring of x and y: vBlob
// runs from -1 to 1 on both axes. The quad lies flat around uCenter, which is in world space since
// no model matrix applies.
const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uVP;
uniform vec3 uCenter;
uniform vec2 uSize;
out vec2 vBlob;
void main() {
    vBlob = vec2(2.0 * aCorner.x, 2.0 * aCorner.y - 1.0);
    vec3 p = uCenter + vec3(aCorner.x * uSize.x, 0.0, (aCorner.y - 0.5) * uSize.y);
    gl_Position = uVP * vec4(p, 1.0);
}
)";

// Full strength up to 0.15 of the radius, nothing from 1 on, so the quad's corners are discarded
// and the blob is an ellipse.
const char* const kShadowFragment = R"(#version 330 core
in vec2 vBlob;
uniform float uAmt;
out vec4 fragColor;
void main() {
    float a = (1.0 - smoothstep(0.15, 1.0, length(vBlob))) * uAmt;
    if (a < 0.003)
        discard;
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Shared by the bright, blur and composite programs, whose fragment stages all read vUv. Positions
// are already in clip space, so no matrix is needed.
const char* const kScreenVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// The largest channel decides and scales all three alike, which keeps the hue: with uThr 0.8,
// (0.9, 0.3, 0.1) is halved to (0.45, 0.15, 0.05).
const char* const kBrightFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform float uThr;
out vec4 fragColor;
void main() {
    vec3 c = texture(uSrc, vUv).rgb;
    float b = max(c.r, max(c.g, c.b));
    fragColor = vec4(c * smoothstep(uThr, uThr + 0.2, b), 1.0);
}
)";

// Blurs along uDir only, so a round blur takes one draw per axis. The offsets fall between texels:
// with linear filtering each fetch blends two, and five fetches cover nine texels. The weights sum
// to 1, so brightness is kept.
const char* const kBlurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uDir;
out vec4 fragColor;
void main() {
    vec3 c = 0.227027 * texture(uSrc, vUv).rgb;
    c += 0.316216 * (texture(uSrc, vUv + 1.3846 * uDir).rgb + texture(uSrc, vUv - 1.3846 * uDir).rgb);
    c += 0.070270 * (texture(uSrc, vUv + 3.2308 * uDir).rgb + texture(uSrc, vUv - 3.2308 * uDir).rgb);
    fragColor = vec4(c, 1.0);
}
)";

// studioFinishOnCpu repeats this arithmetic without the bloom, so the vignette's 0.35, 0.85 and
// 0.8 and the row flip must change in both places. Bloom is added before the exposure and is
// scaled by it too. In a corner d is 0.64 and the smoothstep 0.62, so uVignette 0.5 leaves 69% of
// the light.
const char* const kCompositeFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomAmt;
uniform float uExposure;
uniform float uVignette;
out vec4 fragColor;
void main() {
    vec2 s = vec2(vUv.x, 1.0 - vUv.y);
    vec3 c = texture(uScene, s).rgb;
    if (uBloomAmt > 0.0)
        c += texture(uBloom, s).rgb * uBloomAmt;
    c *= uExposure;
    if (uVignette > 0.0) {
        float d = length((s - 0.5) * vec2(1.0, 0.8));
        c *= 1.0 - uVignette * smoothstep(0.35, 0.85, d);
    }
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// Fn is deduced from the slot, so one template casts to every signature; a missing entry point
// leaves the slot null.
template <typename Fn>
void studioProc(Fn& slot, const char* name)
{
    void* address = tarnwick::getGlProcAddress(name);
    // Compared as a signed integer, so that an all-ones pointer reads as -1.
    const auto value = reinterpret_cast<intptr_t>(address);
    // Some drivers answer small numbers or -1 for names they do not have.
    if (value >= -1 && value <= 3)
        address = nullptr;
    slot = reinterpret_cast<Fn>(address);
}

} // namespace

const StudioGlExtras& studioGlExtras()
{
    // Filled by the first call and then kept, so a name that came back null stays null for the
    // process; the first call belongs after the GL context is ready.
    static const StudioGlExtras extras = [] {
        StudioGlExtras e;
        studioProc(e.depthFunc, "glDepthFunc");
        studioProc(e.depthMask, "glDepthMask");
        studioProc(e.frontFace, "glFrontFace");
        studioProc(e.getIntegerv, "glGetIntegerv");
        studioProc(e.isEnabled, "glIsEnabled");
        studioProc(e.generateMipmap, "glGenerateMipmap");
        studioProc(e.renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
        studioProc(e.uniform3fv, "glUniform3fv");
        studioProc(e.uniform4fv, "glUniform4fv");
        return e;
    }();
    return extras;
}

uint32_t compileStudioShader(uint32_t stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    if (!shader)
        return 0;
    // Null lengths mean the source must end in a zero byte.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // Starts as false, so a query that writes nothing counts as a failure.
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Zeroed and filled to at most 1023 characters, so it prints as an empty string if the
        // driver writes no log.
        char log[1024] = {};
        glGetShaderInfoLog(shader, 1023, nullptr, log);
        std::fprintf(stderr, "[Studio3D] shader failed: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

uint32_t linkStudioProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vertex = compileStudioShader(GL_VERTEX_SHADER, vertexSource);
    if (!vertex)
        return 0;
    const GLuint fragment = compileStudioShader(GL_FRAGMENT_SHADER, fragmentSource);
    // The vertex shader already exists here and has no other owner.
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program, so callers
    // have just the program to delete.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    // Also covers a program name of 0: the query then fails and leaves this false, and
    // glDeleteProgram ignores 0.
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, 1023, nullptr, log);
        std::fprintf(stderr, "[Studio3D] program failed: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Overwrites the names without freeing them, so a filled struct goes through deleteStudioPrograms
// first. All six are tried even after a failure, so one run logs each broken program.
bool buildStudioPrograms(StudioPrograms& p)
{
    p.model = linkStudioProgram(kModelVertex, kModelFragment);
    p.slot = linkStudioProgram(kSlotVertex, kSlotFragment);
    p.shadow = linkStudioProgram(kShadowVertex, kShadowFragment);
    p.bright = linkStudioProgram(kScreenVertex, kBrightFragment);
    p.blur = linkStudioProgram(kScreenVertex, kBlurFragment);
    p.composite = linkStudioProgram(kScreenVertex, kCompositeFragment);
    if (p.model && p.slot && p.shadow && p.bright && p.blur && p.composite)
        return true;
    // Programs that failed are 0 and get skipped; the ones that linked are freed.
    deleteStudioPrograms(p);
    return false;
}

void deleteStudioPrograms(StudioPrograms& p)
{
    // Walks pointers so that the zeroes land in p itself, which makes a second call harmless.
    for (uint32_t* name : {&p.model, &p.slot, &p.shadow, &p.bright, &p.blur, &p.composite}) {
        if (*name)
            glDeleteProgram(*name);
        *name = 0;
    }
}

} // namespace tarnwicklive
