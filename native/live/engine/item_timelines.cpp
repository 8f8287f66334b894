/*
 * Works out what a sticker or a text line shows at a given moment from the times and sizes handed
 * in. parseStickerList turns JSON into specs, stickerFrame gives such a spec an animation name and
 * progress, and animatedDraw turns a name and progress into a box, scissor and alpha. Text takes
 * its line from textLineByClock, or from textClipStep followed by textLineByClip, and
 * textEntranceProgress then measures from the shownSinceMs they return. Nothing is kept between
 * calls here; the clip wrap counter lives with the caller.
 */
#include "live/engine/item_timelines.h"

#include <algorithm>
#include <cmath>

#include "live/common/live_numbers.h"
#include "live/json/json_reader.h"
#include "live/json/json_value.h"

namespace tarnwicklive {

namespace {

// Outside numbers become 64-bit ms by truncation; NaN and out-of-range values give 0.
int64_t itemMs(double value)
{
    // The limit sits just under 2^63, because casting a double beyond the int64 range is undefined
    // behaviour.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return static_cast<int64_t>(value);
}

bool itemAnimates(const std::string& name)
{
    return !name.empty() && name != "none";
}

// Floor division for the slot of a time (times before 0 still land in whole slots).
int64_t itemFloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// For a positive b the result lies in 0..b-1 even for a negative a: -500 with b 3000 has slot -1,
// so the remainder is -500 + 3000 = 2500. b must not be 0.
int64_t itemFloorMod(int64_t a, int64_t b)
{
    return a - itemFloorDiv(a, b) * b;
}

// Smoothstep: keeps 0 and 1 and flattens the speed at both ends, so 0.25 becomes 0.15625. Expects
// p already within 0..1.
float itemSmooth(float p)
{
    return (3.0f - 2.0f * p) * p * p;
}

} // namespace

// Malformed JSON or a root that is not an array gives an empty list, while a bad entry (no object,
// or no path) is skipped and the rest kept. Stay, cycle and animation lengths are stored as read;
// stickerFrame applies their lower limits.
std::vector<LiveStickerSpec> parseStickerList(const std::string& json)
{
    std::vector<LiveStickerSpec> list;
    JsonValue root;
    if (!parseJson(json, root) || root.kind != JsonValue::kArray)
        return list;
    for (const JsonValue& e : root.items) {
        if (!e.isObject())
            continue;
        LiveStickerSpec s;
        s.path = e.getString("path");
        if (s.path.empty())
            continue;
        s.cx = e.getDouble("cx", s.cx);
        s.cy = e.getDouble("cy", s.cy);
        s.scale = e.getDouble("scale", s.scale);
        s.loop = e.getBool("loop", false);
        // Looping wins when both flags are set, so stickerFrame never sees a spec from here with
        // both.
        s.once = s.loop ? false : e.getBool("once", false);
        s.delayMs = std::max<int64_t>(itemMs(e.getDouble("delayMs", 0.0)), 0);
        s.stayMs = itemMs(e.getDouble("stayMs", 3000.0));
        s.cycleMs = itemMs(e.getDouble("cycleMs", 5000.0));
        s.inAnim = e.getString("inAnim");
        s.outAnim = e.getString("outAnim");
        s.inMs = itemMs(e.getDouble("inMs", 500.0));
        s.outMs = itemMs(e.getDouble("outMs", 500.0));
        list.push_back(std::move(s));
    }
    return list;
}

// The bare word "smooth" qualifies too; animatedDraw has no branch for it and lets it fade.
bool isSmoothAnimation(const std::string& name)
{
    return name.size() > 5 && name.compare(0, 6, "smooth") == 0;
}

// Three modes: a loop repeats stay plus pause and ignores the delay, a once sticker shows for one
// stay after the delay, and any other sticker stays up for good after it, so it has no exit
// animation.
LiveItemFrame stickerFrame(const LiveStickerSpec& s, int64_t e)
{
    LiveItemFrame frame;
    const int64_t stay = std::max<int64_t>(s.stayMs, 100);
    int64_t t = 0;
    if (s.loop) {
        // With stay 3000 and cycle 5000, e = 12000 gives t = 2000 (shown) and e = 13500 gives t =
        // 3500 (hidden). A cycle shorter than the stay is raised to it, which leaves no pause.
        t = itemFloorMod(e, std::max(stay, s.cycleMs));
        if (t >= stay)
            return frame;
    } else {
        if (e < s.delayMs)
            return frame;
        t = e - s.delayMs;
        if (s.once && t >= stay)
            return frame;
    }
    frame.visible = true;
    frame.anim = s.inAnim;
    double p = 1.0;
    if ((s.loop || s.once) && itemAnimates(s.outAnim)) {
        const int64_t outLen = std::max<int64_t>(s.outMs, 1);
        // The exit runs progress backwards from 1 to 0 over the end of the stay: with stay 3000
        // and outMs 500, t = 2750 gives 250 / 500 = 0.5.
        if (t > stay - outLen) {
            frame.anim = s.outAnim;
            p = double(stay - t) / double(outLen);
        }
    }
    // Where entrance and exit overlap in a short stay, an exit with a different name has already
    // replaced frame.anim and keeps its progress. With the same name the entrance progress takes
    // over while t < inLen.
    if (frame.anim == s.inAnim && itemAnimates(s.inAnim)) {
        const int64_t inLen = std::max<int64_t>(s.inMs, 1);
        if (t < inLen)
            p = double(t) / double(inLen);
    }
    frame.progress = static_cast<float>(std::clamp(p, 0.0, 1.0));
    if (isSmoothAnimation(frame.anim))
        frame.progress = itemSmooth(frame.progress);
    return frame;
}

// The scale is a fraction of the canvas width, and the height follows the picture's aspect: W
// 1280, scale 0.25 and a 400x200 picture give 320x160. Both sides stay at least 1 px, and the
// centre fractions are turned into a top-left corner.
LiveBox stickerBox(int32_t W, int32_t H, const LiveStickerSpec& s, int32_t pw, int32_t ph)
{
    LiveBox box;
    box.width = std::max(saturatingInt(double(W) * s.scale), 1);
    box.height = std::max(saturatingInt(double(ph) * box.width / std::max(pw, 1)), 1);
    box.x = saturatingInt(double(W) * s.cx) - box.width / 2;
    box.y = saturatingInt(double(H) * s.cy) - box.height / 2;
    return box;
}

// Expects progress that is already shaped, since smooth names are not eased again here. At rest
// the item is drawn whole and unclipped; in motion the scissor stays within the resting box.
LiveAnimatedDraw animatedDraw(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& name, float p)
{
    LiveAnimatedDraw d;
    d.box = {x, y, w, h};
    if (p >= 1.0f || !itemAnimates(name)) {
        d.draw = true;
        return d;
    }
    // Written negated so that NaN draws nothing as well.
    if (!(p > 0.0f))
        return d;
    d.draw = true;
    d.clipped = true;
    d.scissor = d.box;
    const bool smooth = isSmoothAnimation(name);
    // Distance still to travel. For slideleft with w = 200 and p = 0.25 the box starts 150 px
    // right of its resting place, and the fixed scissor lets only its first 50 px show.
    const int32_t dx = static_cast<int32_t>((1.0f - p) * w);
    const int32_t dy = static_cast<int32_t>((1.0f - p) * h);
    const float slideAlpha = smooth ? p : 1.0f;
    if (name == "slideleft" || name == "smoothleft") {
        d.box.x = x + dx;
        d.alpha = slideAlpha;
    } else if (name == "slideright" || name == "smoothright") {
        d.box.x = x - dx;
        d.alpha = slideAlpha;
    } else if (name == "slideup" || name == "smoothup") {
        d.box.y = y + dy;
        d.alpha = slideAlpha;
    } else if (name == "slidedown" || name == "smoothdown") {
        d.box.y = y - dy;
        d.alpha = slideAlpha;
    } else if (name == "zoomin") {
        // Grows from 60% to full size around the centre: w = 200 at p = 0.5 gives 160, inset by 20
        // on the left.
        const float f = 0.6f + 0.4f * p;
        const int32_t zw = static_cast<int32_t>(w * f), zh = static_cast<int32_t>(h * f);
        d.box = {x + (w - zw) / 2, y + (h - zh) / 2, zw, zh};
        d.alpha = p;
    } else if (name == "wipeleft") {
        // Wipes leave the box in place and open the scissor from one edge, here the right one. At
        // least 1 px stays open, so the scissor never becomes empty at a tiny p.
        const int32_t part = std::max(static_cast<int32_t>(w * p), 1);
        d.scissor = {x + w - part, y, part, h};
    } else if (name == "wiperight") {
        d.scissor = {x, y, std::max(static_cast<int32_t>(w * p), 1), h};
    } else if (name == "wipeup") {
        const int32_t part = std::max(static_cast<int32_t>(h * p), 1);
        d.scissor = {x, y + h - part, w, part};
    } else if (name == "wipedown") {
        d.scissor = {x, y, w, std::max(static_cast<int32_t>(h * p), 1)};
    } else {
        // Any other name, known or not, ends up as a plain fade.
        d.alpha = p;
    }
    return d;
}

LiveTextLinePick textLineByClock(int64_t now, int64_t start, int32_t stayMs, int32_t inTimeMs, int32_t n)
{
    LiveTextLinePick pick;
    if (n < 1)
        return pick;
    const int64_t stay = stayMs < 1 ? 3000 : stayMs;
    if (inTimeMs >= 1) {
        const int64_t a = now - start;
        if (a < inTimeMs)
            return pick;
        const int64_t slot = (a - inTimeMs) / stay;
        pick.show = true;
        pick.line = n == 1 ? 0 : static_cast<int32_t>(slot % n);
        // The line appears in-time after the start and then every stay.
        pick.shownSinceMs = start + inTimeMs + (n == 1 ? 0 : slot * stay);
        return pick;
    }
    pick.show = true;
    // Without an in-time the slots are counted from the clock's zero, not from start, so items
    // with equal stay and line count change together.
    pick.line = n == 1 ? 0 : static_cast<int32_t>(itemFloorMod(itemFloorDiv(now, stay), n));
    pick.shownSinceMs = n == 1 ? start : now - itemFloorMod(now, stay);
    return pick;
}

int64_t textClipStep(int64_t positionMs, int64_t durationMs, int64_t& lastMs, int32_t& loops)
{
    int64_t g = std::min(positionMs, durationMs);
    if (g < 1)
        g = 0;
    // A negative lastMs means no earlier reading, so the first call never counts a wrap. Any step
    // back counts, a seek included. The comparison must come before lastMs is overwritten.
    if (lastMs >= 0 && g < lastMs)
        ++loops;
    lastMs = g;
    return g;
}

LiveTextLinePick textLineByClip(int64_t now, int64_t g, int64_t d, int32_t loops, int32_t stayMs, int32_t inTimeMs,
                                int32_t n)
{
    LiveTextLinePick pick;
    if (n < 1 || g < inTimeMs || d - inTimeMs < 1)
        return pick;
    const int64_t stay = stayMs < 1 ? 3000 : stayMs;
    pick.show = true;
    if (n == 1) {
        pick.shownSinceMs = now - (g - inTimeMs);
        return pick;
    }
    // Only whole stays count as slots, and the last one stretches over the remainder. With d
    // 10000, in-time 1000 and stay 4000 there are 2 slots, so g = 9500 is held at k = 1.
    const int64_t slots = (d - inTimeMs) / stay;
    const int64_t k = std::min(std::max<int64_t>(slots - 1, 0), (g - inTimeMs) / stay);
    // Earlier loops advance the line by their slots, so the sequence carries on across wraps: k =
    // 1, 2 slots, 1 loop and 3 lines give (1 + 2) mod 3 = 0. A clip shorter than one stay still
    // moves on one line per loop.
    pick.line = static_cast<int32_t>(itemFloorMod(k + std::max<int64_t>(slots, 1) * loops, n));
    pick.shownSinceMs = now - (g - inTimeMs - k * stay);
    return pick;
}

float textEntranceProgress(const std::string& name, int32_t animMs, int64_t since)
{
    if (!itemAnimates(name) || animMs <= 0)
        return 1.0f;
    int64_t length = animMs;
    if (name == "fadefast")
        length = animMs / 2;
    else if (name == "fadeslow")
        length = int64_t(animMs) * 2;
    // Halving an animMs of 1 gives 0, which would otherwise reach the division below.
    length = std::max<int64_t>(length, 1);
    if (since < 0 || since >= length)
        return 1.0f;
    float p = std::clamp(static_cast<float>(double(since) / double(length)), 0.0f, 1.0f);
    if (isSmoothAnimation(name))
        p = itemSmooth(p);
    return p;
}

// The strip size is part of the string, so resizing changes it as much as a new colour does. The
// tile and fit marks are added only when set.
std::string textStripSignature(const LiveTextStyle& s)
{
    if (s.fillMode < 1 || s.fillGroup)
        return {};
    std::string sig = std::to_string(s.fillMode) + "|" + std::to_string(s.fillColor) + "|" +
                      std::to_string(s.fillColor2) + "|" + writeFixed(s.fillAngle, 6) + "|" +
                      writeFixed(s.fillRadius, 6) + "|" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                      "|" + s.fillImage;
    if (s.fillImageTile)
        sig += "|tile";
    if (s.fillImageContain)
        sig += "|fit";
    return sig;
}

} // namespace tarnwicklive
