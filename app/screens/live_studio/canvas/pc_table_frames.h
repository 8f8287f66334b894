#pragma once
// The frames the stage lays over the edited scene's tables: an outline, a body that
// selects and moves, a name tab, and on the selected table the column and row dividers,
// the split handles of two-cell bands and eight grips. A drag changes the table's
// fractions at once and repaints; its release commits the table.
//
// The drag rules are plain functions of the table, so bounds that cross (a table stored
// wider than the canvas, a pair of fractions below the two minimums) are decided here
// in one place: a crossed clamp answers its lower bound and a too-small pair stays.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <vector>

class PcLayout;
struct LiveTable;

class PcTableFrames {
public:
    static constexpr double kMinW = 0.05;
    static constexpr double kMinH = 0.03;
    static constexpr double kMinShare = 0.03;
    static constexpr double kTabH = 20;
    static constexpr double kTabLift = 22;
    static constexpr double kHandle = 10;
    static constexpr double kGrip = 12;

    enum class Grip { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };

    // The frame items of every table of the edited scene, in the scene's order; none
    // without an edited scene or with a stage of no size.
    static std::vector<PcOverlayItem> build(PcLayout& layout, double W, double H);

    // ---- Drag rules; d* are fractions of the canvas, `share` of the table ----
    static void move(LiveTable& table, double dx, double dy);
    static void grip(LiveTable& table, Grip grip, double dx, double dy);
    // Boundary j (1 ..) between fractions j − 1 and j moves by `share`; a pair below
    // twice the minimum stays as it is.
    static std::vector<double> divide(std::vector<double> fractions, int j, double share);
    static void columnDivider(LiveTable& table, int j, double share);
    static void rowDivider(LiveTable& table, int k, double share);
    // A band's split: `along` is dy / D for "twoLine" (nothing while D ≤ 0), dx / width
    // for the side-by-side formats.
    static void split(LiveTable& table, bool header, double dx, double dy, double bandPx, double widthPx);
};
