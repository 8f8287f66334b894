#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

class QPropertyAnimation;
class QScrollArea;
class QToolButton;

// A horizontal strip of children in one row with arrow buttons at its ends that show
// only where there is more to see, wheel scrolling (left to the enclosing list when
// everything fits) and a selected child that is brought to the left edge. Every move
// glides: 220 ms for an arrow or the wheel, 250 ms for a new selection.
class HScrollStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kArrowWidth = 22;
    static constexpr int kChevron = 18;
    static constexpr int kGlideMs = 220;
    static constexpr int kRevealMs = 250;
    static constexpr double kArrowStep = 0.6; // of the list's visible width

    HScrollStrip(std::vector<QWidget*> children, int selectedIndex, QColor arrowColor, QColor arrowBackground,
                 QWidget* parent = nullptr);

    bool canScrollBack() const { return canBack_; }
    bool canScrollForward() const { return canForward_; }
    int offset() const;
    int maxOffset() const;
    // The width of the list between the arrows that are shown.
    int visibleWidth() const;
    int selectedIndex() const { return selected_; }
    // A new selection glides into view (brought to the left edge, 24 further right when
    // the back arrow shows, as far as the content allows); the same one again, or one
    // out of range, moves nothing.
    void setSelectedIndex(int index);
    // Stands in for `before`, a strip of the same children that a rebuild replaces: this
    // one opens where `before` stood and glides from there to its own selection when it
    // differs from the one `before` showed. A strip never shown hands on nothing.
    void carryOn(const HScrollStrip& before);
    QToolButton* backArrow() const { return back_; }
    QToolButton* forwardArrow() const { return forward_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateArrows();
    // Glides by `distance` from the current offset, within 0 .. the largest offset.
    void scrollBy(int distance);
    void glideTo(int target, int ms);
    void reveal(bool animated);

    QScrollArea* area_;
    QWidget* content_;
    std::vector<QWidget*> children_;
    int selected_;
    QToolButton* back_;
    QToolButton* forward_;
    QPropertyAnimation* glide_;
    bool canBack_ = false;
    bool canForward_ = false;
    bool shownOnce_ = false;
    std::optional<int> carriedOffset_;
    int carriedSelected_ = -1;
};
