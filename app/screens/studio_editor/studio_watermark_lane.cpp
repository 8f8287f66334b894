/*
 * Paints the watermark's row from the model and reports presses through onTap. It keeps no state
 * and never calls update(), so the owner must request a repaint after a change.
 */
#include "app/screens/studio_editor/studio_watermark_lane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_watermark_editor.h"

StudioWatermarkLane::StudioWatermarkLane(const StudioEditorModel& model, QWidget* parent)
    : QWidget(parent)
    , m_(model)
{
    setObjectName(QStringLiteral("studioWatermarkLane"));
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
}

void StudioWatermarkLane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 px outline on whole pixels, keeping it sharp and inside
    // the widget.
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    QPainterPath path;
    path.addRoundedRect(r, 5, 5);
    p.fillPath(path, m_.wmMode ? QColor(0x3A, 0x4A, 0x5A) : QColor(255, 255, 255, 10));
    const QColor accent(0x81, 0xD4, 0xFA);
    if (m_.wmMode) {
        p.setPen(QPen(accent, 1));
        p.drawPath(path);
    }
    QFont f = p.font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("©"));
    p.setPen(Qt::white);
    p.drawText(r.adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               m_.wmMode ? QStringLiteral("Watermark ✓") : QStringLiteral("Watermark"));
    // The editor wants a mutable model, hence the cast; painting must call only its const readers.
    // The tick means that a path is set, not that the file exists.
    const StudioWatermarkEditor wm(const_cast<StudioEditorModel&>(m_));
    if (wm.pngPath()) {
        p.setPen(accent);
        p.drawText(r.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("✔"));
    }
}

// Reacts to the press of any mouse button, without waiting for the release.
void StudioWatermarkLane::mousePressEvent(QMouseEvent*)
{
    if (onTap)
        onTap();
}
