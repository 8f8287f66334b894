#pragma once
// The trim dialog's ruler and parts strip: the kept parts laid end to end across the
// width, the play head, the seconds ruler with the recommended-length bar, and the press
// or drag that moves the play head, pulled onto a 2 s grid point, the end or a part edge
// within 8 px (the first of those in reach wins).

#include "app/models/studio_data.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class FrameTrimStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRulerH = 24;
    static constexpr int kGap = 4;
    static constexpr int kStripH = 40;
    static constexpr double kSnapPx = 8;
    static constexpr double kGridSec = 2;
    static constexpr double kRecommendedSec = 10;
    static constexpr std::uint32_t kGreen = 0xFF2E9E4F;
    static constexpr std::uint32_t kRed = 0xFFD64545;

    explicit FrameTrimStrip(QWidget* parent = nullptr);

    // What the strip shows: the parts, the selected one and the play head in output seconds.
    void setParts(std::vector<StudioSegment> parts, std::optional<int> selected, double headOut);
    // A press or drag at output seconds `t` (already snapped).
    std::function<void(double t)> pressedAt;

    // The output time under pointer x of a strip `width` wide, snapped.
    static double at(double x, double width, const std::vector<StudioSegment>& parts);
    // The ruler's step in seconds for a strip `width` wide over `total` seconds.
    static double rulerStep(double total, double width);
    // Where the recommended length ends and the overlong stretch begins, in pixels; the
    // red bar shows only when it lies left of the width.
    static double greenEnd(double total, double width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintRuler(QPainter& p, double total, double width);
    void paintParts(QPainter& p, double total, double width);
    void press(double x);

    std::vector<StudioSegment> parts_;
    std::optional<int> selected_;
    double headOut_ = 0;
};
