#pragma once

#include <QWidget>

#include <vector>

class QFrame;
class QVBoxLayout;

// Rows put in order by dragging, a drag starting only on a row's handle (its child
// named "dragHandle"), so a press anywhere else stays a click on the row. A drop is
// given as (from, to) with `to` counted before the row is taken out, as list moves
// are usually told: 0 → 2 of three rows gives second, first, third.
class ReorderList : public QWidget {
    Q_OBJECT
public:
    explicit ReorderList(QWidget* parent = nullptr);

    // Takes the rows (old ones are deleted) in display order.
    void setRows(std::vector<QWidget*> rows);
    int count() const { return int(rows_.size()); }
    QWidget* row(int index) const { return rows_.at(size_t(index)); }
    // Where the row at `from` ends up when dropped before position `to`, or -1 when that
    // leaves it where it is.
    static int finalIndex(int from, int to, int count);
    // Moves the row as a drop would and tells it through moved().
    void move(int from, int to);
    // The row being dragged, or -1.
    int dragging() const { return dragFrom_; }
    int dropGap() const { return dropGap_; }

signals:
    void moved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int gapAt(int y) const;
    void showGap(int gap);
    void endDrag(bool drop);
    void relayout();

    QVBoxLayout* column_ = nullptr;
    QFrame* indicator_ = nullptr;
    std::vector<QWidget*> rows_;
    int dragFrom_ = -1;
    int dropGap_ = -1;
};
