/*
 * Paints a button-like field entirely from its own state: label, value, placeholder and error
 * flag. It does not choose anything itself: a click runs the stored action, and the new choice
 * comes back through `setValue`. The setters for value and error store the new state and ask for a
 * repaint.
 */
#include "app/widgets/picker_field.h"

#include <QPainter>
#include <QPainterPath>

#include "app/config/app_theme.h"
#include "app/widgets/glyph_icons.h"

PickerField::PickerField(const QString& label, const QIcon& icon, const QString& placeholder, QWidget* parent)
    : QAbstractButton(parent)
    , label_(label)
    , placeholder_(placeholder)
{
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    // The action is looked up at each click, so it can be set or replaced after construction.
    // Calling an empty std::function would throw, hence the test.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void PickerField::setValue(const QString& value)
{
    value_ = value;
    update();
}

void PickerField::setError(bool error)
{
    error_ = error;
    update();
}

void PickerField::setTapAction(std::function<void()> action)
{
    action_ = std::move(action);
}

QSize PickerField::sizeHint() const
{
    return QSize(280, 58);
}

void PickerField::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.55);
    QColor border = c.outline;
    border.setAlphaF(0.4f);
    const qreal pen = error_ ? 1.5 : 1.0;
    // An error outranks the focus colour, so a focused field in error keeps its red border.
    p.setPen(QPen(error_ ? QColor(0xE5, 0x39, 0x35) : (hasFocus() ? c.primary : border), pen));
    p.setBrush(underMouse() ? c.surfaceContainer : Qt::transparent);
    // A pen is centred on its path, so the box is moved in by half the pen's width, 0.75 px for
    // the 1.5 px error border; otherwise the outer half would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 8, 8);

    const int x = 14;
    icon().paint(&p, QRect(x, (height() - 20) / 2, 20, 20));
    const int textX = x + 20 + 12;
    // At the hinted width of 280, the text starts at 46 and gets 198 px, ending at 244; the arrow
    // starts at 250. Changing the arrow's position means changing the 36 here too.
    const int textW = width() - textX - 36;
    QFont small = font();
    small.setPointSizeF(11 * 0.75);
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(textX, 9, textW, 16), Qt::AlignLeft | Qt::AlignVCenter, label_);
    QFont big = font();
    big.setPixelSize(14);
    // Empty, the field shows its placeholder in the theme's placeholder ink (the text
    // colour at 60 % read 4.2:1 in light).
    QColor text = c.onSurface;
    if (value_.isEmpty()) {
        text = c.onSurfaceVariant;
    } else {
        big.setWeight(QFont::Medium);
    }
    p.setFont(big);
    p.setPen(text);
    const QString shown = value_.isEmpty() ? placeholder_ : value_;
    p.drawText(QRect(textX, 27, textW, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(shown, Qt::ElideRight, textW));
    p.drawPixmap(width() - 30, (height() - 18) / 2, GlyphIcons::pixmap(GlyphIcons::DropDown, 18, c.onSurfaceVariant));
}
