/*
 * A round icon button that paints itself and calls the stored function when tapped. Colours are
 * read from the current theme at each paint, so a theme change shows at the next repaint.
 */
#include "app/widgets/audio_editor_sheet/control_btn.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/config/app_theme.h"

ControlBtn::ControlBtn(AudioEditorIcons::Kind icon, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , onTap_(std::move(onTap))
{
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
}

void ControlBtn::paintEvent(QPaintEvent*)
{
    const ThemeColors& theme = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.onSurface;
    fill.setAlpha(12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    const QPixmap icon = AudioEditorIcons::pixmap(icon_, 22, theme.onSurfaceVariant, devicePixelRatioF());
    p.drawPixmap((width() - 22) / 2, (height() - 22) / 2, icon);
}

void ControlBtn::mouseReleaseEvent(QMouseEvent* event)
{
    // The tap counts on release, so dragging off the button before letting go cancels it. An empty
    // function is skipped, as calling it would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}
