#pragma once

#include <QWidget>

#include <functional>

class QTimer;

// A grid cell that shows a plain rounded box until its delay has passed, then its card.
// The timer belongs to the item: removing the item cancels it.
class StaggeredItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepMs = 80;

    StaggeredItem(int delayMs, QWidget* child, QWidget* parent = nullptr);
    int delayMs() const { return delayMs_; }
    bool shown() const { return shown_; }
    QWidget* child() const { return child_; }
    // Shows the card now (what the timer does when it fires).
    void reveal();

    // Test seam: items report here instead of starting their timer; the test reveals.
    static void setClockForTesting(std::function<void(StaggeredItem*)> clock);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int delayMs_;
    QWidget* child_;
    bool shown_ = false;
    QTimer* timer_ = nullptr;
};

// Which cells of a grid appear one after another, and when. The first three rows show
// at once; a later cell waits 80 ms per cell after the first staggered cell built in
// the same build pass, so the first screen keeps its cascade and a fast scroll far down
// starts a new one instead of leaving the new rows blank for seconds.
class StaggerPlan {
public:
    // The delay of cell `index` built in pass `pass`; -1 when it shows at once.
    int delayMs(int index, int columns, int pass);
    void reset() { pass_ = -1; }

private:
    int pass_ = -1;
    int first_ = 0;
};
