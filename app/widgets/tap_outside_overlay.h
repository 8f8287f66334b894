#pragma once

#include <QWidget>

class QFrame;
class QVBoxLayout;

// A dialog that a tap outside it closes: a dimmed scrim over the whole window with a
// card in its centre. A click on the scrim or Escape answers no (dismissed()); a
// modal QDialog could not do this, since clicks on the window it blocks reach no one.
// The overlay deletes itself once closed, and closes when its host goes away.
class TapOutsideOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TapOutsideOverlay(QWidget* host);

    // The card's column, to fill.
    QVBoxLayout* cardColumn() const { return column_; }
    QFrame* card() const { return card_; }
    void setCardWidth(int width);
    // Shows the overlay over the host's window, above its other children.
    void present();
    // Closes without an answer from the user (after a save, for instance).
    void dismissQuietly();
    // A click at `windowPos` (in window coordinates), as the user would make it.
    void clickAt(const QPoint& windowPos);

signals:
    void dismissed();
    // Emitted once however it closes (an answer, a quiet close, its host going away).
    void closed();

protected:
    // False while the card's work must not be left (a tap outside and Escape then do nothing).
    virtual bool mayDismiss() const { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    void dismiss();

    QFrame* card_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    bool closing_ = false;
};
