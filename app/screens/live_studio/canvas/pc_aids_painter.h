#pragma once
// The canvas aids laid over the desk's stage: the thirds grid with the centre lines, the
// two safe-area frames (5 % and 10 % in) and the pink guide lines of the snap that is
// holding the dragged item. Built from the desk's toggles and guides on every stage
// build; it takes no pointer events.

#include <vector>

class QPainter;
class QSizeF;

class PcAidsPainter {
public:
    PcAidsPainter(bool showGrid, bool showSafe, std::vector<double> guideXs, std::vector<double> guideYs);

    // Over a stage of `size`; every line 1 px wide.
    void paint(QPainter& painter, const QSizeF& size) const;
    // Whether a stage painted by `previous` must be painted again.
    bool shouldRepaint(const PcAidsPainter& previous) const;
    bool paintsNothing() const;

private:
    bool showGrid_;
    bool showSafe_;
    std::vector<double> guideXs_;
    std::vector<double> guideYs_;
};
