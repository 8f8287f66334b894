/*
 * Maps the two tickers from output pixels to a preview area and moves the edited one up or down. A
 * drag runs as beginDrag, drag and endDrag: the first selects the ticker, each step turns mouse
 * travel into a new position, and the last saves. The unsnapped top stays in dragOffset_ between
 * steps, apart from the snapped position that is stored. With pvSep the separate preview position
 * moves, otherwise scrollPosY, which is also nudged live.
 */
#include "app/screens/live_studio/graphics/live_scroll_frames.h"

#include "app/models/live/elements/channel_graphic_names.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_snap.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/tolerant_clamp.h"

namespace {
namespace live_scroll_frames_parts {

struct TickerLook {
    bool shown = false;
    double gapL = 0;
    double gapR = 0;
    double barH = LiveTickerFields::kDefaultHeight;
};

// The edited ticker is read from scrollFields, the other from its stored map; a ticker without
// visible, non-blank text is not shown.
TickerLook lookOf(const LiveChannelGraphics& g, int index)
{
    const LiveTickerFields f =
        index == g.scrollIdx ? g.scrollFields : LiveTickerFields::fromMap(g.scrolls[std::size_t(index)]);
    TickerLook look;
    look.shown = f.text && !f.text->trimmed().isEmpty() && f.visible;
    look.gapL = f.gapL;
    look.gapR = f.gapR;
    look.barH = f.height;
    return look;
}

// Used for divisors: a size of zero or less becomes 1.
double positive(int v)
{
    return v > 0 ? v : 1;
}

} // namespace live_scroll_frames_parts
} // namespace

namespace lsf = live_scroll_frames_parts;

LiveScrollFrames::LiveScrollFrames(LiveChannelGraphics& graphics)
    : g_(graphics)
{
}

std::vector<LiveScrollFrames::Frame> LiveScrollFrames::frames(double w, double h) const
{
    std::vector<Frame> out;
    if (w <= 0 || h <= 0 || !g_.screen())
        return out;
    const LiveStudioState& s = g_.screen()->state();
    const double outW = lsf::positive(s.outW());
    const double outH = lsf::positive(s.outH());
    const LiveScene* stage = s.studioPc() ? s.stageScene() : nullptr;
    for (int i = 0; i < 2; ++i) {
        const lsf::TickerLook look = lsf::lookOf(g_, i);
        if (!look.shown)
            continue;
        if (stage && stage->presetOff.contains(tickerGraphicNames(i).presetKey))
            continue;
        const double p = g_.pvSep() ? g_.pvScrollPosY(i) : i == g_.scrollIdx ? g_.scrollPosY : g_.otherScrollPosY();
        const double left = tolerantClamp(look.gapL / outW * w, 0.0, w - 8);
        const double width = tolerantClamp(w - left - look.gapR / outW * w, 8.0, w);
        const double height = tolerantClamp(look.barH / outH * h, 6.0, h);
        // The position counts up from the picture's bottom. With an output height of 1080, a bar
        // of 60, a position of 20 and an area 540 high, the top is at 500.
        const double top = tolerantClamp((outH - look.barH - p) / outH * h, 0.0, h - height);
        out.push_back({i, QRectF(left, top, width, height)});
    }
    return out;
}

void LiveScrollFrames::select(int index)
{
    if (!g_.screen())
        return;
    LiveStudioState& s = g_.screen()->state();
    // A repeated click ends below without a changed signal, but only if no window, text or sticker
    // is selected.
    const bool nothingSelected = !s.selWindow && !s.selText && !s.selSticker;
    if (s.inspector == StudioInspector::scroll && index == g_.scrollIdx && nothingSelected)
        return;
    g_.switchScrollTab(index);
    g_.screen()->canvas().selectOnly();
    s.textPortrait = false;
    s.inspector = StudioInspector::scroll;
    s.portraitScenesTab = false;
    emit g_.changed();
}

void LiveScrollFrames::beginDrag(int index)
{
    dragOffset_.reset();
    select(index);
}

std::vector<double> LiveScrollFrames::snapTargets() const
{
    const LiveStudioState& s = g_.screen()->state();
    std::vector<double> targets{0.0, 0.5, 1.0};
    if (s.desk.showSafe)
        targets.insert(targets.end(), {0.05, 0.1, 0.9, 0.95});
    const int other = 1 - g_.scrollIdx;
    const lsf::TickerLook look = lsf::lookOf(g_, other);
    if (look.shown) {
        const double outH = lsf::positive(s.outH());
        // For an output height of 1080, a bar of 54 and a position of 108 give a top of 0.85 and a
        // bottom of 0.9.
        const double top = 1 - look.barH / outH - g_.otherScrollPosY() / outH;
        targets.push_back(top);
        targets.push_back(look.barH / outH + top);
    }
    return targets;
}

void LiveScrollFrames::drag(double dy, double h)
{
    if (h <= 0 || !g_.screen())
        return;
    const LiveStudioState& s = g_.screen()->state();
    const double outH = lsf::positive(s.outH());
    const double b = g_.scrollFields.height;
    const bool previewOnly = g_.pvSep();
    const double p = previewOnly ? g_.pvScrollPosY(g_.scrollIdx) : g_.scrollPosY;
    double t = dragOffset_.value_or((outH - b - p) / outH) + dy / h;
    // Kept before snapping, so small steps add up and the bar can leave a line it snapped to.
    dragOffset_ = t;
    guideY_.reset();
    if (s.desk.snapOn) {
        const CanvasSnap1 snapped = canvasSnap1(snapTargets(), t, b / outH, h);
        t = snapped.start;
        guideY_ = snapped.line;
    }
    // Turns the top fraction back into a distance from the bottom: 0.5 with a bar of 60 in 1080
    // gives 480 before the clamp.
    const double next = tolerantClamp(outH - b - t * outH, 0.0, g_.scrollMaxPosY());
    if (previewOnly) {
        g_.pvSetScroll(g_.scrollIdx, next);
        return;
    }
    g_.scrollPosY = next;
    g_.nudgeScrollLive();
}

void LiveScrollFrames::endDrag()
{
    dragOffset_.reset();
    guideY_.reset();
    if (!g_.screen())
        return;
    if (g_.pvSep()) {
        g_.pvSaveLayers();
        return;
    }
    g_.nudgeScrollLive(true);
    g_.saveScroll();
}
