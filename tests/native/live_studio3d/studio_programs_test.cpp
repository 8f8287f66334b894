/*
 * Checks the studio's shader programs one pixel at a time on a 32 by 32 target. A test calls begin
 * with a program, sets its uniforms and textures, then calls finish, which draws one of the
 * prepared quads and reads a pixel back. Expected values are worked out on the CPU with the same
 * formulas the shaders are held to. The order matters: uniforms go to the program in use, which
 * begin selects and finish drops.
 */
#include "live/studio3d/studio_gl_programs.h"

#include <algorithm>
#include <cmath>

#include "studio_gl_fixture.h"

using namespace tarnwicklive;
using namespace studiotest;

namespace {

// Even, so the default probe (16, 16) lies half a pixel off the exact centre.
constexpr int kProbeSize = 32;

// A framebuffer of its own and the two quads the programs draw with.
class StudioProgramsTest : public StudioGlTest {
protected:
    void SetUp() override
    {
        // The context comes first; without a current one no program compiles and no texture can be
        // made.
        StudioGlTest::SetUp();
        ASSERT_TRUE(buildStudioPrograms(programs));
        target = makeTexture(kProbeSize, kProbeSize, {});
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // All three quads are four-corner triangle strips. This one is a flat x and y, with x
        // centred on zero and y rising from 0 at the feet to 1.
        const float slot[] = {-0.5f, 0, 0.5f, 0, -0.5f, 1, 0.5f, 1};
        slotArray = quad(slot, sizeof slot, {{0, 2, 8, 0}});
        // Position and texture coordinate, 4 floats or 16 bytes a corner, covering clip space from
        // -1 to 1.
        const float screen[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        screenArray = quad(screen, sizeof screen, {{0, 2, 16, 0}, {1, 2, 16, 8}});
        // Position, normal and texture coordinate, 8 floats or 32 bytes a corner. It lies in the
        // plane z = 0 and faces +z.
        const float model[] = {-1, -1, 0, 0, 0, 1, 0, 0, 1, -1, 0, 0, 0, 1, 1, 0,
                               -1, 1,  0, 0, 0, 1, 0, 1, 1, 1,  0, 0, 0, 1, 1, 1};
        modelArray = quad(model, sizeof model, {{0, 3, 32, 0}, {1, 3, 32, 12}, {2, 2, 32, 24}});
    }

    void TearDown() override
    {
        // Before the base class, which releases the context the programs live in.
        deleteStudioPrograms(programs);
        StudioGlTest::TearDown();
    }

    struct Attribute {
        GLuint index;
        GLint size;
        GLsizei stride;
        size_t offset;
    };

    // Uploads the corners and returns a vertex array ready to draw. glVertexAttribPointer ties the
    // buffer bound at that moment to the array, so the buffer's own name is not needed later.
    // Stride and offset are in bytes.
    GLuint quad(const float* data, size_t bytes, std::initializer_list<Attribute> attributes)
    {
        GLuint array = 0, buffer = 0;
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        for (const Attribute& a : attributes) {
            glEnableVertexAttribArray(a.index);
            glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, a.stride, reinterpret_cast<const void*>(a.offset));
        }
        glBindVertexArray(0);
        return array;
    }

    // GL gives -1 for a name the program doesn't use and ignores a uniform set there, so a
    // misspelt name makes no GL error and shows only as a wrong pixel.
    GLint at(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

    // Blending is off so that the pixel read back is what the shader wrote, alpha included. The
    // target is bound anew each time because readFramebuffer leaves framebuffer 0 bound.
    void begin(GLuint program)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kProbeSize, kProbeSize);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
    }

    // Draws the strip and reads the whole target back for one pixel; y counts from the bottom, as
    // GL stores rows.
    Pixel finish(GLuint array, int x = kProbeSize / 2, int y = kProbeSize / 2)
    {
        glBindVertexArray(array);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        glUseProgram(0);
        return readFramebuffer(framebuffer, kProbeSize, kProbeSize).at(x, y);
    }

