/*
 * Places its tiles by hand instead of through a QLayout. The width decides the columns, the
 * columns decide the rows, and the height for those rows is reported through Qt's
 * height-for-width.
 */
#include "app/screens/live_studio/frames/layout_maker_grid.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

LayoutMakerGrid::LayoutMakerGrid(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LayoutMakerGrid::columnsFor(double width)
{
    // Clamped before the cast to int: 640 px gives 4 columns, 200 px is raised to 3, and a width
    // that is not finite gives 3.
    const double fit = std::isfinite(width) ? std::floor(width / 150.0) : 3.0;
    return int(std::clamp(fit, 3.0, 7.0));
}

void LayoutMakerGrid::addTile(QWidget* tile)
{
    tile->setParent(this);
    tiles_.append(tile);
    tile->show();
    updateGeometry();
    place();
}

void LayoutMakerGrid::clearTiles()
{
    // Deletes at once, so this must not run from inside a tile's own signal.
    qDeleteAll(tiles_);
    tiles_.clear();
    updateGeometry();
}

int LayoutMakerGrid::heightForWidth(int width) const
{
    if (tiles_.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up: 8 tiles in 3 columns make 3 rows, so 3 * 112 + 2 * 8 = 352 px.
    const int rows = (int(tiles_.size()) + columns - 1) / columns;
    return rows * kTileHeight + (rows - 1) * kGap;
}

QSize LayoutMakerGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void LayoutMakerGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void LayoutMakerGrid::place()
{
    const int columns = columnsFor(width());
    const double tileW = (width() - (columns - 1) * kGap) / double(columns);
    for (int i = 0; i < tiles_.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Rounding both edges, not the width, keeps errors from adding up: at 500 px the three
        // tiles span 0-161, 169-331 and 339-500.
        const int left = int(std::round(column * (tileW + kGap)));
        const int right = int(std::round(column * (tileW + kGap) + tileW));
        tiles_[i]->setGeometry(left, row * (kTileHeight + kGap), right - left, kTileHeight);
    }
}
