#pragma once

#include <QWidget>

class QPropertyAnimation;

// A chevron that turns a quarter turn to show that its card is open.
class TurningChevron : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal angle READ angle WRITE setAngle)
public:
    explicit TurningChevron(bool open, QWidget* parent = nullptr);

    qreal angle() const { return angle_; }
    void setAngle(qreal angle);
    // Turns to the open or closed position over 200 ms.
    void turnTo(bool open);
    bool isOpen() const { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal angle_ = 0;
    bool open_ = false;
    QPropertyAnimation* turn_ = nullptr;
};
