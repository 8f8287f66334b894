#pragma once
// The ticker frames of the desk's preview: where each shown ticker's bar lies in a
// preview area, and the vertical drag of a frame with snapping onto the picture's
// edges and middle, the safe area and the other ticker's edges. A drag sends geometry
// only; its end saves. The preview surface draws the frames and the guide it reports.

#include <QRectF>

#include <optional>
#include <vector>

class LiveChannelGraphics;

class LiveScrollFrames {
public:
    struct Frame {
        int index = 0;
        QRectF rect;
    };

    explicit LiveScrollFrames(LiveChannelGraphics& graphics);

    // The frames in a preview area w × h logical pixels: none, one or two. An area
    // narrower than 8 or lower than 6 pixels still gets frames of at least 8 × 6 at the
    // left, overhanging the area.
    std::vector<Frame> frames(double w, double h) const;

    // A click or the start of a drag on the frame of `index`: the edited ticker becomes
    // that one (the one edited before is saved) and the ticker panel opens.
    void select(int index);
    void beginDrag(int index);
    void drag(double dy, double h);
    void endDrag();

    // The horizontal guide line the canvas shows (a fraction of the picture's height).
    std::optional<double> guideY() const { return guideY_; }
    std::optional<double> dragOffset() const { return dragOffset_; }

private:
    std::vector<double> snapTargets() const;

    LiveChannelGraphics& g_;
    std::optional<double> dragOffset_;
    std::optional<double> guideY_;
};
