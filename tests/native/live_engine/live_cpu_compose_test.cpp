// The CPU compositor: its pictures and draws on small canvases, its colour pass of clip
// planes, and the program pictures it composes against the GPU path's for the same scenes
// (windows turned, pinned, keyed, with blurred fills and a reflection, fed RGBA or planes
// or showing a guest and a web page, under a frame picture, a background, a logo and the
// graphic layers: a text item on its fill strip, a scroll bar, the stamp, a sticker).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live/engine/live_cpu_compositor.h"
#include "live/engine/live_engine_win.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"
#include "live/sources/live_shown_reduction.h"
#include "live/sources/live_yuv_to_rgba.h"
#include "live_fakes.h"
#include "yuv_planes.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> rgbaOf(int w, int h, const std::function<uint32_t(int, int)>& argbAt)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = argbAt(x, y);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = uint8_t(c >> 24);
        }
    return px;
}

const uint8_t* pixelAt(const LiveCpuCompositor& c, int x, int y)
{
    return c.pixels() + (size_t(y) * c.width() + x) * 4;
}

} // namespace

TEST(LiveCpuCompositor, PicturesArePremultipliedOnlyWhereTransparentAndComeBackStraight)
{
    const std::vector<uint8_t> opaque = rgbaOf(3, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 80 + y); });
    LiveCpuPicture a;
    a.assign(opaque.data(), 3, 2);
    EXPECT_TRUE(a.opaque);
    std::vector<uint8_t> back;
    a.straightInto(back);
    EXPECT_EQ(back, opaque);

    const std::vector<uint8_t> half = {200, 100, 50, 128, 10, 20, 30, 255};
    LiveCpuPicture b;
    b.assign(half.data(), 2, 1);
    EXPECT_FALSE(b.opaque);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b.pixels.data());
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4], 10) << "opaque pixels keep their colour";
    b.straightInto(back);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(back[i], half[i], 2) << i;
}

TEST(LiveCpuCompositor, DrawsPlaceBlendKeyAndPinLikeTheGpu)
{
    LiveCpuCompositor c;
    const std::vector<uint8_t> quarters = rgbaOf(4, 4, [](int x, int y) {
        return x < 2 ? (y < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 2 ? 0xFF0000FFu : 0xFFFFFFFFu);
    });
    LiveCpuPicture pic;
    pic.assign(quarters.data(), 4, 4);

    // Texel for pixel: an exact copy, nothing outside the box.
    ASSERT_TRUE(c.begin(8, 8, 0xFF102030u));
    c.drawPicture(pic, {2, 2, 4, 4});
    EXPECT_EQ(pixelAt(c, 2, 2)[0], 255);
    EXPECT_EQ(pixelAt(c, 5, 5)[1], 255);
    EXPECT_EQ(pixelAt(c, 4, 2)[2], 255);
    EXPECT_EQ(pixelAt(c, 1, 1)[0], 0x10);
    EXPECT_EQ(pixelAt(c, 6, 6)[2], 0x30);
    // Mirrored through a negative extent.
    c.drawPicture(pic, {2, 2, 4, 4, 1, 0, -1, 1});
    EXPECT_EQ(pixelAt(c, 2, 2)[2], 255) << "blue comes to the left";

    // Half alpha over black.
    const std::vector<uint8_t> white = rgbaOf(1, 1, [](int, int) { return 0xFFFFFFFFu; });
    LiveCpuPicture w;
    w.assign(white.data(), 1, 1);
    ASSERT_TRUE(c.begin(8, 8, 0xFF000000u));
    c.drawPicture(w, {0, 0, 8, 8}, 0.5f);
    EXPECT_NEAR(pixelAt(c, 3, 3)[0], 128, 1);

    // The key takes the key colour out and leaves far colours as they are.
    const std::vector<uint8_t> greenRed =
        rgbaOf(8, 1, [](int x, int) { return x < 4 ? 0xFF00FF00u : 0xFFFF0000u; });
    LiveCpuPicture keyed;
    keyed.assign(greenRed.data(), 8, 1);
    ASSERT_TRUE(c.begin(8, 8, 0xFF0000FFu));
    c.drawKeyed(keyed, {0, 0, 8, 8}, 1.0f, LiveCpuKey{});
    EXPECT_EQ(pixelAt(c, 1, 4)[2], 255) << "the background shows through the green";
    EXPECT_EQ(pixelAt(c, 1, 4)[1], 0);
    EXPECT_EQ(pixelAt(c, 6, 4)[0], 255) << "red stays";
    EXPECT_EQ(pixelAt(c, 6, 4)[2], 0);

    // A layer laid back on its own box is the direct draw; a turned one leaves the
    // corners it turned away from.
    ASSERT_TRUE(c.begin(8, 8, 0xFF000000u));
    ASSERT_TRUE(c.beginLayer({2, 2, 4, 4}));
    c.drawPicture(pic, {2, 2, 4, 4});
    c.endLayer({{{2, 2}, {6, 2}, {6, 6}, {2, 6}}});
    EXPECT_NEAR(pixelAt(c, 2, 2)[0], 255, 1);
    EXPECT_NEAR(pixelAt(c, 5, 5)[1], 255, 1);
    EXPECT_EQ(pixelAt(c, 1, 1)[0], 0);
    ASSERT_TRUE(c.begin(64, 64, 0xFF000000u));
    ASSERT_TRUE(c.beginLayer({16, 16, 32, 32}));
    c.drawPicture(w, {16, 16, 32, 32});
    c.endLayer({{{32, 8}, {56, 32}, {32, 56}, {8, 32}}}); // a diamond
    EXPECT_EQ(pixelAt(c, 17, 17)[0], 0) << "a corner of the box outside the diamond";
    EXPECT_NEAR(pixelAt(c, 32, 32)[0], 255, 1);
    // A perspective pin: the short side narrows the picture, the middle stays covered.
    ASSERT_TRUE(c.begin(64, 64, 0xFF000000u));
    ASSERT_TRUE(c.beginLayer({16, 16, 32, 32}));
    c.drawPicture(w, {16, 16, 32, 32});
    c.endLayer({{{16, 16}, {48, 24}, {48, 40}, {16, 48}}});
    EXPECT_NEAR(pixelAt(c, 40, 32)[0], 255, 1);
    EXPECT_EQ(pixelAt(c, 46, 18)[0], 0);
}

