#pragma once
// A modal dialog drawn inside the window: the window is dimmed and a card with rounded
// corners stands in its middle, at most `maxSize` large. Escape or a click on the dimmed
// area closes it without a result (finish(-1)).

#include <qcoro/qcorofwd.h>

#include <QSize>
#include <QWidget>

class QVBoxLayout;

class CentredCardOverlay : public QWidget {
    Q_OBJECT
public:
    CentredCardOverlay(QWidget* context, QSize maxSize, int radius = 16);

    QWidget* card() const { return card_; }
    QVBoxLayout* body() const { return body_; }
    // Closes with `result` (-1: none); only the first call counts.
    void finish(int result);
    // Shows the overlay and completes with its result once closed; it then deletes itself.
    static QCoro::Task<int> run(CentredCardOverlay* overlay);

signals:
    void finished(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    QSize maxSize_;
    int radius_;
    bool finished_ = false;
    QWidget* card_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};
