#pragma once
// The two-handle slider of trim mode: the kept selection start..end on 0..maximum, in
// green. Reports each change of the handles and the end of a drag. The track runs from
// 24 pixels in on each side, so a mark at value v lies at 24 + v / maximum * (width - 48).

#include <QWidget>

#include <functional>

class TrimRangeSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 24;
    static constexpr int kHeight = 40;

    explicit TrimRangeSlider(QWidget* parent = nullptr);
    void setRange(double maximum);
    void setValues(double start, double end);
    double start() const { return start_; }
    double end() const { return end_; }
    // x of a value on the track.
    double xOf(double value) const;

    std::function<void(double start, double end)> onChanged;
    std::function<void()> onDragEnded;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double valueAt(double x) const;

    double maximum_ = 1;
    double start_ = 0;
    double end_ = 1;
    enum class Handle { none, start, end } held_ = Handle::none;
};