TEST(LiveCpuCompositor, TheColourGoesWhereNoCopyLandedBeforeABlendAndNothingOfTheLastFrameStays)
{
    LiveCpuCompositor c;
    const std::vector<uint8_t> green = rgbaOf(1, 1, [](int, int) { return 0xFF00FF00u; });
    const std::vector<uint8_t> white = rgbaOf(2, 2, [](int, int) { return 0xFFFFFFFFu; });
    LiveCpuPicture g, w;
    g.assign(green.data(), 1, 1);
    w.assign(white.data(), 2, 2);
    ASSERT_TRUE(c.begin(8, 8, 0xFFFF0000u));
    c.drawPicture(g, {0, 0, 8, 8});
    EXPECT_EQ(pixelAt(c, 7, 7)[1], 255) << "the last frame: green everywhere";

    struct Case {
        const char* name;
        std::vector<LiveCpuPlacement> copies; // opaque, upright
        bool blendAfter;                      // half-alpha white over all of it
        uint8_t leftRed, rightRed, rightBlue; // pixels (1, 4) and (6, 4)
    };
    const Case cases[] = {
        {"left half copied", {{0, 0, 4, 8}}, false, 255, 0, 255},
        {"left half copied, then a blend", {{0, 0, 4, 8}}, true, 255, 128, 255},
        {"four quarters cover it", {{0, 0, 4, 4}, {4, 0, 4, 4}, {0, 4, 4, 4}, {4, 4, 4, 4}}, false, 255, 255, 255},
        {"a copy inside the band of another", {{0, 2, 4, 6}, {5, 0, 2, 8}}, false, 255, 255, 255},
        {"nothing copied, a blend", {}, true, 128, 128, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c.begin(8, 8, 0xFF0000FFu));
        for (const LiveCpuPlacement& p : k.copies)
            c.drawPicture(w, p);
        if (k.blendAfter)
            c.drawPicture(w, {0, 0, 8, 8}, 0.5f);
        EXPECT_NEAR(pixelAt(c, 1, 4)[0], k.leftRed, 1);
        EXPECT_NEAR(pixelAt(c, 6, 4)[0], k.rightRed, 1);
        EXPECT_NEAR(pixelAt(c, 6, 4)[2], k.rightBlue, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t* p = pixelAt(c, x, y);
                ASSERT_FALSE(p[0] == 0 && p[1] == 255 && p[2] == 0) << "the last frame's green at " << x << "," << y;
            }
    }
    // Rows above the second case's copy: the colour, not the last frame.
    ASSERT_TRUE(c.begin(8, 8, 0xFF0000FFu));
    c.drawPicture(w, {0, 2, 4, 6});
    EXPECT_EQ(pixelAt(c, 1, 0)[2], 255);
    EXPECT_EQ(pixelAt(c, 1, 0)[0], 0);
}

