/*
 * Works out where and how strongly the layers show at a given time, as plain arithmetic with no
 * drawing and no state kept between calls. Layout functions turn settings and picture sizes into
 * rectangles; timing functions turn the time into a frame, page, band or source position. The two
 * meet in the sticker poses, which take a placed rectangle and change its position, size and
 * opacity. Band timing needs two steps: the cycles and their total are built first, then looked up
 * for each moment. Times are in seconds and rectangles in pixels with y growing downwards.
 */
#include "core/render/layer_math.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

// Upper bound first when the value exceeds it, else the lower bound when below.
double limit(double v, double lo, double hi)
{
    // Unlike std::clamp this is defined when lo exceeds hi, which happens below for a long stay.
    // With bounds 10.1 and 10 a value of 12 gives 10 and a value of 3 gives 10.1.
    if (v > hi)
        return hi;
    if (v < lo)
        return lo;
    return v;
}

bool isSlide(const std::string& name)
{
    return name == "slideleft" || name == "slideright" || name == "slideup" || name == "slidedown"
           || name == "smoothleft" || name == "smoothright" || name == "smoothup"
           || name == "smoothdown";
}

bool isFading(const std::string& name)
{
    // A list of exceptions, so a name unknown here is treated as a fade.
    return name != "none" && name != "zoomin" && !isSlide(name);
}

void slideOffset(const std::string& name, int32_t W, int32_t H, double& dx, double& dy)
{
    dx = dy = 0;
    // Goes by the end of the name, so the slide and smooth variants share one direction. The
    // offset is a whole canvas side, enough to put a picture lying within the canvas fully outside
    // it.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, "left") == 0)
        dx = -W;
    else if (name.size() >= 5 && name.compare(name.size() - 5, 5, "right") == 0)
        dx = W;
    else if (name.size() >= 2 && name.compare(name.size() - 2, 2, "up") == 0)
        dy = -H;
    else if (name.size() >= 4 && name.compare(name.size() - 4, 4, "down") == 0)
        dy = H;
}

} // namespace

LayerRect fitRect(LayerRect box, float aspect)
{
    // Written as a negation so that a NaN aspect also returns the box unchanged.
    if (!(aspect > 0.0f) || box.w <= 0 || box.h <= 0)
        return box;
    LayerRect r = box;
    // A picture wider than the box keeps the full width and is centred vertically: aspect 2 in a
    // 1000x1000 box gives 1000x500, moved down by 250. Otherwise the height is kept and the sides
    // are left free.
    if (aspect > static_cast<float>(box.w) / static_cast<float>(box.h)) {
        r.h = static_cast<int32_t>(box.w / aspect);
        r.y = box.y + (box.h - r.h) / 2;
    } else {
        r.w = static_cast<int32_t>(aspect * box.h);
        r.x = box.x + (box.w - r.w) / 2;
    }
    return r;
}

int32_t loopFrameIndex(double t, int32_t n, double loopSec)
{
    if (n <= 0 || loopSec <= 0)
        return 0;
    // At t 7.5 with a 5 s loop of 100 frames this is 2.5 / 5 * 100 = 50. The clamp below catches a
    // negative time, whose remainder is negative too.
    int32_t i = static_cast<int32_t>(std::fmod(t, loopSec) / loopSec * n);
    return std::clamp(i, 0, n - 1);
}

std::vector<LbandCycle> lbandCycles(const ExportStepParams& job, int32_t n, double* total)
{
    std::vector<LbandCycle> cycles;
    double sum = 0;
    // The lists count only if both have exactly one entry per picture; otherwise the single values
    // apply to all of them.
    const bool lists = job.lbandRepeatSecs.size() == static_cast<size_t>(n)
                       && job.lbandStaySecs.size() == static_cast<size_t>(n);
    for (int32_t i = 0; i < n; ++i) {
        double r = lists ? job.lbandRepeatSecs[i] : job.lbandRepeatSec;
        double s = lists ? job.lbandStaySecs[i] : job.lbandStaySec;
        LbandCycle c;
        // A cycle is the gap first, then the stay. Repeat 10 and stay 5 give a gap of 10 and a
        // cycle of 15; negative values count as zero.
        c.gap = std::max(0.0, r);
        c.cycle = c.gap + std::max(0.0, s);
        sum += c.cycle;
        cycles.push_back(c);
    }
    if (total)
        *total = sum;
    return cycles;
}

