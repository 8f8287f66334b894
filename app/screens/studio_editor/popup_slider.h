#pragma once
// The tool popups' controls: a titled bar with a slider, its readout and a close arrow
// (PopupSlider), and the chroma controls' labelled percentage row (PercentSlider).

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

class PopupSlider : public QWidget {
    Q_OBJECT
public:
    // `decimals` of the readout; `suffix` follows it ("°").
    PopupSlider(const QString& title, double value, double min, double max, QWidget* parent = nullptr,
                const QString& suffix = {}, int decimals = 2);
    void setValue(double value);
    double value() const;
    QSlider* slider() const { return slider_; }

    std::function<void(double)> onChanged;
    std::function<void()> onClose;

private:
    void showValue(double v);

    double min_, max_;
    QString suffix_;
    int decimals_;
    QSlider* slider_;
    QLabel* readout_;
};

class PercentSlider : public QWidget {
    Q_OBJECT
public:
    PercentSlider(const QString& label, double value, QWidget* parent = nullptr);
    void setValue(double value);
    QSlider* slider() const { return slider_; }
    std::function<void(double)> onChanged;

private:
    QSlider* slider_;
    QLabel* readout_;
};
