#pragma once
// Paints the kept audio of the editor as a scrolling waveform: time grid, the selected
// part, one bar per peak (only those in view), red seams where kept regions meet, and
// the cursor. A collapsed time t lies at x = t * pixelsPerSecond - scrollOffset.

#include <QColor>
#include <QSizeF>

#include <cstdint>
#include <vector>

class QPainter;

class CollapsedWaveformPainter {
public:
    static constexpr double kPeakHeightShare = 0.38; // above and below the centre line
    static constexpr double kGridMarginPx = 2;
    static constexpr double kCursorMarginPx = 10;
    static constexpr QRgb kSeamRed = 0xFFFF5252;

    std::vector<double> peaks;
    double duration = 0;
    double cursor = 0;
    std::vector<double> seams;
    QColor accentColor;
    double pixelsPerSecond = 0;
    double scrollOffset = 0;
    double viewWidth = 0;
    double selectedStart = 0;
    double selectedEnd = 0;
    bool draggingCursor = false;
    // Identity of the peak and seam lists: a new number whenever the editor made new lists.
    std::uint64_t listsVersion = 0;

    void paint(QPainter& painter, const QSizeF& size) const;
    // Whether this painter draws something other than `previous` did.
    bool shouldRepaint(const CollapsedWaveformPainter& previous) const;

    // Width of one peak's slot in pixels.
    double slotWidth() const;
    // First and one-past-last slot drawn for the current scroll.
    std::pair<int, int> visibleSlots() const;
    // Grid step in seconds for the current length.
    double gridStep() const;

private:
    double xOf(double t) const { return t * pixelsPerSecond - scrollOffset; }
    void paintGrid(QPainter& p, double w, double h) const;
    void paintSelection(QPainter& p, double w, double h) const;
    void paintBars(QPainter& p, double h) const;
    void paintSeams(QPainter& p, double w, double h) const;
    void paintCursor(QPainter& p, double w, double h) const;
};
