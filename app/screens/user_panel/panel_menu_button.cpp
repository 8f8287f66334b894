/*
 * Draws one menu row and animates its highlight. setHighlighted() flips highlighted_ at once,
 * which decides the symbol, weight and text colour, while fade_ moves progress_ between 0 and 1
 * for the background and the end bar. paintEvent() combines both with the Look and the optional
 * tint.
 */
#include "app/screens/user_panel/panel_menu_button.h"

#include <QPainter>
#include <QVariantAnimation>

#include "app/config/app_theme.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/material_icon.h"

#include <QRegularExpression>

PanelMenuButton::PanelMenuButton(const QString& symbol, const QString& label, const Look& look, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), look_(look), fade_(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    fade_->setDuration(kHighlightMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        update();
    });
}

// A change in mid-fade continues from the current progress_; a hidden button jumps straight to the
// end value.
void PanelMenuButton::setHighlighted(bool on)
{
    if (on == highlighted_)
        return;
    highlighted_ = on;
    fade_->stop();
    fade_->setStartValue(progress_);
    fade_->setEndValue(on ? 1.0 : 0.0);
    if (isVisible())
        fade_->start();
    else
        progress_ = on ? 1.0 : 0.0;
    update();
}

QPixmap PanelMenuButton::symbolPixmap(const QString& symbol, int size, const QColor& ink)
{
    // A lower-case word names an icon of the icon font; a colour picture glyph masked to
    // one colour would leave only its silhouette.
    static const QRegularExpression ligature(QStringLiteral("^[a-z0-9_]+$"));
    // "home" is drawn from the icon font, while "⌂" does not match the pattern and is drawn as a
    // glyph.
    if (ligature.match(symbol).hasMatch())
        return MaterialIcon::icon(symbol, size, ink).pixmap(size, size);
    return GlyphIcons::strongPixmapOf(symbol, size, ink);
}

QSize PanelMenuButton::sizeHint() const
{
    return {200, look_.height};
}

void PanelMenuButton::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the default Look, a 200 by 40 button gives a box from 6 to 194 across. The symbol
    // starts at 18, the text runs from 48 to 174 and the bar from 184 to 188, so an elided label
    // stops before the bar.
    const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
    if (progress_ > 0) {
        QColor tint = c.primary;
        tint.setAlphaF(0.12 * progress_);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(box, 10, 10);
    }
    QColor textColour = tint_ ? *tint_ : c.onSurface;
    QColor symbolColour = tint_ ? *tint_ : c.onSurfaceVariant;
    // A tint outranks the highlight's text colour, so a tinted entry such as "Logout" keeps its
    // own colour while its background, weight and bar still change.
    if (highlighted_ && !tint_)
        textColour = symbolColour = c.primary;
    const bool useHighlightSymbol = highlighted_ && !highlightSymbol_.isEmpty();
    const int s = look_.symbolSize;
    const QPointF iconAt(box.left() + 12, box.center().y() - s / 2.0);
    // The outlined symbols are hairlines at the menu's size: drawn with firmer strokes.
    p.drawPixmap(iconAt, symbolPixmap(useHighlightSymbol ? highlightSymbol_ : symbol_, s, symbolColour));
    QFont f = font();
    f.setPixelSize(look_.fontPx);
    f.setWeight(QFont::Weight(highlighted_ ? 700 : look_.fontWeight));
    p.setFont(f);
    p.setPen(textColour);
    const QRectF textBox(iconAt.x() + s + 12, box.top(), box.width() - s - 44, box.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
    if (look_.barHeight > 0 && progress_ > 0) {
        QColor bar = c.primary;
        bar.setAlphaF(progress_);
        p.setBrush(bar);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(box.right() - 10, box.center().y() - look_.barHeight / 2.0, 4, look_.barHeight), 2, 2);
    }
}