// The encoder and the monitor take the finished picture uncopied: what they keep must stay
// as it was drawn while later pictures are drawn, and canvases let go are drawn into again.
TEST(LiveCpuCompositor, APictureKeptByAReaderStaysAsDrawnWhileTheNextOnesAreDrawn)
{
    LiveCpuCompositor c;
    ASSERT_TRUE(c.begin(8, 8, 0xFFFF0000u));
    std::shared_ptr<const void> kept = c.keepPixels();
    const uint8_t* red = c.pixels();
    ASSERT_TRUE(c.begin(8, 8, 0xFF0000FFu));
    EXPECT_NE(c.pixels(), red) << "drawn over a picture a reader keeps";
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    EXPECT_EQ(pixelAt(c, 7, 7)[2], 255);
    kept.reset();

    // Readers keeping the two latest pictures: a few canvases go round.
    std::set<const uint8_t*> canvases;
    std::deque<std::shared_ptr<const void>> readers;
    for (int frame = 0; frame < 30; ++frame) {
        const uint32_t level = uint32_t(frame * 8);
        ASSERT_TRUE(c.begin(8, 8, 0xFF000000u | level));
        readers.push_back(c.keepPixels());
        canvases.insert(c.pixels());
        if (readers.size() > 2)
            readers.pop_front();
        EXPECT_EQ(pixelAt(c, 3, 3)[2], level);
    }
    EXPECT_LE(canvases.size(), 4u);
    // Not kept by anyone: the same canvas every picture.
    readers.clear();
    ASSERT_TRUE(c.begin(8, 8, 0xFF000000u));
    const uint8_t* alone = c.pixels();
    ASSERT_TRUE(c.begin(8, 8, 0xFF000001u));
    EXPECT_EQ(c.pixels(), alone);
}

namespace {

// The colour pass as the GPU evaluates it, in doubles: chroma sampled bilinearly at the
// pixel's centre from the half-size planes, edges clamped.
std::array<double, 3> shaderColour(const LiveYuvPlanes& p, const uint8_t* u, const uint8_t* v, int32_t uvRow,
                                   int32_t step, int x, int y)
{
    const int32_t cw = p.width / 2, ch = p.height / 2;
    auto sample = [&](const uint8_t* plane) {
        const double sx = (x + 0.5) / 2.0 - 0.5, sy = (y + 0.5) / 2.0 - 0.5;
        const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
        const double fx = sx - x0, fy = sy - y0;
        auto at = [&](int i, int j) {
            return double(plane[size_t(std::clamp(j, 0, ch - 1)) * uvRow + size_t(std::clamp(i, 0, cw - 1)) * step]);
        };
        return ((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1))) /
               255.0;
    };
    const LiveYuvCoefficients c = liveYuvCoefficients(p.matrix, p.fullRange);
    const int32_t yRow = p.strideY > 0 ? p.strideY : p.width;
    const double Y = (p.y[size_t(y) * yRow + x] / 255.0 - c.yOffset) * c.yScale;
    const double cb = (sample(u) - 128.0 / 255.0) * c.chromaScale, cr = (sample(v) - 128.0 / 255.0) * c.chromaScale;
    return {Y + c.crToR * cr, Y - c.cbToG * cb - c.crToG * cr, Y + c.cbToB * cb};
}

} // namespace

TEST(LiveCpuCompositor, PlanesConvertAsTheColourPassWithEachMatrixRangeLayoutAndStride)
{
    struct Case {
        int32_t matrix;
        bool fullRange, nv12;
        int32_t width, height, padY, padUV;
    };
    const Case cases[] = {{709, false, false, 38, 22, 0, 0}, {601, true, false, 64, 16, 10, 6},
                          {2020, false, true, 38, 22, 0, 0}, {709, true, true, 50, 12, 6, 4}};
    for (const Case& k : cases) {
        const int32_t cw = k.width / 2, ch = k.height / 2, step = k.nv12 ? 2 : 1;
        const int32_t yRow = k.width + k.padY, uvRow = cw * step + k.padUV;
        std::vector<uint8_t> y(size_t(yRow) * k.height), u(size_t(uvRow) * ch), v(size_t(uvRow) * ch);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t((i * 37) ^ (i >> 3));
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 53 + 7);
            v[i] = uint8_t(255 - i * 29);
        }
        LiveYuvPlanes p;
        p.y = y.data();
        p.u = u.data();
        p.v = k.nv12 ? nullptr : v.data();
        p.width = k.width;
        p.height = k.height;
        p.nv12 = k.nv12;
        p.matrix = k.matrix;
        p.fullRange = k.fullRange;
        p.strideY = k.padY ? yRow : 0;
        p.strideUV = k.padUV ? uvRow : 0;
        std::vector<uint8_t> rgba(size_t(k.width) * k.height * 4);
        ASSERT_TRUE(liveYuvToRgba(p, rgba.data())) << k.matrix;
        int worst = 0;
        for (int py = 0; py < k.height; ++py)
            for (int px = 0; px < k.width; ++px) {
                const auto want =
                    shaderColour(p, u.data(), k.nv12 ? u.data() + 1 : v.data(), uvRow, step, px, py);
                const uint8_t* got = &rgba[(size_t(py) * k.width + px) * 4];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(got[c]) - int(std::lround(std::clamp(want[size_t(c)], 0.0, 1.0) * 255.0))));
                ASSERT_EQ(got[3], 255);
            }
        EXPECT_LE(worst, 1) << k.matrix << (k.nv12 ? " nv12" : " planar");
    }
    // An odd size stays with the GPU's pass: nothing is written.
    std::vector<uint8_t> plane(64, 128), out(4 * 15 * 4, 7);
    LiveYuvPlanes odd;
    odd.y = odd.u = odd.v = plane.data();
    odd.width = 15;
    odd.height = 4;
    EXPECT_FALSE(liveYuvToRgba(odd, out.data()));
    EXPECT_EQ(out[0], 7);
}

