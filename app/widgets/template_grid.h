#pragma once

#include <QScrollArea>

#include <functional>
#include <map>

// A vertical grid of template cells, 2 to 8 columns after the width, built only as
// cells scroll into view. Each cell is made by the caller for its index and size.
class TemplateGrid : public QScrollArea {
    Q_OBJECT
public:
    using CellBuilder = std::function<QWidget*(int index, QSize cell)>;

    explicit TemplateGrid(QWidget* parent = nullptr);

    // Replaces the cells: `count` cells of width-to-height `cellAspect`.
    void setCells(int count, double cellAspect, CellBuilder builder);

    // The subcategory, free and search grids: the grid spacing of the width between
    // cells and at the sides, 8 above, 24 below, no width limit.
    void setSpacedLayout(bool spaced);
    int buildPass() const { return pass_; }

    static int columnsFor(int width);
    static int gapFor(int width);
    int builtCells() const { return int(built_.size()); }
    QRect cellRect(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void buildVisible();

    QWidget* canvas_;
    int count_ = 0;
    double aspect_ = 1.0;
    CellBuilder builder_;
    std::map<int, QWidget*> built_;
    bool spaced_ = false;
    int pass_ = 0;
};
