/*
 * Assembles placeholder screens from fixed-size boxes, or from one widget that paints a whole grid
 * of cells. Small helpers build see-through rows and columns, and the screen functions nest these
 * and wrap the result in a single SkeletonLoader, so all shapes on a screen pulse together. The
 * header, scroll and chip functions return bare pieces without a loader. Everything is returned
 * without a parent, so the caller has to place it.
 */
#include "app/widgets/skeleton_shapes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "app/config/app_theme.h"
#include "app/config/responsive.h"
#include "app/widgets/skeleton_loader.h"
#include "app/widgets/template_grid.h"

#include <QPainter>
#include <QPainterPath>

namespace SkeletonShapes {

namespace {
QColor plain()
{
    // Falls back to the plain surface colour when the theme leaves the container colour unset.
    const ThemeColors& c = AppTheme::current().colors;
    return c.surfaceContainerHigh.isValid() ? c.surfaceContainerHigh : c.surface;
}

// A bare container: the application style sheet would fill plain widgets, and the
// gaps between placeholder shapes must stay see-through.
QWidget* bare()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("skeletonContainer"));
    w->setStyleSheet(QStringLiteral("#skeletonContainer { background: transparent; }"));
    return w;
}

QWidget* row(std::initializer_list<QWidget*> items, int gap)
{
    auto* w = bare();
    auto* l = new QHBoxLayout(w);
    // Natural size: a placeholder larger than its room is cut off, never squeezed
    // into overlapping shapes.
    l->setSizeConstraint(QLayout::SetFixedSize);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(gap);
    for (QWidget* item : items)
        l->addWidget(item);
    // Leaves a stretch as the last item; callers that add boxes later have to insert them before
    // it.
    l->addStretch();
    return w;
}

QWidget* column(const std::vector<QWidget*>& items, int gap)
{
    auto* w = bare();
    auto* l = new QVBoxLayout(w);
    l->setSizeConstraint(QLayout::SetFixedSize);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(gap);
    for (QWidget* item : items)
        l->addWidget(item);
    l->addStretch();
    return w;
}
} // namespace

QWidget* sectionHeader()
{
    return row({new SkeletonBox(24, 24, 6, plain()), new SkeletonBox(80, 14, 4, plain())}, 8);
}

QWidget* subcategoryHeader()
{
    return row({new SkeletonBox(12, 12, 3, plain()), new SkeletonBox(100, 12, 4, plain())}, 4);
}

QWidget* templateScroll()
{
    // Starts from an empty row and inserts at index i, which keeps the stretch last. The cast
    // holds because row() always installs a QHBoxLayout.
    auto* w = row({}, 10);
    auto* l = static_cast<QHBoxLayout*>(w->layout());
    for (int i = 0; i < 5; ++i)
        l->insertWidget(i, new SkeletonBox(120, 166, 8));
    return w;
}

QWidget* categoryChip(int screenWidth)
{
    // Half of what remains after 36 pixels, but at least 40: a width of 400 gives 182, while 100
    // would give 32 and is raised to 40.
    return new SkeletonBox(std::max(40, (screenWidth - 36) / 2), 52, 10);
}

QWidget* homeTab(int screenWidth)
{
    auto* chips = bare();
    auto* grid = new QGridLayout(chips);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    // Fills two columns row by row: chip 3 lands in row 1, column 1.
    for (int i = 0; i < 6; ++i)
        grid->addWidget(categoryChip(screenWidth), i / 2, i % 2);
    return new SkeletonLoader(column({sectionHeader(), templateScroll(), sectionHeader(), chips, sectionHeader(),
                                      subcategoryHeader(), templateScroll(), subcategoryHeader(), templateScroll()},
                                     10));
}

