#pragma once
// The recording dot of the floating bar: a 10 x 10 circle pulsing between light and dark
// red (900 ms each way) while active, in the neutral outline colour while not.

#include <QWidget>

class QVariantAnimation;

class RecPulse : public QWidget {
    Q_OBJECT
public:
    explicit RecPulse(QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = true;
    QVariantAnimation* ctrl_;
};

// The 14-bar level meter: heights 4 + 30 x level, red at opacity 150 + 105 x level while
// recording, the neutral outline colour while paused; height changes glide over 80 ms.
class RecLevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit RecLevelMeter(QWidget* parent = nullptr);
    void setLevels(const double* levels, int count, bool paused);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<double> from_, to_;
    bool paused_ = false;
    QVariantAnimation* glide_;
};
