#pragma once
// The export's progress: a ring 100 pixels across, 6 thick, over a faint track of the
// same colour, with the percentage in large bold figures inside.

#include <QColor>
#include <QWidget>

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 100;
    explicit ProgressRing(QColor colour, QWidget* parent = nullptr, int diameter = kDiameter);
    // The percentage's colour (the window's text colour unless set).
    void setTextColour(QColor colour);
    void setProgress(double fraction);
    double progress() const { return progress_; }
    // "46%" for 0.456.
    static QString percentText(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    QColor textColour_;
    double progress_ = 0;
};
