#pragma once
// The cursor mark over the trim slider: a thin red bar with a glow and a red dot with a
// white border on top. It takes no input.

#include <QWidget>

class PlayheadMarker : public QWidget {
    Q_OBJECT
public:
    // The bar is this wide; the widget is wider so the glow and the dot fit.
    static constexpr int kBarWidth = 2;
    static constexpr int kSideRoom = 16;
    explicit PlayheadMarker(QWidget* parent = nullptr);
    // Places the bar's left edge at x of the parent, over the parent's full height.
    void placeAt(double barLeft, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
};
