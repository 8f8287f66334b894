// Layers drawn alone on a premultiplied transparent canvas, read back where they were
// drawn and laid over a picture's 4:2:0 planes, give the planes of the same layers drawn
// over that picture in the canvas.
#include "canvas_fixture.h"

#include "core/encode/rgba_to_yuv420.h"
#include "core/encode/patched_yuv_frame.h"
#include "core/gl/drawn_region.h"
#include "core/render/cpu_layer_canvas.h"

#include <GL/gl.h>

#include <random>

namespace {

using gltest::CanvasTest;
using tarnwick::CanvasRect;
using tarnwick::CpuLayerCanvas;
using tarnwick::DrawnRegion;
using tarnwick::PatchedYuvFrame;
using tarnwick::YuvPlanes;

struct RegionCase {
    const char* name;
    std::vector<CanvasRect> added;
    std::vector<CanvasRect> expected;
};

TEST(DrawnRegion, KeepsDisjointEvenRectanglesInsideTheCanvas)
{
    const RegionCase cases[] = {
        {"odd bounds widen to even", {{3, 5, 10, 4}}, {{2, 4, 12, 6}}},
        {"clipped to the canvas", {{-5, 90, 20, 40}}, {{0, 90, 16, 10}}},
        {"outside the canvas adds nothing", {{200, 0, 10, 10}}, {}},
        {"apart pieces stay apart", {{0, 0, 10, 10}, {100, 80, 10, 10}}, {{0, 0, 10, 10}, {100, 80, 10, 10}}},
        {"overlapping pieces merge", {{0, 0, 10, 10}, {6, 6, 10, 10}}, {{0, 0, 16, 16}}},
        {"a merge that reaches a third piece takes it too",
         {{0, 0, 10, 10}, {20, 0, 10, 10}, {8, 0, 14, 4}}, {{0, 0, 30, 10}}},
        {"pieces meeting at an edge do not overlap", {{0, 0, 10, 10}, {10, 0, 10, 10}},
         {{0, 0, 10, 10}, {10, 0, 10, 10}}},
    };
    for (const RegionCase& c : cases) {
        DrawnRegion region;
        region.reset(160, 100);
        for (const CanvasRect& r : c.added)
            region.add(r);
        EXPECT_EQ(region.rects(), c.expected) << c.name;
    }
    DrawnRegion many;
    many.reset(160, 100);
    for (int i = 0; i <= int(DrawnRegion::kMaxRects); ++i)
        many.add({i * 8, 0, 2, 2});
    EXPECT_EQ(many.rects(), (std::vector<CanvasRect>{{0, 0, 130, 2}})) << "too many pieces become their bounding box";

    DrawnRegion turned;
    turned.reset(160, 100);
    const float xs[4] = {50.0f, 60.5f, 50.0f, 39.5f}, ys[4] = {10.0f, 20.0f, 30.5f, 20.0f};
    turned.addQuad(xs, ys);
    EXPECT_EQ(turned.rects(), (std::vector<CanvasRect>{{38, 10, 24, 22}})) << "a turned quad's box";
}

// A picture with one colour per 2x2 block, as decoded 4:2:0 video has one chroma sample
// per block.
std::vector<uint8_t> blockPicture(int w, int h, unsigned seed)
{
    std::mt19937 bits(seed);
    std::vector<uint8_t> pic(size_t(w) * h * 4, 255);
    for (int by = 0; by < h; by += 2)
        for (int bx = 0; bx < w; bx += 2) {
            const uint8_t c[3] = {uint8_t(bits()), uint8_t(bits()), uint8_t(bits())};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    std::copy_n(c, 3, &pic[(size_t(by + dy) * w + bx + dx) * 4]);
        }
    return pic;
}

// Soft alpha across the picture, colours random.
std::vector<uint8_t> softLayer(int w, int h, unsigned seed)
{
    std::mt19937 bits(seed);
    std::vector<uint8_t> pic(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pic[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(bits()), p[1] = uint8_t(bits()), p[2] = uint8_t(bits());
            p[3] = uint8_t(255 * (x + y) / (w + h - 2));
        }
    return pic;
}

TEST_F(CanvasTest, LayersLaidOverPlanesMatchLayersDrawnOverThePicture)
{
    const auto picture = blockPicture(kW, kH, 3);
    const auto soft = softLayer(20, 12, 5);
    const auto half = solid(8, 8, {0, 0, 255, 128});
    const uint32_t pictureTex = renderer.uploadTexture(0, picture.data(), kW, kH);
    const uint32_t softTex = renderer.uploadTexture(0, soft.data(), 20, 12);
    const uint32_t halfTex = renderer.uploadTexture(0, half.data(), 8, 8);
    auto drawLayers = [&] {
        renderer.drawTexture(softTex, 5, 3, 20, 12, 1.0f);
        renderer.drawTexture(halfTex, 15, 9, 8, 8, 0.75f); // over the soft layer's corner
        renderer.drawTextureRotated(halfTex, 44, 30, 8, 8, 30.0f, 1.0f);
    };
    const ptrdiff_t stride = ptrdiff_t(kW) * 4;
    auto planesOf = [&](const std::vector<uint8_t>& bottomFirst, uint8_t* packed) {
        uint8_t* u = packed + kW * kH;
        tarnwick::rgbaToYuv420(bottomFirst.data() + stride * (kH - 1), -stride, kW, kH, packed, kW, u,
                               u + kW / 2, kW);
    };

    // Drawn over the picture in the canvas.
    renderer.drawTexture(pictureTex, 0, 0, kW, kH, 1.0f);
    drawLayers();
    grab();
    std::vector<uint8_t> inCanvas(size_t(kW) * kH * 3 / 2);
    planesOf(pixels, inCanvas.data());

    // Drawn alone, laid over the picture's planes.
    renderer.setPremultipliedCanvas(true);
    renderer.clear(0x00000000);
    ASSERT_TRUE(renderer.drawnRects().empty());
    drawLayers();
    const std::vector<CanvasRect> patches = renderer.drawnRects();
    size_t patchArea = 0;
    for (const CanvasRect& r : patches)
        patchArea += size_t(r.w) * r.h;
    EXPECT_LT(patchArea, size_t(kW) * kH / 3) << "only what was drawn is read back";
    std::vector<uint8_t> frame(PatchedYuvFrame::bytes(kW, kH, patches));
    std::vector<uint8_t> plain(size_t(kW) * kH * 4);
    for (size_t i = 0; i < plain.size(); i += 4) // the picture as GL reads it, bottom first
        std::copy_n(&picture[(size_t(kH - 1 - i / stride) * kW + (i % stride) / 4) * 4], 4, &plain[i]);
    planesOf(plain, frame.data());
    uint8_t* at = PatchedYuvFrame::writeHeader(frame.data(), kW, kH, PatchedYuvFrame::Planes::Bt601, patches);
    for (const CanvasRect& r : patches) {
        renderer.readRect(at, r);
        at += size_t(r.w) * r.h * 4;
    }
    std::vector<uint8_t> laid(size_t(kW) * kH * 3 / 2);
    const YuvPlanes out{laid.data(), laid.data() + kW * kH, laid.data() + kW * kH + kW * kH / 4, kW, kW / 2, 1};
    ASSERT_TRUE(PatchedYuvFrame::compose(frame.data(), kW, kH, out));

    // The same planes, up to the canvas's 8-bit rounding of each blend.
    int worstY = 0, worstC = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            worstY = std::max(worstY, std::abs(int(laid[size_t(y) * kW + x]) - int(inCanvas[size_t(y) * kW + x])));
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x) {
            const int packedU = inCanvas[size_t(kW) * kH + size_t(y) * kW + x];
            const int packedV = inCanvas[size_t(kW) * kH + size_t(y) * kW + kW / 2 + x];
            worstC = std::max({worstC, std::abs(int(out.u[y * out.uvStride + x]) - packedU),
                               std::abs(int(out.v[y * out.uvStride + x]) - packedV)});
        }
    EXPECT_LE(worstY, 2);
    EXPECT_LE(worstC, 2);

    // Clearing what was drawn leaves a wholly transparent canvas.
    renderer.clearDrawnToTransparent();
    EXPECT_TRUE(renderer.drawnRects().empty());
    grab();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0; }));
    for (uint32_t t : {pictureTex, softTex, halfTex})
        glDeleteTextures(1, &t);
}

