/*
 * Shows the watermark picture on a child widget laid over the preview's picture area and turns
 * mouse input into gestures on the watermark editor. refresh() takes the model's state over into
 * geometry, visibility and the cached picture, then asks for a repaint, so a model change shows
 * fully only after it ran. Painting and hit testing share drawnRect(), which keeps the grab area
 * on the picture.
 */
#include "app/screens/studio_editor/studio_watermark_overlay.h"

#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/studio_watermark_editor.h"

StudioWatermarkOverlay::StudioWatermarkOverlay(const StudioEditorModel& model, StudioWatermarkEditor& editor,
                                               StudioPreviewBox* preview)
    : QWidget(preview)
    , m_(model)
    , ed_(editor)
    , preview_(preview)
{
    setObjectName(QStringLiteral("studioWatermarkOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // A child is not told when its parent resizes, so the overlay watches the preview for that.
    preview->installEventFilter(this);
    hide();
}

bool StudioWatermarkOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview_ && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void StudioWatermarkOverlay::loadPixmap()
{
    const auto path = ed_.pngPath();
    // A failed load leaves the path unset, so the next refresh() tries again.
    if (!path || *path == pixmapPath_)
        return;
    // The previous picture stays until the new one decoded.
    QPixmap next;
    if (next.load(*path)) {
        pixmap_ = next;
        pixmapPath_ = *path;
    }
}

void StudioWatermarkOverlay::refresh()
{
    const bool shown = !m_.frameStudio && m_.clipMode && m_.data.wm.has_value();
    setGeometry(preview_->pictureRect());
    // Outside watermark mode clicks must reach the preview beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_.wmMode);
    setVisible(shown);
    if (!shown)
        return;
    if (ed_.pngExists())
        loadPixmap();
    raise();
    update();
}

QRectF StudioWatermarkOverlay::drawnRect() const
{
    return ed_.drawnRect(width(), height());
}

void StudioWatermarkOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!ed_.pngExists() || pixmap_.isNull()) {
        if (m_.wmMode) {
            QFont f = p.font();
            f.setPixelSize(12);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 8, width(), 20), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Add image or text →"));
        }
        return;
    }
    const QRectF r = drawnRect();
    p.setOpacity(ed_.opacity());
    p.drawPixmap(r, pixmap_, QRectF(pixmap_.rect()));
    if (m_.wmMode) {
        // The frame stays fully visible even around a faint watermark.
        p.setOpacity(1);
        p.setPen(QPen(QColor(0x81, 0xD4, 0xFA), 1));
        p.drawRect(r);
    }
}

void StudioWatermarkOverlay::mousePressEvent(QMouseEvent* e)
{
    if (!m_.wmMode || !ed_.pngExists() || !drawnRect().contains(e->position())) {
        // An ignored press travels on to the parent widget.
        e->ignore();
        return;
    }
    dragging_ = true;
    last_ = e->position();
    ed_.beginGesture();
}

void StudioWatermarkOverlay::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_) {
        e->ignore();
        return;
    }
    const QPointF d = e->position() - last_;
    // Steps count from the last move, not from the press: a press at x 100 with moves to 110 and
    // 115 sends 10, then 5.
    last_ = e->position();
    ed_.gestureUpdate(d.x(), d.y(), 1.0, width(), height());
}

void StudioWatermarkOverlay::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_)
        e->ignore();
    dragging_ = false;
}

void StudioWatermarkOverlay::wheelEvent(QWheelEvent* e)
{
    if (!m_.wmMode || !(e->modifiers() & Qt::ControlModifier) || !drawnRect().contains(e->position())) {
        e->ignore();
        return;
    }
    // A wheel step is a whole gesture of its own, with no move and only a scale factor.
    ed_.beginGesture();
    ed_.gestureUpdate(0, 0, e->angleDelta().y() > 0 ? 1.06 : 0.94, width(), height());
    e->accept();
}
