// Window composition goldens on a 320 × 180 canvas: sizing modes, zoom, offsets, crops,
// flips, stored rotation, bottom-up cameras, backgrounds, empty and layout-only boxes
// and the chroma key. Colours are compared with a tolerance.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

#include "compose_thread.h"
#include "core/gl/gl_functions.h"
#include "core/gl/gl_renderer.h"
#include "live/engine/layer_alpha_runs.h"
#include "live/engine/live_engine_win.h"
#include "live/engine/window_layout.h"
#include "live/engine/window_placement.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

// The canvas is 16:9, and quarter fractions fall on whole pixels: 0.25 of 320 is 80 and 0.25 of
// 180 is 45. The expected positions in the tests are worked out from these two sizes, so changing
// them moves every hand-computed coordinate below.
constexpr int32_t kCanvasW = 320;
constexpr int32_t kCanvasH = 180;

// Channels are int rather than bytes so that near() can subtract two colours and get a negative
// difference. No alpha is kept: the checks look at colour alone.
struct Rgba {
    int r, g, b;
};
constexpr Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kYellow{255, 255, 0};

// A picture whose pixel colour is f(x, y), rows top-down.
std::vector<uint8_t> paint(int w, int h, const std::function<Rgba(int, int)>& f)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = f(x, y);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            // Alpha is opaque everywhere; a test that needs holes writes the alpha bytes into the
            // finished buffer afterwards.
            p[3] = 255;
        }
    return px;
}

// 16:9, columns: red up to 35, green to 125 (the middle 9/16), blue after.
std::vector<uint8_t> wideBands()
{
    // 9/16 of 160 columns is 90, so the middle part is columns 35 to 124. A square box that crops
    // the picture to its own shape shows exactly the green band, and any red or blue in it means
    // the crop is off centre or too wide.
    return paint(160, 90, [](int x, int) { return x < 35 ? kRed : x < 125 ? kGreen : kBlue; });
}

LiveWindowSpec squareBox()
{
    // Id 3 matters: the tests read the recorded aspect from srcAR[3]. On the canvas the box covers
    // x 80 to 170 and y 45 to 135, the same fractions SetUp passes to layoutWindowBox, so the two
    // must be changed together.
    LiveWindowSpec w;
    w.id = 3;
    w.kind = kLiveSourceClips;
    w.x = 0.25;
    w.y = 0.25;
    w.w = 90.0 / 320.0;
    w.h = 0.5;
    return w;
}