LbandFrame lbandAt(const std::vector<LbandCycle>& cycles, double total, double t,
                   const ExportStepParams& job, int32_t canvasW,
                   const std::vector<int32_t>& pictureW, const std::vector<int32_t>& pictureH)
{
    LbandFrame f;
    if (cycles.empty() || !(total > 0))
        return f;
    // With two cycles of 15 s and gaps of 10, t = 40 gives u = 10: the first cycle is found, its
    // gap has just ended, and the first band starts to appear.
    const double u = std::fmod(t, total);
    double start = 0;
    int32_t v = -1;
    for (size_t i = 0; i < cycles.size(); ++i) {
        if (start + cycles[i].cycle > u) {
            v = static_cast<int32_t>(i);
            break;
        }
        start += cycles[i].cycle;
    }
    // Reached when rounding leaves u at or past the end of the last cycle; no band is shown then.
    if (v < 0)
        return f;
    const double into = u - start - cycles[v].gap;
    if (into < 0)
        return f;
    f.index = v;
    if (job.lbandAnimate) {
        const double S = cycles[v].cycle - cycles[v].gap;
        // The ease takes 0.35 s at each end, or half the stay if that is shorter, so the two
        // cannot overlap. For a 5 s stay, 0.175 s in gives m = 0.5 and e = 0.5. Extremely short
        // stays skip the ease and its division.
        const double r = std::min(S * 0.5, 0.35);
        if (r > 0.001) {
            double in = std::clamp(into / r, 0.0, 1.0);
            double out = std::clamp((S - into) / r, 0.0, 1.0);
            double m = std::min(in, out);
            f.e = static_cast<float>((3 - 2 * m) * m * m);
        }
    }
    f.bw = static_cast<size_t>(v) < job.lbandWidths.size() ? job.lbandWidths[v] : job.lbandW;
    f.bh = job.lbandH;
    // No side width means a banner. It is stretched unless the list has an entry of 0 for it.
    // Unstretched, its height follows the picture at full canvas width: 1600x150 on 1920 gives
    // 180, capped at lbandH.
    if (f.bw == 0) {
        f.stretched = static_cast<size_t>(v) >= job.lbandStretch.size() || job.lbandStretch[v] != 0;
        const int32_t pw = static_cast<size_t>(v) < pictureW.size() ? pictureW[v] : 0;
        const int32_t ph = static_cast<size_t>(v) < pictureH.size() ? pictureH[v] : 0;
        if (!f.stretched && pw > 0) {
            long long bh = std::llround(static_cast<double>(ph) * canvasW / pw);
            f.bh = static_cast<int32_t>(std::clamp<long long>(bh, 1, std::max(1, job.lbandH)));
        }
        f.bannerTop = job.lbandBannerTop;
    }
    return f;
}

TextPageChoice textPageAt(const TextInputSpec& text, int32_t n, double t, int32_t gfxFrames,
                          double gfxLoopSec)
{
    TextPageChoice c;
    const double stay = text.stayTimeSec;
    if (n < 1 || !(stay > 0))
        return c;
    double local = 0;
    int32_t j = 0;
    bool first = false;
    bool newLoop = false;
    // With a graphics loop the pages restart in step with it; without one they simply cycle.
    if (gfxFrames > 0 && gfxLoopSec > 0) {
        const double L = gfxLoopSec;
        // q counts finished loops and local is the time since the text came in within this one.
        // With L 10, entry at 1 s, stay 3 and five pages, t = 15 gives q 1, local 4, j 1 and M 3,
        // hence page (1 + 3) % 5 = 4.
        const int32_t q = static_cast<int32_t>(t / L);
        local = t - q * L - text.inTimeSec;
        if (local < 0 || L - text.inTimeSec <= 0)
            return c;
        const int32_t m = static_cast<int32_t>((L - text.inTimeSec) / stay);
        const int32_t M = m < 2 ? 1 : m;
        j = static_cast<int32_t>(local / stay);
        // Time left over at the end of the loop holds the last page that fitted, instead of
        // starting one that would be cut off.
        if (j >= M)
            j = m < 2 ? 0 : m - 1;
        c.page = static_cast<int32_t>((static_cast<int64_t>(j) + static_cast<int64_t>(q) * M) % n);
        // The very first page comes in without a transition. The first page of a later loop does
        // get one, but with no old page to leave.
        first = q == 0 && j == 0;
        newLoop = j == 0 && q > 0;
    } else {
        if (t < text.inTimeSec)
            return c;
        local = std::fmod(t - text.inTimeSec, n * stay);
        c.page = std::clamp(static_cast<int32_t>(local / stay), 0, n - 1);
        j = c.page;
        first = t - text.inTimeSec < stay;
    }
    c.visible = true;
    // Measured from the slot j, not from c.page, which runs on across loops. A held page has g
    // beyond its stay.
    const double g = local - j * stay;
    if (!text.animation.empty() && text.animation != "none" && text.fadeDurationSec > 0
        && g < text.fadeDurationSec && !first) {
        c.transition = true;
        c.progress = static_cast<float>(std::clamp(g / text.fadeDurationSec, 0.0, 1.0));
        // The extra + n keeps the index from going negative: before page 0 comes page n - 1.
        c.previous = newLoop ? -1 : ((c.page - 1) % n + n) % n;
    }
    return c;
}

