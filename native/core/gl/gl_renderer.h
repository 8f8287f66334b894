#pragma once

#include "core/gl/drawn_region.h"
#include "core/video/yuv_color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// The OpenGL 3.3 drawing object of the library. One per drawing thread, used only while
// that thread's GlContext is current. It composes pictures into an off-screen canvas:
// RGBA textures and Y/U/V planes drawn into rectangles given in canvas pixels (origin at
// the top left, y downwards), keyed, blurred, outlined, clipped, and read back to
// memory. Pictures read back from the canvas arrive bottom row first (OpenGL order).
//
// Colours given as one number are 0xAARRGGBB; key colours are (r, g, b) in 0..1.
// Every program but the textured quad is optional: without it, its operations fall back
// (keyed draws become plain draws, GPU blur becomes CPU blur, borders become rasterised
// shapes, YUV draws draw nothing).
class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the programs and makes the unit quad. Creates no framebuffer.
    bool init(int32_t canvasWidth, int32_t canvasHeight);
    void release();
    bool isInitialised() const { return initialised; }

    // Canvas framebuffer (RGBA texture as colour attachment 0).
    bool createFramebuffer(int32_t width, int32_t height);
    void bindFramebuffer();
    void bindDefaultFramebuffer();
    // Viewport in window pixels, bottom-left origin.
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void clear(uint32_t argb);
    // Scissor rectangle in canvas pixels, mapped through the recorded viewport.
    void setScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void disableScissor();
    // Scissor test on with an empty rectangle: nothing is drawn until the next scissor.
    void setEmptyScissor();

    // RGBA pixels, rows top first. Name 0 creates a texture; a known name is redefined.
    uint32_t uploadTexture(uint32_t texture, const uint8_t* rgba, int32_t width, int32_t height);
    // Uploads a YUV picture into three plane textures on the given texture units.
    // Chroma planes are 4:2:0; NV12 has one interleaved UV plane. Returns the width.
    int32_t uploadYuvTextures(uint32_t yTexture, uint32_t uvTexture, uint32_t vTexture,
                              int32_t yUnit, int32_t uvUnit, int32_t vUnit,
                              const uint8_t* y, const uint8_t* u, const uint8_t* v,
                              int32_t yStride, int32_t uvStride, int32_t width, int32_t height,
                              bool nv12);

    void drawTexture(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float alpha);
    void drawTextureRotated(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                            float angleDeg, float alpha);
    void drawTextureCropped(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                            int32_t texW, int32_t texH, float alpha);
    void drawTextureQuarterTurn(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                int32_t turn, float alpha);
    void drawTextureFlipped(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float alpha);
    // The texture rectangle (u, v, du, dv; negative du or dv mirror) with the plain program:
    // what key mode 0 draws, without the key's cost per pixel.
    void drawTextureRect(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, float u, float v,
                         float du, float dv, float alpha);

    // Matte clip levels and matte preview for every later keyed draw.
    void setChromaClip(float clipBlack, float clipWhite, bool mattePreview);
    void drawTextureKeyed(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                          float keyR, float keyG, float keyB, float threshold, float softness,
                          float spill, float alpha,
                          float texU = 0.0f, float texV = 0.0f, float texW = 1.0f, float texH = 1.0f);
    void drawTextureKeyedRotated(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                                 float keyR, float keyG, float keyB, float threshold,
                                 float softness, float spill, float angleDeg, float alpha,
                                 float texU = 0.0f, float texV = 0.0f, float texW = 1.0f,
                                 float texH = 1.0f);
    // Key mode 0 opaque (texture rectangle only), 1 chroma key, 2 luma key.
    void drawTextureKeyedMode(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h,
                              int32_t keyMode, float keyR, float keyG, float keyB,
                              float threshold, float softness, float spill, float alpha,
                              float texU = 0.0f, float texV = 0.0f, float texW = 1.0f,
                              float texH = 1.0f);
    void drawYuvKeyed(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                      int32_t uvStride, int32_t width, int32_t height, bool nv12,
                      int32_t x, int32_t yPos, int32_t w, int32_t h,
                      float keyR, float keyG, float keyB, float threshold, float softness,
                      float spill, float angleDeg, float alpha, const YuvColor& color = YuvColor{});

    // Opaque YUV draw. The crop is in the displayed picture's space unless
    // cropInStoredSpace; rotation (0, 90, 180, 270) turns the picture clockwise.
    void drawYuv(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                 int32_t uvStride, int32_t width, int32_t height,
                 int32_t x, int32_t yPos, int32_t w, int32_t h, bool nv12, int32_t rotation,
                 int32_t cropX, int32_t cropY, int32_t cropW, int32_t cropH,
                 bool cropInStoredSpace, const YuvColor& color = YuvColor{});
    // Cross-fade of two YUV pictures of the same size and layout; mix 0 shows `cur`.
    void drawYuvBlend(const uint8_t* curY, const uint8_t* curU, const uint8_t* curV,
                      const uint8_t* nextY, const uint8_t* nextU, const uint8_t* nextV,
                      int32_t yStride, int32_t uvStride, int32_t width, int32_t height,
                      int32_t x, int32_t yPos, int32_t w, int32_t h, bool nv12, int32_t rotation,
                      int32_t cropX, int32_t cropY, int32_t cropW, int32_t cropH,
                      bool cropInStoredSpace, float mix, const YuvColor& color = YuvColor{});

    // Blurs ("blur" or any other text) or pixelates ("pixelate") a canvas region.
    void blurRegion(int32_t x, int32_t y, int32_t w, int32_t h, float strength, bool round,
                    const std::string& mode);
    void blurRegionCpu(int32_t x, int32_t y, int32_t w, int32_t h, float strength, bool round,
                       const std::string& mode);
    // Outline of a rectangle or ellipse; lineWidth counts 1/200ths of the canvas height.
    void drawBorder(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, float lineWidth,
                    bool round, float angleDeg);
    // Rasterised outline ("round", "arrow", anything else a rectangle), thickness in pixels.
    void drawShape(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb, float thickness,
                   const std::string& shape);

    // Asynchronous read-back through two pixel-pack buffers: each finishReadback returns
    // the picture of the startReadback before the latest one. The first finish after
    // initReadback holds no picture.
    void initReadback(int32_t width, int32_t height);
    void startReadback();
    bool finishReadback(uint8_t* destination, int32_t width, int32_t height);
    // Synchronous RGBA read of (0, 0, width, height) of the bound read framebuffer.
    void readPixels(uint8_t* destination, int32_t width, int32_t height);
    // Synchronous RGBA read of one canvas rectangle, rows bottom first.
    void readRect(uint8_t* destination, const CanvasRect& rect);

    // Premultiplied canvas: blended draws keep colour premultiplied by a coverage alpha
    // that is 1 wherever the canvas was opaque, so layers drawn on a transparent canvas
    // can later be laid over a picture exactly as if they had been drawn on it. Colour
    // results on an opaque canvas are the same either way.
    void setPremultipliedCanvas(bool on) { premultipliedCanvas = on; }
    // The pictures of the next plain draws have full alpha in every pixel: drawn at alpha 1
    // they replace what lies under them, so they are written without blending (the same
    // pixels, and software rasterisers skip reading the canvas).
    void setOpaqueSource(bool on) { opaqueSource = on; }
    // The canvas rectangles drawn on since the last clear (a clear to an opaque colour
    // counts as drawing the whole canvas).
    const std::vector<CanvasRect>& drawnRects() const { return drawn.rects(); }
    // Something outside the draw calls (an upload into the canvas) wrote every pixel.
    void markWholeCanvasDrawn() { drawn.addWholeCanvas(); }
    // Clears what was drawn since the last clear back to transparent, touching nothing else.
    void clearDrawnToTransparent();

    // Block size of blur and pixelation for a strength (2..32).
    static int32_t blurBlockSize(float strength);

    int32_t canvasWidth() const { return canvasW; }
    int32_t canvasHeight() const { return canvasH; }
    uint32_t canvasTexture() const { return fboTexture; }
    uint32_t canvasFramebuffer() const { return fbo; }
    bool hasYuvProgram() const { return yuvProg.id != 0; }
    bool hasYuvBlendProgram() const { return blendProg.id != 0; }
    bool hasChromaKeyProgram() const { return keyProg.id != 0; }
    bool hasChromaYuvProgram() const { return keyYuvProg.id != 0; }
    bool hasBlurProgram() const { return blurProg.id != 0; }
    bool hasBorderProgram() const { return borderProg.id != 0; }

