#pragma once
// The small map of one scene on the sources view: a canvas-shaped frame (16:9, or 9:16
// in portrait) as wide as its place but never taller than 240 px, centred, holding one
// cell per box rectangle (rectangles past the last box show as empty) and, above them,
// one cell per text box where it sits.

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <vector>

class SourceMapCell;

class SourcesSceneMap : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxH = 240;

    explicit SourcesSceneMap(bool portrait, QWidget* parent = nullptr);

    // The frame for `width` px of room.
    static QSizeF mapSize(double width, bool portrait);

    // A cell at the fractions x, y, w, h of the frame.
    void addCell(SourceMapCell* cell, const QRectF& fractions);
    const std::vector<SourceMapCell*>& cells() const { return cells_; }
    QRectF frame() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    bool portrait_ = false;
    std::vector<SourceMapCell*> cells_;
    std::vector<QRectF> fractions_;
};