double tickerX(double t, double timeOffset, double speed, int32_t pictureW, int32_t canvasW,
               bool leftToRight)
{
    const double span = static_cast<double>(pictureW) + canvasW;
    if (!(span > 0))
        return 0;
    // One pass covers canvas plus picture, so the text starts and ends just outside. Width 1000 on
    // 1920 at 100 pixels a second has moved 1000 after 10 s: x is 920 going left, 0 going right.
    double o = std::fmod((t + timeOffset) * speed, span);
    return leftToRight ? o - pictureW : canvasW - o;
}

LayerRect placeSticker(const StickerInputSpec& s, int32_t pw, int32_t ph, int32_t W, int32_t H)
{
    LayerRect r;
    r.w = evenDown(static_cast<int32_t>(W * s.scale));
    // A crop side of at least 1 replaces the picture's own side, so the proportions are those of
    // the visible part. The position given is that of the centre.
    const double a = s.cropH >= 1 ? s.cropH : ph;
    const double b = s.cropW >= 1 ? s.cropW : pw;
    r.h = b > 0 ? evenDown(static_cast<int32_t>(a / b * r.w)) : 0;
    r.x = static_cast<int32_t>(W * s.posX) - r.w / 2;
    r.y = static_cast<int32_t>(H * s.posY) - r.h / 2;
    return r;
}

StickerPose templateStickerPoseAt(const StickerInputSpec& s, LayerRect placed, double t,
                                  double dur)
{
    StickerPose p;
    p.rect = placed;
    const double d = limit(s.inDelay, 0, dur);
    const double st = limit(s.stayTime, 0.1, dur);
    // The repeat time is the full period from one start to the next, so it is kept above the stay
    // where the duration allows. In loop mode inDelay has no effect.
    const double c = limit(s.repeatTime, st + 0.1, dur);
    if (s.displayMode == "once")
        p.shown = d <= t && t <= d + st;
    else if (s.displayMode == "loop")
        p.shown = c > 0 && std::fmod(t, c) < st;
    if (!p.shown)
        return p;
    const double w = s.displayMode == "loop" ? std::fmod(t, c) : t - d;
    double a = 1;
    // Each fade is held to half the stay, so fading in has ended before fading out starts. With an
    // in time of 0.5, a sticker 0.25 s old has opacity 0.5.
    const double i = limit(s.inAnimDuration, 0, st * 0.5);
    const double o = limit(s.outAnimDuration, 0, st * 0.5);
    if (s.inAnimation == "fade" && w < i && i > 0)
        a = w / i;
    if (s.outAnimation == "fade" && w > st - o && o > 0)
        a = std::min((st - w) / o, a);
    p.alpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
    return p;
}

