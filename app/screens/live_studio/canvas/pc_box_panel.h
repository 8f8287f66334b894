#pragma once
// The "Box" tab of the properties side for the selected source box: its lock, position
// and size, box and picture angles, corner pin, reflection, flips, the picture's fit
// with the background blur, and the placing buttons. While the box is locked only the
// lock strip is live; every other row is dimmed, takes no pointer and has no handlers.

#include <QRectF>

#include <optional>

class LiveSource;
class PcLayout;
class QWidget;

class PcBoxPanel {
public:
    // The panel for the selected box of the edited scene; none when there is no edited
    // scene, no selected box with its own rectangle, or the box holds no source (the
    // properties side shows the layout panel then).
    static QWidget* build(PcLayout& layout, QWidget* parent);

    // Writes a box rectangle given in output pixels of the whole canvas (pads included);
    // what is not given stays.
    static void place(PcLayout& layout, int index, std::optional<double> x, std::optional<double> y,
                      std::optional<double> bw = std::nullopt, std::optional<double> bh = std::nullopt);
    // The largest rectangle with the cropped picture's aspect that fits outW × outH,
    // centred; a picture of no known shape fills the canvas.
    static QRectF fitScreenRect(std::optional<double> shape, const LiveSource& source, double outW, double outH);
    static void fitScreen(PcLayout& layout, int index);
    static void center(PcLayout& layout, int index);
    static void stretchToScreen(PcLayout& layout, int index);
    // Angles, corner pin, crop, zoom, pan and stretch back to their defaults; the
    // rectangle, alpha, blur and reflection stay; a camera keeps its flips and only videos
    // and pictures go back to "Stretch".
    static void reset(PcLayout& layout, int index);
    static void pinReset(PcLayout& layout, int index);
};
