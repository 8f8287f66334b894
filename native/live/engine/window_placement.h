#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "live/engine/live_records.h"
#include "live/engine/live_source_factory.h"
#include "live/engine/window_layout.h"
#include "live/sources/live_plane_scaler.h"

namespace tarnwicklive {

class LiveDeckLinkSourceWin;

struct LiveCpuPicture;

// The pictures a live window shows, kept by the compose thread beside its spec.
struct LiveWindowPicture {
    // Kinds 1..7: the source's current picture. A studio window whose picture the CPU
    // finishes (studioRaw): that picture, given to it from studioCpu when a frame drawn by
    // the GPU needs it.
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t storedRotation = 0; // a clip recorded turned: 0, 90, 180 or 270
    double sampleAspect = 1.0;  // a clip's stored pixel, width over height
    bool ownsClip = false;
    bool ownsPage = false;
    uint32_t studioTexture = 0; // kind 8
    int32_t studioWidth = 0;
    int32_t studioHeight = 0;
    uint32_t bgTexture = 0; // the box background picture
    int32_t bgWidth = 0;
    int32_t bgHeight = 0;
    // Every pixel of `texture` has full alpha: what it covers at alpha 1 is not drawn.
    bool opaque = false;
    // The picture's pixels as the CPU compositor draws them (CPU composing only).
    std::shared_ptr<LiveCpuPicture> cpu;
    // `cpu` holds only the part of the picture the window shows, at the size it is shown
    // (planes converted there); `width` and `height` stay the picture's own.
    bool cpuShown = false;
    LiveShownPart shownPart;
    // A 3D studio window's picture read back for the CPU compositor (rows top-down).
    std::shared_ptr<LiveCpuPicture> studioCpu;
    // The studio's picture is studioCpu's alone: finished on the CPU (`studioTexture` holds
    // the unfinished main pass) or taken from the program engine's studio.
    bool studioOnCpu = false;
    // `texture` has not been given studioCpu's latest picture yet.
    bool studioTextureStale = false;
    // The studio drew a picture ahead that studioCpu takes at the next frame.
    bool studioPending = false;
    // Studio pictures studioCpu held before, written again once nobody else holds them.
    std::vector<std::shared_ptr<LiveCpuPicture>> studioSpares;
    // The program's studio picture: its key and the time it was drawn for (the preview's
    // same studio may show it).
    std::string studioKey;
    int64_t studioKeyMs = 0;
};

// True when every pixel of `count` RGBA pixels has full alpha.
bool livePixelsOpaque(const uint8_t* rgba, size_t count);

// The sources and loads of a live window (compose thread). Sources are shared: a window,
// the outgoing scene of a live fade and the preparation lists may hold the same one.
struct LiveWindowRuntime {
    std::shared_ptr<LiveClipSource> clip;
    std::shared_ptr<LiveStudioSource> studio;
    std::shared_ptr<LivePageSource> page;
    std::shared_ptr<LiveDeckLinkSourceWin> deckLink; // shared process-wide by device key
    int32_t pageWidth = 0, pageHeight = 0; // the size the page renders at
    std::shared_ptr<LiveAsyncPixels> pendingPicture;    // an image window's file
    std::shared_ptr<LiveAsyncPixels> pendingBackground; // the box background file
    std::vector<uint8_t> pixels;                        // a loaded picture not uploaded yet
    bool newPicture = false;
    // The texture also belongs to the outgoing scene of a live fade, which must not delete it.
    bool pictureShared = false;
    bool backgroundShared = false;
    // The clip ended before its first picture: the hold no longer waits for it (noted once).
    bool clipEndedUnopened = false;
    // Preview engine in GPU mode: since when (steady ms) the window waits for the program's
    // page; 0 when it does not wait.
    int64_t pageWaitMs = 0;
    // Network stream and screen capture windows; the capture-card picture last taken.
    std::shared_ptr<LiveNetworkSource> network;
    std::shared_ptr<LiveScreenSource> screen;
    uint64_t deckLinkSequence = 0;
    // Guest windows: the guest's share found by the window's guest key last frame, and the
    // sequence of its picture in the window's texture (0: none yet).
    std::shared_ptr<LiveGuestSourceWin> guest;
    uint64_t guestSequence = 0;
    // CPU composing: the clip's planes converted to RGBA.
    std::shared_ptr<std::vector<uint8_t>> cpuRgba;
    // CPU composing: the clip's last planes, held by their `keep`, converted again when the
    // window's box changes and given to the texture when a GPU frame needs it.
    LiveSourcePicture shownSource;
};

// A window of the applied scene as the compose thread draws it.
struct LiveComposedWindow {
    LiveWindowSpec spec;
    LiveWindowPicture picture;
    LiveWindowRuntime run;
};

// A quad in canvas pixels with the texture rectangle it samples (u, v, du, dv; a
// negative du or dv mirrors).
struct LiveQuadDraw {
    bool visible = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    float u = 0.0f;
    float v = 0.0f;
    float du = 1.0f;
    float dv = 1.0f;
};

// The width a picture of `width` stored pixels is seen at, each `sampleAspect` wide (at
// least one pixel): what a window places, while the texture and its parts stay in stored
// pixels.
int32_t liveSeenWidth(int32_t width, double sampleAspect);

// Where an unturned window picture of pw × ph lands in its box: fill, fit or stretch,
// zoom, offsets, per-axis stretch, crops and flips. flipV and flipH are the final flips
// (a bottom-up camera already folded in). With a window rotation the whole cropped
// picture is placed instead (visible = true; the caller turns it and clips to the box).
LiveQuadDraw placeWindowPicture(const LiveWindowSpec& window, int32_t pw, int32_t ph, const LiveBox& box,
                                bool flipV, bool flipH);

// The same for a clip recorded turned by storedRotation (90, 180 or 270): the quad to draw
// turned by `angle` degrees (window rotation + stored rotation).
LiveQuadDraw placeStoredRotation(const LiveWindowSpec& window, int32_t pw, int32_t ph, const LiveBox& box,
                                 int32_t storedRotation, float& angle);

// The parts of the box (x, y, width, height) outside `covered`: the whole box without it,
// nothing when it covers the box.
std::vector<std::array<int32_t, 4>> liveFillBands(const LiveBox& box, const LiveQuadDraw* covered);

} // namespace tarnwicklive
