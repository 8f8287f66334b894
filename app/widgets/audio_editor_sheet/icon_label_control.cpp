/*
 * Lays out an icon and a label in one row, paints them and runs the callback on a left-button
 * release. The size hint and the painting each add up the same row from the look and labelFont(),
 * so a change to the layout must be made in both.
 */
#include "app/widgets/audio_editor_sheet/icon_label_control.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

IconLabelControl::IconLabelControl(AudioEditorIcons::Kind icon, QString label, QColor color, Look look,
                                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , label_(std::move(label))
    , color_(std::move(color))
    , look_(std::move(look))
    , onTap_(std::move(onTap))
{
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
}

QFont IconLabelControl::labelFont() const
{
    QFont f = font();
    f.setPixelSize(look_.fontPx);
    f.setWeight(look_.weight);
    return f;
}

QSize IconLabelControl::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    // With the default look this is 24 + 16 + 5 = 45 pixels plus the text's width.
    return {2 * look_.padX + look_.iconSize + look_.spacing + fm.horizontalAdvance(label_),
            2 * look_.padY + std::max(look_.iconSize, fm.height())};
}

void IconLabelControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (look_.border.isValid()) {
        p.setPen(QPen(look_.border, 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1-pixel pen on the outermost pixels, which keeps the
        // line sharp and uncut.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look_.radius, look_.radius);
    }
    const QFont f = labelFont();
    const int content = look_.iconSize + look_.spacing + QFontMetrics(f).horizontalAdvance(label_);
    const int x = look_.centred ? (width() - content) / 2 : look_.padX;
    p.drawPixmap(x, (height() - look_.iconSize) / 2,
                 AudioEditorIcons::pixmap(icon_, look_.iconSize, color_, devicePixelRatioF()));
    p.setFont(f);
    p.setPen(color_);
    p.drawText(QRect(x + look_.iconSize + look_.spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void IconLabelControl::mouseReleaseEvent(QMouseEvent* event)
{
    // Sliding off before letting go cancels the tap. An empty callback is skipped, as calling it
    // would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}
