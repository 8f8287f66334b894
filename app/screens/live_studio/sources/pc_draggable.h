#pragma once
// What makes a media tile or a guest card draggable onto the canvas: a press and a move
// past the start distance begin a drag of its item, shown as a small accent chip with the
// icon and label just below and right of the pointer; the source stays in place, faded,
// until the drag ends, and shows a move cursor on hover.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

#include "app/screens/live_studio/base/pc_drop.h"
#include "app/widgets/desk/zq_icon.h"

class QPixmap;
class QWidget;

class PcDraggable : public QObject {
    Q_OBJECT
public:
    static constexpr double kDraggedOpacity = 0.45;

    // Watches `source` (and is owned by it); `onStart` runs as a drag begins.
    PcDraggable(QWidget* source, PcDrop drop, QString label, ZqIcon icon, std::function<void()> onStart);

    bool dragging() const { return dragging_; }
    // The chip the drag shows.
    QPixmap chip() const;
    // The drag's data as it travels.
    QMimeData* mimeData() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();

    QPointer<QWidget> source_;
    PcDrop drop_;
    QString label_;
    ZqIcon icon_;
    std::function<void()> onStart_;
    QPoint pressAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};
