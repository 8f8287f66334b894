#pragma once

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// A modal layer over a whole window: the window is dimmed and one card is placed on it.
// Escape or a click on the dim outside the card closes it with no result; the card's own
// controls close it with finish(value). Awaited with run(), which deletes the layer once
// its result is delivered (never delete-on-close); a layer torn down with its window
// still answers its waiter, with no result.
class ZqOverlay : public QWidget {
    Q_OBJECT
public:
    // Where the card goes in a layer of `area`.
    using Placement = std::function<QRect(const QSize& area, QWidget* card)>;

    ZqOverlay(QWidget* context, QWidget* card, Placement placement, QColor backdrop);
    ~ZqOverlay() override;

    QWidget* card() const { return card_; }
    bool isFinished() const { return finished_; }
    // Closes with `result` (nothing: no result); only the first call counts.
    void finish(std::optional<QVariant> result);
    // Off: neither Escape nor a click on the dim closes the layer (work that must finish).
    void setDismissable(bool on) { dismissable_ = on; }
    // Lays the card out again (after its content changed size).
    void place();
    // Called once per shown frame of the backdrop, under the card (shadows).
    void setUnderPainter(std::function<void(QPainter&)> painter) { under_ = std::move(painter); }

    // Shows the layer and completes with its result once it has closed.
    static QCoro::Task<std::optional<QVariant>> run(ZqOverlay* overlay);
    // The open layer nearest the top of `window`'s children (tests drive dialogs by it).
    static ZqOverlay* topOf(QWidget* window);

signals:
    void finished(std::optional<QVariant> result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* card_;
    Placement placement_;
    QColor backdrop_;
    std::function<void(QPainter&)> under_;
    bool finished_ = false;
    bool dismissable_ = true;
};
