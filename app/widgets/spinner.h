#pragma once

#include <QWidget>

class QTimer;

// A small turning progress circle (an arc that rotates).
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 16, qreal stroke = 2, QWidget* parent = nullptr);
    void setColour(const QColor& colour);

    // A page with a large spinner in the theme's primary colour in its middle, for a
    // screen that is loading its content.
    static QWidget* centredPage(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int angle_ = 0;
    qreal stroke_;
    QColor colour_;
};
