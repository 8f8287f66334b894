#pragma once
// The clip editor's effect lane under the timeline: the "Effect" label that turns effect
// mode on and off, the effect's sections with their range handles and the key marks,
// laid out around the play position so the lane scrolls with the timeline. Presses that
// land on none of these pass on to the timeline (scrubbing).

#include <QWidget>

#include <optional>

class StudioEditorController;

class StudioEffectLane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;
    static constexpr int kLabelWidth = 90;

    explicit StudioEffectLane(StudioEditorController& controller, QWidget* parent = nullptr);

    // The play position's x inside the lane (the timeline's playhead sits at 40 %).
    double playX() const;
    double xOfTime(double t) const;
    bool sectionsShown() const;
    // The range handle under a point: section index and whether it is the start.
    std::optional<std::pair<int, bool>> handleAt(QPointF pos) const;
    std::optional<int> sectionAt(QPointF pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    StudioEditorController& c_;
    std::optional<std::pair<int, bool>> dragging_;
    double lastX_ = 0;
};