// The CPU canvas an export without GL composes its layers on reads back what the GL
// canvas reads back for the same draws: the same rectangles and the same premultiplied
// pixels, whether the canvas starts transparent, filled or under a whole picture, and
// when a later picture reuses reads of the one before.
TEST_F(CanvasTest, CpuCanvasReadsBackWhatTheGlCanvasDraws)
{
    const auto picture = blockPicture(kW, kH, 7);
    const auto soft = softLayer(20, 12, 5);
    const auto half = solid(8, 8, {0, 0, 255, 128});
    const auto bar = solid(1, 1, {200, 40, 10, 255});
    struct Pic {
        const std::vector<uint8_t>& px;
        int w, h;
        uint32_t gl = 0, cpu = 0;
    };
    Pic pics[] = {{picture, kW, kH}, {soft, 20, 12}, {half, 8, 8}, {bar, 1, 1}};
    CpuLayerCanvas cpu;
    cpu.reset(kW, kH);
    for (Pic& p : pics) {
        p.gl = renderer.uploadTexture(0, p.px.data(), p.w, p.h);
        p.cpu = cpu.setPicture(0, p.px.data(), p.w, p.h);
        ASSERT_NE(p.cpu, 0u);
    }
    struct Draw {
        int pic, x, y, w, h;
        float alpha;
    };
    const Draw layers[] = {
        {3, 0, 36, kW, 8, 1.0f},  // a solid bar stretched over the width
        {1, 5, 3, 20, 12, 1.0f},  // soft alpha
        {2, 15, 9, 8, 8, 0.75f},  // over the soft layer's corner, faded
        {1, -7, 30, 20, 12, 1.0f}, // partly left of the canvas, over the bar
        {2, 60, -3, 8, 8, 1.0f},  // partly off the top right corner
    };
    struct Start {
        const char* name;
        int how; // 0 transparent, 1 filled black, 2 the whole picture under the layers
    };
    // The largest difference between the two canvases over what was drawn.
    auto worstDifference = [&] {
        int worst = 0;
        for (const CanvasRect& r : cpu.drawnRects()) {
            std::vector<uint8_t> fromGl(size_t(r.w) * r.h * 4), fromCpu(fromGl.size());
            renderer.readRect(fromGl.data(), r);
            cpu.readRect(fromCpu.data(), r);
            for (size_t i = 0; i < fromGl.size(); ++i)
                worst = std::max(worst, std::abs(int(fromGl[i]) - int(fromCpu[i])));
        }
        return worst;
    };
    auto drawBoth = [&](const Draw& d) {
        renderer.drawTexture(pics[d.pic].gl, d.x, d.y, d.w, d.h, d.alpha);
        return cpu.draw(pics[d.pic].cpu, d.x, d.y, d.w, d.h, d.alpha);
    };
    renderer.setPremultipliedCanvas(true);
    for (const Start start : {Start{"transparent", 0}, Start{"filled", 1}, Start{"whole picture", 2}}) {
        renderer.clear(start.how == 1 ? 0xFF000000u : 0x00000000u);
        cpu.clear();
        if (start.how == 1)
            cpu.fill(0xFF000000u);
        if (start.how == 2) {
            renderer.drawTexture(pics[0].gl, 0, 0, kW, kH, 1.0f);
            cpu.drawWholeCanvas(picture.data());
        }
        for (const Draw& d : layers)
            ASSERT_TRUE(drawBoth(d)) << start.name;
        ASSERT_EQ(cpu.drawnRects(), renderer.drawnRects()) << start.name;
        EXPECT_LE(worstDifference(), 1) << start.name;
    }

    // Following pictures on a transparent canvas: the same layers again are copied from
    // the reads before; a moved layer or a picture replaced under its name is blended anew.
    const uint32_t halfName = pics[2].cpu;
    const auto other = solid(8, 8, {255, 255, 0, 200});
    enum Reuse { None, Some, All };
    struct Next {
        const char* name;
        int moveSoft;
        bool replaceHalf;
        Reuse reuse; // of the reads of the picture before
    };
    for (const Next next : {Next{"first after a filled canvas", 0, false, None}, Next{"same layers", 0, false, All},
                            Next{"soft layer moved", 2, false, Some}, Next{"picture replaced", 2, true, Some}}) {
        if (next.replaceHalf) {
            renderer.uploadTexture(pics[2].gl, other.data(), 8, 8);
            ASSERT_EQ(cpu.setPicture(halfName, other.data(), 8, 8), halfName);
        }
        renderer.clearDrawnToTransparent();
        cpu.clear();
        for (Draw d : layers) {
            if (d.pic == 1 && d.y == 3)
                d.x += next.moveSoft;
            ASSERT_TRUE(drawBoth(d)) << next.name;
        }
        const int64_t before = cpu.cachedReads();
        EXPECT_LE(worstDifference(), 1) << next.name;
        const int64_t reused = cpu.cachedReads() - before, rects = int64_t(cpu.drawnRects().size());
        EXPECT_EQ(reused == 0 ? None : reused == rects ? All : Some, next.reuse) << next.name << ": " << reused;
    }
    // A picture shown at another size needs a shader: the CPU canvas refuses it.
    cpu.clear();
    EXPECT_FALSE(cpu.canDraw(pics[1].cpu, 40, 24));
    EXPECT_FALSE(cpu.draw(pics[1].cpu, 0, 0, 40, 24, 1.0f));
    EXPECT_FALSE(cpu.draw(99, 0, 0, 20, 12, 1.0f)) << "unknown picture";
    EXPECT_TRUE(cpu.drawnRects().empty());
    for (Pic& p : pics)
        glDeleteTextures(1, &p.gl);
}

} // namespace
