#pragma once

#include <QWidget>

#include <functional>

// The seven frame-rate tiles of the export panel (rate, name, hint), the selected one
// filled with the primary colour. Holds no choice of its own: the owner passes the
// selected rate and rebuilds it when the callback changed it.
class FpsPresetGrid : public QWidget {
    Q_OBJECT
public:
    FpsPresetGrid(int selected, std::function<void(int fps)> onSelected, QWidget* parent = nullptr);
    int selected() const { return selected_; }

private:
    int selected_;
};
