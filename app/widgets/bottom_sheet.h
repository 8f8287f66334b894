#pragma once

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// A modal sheet over the whole window: the window is dimmed and a card with rounded top
// corners and a grab handle rises from the bottom. It opens at `openFraction` of the
// window height and can be dragged between `minFraction` and `maxFraction`. Escape, a
// click on the dimmed area or finish(-1) close it without a result.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    struct Heights {
        double open = 0.75;
        double min = 0.4;
        double max = 0.95;
    };
    BottomSheet(QWidget* context, Heights heights);
    ~BottomSheet() override;

    // The card's content column, under the grab handle.
    QVBoxLayout* body() const { return body_; }
    QWidget* card() const { return card_; }
    double heightFraction() const { return fraction_; }
    // Sets the card height within the drag limits (what a drag of the handle does).
    void dragTo(double fraction);

    // Closes with `result` (-1: no result); only the first call counts.
    void finish(int result);

    // Shows the sheet and completes with its result once it has closed; the sheet then
    // deletes itself.
    static QCoro::Task<int> run(BottomSheet* sheet);

    void setVisible(bool visible) override;

signals:
    void finished(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    void bringSurfacesUnder();
    void restoreSurfaces();

    Heights heights_;
    double fraction_;
    bool finished_ = false;
    QWidget* card_ = nullptr;
    QWidget* handle_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    // Surfaces of the window that were set to draw over every widget, while the sheet shows.
    QList<QPointer<QWidget>> lowered_;
    // The window as it looked with those surfaces, drawn under the dimming in their stead.
    QPixmap backdrop_;
};
