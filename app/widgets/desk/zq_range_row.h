#pragma once
// A label and a continuous two-handle range over min..max: a press takes the nearer
// handle, a drag moves it; the handles never pass each other. Emits every change while
// held and once at release.

#include <QString>
#include <QWidget>

class ZqRangeRow : public QWidget {
    Q_OBJECT
public:
    ZqRangeRow(const QString& label, double min, double max, double start, double end, QWidget* parent = nullptr);
    void setValues(double start, double end);
    double start() const { return start_; }
    double end() const { return end_; }
    // Moves one handle as a drag would (tests and keys): kept inside the range and not
    // past the other handle.
    void moveHandle(bool endHandle, double value);
    QSize sizeHint() const override;

signals:
    void changed(double start, double end);
    void changeEnd(double start, double end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double xOf(double value) const;
    double valueAt(double x) const;

    QString label_;
    double min_;
    double max_;
    double start_;
    double end_;
    int held_ = -1;   // 0 start, 1 end
};
