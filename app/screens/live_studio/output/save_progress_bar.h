#pragma once
// The save dialog's bar: 6 px high with round ends, filled to a fraction, or a short
// piece moving along it while the step cannot say how far it is.

#include <QWidget>

#include <optional>

class QTimer;

class SaveProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit SaveProgressBar(QWidget* parent = nullptr);

    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    QSize sizeHint() const override { return {240, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> fraction_;
    QTimer* spin_ = nullptr;
    int step_ = 0;
};
