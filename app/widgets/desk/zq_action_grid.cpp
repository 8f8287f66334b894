/*
 * Lays its children out by hand in equal columns, without a QLayout. Children fill the rows in the
 * order they were added, and each row is as tall as its tallest child's size hint. The size hints
 * and place() share rowHeight(), so the height asked for matches the rows laid out.
 */
#include "app/widgets/desk/zq_action_grid.h"

#include <algorithm>

namespace {

constexpr int kActionGridGap = 4;

} // namespace

// The column count is raised to at least 1 because rows() and place() divide by it.
ZqActionGrid::ZqActionGrid(int columns, QWidget* parent)
    : QWidget(parent)
    , columns_(std::max(1, columns))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ZqActionGrid::addChild(QWidget* child)
{
    child->setParent(this);
    children_.push_back(child);
    updateGeometry();
    // A new child does not by itself resize the grid, so it is placed here and not left to
    // resizeEvent.
    place();
    // Qt keeps a child hidden when it joins a parent that is already visible.
    if (isVisible())
        child->show();
}

int ZqActionGrid::rows() const
{
    // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    return int((children_.size() + columns_ - 1) / columns_);
}

int ZqActionGrid::rowHeight(int row) const
{
    int h = 0;
    for (int i = row * columns_; i < std::min(int(children_.size()), (row + 1) * columns_); ++i)
        h = std::max(h, children_[i]->sizeHint().height());
    return h;
}

// The width plays no part, because row heights come from the children's size hints alone.
int ZqActionGrid::heightForWidth(int) const
{
    const int n = rows();
    int h = 0;
    for (int r = 0; r < n; ++r)
        h += rowHeight(r);
    return n > 0 ? h + (n - 1) * kActionGridGap : 0;
}

QSize ZqActionGrid::sizeHint() const
{
    int cell = 0;
    for (QWidget* c : children_)
        cell = std::max(cell, c->sizeHint().width());
    return {columns_ * cell + (columns_ - 1) * kActionGridGap, heightForWidth(0)};
}

QSize ZqActionGrid::minimumSizeHint() const
{
    return {columns_ * 24 + (columns_ - 1) * kActionGridGap, heightForWidth(0)};
}

void ZqActionGrid::resizeEvent(QResizeEvent*)
{
    place();
}

void ZqActionGrid::place()
{
    // At 101 px and 2 columns the share is (101 - 4) / 2 = 48.5, so the cells run from 0 to 48 and
    // from 52 to 101.
    const double cell = double(width() - (columns_ - 1) * kActionGridGap) / columns_;
    int y = 0;
    for (int r = 0; r < rows(); ++r) {
        const int h = rowHeight(r);
        for (int col = 0; col < columns_; ++col) {
            const int i = r * columns_ + col;
            if (i >= children_.size())
                break;
            // Cell edges from the exact share, so the cells differ by at most a pixel.
            const int x0 = int(col * (cell + kActionGridGap));
            const int x1 = int(col * (cell + kActionGridGap) + cell);
            children_[i]->setGeometry(x0, y, x1 - x0, h);
        }
        y += h + kActionGridGap;
    }
}
