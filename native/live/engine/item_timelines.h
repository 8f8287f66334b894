#pragma once

#include <cstdint>
#include <string>

#include "live/engine/live_records.h"
#include "live/engine/live_sticker_spec.h"
#include "live/engine/window_layout.h"

// Timelines of stickers and text items and the animated draw they share, as pure functions
// of the time and sizes handed in.
namespace tarnwicklive {

// Whether an animation name shapes its progress with smoothstep ("smooth" and more).
bool isSmoothAnimation(const std::string& name);

// The animation in force for one frame of an item: hidden, or shown with an animation name
// and its progress 0..1 (1 = at rest), already shaped.
struct LiveItemFrame {
    bool visible = false;
    std::string anim;
    float progress = 1.0f;
};
// A sticker `elapsedMs` after its list's clock started.
LiveItemFrame stickerFrame(const LiveStickerSpec& sticker, int64_t elapsedMs);
// The sticker's resting box for a picture of that size.
LiveBox stickerBox(int32_t canvasWidth, int32_t canvasHeight, const LiveStickerSpec& sticker, int32_t pictureWidth,
                   int32_t pictureHeight);

// Where and how an animated item is drawn: nothing, or a box with an alpha, clipped to a
// scissor box when `clipped`.
struct LiveAnimatedDraw {
    bool draw = false;
    bool clipped = false;
    LiveBox box;
    LiveBox scissor;
    float alpha = 1.0f;
};
LiveAnimatedDraw animatedDraw(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& name, float progress);

// The line a text item shows now and when that line began to show (its animation start).
struct LiveTextLinePick {
    bool show = false;
    int32_t line = 0;
    int64_t shownSinceMs = 0;
};
// Lines following the steady clock; now and start in steady ms.
LiveTextLinePick textLineByClock(int64_t nowMs, int64_t startMs, int32_t stayMs, int32_t inTimeMs,
                                 int32_t lineCount);
// The clip position g a text item reads this frame (the position capped at the duration,
// 0 below 1 ms); a position behind the last one counts one more wrap of the clip.
int64_t textClipStep(int64_t positionMs, int64_t durationMs, int64_t& lastMs, int32_t& loops);
// Lines following the frame clip: g is the clip position (already min(position, duration),
// 0 when below 1), d its duration, loops how often it wrapped.
LiveTextLinePick textLineByClip(int64_t nowMs, int64_t g, int64_t d, int32_t loops, int32_t stayMs,
                                int32_t inTimeMs, int32_t lineCount);
// Progress of a text line's entrance `sinceMs` after it began to show; 1 (at rest) when
// the name is none or the entrance is over. "fadefast" takes half the time, "fadeslow" twice.
float textEntranceProgress(const std::string& name, int32_t animMs, int64_t sinceMs);
// The fill settings a text item's strip is rendered from; empty when it has none of its own.
std::string textStripSignature(const LiveTextStyle& style);

} // namespace tarnwicklive