    // The slot program over the whole target showing one colour with a key.
    Pixel keyed(const float color[3], const float key[3], float thr, float soft, float spill, float clipB, float clipW)
    {
        // Colours pass through 8 bits, so 0.5 reaches the shader as 128 / 255. The tolerances in
        // the tests leave room for this.
        const std::vector<uint8_t> rgba = {uint8_t(std::lround(color[0] * 255)), uint8_t(std::lround(color[1] * 255)),
                                           uint8_t(std::lround(color[2] * 255)), 255};
        const GLuint picture = makeTexture(1, 1, rgba);
        const GLuint p = programs.slot;
        begin(p);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(at(p, "uVP"), 1, GL_FALSE, identity);
        glUniformMatrix4fv(at(p, "uModel"), 1, GL_FALSE, identity);
        // Feet at y = -1 and a size of 2 by 2 stretch the quad's x of -0.5..0.5 and y of 0..1 to
        // the full -1..1 of clip space.
        glUniform3f(at(p, "uFeet"), 0, -1, 0);
        glUniform3f(at(p, "uRight"), 1, 0, 0);
        glUniform1f(at(p, "uW"), 2);
        glUniform1f(at(p, "uH"), 2);
        glUniform1i(at(p, "uKey"), 1);
        glUniform3f(at(p, "uKeyCol"), key[0], key[1], key[2]);
        glUniform1f(at(p, "uThr"), thr);
        glUniform1f(at(p, "uSoft"), soft);
        glUniform1f(at(p, "uSpill"), spill);
        glUniform1f(at(p, "uClipB"), clipB);
        glUniform1f(at(p, "uClipW"), clipW);
        // Full alpha and a neutral light, so that only the key settings can change the pixel.
        glUniform1f(at(p, "uAlpha"), 1);
        glUniform3f(at(p, "uLightMul"), 1, 1, 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, picture);
        glUniform1i(at(p, "uTex"), 0);
        const Pixel out = finish(slotArray);
        glDeleteTextures(1, &picture);
        return out;
    }

    StudioPrograms programs;
    GLuint target = 0, framebuffer = 0, slotArray = 0, screenArray = 0, modelArray = 0;
};

// Distance in Cb and Cr alone. Each row of weights sums to zero, so greys of any brightness land
// on the same point; grey to pure green is about 0.534.
float chromaDistance(const float a[3], const float b[3])
{
    const auto cb = [](const float* c) { return -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2]; };
    const auto cr = [](const float* c) { return 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2]; };
    return std::hypot(cb(a) - cb(b), cr(a) - cr(b));
}

// The threshold that puts colour at smoothstep value `raw` against key with softness.
float thresholdFor(const float color[3], const float key[3], float soft, float raw)
{
    // Inverts smoothstep by bisection, which works because 3x^2 - 2x^3 rises steadily from 0 to 1.
    // Forty halvings exceed what a float can resolve.
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
        const float x = 0.5f * (lo + hi);
        (3 * x * x - 2 * x * x * x < raw ? lo : hi) = x;
    }
    // Solves x = (distance - threshold / 2) / soft for the threshold. Grey against green with
    // softness 0.2 and raw 0.5 has x = 0.5, so 2 x (0.534 - 0.1) = about 0.868.
    return 2.0f * (chromaDistance(color, key) - lo * soft);
}

TEST_F(StudioProgramsTest, ChromaKeyClipAndSpill)
{
    const float green[3] = {0, 1, 0}, blue[3] = {0, 0, 1}, grey[3] = {0.5f, 0.5f, 0.5f}, red[3] = {1, 0, 0};
    EXPECT_EQ(keyed(green, green, 0.3f, 0.05f, 0, 0, 1).a, 0) << "the key colour is cut";
    // A chroma distance beyond half the threshold plus the softness is kept whole.
    const float thr = 2.0f * (chromaDistance(grey, green) - 0.05f - 0.01f);
    EXPECT_EQ(keyed(grey, green, thr, 0.05f, 0, 0, 1).a, 255);
    EXPECT_EQ(keyed(red, green, 0.3f, 0.05f, 0, 0, 1).a, 255);

    struct ClipCase {
        float raw;
        int alpha;
    };
    // Clipping to 0.2..0.8 rescales the raw alpha: (0.5 - 0.2) / 0.6 = 0.5 gives 128, while 0.9
    // gives 1.17 and is held at 255. Without the clip, 0.9 stays near 230.
    for (const ClipCase& c : {ClipCase{0.5f, 128}, ClipCase{0.9f, 255}}) {
        const float t = thresholdFor(grey, green, 0.2f, c.raw);
        EXPECT_NEAR(keyed(grey, green, t, 0.2f, 0, 0.2f, 0.8f).a, c.alpha, 3) << "raw key alpha " << c.raw;
        EXPECT_NEAR(keyed(grey, green, t, 0.2f, 0, 0, 1).a, std::lround(c.raw * 255), 3) << "no clip";
    }

    const float bluish[3] = {0.4f, 0.2f, 0.8f};
    // Threshold 0 and a tiny softness keep the colour opaque, so only the spill correction acts:
    // blue falls from 0.8 to 0.4, which is 102.
    const Pixel spilled = keyed(bluish, blue, 0.0f, 0.001f, 1.0f, 0, 1);
    EXPECT_NEAR(spilled.b, 102, 2) << "blue down to the larger of red and green";
    EXPECT_NEAR(spilled.r, 102, 2);
    const Pixel redKey = keyed(bluish, red, 0.0f, 0.001f, 1.0f, 0, 1);
    EXPECT_NEAR(redKey.b, 204, 2) << "a red key gets no spill correction";
}