private:
    struct QuadProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, uTexture = -1, uAlpha = -1;
    };
    struct YuvColorLocations {
        int32_t uYuvMatrix = -1, uYuvOffset = -1;
    };
    struct YuvProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, yTexture = -1, uvTexture = -1, isNV12 = -1, vTexture = -1;
        YuvColorLocations color;
    };
    struct YuvBlendProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, curYTexture = -1, curUVTexture = -1, curVTexture = -1;
        int32_t nextYTexture = -1, nextUVTexture = -1, nextVTexture = -1, isNV12 = -1, uAlpha = -1;
        YuvColorLocations color;
    };
    struct KeyLocations {
        int32_t uChromaColor = -1, uChromaThreshold = -1, uChromaSoftness = -1, uChromaSpill = -1;
        int32_t uChromaClipBlack = -1, uChromaClipWhite = -1, uMattePreview = -1;
    };
    struct BlurProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, uTexture = -1, uAlpha = -1, uTexel = -1, uRadius = -1, uMode = -1;
        int32_t uBlocks = -1, uRound = -1;
    };
    struct BorderProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, uColor = -1, uLW = -1, uRound = -1;
    };
    struct ChromaKeyProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, uTexture = -1, uAlpha = -1, uKeyMode = -1, uTexRect = -1;
        KeyLocations key;
    };
    struct ChromaYuvProgram {
        uint32_t id = 0;
        int32_t uMVP = -1, yTexture = -1, uvTexture = -1, vTexture = -1, isNV12 = -1, uAlpha = -1;
        KeyLocations key;
        YuvColorLocations color;
    };

    // Matrices of a quad in canvas pixels; each notes the quad in the drawn region.
    void placementMatrix(float m[16], float x, float y, float w, float h);
    void rotatedMatrix(float m[16], float x, float y, float w, float h, float angleDeg);
    void noteDrawn(const float xs[4], const float ys[4]);
    // Whether a draw of w x h pixels shows the (linearly filtered) texture texel for pixel.
    bool texelForPixel(uint32_t texture, int32_t w, int32_t h) const;
    void setTextureFilter(uint32_t texture, int32_t filter);
    // Standard "over" blending, premultiplied on a premultiplied canvas.
    void enableOverBlend();
    // Texture coordinates of the quad's corners: top-left, top-right, bottom-right,
    // bottom-left, as (u, v) pairs. Written for one draw, then restoreUnitQuad().
    void writeQuadTexCoords(const float uv[8]);
    void restoreUnitQuad();
    void drawQuad();
    // Blends the texture over the quad placed by the matrix; the quad program stays bound.
    void drawTextureQuad(uint32_t texture, const float m[16], float alpha);
    void ensurePlaneTextures();
    void uploadPlanes(uint32_t yTex, uint32_t uvTex, uint32_t vTex, int32_t yUnit, int32_t uvUnit,
                      int32_t vUnit, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                      int32_t yStride, int32_t uvStride, int32_t width, int32_t height, bool nv12);
    void setYuvColor(const YuvColorLocations& loc, const YuvColor& color);
    void setKeyUniforms(const KeyLocations& loc, float r, float g, float b, float threshold,
                        float softness, float spill);
    // Crop and turn of a YUV draw: the quad corners' texture coordinates; false when the
    // unit quad serves. Logs the first few turned or cropped draws when `log`.
    bool yuvTexCoords(float uv[8], int32_t width, int32_t height, int32_t rotation, int32_t cropX,
                      int32_t cropY, int32_t cropW, int32_t cropH, bool cropInStoredSpace,
                      bool log) const;
    void drawKeyed(uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, int32_t keyMode,
                   float keyR, float keyG, float keyB, float threshold, float softness,
                   float spill, float angleDeg, float alpha, float texU, float texV, float texW,
                   float texH);

    int32_t canvasW = 0, canvasH = 0;
    DrawnRegion drawn;
    bool unitQuad = true; // the quad's texture coordinates span the texture once
    bool premultipliedCanvas = false;
    bool opaqueSource = false;
    int32_t viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    QuadProgram quadProg;
    QuadProgram copyProg; // made on first use
    bool copyProgFailed = false;
    bool ensureCopyProgram();
    uint32_t quadVao = 0, quadVbo = 0;
    uint32_t fbo = 0, fboTexture = 0;
    YuvProgram yuvProg;
    uint32_t yTex = 0, uvTex = 0, vTex = 0;
    YuvBlendProgram blendProg;
    uint32_t nextYTex = 0, nextUvTex = 0, nextVTex = 0;
    BlurProgram blurProg;
    uint32_t blurScratch = 0;
    BorderProgram borderProg;
    ChromaKeyProgram keyProg;
    ChromaYuvProgram keyYuvProg;
    float clipBlack = 0.0f;
    float clipWhite = 1.0f;
    int32_t mattePreview = 0;
    uint32_t packBuffers[2] = {0, 0};
    int32_t currentPack = 0;
    bool readbackReady = false;
    int32_t readbackW = 0, readbackH = 0;
    bool initialised = false;
};

} // namespace tarnwick