namespace {

constexpr int32_t kParityW = 480;
constexpr int32_t kParityH = 270;

struct ParityScene {
    const char* name;
    bool layers;   // background, frame picture with a see-through middle, and a logo
    bool graphics; // a text item with its strip, a scroll bar, the stamp and a sticker, held still
    bool planes = false; // the windows get 4:2:0 planes (BT.709, limited range), as decoded clips
    // The planes stay alive with the picture (as a clip source's do), so the CPU converts
    // them at the size each window shows them.
    bool planesKept = false;
    double minPsnr = 40.0;
    // The first two windows show a guest (its picture pushed into the call's share, as the
    // call hands it over) and a web page (its pictures handed as the browser helper's
    // client hands them: an owned RGBA copy each time).
    bool guestAndPage = false;
    // The canvas colour: the desk sends 0 (no colour) for a scene without one.
    uint32_t background = 0xFF102030u;
};

// A page whose browser keeps painting one picture.
class ParityPage final : public LivePageSource {
public:
    explicit ParityPage(std::vector<uint8_t> rgba) : rgba_(std::move(rgba)) {}
    bool start(const std::string&, int32_t, int32_t, int32_t) override { return true; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture& out) override
    {
        out.rgba = rgba_;
        out.width = kParityW;
        out.height = kParityH;
        return true;
    }

private:
    std::vector<uint8_t> rgba_;
};

// The graphic layers with nothing moving: one line staying, a scroll bar of speed 0, a
// sticker without animation and the stamp at a fixed wall clock.
void addStillGraphics(LiveEngineWin& engine)
{
    LiveScrollStyle scroll;
    scroll.fontSize = 20.0f;
    engine.SetScroll("Breaking: the council meets tonight on the harbour plans.", scroll, 0xCC800000u, 30, 10, 0.0,
                     false, 20, 40, 0);
    engine.SetScrollOffset(300.0, 0);
    engine.wallClockMs = [] { return int64_t(1772719629000); };
    LiveStampStyle stamp;
    stamp.timeFormat = "HH:mm:ss";
    engine.SetStamp(stamp, true);
    engine.stampShown.store(true);
    LiveTextStyle text;
    text.width = 220;
    text.height = 40;
    text.fontSize = 24.0f;
    text.fillMode = 2;
    text.strokeEnabled = true;
    engine.ReloadTextItems(0, {"Live from the harbour"}, {}, text, 600000, "none", 500, 0);
    engine.UpdateText(0, 0.05, 0.72);
    engine.stickerLoader = [](const std::string&, std::vector<uint8_t>& px, int32_t& w, int32_t& h) {
        w = 64;
        h = 48;
        px = rgbaOf(w, h, [](int x, int y) { return x > 8 && x < 56 && y > 8 && y < 40 ? 0x00000000u : 0xE04040FFu; });
        return true;
    };
    engine.SetStickers("parity", R"([{"path":"a","cx":0.6,"cy":0.25,"scale":0.15,"stayMs":600000}])");
}

// The six windows of the compose bench, each fed a moving-looking pattern once.
std::vector<LiveComposedWindow> parityWindows()
{
    std::vector<LiveComposedWindow> list;
    auto add = [&](int id, double x, double y, double w, double h) -> LiveWindowSpec& {
        LiveComposedWindow win;
        win.spec.id = id;
        win.spec.kind = kLiveSourceClips;
        win.spec.x = x, win.spec.y = y, win.spec.w = w, win.spec.h = h;
        list.push_back(win);
        return list.back().spec;
    };
    add(0, 0.0, 0.0, 0.5, 0.5).srcFit = 1;
    list.back().spec.fitBlur = true;
    add(1, 0.5, 0.0, 0.3, 0.5).srcFit = 1;
    list.back().spec.fitBlur = true;
    add(2, 0.0, 0.5, 0.33, 0.33).chroma.enabled = true;
    add(3, 0.35, 0.5, 0.3, 0.3).boxRot = 12.0;
    LiveWindowSpec& pinned = add(4, 0.7, 0.5, 0.28, 0.3);
    pinned.pinActive = true;
    pinned.pin = {0.05, 0.05, -0.05, 0.1, 0.0, 0.0, 0.05, -0.05};
    LiveWindowSpec& reflecting = add(5, 0.55, 0.05, 0.2, 0.2);
    reflecting.reflGiven = true;
    reflecting.reflTarget = 1;
    return list;
}

std::vector<uint8_t> parityPattern(int seed)
{
    return rgbaOf(kParityW, kParityH, [seed](int x, int y) {
        const uint32_t r = uint32_t((x / 3) * (seed + 1)) & 255, g = uint32_t(y + seed * 40) & 255,
                       b = uint32_t((x + y) / 4 + seed * 60) & 255;
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    });
}

// The engine's delivered picture of the scene composed the given way, with the number of
// frames its CPU composed.
std::vector<uint8_t> composeParityScene(const ParityScene& scene, int32_t compositor, int64_t& cpuFrames,
                                        int64_t& wholeFrames, int32_t* colourPasses = nullptr)
{
    LiveEngineWin engine;
    engine.setSourceFactory(std::make_shared<livetest::FakeSourceFactory>());
    engine.compositor.store(compositor);
    engine.backgroundColor.store(scene.background);
    LivePreviewConfig config;
    config.width = kParityW;
    config.height = kParityH;
    if (!engine.StartPreview(config)) {
        ADD_FAILURE() << engine.previewError();
        return {};
    }
    if (scene.layers) {
        using Group = LiveEngineWin::LayerPicture;
        engine.handOverLayerPicture(Group::Background, engine.requestLayerPicture(Group::Background),
                                    rgbaOf(kParityW, kParityH, [](int x, int) { return 0xFF203040u + uint32_t(x / 8); }),
                                    kParityW, kParityH);
        engine.handOverLayerPicture(Group::Logo, engine.requestLayerPicture(Group::Logo),
                                    rgbaOf(32, 18, [](int x, int) { return x < 16 ? 0xFFFFFFFFu : 0x80FF8000u; }), 32,
                                    18);
    }
    if (scene.guestAndPage) {
        engine.videoCall().init("[]");
        const std::shared_ptr<LiveGuestSourceWin> guest = engine.videoCall().addGuest("ann", "box-1");
        const std::vector<uint8_t> px = parityPattern(0);
        guest->pushPicture(px.data(), kParityW, kParityH);
    }
    std::atomic<bool> fed{false};
    engine.PostToRenderThread([&] {
        engine.sceneWindows = parityWindows();
        engine.sceneApplied = true;
        for (size_t i = 0; i < engine.sceneWindows.size(); ++i) {
            const std::vector<uint8_t> px = parityPattern(int(i));
            if (scene.guestAndPage && i == 0) {
                engine.sceneWindows[i].spec.kind = kLiveSourceGuest;
                engine.sceneWindows[i].spec.path = "box-1";
                continue; // the engine takes the guest's picture itself
            }
            if (scene.guestAndPage && i == 1) {
                engine.sceneWindows[i].spec.kind = kLiveSourcePage;
                engine.sceneWindows[i].run.page = std::make_shared<ParityPage>(px);
                continue;
            }
            if (scene.planes) {
                const auto planes =
                    std::make_shared<const std::vector<uint8_t>>(livetest::yuv420PlanesOf(px, kParityW, kParityH));
                LiveSourcePicture picture;
                picture.yuv = true;
                picture.width = kParityW;
                picture.height = kParityH;
                if (scene.planesKept)
                    picture.keep = planes;
                picture.planeY = planes->data();
                picture.planeU = picture.planeY + size_t(kParityW) * kParityH;
                picture.planeV = picture.planeU + size_t(kParityW / 2) * (kParityH / 2);
                engine.TakeClipPicture(engine.sceneWindows[i], picture);
                continue;
            }
            engine.UploadWindowPixels(engine.sceneWindows[i], px.data(), kParityW, kParityH);
            engine.NoteWindowOpacity(engine.sceneWindows[i], px.data());
        }
        if (scene.layers) {
            const std::vector<uint8_t> frame = rgbaOf(kParityW, kParityH, [](int x, int y) {
                const bool hole = x > kParityW / 10 && x < kParityW * 9 / 10 && y > kParityH / 10 && y < kParityH * 8 / 10;
                return hole ? 0x00C0A000u : 0xFFC0A000u;
            });
            engine.UploadFramePicture(frame.data(), kParityW, kParityH);
        }
        fed.store(true);
    });
    if (scene.graphics)
        addStillGraphics(engine);
    for (int i = 0; i < 500 && !fed.load(); ++i)
        std::this_thread::sleep_for(10ms);
    // A few frames after the pictures arrived (the text and sticker pictures come from the
    // asset queue), the next delivered one.
    const int64_t from = engine.framesDelivered.load();
    for (int i = 0; i < 500 && engine.framesDelivered.load() < from + (scene.graphics ? 12 : 4); ++i)
        std::this_thread::sleep_for(10ms);
    engine.grabRequest.store(true);
    std::vector<uint8_t> grab;
    int32_t w = 0, h = 0;
    for (int i = 0; i < 500 && !(engine.takeGrab(grab, w, h) && !engine.grabRequest.load()); ++i)
        std::this_thread::sleep_for(10ms);
    cpuFrames = engine.cpuFramesComposed.load();
    wholeFrames = engine.cpuFramesWhole.load();
    engine.StopLive();
    if (colourPasses)
        *colourPasses = engine.yuvTargetDefinitions();
    if (scene.guestAndPage)
        engine.videoCall().release();
    EXPECT_EQ(w, kParityW);
    return grab;
}

double psnrRgb(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 3; ++c, ++n) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
        }
    return n == 0 ? 0.0 : sum == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// Some pixel of the rectangle differs clearly between the two pictures.