TEST_F(StudioProgramsTest, CompositeExposureVignetteAndBloom)
{
    // Single-texel textures, so the sampling position can't affect the result. The bloom is pure
    // red and leaves green free to measure exposure and vignette.
    const GLuint scene = makeTexture(1, 1, {64, 64, 64, 255});
    const GLuint bloom = makeTexture(1, 1, {255, 0, 0, 255});
    const GLuint p = programs.composite;
    struct Case {
        float exposure, vignette, bloomAmount;
        int x, y, expected;
    };
    // The centre of pixel (0, 0) is 0.484 from the middle each way; with y scaled by 0.8 the
    // distance is about 0.620. That gives k = 0.541, a smoothstep of 0.561 and 64 x (1 - 0.12 x
    // 0.561) = about 60.
    const float corner = std::hypot((0.5f / kProbeSize - 0.5f), (0.5f / kProbeSize - 0.5f) * 0.8f);
    const float k = std::clamp((corner - 0.35f) / 0.5f, 0.0f, 1.0f);
    const int cornerValue = int(std::lround(64 * (1 - 0.12f * (3 * k * k - 2 * k * k * k))));
    for (const Case& c : {Case{1, 0, 0, 16, 16, 64}, Case{2, 0, 0, 16, 16, 128}, Case{0.5f, 0, 0, 16, 16, 32},
                          Case{1, 0.12f, 0, 16, 16, 64}, Case{1, 0.12f, 0, 0, 0, cornerValue},
                          Case{1, 0, 0.5f, 16, 16, 64}}) {
        begin(p);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bloom);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(at(p, "uScene"), 0);
        glUniform1i(at(p, "uBloom"), 1);
        glUniform1f(at(p, "uBloomAmt"), c.bloomAmount);
        glUniform1f(at(p, "uExposure"), c.exposure);
        glUniform1f(at(p, "uVignette"), c.vignette);
        const Pixel px = finish(screenArray, c.x, c.y);
        EXPECT_NEAR(px.g, c.expected, 1) << "exposure " << c.exposure << " vignette " << c.vignette;
        if (c.bloomAmount > 0)
            EXPECT_NEAR(px.r, 64 + 128, 2) << "bloom adds its amount";
        else
            EXPECT_EQ(px.r, px.g) << "no bloom without an amount";
    }
    // Makes sure the corner case really asks for darkening; at 64 it would pass without a
    // vignette.
    EXPECT_LT(cornerValue, 64);

    // A bloom texture of NaN spoils any picture that samples it: amount 0 must not.
    GLuint poison = 0;
    // NaN times zero is still NaN, so scaling the sample by an amount of 0 would not hide it. It
    // needs a float texture, as 8-bit texels can't hold NaN.
    const float nan[4] = {NAN, NAN, NAN, NAN};
    glGenTextures(1, &poison);
    glBindTexture(GL_TEXTURE_2D, poison);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nan);
    // Without this the default filter expects mipmaps, the texture counts as incomplete, and the
    // shader would read black instead of NaN.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    begin(p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, poison);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(at(p, "uScene"), 0);
    glUniform1i(at(p, "uBloom"), 1);
    glUniform1f(at(p, "uBloomAmt"), 0.0f);
    glUniform1f(at(p, "uExposure"), 1.0f);
    glUniform1f(at(p, "uVignette"), 0.0f);
    EXPECT_NEAR(finish(screenArray).g, 64, 1) << "bloom amount 0 never samples the bloom texture";
    glDeleteTextures(1, &poison);
}

TEST_F(StudioProgramsTest, BulbReachEndsAtItsRange)
{
    const GLuint p = programs.model;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        float z;
        int expected;
    };
    // The base colour alone gives 128. A bulb with range 8 adds nothing at 8 or at 12, and at 4 it
    // lifts the pixel by about 19.
    for (const Case& c : {Case{8.0f, 128}, Case{12.0f, 128}, Case{4.0f, 147}}) {
        begin(p);
        glUniformMatrix4fv(at(p, "uVP"), 1, GL_FALSE, identity);
        glUniformMatrix4fv(at(p, "uModel"), 1, GL_FALSE, identity);
        glUniform3f(at(p, "uCamPos"), 0, 0, 5);
        glUniform1i(at(p, "uLit"), 0);
        glUniform4f(at(p, "uBase"), 0.5f, 0.5f, 0.5f, 1);
        glUniform1i(at(p, "uNL"), 1);
        // Four lights of four floats each; the initialisers fill the first and the rest are zero.
        // The whole array is uploaded, but uNL is 1.
        const float lightPos[16] = {0, 0, c.z, 0};
        const float lightDir[16] = {0, 0, -1, 0};
        // The fourth value is the range that the distances above are measured against.
        const float lightCol[16] = {1, 1, 1, 8};
        glUniform4fv(at(p, "uLPos"), 4, lightPos);
        glUniform4fv(at(p, "uLDir"), 4, lightDir);
        glUniform4fv(at(p, "uLCol"), 4, lightCol);
        glUniform1f(at(p, "uLSoft[0]"), 0.5f);
        EXPECT_NEAR(finish(modelArray).g, c.expected, 2) << "bulb at distance " << c.z;
    }
}

} // namespace
