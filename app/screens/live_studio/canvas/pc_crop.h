#pragma once
// Crop mode of one box on the studio canvas: which sources crop, the green frame over
// the kept part of the picture with its eight grab areas, the crop arithmetic (at least
// 5 % of the picture stays each way), the Stretch-mode variant where the box follows the
// crop so the picture stays in place, the round toggle on the box, and the shape of the
// picture a box shows.

#include "app/models/live/scene_layout.h"
#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

class LiveSource;
class PcLayout;

// Fractions cut away at the left, top, right and bottom edge.
struct PcCropEdges {
    double l = 0;
    double t = 0;
    double r = 0;
    double b = 0;

    bool operator==(const PcCropEdges&) const = default;
};

class PcCrop {
public:
    static inline const QColor kGreen = QColor::fromRgba(0xFF22C55E);
    // The same green taken down just enough for white, or to stand on white, at 3:1 (the
    // bright green reads at 2.3:1): the ground of a white icon, or an icon on white.
    static QColor readableGreen();
    // A box smaller than this on screen shows no crop layer.
    static constexpr double kMinW = 40;
    static constexpr double kMinH = 28;

    static bool canCrop(const LiveSource& source);
    // Crop mode for box `index`, or off; the shape poll starts again by its rule.
    static void setCropWin(PcLayout& layout, std::optional<int> index);

    static PcCropEdges edgesOf(const LiveSource& source);
    // Each edge 0 .. 0.95, the right and bottom held so that 5 % stays.
    static PcCropEdges limited(PcCropEdges e);
    // One grab-area step of (dx, dy) screen px on sides (sx, sy) against the drawn picture.
    static PcCropEdges stepped(const PcCropEdges& from, QPointF delta, int sx, int sy, const QRectF& picture);
    // Stretch mode: the crop and the box that keep the uncropped picture where it is, for a
    // step of (dx, dy) px on a usable area of uwPx × uhPx; none when the box would fall
    // under 1 % or leave the usable area.
    struct Moved {
        PcCropEdges crop;
        SceneRect rect;
    };
    static std::optional<Moved> movedBox(const PcCropEdges& from, const SceneRect& box, QPointF delta, int sx, int sy,
                                         double uwPx, double uhPx);

    // One drag step on box `index` of the edited scene on a W × H canvas; the program
    // engine hears it while the program scene is edited.
    static void drag(PcLayout& layout, int index, QPointF delta, int sx, int sy, double W, double H,
                     const QRectF& picture);
    // The Stretch-mode step: a locked box stays.
    static void moveBox(PcLayout& layout, int index, QPointF delta, int sx, int sy, double W, double H);

    // Width ÷ height of the picture box `index` shows: the engine's report for the program
    // scene, else a measured file (a playlist's playing clip); none until measured.
    static std::optional<double> pictureShape(PcLayout& layout, int index, const LiveSource& source);

    // The crop layer of box `index` drawn at `box` (canvas px) on a W × H canvas: none
    // unless the box is selected, in crop mode, croppable and large enough.
    static std::vector<PcOverlayItem> ui(PcLayout& layout, int index, const QRectF& box, double W, double H);
    // The round "Crop" / "Done" toggle 12 px in from the box's top right corner.
    static PcOverlayItem toggle(PcLayout& layout, int index, const QRectF& box, double W, double H);
};