bool differsIn(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const LiveCpuRect& r)
{
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * kParityW + x) * 4 + c;
                if (i < a.size() && i < b.size() && std::abs(int(a[i]) - int(b[i])) > 40)
                    return true;
            }
    return false;
}

} // namespace

TEST(LiveCpuCompose, TheCpuPictureMatchesTheGpuPictureOfTheSameScene)
{
    const ParityScene scenes[] = {{"six windows", false, false},
                                  {"six windows under the layers", true, false},
                                  {"six windows under every graphic layer", true, true},
                                  {"six clip windows of 4:2:0 planes", true, false, true},
                                  {"six clip windows of planes converted at their shown size", true, false, true, true,
                                   35.0},
                                  {"a guest, a web page and four windows under every graphic layer", true, true, false,
                                   false, 45.0, true},
                                  {"six windows and the graphics on the clear colour 0", false, true, false, false, 40.0,
                                   false, 0x00000000u}};
    // The scene without graphics that each graphics scene is set against: one picture,
    // composed the first time it is needed.
    std::vector<uint8_t> plain;
    for (const ParityScene& scene : scenes) {
        int64_t gpuCpuFrames = 0, gpuWholeFrames = 0, cpuFrames = 0, wholeFrames = 0;
        // Two engines of their own, each mostly waiting for its next frames: the GPU's
        // picture is composed beside the CPU's.
        auto gpuPicture = std::async(std::launch::async, [&] {
            return composeParityScene(scene, LiveEngineWin::kCompositorGpu, gpuCpuFrames, gpuWholeFrames);
        });
        int32_t colourPasses = 0;
        const std::vector<uint8_t> cpu =
            composeParityScene(scene, LiveEngineWin::kCompositorCpu, cpuFrames, wholeFrames, &colourPasses);
        const std::vector<uint8_t> gpu = gpuPicture.get();
        ASSERT_FALSE(gpu.empty()) << scene.name;
        ASSERT_EQ(gpu.size(), cpu.size()) << scene.name;
        EXPECT_EQ(gpuCpuFrames, 0) << scene.name;
        EXPECT_GT(cpuFrames, 0) << scene.name << ": the CPU composed the frames";
        // The layers too: the last frames skip the GPU path altogether.
        EXPECT_GT(wholeFrames, 0) << scene.name;
        EXPECT_GE(psnrRgb(gpu, cpu), scene.minPsnr) << scene.name;
        // Planes the CPU converts at their shown size never go through the GPU's colour
        // pass while no GPU frame needs them, not even for a window's first picture.
        if (scene.planesKept) {
            EXPECT_EQ(colourPasses, 0) << scene.name;
        }
        if (scene.guestAndPage) {
            // The guest's and the page's pictures did show: the scene with the same
            // pictures fed straight to the windows gives the same frame.
            ParityScene fed = scene;
            fed.guestAndPage = false;
            int64_t fedCpu = 0, fedWhole = 0;
            const std::vector<uint8_t> same = composeParityScene(fed, LiveEngineWin::kCompositorCpu, fedCpu, fedWhole);
            EXPECT_GE(psnrRgb(same, cpu), 45.0) << scene.name;
        }
        if (!scene.graphics)
            continue;
        // The graphics did show: the same scene without them differs where each lies (the
        // scroll band, the text on its strip, the sticker's border).
        if (plain.empty()) {
            int64_t plainCpu = 0, plainWhole = 0;
            plain = composeParityScene({"plain", true, false}, LiveEngineWin::kCompositorCpu, plainCpu, plainWhole);
        }
        const LiveCpuRect shown[] = {{40, 232, 380, 26}, {24, 194, 220, 40}, {260, 42, 50, 6}};
        for (const LiveCpuRect& r : shown)
            EXPECT_TRUE(differsIn(plain, cpu, r)) << r.x << "," << r.y;
    }
}

