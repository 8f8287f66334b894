#pragma once
// A one-row strip that scrolls sideways when its content is wider than its place: no
// scroll bars, and a vertical wheel moves it sideways (it has nothing to scroll upwards).
// Its content keeps the widths it asks for instead of being squeezed. While part of it
// lies out of sight, an arrow at that edge says so and brings it in.

#include <QScrollArea>

class QToolButton;

class DeskSideScroll : public QScrollArea {
    Q_OBJECT
public:
    DeskSideScroll(int height, QWidget* parent = nullptr);

    // The arrows of the edges (shown only while there is more that way).
    QToolButton* backArrow() const { return back_; }
    QToolButton* forwardArrow() const { return forward_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeArrows();

    QToolButton* back_;
    QToolButton* forward_;
};
