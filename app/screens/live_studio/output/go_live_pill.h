#pragma once
// The go-live pill: one round button that starts and stops the output. Idle it reads
// "rec / live" in red, live "stop"; while a start or stop runs it shows the phase with a
// spinner (the save percentage while a recording is saved), is drawn at 85 % and does
// not react.

#include <QPointer>
#include <QWidget>

class LiveGoLive;
class QTimer;

class GoLivePill : public QWidget {
    Q_OBJECT
public:
    explicit GoLivePill(LiveGoLive* goLive, QWidget* parent = nullptr);

    QString label() const;
    bool busy() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();

    QPointer<LiveGoLive> goLive_;
    QTimer* spin_ = nullptr;
    int angle_ = 0;
};
