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
} // namespace SkeletonShapes
