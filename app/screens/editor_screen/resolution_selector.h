#pragma once
// The output size in the editor's top bar: a drop-down of the size options while the
// size may change, a small lock chip once it is locked, and nothing for template sizes
// without options.

#include <QWidget>

#include "app/screens/editor_screen/output_size_options.h"

class EditorScreen;
class QLabel;
class QMenu;
class QToolButton;

class ResolutionSelector : public QWidget {
    Q_OBJECT
public:
    explicit ResolutionSelector(EditorScreen& screen, QWidget* parent = nullptr);

    QLabel* lockChip() const { return chip_; }
    QToolButton* dropDown() const { return button_; }
    QMenu* menu() const { return menu_; }
    // What choosing an entry of the menu does.
    void choose(const ResOption& option);

private:
    EditorScreen& screen_;
    QLabel* chip_ = nullptr;
    QToolButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
};
