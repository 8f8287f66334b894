#pragma once
// Where a box's picture is drawn inside the box (fit mode, zoom, stretch, offsets, crop),
// the picture shapes the engine reports for the program's windows, and free size: the
// selected box's eight handles outside studio mode that stretch its picture along their
// axes while the opposite side stays.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"
#include "app/services/live/live_poll_clock.h"

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointF>
#include <QRectF>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class LiveSource;
class PcLayout;

class PcSourceShapes {
public:
    static constexpr int kPollMs = 400;

    explicit PcSourceShapes(PcLayout& layout);

    // The picture's rectangle in a W × H px box (box-local px) for a picture of shape `ar`
    // (width ÷ height; none or ≤ 0 unknown): none in fill and fit without a shape, and for a
    // box of 1 px or less.
    static std::optional<QRectF> drawnRect(const LiveSource& source, double W, double H, std::optional<double> ar);
    // The same with the shape the engine reported for `window` unless `ar` is given.
    std::optional<QRectF> drawnSourceRect(const LiveSource& source, int window, double W, double H,
                                          std::optional<double> ar = std::nullopt) const;

    bool freeSize() const { return freeSize_; }
    // Free size is switched on and studio mode is off.
    bool freeSizeOn() const;
    void setFreeSize(bool on);
    // Starts the shape poll again by the current rule (free size in effect, or a box in
    // crop mode); crop mode calls it on every change.
    void restartPoll();
    // One status request (skipped while one is on its way); its `srcAR` goes to readSrcShapes.
    QCoro::Task<void> pollSrcShapes();
    // Merges a reported `srcAR` map (anything else is ignored): keys are window indices as
    // text, values positive numbers or their text; windows not reported are forgotten.
    void readSrcShapes(const nlohmann::json& value);
    const std::map<int, double>& shapes() const { return shapes_; }

    // The eight handles of box `window` of the scene on the preview (box-local px of
    // a W × H box).
    std::vector<PcOverlayItem> freeSizeHandles(int window, double W, double H);
    // An item is one of those handles.
    static bool isFreeSizeHandle(const PcOverlayItem& item);
    // One drag step (dx, dy screen px) of the handle facing (sx, sy): stretches the picture
    // by the step's share of its drawn size and moves it by half, so the far side stays;
    // sent to the program engine, not saved.
    void stretchSource(int window, QPointF delta, int sx, int sy, double W, double H);

    // The chip on the selected box outside studio mode (box at `box`, canvas px): how to
    // size it, "Pull an edge" while free size is on; none on a box under 40 × 28 px.
    static std::optional<PcOverlayItem> hintChip(int window, const QRectF& box, bool freeSize);

private:
    bool pollWanted() const;

    PcLayout& layout_;
    bool freeSize_ = false;
    bool polling_ = false;
    std::map<int, double> shapes_;
    std::unique_ptr<LivePollClock::Ticker> timer_;
};
