#pragma once
// Source boxes put into the see-through places of a keyed frame. The preview engine
// measures the places on the frame picture; every place no box covers yet gets a box,
// empty boxes that cover no place are moved there before new ones are added, and a
// pinned box never moves.
//
// Runs overlap when the button is pressed twice: each carries a number and only the
// newest writes boxes; an answer that comes back for another scene or another frame is
// dropped.

#include "app/models/live/scene_layout.h"

#include <qcoro/qcorofwd.h>

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class LiveScene;
class StudioCanvas;

class FramePlacement {
public:
    static constexpr int kWaitMs = 400;
    static constexpr int kTriesAfterAdd = 8;
    static constexpr int kTries = 2;

    // A place or box in fractions of the whole picture.
    struct Edges {
        double left = 0, top = 0, right = 0, bottom = 0;
        double width() const { return right - left; }
        double height() const { return bottom - top; }
    };

    explicit FramePlacement(StudioCanvas& layout);

    // The places of the frame now on the preview engine, x, y, width, height; the
    // engine's own unless a test puts another.
    std::function<QCoro::Task<std::vector<QRectF>>()> places;

    bool running() const { return running_; }
    // One placement run on the edited scene. `afterAdd`: right after a frame was picked;
    // it gives the engine time to load the frame and stays silent when nothing is found.
    QCoro::Task<void> autoPlace(bool afterAdd = false);

    static Edges boxCanvasRect(const LiveScene& scene, const SceneRect& box);
    // More than half of the place lies inside the box.
    static bool covers(const Edges& box, const Edges& place);
    static void fitBoxToSlot(LiveScene& scene, int index, const Edges& place);
    // The engine's places that can take a box, in its order: finite, with both sides
    // above 0.
    static std::vector<Edges> usablePlaces(const std::vector<QRectF>& rects);
    // Fills every place no box covers; answers how many boxes it placed.
    static int placeBoxes(LiveScene& scene, const std::vector<Edges>& places);

private:
    bool replaced(std::uint64_t run) const;
    void setRunning(bool on);
    void report(int placed, bool anyPlace, bool afterAdd);

    StudioCanvas& layout_;
    std::uint64_t run_ = 0;
    bool running_ = false;
};