// One engine serves the whole suite, so a test that changes engine state (frameShown,
// cameraEnabled, layoutOnly) has to put it back for the tests after it. Drawing happens on the
// compose thread through draw() or compose(); both leave the result in `canvas`, which at(),
// pixel() and expectAt() then read on the test thread.
class LiveWindowGoldens : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine = new LiveEngineWin();
        LivePreviewConfig c;
        c.width = kCanvasW;
        c.height = kCanvasH;
        // The preview supplies the renderer that draw() and compose() use, so nothing in the suite
        // can run without it; the engine's own error text goes into the failure message.
        ASSERT_TRUE(engine->StartPreview(c)) << engine->previewError();
    }
    static void TearDownTestSuite()
    {
        engine->StopLive();
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        // Cleared before each test because the engine is shared: with the flag left on, a window
        // is drawn as a flat grey box and not as its picture.
        engine->layoutOnly.store(false);
        box = layoutWindowBox(0.25, 0.25, 90.0 / 320.0, 0.5, LiveMargins{}, kCanvasW, kCanvasH);
        // at() turns fractions into pixels through this box, so a wrong size here would make the
        // later colour checks sample the wrong places. The assertion stops the test before that.
        ASSERT_EQ(box.width, 90);
        ASSERT_EQ(box.height, 90);
    }

    // Draws the window over a black canvas with a picture of w × h pixels; fills `canvas`
    // rows top-down.
    void draw(const LiveWindowSpec& window, const std::vector<uint8_t>& pixels, int32_t w, int32_t h,
              LiveWindowPicture pic = {}, const std::vector<uint8_t>& bg = {}, int32_t bgW = 0, int32_t bgH = 0,
              std::function<void(uint32_t)> camera = nullptr)
    {
        // The lambda captures the arguments and `canvas` by reference, so the call has to finish
        // before draw() returns; the tests read `canvas` straight afterwards.
        livetest::onComposeThread(*engine, [&] {
            tarnwick::GlRenderer* r = engine->renderer();
            r->bindFramebuffer();
            r->clear(0xFF000000u);
            // An empty buffer gives texture 0, which is how a test asks for a window without a
            // picture. Passing 0 as the first argument asks for a new texture, which is deleted at
            // the end of this lambda.
            uint32_t tex = pixels.empty() ? 0 : engine->UploadPixels(0, pixels.data(), w, h);
            uint32_t bgTex = bg.empty() ? 0 : engine->UploadPixels(0, bg.data(), bgW, bgH);
            // With a camera callback the texture goes into the engine's camera slots and `pic`
            // keeps no texture of its own, so the picture can only reach the window through the
            // engine's camera lookup.
            if (camera) {
                camera(tex);
            } else {
                pic.texture = tex;
                pic.width = w;
                pic.height = h;
            }
            pic.bgTexture = bgTex;
            pic.bgWidth = bgW;
            pic.bgHeight = bgH;
            engine->DrawWindowPicture(window, pic, kCanvasW, kCanvasH);
            // glReadPixels order starts at the bottom row, while the tests count y from the top.
            // Row y of `canvas` is therefore row 179 - y of the buffer: the top row 0 comes from
            // row 179.
            std::vector<uint8_t> bottomUp(size_t(kCanvasW) * kCanvasH * 4);
            r->readPixels(bottomUp.data(), kCanvasW, kCanvasH);
            canvas.resize(bottomUp.size());
            for (int y = 0; y < kCanvasH; ++y)
                std::copy_n(&bottomUp[size_t(kCanvasH - 1 - y) * kCanvasW * 4], kCanvasW * 4,
                            &canvas[size_t(y) * kCanvasW * 4]);
            // The slots are emptied before the texture is deleted, so that no later draw finds a
            // camera entry naming a dead texture.
            engine->cameraTextures.clear();
            if (tex)
                glDeleteTextures(1, &tex);
            if (bgTex)
                glDeleteTextures(1, &bgTex);
        });
    }
    // Runs `body` on the compose thread over a cleared black canvas, then reads it back.
    void compose(const std::function<void(tarnwick::GlRenderer&)>& body)
    {
        // Unlike draw(), this leaves uploading and deleting textures to `body`. The readback comes
        // after it, so `body` must finish with the canvas framebuffer bound.
        livetest::onComposeThread(*engine, [&] {
            tarnwick::GlRenderer* r = engine->renderer();
            r->bindFramebuffer();
            r->clear(0xFF000000u);
            body(*r);
            std::vector<uint8_t> bottomUp(size_t(kCanvasW) * kCanvasH * 4);
            r->readPixels(bottomUp.data(), kCanvasW, kCanvasH);
            canvas.resize(bottomUp.size());
            for (int y = 0; y < kCanvasH; ++y)
                std::copy_n(&bottomUp[size_t(kCanvasH - 1 - y) * kCanvasW * 4], kCanvasW * 4,
                            &canvas[size_t(y) * kCanvasW * 4]);
        });
    }
    // Absolute canvas coordinates from the top left, for checks that lie outside the square box.
    // There is no range check, so x must stay below 320 and y below 180.
    Rgba pixel(int x, int y) const
    {
        const uint8_t* p = &canvas[(size_t(y) * kCanvasW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The colour at a fraction of the box.
    Rgba at(double fx, double fy) const
    {
        // Fractions outside 0..1 reach pixels beside the box: -0.05 of 90 is -4.5, cut to -4,
        // which samples x 76, four pixels left of the edge. For 0.5 the sample is 80 + 45 = 125.
        const int x = box.x + int(fx * box.width), y = box.y + int(fy * box.height);
        const uint8_t* p = &canvas[(size_t(y) * kCanvasW + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool near(Rgba a, Rgba b, int tol = 24)
    {
        // Each channel is compared on its own, so the tolerance is not shared among them. 24
        // leaves room for filtering and rounding but still tells the primary colours apart.
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }
    // Uses EXPECT, so a wrong colour is reported with its place and the remaining checks of the
    // test still run.
    void expectAt(double fx, double fy, Rgba want, const std::string& what, int tol = 24)
    {
        const Rgba got = at(fx, fy);
        EXPECT_TRUE(near(got, want, tol)) << what << " at (" << fx << ", " << fy << "): got " << got.r << ","
                                          << got.g << "," << got.b << " want " << want.r << "," << want.g << ","
                                          << want.b;
    }

    static LiveEngineWin* engine;
    LiveBox box;
    // Top-down RGBA bytes of the last draw() or compose(). The next one overwrites them, so a test
    // comparing two pictures has to keep a copy.
    std::vector<uint8_t> canvas;
};

LiveEngineWin* LiveWindowGoldens::engine = nullptr;

TEST_F(LiveWindowGoldens, AWidePictureInASquareBoxFillFitStretch)
{
    LiveWindowSpec w = squareBox();
    draw(w, wideBands(), 160, 90);
    expectAt(0.03, 0.5, kGreen, "fill shows the middle 9/16");
    expectAt(0.97, 0.5, kGreen, "fill");
    expectAt(0.5, 0.03, kGreen, "fill");
    expectAt(-0.05, 0.5, kBlack, "nothing outside the box");
    // Drawing also records the picture's width over height in the slot of the window's id, here
    // the full 160 by 90 although only a part is visible.
    EXPECT_NEAR(engine->srcAR[3], 160.0 / 90.0, 1e-9);

    // Fit scales by 90/160 = 0.5625, so the picture is 90 wide and about 51 high, with bands of
    // about 20 pixels above and below. The sample at 0.1 is 9 pixels down, inside the band; the
    // red part ends about 20 pixels in, so 0.05 is red.
    w.srcFit = 1;
    draw(w, wideBands(), 160, 90);
    expectAt(0.5, 0.1, kBlack, "fit leaves bands");
    expectAt(0.5, 0.5, kGreen, "fit");
    expectAt(0.05, 0.5, kRed, "fit shows the whole picture");
    expectAt(0.95, 0.5, kBlue, "fit");

    w.fitBlur = true;
    draw(w, wideBands(), 160, 90);
    // The blur mixes the bands' colours, so no exact colour is expected: the channel sum only has
    // to be clearly above the black that was there without the fill.
    const Rgba band = at(0.5, 0.1);
    EXPECT_GT(band.r + band.g + band.b, 60) << "the blurred fill shows in the band";
    expectAt(0.5, 0.5, kGreen, "the picture over the fill");
    expectAt(-0.05, 0.1, kBlack, "the fill stays in the box");

    w.fitBlur = false;
    // Stretching keeps the proportions of the columns: red ends at 35/160 = 0.22 of the width and
    // blue starts at 125/160 = 0.78. The samples sit near the top and bottom edges, where fit
    // would show bands.
    w.srcFit = 2;
    draw(w, wideBands(), 160, 90);
    expectAt(0.1, 0.05, kRed, "stretch fills the box with the whole picture");
    expectAt(0.9, 0.95, kBlue, "stretch");
}

TEST_F(LiveWindowGoldens, ZoomAndOffsets)
{
    LiveWindowSpec w = squareBox();
    // The scale applies on top of the covering size: 160 x 90 becomes 80 x 45, centred in the 90 x
    // 90 box. It spans x 5 to 85 and y 22.5 to 67.5, so 0.1 down is empty and 0.15 across, pixel
    // 13, is red.
    w.scale = 0.5;
    draw(w, wideBands(), 160, 90);
    expectAt(0.5, 0.1, kBlack, "half-size cover leaves the top empty");
    expectAt(0.15, 0.5, kRed, "the covering picture at half size");
    expectAt(0.5, 0.5, kGreen, "scale 0.5");

    const auto halves = paint(100, 100, [](int x, int) { return x < 50 ? kRed : kBlue; });
    // Covering makes this picture 90 x 90 and the zoom 180 x 180, running from -45 to 135 across
    // the box. The colour change stays at pixel 45, the middle.
    w.scale = 2.0;
    draw(w, halves, 100, 100);
    expectAt(0.25, 0.5, kRed, "scale 2 shows the middle half");
    expectAt(0.75, 0.5, kBlue, "scale 2");
    // The offset counts in box widths: 0.5 moves the picture 45 pixels right, so it runs from 0 to
    // 180 and the change from red to blue sits on the box's right edge.
    w.offX = 0.5;
    draw(w, halves, 100, 100);
    expectAt(0.1, 0.5, kRed, "offX 0.5 puts the picture's left edge on the box's");
    expectAt(0.9, 0.5, kRed, "the box shows the left half");
}

TEST_F(LiveWindowGoldens, StoredRotationIsUprightAndIgnoresTheHorizontalFlip)
{
    // Upright: top half red, bottom half blue; recorded turned a quarter counter-clockwise.
    const auto stored = paint(90, 160, [](int x, int) { return x < 45 ? kRed : kBlue; });
    LiveWindowSpec w = squareBox();
    LiveWindowPicture pic;
    pic.ownsClip = true;
    // The stored picture is 90 x 160 with red on its left. Turning it a quarter clockwise brings
    // the left side to the top and makes it 160 x 90, which is also the aspect expected in
    // srcAR[3].
    pic.storedRotation = 90;
    draw(w, stored, 90, 160, pic);
    expectAt(0.5, 0.1, kRed, "upright top");
    expectAt(0.5, 0.9, kBlue, "upright bottom");
    EXPECT_NEAR(engine->srcAR[3], 160.0 / 90.0, 1e-9);
    // Red and blue lie side by side in the stored picture, so a flip along its stored rows would
    // swap the upright top and bottom and show up here.
    w.camFlipH = true;
    draw(w, stored, 90, 160, pic);
    expectAt(0.5, 0.1, kRed, "camFlipH has no effect");
    expectAt(0.5, 0.9, kBlue, "camFlipH has no effect");
}

TEST_F(LiveWindowGoldens, CropsSummingToOneDrawNothingUnturnedAndAStripTurned)
{
    const auto green = paint(90, 90, [](int, int) { return kGreen; });
    LiveWindowSpec w = squareBox();
    // The two crops leave a width of exactly zero, the edge between drawing nothing and the
    // minimum strip.
    w.cropL = 0.5;
    w.cropR = 0.5;
    draw(w, green, 90, 90);
    expectAt(0.5, 0.5, kBlack, "unturned: nothing");
    // A turned picture keeps at least 0.05 of its width, about 4.5 pixels in the middle of this
    // box. The strip stays where the crop left it and is not enlarged to fill the box, so pixel
    // 18, at 0.2, remains black.
    w.rotationDeg = 0.5;
    draw(w, green, 90, 90);
    expectAt(0.5, 0.5, kGreen, "turned: a strip of 0.05");
    expectAt(0.2, 0.5, kBlack, "only the strip");
    // Keeping the last 5 % leaves the strip from pixel 85.5 to 90; the sample at 0.98 is pixel 88.
    w.cropL = 1.0; // acts as 0.95
    w.cropR = 0.0;
    w.rotationDeg = 0.0;
    draw(w, green, 90, 90);
    expectAt(0.98, 0.5, kGreen, "cropL 1 keeps 5 %");
    expectAt(0.5, 0.5, kBlack, "cropL 1");
}

TEST_F(LiveWindowGoldens, ABottomUpCameraIsUprightAndCamFlipVTurnsItOver)
{
    // Rows stored bottom-up: the first rows are the bottom of the picture (blue).
    const auto rows = paint(90, 90, [](int, int y) { return y < 45 ? kBlue : kRed; });
    LiveWindowSpec w = squareBox();
    w.kind = kLiveSourceCamera;
    // No capture device is involved: the running flag is set by hand and the callback below puts
    // the texture into the slot that cameraIndex names at that moment.
    engine->ownCamera.running.store(true);
    auto camera = [&](uint32_t tex) { engine->cameraTextures[engine->cameraIndex.load()] = {tex, 90, 90, true}; };
    draw(w, rows, 90, 90, {}, {}, 0, 0, camera);
    expectAt(0.5, 0.1, kRed, "upright");
    expectAt(0.5, 0.9, kBlue, "upright");
    w.camFlipV = true;
    draw(w, rows, 90, 90, {}, {}, 0, 0, camera);
    expectAt(0.5, 0.1, kBlue, "upside down");
    expectAt(0.5, 0.9, kRed, "upside down");
    // The draw still registers a valid camera texture, so the grey box comes from the switch and
    // not from a lack of picture. The switch is turned back on before the check because the engine
    // is shared.
    engine->cameraEnabled.store(false);
    draw(w, rows, 90, 90, {}, {}, 0, 0, camera);
    engine->cameraEnabled.store(true);
    // White at 0.1 over black is 25.5 in each channel. The narrow tolerance of 6 keeps this apart
    // from the brighter layout-only box.
    expectAt(0.5, 0.5, {25, 25, 25}, "a disabled camera is an empty box", 6);
}

TEST_F(LiveWindowGoldens, BackgroundsGuestsAndBgAlways)
{
    const auto yellow = paint(10, 10, [](int, int) { return kYellow; });
    LiveWindowSpec w = squareBox();
    // Fit leaves bands above and below the wide picture, so the 10 x 10 background has somewhere
    // to show while the picture is still drawn.
    w.srcFit = 1;
    draw(w, wideBands(), 160, 90, {}, yellow, 10, 10);
    expectAt(0.5, 0.1, kYellow, "a video window shows its background in the bands");
    w.kind = kLiveSourceGuest;
    draw(w, wideBands(), 160, 90, {}, yellow, 10, 10);
    expectAt(0.5, 0.1, kBlack, "a guest with a picture hides its background");
    // The sample moves to the centre, where the picture's green would be if it were still drawn
    // over the background.
    w.bgAlways = true;
    draw(w, wideBands(), 160, 90, {}, yellow, 10, 10);
    expectAt(0.5, 0.5, kYellow, "bgAlways: the background alone");
    w.bgAlways = false;
    // Empty pixels with size 0 x 0 give texture 0, the state of a guest who sends no picture.
    draw(w, {}, 0, 0, {}, yellow, 10, 10);
    expectAt(0.5, 0.5, kYellow, "a guest without a picture shows its background");
}

TEST_F(LiveWindowGoldens, EmptyAndLayoutOnlyBoxesAndSafeAspectSlots)
{
    LiveWindowSpec w = squareBox();
    w.kind = kLiveSourceNone;
    // A stale aspect is planted first, so the 0.0 checked below proves that drawing a window
    // without a source resets the slot.
    engine->srcAR[3] = 1.5;
    draw(w, wideBands(), 160, 90);
    expectAt(0.5, 0.5, {25, 25, 25}, "kind 9: white at 0.1", 6);
    EXPECT_EQ(engine->srcAR[3], 0.0);
    // The window passed next has a picture and a real source, yet only the flat box may appear:
    // 0.22 of 255 is 56.
    engine->layoutOnly.store(true);
    draw(squareBox(), wideBands(), 160, 90);
    expectAt(0.5, 0.5, {56, 56, 56}, "layout only: white at 0.22", 6);
    engine->layoutOnly.store(false);
    // Negative and large ids must not stop the picture from being drawn. Only the colour is
    // checked for them, not what is recorded about their aspect.
    for (int id : {-5, 32, 1000}) {
        w = squareBox();
        w.id = id;
        draw(w, wideBands(), 160, 90);
        expectAt(0.5, 0.5, kGreen, "any id draws");
    }
}

TEST_F(LiveWindowGoldens, AKeyedGreenPictureLeavesItsRedMiddle)
{
    // Box and picture are both 90 x 90, so the red square covers the middle third of the box
    // without scaling.
    const auto keyed = paint(90, 90, [](int x, int y) {
        return x >= 30 && x < 60 && y >= 30 && y < 60 ? kRed : kGreen;
    });
    LiveWindowSpec w = squareBox();
    // Only the switch is set; the key colour and its limits stay at the spec's defaults, which
    // take out pure green. The check on the keyed area allows 40 because a little green may
    // remain.
    w.chroma.enabled = true;
    draw(w, keyed, 90, 90);
    expectAt(0.5, 0.5, kRed, "the key keeps red");
    expectAt(0.1, 0.1, kBlack, "green is keyed out", 40);
}

// A window of one solid colour drawn through DrawWindow on the compose thread.
LiveComposedWindow solidWindow(LiveEngineWin& engine, const LiveWindowSpec& spec, Rgba colour)
{
    // A square 16 x 16 picture of one colour looks the same at any crop or scale, so only the
    // window's shape and blending matter. The upload needs the compose thread, and the caller must
    // delete the texture there.
    const auto px = paint(16, 16, [&](int, int) { return colour; });
    LiveComposedWindow w;
    w.spec = spec;
    w.picture.texture = engine.UploadPixels(0, px.data(), 16, 16);
    w.picture.width = w.picture.height = 16;
    return w;
}

TEST_F(LiveWindowGoldens, TinyTurnsDrawDirectlyLargerOnesThroughTheLayer)
{
    LiveWindowSpec spec = squareBox();
    spec.boxRot = 0.005;
    // The engine is shared and its pass counter runs on from earlier tests, so each draw is
    // compared with the count taken just before it and not with a fixed number.
    int64_t passes = 0;
    compose([&](tarnwick::GlRenderer&) {
        auto w = solidWindow(*engine, spec, kGreen);
        passes = engine->windowLayerPasses();
        engine->DrawWindow(w, kCanvasW, kCanvasH);
        EXPECT_EQ(engine->windowLayerPasses(), passes) << "0.005 degrees: direct";
        glDeleteTextures(1, &w.picture.texture);
    });
    expectAt(0.5, 0.5, kGreen, "direct");
    // The smallest turn that goes through the layer. It is far too small to move a pixel, so the
    // result must look like the direct draw.
    spec.boxRot = 0.01;
    compose([&](tarnwick::GlRenderer&) {
        auto w = solidWindow(*engine, spec, kGreen);
        passes = engine->windowLayerPasses();
        engine->DrawWindow(w, kCanvasW, kCanvasH);
        EXPECT_EQ(engine->windowLayerPasses(), passes + 1) << "0.01 degrees: through the layer";
        glDeleteTextures(1, &w.picture.texture);
    });
    expectAt(0.5, 0.5, kGreen, "the layer keeps the window's place and colour");
    expectAt(0.02, 0.02, kGreen, "the layer is not flipped");
    expectAt(-0.05, 0.5, kBlack, "outside");
    // Turned by 45 degrees, the square's corners reach 63.6 pixels from its centre, 18.6 beyond
    // the box edge. The point 9 pixels above the box is therefore covered, while the one near the
    // old corner is not.
    spec.boxRot = 45.0;
    compose([&](tarnwick::GlRenderer&) {
        auto w = solidWindow(*engine, spec, kGreen);
        engine->DrawWindow(w, kCanvasW, kCanvasH);
        glDeleteTextures(1, &w.picture.texture);
    });
    expectAt(0.03, 0.03, kBlack, "a corner turned away");
    expectAt(0.5, -0.1, kGreen, "a corner turned out of the box");
}

TEST_F(LiveWindowGoldens, APinnedQuadAndASelfCrossingPin)
{
    LiveWindowSpec spec = squareBox();
    // The offsets are x, y pairs in fractions of the box, the top-left corner first and the
    // top-right second. Here the second corner moves 27 pixels left and 27 down, to (63, 27) in
    // the box, which leaves the sample at (85, 4) outside.
    spec.pinActive = true;
    // Top-right corner pulled a third of the box left and down: a convex quad.
    spec.pin = {0, 0, -0.3, 0.3, 0, 0, 0, 0};
    compose([&](tarnwick::GlRenderer&) {
        auto w = solidWindow(*engine, spec, kBlue);
        engine->DrawWindow(w, kCanvasW, kCanvasH);
        glDeleteTextures(1, &w.picture.texture);
    });
    expectAt(0.95, 0.05, kBlack, "the pulled corner's old place is empty");
    expectAt(0.3, 0.3, kBlue, "inside the quad");
    expectAt(0.9, 0.9, kBlue, "the untouched corner");
    // Top corners swapped: the quad crosses itself and is drawn with weights 1.
    spec.pin = {1, 0, -1, 0, 0, 0, 0, 0};
    compose([&](tarnwick::GlRenderer&) {
        auto w = solidWindow(*engine, spec, kBlue);
        engine->DrawWindow(w, kCanvasW, kCanvasH);
        glDeleteTextures(1, &w.picture.texture);
    });
    expectAt(0.5, 0.9, kBlue, "the self-crossing quad still draws");
    expectAt(0.5, 0.05, kBlue, "through its crossing");
}

TEST_F(LiveWindowGoldens, AReflectionShowsOnlyOverTheFramesOpaqueHalf)
{
    // Frame: left half opaque grey, right half see-through.
    const auto frame = paint(320, 180, [](int, int) { return Rgba{40, 40, 40}; });
    std::vector<uint8_t> halfFrame = frame;
    for (int y = 0; y < 180; ++y)
        for (int x = 160; x < 320; ++x)
            halfFrame[(size_t(y) * 320 + x) * 4 + 3] = 0;
    // The reflecting window: a wide box from x 60 to 260, y 20 to 80.
    LiveWindowSpec spec;
    spec.id = 1;
    spec.kind = kLiveSourceClips;
    spec.x = 60.0 / 320.0;
    spec.y = 20.0 / 180.0;
    spec.w = 200.0 / 320.0;
    spec.h = 60.0 / 180.0;
    spec.reflGiven = true;
    // -1 makes the frame the target, the same number that `run` passes to DrawReflectionsOf. The
    // reflection lies directly under the box, from y 80 to 140.
    spec.reflTarget = -1;
    spec.reflStrength = 1.0;
    spec.reflFade = 1.0;
    auto run = [&](const LiveWindowSpec& s, bool frameShown) {
        engine->frameShown.store(frameShown);
        compose([&](tarnwick::GlRenderer& r) {
            // Passing the current frame texture reuses it, so it stays with the engine; only the
            // window's own texture is deleted below.
            engine->frameTexture = engine->UploadPixels(engine->frameTexture, halfFrame.data(), 320, 180);
            engine->frameWidth = 320;
            engine->frameHeight = 180;
            engine->sceneApplied = true;
            // DrawReflectionsOf takes no window, so the reflecting one has to be in the scene
            // list, and its texture must live until that call is done.
            engine->sceneWindows = {solidWindow(*engine, s, kRed)};
            engine->DrawWindow(engine->sceneWindows[0], kCanvasW, kCanvasH);
            engine->DrawReflectionsOf(-1, kCanvasW, kCanvasH);
            glDeleteTextures(1, &engine->sceneWindows[0].picture.texture);
            engine->sceneWindows.clear();
            // The reflection passes may leave another target bound, and compose() reads the pixels
            // back as soon as this returns.
            r.bindFramebuffer();
        });
        engine->frameShown.store(true);
    };
    run(spec, true);
    EXPECT_GT(pixel(100, 85).r, 150) << "reflected over the opaque half, near the box";
    EXPECT_LT(pixel(220, 85).r, 20) << "nothing over the see-through half";
    // y 138 is two rows before the reflection's end at 140, and y 110 is its middle, where about
    // half of the strength is left.
    EXPECT_LT(pixel(100, 138).r, 30) << "fade 1 reaches 0 at the far edge";
    EXPECT_GT(pixel(100, 110).r, 40) << "half way down";

    run(spec, false);
    EXPECT_LT(pixel(100, 85).r, 20) << "a hidden frame takes no reflection";

    LiveWindowSpec hidden = spec;
    hidden.reflHidden = true;
    run(hidden, true);
    EXPECT_LT(pixel(100, 85).r, 20) << "a hidden reflection draws nothing";

    LiveWindowSpec sharp = spec;
    // 2 % of the 60 rows is 1.2 pixels: row 80 still gets some of the reflection, and row 82 lies
    // past its end.
    sharp.reflFade = 0.0; // 2 % of its height
    run(sharp, true);
    EXPECT_GT(pixel(100, 80).r, 80) << "the first row still shows";
    EXPECT_LT(pixel(100, 82).r, 50) << "fade 0 ends after 2 % of the height";
}

TEST_F(LiveWindowGoldens, AHalfTransparentWindowLooksTheSameDirectTurnedPinnedOrUnderAReflection)
{
    LiveWindowSpec spec = squareBox();
    spec.alpha = 0.5;
    // Red at 0.5 over black gives 128. Applying the alpha twice would give about 64 and drawing
    // the window twice about 191, both far outside the tolerance of 12.
    const Rgba half{128, 0, 0};
    struct Case {
        const char* name;
        double boxRot;
        bool pin;
    } cases[] = {{"direct", 0.0, false}, {"through the layer", 0.01, false}, {"pinned in place", 0.0, true}};
    for (const Case& c : cases) {
        LiveWindowSpec s = spec;
        s.boxRot = c.boxRot;
        s.pinActive = c.pin;
        compose([&](tarnwick::GlRenderer&) {
            auto w = solidWindow(*engine, s, kRed);
            engine->DrawWindow(w, kCanvasW, kCanvasH);
            glDeleteTextures(1, &w.picture.texture);
        });
        expectAt(0.5, 0.5, half, c.name, 12);
    }
    // The same window as the target of another window's reflection: the canvas takes it
    // from the surface drawn for the reflection's mask.
    LiveWindowSpec mirror;
    mirror.id = 8;
    mirror.kind = kLiveSourceClips;
    // This box spans x 0 to 64 and its reflection stays below it in the same columns. The target
    // starts at x 80, so the sampled centre shows the target alone.
    mirror.x = 0.0;
    mirror.y = 0.0;
    mirror.w = 0.2;
    mirror.h = 0.2;
    mirror.reflGiven = true;
    mirror.reflTarget = spec.id;
    // Earlier tests may have left a frame texture in the engine; hiding the frame keeps it out of
    // this scene.
    engine->frameShown.store(false);
    compose([&](tarnwick::GlRenderer&) {
        engine->sceneApplied = true;
        engine->sceneWindows = {solidWindow(*engine, spec, kRed), solidWindow(*engine, mirror, kBlue)};
        engine->DrawSceneWindows(kCanvasW, kCanvasH);
        for (auto& w : engine->sceneWindows)
            glDeleteTextures(1, &w.picture.texture);
        engine->sceneWindows.clear();
    });
    engine->frameShown.store(true);
    expectAt(0.5, 0.5, half, "a reflection target", 12);
}

TEST_F(LiveWindowGoldens, ALayerPassLeavesNothingOfTheWindowBefore)
{
    // A turned red window at the left fills the window layer there; the next pass, for a
    // reflection zoomed out to sample four box widths, must find that place transparent.
    LiveWindowSpec turned;
    turned.id = 1;
    turned.kind = kLiveSourceClips;
    turned.x = 0.0;
    turned.y = 0.0;
    turned.w = 100.0 / 320.0;
    turned.h = 60.0 / 180.0;
    // One degree is enough to send the window through the layer while it stays practically in
    // place, over x 0 to 100.
    turned.boxRot = 1.0;
    LiveWindowSpec wide = turned;
    wide.id = 2;
    wide.x = 110.0 / 320.0;
    wide.boxRot = 0.0;
    wide.reflGiven = true;
    wide.reflTarget = -1;
    wide.reflStrength = 1.0;
    wide.reflFade = 1.0;
    // At a quarter zoom the 100 pixel wide reflection samples 400 pixels around x 160, from -40 to
    // 360. Its column 132 reads x -40 + 22 * 4 = 48, inside the place the turned window filled.
    wide.reflZoom = 0.25;
    const auto frame = paint(320, 180, [](int, int) { return Rgba{40, 40, 40}; });
    compose([&](tarnwick::GlRenderer&) {
        engine->frameTexture = engine->UploadPixels(engine->frameTexture, frame.data(), 320, 180);
        engine->frameWidth = 320;
        engine->frameHeight = 180;
        engine->sceneApplied = true;
        engine->sceneWindows = {solidWindow(*engine, turned, kRed), solidWindow(*engine, wide, kBlue)};
        // The order matters: the turned window has to go through the layer first, so that the
        // reflection's pass can find something left over.
        engine->DrawWindow(engine->sceneWindows[0], kCanvasW, kCanvasH);
        engine->DrawReflectionsOf(-1, kCanvasW, kCanvasH);
        for (auto& w : engine->sceneWindows)
            glDeleteTextures(1, &w.picture.texture);
        engine->sceneWindows.clear();
    });
    // The reflection spans x 110..210 below y 60, the window's rows at y 82..105; the
    // turned window's old place maps to about x 120..145 there.
    EXPECT_LT(pixel(132, 85).r, 30) << "the earlier window's pixels came back in the reflection";
    EXPECT_GT(pixel(160, 85).b, 50) << "the reflection itself shows";
}

TEST_F(LiveWindowGoldens, AReflectionWithZoomTwoShowsTheMiddleHalfMirrored)
{
    const auto frame = paint(320, 180, [](int, int) { return Rgba{40, 40, 40}; });
    LiveWindowSpec spec;
    spec.id = 1;
    spec.kind = kLiveSourceClips;
    spec.x = 80.0 / 320.0;
    spec.y = 20.0 / 180.0;
    spec.w = 160.0 / 320.0;
    spec.h = 40.0 / 180.0;
    spec.reflGiven = true;
    spec.reflStrength = 1.0;
    spec.reflFade = 1.0;
    spec.reflZoom = 2.0;
    // Quarters across: red, green, green, blue; with zoom 2 the reflection shows green only.
    const auto quarters = paint(160, 40, [](int x, int) { return x < 40 ? kRed : x < 120 ? kGreen : kBlue; });
    compose([&](tarnwick::GlRenderer&) {
        engine->frameTexture = engine->UploadPixels(engine->frameTexture, frame.data(), 320, 180);
        engine->frameWidth = 320;
        engine->frameHeight = 180;
        engine->sceneApplied = true;
        LiveComposedWindow w;
        w.spec = spec;
        w.picture.texture = engine->UploadPixels(0, quarters.data(), 160, 40);
        w.picture.width = 160;
        w.picture.height = 40;
        engine->sceneWindows = {w};
        engine->DrawWindow(w, kCanvasW, kCanvasH);
        engine->DrawReflectionsOf(-1, kCanvasW, kCanvasH);
        // The scene list holds a copy of `w` with the same texture name, so one delete covers
        // both.
        glDeleteTextures(1, &w.picture.texture);
        engine->sceneWindows.clear();
    });
    // Two rows below the box the fade has taken little, which leaves the colours strong enough for
    // the limits.
    const Rgba left = pixel(84, 62), right = pixel(236, 62);
    EXPECT_GT(left.g, 100) << "zoom 2: the reflection's left edge is the window's middle";
    EXPECT_LT(left.r, 60);
    EXPECT_GT(right.g, 100);
    EXPECT_LT(right.b, 60);
}

// An opaque picture is written without blending, its blurred fill only where it shows, and
// a window filling its box masks reflections by its box: each must give the pixels the
// blended path gives. The picture has a soft diagonal so the fill and the filtering show.
TEST_F(LiveWindowGoldens, AnOpaquePictureGivesThePixelsOfTheBlendedPath)
{
    const auto picture = paint(160, 90, [](int x, int y) { return Rgba{x * 255 / 160, y * 255 / 90, (x + y) % 256}; });
    LiveWindowSpec target = squareBox(); // 16:9 in a square box: the fill shows above and below
    target.srcFit = 1;
    target.fitBlur = true;
    LiveWindowSpec wide = target; // 16:9 in a 16:9 box: the picture covers the fill
    wide.w = 160.0 / 320.0;
    wide.h = 90.0 / 180.0;
    wide.x = 0.1;
    LiveWindowSpec halfAlpha = target;
    // The picture may be flagged opaque while the window is not. Replacing instead of blending
    // would lose the canvas share here, so this case shows that the flag alone does not decide.
    halfAlpha.alpha = 0.5;
    LiveWindowSpec plain = wide;
    plain.fitBlur = false;
    LiveWindowSpec reflecting;
    reflecting.id = 7;
    reflecting.kind = kLiveSourceClips;
    reflecting.x = 0.2;
    reflecting.y = 0.05;
    reflecting.w = 0.2;
    reflecting.h = 0.2;
    reflecting.reflGiven = true;
    reflecting.reflTarget = target.id;
    reflecting.reflStrength = 1.0;
    reflecting.reflFade = 1.0;
    // The offset counts in canvas heights: 0.1 is 18 pixels, which moves the reflection down from
    // the window's lower edge at y 45 to y 63, onto the target's box.
    reflecting.reflDy = 0.1;
    struct Case {
        const char* name;
        LiveWindowSpec spec;
        bool withReflection;
    } cases[] = {{"fit with bands of fill", target, false},
                 {"fit covering its fill", wide, false},
                 {"half alpha", halfAlpha, false},
                 {"no fill", plain, false},
                 {"a reflection onto the window", target, true}};
    auto drawScene = [&](const Case& c, bool opaque) {
        compose([&](tarnwick::GlRenderer&) {
            LiveComposedWindow w;
            w.spec = c.spec;
            w.picture.texture = engine->UploadPixels(0, picture.data(), 160, 90);
            w.picture.width = 160;
            w.picture.height = 90;
            // The same opaque pixels are drawn both times; only this flag differs, so any
            // difference comes from the path it selects.
            w.picture.opaque = opaque;
            engine->sceneWindows = {w};
            if (c.withReflection)
                engine->sceneWindows.push_back(solidWindow(*engine, reflecting, kYellow));
            engine->sceneApplied = true;
            engine->frameShown.store(false);
            engine->DrawSceneWindows(kCanvasW, kCanvasH);
            for (auto& drawn : engine->sceneWindows)
                glDeleteTextures(1, &drawn.picture.texture);
            engine->sceneWindows.clear();
            engine->frameShown.store(true);
        });
        // Returned by value: the second run overwrites the member, and the first result must
        // survive for the comparison.
        return canvas;
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> blended = drawScene(c, false);
        const std::vector<uint8_t> replaced = drawScene(c, true);
        ASSERT_EQ(blended.size(), replaced.size());
        int worst = 0;
        for (size_t i = 0; i < blended.size(); ++i)
            worst = std::max(worst, std::abs(int(blended[i]) - int(replaced[i])));
        // One step per channel is allowed for rounding between blending and writing directly.
        EXPECT_LE(worst, 1) << c.name;
        // `canvas` now holds the second run, so these two samples look at the unblended path.
        if (c.withReflection) {
            // The mirrored window spans x 64..128, y 63..99; the target's box x 80..170.
            const Rgba on = pixel(100, 66), beside = pixel(70, 66);
            EXPECT_GT(on.r + on.g, 300) << "the yellow reflection lands on the window";
            EXPECT_LT(beside.r + beside.g + beside.b, 10) << "and nowhere beside it";
        }
    }
}

TEST(LivePixelsOpaque, OnePixelBelowFullAlphaAnywhereMakesAPictureSeeThrough)
{
    std::vector<uint8_t> px(1500 * 4, 255); // more than one scanned block
    EXPECT_TRUE(livePixelsOpaque(px.data(), 1500));
    // The first and last pixels, and the two on either side of 1024. A scan that skips a block's
    // edge or the incomplete last block would miss one of them.
    for (size_t pixel : {size_t(0), size_t(1023), size_t(1024), size_t(1499)}) {
        std::vector<uint8_t> hole = px;
        // 254 is the smallest possible departure from opaque.
        hole[pixel * 4 + 3] = 254;
        EXPECT_FALSE(livePixelsOpaque(hole.data(), 1500)) << "pixel " << pixel;
    }
    px[0] = px[1] = px[2] = 0; // colour does not matter
    EXPECT_TRUE(livePixelsOpaque(px.data(), 1500));
    // Nothing to read counts as not opaque, for a zero size as well as a null pointer.
    EXPECT_FALSE(livePixelsOpaque(px.data(), 0)) << "no pixels";
    EXPECT_FALSE(livePixelsOpaque(nullptr, 10));
}

// A frame of the canvas size: opaque border, see-through middle, a half-alpha strip and a
// soft edge, so every tile class shows.
std::vector<uint8_t> holedFrame()
{
    std::vector<uint8_t> px(size_t(kCanvasW) * kCanvasH * 4);
    for (int y = 0; y < kCanvasH; ++y)
        for (int x = 0; x < kCanvasW; ++x) {
            uint8_t* p = &px[(size_t(y) * kCanvasW + x) * 4];
            const bool border = x < 40 || x >= 290 || y < 20 || y >= 150;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 200;
            // The cases are tested in order: border 255, then the strip at y 130 to 149 with 128,
            // then a ramp over x 270 to 289 from 0 to 19 * 12 = 228. What remains is fully clear.
            p[3] = border ? 255 : (y >= 130 ? 128 : (x >= 270 ? uint8_t((x - 270) * 12) : 0));
        }
    return px;
}

TEST(LiveAlphaRuns, TheRunsHoldEveryShownPixelOnceAndOnlyOpaqueOnesInOpaqueRuns)
{
    const auto px = holedFrame();
    const LiveAlphaRuns runs = LiveAlphaRuns::measure(px.data(), kCanvasW, kCanvasH);
    ASSERT_TRUE(runs.measured());
    // Counts how many runs hold each pixel. Two would blend a half-transparent pixel twice, and
    // none would lose it if it is visible.
    std::vector<int> cover(size_t(kCanvasW) * kCanvasH, 0);
    for (const LiveAlphaRun& r : runs.runs())
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                ++cover[size_t(y) * kCanvasW + x];
                // Only runs marked opaque are held to alpha 255; the others may contain any alpha,
                // clear pixels included.
                if (r.opaque) {
                    ASSERT_EQ(px[(size_t(y) * kCanvasW + x) * 4 + 3], 255) << x << "," << y;
                }
            }
    size_t covered = 0;
    for (int y = 0; y < kCanvasH; ++y)
        for (int x = 0; x < kCanvasW; ++x) {
            const int c = cover[size_t(y) * kCanvasW + x];
            ASSERT_LE(c, 1) << "runs overlap at " << x << "," << y;
            if (px[(size_t(y) * kCanvasW + x) * 4 + 3] > 0) {
                ASSERT_EQ(c, 1) << "a shown pixel outside the runs at " << x << "," << y;
            }
            covered += size_t(c);
        }
    // The clear middle is about 230 x 110 of the 320 x 180 pixels, or 44 %. Perfect runs would
    // cover 56 %; the limit of 75 % leaves room for whole tiles along its edges.
    EXPECT_LT(covered, size_t(kCanvasW) * kCanvasH * 3 / 4) << "the see-through middle is left out";
    EXPECT_LT(runs.runs().size(), 40u) << "tiles merged into runs";
    const std::vector<uint8_t> clear(16 * 4, 0);
    // A fully clear picture gives an empty list of runs, while a null pointer gives no measurement
    // at all.
    EXPECT_TRUE(LiveAlphaRuns::measure(clear.data(), 4, 4).runs().empty());
    EXPECT_FALSE(LiveAlphaRuns::measure(nullptr, 4, 4).measured());
}

TEST_F(LiveWindowGoldens, AFrameDrawnByItsRunsGivesThePixelsOfTheWholeDraw)
{
    const auto px = holedFrame();
    auto drawFrame = [&](bool measured) {
        compose([&](tarnwick::GlRenderer& r) {
            // Clears again over compose()'s black, because a canvas with colour shows where the
            // frame lets it through. The value is read as alpha, red, green, blue, so blue is
            // 0x80.
            r.clear(0xFF406080u);
            // Remembered so that the second run can swap in a texture of its own, delete it
            // afterwards and hand the engine its frame texture back.
            const uint32_t kept = engine->frameTexture;
            if (measured) {
                engine->UploadFramePicture(px.data(), kCanvasW, kCanvasH);
            } else {
                // A texture the measurement is not for: drawn whole.
                engine->frameTexture = engine->UploadPixels(0, px.data(), kCanvasW, kCanvasH);
                engine->frameWidth = kCanvasW;
                engine->frameHeight = kCanvasH;
            }
            engine->DrawFrameLayer(kCanvasW, kCanvasH);
            if (!measured) {
                glDeleteTextures(1, &engine->frameTexture);
                engine->frameTexture = kept;
            }
        });
        return canvas;
    };
    // The measured run comes first: its upload leaves the engine with a measurement, which the
    // second run's new texture then does not match.
    const auto byRuns = drawFrame(true);
    const auto whole = drawFrame(false);
    int worst = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        worst = std::max(worst, std::abs(int(whole[i]) - int(byRuns[i])));
    EXPECT_LE(worst, 1);
    // The middle has alpha 0, so the blue of the canvas must come through exactly, without a
    // tolerance.
    EXPECT_EQ(pixel(160, 80).b, 0x80) << "the canvas shows through the middle";
    EXPECT_EQ(pixel(5, 5).b, 200) << "the border covers it";
}

TEST_F(LiveWindowGoldens, APictureIsReadForOpacityOnlyWhereTheDrawingGains)
{
    const auto opaque = paint(160, 90, [](int, int) { return kGreen; });
    std::vector<uint8_t> holed = opaque;
    // One clear pixel at column 80, row 45. A single hole is enough to make the picture
    // see-through.
    holed[(45 * 160 + 80) * 4 + 3] = 0;
    LiveWindowSpec fitted = squareBox(); // 90 x 90 of a 160 x 90 picture
    fitted.srcFit = 1;
    fitted.fitBlur = true;
    LiveWindowSpec keyed = fitted;
    keyed.chroma.enabled = true;
    // The box is 40 x 40, or 1600 pixels against the picture's 14400, a ninth. The fitted box has
    // 8100 pixels, over half, and so lies above the quarter named in the last case.
    LiveWindowSpec small = squareBox();
    small.w = 40.0 / 320.0;
    small.h = 40.0 / 180.0;
    LiveWindowSpec large = squareBox();
    large.w = 0.5;
    large.h = 0.5;
    struct Case {
        const char* name;
        LiveWindowSpec spec;
        // A null pointer counts as opaque without any reading, so it gives true even for the small
        // box that is otherwise not read.
        const std::vector<uint8_t>* pixels; // null: converted YUV
        bool opaque;
    } cases[] = {{"converted YUV", small, nullptr, true},
                 {"a fitted window with its fill", fitted, &opaque, true},
                 {"a see-through pixel", fitted, &holed, false},
                 {"keyed: never replaces", keyed, &opaque, false},
                 {"a box far smaller than its picture is not read", small, &opaque, false},
                 {"a box of a quarter of the picture or more", large, &opaque, true}};
    for (const Case& c : cases) {
        LiveComposedWindow w;
        w.spec = c.spec;
        w.picture.width = 160;
        w.picture.height = 90;
        // Starts from the opposite of the expected answer, so the check passes only if the call
        // really writes the field.
        w.picture.opaque = !c.opaque;
        engine->NoteWindowOpacity(w, c.pixels ? c.pixels->data() : nullptr);
        EXPECT_EQ(w.picture.opaque, c.opaque) << c.name;
    }
}

} // namespace
