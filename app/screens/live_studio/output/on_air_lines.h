#pragma once
// While the output is on: the status poll's status line ("Live · 75s · 2250 frames") over
// its health line ("30 fps   ·   CPU"), refreshed at every poll. With `healthOnly` it is
// the health line alone, the meter under the preview.

#include <QPointer>
#include <QWidget>

class LiveGoLive;
class QLabel;

class OnAirLines : public QWidget {
    Q_OBJECT
public:
    OnAirLines(LiveGoLive* goLive, bool healthOnly, QWidget* parent = nullptr);

    QString statusLine() const;
    QString healthLine() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    QPointer<LiveGoLive> goLive_;
    QLabel* status_ = nullptr;
    QLabel* health_ = nullptr;
};