QWidget* templateList()
{
    // Each block adds a header and two pairs of subheader and scroll row, so the column gets 3 *
    // (1 + 4) = 15 items.
    std::vector<QWidget*> items;
    for (int block = 0; block < 3; ++block) {
        items.push_back(row({new SkeletonBox(24, 24, 6, plain()), new SkeletonBox(110, 14, 4, plain())}, 8));
        for (int i = 0; i < 2; ++i) {
            items.push_back(subcategoryHeader());
            items.push_back(templateScroll());
        }
    }
    return new SkeletonLoader(column(items, 10));
}

QWidget* favouritesGrid()
{
    auto* cells = bare();
    auto* grid = new QGridLayout(cells);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(20, 8, 20, 8);
    grid->setSpacing(10);
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new SkeletonBox(150, 200, 12), i / 2, i % 2, Qt::AlignLeft);
    }
    // The extra holder keeps the cells at their natural size, with the stretch below them.
    auto* holder = bare();
    auto* l = new QVBoxLayout(holder);
    l->setSizeConstraint(QLayout::SetFixedSize);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(cells);
    l->addStretch();
    return new SkeletonLoader(holder);
}

namespace {
// Cells painted at the width the grid has, so the placeholder follows the columns.
class SkeletonCellGrid : public QWidget {
public:
    SkeletonCellGrid(int columns, double aspect, int rows) : columns_(columns), aspect_(aspect), rows_(rows)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const int w = width();
        // Worked out at each paint from the current width, so a resize changes the columns without
        // rebuilding any widgets.
        const int columns = columns_ > 0 ? columns_ : TemplateGrid::columnsFor(w);
        const int gap = columns_ > 0 ? 10 : Responsive::gridSpacing(w);
        // One gap on each side and one between neighbours: width 400 with 3 columns and gap 10
        // gives (400 - 20 - 20) / 3 = 120. The minimum of 1 keeps a very narrow widget from
        // producing negative cells.
        const double cellW = std::max(1.0, (w - 2.0 * gap - (columns - 1) * gap) / columns);
        // The aspect is width over height and must not be 0: a 120-pixel cell at 0.75 is 160 high.
        const double cellH = cellW / aspect_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The same search as in SkeletonBox: this widget paints its own cells, so it has to fetch
        // the pulse opacity itself.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* loader = qobject_cast<SkeletonLoader*>(up)) {
                p.setOpacity(loader->opacity());
                break;
            }
        p.setPen(Qt::NoPen);
        p.setBrush(plain());
        // The remainder gives the column and the quotient the row. With 3 columns of 120x160 cells
        // and gap 10, cell 4 sits at x = 10 + 130 = 140 and y = 8 + 170 = 178. Rows below the
        // widget's bottom edge are clipped.
        for (int i = 0; i < rows_ * columns; ++i)
            p.drawRoundedRect(QRectF(gap + (i % columns) * (cellW + gap), 8 + (i / columns) * (cellH + gap), cellW, cellH),
                              12, 12);
    }

private:
    int columns_;
    double aspect_;
    int rows_;
};
} // namespace

QWidget* cellGrid(int columns, double cellAspect, int rows)
{
    auto* holder = bare();
    auto* l = new QVBoxLayout(holder);
    // Unlike the other containers, this one has no fixed-size constraint: the painted grid has no
    // natural size and must stretch to the room it is given.
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new SkeletonCellGrid(columns, cellAspect, rows), 1);
    return new SkeletonLoader(holder);
}

QWidget* categorySections()
{
    std::vector<QWidget*> items;
    for (int section = 0; section < 4; ++section) {
        items.push_back(row({new SkeletonBox(36, 36, 10, plain()), new SkeletonBox(120, 14, 4, plain())}, 8));
        // Filled the same way as templateScroll(), with the cards inserted ahead of the row's
        // trailing stretch.
        auto* cards = row({}, 14);
        auto* l = static_cast<QHBoxLayout*>(cards->layout());
        for (int i = 0; i < 5; ++i)
            l->insertWidget(i, new SkeletonBox(119, 170, 12, plain()));
        items.push_back(cards);
    }
    return new SkeletonLoader(column(items, 10));
}

} // namespace SkeletonShapes
