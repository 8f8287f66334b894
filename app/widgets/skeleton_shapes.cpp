#include "app/widgets/skeleton_shapes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "app/config/app_theme.h"
#include "app/widgets/skeleton_loader.h"

namespace SkeletonShapes {

namespace {
QColor plain()
{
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
    auto* w = row({}, 10);
    auto* l = static_cast<QHBoxLayout*>(w->layout());
    for (int i = 0; i < 5; ++i)
        l->insertWidget(i, new SkeletonBox(120, 166, 8));
    return w;
}

QWidget* categoryChip(int screenWidth)
{
    return new SkeletonBox(std::max(40, (screenWidth - 36) / 2), 52, 10);
}

QWidget* homeTab(int screenWidth)
{
    auto* chips = bare();
    auto* grid = new QGridLayout(chips);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int i = 0; i < 6; ++i)
        grid->addWidget(categoryChip(screenWidth), i / 2, i % 2);
    return new SkeletonLoader(column({sectionHeader(), templateScroll(), sectionHeader(), chips, sectionHeader(),
                                      subcategoryHeader(), templateScroll(), subcategoryHeader(), templateScroll()},
                                     10));
}

QWidget* templateList()
{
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
    auto* holder = bare();
    auto* l = new QVBoxLayout(holder);
    l->setSizeConstraint(QLayout::SetFixedSize);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(cells);
    l->addStretch();
    return new SkeletonLoader(holder);
}

} // namespace SkeletonShapes
