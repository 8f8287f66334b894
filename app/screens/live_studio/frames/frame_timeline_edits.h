#pragma once
// What the frame timeline's lanes do to the edited scene and to the view: texts picked
// by tap or by a drawn rectangle, dragged in time as a group (the dragged one snaps onto
// the play head within 6 px) or started at the play head, boxes moved up or down the
// drawing order inside their own group, and the zoom and wheel of the time axis.
//
// Time here is timeline time; a text's start is `inTimeMs` on it.

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <map>
#include <optional>
#include <set>

class LiveScene;

class FrameTimelineEdits {
public:
    static constexpr double kMinZoom = 20;
    static constexpr double kMaxZoom = 480;
    static constexpr double kFitShare = 0.8;
    static constexpr double kSnapPx = 6;
    static constexpr double kLabelW = 104;
    static constexpr double kTopRows = 50;   // the ruler and the Frame lane
    static constexpr double kLaneH = 26;
    static constexpr double kSeekRows = 52;  // the plain wheel seeks only this close to the top
    static constexpr double kWheelNotchPx = 50;

    // The time axis as one build draws it: play head and length in seconds, the play
    // head's place in the lane (px) and the lanes' vertical scroll.
    struct Axis {
        double head = 0;
        double length = 10;
        double headX = 0;
        double scrollY = 0;
    };

    // ---- View ----
    double zoom = 0;   // px per second; 0 until the first fit
    // The first fit came before the clip's length was known (the empty 10 s axis): the
    // clip's arrival fits again, unless the operator zoomed meanwhile.
    bool fitBeforeClip = false;
    std::optional<int> part;
    std::optional<int> text;
    std::set<int> picked;
    std::optional<QRectF> marquee;
    std::optional<QPointF> marqueeFrom;
    int laneScroll = 0;  // vertical scroll of the text and source lanes, px

    static double fitZoom(double laneWidth, double length);
    void zoomBy(double factor);

    // A wheel turn over the lanes: d is the Part's delta (positive towards the user);
    // answers a zoom factor or a seek distance in seconds, or neither.
    struct WheelStep {
        std::optional<double> zoomFactor;
        std::optional<double> seekBy;
    };
    static WheelStep wheel(double d, bool ctrlOrAlt, bool shift, double yFromTop, double zoom, bool hasClip);
    // Qt's wheel event to d: the angle negated (120 a notch is 50 px), the pixel delta
    // negated when there is one; the horizontal delta when the vertical one is 0.
    static double wheelDelta(QPoint angleDelta, QPoint pixelDelta);

    // ---- Texts ----
    void tapText(const LiveScene& scene, int index, bool ctrl);
    void marqueeStep(const LiveScene& scene, QPointF at, const Axis& axis, bool start, bool ctrl);
    void marqueeEnd();
    void groupStart(const LiveScene& scene, int index);
    // Answers whether any start changed.
    bool groupMove(LiveScene& scene, int index, double dx, double head, double length);
    void groupEnd();
    // The current (or given) text and the other picked ones start at the play head;
    // answers the refusal to show, or none.
    std::optional<QString> startHere(LiveScene& scene, double head, std::optional<int> index = std::nullopt);

    // ---- Boxes ----
    static bool sourceCanMove(const LiveScene& scene, int index, int dir, bool portrait);
    // Swaps the box with its neighbour in drawing order and writes every box's z as its
    // drawing position. False when it cannot move.
    static bool sourceMove(LiveScene& scene, int index, int dir, bool portrait);

private:
    std::map<int, int> groupFrom_;
    double groupDx_ = 0;
};
