/*
 * Lays a transparent widget over the preview's picture, so fractions of its size are fractions of
 * the picture. The box itself lives in the controller's effect editor: painting and hit testing
 * read it from there, and pointer steps go back as fractions. A drag runs as beginBoxDrag, then
 * moves or resizes, then endBoxDrag. refresh must run when the mode or play position changes,
 * since it decides whether the widget shows.
 */
#include "app/screens/studio_editor/studio_effect_overlay.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"

StudioEffectOverlay::StudioEffectOverlay(StudioEditorController& controller, StudioPreviewBox* preview)
    : QWidget(preview)
    , c_(controller)
    , preview_(preview)
{
    setObjectName(QStringLiteral("studioEffectOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    preview->installEventFilter(this);
    hide();
}

bool StudioEffectOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview_ && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void StudioEffectOverlay::refresh()
{
    const StudioEditorModel& m = c_.model();
    const bool shown = !m.frameStudio && m.effectMode && m.scrubInEffWindow();
    // A drag whose box disappears is dropped here, and the release that follows then returns
    // without calling endBoxDrag.
    if (!shown && drag_ != Drag::none)
        drag_ = Drag::none;
    setGeometry(preview_->pictureRect());
    setVisible(shown);
    if (shown) {
        raise();
        update();
    }
}

QRectF StudioEffectOverlay::boxRect() const
{
    const auto box = c_.effect().liveBox();
    const double W = width(), H = height();
    // On a 640 x 360 picture a box of 0.25, 0.5, 0.01, 0.2 becomes 160, 180, 8, 72: the width of
    // 6.4 px is raised to 8.
    return {box[0] * W, box[1] * H, std::clamp(box[2] * W, 8.0, W), std::clamp(box[3] * H, 8.0, H)};
}

QRectF StudioEffectOverlay::handleRect() const
{
    const QRectF b = boxRect();
    // For a corner at 168, 252 the square runs from 154, 238 to 184, 268, so it reaches outside
    // the box and is easier to hit than the disc drawn in it.
    return {b.right() - 14, b.bottom() - 14, 30, 30};
}

void StudioEffectOverlay::paintEvent(QPaintEvent*)
{
    const StudioEditorModel& m = c_.model();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = boxRect();
    p.setPen(QPen(QColor(255, 255, 255, 178), 1.5));
    p.setBrush(Qt::NoBrush);
    if (m.trackingShape == QStringLiteral("round"))
        p.drawEllipse(b);
    else
        p.drawRoundedRect(b, 2, 2);
    // The size handle: a white disc on the bottom-right corner.
    const QPointF c = handleRect().center();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(c + QPointF(0, 1.5), 9.5, 9.5);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 9, 9);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.4));
    p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
    p.drawLine(c + QPointF(3.5, 3.5), c + QPointF(0.5, 3.5));
    p.drawLine(c + QPointF(3.5, 3.5), c + QPointF(3.5, 0.5));
}

void StudioEffectOverlay::mousePressEvent(QMouseEvent* e)
{
    // The handle is tested first; a press anywhere else, even outside the box, moves it.
    drag_ = handleRect().contains(e->position()) ? Drag::resize : Drag::move;
    last_ = e->position();
    // The drag starts from the box as shown.
    c_.effect().beginBoxDrag();
}

void StudioEffectOverlay::mouseMoveEvent(QMouseEvent* e)
{
    // The size check keeps the steps below from being divided by zero.
    if (drag_ == Drag::none || width() <= 0 || height() <= 0)
        return;
    const QPointF d = e->position() - last_;
    last_ = e->position();
    if (drag_ == Drag::move)
        c_.effect().moveBox(d.x() / width(), d.y() / height());
    else
        c_.effect().resizeBox(d.x() / width(), d.y() / height());
}

void StudioEffectOverlay::mouseReleaseEvent(QMouseEvent*)
{
    if (drag_ == Drag::none)
        return;
    drag_ = Drag::none;
    c_.effect().endBoxDrag();
}
