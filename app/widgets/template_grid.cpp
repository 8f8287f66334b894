/*
 * Lays out a vertically scrolling grid whose cell widgets are made on demand. Positions come from
 * arithmetic on the index and the viewport width, so a cell needs no widget to have a place.
 * setCells drops the old widgets and stores the new inputs, relayout sizes the canvas and moves
 * what is built, and buildVisible asks the builder for missing cells near the visible band.
 * Scrolling goes straight to buildVisible, while a resize starts again from setCells.
 */
#include "app/widgets/template_grid.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

#include "app/config/responsive.h"
#include "app/widgets/desktop_scroll_wrapper.h"

namespace {
constexpr int kSide = 20;
constexpr int kTop = 8;
constexpr int kBottom = 100;
constexpr int kMaxWidth = 1400;
} // namespace

TemplateGrid::TemplateGrid(QWidget* parent)
    : QScrollArea(parent), canvas_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    canvas_->setObjectName(QStringLiteral("templateGridCanvas"));
    canvas_->setStyleSheet(QStringLiteral("#templateGridCanvas { background: transparent; }"));
    setWidget(canvas_);
    viewport()->setAutoFillBackground(false);
    DesktopScrollWrapper::enableDragScrolling(this);
}

int TemplateGrid::columnsFor(int w)
{
    if (w >= 1920) return 8;
    if (w >= 1600) return 7;
    if (w >= 1200) return 6;
    if (w >= 900) return 5;
    if (w >= 600) return 4;
    if (w >= 400) return 3;
    return 2;
}

int TemplateGrid::gapFor(int w)
{
    return w >= 1000 ? 14 : 12;
}

void TemplateGrid::setCells(int count, double cellAspect, CellBuilder builder)
{
    for (auto& [i, w] : built_)
        delete w;
    built_.clear();
    count_ = count;
    // cellRect divides by the aspect, so zero, a negative number or NaN falls back to square
    // cells.
    aspect_ = cellAspect > 0 ? cellAspect : 1.0;
    builder_ = std::move(builder);
    relayout();
}

void TemplateGrid::setSpacedLayout(bool spaced)
{
    spaced_ = spaced;
    relayout();
}

QRect TemplateGrid::cellRect(int index) const
{
    const int w = viewport()->width();
    const int columns = columnsFor(w); // the columns follow the whole width
    const int gap = spaced_ ? Responsive::gridSpacing(w) : gapFor(w);
    const int gridWidth = spaced_ ? w - 2 * gap : std::min(kMaxWidth, w - 2 * kSide);
    const int left = (w - gridWidth) / 2;
    const double cellW = std::max(1.0, (gridWidth - (columns - 1) * gap) / double(columns));
    const double cellH = cellW / aspect_;
    const int row = index / columns;
    const int col = index % columns;
    return QRect(int(left + col * (cellW + gap)), int(kTop + row * (cellH + gap)), int(cellW), int(cellH));
}

void TemplateGrid::relayout()
{
    const int w = viewport()->width();
    // Rounds up: 11 cells in 5 columns make 10 / 5 + 1 = 3 rows. Zero is split off because -1 / 5
    // + 1 would give 1.
    const int rows = count_ == 0 ? 0 : (count_ - 1) / columnsFor(w) + 1;
    const int height = rows == 0 ? 0 : cellRect((rows - 1) * columnsFor(w)).bottom() + (spaced_ ? 24 : kBottom);
    canvas_->resize(w, std::max(height, viewport()->height()));
    for (auto& [i, cell] : built_) {
        const QRect r = cellRect(i);
        cell->setGeometry(r);
    }
    buildVisible();
}

void TemplateGrid::buildVisible()
{
    if (!builder_)
        return;
    const int top = verticalScrollBar()->value();
    // Reaches half a viewport beyond both edges: 600 high and scrolled to 1000, it covers 700 to
    // 1900.
    const QRect visible(0, top - viewport()->height() / 2, viewport()->width(), viewport()->height() * 2);
    ++pass_;
    for (int i = 0; i < count_; ++i) {
        if (built_.count(i))
            continue;
        const QRect r = cellRect(i);
        if (!r.intersects(visible))
            continue;
        QWidget* cell = builder_(i, r.size());
        cell->setParent(canvas_);
        cell->setGeometry(r);
        cell->show();
        built_[i] = cell;
    }
}

void TemplateGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Cells are rebuilt at the new size: their frames have fixed inner sizes.
    const auto builder = builder_;
    setCells(count_, aspect_, builder);
}

void TemplateGrid::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisible();
}
