#pragma once
// The grip in the "#" cell of a party row in manual order. Pressing it and moving lifts a
// picture of the row above the list, which follows the pointer; releasing hands over the
// row's index and the drop index (rows whose middle lies above the pointer, the dragged
// row's old place included). Only the grip starts a drag, so the row's cells keep their
// clicks and text selection.

#include <QLabel>
#include <QPoint>
#include <QPointer>

#include <functional>

class ElectionRowHandle : public QLabel {
    Q_OBJECT
public:
    using Dropped = std::function<void(int from, int dropIndex)>;

    // `row` is the party row the grip sits in; its parent holds every row of the list.
    ElectionRowHandle(QWidget* row, int index, Dropped dropped, QWidget* parent = nullptr);

    // The picture that follows the pointer while a drag runs; null otherwise.
    QLabel* lifted() const { return lifted_; }
    // The drop index for a pointer at `y` in the list's coordinates.
    int dropIndexAt(int y) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void lift();
    void follow(const QPoint& inList);

    QPointer<QWidget> row_;
    int index_;
    Dropped dropped_;
    QPoint pressAt_;
    bool pressed_ = false;
    int grabOffsetY_ = 0;
    QPointer<QLabel> lifted_;
};