namespace {

// A smooth picture of its size whose colours change across it (so a wrong part or a
// wrong scale shows), as 4:2:0 planes of the even size around it.
struct ShownPlanes {
    std::vector<uint8_t> planes;
    LiveYuvPlanes view;
    int32_t evenWidth = 0, evenHeight = 0;
};

ShownPlanes shownPlanesOf(int32_t w, int32_t h)
{
    ShownPlanes s;
    s.evenWidth = (w + 1) & ~1;
    s.evenHeight = (h + 1) & ~1;
    const std::vector<uint8_t> rgba = rgbaOf(s.evenWidth, s.evenHeight, [&](int x, int y) {
        const double fx = double(x) / s.evenWidth, fy = double(y) / s.evenHeight;
        const uint32_t r = uint32_t(40 + 170 * fx), g = uint32_t(50 + 150 * fy),
                       b = uint32_t(128 + 90 * std::sin(6.0 * fx + 4.0 * fy));
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    });
    s.planes = livetest::yuv420PlanesOf(rgba, s.evenWidth, s.evenHeight);
    s.view.y = s.planes.data();
    s.view.u = s.view.y + size_t(s.evenWidth) * s.evenHeight;
    s.view.v = s.view.u + size_t(s.evenWidth / 2) * (s.evenHeight / 2);
    s.view.width = w;
    s.view.height = h;
    s.view.strideY = s.evenWidth;
    s.view.strideUV = s.evenWidth / 2;
    return s;
}

// The part of the full-size picture each output pixel covers, averaged (fractional
// edges weighted).
std::vector<uint8_t> boxScaled(const std::vector<uint8_t>& full, int32_t fullWidth, const LiveShownPart& part)
{
    std::vector<uint8_t> out(size_t(part.outWidth) * part.outHeight * 4);
    const double sx = double(part.width) / part.outWidth, sy = double(part.height) / part.outHeight;
    for (int j = 0; j < part.outHeight; ++j)
        for (int i = 0; i < part.outWidth; ++i) {
            const double x0 = part.x + i * sx, x1 = x0 + sx, y0 = part.y + j * sy, y1 = y0 + sy;
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y)
                for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
                    const double wgt = (std::min(x1, x + 1.0) - std::max(x0, double(x))) *
                                       (std::min(y1, y + 1.0) - std::max(y0, double(y)));
                    const uint8_t* p = &full[(size_t(y) * fullWidth + x) * 4];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += wgt * p[c];
                    weight += wgt;
                }
            for (int c = 0; c < 3; ++c)
                out[(size_t(j) * part.outWidth + i) * 4 + c] = uint8_t(std::lround(sum[c] / weight));
            out[(size_t(j) * part.outWidth + i) * 4 + 3] = 255;
        }
    return out;
}

} // namespace

