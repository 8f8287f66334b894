#pragma once
// A card of a list that reacts to the mouse as to a finger: a tap, a long press (held
// 500 ms without moving) and, while swiping is on, a drag from right to left that
// uncovers a red delete ground under the card. A release past a third of the width
// asks for the delete (swipeReleased); the owner then removes the card or calls
// springBack(). Vertical drags are left to the list.

#include <QWidget>

class QTimer;
class QVariantAnimation;

class SwipeCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kDragStart = 10;

    explicit SwipeCard(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    void setSwipeEnabled(bool on) { swipeEnabled_ = on; }
    void setLongPressEnabled(bool on) { longPressEnabled_ = on; }
    // A 2 px outline in the primary colour and a faint tint.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    int offset() const { return offset_; }
    void setOffset(int offset);
    void springBack();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();
    void longPressed();
    void swipeReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* content_;
    QWidget* outline_;
    QTimer* longPress_;
    QVariantAnimation* spring_ = nullptr;
    QPoint pressAt_;
    int offset_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    bool longFired_ = false;
    bool swipeEnabled_ = true;
    bool longPressEnabled_ = true;
    bool selected_ = false;
};
