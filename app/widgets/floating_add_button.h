#pragma once

#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

// The round "add" button at the bottom right of a list screen.
class FloatingAddButton {
public:
    // Adds the button in its own row at the foot of `column`; `clicked` runs on a click.
    static QPushButton* addTo(QVBoxLayout* column, const QString& text, const QString& name, QWidget* parent, std::function<void()> clicked);
};
