#pragma once

// Internal state of one render run (export or preview); shared by the run's source files.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/encode/encode_pipeline.h"
#include "core/encode/gfx_prefetcher.h"
#include "core/encode/hw_encoder.h"
#include "core/gl/gl_context.h"
#include "core/gl/gl_renderer.h"
#include "core/image/loaded_image.h"
#include "core/job/export_step_params.h"
#include "core/render/cpu_layer_canvas.h"
#include "core/render/gl_d3d_present.h"
#include "core/render/layer_math.h"
#include "core/render/plane_scaler.h"
#include "core/render/render_engine.h"
#include "core/render/studio_comp.h"
#include "core/render/yuv_to_rgba.h"
#include "core/video/i_video_decoder.h"
#include "core/video/overlay_clip_decoder.h"

namespace tarnwick {

struct SavedYuv {
    std::vector<uint8_t> y, u, v;
    int32_t yStride = 0, uvStride = 0;
    bool nv12 = false;
    int32_t rotation = 0;
    YuvColor color;
};

struct TexRef {
    uint32_t tex = 0;
    int32_t w = 0;
    int32_t h = 0;
};

struct VideoInputState {
    std::vector<std::unique_ptr<IVideoDecoder>> decoders;
    std::vector<double> starts;
    std::vector<double> rates;
    std::vector<int32_t> rotations;
    std::vector<bool> fractional;
    std::vector<int32_t> emptyDecodes;
    double total = 0.0;
    int32_t current = -1;
    uint32_t texture = 0;
    int32_t texW = 0, texH = 0;
    int32_t frameCounter = -1;
    int64_t lastPts = -1;
    SavedYuv a;
    bool hasSaved = false;
    std::vector<bool> blend;
    bool hasPair = false;
    int64_t curPts = -1, nextPts = -1;
    SavedYuv b;
    float blendMin = 1.0f, blendMax = 0.0f, blendSum = 0.0f;
    int32_t blendSamples = 0;
    int32_t picW = 0, picH = 0;
    std::vector<uint8_t> rgba;
    std::vector<TexRef> watermarks;
    TexRef studioWatermark;
    PlaneScaler underScaler; // into the picture under the layers
};

struct TextPages {
    std::vector<TexRef> pages;
};

struct PlacedPicture {
    TexRef pic;
    LayerRect rect;
    StickerInputSpec spec;
};

struct TimestampState {
    TexRef pic;
    LayerRect rect;
    double start = 0, end = 0;
};

struct SequenceSource {
    std::unique_ptr<OverlayDecoder> clip;
    std::vector<LoadedImage> pictures;
    int32_t frames = 0;
    double loopSec = 0.0;
    uint32_t texture = 0;
    int32_t lastIndex = -1;
};

struct RenderRun {
    RenderEngine& engine;
    const ExportStepParams& job;
    bool preview = false;
    int32_t W = 0, H = 0, N = 0;
    std::unique_ptr<GlRenderer> renderer;
    std::vector<VideoInputState> inputs;
    std::vector<std::unique_ptr<StudioCompState>> studios; // per input (null when none)
    std::unique_ptr<StudioCompState> logoStudio;
    uint32_t backdrop = 0;
    std::vector<uint8_t> studioScratch;
    std::vector<TextPages> texts;
    SequenceSource gfx;
    std::unique_ptr<GfxPrefetcher> prefetcher;
    SequenceSource logo;
    bool logoAnimated = false;
    TexRef logoStill;
    LayerRect logoRect;
    TexRef ticker, tickerBg, exclusive, exclusiveBg;
    std::vector<PlacedPicture> stickers, templateStickers;
    std::vector<TimestampState> stamps;
    std::vector<TexRef> lbands;
    std::vector<LbandCycle> lbandCycles;
    double lbandTotal = 0.0;
    GlD3dPresent present;
    int32_t frameNumber = 0;
    // The content area is the whole canvas (no band squeezes it) for this picture.
    bool fullViewport = true;
    YuvToRgba canvasConverter;
    std::vector<uint8_t> canvasRgba;
    // Export with the other layers drawn on a transparent canvas and laid over the decoded
    // video by the encode worker (see layersCanGoOverVideo). placeVideoUnder says whether
    // this picture may do so; videoUnder is the picture that did.
    bool layersOverVideo = false;
    bool placeVideoUnder = false;
    const SavedYuv* videoUnder = nullptr;
    // The canvas-sized picture under the layers when the clips must be scaled or boxed
    // into it (one clip of the canvas size goes under as it is).
    SavedYuv stackedUnder;
    // The canvas still needs its black clear: deferred while the first video input may
    // overwrite every pixel anyway (clearing first would cost a full pass).
    bool clearPending = false;
    // An export whose layers are all plain pictures shown texel for pixel over one clip
    // composes them here, on the CPU, and never starts OpenGL (no renderer then).
    std::unique_ptr<CpuLayerCanvas> cpuCanvas;
    // A clip met a picture the CPU canvas cannot put under the layers (its colours or
    // size changed from what cpuCanvasFits read): the export must run on GL instead.
    bool cpuCanvasMissed = false;
    void flushClear()
    {
        if (clearPending) {
            if (cpuCanvas)
                cpuCanvas->fill(0xFF000000u);
            else
                renderer->clear(0xFF000000u);
            clearPending = false;
        }
    }

