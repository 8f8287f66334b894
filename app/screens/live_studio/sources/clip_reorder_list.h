#pragma once
// The studio playlist's clip list: rows are dragged by their handle within this list
// only, and a drop reports where the row landed instead of moving it, so the playlist
// itself is reordered and the list built again from it. As tall as its rows; the panel
// around it scrolls.

#include <QListWidget>

#include <functional>

class ClipReorderList : public QListWidget {
    Q_OBJECT
public:
    explicit ClipReorderList(QWidget* parent = nullptr);

    void addRow(const QString& key, QWidget* row);
    // A row dragged from `from` was dropped at row position `at` (0 .. count).
    void dropRow(int from, int at);

    std::function<void(int from, int to)> moved;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};
