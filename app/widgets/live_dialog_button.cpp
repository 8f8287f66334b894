#include "app/widgets/live_dialog_button.h"

#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

QFont liveDialogButtonFont()
{
    return ZqText::font(13, 800);
}

} // namespace

LiveDialogButton::LiveDialogButton(const QString& label, std::function<void()> onTap, bool primary,
                                   std::optional<quint32> color, QWidget* parent)
    : QAbstractButton(parent)
    , onTap_(std::move(onTap))
    , primary_(primary)
    , color_(color)
{
    setText(label);
    setEnabled(bool(onTap_));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (onTap_)
        connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
}

QColor LiveDialogButton::fillColor() const
{
    const ZqColors& c = ZqColors::of(this);
    // A caller's colour (the microphone hint's bright green) carries the white words too.
    return primary_ ? ZqText::fillUnderWhite(color_.value_or(c.red)) : ZqText::color(c.panelHi);
}

QColor LiveDialogButton::labelColor() const
{
    return primary_ ? QColor(Qt::white) : ZqText::color(ZqColors::of(this).text);
}

QSize LiveDialogButton::sizeHint() const
{
    return {std::max(72, QFontMetrics(liveDialogButtonFont()).horizontalAdvance(text()) + 28 + 2), 42};
}

QSize LiveDialogButton::minimumSizeHint() const
{
    return {72, 42};
}

void LiveDialogButton::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(paintOpacity());
    const QColor border = primary_ ? fillColor() : ZqText::color(c.border);
    p.setPen(QPen(border, 1));
    p.setBrush(isDown() ? fillColor().darker(112) : fillColor());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    if (hasFocus()) {
        p.setPen(QPen(ZqText::color(c.accent, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
    }
    const QFont font = liveDialogButtonFont();
    p.setFont(font);
    p.setPen(labelColor());
    p.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, std::max(0, width() - 28)));
}
