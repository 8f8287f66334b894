#pragma once
// "Pick colour": a saturation-value area with hue and alpha sliders, starting at a
// colour; "Select" answers the colour last chosen (the starting one when untouched),
// "Cancel" or dismissing answers nothing.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

class QSlider;
class SpectrumSvArea;

class SpectrumColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpectrumColorDialog(QColor initial, QWidget* parent = nullptr);
    QColor color() const { return colour_; }
    void setColor(QColor colour);
    SpectrumSvArea* area() const { return area_; }
    QSlider* hueSlider() const { return hue_; }
    QSlider* alphaSlider() const { return alpha_; }

    // Shows the dialog and completes with the chosen colour, or nothing.
    static QCoro::Task<std::optional<QColor>> pick(QWidget* parent, QColor initial);

private:
    void sync();

    QColor colour_;
    SpectrumSvArea* area_;
    QSlider* hue_;
    QSlider* alpha_;
    QWidget* swatch_;
};

// The saturation (left to right) by value (top to bottom) square of one hue.
class SpectrumSvArea : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumSvArea(QWidget* parent = nullptr);
    void setHsv(double hue, double saturation, double value);
    double saturation() const { return s_; }
    double value() const { return v_; }
    std::function<void(double saturation, double value)> onPick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pickAt(QPointF pos);
    double h_ = 0, s_ = 1, v_ = 1;
};