    RenderRun(RenderEngine& e, const ExportStepParams& j) : engine(e), job(j) {}

    // Whether the job's first clip fills the canvas (scaled or not) and no layer reads the
    // canvas back: then the clips go under the layers as planes (further clips scaled
    // into their boxes) and only the other layers need drawing and reading back.
    bool layersCanGoOverVideo() const;
    // Whether the job, read alone, may go without OpenGL: layers over clips that all go
    // under them as planes (the first over the canvas, the others in boxes), each layer a
    // still picture, a solid bar or a ticker the CPU canvas draws.
    bool layersCanSkipGl() const;
    // After loadAssets on the CPU canvas: whether the clips and every layer fit it (each
    // clip upright, frame for frame, scaled into its box; pictures texel for pixel).
    bool cpuCanvasFits() const;
    // Whether video input i's clip goes under the layers as planes on the CPU canvas.
    bool clipFitsCpuCanvas(size_t i) const;
    // Asset loading, before the first frame.
    void loadAssets();
    // Frees everything loadAssets made.
    void releaseAssets();
    // One picture at time t (frame f): video inputs and every other layer.
    void compose(double t, int32_t f, double& videoMs, double& gfxMs, double& textMs);

    // Helpers.
    bool loadTexture(const std::string& path, TexRef& out);
    // A picture for later draws, in whichever canvas the run uses (name 0: a new one).
    uint32_t uploadPicture(uint32_t name, const uint8_t* rgba, int32_t w, int32_t h);
    // A plain draw of an uploaded picture, in whichever canvas the run uses.
    void drawPicture(uint32_t name, int32_t x, int32_t y, int32_t w, int32_t h, float alpha);
    void drawPlaced(const PlacedPicture& p, LayerRect r, float alpha);
    // What was drawn since the canvas was last cleared, and its premultiplied pixels
    // (rows bottom first), from whichever canvas the run uses.
    const std::vector<CanvasRect>& drawnRects() const;
    void readDrawn(uint8_t* into, const CanvasRect& rect);
    uint32_t solidTexture(uint32_t argb);
    void drawVideoInputs(double t, int32_t f);
    void drawPlaylist(size_t i, double t, int32_t f);
    void drawStudioInput(size_t i, double t, int32_t f);
    int64_t saveYuv(VideoInputState& st, IVideoDecoder& dec, SavedYuv& into, int32_t rotation);
    // Puts video input i's picture under the layers; false when it must be drawn instead.
    bool putVideoUnder(size_t i, VideoInputState& st, const SavedYuv& pic);
    // Writes a picture that covers the canvas one to one straight into the canvas.
    bool uploadWholeCanvas(const SavedYuv& pic, int32_t w, int32_t h);
    void drawTracking(const TrackingSpec& spec, const TrackingSample& s, LayerRect box);
    void drawWatermark(const WatermarkSpec& wm, const TexRef& tex, LayerRect box, double t);
    void drawTextInputs(double t);
    void drawPageTransition(const TextPageChoice& c, const TextPages& pages, LayerRect box,
                            const std::string& animation);
    void drawGraphics(double t);
    void drawLogo(double t, const StudioPreviewUpdate* live);
    bool hasLive(StudioPreviewUpdate& out) const;
};

} // namespace tarnwick
