#pragma once
// The handles of the stage scene's boxes. In studio mode the body of every box moves it
// (snapped, 3 % kept on the canvas) and the selected box gets its outline turned by the
// box angle, eight edge and corner handles (the corners keep a source's aspect unless
// Shift is held) and the two rotation handles; the other boxes carry an "S" tag. Outside
// studio mode a box has a grip that resizes it and a close button that deletes it.
//
// The lists: back (bodies and tags), middle (classic grip and close), front (the
// selected box's tools, drawn above every other canvas item). Tools of other features
// join the front list.

#include "app/models/live/scene_layout.h"
#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <optional>
#include <vector>

class LiveScene;
class LiveSource;
class PcLayout;

class PcBoxHandles {
public:
    struct Lists {
        std::vector<PcOverlayItem> back;
        std::vector<PcOverlayItem> middle;
        std::vector<PcOverlayItem> front;
    };

    // The three lists for the stage scene on a W × H canvas (empty without custom boxes).
    static Lists build(PcLayout& layout, double W, double H);
    // Makes a box layer of PcWindowBoxes the studio move handle of box `index`.
    static void makeMoveHandle(PcLayout& layout, PcOverlayItem& body, int index, double W, double H);

    // ---- Operations on the edited scene ----
    static void addBox(PcLayout& layout);
    // Refused with a notice when it is the last box.
    static void deleteBox(PcLayout& layout, int index);
    static void commitBoxShape(PcLayout& layout);
    // The one setter of a box rectangle: what is not given stays; a locked box stays.
    static void layoutSetRect(PcLayout& layout, int index, std::optional<double> x, std::optional<double> y,
                              std::optional<double> w = std::nullopt, std::optional<double> h = std::nullopt);

    // ---- Angles and flips ----
    static void boxTurn(PcLayout& layout, int index, double degrees);
    static void boxRotate(PcLayout& layout, int index, double degrees);
    static void boxTurn90(PcLayout& layout, int index, int step);
    static void boxFlip(PcLayout& layout, int index, bool horizontal);
    // A 20 px rotation handle beside a box at `box` (view pixels) of a W × H view.
    static PcOverlayItem rotateHandle(PcLayout& layout, int index, const QRectF& box, double W, double H, bool boxAngle);

    // The usable area of a scene on a W × H canvas, in pixels.
    static QRectF usableArea(const LiveScene& scene, double W, double H);

private:
    static void replaceRect(LiveScene& scene, int index, const SceneRect& r);
    static void moveStep(PcLayout& layout, int pressed, QPointF delta, double W, double H);
    static void resizeStep(PcLayout& layout, int index, double dl, double dt, double dr, double db, double W, double H);
    static bool cornerStep(PcLayout& layout, int index, int sx, int sy, QPointF delta, double W, double H);
    static void pushAngle(PcLayout& layout, int index, double degrees, bool boxAngle, bool toPreview);
};
