/*
 * Fits the canvas box into the area on each resize, with no layout involved.
 */
#include "app/screens/editor_screen/editor_canvas_area.h"

#include <QResizeEvent>

EditorCanvasArea::EditorCanvasArea(QWidget* box, double aspectRatio, QWidget* parent)
    : QWidget(parent), box_(box), aspect_(aspectRatio > 0 ? aspectRatio : 16.0 / 9.0)
{
    setObjectName(QStringLiteral("editorCanvasArea"));
    setAttribute(Qt::WA_StyledBackground);
    // A dark surround, so the black canvas box shows the template's shape.
    setStyleSheet(QStringLiteral("#editorCanvasArea { background: #26282c; }"));
    setMinimumSize(160, 90);
    box_->setParent(this);
    box_->show();
}

EditorCanvasArea::~EditorCanvasArea() = default;

QRect EditorCanvasArea::boxRect(const QSize& size, double aspectRatio)
{
    // Full width is tried first. An area of 1600x700 at 16:9 would need 900 px of height, so the
    // height decides and the box becomes 1244x700 at x = 178.
    int w = size.width();
    int h = int(w / aspectRatio);
    if (h > size.height()) {
        h = size.height();
        w = int(h * aspectRatio);
    }
    return QRect((size.width() - w) / 2, 0, w, h);
}

void EditorCanvasArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    box_->setGeometry(boxRect(event->size(), aspect_));
}