// A window's picture converted at the size and part its box shows: the part grown to whole
// pixels and even corners, the size that of the box (never more than the part), and the
// pixels those of the full-size colour pass scaled down, for whole pictures, crops,
// mirrored placements, odd sizes and boxes larger than the picture.
TEST(LiveCpuCompositor, PlanesConvertAtTheirShownSizeAsTheFullPictureScaledDown)
{
    struct Case {
        const char* name;
        int32_t width, height;
        double u, v, du, dv, drawnW, drawnH;
        LiveShownPart expected;
    };
    const Case cases[] = {
        {"quarter of the canvas", 640, 360, 0, 0, 1, 1, 320, 180, {0, 0, 640, 360, 320, 180}},
        {"preview quarter", 640, 360, 0, 0, 1, 1, 160, 90, {0, 0, 640, 360, 160, 90}},
        {"fractional box", 640, 360, 0, 0, 1, 1, 212.4, 119.6, {0, 0, 640, 360, 213, 120}},
        {"odd picture", 321, 181, 0, 0, 1, 1, 107, 61, {0, 0, 321, 181, 107, 61}},
        {"crop", 640, 360, 0.25, 0.125, 0.5, 0.75, 160, 135, {160, 44, 320, 271, 160, 135}},
        {"odd crop", 321, 181, 0.5, 0.5, 0.5, 0.5, 80, 45, {160, 90, 161, 91, 80, 45}},
        {"mirrored", 640, 360, 1, 0, -1, 1, 320, 180, {0, 0, 640, 360, 320, 180}},
        {"box larger than the picture", 320, 180, 0, 0, 1, 1, 640, 360, {0, 0, 320, 180, 320, 180}},
    };
    LivePlaneScaler scaler;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LiveShownPart part = liveShownPart(k.width, k.height, k.u, k.v, k.du, k.dv, k.drawnW, k.drawnH);
        EXPECT_EQ(part.x, k.expected.x);
        EXPECT_EQ(part.y, k.expected.y);
        EXPECT_EQ(part.width, k.expected.width);
        EXPECT_EQ(part.height, k.expected.height);
        EXPECT_EQ(part.outWidth, k.expected.outWidth);
        EXPECT_EQ(part.outHeight, k.expected.outHeight);

        const ShownPlanes s = shownPlanesOf(k.width, k.height);
        LiveYuvPlanes evenView = s.view;
        evenView.width = s.evenWidth;
        evenView.height = s.evenHeight;
        std::vector<uint8_t> full(size_t(s.evenWidth) * s.evenHeight * 4);
        ASSERT_TRUE(liveYuvToRgba(evenView, full.data()));
        std::vector<uint8_t> shown(size_t(part.outWidth) * part.outHeight * 4);
        ASSERT_TRUE(scaler.convert(s.view, part, shown.data()));
        EXPECT_GE(psnrRgb(shown, boxScaled(full, s.evenWidth, part)), 35.0);
    }
    // A part outside the picture is refused, and nothing is written.
    const ShownPlanes s = shownPlanesOf(64, 36);
    std::vector<uint8_t> px(16 * 16 * 4, 7);
    EXPECT_FALSE(scaler.convert(s.view, {32, 0, 40, 36, 16, 16}, px.data()));
    EXPECT_FALSE(scaler.convert(s.view, {1, 0, 32, 36, 16, 16}, px.data()));
    EXPECT_EQ(px[0], 7);

    // One scaler taking turns between shapes and colour matrices (two windows of one clip,
    // more shapes than it keeps) gives each what a scaler of its own gives.
    const ShownPlanes t = shownPlanesOf(640, 360);
    const std::array<LiveShownPart, 6> turns = {{{0, 0, 640, 360, 320, 180},
                                                 {0, 0, 640, 360, 160, 90},
                                                 {160, 44, 320, 270, 160, 135},
                                                 {0, 0, 640, 360, 100, 60},
                                                 {0, 0, 640, 360, 64, 36},
                                                 {0, 0, 640, 360, 320, 180}}};
    LivePlaneScaler taking;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < turns.size(); ++i) {
            LiveYuvPlanes view = t.view;
            view.matrix = (round + int(i)) % 2 ? 601 : 709;
            view.fullRange = round == 2;
            std::vector<uint8_t> got(size_t(turns[i].outWidth) * turns[i].outHeight * 4);
            std::vector<uint8_t> own(got.size());
            ASSERT_TRUE(taking.convert(view, turns[i], got.data()));
            LivePlaneScaler alone;
            ASSERT_TRUE(alone.convert(view, turns[i], own.data()));
            ASSERT_EQ(got, own) << "round " << round << ", shape " << i;
        }
}

