#pragma once

#include <QWidget>

// A bevelled glass frame of fixed inner size around one child: the frame is the inner
// size + 10 each way, the child sits at (5, 5), clipped to radius 4.
class GlassMoldCard : public QWidget {
    Q_OBJECT
public:
    GlassMoldCard(double width, double height, QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    // Room around the frame for its shadow; the card's widget is this much larger.
    static constexpr int kShadowRoom = 12;
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double innerW_, innerH_;
    QWidget* child_;
};
