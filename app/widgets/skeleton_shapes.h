#pragma once

class QWidget;

// The loading placeholders of the browsing screens, each mirroring its screen's layout.
// Shapes are drawn in the theme's highest surface-container colour unless said otherwise.
namespace SkeletonShapes {
QWidget* sectionHeader();
QWidget* subcategoryHeader();
QWidget* templateScroll();
QWidget* categoryChip(int screenWidth);
// Pulsing, not scrollable.
QWidget* homeTab(int screenWidth);
QWidget* templateList();
QWidget* favouritesGrid();
// Rows of cells of the template grids: `columns` 0 follows the width as the template
// grid does, with the grid spacing of the width; otherwise that many columns, 10 apart.
QWidget* cellGrid(int columns, double cellAspect, int rows);
// Four sections of the category screen: a header and five cards each.
QWidget* categorySections();
} // namespace SkeletonShapes
