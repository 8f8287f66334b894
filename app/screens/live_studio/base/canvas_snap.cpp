/*
 * Pulls a dragged box, text or centred item onto nearby lines, one axis at a time. Each entry
 * point gathers its target lines, lets canvasSnap1 pick the closest catch per axis and turns a
 * caught line into a guide in canvas fractions. Boxes are measured in fractions of the padded
 * usable area, texts and centred items in fractions of the whole canvas. Nothing is kept between
 * calls.
 */
#include "app/screens/live_studio/base/canvas_snap.h"

#include "app/models/live/live_scene.h"
#include "app/utils/tolerant_clamp.h"

#include <cmath>

namespace {
namespace canvas_snap_parts {

constexpr double kSafeLines[] = {0.05, 0.1, 0.9, 0.95};

std::vector<double> canvasLines(bool showSafe)
{
    std::vector<double> out{0.0, 0.5, 1.0};
    if (showSafe)
        out.insert(out.end(), std::begin(kSafeLines), std::end(kSafeLines));
    return out;
}

std::vector<double> guideOf(const std::optional<double>& line, double offset, double scale)
{
    if (!line)
        return {};
    return {offset + *line * scale};
}

} // namespace canvas_snap_parts
} // namespace

namespace csp = canvas_snap_parts;

// Each catch shrinks the reach to its own distance, so a later pair must be strictly closer to
// replace it. On an 800 px axis the reach is 8 / 800 = 0.01: start 0.246 with size 0.5 has its
// centre at 0.496, catches 0.5 and comes back as start 0.25.
CanvasSnap1 canvasSnap1(const std::vector<double>& targets, double start, double size, double axisPx)
{
    // Without a positive length the reach is 0, which no distance is below, so the start returns
    // unchanged.
    double threshold = axisPx > 0 ? kCanvasSnapPx / axisPx : 0;
    CanvasSnap1 out{start, std::nullopt};
    const double anchors[] = {0.0, size / 2, size};
    for (double v : targets) {
        for (double k : anchors) {
            const double distance = std::abs(start + k - v);
            if (distance < threshold) {
                out.line = v;
                out.start = v - k;
                threshold = distance;
            }
        }
    }
    return out;
}

double canvasUsable(double padA, double padB)
{
    // The floor also keeps canvasSnapBox from dividing by zero or less: pads 0.6 and 0.5 leave
    // -0.1, held to 0.05.
    return tolerantClamp(1.0 - padA - padB, 0.05, 1.0);
}

CanvasSnapResult canvasSnapBox(const LiveScene& scene, int movedIndex, double x, double y, double w, double h,
                               double usableWpx, double usableHpx, bool showSafe)
{
    const double uW = canvasUsable(scene.padL, scene.padR);
    const double uH = canvasUsable(scene.padT, scene.padB);
    std::vector<double> xs{0.0, 0.5, 1.0};
    std::vector<double> ys{0.0, 0.5, 1.0};
    if (showSafe) {
        for (double v : csp::kSafeLines) {
            xs.push_back((v - scene.padL) / uW);
            ys.push_back((v - scene.padT) / uH);
        }
    }
    if (scene.customRects) {
        const auto& rects = *scene.customRects;
        for (std::size_t j = 0; j < rects.size(); ++j) {
            // The box's own stored edges would otherwise catch it and hold it where it stands.
            if (static_cast<int>(j) == movedIndex)
                continue;
            const SceneRect& r = rects[j];
            xs.insert(xs.end(), {r.x, r.x + r.w / 2, r.x + r.w});
            ys.insert(ys.end(), {r.y, r.y + r.h / 2, r.y + r.h});
        }
    }
    const CanvasSnap1 sx = canvasSnap1(xs, x, w, usableWpx);
    const CanvasSnap1 sy = canvasSnap1(ys, y, h, usableHpx);
    return {sx.start, sy.start, csp::guideOf(sx.line, scene.padL, uW), csp::guideOf(sy.line, scene.padT, uH)};
}

CanvasSnapResult canvasSnapText(const LiveScene& scene, const QString& movedTextId, double x, double y, double boxW,
                                double boxH, double previewW, double previewH, bool showSafe)
{
    std::vector<double> xs = csp::canvasLines(showSafe);
    std::vector<double> ys = xs;
    for (const LiveText& t : scene.texts) {
        if (t.id == movedTextId)
            continue;
        xs.insert(xs.end(), {t.x, t.x + t.boxW / 2, t.x + t.boxW});
        ys.insert(ys.end(), {t.y, t.y + t.boxH / 2, t.y + t.boxH});
    }
    const CanvasSnap1 sx = canvasSnap1(xs, x, boxW, previewW);
    const CanvasSnap1 sy = canvasSnap1(ys, y, boxH, previewH);
    return {sx.start, sy.start, csp::guideOf(sx.line, 0, 1), csp::guideOf(sy.line, 0, 1)};
}

CanvasSnapResult canvasSnapCenter(double cx, double cy, double w, double h, double previewW, double previewH,
                                  bool showSafe)
{
    const std::vector<double> lines = csp::canvasLines(showSafe);
    const CanvasSnap1 sx = canvasSnap1(lines, cx - w / 2, w, previewW);
    const CanvasSnap1 sy = canvasSnap1(lines, cy - h / 2, h, previewH);
    return {sx.start + w / 2, sy.start + h / 2, csp::guideOf(sx.line, 0, 1), csp::guideOf(sy.line, 0, 1)};
}