StickerPose stickerPoseAt(const StickerInputSpec& s, LayerRect placed, double t, double dur,
                          int32_t W, int32_t H)
{
    StickerPose p;
    p.rect = placed;
    const double d = limit(s.inDelay, 0, dur);
    const double st = limit(s.stayTime, 0.1, dur);
    const double c = limit(s.repeatTime, st + 0.1, dur);
    // a0 and b0 bound the visible stretch on the same clock as w below: whole run, one showing, or
    // the stay within a cycle. Modes other than once and loop show the sticker throughout.
    double a0 = 0, b0 = dur;
    if (s.displayMode == "once") {
        p.shown = d <= t && t <= d + st;
        a0 = d;
        b0 = d + st;
    } else if (s.displayMode == "loop") {
        p.shown = c > 0 && std::fmod(t, c) < st;
        a0 = 0;
        b0 = st;
    } else {
        p.shown = true;
    }
    if (!p.shown)
        return p;
    const double D = b0 - a0;
    // An animation longer than the visible stretch is cut to it; otherwise it lasts at least 0.05
    // s, which keeps the divisions below away from zero.
    const double i = D < s.inAnimDuration ? D : std::max(s.inAnimDuration, 0.05);
    const double o = D < s.outAnimDuration ? D : std::max(s.outAnimDuration, 0.05);
    const double w = s.displayMode == "loop" ? std::fmod(t, c) : t;
    double alpha = 1;
    if (isFading(s.inAnimation) && w < a0 + i && i > 0)
        alpha = (w - a0) / i;
    if (isFading(s.outAnimation) && w > b0 - o && o > 0)
        alpha = std::min((b0 - w) / o, alpha);
    p.alpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
    if (isSlide(s.inAnimation) && w < a0 + i && i > 0) {
        double q = std::clamp((w - a0) / i, 0.0, 1.0), dx, dy;
        slideOffset(s.inAnimation, W, H, dx, dy);
        // Moves from one canvas side away to the final place: halfway through slideleft on a 1920
        // canvas the shift is -960. The exit below runs the other way, and the two shifts add up
        // if they overlap.
        p.rect.x += static_cast<int32_t>(dx * (1 - q));
        p.rect.y += static_cast<int32_t>(dy * (1 - q));
    }
    if (isSlide(s.outAnimation) && w > b0 - o && o > 0) {
        double q = std::clamp((w - (b0 - o)) / o, 0.0, 1.0), dx, dy;
        slideOffset(s.outAnimation, W, H, dx, dy);
        p.rect.x += static_cast<int32_t>(dx * q);
        p.rect.y += static_cast<int32_t>(dy * q);
    }
    if (s.inAnimation == "zoomin" && w < a0 + i && i > 0) {
        double q = std::clamp((w - a0) / i, 0.0, 1.0);
        // Grows from 30% to full size about the centre: a sticker 400 wide starts 120 wide, moved
        // right by 140. It applies to the entry only.
        double k = q * 0.7 + 0.3;
        const int32_t nw = static_cast<int32_t>(p.rect.w * k);
        const int32_t nh = static_cast<int32_t>(p.rect.h * k);
        p.rect.x += (p.rect.w - nw) / 2;
        p.rect.y += (p.rect.h - nh) / 2;
        p.rect.w = nw;
        p.rect.h = nh;
    }
    return p;
}

LayerRect watermarkRect(const WatermarkSpec& wm, LayerRect box, int32_t pw, int32_t ph, double t)
{
    LayerRect r;
    if (pw <= 0 || ph <= 0)
        return r;
    int32_t ww, wh;
    // Without an effective width the scale is a share of the box. Otherwise the picture shrinks as
    // the box does: 200 wide with box 960 and effective width 1920 becomes 100.
    if (wm.effectiveW < 1) {
        ww = evenDown(static_cast<int32_t>(box.w * wm.scale));
        wh = static_cast<int32_t>(static_cast<double>(ph) / pw * ww);
    } else {
        const double k = static_cast<double>(box.w) / wm.effectiveW;
        ww = evenDown(static_cast<int32_t>(pw * k));
        wh = static_cast<int32_t>(ph * k);
    }
    ww = std::max(ww, 2);
    wh = std::max(evenDown(wh), 2);
    r.w = ww;
    r.h = wh;
    r.y = box.y + static_cast<int32_t>(box.h * wm.posY) - wh / 2;
    // Behaviour 0 stays put; others run leftwards from the right edge of the box. The speed scales
    // with the box: 100 in a box 540 wide is 50 pixels a second, so a mark 60 wide repeats every
    // 12 s.
    if (wm.behavior == 0)
        r.x = box.x + static_cast<int32_t>(box.w * wm.posX) - ww / 2;
    else
        r.x = box.x + box.w
              - static_cast<int32_t>(std::fmod(box.w * wm.scrollSpeed / 1080.0 * t, box.w + ww));
    return r;
}

