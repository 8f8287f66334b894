#pragma once

#include <QWidget>

class QVariantAnimation;

// A row of equal segments, 5 px high with 6 px gaps: the shown step and those before it
// in the primary colour, later ones neutral; a change of colour fades over 250 ms.
class StepBar : public QWidget {
    Q_OBJECT
public:
    StepBar(int count, QWidget* parent = nullptr);
    void setStep(int step);
    int step() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
    int step_ = 0;
    int previous_ = 0;
    QVariantAnimation* fade_;
};
