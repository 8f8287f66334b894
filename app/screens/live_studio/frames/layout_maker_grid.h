#pragma once
// The chooser's "Make your own" grid: as many columns as 150 px fit into the width
// (kept within 3..7), 112 px rows, 8 px between tiles both ways. It takes the height
// its rows need and never scrolls by itself.

#include <QWidget>

class LayoutMakerGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileHeight = 112;
    static constexpr int kGap = 8;

    explicit LayoutMakerGrid(QWidget* parent = nullptr);

    static int columnsFor(double width);

    void addTile(QWidget* tile);
    void clearTiles();
    int tileCount() const { return int(tiles_.size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<QWidget*> tiles_;
};