TrackingSample trackingSampleAt(const TrackingSpec& spec, double u)
{
    TrackingSample out;
    if (u < spec.startSec || u > spec.endSec || spec.keyframes.empty())
        return out;
    const TimeWindowSpec* window = nullptr;
    if (!spec.windows.empty()) {
        // The first window that contains u wins, with a small tolerance for rounding at its ends.
        // If windows exist and none fits, nothing is found.
        for (const auto& w : spec.windows)
            if (w.s - 0.0001 <= u && u <= w.e + 0.0001) {
                window = &w;
                break;
            }
        if (!window)
            return out;
    }
    // Keyframe times count from startSec, while windows are on the same clock as u; hence the
    // conversion inside the loop.
    const double v = u - spec.startSec;
    const TrackingKeyframeSpec* next = nullptr;
    const TrackingKeyframeSpec* prev = nullptr;
    for (const auto& k : spec.keyframes) {
        if (window) {
            const double abs = spec.startSec + k.timeSec;
            if (abs < window->s - 0.0001 || abs > window->e + 0.0001)
                continue;
        }
        // Takes the first keyframe at or after v and the last one at or before it in list order,
        // so the list has to be sorted by time.
        if (!next && v <= k.timeSec)
            next = &k;
        if (v >= k.timeSec)
            prev = &k;
    }
    const TrackingKeyframeSpec* pick = nullptr;
    if (prev && next && prev != next && prev->timeSec < next->timeSec) {
        // Keyframes at 1 s with x 100 and 3 s with x 200 give f 0.25 and x 125 at v 1.5. Rotation
        // is blended as a plain number: from 350 to 10 it runs back through 180.
        const double f = (v - prev->timeSec) / (next->timeSec - prev->timeSec);
        out.x = prev->x + (next->x - prev->x) * f;
        out.y = prev->y + (next->y - prev->y) * f;
        out.w = prev->w + (next->w - prev->w) * f;
        out.h = prev->h + (next->h - prev->h) * f;
        out.rotation = prev->rotation + (next->rotation - prev->rotation) * f;
        out.found = true;
        return out;
    }
    // Covers an exact hit and times before the first or after the last keyframe, which hold the
    // nearest one. If the window contains no keyframe, the first of the list is used.
    pick = prev ? prev : (next ? next : &spec.keyframes.front());
    out.x = pick->x;
    out.y = pick->y;
    out.w = pick->w;
    out.h = pick->h;
    out.rotation = pick->rotation;
    out.found = true;
    return out;
}

SegmentTime studioSegmentTime(const std::vector<TimeWindowSpec>& segments, double fgDurationSec,
                              double liveTime)
{
    SegmentTime st;
    double total = 0;
    for (const auto& s : segments)
        if (s.e - s.s > 0)
            total += s.e - s.s;
    // Without usable segments the foreground's own length sets the loop; if that is too short as
    // well, the time runs on without looping.
    if (total < 0.01)
        total = fgDurationSec;
    const double T = total > 0.01 ? std::fmod(liveTime, total) : liveTime;
    st.sourceSec = T;
    st.index = 0;
    if (!segments.empty() && total > 0.01) {
        double sum = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            const double len = segments[i].e - segments[i].s;
            if (len <= 0)
                continue;
            // The segments play back to back. For 10-14 and 20-26 the total is 10; at 17 s T is 7,
            // which falls 3 s into the second, so the source time is 23. Skipped segments still
            // count in the index.
            if (T < sum + len) {
                st.index = static_cast<int32_t>(i);
                st.sourceSec = T - sum + segments[i].s;
                break;
            }
            sum += len;
        }
    }
    return st;
}

bool isStandardRate(double fps)
{
    for (double r : {24.0, 25.0, 30.0, 50.0, 60.0})
        if (std::fabs(fps - r) <= 0.05)
            return true;
    return false;
}

bool needsBlend(double fps, int32_t outFps)
{
    if (!(fps > 0) || outFps < 1)
        return false;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 0.001; };
    // No blending when either rate is a whole multiple of the other, as frames can then be
    // repeated or dropped evenly: 50 to 25 gives 2. For 30 to 25 the ratios are 1.2 and 0.83, so
    // it is needed.
    return !whole(fps / outFps) && !whole(outFps / fps);
}

} // namespace tarnwick