// The preview's picture of a clip made from the program's converted picture of the same
// pixels: where it is half that size, it matches the preview's own conversion
// from the planes (a picture of fine detail, where a part shifted by a pixel or a filter
// that skips pixels shows); anything else is converted from the planes.
TEST(LiveCpuCompositor, APartAtUpToHalfTheSizeOfAnotherIsReducedFromItsPixelsAsItsOwnConversion)
{
    struct Case {
        const char* name;
        double u, v, du, dv, largeW, largeH, smallW, smallH;
        bool reducible;
    };
    const Case cases[] = {
        {"the preview's quarter beside the program's", 0, 0, 1, 1, 320, 180, 160, 90, true},
        {"odd boxes", 0, 0, 1, 1, 213, 121, 107, 61, true},
        {"a crop", 0.25, 0.125, 0.5, 0.75, 160, 135, 80, 68, true},
        {"a little smaller", 0, 0, 1, 1, 320, 180, 300, 170, false},
        {"a third of the size", 0, 0, 1, 1, 320, 180, 100, 60, false},
        {"other pixels of the picture", 0.25, 0.125, 0.5, 0.75, 320, 180, 160, 90, false},
    };
    // Cells of three pixels in two greys, under a slow colour change.
    const int32_t width = 640, height = 360;
    const std::vector<uint8_t> rgba = rgbaOf(width, height, [&](int x, int y) {
        const uint32_t cell = ((x / 3) + (y / 3)) % 2 ? 60u : 200u;
        const uint32_t r = cell, g = uint32_t(cell * 0.8 + 40.0 * x / width), b = uint32_t(cell * 0.6 + 60.0 * y / height);
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    });
    const std::vector<uint8_t> buffer = livetest::yuv420PlanesOf(rgba, width, height);
    LiveYuvPlanes planes;
    planes.y = buffer.data();
    planes.u = planes.y + size_t(width) * height;
    planes.v = planes.u + size_t(width / 2) * (height / 2);
    planes.width = width;
    planes.height = height;
    LivePlaneScaler scaler;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The crop of "other pixels" is asked of the small box only.
        const bool otherPixels = !k.reducible && k.du == 0.5 && k.largeW == 320;
        const LiveShownPart large = otherPixels ? liveShownPart(width, height, 0, 0, 1, 1, k.largeW, k.largeH)
                                                : liveShownPart(width, height, k.u, k.v, k.du, k.dv, k.largeW, k.largeH);
        const LiveShownPart small = liveShownPart(width, height, k.u, k.v, k.du, k.dv, k.smallW, k.smallH);
        EXPECT_EQ(liveShownReducible(large, small), k.reducible);
        EXPECT_FALSE(liveShownReducible(small, large)) << "never made larger";
        std::vector<uint8_t> largePixels(size_t(large.outWidth) * large.outHeight * 4);
        ASSERT_TRUE(scaler.convert(planes, large, largePixels.data()));
        std::vector<uint8_t> reduced(size_t(small.outWidth) * small.outHeight * 4, 7);
        ASSERT_EQ(liveReduceShown(large, largePixels.data(), small, reduced.data()), k.reducible);
        if (!k.reducible) {
            EXPECT_EQ(reduced.front(), 7) << "nothing is written";
            continue;
        }
        std::vector<uint8_t> own(reduced.size());
        ASSERT_TRUE(scaler.convert(planes, small, own.data()));
        EXPECT_GE(psnrRgb(reduced, own), 32.0);
        for (size_t i = 3; i < reduced.size(); i += 4)
            ASSERT_EQ(reduced[i], 255) << "opaque";
    }
}
