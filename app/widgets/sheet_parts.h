#pragma once

#include <QString>

#include <vector>

class BottomSheet;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedLayout;
class QWidget;

// What the picker sheets share: a title row with a close button, a search field
// with a magnifier, the list with its centred empty line.
namespace SheetParts {

QHBoxLayout* titleRow(const QString& title, int pointSize, BottomSheet* sheet, QWidget* parent);
QLineEdit* searchField(const QString& hint, QWidget* parent);
QFrame* divider(QWidget* parent);
// A list over a centred label; showEmpty swaps between them.
QStackedLayout* listArea(QWidget* parent, QListWidget** list, QLabel** empty);
void addRow(QListWidget* list, const QString& label, int index, bool divided);
void showEmpty(QListWidget* list, QLabel* empty, bool none);
std::vector<int> shownRows(const QListWidget* list);

} // namespace SheetParts
