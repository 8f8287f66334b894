#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

class QScrollArea;
class QToolButton;

// A horizontal strip of children with arrow buttons that show only where there is more
// to see, wheel scrolling (left to the enclosing list when everything fits) and a
// selected child that is brought to the left edge.
class HScrollStrip : public QWidget {
    Q_OBJECT
public:
    HScrollStrip(std::vector<QWidget*> children, int selectedIndex, QColor arrowColor, QColor arrowBackground,
                 QWidget* parent = nullptr);

    bool canScrollBack() const { return canBack_; }
    bool canScrollForward() const { return canForward_; }
    int offset() const;
    int maxOffset() const;
    // Brings child `index` to the left edge (24 further right when the back arrow shows),
    // as far as the content allows; an index out of range does nothing.
    void scrollToIndex(int index);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateArrows();
    void step(int direction);

    QScrollArea* area_;
    std::vector<QWidget*> children_;
    int selected_;
    QToolButton* back_;
    QToolButton* forward_;
    bool canBack_ = false;
    bool canForward_ = false;
};
